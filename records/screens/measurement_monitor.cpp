#include "records/screens/measurement_monitor.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>

#include "kit/help_window.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "message_names.h"
#include "protocol/operations.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "settings/screens/group_display.h"
#include "text/catalog.h"

namespace {

constexpr int64_t NS_PER_S = 1000000000;

// The monitor's bottom row: the stop key, the time of the last good reading and the turns per
// second over the last two seconds. It is written again only when its text changes, which the
// time of day makes once a second at most, so a turn costs the terminal no more than its values.
class MonitorStatus {
public:
    void turn(int64_t started_ns) {
        starts_.push_back(started_ns);
        while (starts_.size() > 2 && started_ns - starts_.front() > 2 * NS_PER_S) starts_.pop_front();
    }
    // Before the first reading: the stop key, and that a reading is under way.
    void reading(kit::WindowId w) {
        draw_hint(w);
        int r, c;
        text::program_text(msg::MONITOR_READ_AT, &r, &c);
        print_at(w, r, c, "%s", text::program_text(msg::MONITOR_READING));
    }
    void draw(kit::WindowId w, int64_t read_at_s) {
        draw_hint(w);
        if (read_at_s == shown_s_) return;
        shown_s_ = read_at_s;
        std::time_t t = std::time_t(read_at_s);
        std::tm local{};
        char clock[16] = "--:--:--";
        if (localtime_r(&t, &local)) std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        char rate[16] = "      -";
        if (starts_.size() >= 2 && starts_.back() > starts_.front())
            std::snprintf(rate, sizeof rate, "%7.1f",
                          double(starts_.size() - 1) * double(NS_PER_S) / double(starts_.back() - starts_.front()));
        int r, c;
        const char* read_at = text::program_text(msg::MONITOR_READ_AT, &r, &c);
        print_at(w, r, c, "%s %s  %s %s", read_at, clock, rate, text::program_text(msg::MONITOR_TURNS));
    }

private:
    void draw_hint(kit::WindowId w) {
        if (hint_drawn_) return;
        int r, c;
        const char* stop = text::program_text(msg::MONITOR_STOP, &r, &c);
        print_at(w, r, c, "%s", stop);
        hint_drawn_ = true;
    }

    std::deque<int64_t> starts_;
    bool hint_drawn_ = false;
    int64_t shown_s_ = -1;
};

}  // namespace

// Each turn draws over the last: the group display writes only the values whose text changed and
// blanks what a shorter value leaves of the one before, so no digit of an old reading stays beside
// a new one, and a turn where nothing changed sends nothing to the terminal.
void measurement_monitor(RelayContext& relay, GroupRecord& group, const char* model, char display_kind,
                         double turns_per_second) {
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "entrada.win"));
    kit::set_cursor_shown(window, false);
    const int64_t period = turns_per_second > 0 ? int64_t(double(NS_PER_S) / turns_per_second) : 0;
    // The first turn counts as following a good read.
    bool last_read_ok = true;
    GroupDisplay display;
    // The values stay in sight while the relay answers; a silent relay gets the exchange window.
    // A key leaves the reading at hand at once (at a frame boundary, or in the wait for the reply:
    // nothing half sent), so that a slow line answers the key within a tick.
    TransferOptions options;
    options.progress_when_silent = true;
    options.stop_on_key = true;
    options.show_failure = false;
    TransferReport report;
    options.report = &report;
    MonitorStatus status;
    status.reading(window);
    for (;;) {
        while (!key_pressed() && last_read_ok) {
            int64_t started = kit::clock_ns();
            last_read_ok = transfer_group(relay, group, 'L', options) == 1;
            if (!last_read_ok) {
                if (report.result != RESULT_STOPPED) show_exchange_failure(relay, report.result);
                continue;
            }
            display.show(group, window, model, display_kind);
            status.turn(started);
            status.draw(window, kit::wall_seconds());
            // The pace is kept by waiting on the keyboard, never by sleeping: a key ends the wait.
            int64_t left = started + period - kit::clock_ns();
            if (period > 0 && left > 0) kit::key_within(left);
        }
        // The key that ended the screen is the monitor's: the menu must not act on it. The help
        // key shows the monitor's help, and the readings go on (a reading the key stopped too).
        bool stopped = !last_read_ok && report.result == RESULT_STOPPED;
        if (!key_pressed() || !kit::is_help_key(wait_key()) || (!last_read_ok && !stopped)) break;
        last_read_ok = true;
        show_screen_help(help::MONITOR);
    }
    kit::set_cursor_shown(window, true);
    kit::hide_window(window);
}

double monitor_rate_of_run() {
    const char* text = std::getenv("TELVARA_MONITOR_HZ");
    if (text == nullptr || *text == '\0') return DEFAULT_MONITOR_HZ;
    if (std::optional<double> hz = parse_monitor_rate(text)) return *hz;
    show_error(text::program_text(msg::BAD_MONITOR_RATE));
    return DEFAULT_MONITOR_HZ;
}
