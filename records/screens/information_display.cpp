/*
 * Runs the menu for one record kind and puts its records on the screen or on paper.
 * information_menu owns the loop: a read or load fills the kind's storage and gives a count, and
 * each turn shows what is held before the bar takes the next choice. show_records picks the route
 * by record kind: a form or page for a single record, the kind's own function, or lines from
 * records_to_text that go to the scrolling list or the printer. The list window in the context
 * outlives the call that opened it and stays up until close_list removes it.
 */
#include "records/screens/information_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "catalogue/value_rules.h"
#include "catalogue/value_text.h"
#include "kit/menu.h"
#include "kit/screen.h"
#include "message_names.h"
#include "records/screens/record_printing.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "settings/screens/settings_form.h"
#include "text/catalog.h"

namespace {

constexpr int BAR_SPACING = 6;
// The product title of a single record's form stands further left than on a group's.
constexpr int SINGLE_TITLE_COLUMN = 60;
// The printed page of a single record.
constexpr int PAGE_LINES = 24;
constexpr int PAGE_COLS = 80;
// The page is laid out 80 wide and cut to this at the end, so a character in the last column is
// dropped.
constexpr int PAGE_TEXT = 79;
constexpr const char* SINGLE_FRAME = "\xC4\xB3\xDA\xBF\xD9\xC0";

// The one record held: its bytes item by item.
struct RecordView {
    const uint8_t* bytes = nullptr;
    // 0 when there is no storage or no room for a record; items that have a width then fail the
    // test in item_bytes.
    size_t size = 0;
    explicit RecordView(const InfoRecord& kind)
        : bytes(kind.storage), size(kind.storage && kind.max_records ? kind.record_size : 0) {}
};

// Where each item of the record starts; an item that does not lie whole in the record gets none.
std::vector<const uint8_t*> item_bytes(const InfoRecord& kind) {
    RecordView record(kind);
    std::vector<const uint8_t*> at(kind.item_count, nullptr);
    size_t o = 0;
    for (uint16_t d = 0; d < kind.item_count; ++d) {
        size_t w = kind.items[d].wire_size;
        // Offsets only grow, so once an item fails, no later one fits either: in a record of 10
        // bytes with widths 4, 4 and 4, the third would need 12 and stays null.
        if (record.bytes && o + w <= record.size) at[d] = record.bytes + o;
        o += w;
    }
    return at;
}

// The text of a value of the record, as a record's view shows it; none when nothing of it is drawn.
std::optional<std::string> record_text(int base, const InfoItemDescriptor& item, const uint8_t* v) {
    return value_text(value_shape(item, base), {v, item.wire_size}, ValueLayout::record_display);
}

// Prints label and value in one go, then paints only the value's cells. The value starts after the
// label and one blank: a label of 5 characters at column 10 puts it at 16.
void labelled_text(kit::WindowId w, int row, int col, const char* label, const std::string& value, int colour) {
    print_at(w, row, col, "%s %s", label, value.c_str());
    kit::paint(w, row, col + int(std::strlen(label)) + 1, int(value.size()), colour);
}

// Closes the list window (or a single record's form) left from the last show.
void close_list(InformationContext& context) {
    if (context.list_window.get() >= 0) kit::hide_window(context.list_window);
    context.list_window.reset();
}

uint16_t run_handler(const InfoRecord& kind, uint16_t n, uint16_t action) {
    // Without a function the result is 0, which information_menu takes as an empty count after a
    // load.
    return kind.record_handlers ? kind.record_handlers(n, kind.record_kind, action) : 0;
}

}  // namespace

int info_base_kind(uint8_t kind) {
    // The bits above the low five are dropped before the aliases are resolved: 0x34 is 52, leaves
    // 20 and so becomes KIND_REAL.
    int k = kind & 0x1F;
    switch (k) {
    case 20: return KIND_REAL;
    case 24: return KIND_LONG;
    case 19: return KIND_BYTE;
    case 21: return KIND_TEXT;
    case 22: return KIND_OPTION;
    case 25: return KIND_STATUS_BITS;
    default: return k;
    }
}

const char* record_value_format(int kind, const InfoItemDescriptor& item) {
    static char format[16] = "%d";
    number_format(format, sizeof format, kind, item.options, false);
    return format;
}

int show_single_record(const InfoRecord& kind, kit::WindowId w, const char* model, char display_kind) {
    set_palette();
    kit::show_window(w);
    kit::set_cursor_shown(w, false);
    print_at(w, 0, 2, " %s %s ", text::device_text(kind.title), model ? model : "");
    print_at(w, 0, SINGLE_TITLE_COLUMN, " %s ", product_title());
    const int colour = value_colour(display_kind);
    std::vector<const uint8_t*> at = item_bytes(kind);
    for (uint16_t d = 0; d < kind.item_count; ++d) {
        const InfoItemDescriptor& item = kind.items[d];
        if (item.presence == 0 || item.presence == PRESENCE_FILE_ONLY || !at[d]) continue;
        const uint8_t* v = at[d];
        int base = info_base_kind(item.kind);
        int r, c;
        const char* label = text::device_text(item.label, &r, &c);
        // The form takes the catalogue's row less one, while single_record_page uses it as it is:
        // row 5 is window row 4, but page line index 5.
        int row = r - 1;
        switch (base) {
        case KIND_REAL:
        case KIND_LONG:
        case KIND_WORD:
        case KIND_BYTE: {
            // The value is made before anything is drawn, so an item without one leaves no lone
            // label.
            std::optional<std::string> value = record_text(base, item, v);
            if (!value) break;
            print_at(w, row, c, "%s ", label);
            print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, "%s", value->c_str());
            break;
        }
        case KIND_TEXTS: {
            print_at(w, row, c, "%s ", label);
            std::vector<std::string> texts = texts_of({v, item.wire_size}, item.count);
            for (size_t k = 0; k < texts.size(); ++k) {
                int er, ec;
                // The labels of the elements follow the item's own in the catalogue: with
                // item.label 700, element 0 has 701 and element 1 has 702, each with its own
                // place.
                const char* element = text::device_text(item.label + 1 + int(k), &er, &ec);
                labelled_text(w, er - 1, ec, element, texts[k], colour);
            }
            break;
        }
        case KIND_STATUS_BITS: {
            print_at(w, row, c, "%s", label);
            for (const StatusBit& bit : status_bits(value_shape(item, base), {v, item.wire_size})) {
                int br, bc;
                const char* bit_label = text::device_text(bit.entry->label, &br, &bc);
                labelled_text(w, br - 1, bc, bit_label, status_bit_state(bit), colour);
            }
            break;
        }
        case KIND_TEXT:
        case KIND_BITS:
        case KIND_ONE_OF_EIGHT:
        case KIND_BIT_LIST:
        case KIND_DATE:
        case KIND_TIME:
        case KIND_OPTION: {
            if (std::optional<std::string> value = record_text(base, item, v))
                labelled_text(w, row, c, label, *value, colour);
            break;
        }
        default: break;  // 0, 7, 9, 16, 17, 18, 23 and above 25: not drawn
        }
    }
    return 1;
}

std::vector<std::string> single_record_page(const InfoRecord& kind) {
    std::vector<std::string> page(PAGE_LINES, std::string(PAGE_COLS, ' '));
    // Text beyond the page's last line or column is left out.
    auto place = [&page](int row, int col, const std::string& text) {
        if (row < 0 || row >= PAGE_LINES || col < 0 || col >= PAGE_COLS) return;
        // Removes as many characters as it puts in, so the line stays 80 wide and later columns
        // keep their place: 10 characters at column 75 go in as 5.
        page[size_t(row)].replace(size_t(col), std::min(text.size(), size_t(PAGE_COLS - col)), text, 0,
                                  std::min(text.size(), size_t(PAGE_COLS - col)));
    };
    auto labelled = [](const char* label, const std::string& value) { return std::string(label) + " " + value; };
    std::vector<const uint8_t*> at = item_bytes(kind);
    for (uint16_t d = 0; d < kind.item_count; ++d) {
        const InfoItemDescriptor& item = kind.items[d];
        if (item.presence == 0 || item.presence == PRESENCE_FILE_ONLY || !at[d]) continue;
        const uint8_t* v = at[d];
        // Aliases are not resolved before this switch, so an alias that prints needs its own case;
        // info_base_kind resolves it for record_text.
        int k = item.kind & 0x1F;
        int r, c;
        const char* label = text::device_text(item.label, &r, &c);
        switch (k) {
        case 1:
        case 20:
        case 2:
        case 3:
        case 12:
        case 19:
        case 4:
        case 21:
        case 5:
        case 10:
        case 13:
        case 14:
        case 15:
        case 22:
            // A real the relay did not measure prints as on the form, not as a number.
            if (std::optional<std::string> value = record_text(info_base_kind(uint8_t(k)), item, v))
                place(r, c, labelled(label, *value));
            break;
        case 8: {
            std::vector<std::string> texts = texts_of({v, item.wire_size}, item.count);
            for (size_t e = 0; e < texts.size(); ++e) {
                int er, ec;
                const char* element = text::device_text(item.label + 1 + int(e), &er, &ec);
                place(er, ec, labelled(element, texts[e]));
            }
            break;
        }
        case 11:
            for (const StatusBit& bit : status_bits(value_shape(item, KIND_STATUS_BITS), {v, item.wire_size})) {
                int br, bc;
                const char* bit_label = text::device_text(bit.entry->label, &br, &bc);
                place(br, bc, labelled(bit_label, status_bit_state(bit)));
            }
            break;
        default: break;  // 0, 6, 7, 9, 16, 17, 18 and above 22: nothing
        }
    }
    for (std::string& line : page) line.resize(PAGE_TEXT);
    return page;
}

int print_single_record(const InfoRecord& kind, const PrintHeader& header) {
    return print_lines(single_record_page(kind), header);
}

int view_record_list(InformationContext& context, uint16_t n, size_t width, const std::vector<std::string>& lines,
                     const std::vector<uint16_t>& colours, const char* title, const std::string& headings,
                     uint16_t /*record_kind*/) {
    set_palette();
    // The window of an earlier show may still stand; it goes before the new one is made.
    close_list(context);
    const int w = int(std::min<size_t>(width, 0x7FFF));
    // Text starts at column x - 1: centred, or for wider lines on the first column inside the
    // frame, which the clear before a page leaves alone.
    const int x = w <= 76 ? (80 - w) / 2 : 2;
    // Lines that fit inside the shown part get a window of that width, whose frame is seen whole;
    // wider ones a window the arrow keys move across.
    const bool fits = x - 1 + w <= LIST_SHOWN_COLS - 1;
    // Up to 65 characters fit: x is 7, the text fills columns 6 to 70 and the frame takes 71. At
    // 66 the window becomes 86 wide, and a line of 100 gets 106.
    const int cols = fits ? LIST_SHOWN_COLS : w <= 76 ? 86 : w + 6;
    const int shown_cols = LIST_SHOWN_COLS;
    kit::WindowId win = kit::create_window(LIST_ROWS, cols, LIST_COLOUR);
    // The context owns the window from here on, so it stays up after the return until close_list.
    context.list_window = kit::OwnedWindow(win);
    if (win < 0) return 1;
    kit::set_output_colour(win, LIST_COLOUR);
    kit::set_visible_part(win, LIST_SCREEN_ROW, LIST_SCREEN_COL, LIST_SHOWN_ROWS, shown_cols, 0);
    kit::set_frame(win, SINGLE_FRAME, LIST_COLOUR);
    kit::set_label(win, kit::SIDE_TOP, 0, title ? title : "", LIST_COLOUR);
    kit::show_window(win);
    const size_t count = std::min<size_t>(n, lines.size());
    size_t t = 0;
    int first_col = 0;
    // Draws one page from line t and returns how many lines it put there. Row 0 is the frame, row
    // 1 the headings, and 17 lines fill rows 2 to 18, which leaves row 19 for the frame's foot.
    auto draw = [&]() -> size_t {
        kit::write_text(win, 1, x - 1, headings);
        size_t drawn = 0;
        for (size_t i = t; i < count && drawn < size_t(LIST_LINES); ++i, ++drawn) {
            int colour = i < colours.size() && colours[i] != 0 ? colours[i] : 1;
            kit::write_text(win, 2 + int(drawn), x - 1, lines[i], colour);
        }
        return drawn;
    };
    size_t drawn = draw();
    for (;;) {
        int key = wait_key();
        switch (key) {
        case kit::keys::ENTER:
        case kit::keys::ESC: return 1;
        case kit::keys::PGUP:
            kit::clear_window(win);
            t = t >= size_t(LIST_LINES) ? t - LIST_LINES : 0;
            drawn = draw();
            break;
        case kit::keys::PGDN:
            kit::clear_window(win);
            // Moving by the lines drawn keeps t from passing count: with 20 lines it goes from 0
            // to 17, then to 20.
            t += drawn;
            drawn = draw();
            break;
        case kit::keys::LEFT:
        case kit::keys::RIGHT:
            first_col += key == kit::keys::LEFT ? -LIST_SCROLL : LIST_SCROLL;
            // The last start column is where the window's right edge shows: 14 for 86 columns, and
            // 0 for a window that fits, so the arrows do not move it.
            first_col = std::clamp(first_col, 0, std::max(0, cols - shown_cols));
            kit::set_visible_part(win, LIST_SCREEN_ROW, LIST_SCREEN_COL, LIST_SHOWN_ROWS, shown_cols, first_col);
            break;
        default:
            if (kit::is_help_key(key)) {
                show_screen_help(help::RECORD_LIST);
                break;
            }
            // Any other key is the menu's (a hot key): the list leaves it to the bar, which
            // stands above it.
            kit::hand_back_key(key);
            return 1;
        }
    }
}

int show_records(InformationContext& context, InfoRecord& kind, uint16_t n, uint16_t action) {
    PrintHeader header{context.model, context.relay ? context.relay->relay_number : uint16_t(0)};
    if (kind.record_kind == RECORD_KIND_SINGLE) {
        // With nothing held there is no record to print.
        if (action == HANDLER_PRINT) return n == 0 ? 1 : print_single_record(kind, header);
        close_list(context);
        context.list_window = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
        if (context.list_window.get() >= 0)
            show_single_record(kind, context.list_window, context.model, context.display_kind);
        return 1;
    }
    if (has_own_handler(kind.record_kind)) return run_handler(kind, n, action);
    try {
        RecordLines text;
        records_to_text(kind, n, RECORD_TEXT_SCREEN, text);
        // One less than the width, as each line ends with a separator: 41 gives 40 blanks. The
        // test keeps an unsigned 0 from wrapping.
        std::string headings(text.width > 0 ? text.width - 1 : 0, ' ');
        for (uint16_t d = 0; d < kind.item_count; ++d) {
            const InfoItemDescriptor& item = kind.items[d];
            if (item.presence == 0 || item.presence == PRESENCE_FILE_ONLY || text.columns[d] == NO_COLUMN) continue;
            size_t at = size_t(text.columns[d]);
            // An item that added no text at the end of a line has its column there, beyond the
            // headings, where replace could throw.
            if (at >= headings.size()) continue;
            // Columns run from left to right, so a label that reaches into the next column is
            // overwritten from there on by that item's label.
            std::string label = text::device_text(item.label);
            // A label longer than its room stops at the end of the headings line.
            headings.replace(at, std::min(label.size(), headings.size() - at), label, 0,
                             std::min(label.size(), headings.size() - at));
        }
        const char* title = text::device_text(kind.title);
        // The list is given the number of lines made, since records_to_text may have cut n to
        // max_records.
        if (action == HANDLER_PRINT)
            print_record_list(text.lines, title, headings, header);
        else
            view_record_list(context, uint16_t(text.lines.size()), text.width, text.lines, text.colours, title,
                             headings, kind.record_kind);
    } catch (const std::bad_alloc&) {
        show_error(text::program_text(msg::NO_MEMORY));
        return 0;
    }
    return 1;
}

namespace {

// The result line of a save or load, on the row under the list window.
void show_status_line(kit::WindowId window, std::string line) {
    if (window < 0) return;
    // Padding to the full width wipes what stood on the row, so an empty line clears it; longer
    // text is cut.
    line.resize(size_t(INFO_STATUS_WIDTH), ' ');
    kit::write_text(window, INFO_STATUS_ROW, INFO_STATUS_COLUMN, line);
}

}  // namespace

void add_information_entries(kit::MenuBar& bar) {
    for (int k = 0; k <= 8; ++k) {
        // Texts and help lines alternate in the catalogue: k 4 gives entry 488 with help 489, and
        // the last is 496 with 497.
        int id = 480 + 2 * k;
        const char* entry = text::program_text(id);
        const char* help = text::program_text(id + 1);
        switch (id) {
        case msg::INFO_FILE:
        case msg::INFO_RELAY: bar.add_pulldown(id, entry, help); break;
        case msg::INFO_SAVE:
        case msg::INFO_LOAD: bar.add_item(msg::INFO_FILE, id, entry, help); break;
        case msg::INFO_READ:
        case msg::INFO_CLEAR: bar.add_item(msg::INFO_RELAY, id, entry, help); break;
        default: bar.add_entry(id, entry, help); break;
        }
    }
}

int information_menu(InformationContext& context, InfoRecord& kind) {
    kit::MenuBar bar;
    add_information_entries(bar);
    int row, col;
    // Called for the place only; the text itself is not used.
    text::program_text(msg::BLANK_HELP_LINE, &row, &col);
    bar.set_help_place(row + 2, col + 2);
    bar.set_spacing(BAR_SPACING);
    bar.set_colours(menu_colours(context.display_kind));
    bar.set_menu_line(true);
    bar.set_place(INFO_BAR_ROW, 2);
    bar.set_help(help_key(help::INFORMATION_MENU));
    bar.set_keys_hint(help_key_hint());

    if (context.offline) bar.set_enabled(msg::INFO_RELAY, false);
    uint16_t count = 0;
    // Whether a read or a load has given the records held, perhaps none: those can be saved.
    bool held = false;
    RecordFileContext files{context.files, context.relay, context.model, {}};
    // The line under the records that tells what the last save or load did.
    const kit::WindowId window = kit::top_window();
    std::string status;

    for (;;) {
        // window was taken before any list opened here, so the line lands in the window beneath
        // the list. status is emptied after each choice, and unless a save or load fills it the
        // next turn blanks the row.
        show_status_line(window, status);
        // For listed kinds this waits in view_record_list until a key ends it; a hot key handed
        // back there is then the bar's to read.
        if (count != 0) show_records(context, kind, count, HANDLER_SHOW);
        for (int id : {msg::INFO_SHOW, msg::INFO_PRINT, msg::INFO_CLEAR}) bar.set_enabled(id, count != 0);
        // held lets an empty result be saved too, which count alone would forbid.
        bar.set_enabled(msg::INFO_SAVE, count != 0 || held);
        // Has to follow the loop above, which would enable the entry again for a kind that cannot
        // be cleared.
        if (kind.resettable == 0) bar.set_enabled(msg::INFO_CLEAR, false);
        std::optional<int> chosen = bar.run();
        int id = chosen ? *chosen : msg::INFO_BACK;
        status.clear();
        if (id == msg::INFO_SAVE) {
            if (has_own_handler(kind.record_kind))
                run_handler(kind, count, HANDLER_SAVE);
            else
                save_records(files, kind, count);
            status = files.result_line;
        } else if (id == msg::INFO_LOAD) {
            if (has_own_handler(kind.record_kind)) {
                count = run_handler(kind, count, HANDLER_LOAD);
            } else if (std::optional<uint16_t> loaded = load_records(files, kind)) {
                // A load given up or refused leaves the records held as they were.
                count = *loaded;
                held = true;
            }
            status = files.result_line;
        } else if (id == msg::INFO_READ) {
            count = context.relay ? read_information(*context.relay, kind, 'L') : 0;
            held = true;
        }
        // The list goes before a print, a clear or the return; INFO_SHOW needs no branch of its
        // own, as the next turn shows the records again.
        close_list(context);
        if (id == msg::INFO_PRINT) {
            show_records(context, kind, count, HANDLER_PRINT);
        } else if (id == msg::INFO_CLEAR) {
            // Leaves whatever the relay answered; the error window has told a failure.
            if (context.relay) read_information(*context.relay, kind, 'R');
            return 0;
        } else if (id == msg::INFO_BACK) {
            return 0;
        }
    }
}
