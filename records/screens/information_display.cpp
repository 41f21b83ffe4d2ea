#include "records/screens/information_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "catalogue/value_rules.h"
#include "kit/menu.h"
#include "kit/screen.h"
#include "records/screens/record_printing.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "settings/byte_conversions.h"
#include "settings/screens/group_display.h"
#include "settings/screens/settings_form.h"
#include "catalogue/value_text.h"
#include "text/catalog.h"

namespace {

constexpr int HELP_PLACE_MESSAGE = 20;
constexpr int BAR_SPACING = 6;
constexpr int NO_MEMORY_MESSAGE = 498;
// The product title of a single record's form stands further left than on a group's.
constexpr int SINGLE_TITLE_COLUMN = 60;
// The printed page of a single record.
constexpr int PAGE_LINES = 24;
constexpr int PAGE_COLS = 80;
constexpr int PAGE_TEXT = 79;
constexpr const char* SINGLE_FRAME = "\xC4\xB3\xDA\xBF\xD9\xC0";

// The one record held: its bytes item by item.
struct RecordView {
    const uint8_t* bytes = nullptr;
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
        if (record.bytes && o + w <= record.size) at[d] = record.bytes + o;
        o += w;
    }
    return at;
}

bool all_ff(const uint8_t* v) { return v[0] == 0xFF && v[1] == 0xFF && v[2] == 0xFF && v[3] == 0xFF; }

// The bytes a number of the base kind takes.
size_t number_size(int base) { return base == KIND_REAL || base == KIND_LONG ? 4 : base == KIND_WORD ? 2 : 1; }

// A number of kind 1, 2, 3 or 12 printed by the item's format.
std::string number_text(int base, const InfoItemDescriptor& item, const uint8_t* v) {
    const char* format = record_value_format(base, item);
    char buf[64];
    switch (base) {
    case KIND_REAL: {
        float f;
        std::memcpy(&f, v, 4);
        std::snprintf(buf, sizeof buf, format, double(f));
        break;
    }
    case KIND_LONG: {
        int32_t n;
        std::memcpy(&n, v, 4);
        std::snprintf(buf, sizeof buf, format, long(n));
        break;
    }
    case KIND_WORD: {
        int16_t n;
        std::memcpy(&n, v, 2);
        std::snprintf(buf, sizeof buf, format, int(n));
        break;
    }
    default: std::snprintf(buf, sizeof buf, format, int(v[0])); break;
    }
    return buf;
}

// A one-of-eight option without its bracketed tail.
std::string display_option_text(const char* label) {
    std::string t(label);
    size_t bracket = t.find('[');
    if (bracket == std::string::npos) return t;
    return t.substr(0, bracket > 0 ? bracket - 1 : 0);
}

// The value text of kinds 4, 5, 6, 10, 13, 14 and 15 (base kinds); false when the item is not
// drawn at all.
bool value_text(int base, const InfoItemDescriptor& item, const uint8_t* v, std::string& out) {
    const OptionEntry* options = item.options;
    size_t room = item.wire_size;
    char buf[32];
    switch (base) {
    case KIND_TEXT:
        if (item.count == 1) out = std::string(1, char(v[0])) + " ";
        else out.assign(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), std::min<size_t>(item.count, room)));
        return true;
    case KIND_BITS:
    case KIND_BIT_LIST: {
        char t[BYTE_TEXT_SIZE];
        byte_to_bit_text(v[0], t);
        out = t;
        return true;
    }
    case KIND_ONE_OF_EIGHT:
        if (v[0] == 0xFF) out = text::device_text(1);
        else if (!options || !single_bit_or_zero(v[0])) out.clear();
        else out = display_option_text(text::device_text(options[7 - bit_number(v[0])].label));
        return true;
    case KIND_OPTION:
        out = (options && v[0] < option_list_length(options)) ? text::device_text(options[v[0]].label) : "";
        return true;
    case KIND_DATE:
        if (item.count == 3 && room >= 3) std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", v[2], v[1], v[0]);
        else if (item.count == 2 && room >= 2) std::snprintf(buf, sizeof buf, "%02d/%02d", v[0], v[1]);
        else return false;
        out = buf;
        return true;
    case KIND_TIME:
        if (item.count == 5 && room >= 5) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", v[0], v[1], v[2], int(int8_t(v[3])));
        else if (item.count == 4 && room >= 4) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", v[0], v[1], v[2], v[3]);
        else {
            // Any other count shows what the item holds, up to hours, minutes and seconds.
            out.clear();
            for (size_t k = 0; k < std::min<size_t>({item.count, room, 3}); ++k) {
                std::snprintf(buf, sizeof buf, k ? ":%02d" : "%02d", v[k]);
                out += buf;
            }
            return true;
        }
        out = buf;
        return true;
    default: return false;
    }
}

// The k-th NUL-ended text of a kind-8 value of `room` bytes.
std::vector<std::string> texts_of(const uint8_t* v, size_t room, uint16_t count) {
    std::vector<std::string> out;
    const char* p = reinterpret_cast<const char*>(v);
    for (uint16_t k = 0; k < count && room > 0; ++k) {
        size_t len = strnlen(p, room);
        out.emplace_back(p, len);
        size_t step = std::min(room, len + 1);
        p += step;
        room -= step;
    }
    return out;
}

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
    return kind.record_handlers ? kind.record_handlers(n, kind.record_kind, action) : 0;
}

}  // namespace

int info_base_kind(uint8_t kind) {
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
        int row = r - 1;
        switch (base) {
        case KIND_REAL:
        case KIND_LONG:
        case KIND_WORD:
        case KIND_BYTE:
            if (item.wire_size < number_size(base)) break;
            print_at(w, row, c, "%s ", label);
            if (base == KIND_REAL && all_ff(v)) print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, "*******");
            else print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, "%s", number_text(base, item, v).c_str());
            break;
        case KIND_TEXTS: {
            print_at(w, row, c, "%s ", label);
            std::vector<std::string> texts = texts_of(v, item.wire_size, item.count);
            for (size_t k = 0; k < texts.size(); ++k) {
                int er, ec;
                const char* element = text::device_text(item.label + 1 + int(k), &er, &ec);
                labelled_text(w, er - 1, ec, element, texts[k], colour);
            }
            break;
        }
        case KIND_STATUS_BITS: {
            print_at(w, row, c, "%s", label);
            if (!item.options) break;
            for (size_t b = 0; b < item.count && b < item.wire_size; ++b)
                for (int k = 0; k < 8; ++k) {
                    const OptionEntry& e = item.options[b * 8 + size_t(k)];
                    if (e.label == 0) continue;
                    int br, bc;
                    const char* bit_label = text::device_text(e.label, &br, &bc);
                    bool set = v[b] & (1u << k);
                    labelled_text(w, br - 1, bc, bit_label, text::device_text(set ? e.set_text : e.clear_text), colour);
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
            std::string value;
            if (item.wire_size >= 1 && value_text(base, item, v, value)) labelled_text(w, row, c, label, value, colour);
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
        page[size_t(row)].replace(size_t(col), std::min(text.size(), size_t(PAGE_COLS - col)), text, 0,
                                  std::min(text.size(), size_t(PAGE_COLS - col)));
    };
    auto labelled = [](const char* label, const std::string& value) { return std::string(label) + " " + value; };
    std::vector<const uint8_t*> at = item_bytes(kind);
    for (uint16_t d = 0; d < kind.item_count; ++d) {
        const InfoItemDescriptor& item = kind.items[d];
        if (item.presence == 0 || item.presence == PRESENCE_FILE_ONLY || !at[d]) continue;
        const uint8_t* v = at[d];
        int k = item.kind & 0x1F;
        int r, c;
        const char* label = text::device_text(item.label, &r, &c);
        switch (k) {
        case 1: case 20: case 2: case 3: case 12: case 19: {
            int base = info_base_kind(uint8_t(k));
            if (item.wire_size < number_size(base)) break;
            // A real the relay did not measure prints as on the form, not as a number.
            place(r, c, labelled(label, base == KIND_REAL && all_ff(v) ? "*******" : number_text(base, item, v)));
            break;
        }
        case 4: case 21: case 5: case 10: case 13: case 14: case 15: case 22: {
            std::string value;
            if (value_text(info_base_kind(uint8_t(k)), item, v, value)) place(r, c, labelled(label, value));
            break;
        }
        case 8: {
            std::vector<std::string> texts = texts_of(v, item.wire_size, item.count);
            for (size_t e = 0; e < texts.size(); ++e) {
                int er, ec;
                const char* element = text::device_text(item.label + 1 + int(e), &er, &ec);
                place(er, ec, labelled(element, texts[e]));
            }
            break;
        }
        case 11:
            if (!item.options) break;
            for (size_t b = 0; b < item.count && b < item.wire_size; ++b)
                for (int bit = 0; bit < 8; ++bit) {
                    const OptionEntry& e = item.options[b * 8 + size_t(bit)];
                    if (e.label == 0) continue;
                    int br, bc;
                    const char* bit_label = text::device_text(e.label, &br, &bc);
                    bool set = v[b] & (1u << bit);
                    place(br, bc, labelled(bit_label, text::device_text(set ? e.set_text : e.clear_text)));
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
    close_list(context);
    const int w = int(std::min<size_t>(width, 0x7FFF));
    // Text starts at column x - 1: centred, or for wider lines on the first column inside the
    // frame, which the clear before a page leaves alone.
    const int x = w <= 76 ? (80 - w) / 2 : 2;
    // Lines that fit inside the shown part get a window of that width, whose frame is seen whole;
    // wider ones a window the arrow keys move across.
    const bool fits = x - 1 + w <= LIST_SHOWN_COLS - 1;
    const int cols = fits ? LIST_SHOWN_COLS : w <= 76 ? 86 : w + 6;
    const int shown_cols = LIST_SHOWN_COLS;
    kit::WindowId win = kit::create_window(LIST_ROWS, cols, LIST_COLOUR);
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
            t += drawn;
            drawn = draw();
            break;
        case kit::keys::LEFT:
        case kit::keys::RIGHT:
            first_col += key == kit::keys::LEFT ? -LIST_SCROLL : LIST_SCROLL;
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
        std::string headings(text.width > 0 ? text.width - 1 : 0, ' ');
        for (uint16_t d = 0; d < kind.item_count; ++d) {
            const InfoItemDescriptor& item = kind.items[d];
            if (item.presence == 0 || item.presence == PRESENCE_FILE_ONLY || text.columns[d] == NO_COLUMN) continue;
            size_t at = size_t(text.columns[d]);
            if (at >= headings.size()) continue;
            std::string label = text::device_text(item.label);
            // A label longer than its room stops at the end of the headings line.
            headings.replace(at, std::min(label.size(), headings.size() - at), label, 0,
                             std::min(label.size(), headings.size() - at));
        }
        const char* title = text::device_text(kind.title);
        if (action == HANDLER_PRINT) print_record_list(text.lines, title, headings, header);
        else view_record_list(context, uint16_t(text.lines.size()), text.width, text.lines, text.colours, title,
                              headings, kind.record_kind);
    } catch (const std::bad_alloc&) {
        show_error(text::program_text(NO_MEMORY_MESSAGE));
        return 0;
    }
    return 1;
}

namespace {

// The result line of a save or load, on the row under the list window.
void show_status_line(kit::WindowId window, std::string line) {
    if (window < 0) return;
    line.resize(size_t(INFO_STATUS_WIDTH), ' ');
    kit::write_text(window, INFO_STATUS_ROW, INFO_STATUS_COLUMN, line);
}

}  // namespace

void add_information_entries(kit::MenuBar& bar) {
    for (int k = 0; k <= 8; ++k) {
        int id = 480 + 2 * k;
        const char* entry = text::program_text(id);
        const char* help = text::program_text(id + 1);
        switch (id) {
        case INFO_FILE:
        case INFO_RELAY: bar.add_pulldown(id, entry, help); break;
        case INFO_SAVE:
        case INFO_LOAD: bar.add_item(INFO_FILE, id, entry, help); break;
        case INFO_READ:
        case INFO_CLEAR: bar.add_item(INFO_RELAY, id, entry, help); break;
        default: bar.add_entry(id, entry, help); break;
        }
    }
}

int information_menu(InformationContext& context, InfoRecord& kind) {
    kit::MenuBar bar;
    add_information_entries(bar);
    int row, col;
    text::program_text(HELP_PLACE_MESSAGE, &row, &col);
    bar.set_help_place(row + 2, col + 2);
    bar.set_spacing(BAR_SPACING);
    bar.set_colours(menu_colours(context.display_kind));
    bar.set_menu_line(true);
    bar.set_place(INFO_BAR_ROW, 2);
    bar.set_help(help_key(help::INFORMATION_MENU));
    bar.set_keys_hint(help_key_hint());

    if (context.offline) bar.set_enabled(INFO_RELAY, false);
    uint16_t count = 0;
    // Whether a read or a load has given the records held, perhaps none: those can be saved.
    bool held = false;
    RecordFileContext files{context.files, context.relay, context.model, {}};
    // The line under the records that tells what the last save or load did.
    const kit::WindowId window = kit::top_window();
    std::string status;

    for (;;) {
        show_status_line(window, status);
        if (count != 0) show_records(context, kind, count, HANDLER_SHOW);
        for (int id : {INFO_SHOW, INFO_PRINT, INFO_CLEAR}) bar.set_enabled(id, count != 0);
        bar.set_enabled(INFO_SAVE, count != 0 || held);
        if (kind.resettable == 0) bar.set_enabled(INFO_CLEAR, false);
        std::optional<int> chosen = bar.run();
        int id = chosen ? *chosen : INFO_BACK;
        status.clear();
        if (id == INFO_SAVE) {
            if (has_own_handler(kind.record_kind)) run_handler(kind, count, HANDLER_SAVE);
            else save_records(files, kind, count);
            status = files.result_line;
        } else if (id == INFO_LOAD) {
            if (has_own_handler(kind.record_kind)) {
                count = run_handler(kind, count, HANDLER_LOAD);
            } else if (std::optional<uint16_t> loaded = load_records(files, kind)) {
                // A load given up or refused leaves the records held as they were.
                count = *loaded;
                held = true;
            }
            status = files.result_line;
        } else if (id == INFO_READ) {
            count = context.relay ? read_information(*context.relay, kind, 'L') : 0;
            held = true;
        }
        close_list(context);
        if (id == INFO_PRINT) {
            show_records(context, kind, count, HANDLER_PRINT);
        } else if (id == INFO_CLEAR) {
            // Leaves whatever the relay answered; the error window has told a failure.
            if (context.relay) read_information(*context.relay, kind, 'R');
            return 0;
        } else if (id == INFO_BACK) {
            return 0;
        }
    }
}
