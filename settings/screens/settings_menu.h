#pragma once
// The settings menu of one settings group: its values on screen under a menu bar that edits
// them, reads them from the relay or writes them to it, makes the group the active one, and loads
// or saves the settings of all groups in a settings file.
#include <vector>

#include "catalogue/records.h"
#include "catalogue/value_origins.h"
#include "kit/menu.h"
#include "protocol/relay_context.h"
#include "settings/relay_copies.h"
#include "settings/settings_files.h"

// What a settings menu works with, handed down by the main menu.
struct SettingsMenuContext {
    RelayContext* relay = nullptr;     // the relay of the run
    bool offline = false;              // run mode 1: no relay entries, no first read
    const char* model = "";            // the selected model
    char display_kind = 'C';           // 'C' a colour display
    std::vector<GroupRecord*> groups;  // the model's settings groups, in selection order
    SettingsFiles* files = nullptr;    // the current settings file name of the run
    // What the relay was last read or written to hold, group by group (the marks of values not
    // yet on the relay); nullptr: nothing is marked or counted.
    RelayCopies* relay_copies = nullptr;
    // What each group held when it was last read, written, saved or loaded: values that differ
    // from it are neither on the relay nor in a file (the main menu asks before leaving them).
    RelayCopies* kept = nullptr;
    // Where each group's values came from: a value not known is shown as unknown, never written
    // and never saved; nullptr: every value is taken as known.
    ValueOrigins* origins = nullptr;
};

// The number of the group's values not on the relay: those that differ from the relay's copy.
int values_not_on_relay(const SettingsMenuContext& context, const GroupRecord& group);
// Whether any settings group holds values changed since they were last read, written, saved or
// loaded.
bool unkept_changes(const SettingsMenuContext& context);
// Whether the run may end: true when no values would be lost, or when the user, asked under
// `title`, says to leave them.
bool may_leave_changes(const SettingsMenuContext& context, const char* title);
// Takes what every settings group holds as kept (the start of a run: nothing changed yet).
void keep_all_groups(const SettingsMenuContext& context);

// The screen row of the settings menu's bar: the window's own menu line under its title line
// (no frame, no shadow), so that every label and value of the group stays visible below it.
constexpr int SETTINGS_BAR_ROW = 1;

// The row of the menu window that tells what the last action did.
constexpr int SETTINGS_STATUS_ROW = 22;

// The entries of the settings menu's bar and pull-downs, with their texts and help lines.
void add_settings_entries(kit::MenuBar& bar);

// Runs the settings menu of `group` until the user leaves (the back entry or Esc). Returns 1.
// Leaving writes nothing to the relay or to a file.
int settings_menu(SettingsMenuContext& context, GroupRecord& group);
