#pragma once
// The model database as the model selection reads it, without a screen: the list of model
// names, the model a relay's identification text matches, and what a model offers (its menu
// selection). The screens' selection and the shell program both read it through these.
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/rule_for_model.h"
#include "model/menu_selection.h"
#include "model/model_database.h"

// One 17-byte entry per model, in database order (name, NUL-terminated).
struct ModelName {
    char name[MODEL_NAME_SIZE];
};

// Why the model database cannot be used. A failure has not been shown: the caller reports it.
enum class SelectionFailure {
    none,
    database_missing,  // the model database is not there
    database_damaged,  // it is there but cannot be used (not a file, unreadable, damaged, fields missing)
    no_memory,         // no memory for the model list or the selection
};

// The models of the database: one name per run of records with the same MODELO, in database
// order, and where each run's records are.
struct ModelList {
    struct Run {
        int first_record;
        int record_count;
    };
    std::vector<ModelName> names;
    std::vector<Run> runs;
    std::vector<std::string> descriptions;  // one a name, in the language asked for ("" without)
};

// Opens the model database at `path` (found case-blind) and reads its list; `online` puts '*' at
// name position 5, as identification keys have it. The models' descriptions are optional fields
// (DESCRIPE Spanish, DESCRIPI English): `language` 'E' or 'C' takes the Spanish ones, else the
// English; a database without them gives empty descriptions.
SelectionFailure read_model_list(ModelDatabase& db, const std::string& path, bool online, ModelList& list,
                                 char language = 'I');

// The menu selection of model `chosen` (1-based position in the list) of the open database.
SelectionFailure read_menu_selection(ModelDatabase& db, const ModelList& list, int chosen, MenuSelection& selection);

// The model as the relay names it: its identification text from the tenth character on, at
// most 15 characters (the text the key below is made from; what messages show).
std::string relay_model_name(const char identification[24]);

// The key an identification text is compared with: the text from its tenth character on (at
// most 15 characters), with '*' at key characters 4, 5, 6 and 8 to 14, no longer than that text.
std::string identification_key(const char identification[24]);

// The 1-based position of the model whose name is the identification's key, or 0; on a match
// `model` receives the identification from its tenth character on (the model of the run).
int match_identification(const std::vector<ModelName>& names, const char identification[24],
                         char (&model)[MODEL_NAME_SIZE]);
