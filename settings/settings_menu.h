#pragma once
// The settings menu of one settings group: its values on screen under a menu bar that edits
// them, reads them from the relay or writes them to it, makes the group the active one, and loads
// or saves the settings of all groups in a settings file.
#include <vector>

#include "catalogue/records.h"
#include "relay/relay_context.h"
#include "settings/settings_files.h"

// What a settings menu works with, handed down by the main menu.
struct SettingsMenuContext {
    RelayContext* relay = nullptr;       // the relay of the run
    bool offline = false;                // run mode 1: no relay entries, no first read
    const char* model = "";              // the selected model
    char display_kind = 'C';             // 'C' a colour display
    std::vector<GroupRecord*> groups;    // the model's settings groups, in selection order
    SettingsFiles* files = nullptr;      // the current settings file name of the run
};

// Bar entries, by the program message of their text; the help line is the next message.
constexpr int SETTINGS_EDIT = 354;
constexpr int SETTINGS_FILE = 356;
constexpr int SETTINGS_RELAY = 358;
constexpr int SETTINGS_BACK = 360;
constexpr int SETTINGS_LOAD = 362;
constexpr int SETTINGS_SAVE = 364;
constexpr int SETTINGS_READ = 366;
constexpr int SETTINGS_WRITE = 368;
constexpr int SETTINGS_ACTIVATE = 370;

// The screen row of the settings menu's bar: the window's own menu line under its title line
// (no frame, no shadow), so that every label and value of the group stays visible below it.
constexpr int SETTINGS_BAR_ROW = 1;

// Runs the settings menu of `group` until the user leaves (the back entry or Esc). Returns 1.
// Leaving writes nothing to the relay or to a file.
int settings_menu(SettingsMenuContext& context, GroupRecord& group);
