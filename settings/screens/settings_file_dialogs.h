#pragma once
// The file dialogs of the settings and record screens, and the settings file loaded and saved
// with what the user is told: the name dialog, the list of files to choose from, and the load
// and save of the current settings file (the bytes: settings/settings_files.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"
#include "kit/window.h"
#include "settings/settings_files.h"

// Loads the file named by the current settings file name into `groups` (the model's settings
// groups, in selection order), for the model `model` (a copy of the run's model, which it may
// alter). Shows `menu_window` with the title of the settings files; a model that does not match
// is told with program message 2 and the file's model, in full. 1 when every group was read, else 0.
int load_settings_file(SettingsFiles& files, ModelNameCopy& model, kit::WindowId menu_window,
                       const std::vector<GroupRecord*>& groups, SettingsLoadReport* report = nullptr);

// Writes the file named by the current settings file name: the header for `model` and the
// storage blocks of `groups`, through os::save_file (a temporary file renamed over the old one
// only when complete, the old file's permission bits kept). A name that begins with '.' writes
// nothing and returns 0; a file that cannot be created or written, a target that is no regular
// file or one this user may not write shows program message 4 with the reason and returns 0 (an
// old file stays as it was).
int save_settings_file(SettingsFiles& files, const char* model, const std::vector<GroupRecord*>& groups);

// The name dialog: proposes `name`, and on acceptance stores the typed name cut at its first '.'
// among the first 8 characters (or after 8 characters) with `extension` appended, at most 12
// characters. 0, and the name unchanged, when the user gave up or typed a name that begins with
// '.' or holds '/', '\' or a control character. Message m titles the window, m + 1 is the prompt.
int ask_file_name(const char* extension, FileName& name, int message);

// The pop-up list of the ordinary files that match `pattern` ("ajs\*.ajs", case-blind), with its
// top-left corner at the screen row and column: the chosen name, or none when no file matches
// (silently) or the user left the list. Names are listed and returned as the screen shows them
// (text::screen_file_name); names longer than 12 screen characters are not offered, and names the
// screen cannot show are not offered either, after program message 595 says that there are some.
//
// File names are held in screen characters throughout (the current settings file name, record
// file names): every path opened or created goes through text::file_system_name.
std::optional<std::string> choose_file(std::string_view pattern, int row, int col);
