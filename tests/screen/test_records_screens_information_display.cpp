// The information display on the headless screen: the menu's entries before and after a read,
// the record list with its pages, centring and horizontal scrolling, the clear that leaves, the
// single-record form and page, the kinds with a function of their own, and printing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "message_names.h"
#include "records/screens/information_display.h"
#include "records/screens/record_printing.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "support/info_fixture.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

// Events as the relay sends them: every slot but the unused one.
Bytes events_on_the_wire(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        static const uint8_t CODES[] = {0x01, 0x2A, 0x07};
        put_event(i, CODES[i % 3], 1.5f + float(i), 1000 + i, int16_t(i));
        const uint8_t* r = events_kind().storage + size_t(i) * EVENT_RECORD_SIZE;
        out.insert(out.end(), r, r + 22);
        out.insert(out.end(), r + 23, r + EVENT_RECORD_SIZE);
    }
    clear_info_storage();
    return out;
}

// The last trip as the relay sends it (47 bytes).
Bytes last_trip_on_the_wire() {
    Bytes b(LAST_TRIP_SIZE, 0);
    float current = 7.25f;
    std::memcpy(b.data(), &current, 4);
    std::memset(b.data() + 4, 0xFF, 4);
    int32_t count = 12345;
    std::memcpy(b.data() + 8, &count, 4);
    b[12] = 0x41, b[13] = 0x01;  // 321
    b[14] = 42;
    std::memcpy(b.data() + 15, "KVXREC", 6);
    b[21] = 97, b[22] = 5, b[23] = 12;
    b[24] = 10, b[25] = 20, b[26] = 30, b[27] = 5;
    b[28] = 1;
    b[29] = 0x01;
    std::memcpy(b.data() + 30, "ALPHA\0BETA", 10);
    b[46] = 9;
    return b;
}

class InformationDisplay : public InfoScreen {
protected:
    // The reply to a read of the events.
    void reply_events(int n) {
        Bytes data{0, 0xFF, 0xA0};
        Bytes records = events_on_the_wire(n);
        data.insert(data.end(), records.begin(), records.end());
        line.port.reply(relay_frame(3, 1, 'I', 'L', data, 14, 3));
    }
    // Whether the bar shows entry `message` in the disabled colour.
    bool disabled(kit::HeadlessBackend& s, int message) {
        std::string entry = text::program_text(message);
        std::string bar = s.text(INFO_BAR_ROW);
        size_t at = bar.find(entry);
        if (at == std::string::npos) {
            ADD_FAILURE() << "entry " << message << " is not on the bar: " << bar;
            return false;
        }
        return s.cell(INFO_BAR_ROW, int(at) + 1).attr == kit::colour_attribute(27);
    }
    // Whether the open pull-down shows item `message` in the disabled colour.
    bool item_disabled(kit::HeadlessBackend& s, int message) {
        std::string item = std::string(" ") + text::program_text(message) + " ";
        for (int r = INFO_BAR_ROW + 1; r < 23; ++r) {
            size_t at = s.text(r).find(item);
            if (at != std::string::npos) return s.cell(r, int(at) + 2).attr == kit::colour_attribute(27);
        }
        ADD_FAILURE() << "item " << message << " is not in sight";
        return false;
    }
    // The text rows of the list window's lines as the screen shows them (screen rows 5 to 21).
    std::vector<std::string> list_rows(kit::HeadlessBackend& s, int col = 18, int count = 12) {
        std::vector<std::string> out;
        for (int r = 5; r <= 21; ++r) {
            std::string t = s.text(r, col, count);
            if (t.find_first_not_of(' ') == std::string::npos) break;
            out.push_back(t);
        }
        return out;
    }
};

// F1 shows the menu's help over it; the bottom row names the help key.
TEST_F(InformationDisplay, TheHelpKeyShowsTheInformationMenusHelp) {
    std::vector<std::string> rows;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        std::string all;
        for (int r = 0; r < kit::SCREEN_ROWS; ++r) all += s.text(r) + "\n";
        rows.push_back(all);
    };
    screen.push_keys({kit::keys::F1, ' ', kit::keys::ESC});
    information_menu(context, events_kind());
    ASSERT_EQ(rows.size(), 3u);
    for (int n : {818, 819, 836})
        EXPECT_NE(rows[1].find(std::string(text::program_text(n)).substr(0, 30)), std::string::npos) << n << rows[1];
    EXPECT_EQ(rows[2], rows[0]);
    std::string hint = text::program_text(msg::HELP_KEY_HINT);
    EXPECT_EQ(rows[0].substr(24 * 81 + 79 - hint.size(), hint.size()), hint);
}

TEST_F(InformationDisplay, EntriesWaitForRecordsAndAReadShowsTheListAtOnce) {
    reply_events(3);
    std::vector<bool> before, after;
    std::vector<std::string> shown;
    std::string headings, title;
    uint8_t null_attr = 0, reset_attr = 0;
    int turn = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        switch (turn++) {
        case 0:
            for (int m : {msg::INFO_SHOW, msg::INFO_PRINT, msg::INFO_FILE, msg::INFO_RELAY})
                before.push_back(disabled(s, m));
            break;
        case 1: before.push_back(item_disabled(s, msg::INFO_SAVE)); break;
        case 3: before.push_back(item_disabled(s, msg::INFO_CLEAR)); break;
        case 4:
            for (int r = 5; r < 9; ++r) shown.push_back(s.text(r, 4, 72));
            headings = s.text(4, 4, 72);
            title = s.text(3, 4, 20);
            null_attr = s.cell(7, 6).attr;
            reset_attr = s.cell(6, 6).attr;
            break;
        case 5:
            for (int m : {msg::INFO_SHOW, msg::INFO_PRINT, msg::INFO_FILE, msg::INFO_RELAY})
                after.push_back(disabled(s, m));
            break;
        case 6: after.push_back(item_disabled(s, msg::INFO_SAVE)); break;
        case 8: after.push_back(item_disabled(s, msg::INFO_CLEAR)); break;
        default: break;
        }
    };
    // File (Save waits), Esc; Relay (Clear waits), Read; the list, Esc; File again, Esc; Relay
    // again, Esc; Exit.
    screen.push_keys({'F', keys::ESC, 'R', 'R', keys::ESC, 'F', keys::ESC, 'R', keys::ESC, 'E'});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_EQ(before, (std::vector<bool>{true, true, false, false, true, true}));
    EXPECT_EQ(after, (std::vector<bool>{false, false, false, false, false, false}));
    ASSERT_EQ(line.port.frames.size(), 1u);
    EXPECT_EQ(line.port.frames[0][5], 'I');
    EXPECT_EQ(line.port.frames[0][6], 'L');
    ASSERT_EQ(shown.size(), 4u);
    // Lines of 88 characters: the window is 94 wide and its text starts at column 1, inside the frame.
    EXPECT_EQ(shown[0].substr(0, 22), "\xB3Trip" + std::string(17, ' '));
    EXPECT_EQ(shown[1].substr(0, 22), "\xB3Reset" + std::string(16, ' '));
    EXPECT_EQ(shown[2].substr(0, 22), "\xB3(null)" + std::string(15, ' '));
    EXPECT_EQ(shown[3].find_first_not_of(' ', 1), std::string::npos) << "three lines only";
    EXPECT_EQ(shown[0].substr(22, 9), "01/05/26 ");
    EXPECT_EQ(headings.substr(0, 6),
              "\xB3"
              "Event");
    EXPECT_EQ(headings.substr(22, 4), "Date");
    EXPECT_EQ(headings.find("Check"), std::string::npos) << "the file-only item has no heading";
    EXPECT_NE(title.find("Events"), std::string::npos);
    EXPECT_EQ(reset_attr, kit::colour_attribute(22));
    EXPECT_EQ(null_attr, kit::colour_attribute(1)) << "an unknown code leaves its line in colour 1";
}

// A save and a load end with their result line under the list, and the bar's hot keys work at
// once while the list stands: the list hands them to the bar.
TEST_F(InformationDisplay, SaveAndLoadSayWhatTheyDidAndTheBarsKeysWorkAfterThem) {
    ASSERT_EQ(mkdir((module + "/SUC").c_str(), 0755), 0);
    reply_events(3);
    // The information window the main menu opens for the menu.
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
    kit::remove_frame(window);
    std::vector<std::string> status;
    std::vector<bool> save_in_sight;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        status.push_back(s.text(INFO_STATUS_ROW, 2, 60));
        save_in_sight.push_back(
            s.text(INFO_BAR_ROW + 2).find(std::string(" ") + text::program_text(msg::INFO_SAVE) + " ") !=
            std::string::npos);
    };
    // Relay > Read: the list. 'F' opens File over it, Save, the name EV; then 'F' at once, Load, the
    // file; 'F' again, Esc, Esc.
    screen.push_keys({'R', 'R', 'F', 'S'});
    screen.push_text("EV");
    screen.push_keys({keys::ENTER, 'F', 'L', keys::ENTER, 'F', keys::ESC, keys::ESC});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_EQ(screen.keys_left(), 0u);
    ASSERT_EQ(status.size(), 13u);
    const std::string saved =
        std::string(text::program_text(msg::SAVED)) + "3" + text::program_text(msg::RECORDS_TO) + "EV.SUC";
    EXPECT_EQ(status[7].substr(0, saved.size()), saved) << status[7];
    EXPECT_TRUE(save_in_sight[8]) << "the first 'F' after the save opened File";
    const std::string loaded =
        std::string(text::program_text(msg::LOADED)) + "3" + text::program_text(msg::RECORDS_FROM) + "EV.SUC";
    EXPECT_EQ(status[10].substr(0, loaded.size()), loaded) << status[10];
    EXPECT_TRUE(save_in_sight[11]);
}

TEST_F(InformationDisplay, OfflineRecordsCanOnlyComeFromFilesAndEverythingElseWorks) {
    context.offline = true;
    ASSERT_EQ(mkdir((module + "/SUC").c_str(), 0755), 0);
    write_file(module + "/SUC/A.SUC", [] {
        std::string h(48, '\0');
        std::memcpy(h.data(), "SUBESTA", 7);
        h[8] = 14, h[10] = 5;
        std::memcpy(h.data() + 12, "KVX1201A", 8);
        return h + " ,14,5,01,\n ,14,5,02,\n";
    }());
    make_printer();
    bool relay_disabled = false;
    std::vector<std::string> shown;
    int turn = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (turn == 0) relay_disabled = disabled(s, msg::INFO_RELAY);
        if (turn == 4) shown = list_rows(s, 5, 21);
        ++turn;
    };
    // Relay (refused), File, Load, the file; the list; Esc; Print; the list again; Exit.
    screen.push_keys({'R', 'F', 'L', keys::ENTER, keys::ESC, 'P', keys::ESC, 'E'});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_TRUE(relay_disabled);
    EXPECT_TRUE(line.port.frames.empty());
    EXPECT_EQ(relay.relay_number, 5);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Trip" + std::string(17, ' '));
    EXPECT_EQ(shown[1], "Pickup" + std::string(15, ' '));
    std::string page = printed();
    EXPECT_EQ(page.substr(0, 18), "Events  KVX1201A \r");
    EXPECT_NE(page.find("Relay: 5 \r\n"), std::string::npos);
    EXPECT_NE(page.find("Date: 03/07/26\r\n"), std::string::npos);
    EXPECT_NE(page.find("\nEvent"), std::string::npos);
    EXPECT_EQ(page.back(), '\f');
}

std::vector<std::string> numbered_lines(int n, size_t width) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "record %02d", i);
        std::string line = buf;
        for (size_t k = line.size(); k < width; ++k) line += char('a' + k % 26);
        out.push_back(line);
    }
    return out;
}

TEST_F(InformationDisplay, FortyRecordsPageSeventeenAtATime) {
    std::vector<std::string> lines = numbered_lines(40, 50);
    std::vector<std::vector<std::string>> pages;
    screen.on_key = [&](kit::HeadlessBackend& s) { pages.push_back(list_rows(s, 18, 9)); };
    screen.push_keys({keys::PGDN, keys::PGDN, keys::PGDN, keys::PGUP, keys::ENTER});
    EXPECT_EQ(view_record_list(context, 40, 50, lines, std::vector<uint16_t>(40, 0), "Events", std::string(49, ' '), 2),
              1);
    auto span = [](int first, int last) {
        std::vector<std::string> out;
        for (int i = first; i <= last; ++i)
            out.push_back("record " + std::string(i < 10 ? "0" : "") + std::to_string(i));
        return out;
    };
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0], span(0, 16));
    EXPECT_EQ(pages[1], span(17, 33));
    EXPECT_EQ(pages[2], span(34, 39));
    EXPECT_TRUE(pages[3].empty()) << "the headings alone";
    EXPECT_EQ(pages[4], span(23, 39));
    EXPECT_TRUE(kit::is_shown(context.list_window)) << "the list stays until the next choice";
}

TEST_F(InformationDisplay, NarrowListsAreCentredAndWideOnesScrollTwoColumnsAKey) {
    // Width 50: the text at column 14 of the window, shown from screen column 4.
    screen.push_key(keys::ENTER);
    std::string narrow;
    screen.on_key = [&](kit::HeadlessBackend& s) { narrow = s.text(5, 4, 20); };
    view_record_list(context, 1, 50, numbered_lines(1, 50), {0}, "T", "", 2);
    EXPECT_EQ(narrow, "\xB3" + std::string(13, ' ') + "record");
    // The lines fit the shown part: the window is no wider, its right frame in sight.
    EXPECT_EQ(kit::window_cols(context.list_window), 72);
    EXPECT_EQ(screen.text(5, 75, 1), "\xB3");
    // Width 100: 106 columns, the text from column 1, revealed 2 columns at a time.
    std::vector<std::string> wide = numbered_lines(1, 100);
    std::vector<std::string> seen;
    std::vector<int> first_cols;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        seen.push_back(s.text(5, 4, 72));
        int r, c, h, w, first, first_row;
        kit::get_visible_part(context.list_window, r, c, h, w, first, first_row);
        first_cols.push_back(first);
    };
    screen.push_keys({keys::RIGHT, keys::RIGHT, keys::LEFT, keys::LEFT, keys::LEFT, keys::ESC});
    view_record_list(context, 1, 100, wide, {0}, "T", "", 2);
    EXPECT_EQ(kit::window_cols(context.list_window), 106);
    EXPECT_EQ(first_cols, (std::vector<int>{0, 2, 4, 2, 0, 0}));
    EXPECT_EQ(seen[0], "\xB3" + wide[0].substr(0, 71));
    EXPECT_EQ(seen[1], wide[0].substr(1, 72));
    EXPECT_EQ(seen[2], wide[0].substr(3, 72));
    // Far right: the window's last column, its frame, comes into sight and no further.
    first_cols.clear();
    std::vector<int> rights(30, keys::RIGHT);
    for (int k : rights) screen.push_key(k);
    screen.push_key(keys::ESC);
    view_record_list(context, 1, 100, wide, {0}, "T", "", 2);
    EXPECT_EQ(first_cols.back(), 106 - 72);
}

// The window is as tall as its shown part: its foot, the frame under the last line, is in sight
// (above the result line), for narrow lists and wide ones alike.
TEST_F(InformationDisplay, TheListsFrameIsSeenWholeAtItsFoot) {
    for (size_t width : {size_t(50), size_t(100)}) {
        SCOPED_TRACE(width);
        std::string foot;
        screen.on_key = [&](kit::HeadlessBackend& s) { foot = s.text(LIST_SCREEN_ROW + LIST_SHOWN_ROWS - 1, 4, 72); };
        screen.push_key(keys::ESC);
        view_record_list(context, 20, width, numbered_lines(20, width), std::vector<uint16_t>(20, 0), "T", "", 2);
        EXPECT_EQ(foot, "\xC0" + std::string(70, '\xC4') + (width == 50 ? "\xD9" : "\xC4"));
        EXPECT_EQ(screen.text(LIST_SCREEN_ROW + LIST_SHOWN_ROWS, 4, 72), std::string(72, ' '))
            << "the row under it free";
    }
}

TEST_F(InformationDisplay, WideLinesStayInsideTheFrameSoNoPageShowsLettersOfAnother) {
    // 20 lines of 100 characters: the second page has 3 lines, the third the headings alone.
    std::vector<std::string> lines = numbered_lines(20, 100);
    std::vector<std::vector<std::string>> pages;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        std::vector<std::string> page;
        for (int r = 4; r <= 21; ++r) page.push_back(s.text(r, 4, 72));
        pages.push_back(page);
    };
    screen.push_keys({keys::PGDN, keys::PGDN, keys::PGUP, keys::ENTER});
    view_record_list(context, 20, 100, lines, std::vector<uint16_t>(20, 0), "Events", "Headings" + std::string(92, ' '),
                     2);
    ASSERT_EQ(pages.size(), 4u);
    const std::string blank = "\xB3" + std::string(71, ' ');
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        EXPECT_EQ(pages[p][0],
                  "\xB3"
                  "Headings" +
                      std::string(63, ' '));
        size_t first = p == 1 ? 17 : p == 3 ? 3 : 0, shown = p == 0 || p == 3 ? 17 : p == 1 ? 3 : 0;
        for (size_t k = 0; k < 17; ++k)
            EXPECT_EQ(pages[p][1 + k], k < shown ? "\xB3" + lines[first + k].substr(0, 71) : blank) << "row " << k;
    }
}

TEST_F(InformationDisplay, TimesOfOneOrTwoBytesShowWhatTheyHoldOnTheFormAndThePage) {
    // A record of three times: two bytes, one byte, and three counted in two bytes at its end.
    uint8_t storage[5] = {10, 20, 7, 11, 22};
    const InfoItemDescriptor items[] = {
        {637, 1, 14, 2, 2, storage + 0, nullptr, nullptr},
        {636, 1, 14, 1, 1, storage + 2, nullptr, nullptr},
        {630, 1, 14, 3, 2, storage + 3, nullptr, nullptr},
    };
    InfoRecord kind{'*', 628, 'S', 8, 0, 0, {0xE0}, 3, items, 5, storage, 1, 0, nullptr, nullptr};
    EXPECT_EQ(show_records(context, kind, 1, HANDLER_SHOW), 1);
    std::vector<std::string> form;
    screen.on_key = [&](kit::HeadlessBackend&) { form = rows(); };
    screen.push_key(keys::ESC);
    wait_key();
    ASSERT_EQ(form.size(), 25u);
    std::vector<std::string> page = single_record_page(kind);
    struct Case {
        int label;
        const char* shown;
    };
    for (const Case& c : {Case{637, "10:20"}, Case{636, "07"}, Case{630, "11:22"}}) {
        SCOPED_TRACE(c.label);
        int r, col;
        std::string expected = std::string(text::device_text(c.label, &r, &col)) + " " + c.shown;
        EXPECT_EQ(form[size_t(r - 1)].substr(size_t(col), expected.size() + 1), expected + " ") << "on the form";
        EXPECT_EQ(page[size_t(r)].substr(size_t(col), expected.size() + 1), expected + " ") << "on the page";
    }
}

TEST_F(InformationDisplay, AReadOfNothingMaySaveButAsksBeforeEmptyingAFileOfRecords) {
    ASSERT_EQ(mkdir((module + "/SUC").c_str(), 0755), 0);
    const std::string old_file = [] {
        std::string h(48, '\0');
        std::memcpy(h.data(), "SUBESTA", 7);
        h[8] = 14, h[10] = 3;
        std::memcpy(h.data() + 12, "KVX1201A", 8);
        return h + " ,14,3,01,\n";
    }();
    write_file(module + "/SUC/A.SUC", old_file);
    std::strcpy(files.record_file_name, "A.SUC");
    reply_events(2);
    line.port.reply(relay_frame(3, 1, 'I', 'L', {0, 0xFF, 0xA0}, 14, 3));
    std::vector<bool> entries;
    std::string question;
    int turn = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (turn++ == 6)  // the bar after the read of nothing
            for (int m : {msg::INFO_SHOW, msg::INFO_PRINT}) entries.push_back(disabled(s, m));
        for (int r = 0; r < 25; ++r)
            if (s.text(r).find(text::program_text(msg::FILE_HOLDS_RECORDS)) != std::string::npos) question = s.text(r);
    };
    // Read two, leave the list; read none (message 561); Save under the name proposed: the file
    // holds a record, and the answer is no; then yes.
    screen.push_keys({'R', 'R', keys::ESC, 'R', 'R', ' ', 'F', 'S', keys::ENTER, 'N'});
    screen.push_keys({'F', 'S', keys::ENTER, 'S', 'E'});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(entries, (std::vector<bool>{true, true})) << "nothing to show or print";
    EXPECT_NE(question.find("A.SUC"), std::string::npos) << "the save asked first";
    EXPECT_EQ(read_file(module + "/SUC/A.SUC"), old_file.substr(0, 48)) << "the second save was allowed";
}

TEST_F(InformationDisplay, GivingUpTheLoadListKeepsTheRecordsJustRead) {
    ASSERT_EQ(mkdir((module + "/SUC").c_str(), 0755), 0);
    write_file(module + "/SUC/A.SUC", std::string(48, '\0'));
    reply_events(3);
    std::vector<std::string> shown;
    bool show_disabled = true;
    int turn = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (turn == 4) shown = list_rows(s, 5, 6);  // the list again, after the load list's Esc
        if (turn == 5) show_disabled = disabled(s, msg::INFO_SHOW);
        ++turn;
    };
    // Read, leave the list; File, Load, Esc in the file list; the list; Exit.
    screen.push_keys({'R', 'R', keys::ESC, 'F', 'L', keys::ESC, keys::ESC, 'E'});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Trip  ", "Reset ", "(null)"}));
    EXPECT_FALSE(show_disabled);
}

TEST_F(InformationDisplay, ClearingAsksThenLeavesWhateverTheRelaySaid) {
    reply_events(2);
    line.port.reply(relay_frame(3, 1, 'I', 'R', {0}, 14, 3));
    std::string question;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        std::string row = s.text(11, 12, 56);
        if (row.find(text::program_text(msg::CONFIRM_OPERATION)) != std::string::npos) question = row;
    };
    // Read, leave the list, Relay, Clear, yes; the relay then holds none (message 561).
    screen.push_keys({'R', 'R', keys::ESC, 'R', 'C', 'S', ' '});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_FALSE(question.empty()) << "the kind asks before its records are cleared";
    ASSERT_EQ(line.port.frames.size(), 2u);
    const Bytes& clear = line.port.frames[1];
    EXPECT_EQ(clear[5], 'I');
    EXPECT_EQ(clear[6], 'R');
    EXPECT_EQ(clear[7], 1) << "the code alone";
    EXPECT_EQ(clear[9], 'E');
    EXPECT_EQ(screen.keys_left(), 0u);
    // Answered no: nothing is sent, and the menu is left all the same.
    line.port.frames.clear();
    reply_events(1);
    screen.push_keys({'R', 'R', keys::ESC, 'R', 'C', 'N'});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_EQ(line.port.frames.size(), 1u);
}

TEST_F(InformationDisplay, AKindThatCannotBeClearedNeverOffersIt) {
    Bytes data{0, 0xF0};
    for (int i = 0; i < 2; ++i) data.insert(data.end(), {1, 2, 26, 3, 4, 5, 6, 0, 0, 0x20, 0x41, 'R', 2});
    line.port.reply(relay_frame(3, 1, 'I', 'L', data, 14, 3));
    bool clear_disabled = false;
    int turn = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (turn == 4) clear_disabled = item_disabled(s, msg::INFO_CLEAR);  // the relay pull-down is open
        ++turn;
    };
    screen.push_keys({'R', 'R', keys::ESC, 'R', 'C', keys::ESC, 'E'});
    EXPECT_EQ(information_menu(context, faults_kind()), 0);
    EXPECT_TRUE(clear_disabled);
    EXPECT_EQ(line.port.frames.size(), 1u) << "no clear was sent";
}

TEST_F(InformationDisplay, TheSingleRecordIsAFormAndAPage) {
    Bytes data{0, 0xFF, 0xF0};
    Bytes record = last_trip_on_the_wire();
    data.insert(data.end(), record.begin(), record.end());
    line.port.reply(relay_frame(3, 1, 'I', 'L', data, 14, 3));
    make_printer();
    std::vector<std::string> form;
    int turn = 0;
    screen.on_key = [&](kit::HeadlessBackend&) {
        if (turn == 2) form = rows();
        ++turn;
    };
    screen.push_keys({'R', 'R', 'P', 'E'});
    EXPECT_EQ(information_menu(context, last_trip_kind()), 0);
    ASSERT_EQ(form.size(), 25u);
    EXPECT_EQ(form[0].substr(2, 20), " Last trip KVX1201A ");
    EXPECT_EQ(form[0].substr(60, 13), " Telvara 3.0 ");
    EXPECT_EQ(form[5].substr(4, 15), "Current   7.250");
    EXPECT_EQ(form[6].substr(4, 17), "Voltage   *******");
    EXPECT_EQ(form[7].substr(4, 15), "Count     12345");
    EXPECT_EQ(form[8].substr(4, 13), "Angle     321");
    EXPECT_EQ(form[9].substr(4, 12), "Phase     42");
    EXPECT_EQ(form[10].substr(4, 16), "Text      KVXREC");
    EXPECT_EQ(form[11].substr(4, 18), "Date      12/05/97");
    EXPECT_EQ(form[12].substr(4, 21), "Time      10:20:30.05");
    EXPECT_EQ(form[13].substr(4, 22), "Curve     Very inverse");
    EXPECT_EQ(form[5].substr(40, 6), "Status");
    EXPECT_EQ(form[6].substr(42, 12), "Breaker open");
    EXPECT_EQ(form[9].substr(42, 12), "First  ALPHA");
    EXPECT_EQ(form[10].substr(42, 11), "Second BETA");
    EXPECT_EQ(form[14].substr(4, 5), "     ") << "the file-only check byte is not shown";
    std::string page = printed();
    EXPECT_EQ(page.substr(0, 17), "Model: KVX1201A \r");
    // The page: header, 24 lines of 79 characters, one form feed.
    size_t body = page.find("Page: 1\r\n") + 9;
    std::vector<std::string> lines;
    for (size_t at = body; at < page.size() && page[at] != '\f';) {
        size_t end = page.find("\r\n", at);
        lines.push_back(page.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 24u);
    for (const std::string& l : lines) EXPECT_EQ(l.size(), 79u);
    EXPECT_EQ(lines[6].substr(4, 15), "Current   7.250") << "the page has the label's own row";
    EXPECT_EQ(lines[7].substr(4, 17), "Voltage   *******") << "a missing real, as on the form";
    EXPECT_EQ(lines[10].substr(42, 12), "First  ALPHA");
    EXPECT_EQ(lines[7].substr(42, 12), "Breaker open");
    EXPECT_EQ(page.substr(page.size() - 1), "\f");
}

TEST_F(InformationDisplay, KindsWithAFunctionOfTheirOwnHandItEveryAction) {
    own_handler_calls.answer = 2;
    std::vector<OwnHandlerCalls> calls;
    screen.on_key = [&](kit::HeadlessBackend&) { calls.push_back(own_handler_calls); };
    // Load (the function gives 2 records), then it shows them; Save; Print; Exit.
    screen.push_keys({'F', 'L', 'F', 'S', 'P', 'E'});
    EXPECT_EQ(information_menu(context, own_records_kind()), 0);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2].calls, 2);
    EXPECT_EQ(calls[2].action, HANDLER_SHOW) << "after the load, the function shows its records";
    EXPECT_EQ(calls[2].count, 2);
    EXPECT_EQ(calls[2].record_kind, 9);
    EXPECT_EQ(calls[4].calls, 4);  // save, then show again
    EXPECT_EQ(own_handler_calls.calls, 6);
    EXPECT_EQ(own_handler_calls.action, HANDLER_SHOW);
    // The print came between: asked with the count.
    EXPECT_EQ(calls[5].calls, 6);
}

TEST_F(InformationDisplay, APrinterThatIsNotReadyIsToldAndPrintsNothing) {
    reply_events(1);
    std::string message;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        std::string row = s.text(11, 14, 52);
        if (row.find(text::program_text(msg::PRINTER_NOT_READY)) != std::string::npos) message = row;
    };
    screen.push_keys({'R', 'R', keys::ESC, 'P', ' ', keys::ESC, 'E'});
    EXPECT_EQ(information_menu(context, events_kind()), 0);
    EXPECT_FALSE(message.empty());
    struct stat st {};
    EXPECT_NE(stat((suite / "LPT1").c_str(), &st), 0) << "nothing is created in the printer's place";
}

TEST_F(InformationDisplay, PrintedPagesGoToLpt1AsTheyAreMade) {
    make_printer();
    std::vector<std::string> lines = numbered_lines(56, 20);
    EXPECT_EQ(print_lines(lines, PrintHeader{"KVX1201A", 4}), 1);
    EXPECT_EQ(printed(), page_text(lines, nullptr, nullptr, PrintHeader{"KVX1201A", 4}, "03/07/26"));
    // A second job is added after the first.
    EXPECT_EQ(print_lines({"one"}, PrintHeader{"KVX1201A", 4}), 1);
    EXPECT_EQ(printed().substr(printed().size() - 6), "one\r\n\f");
    size_t before = printed().size();
    EXPECT_EQ(print_lines({}, PrintHeader{"KVX1201A", 4}), 1);
    EXPECT_EQ(printed().size(), before) << "no lines print nothing";
}

}  // namespace
