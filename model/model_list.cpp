/*
 * Groups the database's records into models and finds the one a relay's identification text names.
 * read_model_list opens the database and fills names, runs and descriptions in step, so one index
 * serves all three. match_identification turns an identification into a 1-based position, which
 * read_menu_selection takes as chosen while the same database is still open.
 */
#include "model/model_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The fields of the model database, found by name.
struct Fields {
    int model, name, kind, order, variant;
    explicit Fields(const ModelDatabase& db)
        : model(db.field("MODELO")),
          name(db.field("NOMBRE")),
          kind(db.field("TIPO")),
          order(db.field("NORDEN")),
          variant(db.field("MSELEC")) {}
    bool all() const { return model >= 0 && name >= 0 && kind >= 0 && order >= 0 && variant >= 0; }
};

}  // namespace

SelectionFailure read_model_list(ModelDatabase& db, const std::string& path, bool online, ModelList& list,
                                 char language) {
    // A database without the fields of a model database cannot be used either.
    DatabaseOpen opened = db.open(path);
    // Harmless after a failed open: without a handle each lookup gives -1.
    Fields f(db);
    if (opened == DatabaseOpen::missing) return SelectionFailure::database_missing;
    if (opened != DatabaseOpen::ok || !f.all()) return SelectionFailure::database_damaged;
    int description = db.field(language == 'E' || language == 'C' ? "DESCRIPE" : "DESCRIPI");
    try {
        list = ModelList{};
        std::string previous;
        for (db.go_first(); !db.at_end(); db.skip()) {
            std::string name = db.text(f.model);
            // Only neighbouring records are compared: models A, A, B, A give the runs (0, 2), (2,
            // 1) and (3, 1). The test for empty runs lets a first record with a blank name start a
            // run instead of matching the initial previous.
            if (!list.runs.empty() && name == previous) {
                ++list.runs.back().record_count;
                continue;
            }
            previous = name;
            list.runs.push_back({db.current(), 1});
            ModelName m{};
            std::memcpy(m.name, name.data(), std::min<size_t>(name.size(), 16));  // NUL-terminated: m is zeroed
            // In a name shorter than five characters the star falls behind the terminating NUL and
            // has no effect on comparisons.
            if (online) m.name[5] = '*';
            list.names.push_back(m);
            list.descriptions.push_back(description >= 0 ? db.text(description) : std::string());
        }
    } catch (const std::bad_alloc&) {
        return SelectionFailure::no_memory;
    }
    return SelectionFailure::none;
}

SelectionFailure read_menu_selection(ModelDatabase& db, const ModelList& list, int chosen, MenuSelection& selection) {
    // This also refuses 0, the "no match" result of match_identification.
    if (chosen < 1 || size_t(chosen) > list.runs.size()) return SelectionFailure::database_damaged;
    Fields f(db);
    const ModelList::Run& run = list.runs[size_t(chosen) - 1];
    try {
        selection = MenuSelection{};
        selection.entries.reserve(size_t(run.record_count));
        // Stepping from the first record is enough, since a run's records are adjacent. The loop
        // moves the database's current record.
        db.go_to(run.first_record);
        for (int k = 0; k < run.record_count; ++k, db.skip())
            selection.entries.push_back({db.first_char(f.name), db.first_char(f.kind), int16_t(db.integer(f.order)),
                                         db.first_char(f.variant), 0});
    } catch (const std::bad_alloc&) {
        return SelectionFailure::no_memory;
    }
    count_menu_kinds(selection);
    return SelectionFailure::none;
}

std::string relay_model_name(const char identification[24]) {
    // The 24 bytes may be filled without a NUL, so the length is bounded.
    size_t id_len = strnlen(identification, 24);
    std::string from_tenth = id_len > 9 ? std::string(identification + 9, id_len - 9) : std::string();
    if (from_tenth.size() > 15) from_tenth.resize(15);
    return from_tenth;
}

std::string identification_key(const char identification[24]) {
    std::string from_tenth = relay_model_name(identification);
    std::string key = from_tenth;
    // Padded to full length so that the star positions exist whatever the text's length. The text
    // "ABCDEFGHIJ" ends up as "ABCD***H**": character 7 is kept and the padding is cut off again.
    key.resize(15, '\0');
    for (int i : {4, 5, 6}) key[size_t(i)] = '*';
    for (int i = 8; i < 15; ++i) key[size_t(i)] = '*';
    key.resize(from_tenth.size());  // the stars beyond the text's end do not appear
    return key;
}

int match_identification(const std::vector<ModelName>& names, const char identification[24],
                         char (&model)[MODEL_NAME_SIZE]) {
    std::string key = identification_key(identification);
    // The first equal name wins when a model has several runs.
    for (size_t i = 0; i < names.size(); ++i)
        if (key == names[i].name) {
            // The caller gets the relay's own text, not the starred name from the list.
            std::string name = relay_model_name(identification);
            std::memset(model, 0, MODEL_NAME_SIZE);
            std::memcpy(model, name.data(), std::min<size_t>(name.size(), MODEL_NAME_SIZE - 1));
            return int(i) + 1;
        }
    return 0;
}
