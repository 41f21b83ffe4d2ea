#pragma once
// The information display of one record kind: a menu from which the user reads the relay's
// records of the kind, views them as a scrolling list (or, for a kind that holds one record, as
// a form), prints them, saves them to a record file and loads them back, and clears them in the
// relay. The records read or loaded stay in the kind's storage while the menu runs; the menu
// keeps their number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "kit/menu.h"
#include "kit/window.h"
#include "protocol/relay_context.h"
#include "records/record_text.h"
#include "records/screens/record_file_dialogs.h"

// Actions of a record kind's own function (RecordKindHandler).
constexpr uint16_t HANDLER_SAVE = 0;
constexpr uint16_t HANDLER_SHOW = 1;
constexpr uint16_t HANDLER_PRINT = 2;
constexpr uint16_t HANDLER_LOAD = 3;

// Record kinds handled apart: one record shown as a form, and kinds with a function of their own.
constexpr uint16_t RECORD_KIND_SINGLE = 8;
constexpr uint16_t RECORD_KIND_OWN = 9;
constexpr uint16_t RECORD_KIND_OWN_TOO = 13;
inline bool has_own_handler(uint16_t record_kind) {
    return record_kind == RECORD_KIND_OWN || record_kind == RECORD_KIND_OWN_TOO;
}

// The screen row of the menu's bar: the window's own menu line under its title line.
constexpr int INFO_BAR_ROW = 1;
// Where the result line of a save or load stands in the information window: under the list.
constexpr int INFO_STATUS_ROW = 23, INFO_STATUS_COLUMN = 2, INFO_STATUS_WIDTH = 76;

// The list window: 86 columns for lines of up to 76 characters (6 more than the lines otherwise),
// 20 rows and 72 columns of it shown from screen row 3, column 4. It is as tall as its shown part
// (the headings, 17 lines and the frame), so that the frame's foot is in sight.
constexpr int LIST_ROWS = 20;
constexpr int LIST_SHOWN_ROWS = 20;
constexpr int LIST_SHOWN_COLS = 72;
constexpr int LIST_SCREEN_ROW = 3;
constexpr int LIST_SCREEN_COL = 4;
constexpr int LIST_COLOUR = 9;
// Lines drawn at once under the headings.
constexpr int LIST_LINES = 17;
// Columns the shown part moves for each arrow key.
constexpr int LIST_SCROLL = 2;

// What the information display works with, handed down by the main menu, and the windows it
// keeps from a show until the next menu choice.
struct InformationContext {
    RelayContext* relay = nullptr;  // the relay of the run
    bool offline = false;           // run mode 1: no relay entries
    const char* model = "";         // the selected model
    char display_kind = 'C';        // 'C' a colour display
    RecordFiles* files = nullptr;   // the record file name and header of the run
    // The list window (or the form of a single record) while it stands; none: a negative id.
    kit::OwnedWindow list_window;
};

// The nine entries of the information menu's bar and pull-downs, with their texts and help lines.
void add_information_entries(kit::MenuBar& bar);

// Runs the menu of `kind` until the user leaves (entry 488, Esc, or after clearing). Returns 0.
int information_menu(InformationContext& context, InfoRecord& kind);

// Shows (HANDLER_SHOW) or prints (HANDLER_PRINT) the first n records held. Returns 1 (for kinds 9
// and 13 the result of their function), or 0 after program message 498 when memory is short.
int show_records(InformationContext& context, InfoRecord& kind, uint16_t n, uint16_t action);

// Shows n lines of `width` characters under `headings` in the list window, titled `title`, until
// Enter or Esc; PgUp and PgDn page by LIST_LINES lines, Left and Right move the shown part by
// LIST_SCROLL columns; F1 (or '?') shows the list's help; any other key is handed back for the
// menu above it (its hot keys). Lines that fit the shown part get a window no wider, framed whole. The window stays in
// `context.list_window`. Returns 1.
int view_record_list(InformationContext& context, uint16_t n, size_t width, const std::vector<std::string>& lines,
                     const std::vector<uint16_t>& colours, const char* title, const std::string& headings,
                     uint16_t record_kind);

// Draws the one record held of `kind` into `window`, laid out as the group display lays out a
// group (labels where the device catalogue places them, values in the value colour). Returns 1.
int show_single_record(const InfoRecord& kind, kit::WindowId window, const char* model, char display_kind);

// The printf format of a number of kind 1, 2, 3 or 12 by the item's rule (in `options`), in one
// static buffer that the next call overwrites; for any other kind the buffer is returned unchanged.
const char* record_value_format(int kind, const InfoItemDescriptor& item);

// The page of the one record held: 24 lines of at most 79 characters.
std::vector<std::string> single_record_page(const InfoRecord& kind);
// Prints that page with print_lines. Returns what it returns.
int print_single_record(const InfoRecord& kind, const PrintHeader& header);

// The base kind of an information item: its low five bits with the aliases (20 as 1, 24 as 2,
// 19 as 12, 21 as 4, 22 as 15, 25 as 11) made their base kinds.
int info_base_kind(uint8_t kind);
