// The settings form of a group on the headless screen, with the shipped windows and catalogues.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/value_rules.h"
#include "kit/form.h"
#include "kit/headless.h"
#include "message_names.h"
#include "settings/relay_copies.h"
#include "settings/screens/settings_form.h"
#include "support/paths.h"
#include "support/settings_screen.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

// The bit editor "botones.win" stands at screen row 6, column 8.
constexpr int BITS_ROW = 6, BITS_COL = 8;

class SettingsForm : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        std::memset(group_p_storage, 0, sizeof group_p_storage);
        std::memset(group_g_storage, 0, sizeof group_g_storage);
        fill_p();
    }
    void TearDown() override {
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        kit::set_backend(nullptr);
        kit::form_style() = kit::FormStyle{};
        text::program_catalog = {};
        text::device_catalog = {};
        std::memset(group_p_storage, 0, sizeof group_p_storage);
        std::memset(group_g_storage, 0, sizeof group_g_storage);
    }
    // Values of group "P" that every rule accepts.
    void fill_p() { fill_group_p(); }
    // Where the field of the item with `label` starts: just after its prompt.
    std::pair<int, int> field_place(int label) {
        int row, col;
        const char* text = text::device_text(label, &row, &col);
        return {row, col + int(std::strlen(text))};
    }
    // The cells of a field: those after the prompt in the field colour or the form's blank colour.
    int field_width(int label) {
        auto [row, col] = field_place(label);
        int n = 0;
        while (col + n < 80) {
            uint8_t a = screen.cell(row, col + n).attr;
            if (a != kit::colour_attribute(17) && a != kit::colour_attribute(33)) break;
            ++n;
        }
        return n;
    }
    std::string field_text(int label, int width) {
        auto [row, col] = field_place(label);
        return screen.text(row, col, width);
    }
    // The help line of the settings window (row 22), without the blanks around it.
    std::string help_line() { return trimmed(screen.text(22, 1, 78)); }
    static std::string trimmed(const std::string& s) {
        size_t b = s.find_first_not_of(' ');
        if (b == std::string::npos) return {};
        return s.substr(b, s.find_last_not_of(' ') - b + 1);
    }
    // The cell just before the field of the item with `label`: where the form marks it.
    char mark_of(int label) {
        auto [row, col] = field_place(label);
        return char(screen.cell(row, col - 1).ch);
    }
    // The width of the field of group "P" item `i`.
    int field_width_of(int i) { return i == 0 ? 5 : i == 1 ? 2 : 3; }
    int count_on_screen(const std::string& what) {
        int n = 0;
        for (int r = 0; r < 25; ++r) {
            std::string line = screen.text(r);
            for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + 1)) ++n;
        }
        return n;
    }
    kit::HeadlessBackend screen;
    std::unique_ptr<ChangeDir> cd;
    int windows_before = 0;
    char model[17] = "KVX1*0*A";
};

TEST_F(SettingsForm, GroupPShowsItsSeventeenFieldsAndNeverReachesTheEmptySlots) {
    GroupRecord& p = *find_group('P');
    std::vector<int> rows;  // the settings form's cursor row at each of its keys
    std::map<int, int> widths;
    kit::WindowId form_window = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            form_window = kit::top_window();
            for (int label : {40, 41, 42, 43, 44, 47}) widths[label] = field_width(label);
            // Seventeen labels on rows 5 to 21; the empty slots' label 160 ("-") is nowhere.
            for (int i = 0; i < 17; ++i) {
                int row, col;
                const char* label = text::device_text(p.items[i].label, &row, &col);
                EXPECT_EQ(s.text(row, col, int(std::strlen(label))), label) << "item " << i;
            }
            // The empty slots' prompt would stand at row 0, column 0 (label 160 has no place):
            // the frame's corner is still there.
            EXPECT_EQ(s.text(0, 0, 2), "\xDA\xC4");
            EXPECT_EQ(s.text(0, 2, 8), "KVX1*0*A");
            EXPECT_EQ(s.text(0, 65, 13), " Telvara 3.0 ");
        }
        if (kit::top_window() == form_window) rows.push_back(s.grid().cursor_row);
    };
    // Down through every field; each bit field opens its editor, confirmed with F10.
    for (int i = 1; i < 17; ++i) {
        screen.push_key(keys::DOWN);
        if ((p.items[i].kind & KIND_MASK) == KIND_ONE_OF_EIGHT) screen.push_key(keys::F10);
    }
    screen.push_keys({keys::DOWN, keys::DOWN, keys::F10});  // past the last field: nothing more
    EXPECT_EQ(edit_settings_group(p, model, 'C'), 1);
    EXPECT_EQ(widths[40], 5);  // 2 to 90
    EXPECT_EQ(widths[43], 6);  // 0.1 to 99
    EXPECT_EQ(widths[44], 6);
    EXPECT_EQ(widths[42], 3);  // 10 to 500
    EXPECT_EQ(widths[47], 3);  // 40 to 245
    EXPECT_EQ(widths[41], 2);  // 2 to 60
    // The keyboard was read on the typed fields (rows 5 to 9 and 11 to 15) and, once item 16's
    // editor had fed its text, on item 16 (row 21): it is the last field, the slots after it
    // are never reached. The other bit fields pass the keyboard on to their editors.
    std::set<int> visited(rows.begin(), rows.end());
    EXPECT_EQ(visited, (std::set<int>{5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 21}));
    // The values went through the form unchanged.
    float pickup;
    std::memcpy(&pickup, p.items[0].value, 4);
    EXPECT_FLOAT_EQ(pickup, 15.0f);
    EXPECT_EQ(*static_cast<uint8_t*>(p.items[15].value), 0x02);
}

// Esc closes one level at a time: the list first (the value as it was), then the form.
TEST_F(SettingsForm, GroupGOpensItsOptionListAtOnceAndEscClosesItThenTheForm) {
    GroupRecord& g = *find_group('G');
    std::vector<bool> list_shown;
    screen.on_key = [&](kit::HeadlessBackend&) {
        list_shown.push_back(count_on_screen("50 Hz") == 1 && count_on_screen("60 Hz") == 1);
    };
    screen.push_keys({keys::ESC, keys::ESC});
    EXPECT_EQ(edit_settings_group(g, model, 'C'), 0);
    EXPECT_EQ(list_shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(*static_cast<uint16_t*>(g.items[0].value), 0) << "the value as it was";
    EXPECT_EQ(screen.keys_left(), 0u);

    // Choosing the second option stores its number at once and shows its text in the field.
    screen.keys_read = 0;
    std::string shown;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 2) shown = field_text(30, 5);
    };
    screen.push_keys({keys::DOWN, keys::ENTER, keys::F10});
    EXPECT_EQ(edit_settings_group(g, model, 'C'), 1);
    EXPECT_EQ(*static_cast<uint16_t*>(g.items[0].value), 1);
    EXPECT_EQ(shown, "60 Hz");
}

// The button dialog of an option or bit item names its own keys: Esc there keeps the value as it
// was, not the form's "values left stay"; the form's keys row under it is the only one that says so.
TEST_F(SettingsForm, TheButtonDialogSaysWhatItsOwnEscDoes) {
    const std::string form_keys = text::program_text(msg::FORM_KEYS);
    const std::string dialog_keys = text::program_text(msg::DIALOG_KEYS);
    int form_keys_seen = -1, dialog_keys_seen = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read != 5) return;  // the wait in the dialog of item 5
        form_keys_seen = count_on_screen(form_keys);
        dialog_keys_seen = count_on_screen(dialog_keys);
    };
    screen.push_keys({keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN, keys::ESC, keys::ESC});
    EXPECT_EQ(edit_settings_group(*find_group('P'), model, 'C'), 0);
    EXPECT_EQ(form_keys_seen, 1) << "the form's keys row alone";
    EXPECT_EQ(dialog_keys_seen, 1) << "the dialog's own keys";
    EXPECT_EQ(screen.keys_left(), 0u);
}

TEST_F(SettingsForm, UpOntoABitFieldAndConfirmingComesBackToTheFieldBelow) {
    GroupRecord& p = *find_group('P');
    int row_after = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 8) row_after = s.grid().cursor_row;
    };
    // Down to item 6 (confirming item 5's editor on the way), Up onto item 5, confirm.
    screen.push_keys({keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN, keys::F10, keys::UP, keys::F10});
    screen.push_key(keys::ESC);
    EXPECT_EQ(edit_settings_group(p, model, 'C'), 0);
    int row;
    text::device_text(p.items[6].label, &row);
    EXPECT_EQ(row_after, row);
}

// Esc in the bit editor keeps the value and closes the editor alone: the cursor goes on to the
// next field; Esc there leaves the form, and the values left before stay.
TEST_F(SettingsForm, EscapingABitEditorKeepsTheValueAndTheFormGoesOn) {
    GroupRecord& p = *find_group('P');
    *static_cast<uint8_t*>(p.items[5].value) = 0x01;
    int row_after = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 11) row_after = s.grid().cursor_row;
    };
    screen.push_text("20");
    screen.push_key(keys::DOWN);
    screen.push_text("30");
    screen.push_keys({keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN});  // onto item 5: its editor opens
    screen.push_keys({keys::RIGHT, keys::ESC});                          // a button moved to, then Esc: nothing chosen
    screen.push_key(keys::ESC);
    EXPECT_EQ(edit_settings_group(p, model, 'C'), 0);
    EXPECT_EQ(screen.keys_left(), 0u);
    int row;
    text::device_text(p.items[6].label, &row);
    EXPECT_EQ(row_after, row) << "the form went on below the field";
    float pickup;
    std::memcpy(&pickup, p.items[0].value, 4);
    EXPECT_FLOAT_EQ(pickup, 20.0f);
    EXPECT_EQ(*static_cast<int16_t*>(p.items[1].value), 30);
    EXPECT_EQ(*static_cast<uint8_t*>(p.items[5].value), 0x01);
}

TEST_F(SettingsForm, TypedBytesAndDatesReachTheGroupOnlyWhenTheFormIsAccepted) {
    static const ByteRule byte_rule = {0, 1, 200, 5, 0, nullptr, validate_byte, 0};
    alignas(4) static uint8_t storage[8];
    static ItemDescriptor items[2] = {
        {KIND_BYTE, 1, 1, 1, storage, &byte_rule, nullptr, nullptr, 41, 0, 0, 0},
        {KIND_DATE, 1, 3, 3, storage + 2, nullptr, nullptr, nullptr, 42, 1, 0, 0},
    };
    GroupRecord group{'*', 22, 'T', 0, 'A', 1, 1, 1, {0xC0}, 2, items, 8, storage, 8, 8};
    auto set = [&] {
        std::memset(storage, 0, sizeof storage);
        storage[0] = 7;
        uint8_t date[3] = {1, 2, 99};
        std::memcpy(storage + 2, date, 3);
    };
    std::string date_shown;
    int byte_width = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            date_shown = field_text(42, 8);
            byte_width = field_width(41);
        }
    };
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "abandoned");
        set();
        screen.push_text("150");
        screen.push_key(keys::DOWN);
        screen.push_text("123199");
        screen.push_key(accept ? keys::F10 : keys::ESC);
        EXPECT_EQ(edit_settings_group(group, model, 'C'), accept ? 1 : 0);
        EXPECT_EQ(date_shown, "01/02/99");
        EXPECT_EQ(byte_width, 3);
        EXPECT_EQ(storage[0], accept ? 150 : 7);
        EXPECT_EQ(storage[2], accept ? 12 : 1);
        EXPECT_EQ(storage[3], accept ? 31 : 2);
        EXPECT_EQ(storage[4], 99);
    }
}

float real_of(const ItemDescriptor& item) {
    float v;
    std::memcpy(&v, item.value, 4);
    return v;
}

TEST_F(SettingsForm, ANumberLeftShowsWhatTheRelayWillHoldWithANoteOfTheStep) {
    GroupRecord& p = *find_group('P');
    struct Case {
        char language;
        int down;  // Down keys to the field
        const char* typed;
        float held;         // in the group's storage after the field is left
        const char* shown;  // the field once left
        const char* note;   // the help line then ("" for the next field's range alone)
    } cases[] = {
        {'I', 0, "20.30", 20.5f, "20.50", "20.30 -> 20.50: the relay's step is 0.5"},
        {'E', 0, "20.30", 20.5f, "20.50", "20.30 -> 20.50: el paso del rel\x82 es 0.5"},
        {'I', 0, "20.2", 20.0f, "20.00", "20.2 -> 20.00: the relay's step is 0.5"},
        {'I', 3, "0.25", 0.3f, "0.300", "0.25 -> 0.300: the relay's step is 0.1"},
        // The decimal comma is the decimal point; a value the relay holds as it is has no note.
        {'I', 0, "20,5", 20.5f, "20.50", ""},
        {'E', 0, "20,5", 20.5f, "20.50", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.language);
        text::load_catalogs(c.language);
        fill_p();
        int label = p.items[c.down].label;
        std::string shown, help;
        int beeps_before = screen.beeps;
        int at = -1;
        screen.keys_read = 0;
        screen.on_key = [&](kit::HeadlessBackend& s) {
            if (s.keys_read == at) {
                shown = trimmed(field_text(label, 5 + (c.down == 3)));
                help = help_line();
            }
        };
        for (int k = 0; k < c.down; ++k) screen.push_key(keys::DOWN);
        screen.push_text(c.typed);
        screen.push_key(keys::DOWN);
        at = c.down + int(std::strlen(c.typed)) + 1;
        screen.push_key(keys::ESC);
        EXPECT_EQ(edit_settings_group(p, model, 'C'), 0);
        EXPECT_FLOAT_EQ(real_of(p.items[c.down]), c.held);
        EXPECT_EQ(shown, c.shown);
        // The next field's range leads the line; the note stands after it.
        std::string range = p.items[c.down + 1].label == 41 ? " 2 / 60" : "0.100 / 99.00";
        if (*c.note) {
            ASSERT_GE(help.size(), std::strlen(c.note));
            EXPECT_EQ(help.substr(help.size() - std::strlen(c.note)), c.note);
        }
        EXPECT_EQ(help.substr(std::strlen(text::program_text(msg::RANGE_LEAD)), range.size()), range);
        EXPECT_EQ(screen.beeps, beeps_before);
    }
}

// A key the field cannot take is refused with a note that names why, and the row under it says how
// to go on; Down then puts the old value back and moves on, so no key keeps the user in the field.
// A value refused as a whole keeps the cursor in the field with the old value.
TEST_F(SettingsForm, InputAFieldCannotTakeIsRefusedOutLoudAndTheOldValueKept) {
    GroupRecord& p = *find_group('P');
    const std::string hint = text::program_text(msg::REFUSAL_HINT);
    const std::string after = text::program_text(msg::AFTER_REFUSAL);
    struct Case {
        int item;
        const char* typed;
        std::string note;  // the help line once the last key was typed, or after Down
        bool key_refused;  // a key was refused: Down moves on with the old value
    } cases[] = {
        // Ground pickup: a whole number, 2 to 60, two characters.
        {1, "1.99", after, true},
        {1, "1.9x", "Whole numbers only: 2 / 60", true},
        {1, "x", "Whole numbers only: 2 / 60", true},
        {1, "100", "No room: the field takes at most 2 characters", true},
        {1, "61", "Out of range: 2 / 60", false},
        {1, "1", "Out of range: 2 / 60", false},
        // Instantaneous delay, 10 to 500: the decimal comma has no place in a whole number.
        {2, "20,5", after, true},
        {2, "20,5x", "Whole numbers only: 10 / 500", true},
        {2, "20.5", after, true},
        // Phase pickup: a real number, 2 to 90, five characters.
        {0, "2a", "Digits and one decimal point (. or ,): 2.00 / 90.00", true},
        {0, "20,5x", "Digits and one decimal point (. or ,): 2.00 / 90.00", true},
        {0, "abc", "Digits and one decimal point (. or ,): 2.00 / 90.00", true},
        {0, "2.5.1", after, true},
        {0, "2,5,", "The number has its decimal point already", true},
        {0, "90.5", "Out of range: 2.00 / 90.00", false},
        {0, "1.99", "Out of range: 2.00 / 90.00", false},
        {0, "20.305", "No room: the field takes at most 5 characters", true},
        {0, "-", "Not a value this field can hold: 2.00 / 90.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fill_p();
        uint8_t before[sizeof group_p_storage];
        std::memcpy(before, group_p_storage, sizeof before);
        int label = p.items[c.item].label;
        int field_row = field_place(label).first;
        int next_row = field_place(p.items[c.item + 1].label).first;
        std::string old_text, typed_note, typed_hint, left_note, left_hint, shown;
        int cursor_row = -1, beeps_typed = -1;
        int at = c.item + int(std::strlen(c.typed));  // the keys read when Down comes
        int beeps_before = screen.beeps;
        screen.keys_read = 0;
        screen.on_key = [&](kit::HeadlessBackend& s) {
            if (s.keys_read == c.item) old_text = field_text(label, field_width_of(c.item));
            if (s.keys_read == at) {
                typed_note = help_line();
                typed_hint = screen.text(23, 2, int(hint.size()));
                beeps_typed = s.beeps;
            }
            if (s.keys_read == at + 1) {
                left_note = help_line();
                left_hint = screen.text(23, 2, int(hint.size()));
                shown = field_text(label, field_width_of(c.item));
                cursor_row = s.grid().cursor_row;
            }
        };
        for (int k = 0; k < c.item; ++k) screen.push_key(keys::DOWN);
        screen.push_text(c.typed);
        screen.push_key(keys::DOWN);
        screen.push_key(keys::ESC);
        EXPECT_EQ(edit_settings_group(p, model, 'C'), 0);
        EXPECT_EQ(shown, old_text);  // the field shows the value it had
        EXPECT_EQ(std::memcmp(before, group_p_storage, sizeof before), 0) << "the group changed";
        EXPECT_NE(left_hint, hint) << "the way on goes with the refused key";
        if (c.key_refused) {
            EXPECT_GT(beeps_typed, beeps_before);
            EXPECT_EQ(typed_note, c.note);
            EXPECT_EQ(typed_hint, hint) << "the row under the note says how to go on";
            EXPECT_EQ(cursor_row, next_row) << "Down moved on";
        } else {
            EXPECT_EQ(typed_hint.find(hint), std::string::npos);
            EXPECT_EQ(left_note, c.note);
            EXPECT_EQ(cursor_row, field_row);  // the cursor stayed on the field
        }
    }
}

// After a refused key Esc puts the old value back and the field goes on taking keys; Up puts it
// back and moves up; a second Esc leaves the form.
TEST_F(SettingsForm, EscAndTheArrowsAfterARefusedKeyPutTheOldValueBack) {
    GroupRecord& p = *find_group('P');
    fill_p();
    int16_t before = *static_cast<int16_t*>(p.items[1].value);
    std::string after_esc;
    int row_after_up = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 6) after_esc = field_text(p.items[1].label, 2);
        if (s.keys_read == 12) row_after_up = s.grid().cursor_row;
    };
    // Down to ground pickup; "1.9x" refused; Esc: the old value; "30" taken; Up after "x" refused.
    screen.push_key(keys::DOWN);
    screen.push_text("1.9x");
    screen.push_key(keys::ESC);
    screen.push_text("30");
    screen.push_key(keys::DOWN);
    screen.push_key(keys::UP);
    screen.push_text("x");
    screen.push_key(keys::UP);
    screen.push_key(keys::F10);
    EXPECT_EQ(edit_settings_group(p, model, 'C'), 1);
    EXPECT_EQ(after_esc, std::to_string(before).substr(0, 2));
    EXPECT_EQ(*static_cast<int16_t*>(p.items[1].value), 30);
    EXPECT_EQ(row_after_up, field_place(p.items[0].label).first);
}

TEST_F(SettingsForm, ValuesThatDifferFromTheRelayAreMarkedAsFieldsAreLeft) {
    GroupRecord& p = *find_group('P');
    RelayCopies copies;
    copies.take(p);
    // A value already changed before the form is marked from the start.
    int16_t earth = 30;
    std::memcpy(p.items[1].value, &earth, 2);
    std::vector<std::string> marks;  // the marks of items 0, 1 and 2 at each key
    std::string legend;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        marks.push_back({mark_of(40), mark_of(41), mark_of(42)});
        if (s.keys_read == 0) legend = trimmed(s.text(23, 1, 78));
    };
    screen.push_text("20");       // keys 0, 1
    screen.push_key(keys::DOWN);  // key 2: the pickup is left changed
    screen.push_text("10");       // keys 3, 4: the earth pickup back to the relay's value
    screen.push_key(keys::DOWN);  // key 5
    screen.push_key(keys::UP);    // key 6
    screen.push_key(keys::UP);    // key 7
    screen.push_text("15");       // keys 8, 9: the pickup back as well
    screen.push_key(keys::DOWN);  // key 10
    screen.push_key(keys::F10);   // key 11
    EXPECT_EQ(edit_settings_group(p, model, 'M', &copies), 1);
    ASSERT_EQ(marks.size(), 12u);
    EXPECT_EQ(marks[0], " * ");
    EXPECT_EQ(marks[2], " * ");  // still typing is no change yet
    EXPECT_EQ(marks[3], "** ");
    EXPECT_EQ(marks[6], "*  ");
    EXPECT_EQ(marks[11], "   ");
    // The keys line says what Esc keeps; the legend says what the marks mean.
    EXPECT_EQ(legend, "F10/Ctrl+S accepts; Esc: values left stay; F1 help * not yet on the relay");
    EXPECT_EQ(copies.differing_items(p), 0);

    // Without the copies nothing is marked and no legend stands.
    marks.clear();
    screen.keys_read = 0;
    screen.push_text("20");
    screen.push_keys({keys::DOWN, keys::ESC});
    EXPECT_EQ(edit_settings_group(p, model, 'C'), 0);
    EXPECT_EQ(marks.back(), "   ");
    EXPECT_EQ(count_on_screen("relay"), 0);
}

TEST_F(SettingsForm, AChosenOptionLongerThanItsFieldIsHandedOverAsTheFieldShowsIt) {
    // Labels of 65 and 53 characters: the field is cut at the option slot's 49.
    static const OptionEntry long_options[] = {{160, 160, 23}, {160, 160, 25}, {0, 0, 0}};
    alignas(4) static uint8_t storage[2];
    static ItemDescriptor items[1] = {{KIND_OPTION, 1, 1, 2, storage, long_options, nullptr, nullptr, 30, 0, 0, 0}};
    GroupRecord group{'*', 22, 'T', 0, 'A', 1, 1, 1, {0x80}, 1, items, 2, storage, 2, 2};
    storage[0] = 0;
    std::string shown;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 2) shown = field_text(30, 49);
    };
    screen.push_keys({keys::DOWN, keys::ENTER, keys::F10});
    EXPECT_EQ(edit_settings_group(group, model, 'C'), 1);
    EXPECT_EQ(storage[0], 1);
    // What the window shows of it (the frame clips the rest) is the label's start.
    std::string label = text::device_text(device_msg::STATUS_TITLE + 1);
    shown = trimmed(shown);
    EXPECT_GT(shown.size(), 20u);
    EXPECT_EQ(label.substr(0, shown.size()), shown);
    EXPECT_EQ(screen.beeps, 0);  // the program's own keys are never refused
}

// A one-byte one-of-eight item whose entries 0 and 1 have no label.
const OptionEntry six_options[8] = {{160, 160, 0},   {160, 160, 0},   {160, 160, 415}, {160, 160, 414},
                                    {160, 160, 413}, {160, 160, 412}, {160, 160, 411}, {160, 160, 410}};

class OneOfEight : public SettingsForm {
protected:
    alignas(4) static inline uint8_t storage[2];
    static inline ItemDescriptor items[1] = {
        {KIND_ONE_OF_EIGHT, 1, 1, 2, storage, six_options, nullptr, nullptr, 55, 0, 0, 0}};
    GroupRecord group{'*', 22, 'T', 0, 'A', 1, 1, 1, {0x80}, 1, items, 2, storage, 2, 2};
};

TEST_F(OneOfEight, OnlyLabelledEntriesGetButtonsAndTheLastOneStoresBitZero) {
    storage[0] = 0x02;  // bit 1: entry 6
    std::string field_before, field_after;
    int buttons = -1, chosen = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            buttons = count_on_screen("( )") + count_on_screen("(*)");
            chosen = count_on_screen("(*)");
            field_before = field_text(55, 20);
            // The chosen button is entry 6's.
            int row, col;
            text::device_text(device_msg::MODERATELY_INVERSE, &row, &col);
            EXPECT_EQ(s.text(BITS_ROW + row, BITS_COL + col - 4, 3), "(*)");
        }
        if (s.keys_read == 3) field_after = field_text(55, 20);
    };
    // The cursor starts on the chosen button: Down to the last, Space chooses it, F10 confirms.
    screen.push_keys({keys::DOWN, ' ', keys::F10, keys::F10});
    EXPECT_EQ(edit_settings_group(group, model, 'C'), 1);
    EXPECT_EQ(buttons, 6);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(storage[0], 0x01);
    // Before: entry 6's label as a field cuts it ("Moderately inverse [MI]" keeps one blank);
    // after the editor, the text cut at its '['.
    EXPECT_EQ(field_before, std::string("Moderately inverse ") + std::string(1, ' '));
    EXPECT_EQ(field_after, "Definite time       ");
}

TEST_F(OneOfEight, AValueOfSeveralBitsShowsNoOptionAndNoChosenButton) {
    storage[0] = 0xFF;
    std::string field;
    int chosen = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            chosen = count_on_screen("(*)");
            field = field_text(55, 8);
        }
    };
    screen.push_keys({keys::ESC, keys::ESC});
    EXPECT_EQ(edit_settings_group(group, model, 'C'), 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(storage[0], 0xFF);  // cancelled: nothing stored
}

TEST_F(SettingsForm, ATwoByteBitItemListsItsSixteenBitsMostSignificantFirst) {
    // Entry k is labelled by device message 40 + k.
    static OptionEntry sixteen[16];
    for (int k = 0; k < 16; ++k) sixteen[k] = {160, 160, uint16_t(40 + k)};
    alignas(4) static uint8_t storage[2];
    static ItemDescriptor items[1] = {{KIND_BITS, 1, 2, 2, storage, sixteen, nullptr, nullptr, 60, 0, 0, 0}};
    GroupRecord group{'*', 22, 'T', 0, 'A', 1, 1, 1, {0x80}, 1, items, 2, storage, 2, 2};
    storage[0] = 0xA5;
    storage[1] = 0x0F;
    auto column = [&](int n) {
        std::string c;
        for (int r = 0; r < n; ++r) c.push_back(char(screen.cell(BITS_ROW + 2 + r, BITS_COL + 40).ch));
        return c;
    };
    std::string first_page, last_page, label_first, label_last, field;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            first_page = column(8);
            label_first =
                s.text(BITS_ROW + 11, BITS_COL + 2, int(std::strlen(text::device_text(device_msg::PHASE_PICKUP))));
        }
        if (s.keys_read == 16) {
            last_page = column(8);
            label_last =
                s.text(BITS_ROW + 11, BITS_COL + 2, int(std::strlen(text::device_text(device_msg::PHASE_CURVE))));
        }
        if (s.keys_read == 17) field = field_text(60, 8);
    };
    // '0' clears entry 0 and moves on; then down to entry 15 and confirm.
    screen.push_key('0');
    for (int k = 1; k < 16; ++k) screen.push_key(keys::DOWN);
    screen.push_keys({keys::F10, keys::F10});
    EXPECT_EQ(edit_settings_group(group, model, 'C'), 1);
    EXPECT_EQ(first_page, "10100101");
    EXPECT_EQ(last_page, "00001111");
    EXPECT_EQ(label_first, text::device_text(device_msg::PHASE_PICKUP));
    EXPECT_EQ(label_last, text::device_text(device_msg::PHASE_CURVE));
    EXPECT_EQ(storage[0], 0x25);
    EXPECT_EQ(storage[1], 0x0F);
    EXPECT_EQ(field, "00100101");  // the first eight digits of the new bits
}

}  // namespace
