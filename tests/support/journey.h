#pragma once
// Whole journeys of the real program in a real terminal: a suite whose launcher records what it
// was handed, the texts the screens show (straight from the built catalogues), and waits on what
// the screen or the simulator's log says.
#include <fcntl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_process.h"
#include "support/suite.h"
#include "support/tmux.h"

namespace testing_support {

// A temporary suite with the launcher that records its arguments (kovel.exe) and either a
// pseudo-terminal of its own behind COM1 (a port nobody answers on) or nothing there, for a
// simulator to link itself in.
class LaunchRecordingSuite {
public:
    explicit LaunchRecordingSuite(bool own_port);
    ~LaunchRecordingSuite();
    LaunchRecordingSuite(const LaunchRecordingSuite&) = delete;
    LaunchRecordingSuite& operator=(const LaunchRecordingSuite&) = delete;

    const TempSuite& suite() const { return suite_; }
    std::string com1() const { return suite_.suite() + "/COM1"; }
    // What the launcher wrote: its argument list and its current directory, one a line.
    std::string launch_record() const { return suite_.suite() + "/launch.rec"; }
    // The settings file directory of the module.
    std::string settings_dir() const { return suite_.module() + "/ajs"; }

private:
    TempSuite suite_;
    int master_ = -1;
};

// A catalogue text as the terminal shows it (UTF-8), without its trailing blanks.
std::string program_message(int number);
std::string device_message(int number);
// The key that picks a menu entry: the first character of its program message.
std::string hot_key(int number);

// Polls `ready` until it holds; false after `seconds`.
bool wait_until(const std::function<bool()>& ready, double seconds);
// Waits until the file `path` exists.
bool wait_file(const std::string& path, double seconds);

// The text beside `label` on the first screen row that holds it: what follows the label, blanks
// and the mark of a value not yet on the relay ('*') skipped, up to the next two blanks or frame
// character. Nothing when no row holds the label.
std::optional<std::string> value_beside(const std::vector<std::string>& rows, const std::string& label);
// Whether the value beside `label` carries the mark of a value not yet on the relay.
bool marked_beside(const std::vector<std::string>& rows, const std::string& label);
// Waits until the value beside `label` is `value`.
bool wait_value(const TmuxSession& term, const std::string& label, const std::string& value, double seconds = 10);
// Waits until no row holds `text`.
bool wait_gone(const TmuxSession& term, const std::string& text, double seconds = 10);

// Frames in the simulator's log, by tag ("RX", "TX"), operation and subcode letters.
std::vector<SimLogLine> frames(const SimProcess& sim, const std::string& tag, char operation, char subcode);

}  // namespace testing_support
