#pragma once
// The main menu: the program's home screen once a model is settled. Its bar holds the settings
// groups and curves, the commands, the information record kinds and the measurement groups that
// the chosen model offers, and each choice opens the screen of its kind.
#include <functional>
#include <optional>
#include <vector>

#include "app/run_state.h"
#include "catalogue/records.h"
#include "kit/menu.h"

// What a choice opens. Start-up gives the program's screens; tests give their own.
struct MainMenuScreens {
    std::function<void(GroupRecord&)> settings;      // the settings menu of a group
    std::function<void(GroupRecord&)> curves;        // the curve transfer of a group
    std::function<void(GroupRecord&)> measurements;  // the measurement monitor of a group
    std::function<void(InfoRecord&)> information;    // the information display of a kind
    std::function<void(CommandRecord&)> command;     // sending a command
    std::function<void()> journal;                   // the relay's last writes, from the journal
    // Asked when the user leaves (the exit item or Esc): false keeps the menu running. None:
    // the menu leaves without a question.
    std::function<bool()> may_leave;
};

// The main menu as the model's selection builds it. The kinds' lists keep, per pull-down item, the
// catalogue record behind it, in the order the items were added.
class MainMenu {
public:
    // Builds the bar from `run.model`'s selection on the window on top (the menu's background).
    // False (after message 498) when there is no memory for it.
    bool build(const RunState& run);

    // Runs the bar until the exit item or Esc, dispatching every other choice to `screens`.
    void run(const MainMenuScreens& screens);

    kit::MenuBar& bar() { return bar_; }
    // The record behind the item with bar id `id`, by kind; nullptr when the id is another kind's.
    GroupRecord* settings_group(int id) const;
    GroupRecord* curve_group(int id) const;
    GroupRecord* measurement_group(int id) const;
    InfoRecord* information_record(int id) const;
    CommandRecord* command_record(int id) const;

    // The item ids of each kind, in the order they were added.
    struct Item {
        int id;
        size_t record;  // index into the catalogue table of its kind
    };
    const std::vector<Item>& settings_items() const { return settings_; }
    const std::vector<Item>& curve_items() const { return curves_; }
    const std::vector<Item>& measurement_items() const { return measurements_; }
    const std::vector<Item>& information_items() const { return information_; }
    const std::vector<Item>& command_items() const { return commands_; }

private:
    void add_group_item(int head, std::vector<Item>& list, size_t index, bool r_texts);
    static std::optional<size_t> find(const std::vector<Item>& list, int id);

    kit::MenuBar bar_;
    std::vector<Item> settings_, curves_, measurements_, information_, commands_;
    int next_id_ = 1000;
    int journal_id_ = -1;               // the Information item of the journal's last writes (online only)
    char model_[MODEL_NAME_SIZE] = {};  // the model named on the screens' top lines
};

// "Leave Telvara? (Y/N)": true when the user says yes (S, s, Y or y).
bool ask_to_leave();

// Runs the main menu of the run on `screens`, once start-up has settled the model:
// opens its background, builds and runs it, and frees what the model selection left. Returns
// false once the user leaves.
bool run_main_menu(RunState& run, const MainMenuScreens& screens);
