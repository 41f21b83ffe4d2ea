#pragma once
// Model selection: the model of the run is settled from the model database, offline by the
// user's choice from a list, online by the relay's own identification, and what the model offers
// becomes the menu selection.
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/rule_for_model.h"
#include "kit/window.h"
#include "model/menu_selection.h"
#include "model/model_list.h"
#include "protocol/relay_context.h"

// The run modes of the launcher's second argument.
using RunMode = uint16_t;
constexpr RunMode MODE_RETURN = 0;
constexpr RunMode MODE_OFFLINE = 1;
constexpr RunMode MODE_MODEM = 3;
constexpr RunMode MODE_DIRECT = 4;

// What the selection settles, kept for the whole run by start-up's run state.
struct ModelChoice {
    std::vector<ModelName> model_names;
    // Beside each name, the model's description in the configured language ("" where the
    // database has none).
    std::vector<std::string> model_descriptions;
    // The model of the run: the chosen MODELO (mode 1), or the relay's identification text from
    // its tenth character on (modes 3 and 4).
    char selected_model[MODEL_NAME_SIZE] = {};
    MenuSelection menu_selection;
};

// How a selection ended. Without a model and without a failure the user or the relay settled
// nothing (Esc, mode 0, no match, an empty database), and what was to be said has been said.
struct SelectionResult {
    // Plain true or false: settled, or nothing settled without a failure.
    constexpr SelectionResult(bool settled = false, SelectionFailure failure = SelectionFailure::none)
        : settled(settled), failure(failure) {}
    bool settled;  // a model is settled: the main menu is to run
    SelectionFailure failure;
    explicit operator bool() const { return settled; }
};

// Settles the model of `model` and builds its menu selection, for run mode `mode` (asking and
// setting the relay number of `relay` online); settled when the main menu is to run. Online, a
// relay that does not answer on an open line has its message and the dialog again, with the
// number typed kept; Esc there settles nothing. `display_kind` and `language` ('E' or 'C'
// Spanish, else English: the models' descriptions) are the configuration's.
SelectionResult select_model(ModelChoice& model, RelayContext& relay, RunMode mode, char display_kind, char language);

// The pop-up list of model names, each followed by its description when `descriptions` has one:
// the 1-based position of the chosen model, 0 on Esc.
int choose_model_from_list(kit::WindowId top, const std::vector<ModelName>& names, char display_kind,
                           const std::vector<std::string>& descriptions = {});

// The relay-number dialog, starting with `number`; false on Esc (the text is then unchanged).
// `line` (the port, its device and speed; empty: none) stands on the dialog's first row.
bool ask_relay_number(std::string& number, int message, const std::string& line = {});

// Reads the relay's identification and finds its model: the 1-based position in model_names (the
// selected model then set), 0 when the read failed or no model matches (after its message).
// `no_answer`, when given, says whether the read failed on the line (the relay did not answer,
// or the user stopped the wait), as opposed to a model not found.
int identify_relay_model(ModelChoice& model, RelayContext& relay, bool* no_answer = nullptr);

// Gives the settings groups of the selection their offline starting values.
void apply_default_settings(const ModelChoice& model);
// Gives one group its offline starting values for `model`: each typed item its rule's default, a
// one-of-eight item its first option, an option item option 1.
void apply_group_defaults(const GroupRecord& group, const char* model);
