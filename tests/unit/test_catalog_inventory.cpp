// The shipped message catalogues: every number the program asks for is there in both languages,
// and every placed text fits the window it is shown in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "message_names.h"
#include "settings/screens/settings_menu.h"
#include "support/paths.h"
#include "text/catalog.h"

namespace {

// --- The inventory ------------------------------------------------------------------------------

std::vector<int> numbers(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> out;
    for (auto [first, last] : ranges)
        for (int n = first; n <= last; ++n) out.push_back(n);
    return out;
}

// Program catalogue: errors, dialogs, help lines, menus, print headers.
const std::vector<int> PROGRAM_MESSAGES = numbers({
    {2, 5},      // model mismatch or bad file, unknown model, file not created or written, no model database
    {7, 7},      // no communication
    {10, 12},    // range lead, bit editor help for one byte and several bytes
    {20, 20},    // blank help line
    {35, 40},    // relay number dialog, file name dialog, model list label
    {49, 49},    // main menu help line place
    {63, 63},    // model list help line
    {66, 67},    // record file name dialog
    {300, 313},  // main bar and print headers
    {354, 371},  // settings menu
    {480, 501},  // information menu, no memory, error label, form keys, confirmation
    {503, 504},  // access denied, directory not readable
    {523, 523},  // printer not ready
    {540, 540},  // progress text
    {542, 550},  // link errors
    {552, 559},  // relay refusals, empty model database
    {561, 562},  // no records, a value the relay cannot be sent
    {563, 563},  // a curve file's point count
    {700, 714},  // settings form notes: the relay's step, refused keys and values, the marks' legend
    {570, 570},  // a relay number the line cannot address
    {590, 595},  // why a save failed, file names the screen cannot show
    {730, 762},  // a write's list of changes and its check, values not on the relay, questions, save and load lines
    {960, 965},  // why a device server could not be reached
    {768, 769},  // the list window's hints
    {770, 799},  // an exchange in progress, first contact's line, why a port did not open
    {860, 863},  // the measurement screen's bottom row, a bad TELVARA_MONITOR_HZ
    {880, 886},  // a curve that does not fit the relay's table or its text item; the curve preview
    {800, 802},  // the help window: title, the help key, how it closes
    {810, 819},  // the screens' purposes in their help, the information menu's way out
    {820, 838},  // the keys in the help, the file list's help line
    {840, 840},  // the question before leaving
    {920, 950},  // telvara-cli: its reasons, headings, questions and outcomes
    {990, 1002},
    {1004, 1007},
    {1010, 1013},  // telvara-cli fleet: inventory reasons, results, progress
    {1030, 1031},  // the help of the form's option list and of the relay-number dialog
    {1032, 1032},  // a write stopped with Esc whose values the relay holds
    {1033, 1036},  // the notice of a terminal too small for the screen
    {1037, 1037},  // the title of the window that tells an exchange stopped with Esc
    {1250, 1256},  // device servers and slow lines: a closed or telnet line, no port, COM-PORT, a reading under way
    {1380, 1399},  // keys as the help says: questions' and preview's help, refusal hint, empty heads, records' result
                   // lines, axes
    {1100, 1126},  // where values came from, values that do not stand, a read that left items out, their marks, a curve
                   // write's result
    {1460, 1463},  // telvara-cli's outputs: an unknown --ignore item, a backup's changes
    {1100, 1125},  // where values came from, values that do not stand, a read that left items out, their marks, a curve
                   // write's result
    {1180, 1199},  // telvara-cli: Ctrl+C, backups that replace nothing, files of some groups, incomplete reads, values
                   // outside rules
    {1730, 1731},  // the keys of the form's option and bit dialogs; offline, what needs the relay
    {1660, 1671},  // a start where there is no suite; a suite's data files older than the installed ones
    {1540, 1595},  // the journal of writes, its check and listing, and the settings sheet
    {1100, 1112},  // where values came from, values that do not stand, a read that left items out
    {1320, 1324},  // a window library that cannot be used: the heading and its reasons
    {1325, 1325},  // a frame trace that stopped: the error window's heading
    {1326, 1327},  // telvara-cli fleet: a line's worker that could not start, too few workers for a watch
});

// Device catalogue: group titles and help lines, item labels, option and bit texts.
const std::vector<int> DEVICE_MESSAGES = numbers({
    {1, 1},    // one-of-eight value without a choice
    {20, 27},  // titles and help lines of G, P, D, R
    {29, 32},  // identification; frequency and its options
    {40, 56},  // protection settings
    {60, 65},
    {70, 79},
    {91, 95},
    {100, 113},  // relay status
    {121, 125},  // measurements
    {128, 129},  // access code command
    {130, 137},  // curve group and commands of catalogues that have them
    {160, 165},
    {170, 175},
    {261, 265},
    {271, 279},
    {371, 379},  // filler, set and clear texts
    {400, 401},
    {410, 416},  // option labels of the bit editor
    // Information record kinds of catalogues that have them: titles, labels, code texts.
    {600, 614},
    {616, 617},
    {620, 623},
    {628, 648},
    {650, 651},
});

// Texts whose place alone is used.
bool position_only(int number) { return number == 49; }

const char* const LANGUAGES[] = {"E", "I"};

// --- Reading the compiled catalogues ------------------------------------------------------------

const text::MessageCatalog* load(const std::string& name) {
    static std::map<std::string, text::MessageCatalog> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        text::MessageCatalog cat;
        if (text::read_catalog(testing_support::data_file(name), cat) != text::CatalogLoad::ok) return nullptr;
        it = cache.emplace(name, std::move(cat)).first;
    }
    return &it->second;
}

// A number without a message has index entry 0, which points at the first line: a message is
// present when its own line is found there.
bool present(const text::MessageCatalog& cat, int number) {
    if (number < 1 || number > cat.highest) return false;
    const char* line = cat.text_area.data() + cat.offsets[size_t(number) - 1];
    std::string lead = std::to_string(number) + ",";
    return std::strncmp(line, lead.c_str(), lead.size()) == 0;
}

struct Text {
    std::string text;  // code page 437
    int row = 0, column = 0;
    int width() const { return int(text.size()); }
};

Text get(const text::MessageCatalog& cat, int number) {
    Text t;
    t.text = text::catalog_text(cat, number, &t.row, &t.column);
    return t;
}

struct Window {
    const char* name;
    int rows, cols;
};
constexpr Window SMALL{"small window", 9, 56};
constexpr Window SETTINGS{"settings window", 25, 80};
constexpr Window BITS{"bit editor", 13, 64};

// Inside the frame: rows 1 to rows - 2, columns 1 to cols - 2.
bool inside(const Window& w, int row, int column, int width) {
    return row >= 1 && row <= w.rows - 2 && column >= 1 && column + width - 1 <= w.cols - 2;
}

#define LOAD_OR_SKIP(var, name)                   \
    const text::MessageCatalog* var = load(name); \
    ASSERT_NE(var, nullptr) << "cannot read " << (name);

// --- Inventory ----------------------------------------------------------------------------------

TEST(CatalogInventory, EveryNumberInUseIsInAllFourCatalogues) {
    for (const char* lang : LANGUAGES) {
        for (auto [file, list] : {std::pair{std::string("MSJPROG") + lang + ".CMP", &PROGRAM_MESSAGES},
                                  std::pair{std::string("MSJKVX") + lang + ".CMP", &DEVICE_MESSAGES}}) {
            SCOPED_TRACE(file);
            LOAD_OR_SKIP(cat, file);
            for (int n : *list) {
                EXPECT_TRUE(present(*cat, n)) << "message " << n << " missing";
                if (present(*cat, n) && !position_only(n)) {
                    EXPECT_FALSE(get(*cat, n).text.empty()) << "message " << n << " is empty";
                }
            }
        }
    }
}

TEST(CatalogInventory, NoTextCanBeTakenForAPrintfFormat) {
    for (const char* lang : LANGUAGES) {
        for (const std::string& file :
             {std::string("MSJPROG") + lang + ".CMP", std::string("MSJKVX") + lang + ".CMP"}) {
            SCOPED_TRACE(file);
            LOAD_OR_SKIP(cat, file);
            for (int n = 1; n <= cat->highest; ++n) {
                if (present(*cat, n)) {
                    EXPECT_EQ(get(*cat, n).text.find('%'), std::string::npos) << n;
                }
            }
        }
    }
}

// --- Program catalogue --------------------------------------------------------------------------

TEST(CatalogInventory, ErrorTextsFitTheErrorWindow) {
    // Shown at row 3, column 2 of the small window: 52 columns, less what is composed around them.
    struct Limit {
        int number, width;
    };
    std::vector<Limit> limits;
    // 489 is also the error after a curve table that cannot be read.
    for (int n : {4, 5, 7, 489, 498, 503, 523, 559, 561, 563}) limits.push_back({n, 52});
    for (int n : {880, 882}) limits.push_back({n, 52});
    for (int n = 542; n <= 550; ++n) limits.push_back({n, 52});
    for (int n = 552; n <= 558; ++n) limits.push_back({n, 52});
    for (int n = 590; n <= 595; ++n) limits.push_back({n, 52});
    limits.push_back({2, 52 - 16 - 2});    // "%s  %s": a 16-character model name first
    limits.push_back({3, 52 - 15 - 3});    // " %s %s ": a 15-character key first
    limits.push_back({504, 52 - 2 - 9});   // "%s: %s": the pattern "ajs\*.ajs" after it
    limits.push_back({570, 52 - 1 - 12});  // "%s %s": the relay number typed after it
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJPROG") + lang + ".CMP");
        for (const Limit& l : limits) EXPECT_LE(get(*cat, l.number).width(), l.width) << "message " << l.number;
        for (int n : {35, 38, 40, 66, 499}) EXPECT_LE(get(*cat, n).width(), 50) << "frame label " << n;
        // " %s : %s " of 306 and a 16-character model at column 2, before the title at 65.
        EXPECT_LE(2 + 1 + get(*cat, 306).width() + 3 + 16 + 1, 65);
    }
}

TEST(CatalogInventory, DialogAndHelpTextsFitWhereTheyArePlaced) {
    struct Placed {
        int number;
        const Window& window;
        int following;  // width of the field or numbers drawn right after the text
        int row_divisor;
    };
    const Placed placed[] = {
        {36, SMALL, 12, 1},                             // relay number prompt and its field
        {39, SMALL, 12, 1},                             // file name prompts and their fields
        {67, SMALL, 12, 1},         {37, SMALL, 0, 1},  // the hint line
        {501, SMALL, 0, 1},                             // the yes/no question
        {540, SMALL, 0, 1},                             // progress text
        {10, SETTINGS, 14, 1},                          // range lead, then " 0.100 / 99.00"
        {11, SETTINGS, 0, 1},       {12, SETTINGS, 0, 1},
        {20, SETTINGS, 0, 1},       {500, SETTINGS, 0, 1},
        {500, BITS, 0, 2},           // the bit editor draws the form keys at half their row
        {700, SETTINGS, 26, 1},      // "the relay's step is", a blank and the step ("0.5")
        {701, SETTINGS, 1 + 13, 1},  // notes followed by a blank and a range
        {702, SETTINGS, 1 + 13, 1}, {708, SETTINGS, 1 + 13, 1},
        {709, SETTINGS, 1 + 13, 1}, {714, SETTINGS, 1 + 13, 1},
        {703, SETTINGS, 0, 1},      {704, SETTINGS, 1 + 3 + 1 + 10, 1},  // " 12 " and message 705
        {706, SETTINGS, 0, 1},      {707, SETTINGS, 0, 1},
        {710, SETTINGS, 0, 1},      {711, SETTINGS, 0, 1},
        {712, SETTINGS, 0, 1},      {713, SETTINGS, 0, 1},
    };
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJPROG") + lang + ".CMP");
        for (const Placed& p : placed) {
            Text t = get(*cat, p.number);
            EXPECT_TRUE(inside(p.window, t.row / p.row_divisor, t.column, t.width() + p.following))
                << "message " << p.number << " at (" << t.row << ", " << t.column << "), " << t.width() << " + "
                << p.following << " wide, in the " << p.window.name;
        }
        for (int n : {10, 11, 12, 20}) EXPECT_EQ(get(*cat, n).row, 22) << "help line text " << n;
        for (int n = 700; n <= 712; ++n) EXPECT_EQ(get(*cat, n).row, 22) << "help line note " << n;
        EXPECT_EQ(get(*cat, 714).row, 22);
        EXPECT_EQ(get(*cat, 500).row, 23);
        // The marks' legend stands on the keys' row, clear of them; the step note stands clear of
        // a range of the next field (" Range: -1.00 , 0.100 / 99.00").
        Text form_keys = get(*cat, 500), legend = get(*cat, 713), step = get(*cat, 700);
        EXPECT_EQ(legend.row, 23);
        EXPECT_LT(form_keys.column + form_keys.width(), legend.column);
        EXPECT_GE(step.column, get(*cat, 10).column + get(*cat, 10).width() + 22);
        Text blank = get(*cat, 20);
        EXPECT_EQ(blank.text, std::string(78, ' '));
        EXPECT_EQ(blank.column, 1);
        Text question = get(*cat, 501);
        EXPECT_EQ(question.row, 3);
        EXPECT_EQ(question.column, 5);
        int progress_row = get(*cat, 540).row;
        EXPECT_TRUE(progress_row == 2 || progress_row == 5) << "the progress bar fills row 3";
    }
}

TEST(CatalogInventory, TextsOfWritesQuestionsAndStatusLinesFitWhereTheyAreComposed) {
    struct Limit {
        int number, width;
    };
    const Limit limits[] = {
        // The list window's heading, lines and question: 60 columns; what follows them counted.
        {730, 60},
        {731, 60},
        {732, 60},
        {738, 60},
        {742, 60},
        {743, 60},
        {745, 60},
        {747, 60},
        {768, 60},
        {744, 60 - 2},
        {746, 60 - 12},
        {733, 60 - 30 - 4 - 8},  // an unknown old value before " -> " and the new one
        {769, 60 - 14},          // after " 10-17 / 17  "
        // A frame label, with the count after it: 50.
        {737, 50 - 3},
        // The line under the values: 76 columns, with a count, a name or a label after it.
        {734, 76 - 10},
        {740, 76 - 10},
        {1032, 76 - 10},
        {739, 76},
        {760, 76},
        {761, 76},
        {762, 76},
        {759, 76 - 12},
    };
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJPROG") + lang + ".CMP");
        for (const Limit& l : limits) EXPECT_LE(get(*cat, l.number).width(), l.width) << "message " << l.number;
    }
    // The settings menu's title line: " title model " from column 2, then " 17 values not on the
    // relay " before the product title at column 65, for this family's settings groups and a
    // model name of 8 characters.
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(program, std::string("MSJPROG") + lang + ".CMP");
        LOAD_OR_SKIP(device, std::string("MSJKVX") + lang + ".CMP");
        for (int title : {20, 22}) {
            int count = 1 + 2 + get(*program, 735).width() + 1 + get(*program, 741).width() + 1;
            EXPECT_LE(2 + 1 + get(*device, title).width() + 1 + 8 + 1 + 1 + count, 64) << "title " << title;
        }
    }
}

// The help window wraps its lines at 70 columns: each key stands on one line of its own and each
// screen's purpose takes a few. The help key's name stands at the right end of the menus' bottom
// row, after the entries' help lines and the file list's; the question before leaving stands in
// the small window at row 3, column 5.
TEST(CatalogInventory, HelpTextsFitTheHelpWindowAndTheBottomRows) {
    constexpr int HELP_WIDTH = 70;
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJPROG") + lang + ".CMP");
        LOAD_OR_SKIP(device, std::string("MSJKVX") + lang + ".CMP");
        for (int n = 819; n <= 838; ++n) EXPECT_LE(get(*cat, n).width(), HELP_WIDTH) << "key line " << n;
        for (int n = 810; n <= 818; ++n) EXPECT_LE(get(*cat, n).width(), 4 * HELP_WIDTH) << "purpose " << n;
        for (int n : {1030, 1031}) EXPECT_LE(get(*cat, n).width(), 4 * HELP_WIDTH) << "purpose " << n;
        for (int n : {800, 802}) EXPECT_LE(get(*cat, n).width(), HELP_WIDTH) << "frame label " << n;
        // The bottom row from column 2 to the screen's edge: a help text, two blanks, the help
        // key, one blank.
        int room = 80 - 2 - 2 - get(*cat, 801).width() - 1;
        for (int n : {63, 837}) EXPECT_LE(get(*cat, n).width(), room) << "bottom row " << n;
        for (int n = 301; n <= 309; n += 2) EXPECT_LE(get(*cat, n).width(), room) << "main bar help " << n;
        for (int n = 355; n <= 371; n += 2) EXPECT_LE(get(*cat, n).width(), room) << "settings bar help " << n;
        for (int n = 481; n <= 497; n += 2) EXPECT_LE(get(*cat, n).width(), room) << "information bar help " << n;
        for (int n : {21, 23, 25, 27}) EXPECT_LE(get(*device, n).width(), room) << "group help " << n;
        EXPECT_LE(5 + get(*cat, 840).width(), 54) << "the question before leaving";
        EXPECT_LE(get(*cat, 768).width() + 2, 54) << "the error window's closing key";
    }
}

TEST(CatalogInventory, MenusHaveShortEntriesDistinctHotKeysAndHelpOnTheBottomRow) {
    const std::vector<std::vector<int>> menus = {
        {300, 302, 304, 306, 308},  // main bar
        {354, 356, 358, 370, 360},  // settings bar
        {362, 364},                 // its file pull-down
        {366, 368},                 // its relay pull-down
        {480, 482, 484, 486, 488},  // information bar
        {490, 492},
        {494, 496},
    };
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJPROG") + lang + ".CMP");
        for (const auto& menu : menus) {
            std::string keys;
            for (int n : menu) {
                std::string entry = get(*cat, n).text;
                ASSERT_FALSE(entry.empty()) << n;
                EXPECT_LE(int(entry.size()), 14) << "entry " << n;
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(entry[0]))) << "hot key of " << n;
                char key = char(std::toupper(static_cast<unsigned char>(entry[0])));
                EXPECT_EQ(keys.find(key), std::string::npos) << "hot key of " << n << " repeats";
                keys += key;
                EXPECT_LE(get(*cat, n + 1).width(), 76) << "help line " << n + 1;
            }
        }
        // Help lines stand on screen row 24 and run 76 columns from their column.
        Text main_help = get(*cat, 49), blank = get(*cat, 20), models = get(*cat, 63);
        EXPECT_EQ(main_help.row + 2, 24);
        EXPECT_LE(main_help.column + 76, 80);
        EXPECT_EQ(blank.row + 2, 24);
        EXPECT_LE(blank.column + 2 + 76, 80);  // the information menu's help line column
        EXPECT_EQ(models.row, 24);
        EXPECT_LE(models.column + models.width(), 80);
        EXPECT_LE(models.width(), 76);
    }
}

// --- Device catalogue ---------------------------------------------------------------------------

struct Bit {
    int label, set, clear;
};
struct Item {
    int label;
    int value_width;           // numbers and texts; 0 for options and bits
    std::vector<int> options;  // option labels (one-of-eight and option index items)
    std::vector<Bit> bits;     // labelled status bits
};
struct Group {
    const char* code;
    bool on_form;  // settings groups are edited in the settings form as well as displayed
    std::vector<Item> items;
};

const std::vector<int> P5 = {401, 400};  // in option table order
const std::vector<int> P15 = {416, 415, 414, 413, 412, 411, 410};

std::vector<Group> groups() {
    const int NUMBER = 6;  // widest number: "999.99", "15.00", "0.100"
    Group g{"G", true, {{30, 0, {31, 32}, {}}}};
    Group p{"P", true, {}};
    for (int label : {40, 41, 42, 43, 44}) p.items.push_back({label, NUMBER, {}, {}});
    p.items.push_back({45, 0, P5, {}});
    for (int label : {46, 47, 48, 49, 50}) p.items.push_back({label, NUMBER, {}, {}});
    for (int label : {51, 52, 53, 54}) p.items.push_back({label, 0, P5, {}});
    for (int label : {55, 56}) p.items.push_back({label, 0, P15, {}});
    Group d{"D", false, {}};
    d.items.push_back({29, 24, {}, {}});  // the relay's identification text
    d.items.push_back({60, 0, {}, {{61, 161, 261}, {62, 162, 262}, {63, 163, 263}, {64, 164, 264}, {65, 165, 265}}});
    Item trips{70, 0, {}, {}};
    for (int k = 0; k <= 8; ++k) trips.bits.push_back({71 + k, 371 + k, 271 + k});
    d.items.push_back(trips);
    for (int label = 91; label <= 95; ++label) d.items.push_back({label, NUMBER, {}, {}});
    d.items.push_back({100, 0, {}, {{101, 102, 103}, {104, 105, 106}}});
    d.items.push_back({100, 0, {}, {{104, 105, 106}}});
    d.items.push_back({100, 0, {}, {{107, 108, 109}}});
    d.items.push_back({110, 0, {}, {{111, 171, 170}, {112, 173, 172}, {113, 175, 174}}});
    Group r{"R", false, {}};
    for (int label = 121; label <= 125; ++label) r.items.push_back({label, NUMBER, {}, {}});
    return {g, p, d, r};
}

// Cells of the 80 x 25 screen taken by texts of one group; a message may come back to its own
// cells (several items share a label), another message may not.
class Layout {
public:
    explicit Layout(std::string what) : what_(std::move(what)) {}
    void put(int number, int row, int column, int width) {
        for (int c = column; c < column + width; ++c) {
            if (row < 0 || row >= 25 || c < 0 || c >= 80) continue;  // reported by the bounds checks
            int& owner = cells_[row][c];
            if (owner != 0 && owner != number) {
                ADD_FAILURE() << what_ << ": message " << number << " runs into message " << owner << " at (" << row
                              << ", " << c << ")";
                return;
            }
            owner = number;
        }
    }

private:
    std::string what_;
    int cells_[25][80] = {};
};

int option_width(const text::MessageCatalog& cat, const std::vector<int>& options) {
    int w = 0;
    for (int n : options) w = std::max(w, get(cat, n).width());
    return w;
}

TEST(CatalogInventory, GroupLabelsAndTheirValuesFitTheScreenWithoutOverlap) {
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJKVX") + lang + ".CMP");
        const int none_width = get(*cat, 1).width();
        for (const Group& group : groups()) {
            Layout display(std::string("display of ") + group.code);
            Layout form(std::string("form of ") + group.code);
            // Labels on rows 5 to 21 (the value displays draw them one row up), columns 1 to 78.
            auto check = [&](int number, int row, int column, int width) {
                EXPECT_TRUE(row >= 5 && row <= 21 && column >= 1 && column + width - 1 <= 78)
                    << "group " << group.code << ": message " << number << " at (" << row << ", " << column << "), "
                    << width << " wide";
            };
            for (const Item& item : group.items) {
                Text label = get(*cat, item.label);
                if (!item.bits.empty()) {
                    check(item.label, label.row, label.column, label.width());
                    display.put(item.label, label.row - 1, label.column, label.width());
                    for (const Bit& bit : item.bits) {
                        Text b = get(*cat, bit.label);
                        int value = std::max(get(*cat, bit.set).width(), get(*cat, bit.clear).width());
                        check(bit.label, b.row, b.column, b.width() + 1 + value);
                        display.put(bit.label, b.row - 1, b.column, b.width() + 1 + value);
                    }
                    continue;
                }
                int value = item.value_width;
                if (!item.options.empty()) value = std::max(option_width(*cat, item.options), none_width);
                check(item.label, label.row, label.column, label.width() + 1 + value);
                display.put(item.label, label.row - 1, label.column, label.width() + 1 + value);
                if (group.on_form) {
                    int field = item.options.empty() ? item.value_width : option_width(*cat, item.options);
                    check(item.label, label.row, label.column, label.width() + field);
                    form.put(item.label, label.row, label.column, label.width() + field);
                }
            }
        }
    }
}

// The settings menu's bar is the menu line of "barrmenu.win", under its title line and above the
// rule of row 3; the group's values are drawn below the rule and must all stay in sight.
TEST(CatalogInventory, TheSettingsBarFitsItsLineAboveEveryValueOfItsGroups) {
    const int entries[] = {msg::SETTINGS_EDIT, msg::SETTINGS_FILE, msg::SETTINGS_RELAY, msg::SETTINGS_ACTIVATE,
                           msg::SETTINGS_BACK};
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(program, std::string("MSJPROG") + lang + ".CMP");
        LOAD_OR_SKIP(device, std::string("MSJKVX") + lang + ".CMP");
        int width = 2;  // a blank either side
        for (int n : entries) width += get(*program, n).width();
        width += 6 * (int(std::size(entries)) - 1);
        EXPECT_LE(2 + width, 79) << "the bar runs into the window's right frame";
        const int rule_row = SETTINGS_BAR_ROW + 2;
        for (const Group& group : groups()) {
            if (!group.on_form) continue;
            for (const Item& item : group.items) {
                Text label = get(*device, item.label);
                EXPECT_GT(label.row - 1, rule_row)
                    << "group " << group.code << ": message " << item.label << " would stand under the bar";
            }
        }
    }
}

TEST(CatalogInventory, OptionAndBitTextsAreShortAndShowSomething) {
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJKVX") + lang + ".CMP");
        for (const Group& group : groups())
            for (const Item& item : group.items) {
                for (const Bit& bit : item.bits)
                    for (int n : {bit.set, bit.clear}) {
                        EXPECT_FALSE(get(*cat, n).text.empty()) << n;
                        EXPECT_LE(get(*cat, n).width(), 8) << "set/clear text " << n;
                    }
                // A field cuts an option label at its '[' tail; something must be left before it.
                for (int n : item.options) {
                    std::string shown = get(*cat, n).text;
                    shown = shown.substr(0, shown.find('['));
                    EXPECT_NE(shown.find_first_not_of(' '), std::string::npos) << "option " << n;
                }
            }
        // The frequency option list opens one row above its label and one column after it.
        Text frequency = get(*cat, 30);
        EXPECT_LE(frequency.column + frequency.width() + 1 + option_width(*cat, {31, 32}) + 2, 80);
    }
}

TEST(CatalogInventory, BitEditorButtonsFitAndRunTopToBottom) {
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJKVX") + lang + ".CMP");
        for (const std::vector<int>* table : {&P5, &P15}) {
            Layout buttons("bit editor");
            int previous_row = 0;
            for (int n : *table) {
                Text t = get(*cat, n);
                EXPECT_TRUE(t.row >= 2 && t.row <= 9 && t.column >= 3 && t.column <= 36)
                    << "button " << n << " at (" << t.row << ", " << t.column << ")";
                EXPECT_TRUE(inside(BITS, t.row, t.column - 4, t.width() + 4)) << "button " << n;
                EXPECT_GT(t.row, previous_row) << "button " << n;
                previous_row = t.row;
                buttons.put(n, t.row, t.column - 4, t.width() + 4);
            }
        }
    }
}

TEST(CatalogInventory, GroupTitlesFitTheFrameAndHaveDistinctHotKeys) {
    for (const char* lang : LANGUAGES) {
        SCOPED_TRACE(lang);
        LOAD_OR_SKIP(cat, std::string("MSJKVX") + lang + ".CMP");
        for (int title : {20, 22, 24, 26, 128}) {
            EXPECT_LE(get(*cat, title).width(), 40) << "title " << title;
            EXPECT_LE(get(*cat, title + 1).width(), 76) << "help line " << title + 1;
        }
        // Settings groups share one pull-down, measurement groups another.
        for (auto [a, b] : {std::pair{20, 22}, std::pair{24, 26}})
            EXPECT_NE(std::toupper(static_cast<unsigned char>(get(*cat, a).text[0])),
                      std::toupper(static_cast<unsigned char>(get(*cat, b).text[0])))
                << a << " and " << b;
    }
}

}  // namespace
