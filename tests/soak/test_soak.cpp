// The soak: the real program in a real terminal against the simulator, for thousands of
// exchanges (measurement monitor turns, reads of a settings group, writes with their read-backs)
// with faults of every kind injected at random requests: silence, damaged checks, noise, echoes,
// error classes, refusals, a confirmation asked for, and a line that goes dead half-way through a
// reply and comes back. The program must never end or hang, every exchange a fault fails must
// show its message, a write the program says it made must be what the relay holds, a write the
// relay never took must leave it as it was, and the terminal must be given back at the end.
//
// Seeded: the seed is printed; TELVARA_SOAK_SEED=N repeats a run. Bounded: it stops making new
// exchanges after SOAK_SECONDS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/main_menu.h"
#include "message_names.h"
#include "settings/screens/settings_menu.h"
#include "support/journey.h"
#include "support/paths.h"

using namespace testing_support;

namespace {

constexpr int EXCHANGES = 2000;       // at least this many requests reach the relay
constexpr double SOAK_SECONDS = 160;  // no new step starts after this
constexpr unsigned FIRST_FAULT = 8;   // the identification at start-up goes undisturbed
constexpr unsigned SCHEDULED = 6000;  // requests the schedule covers
constexpr int MONITOR_TURNS = 300;    // a monitor session ends after this many turns
constexpr int WRITE_EVERY = 2;        // one cycle in this many makes a write

using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Catalogue texts, read once.
const std::string& program_text(int number) {
    static std::map<int, std::string> cache;
    auto it = cache.find(number);
    return it != cache.end() ? it->second : cache.emplace(number, program_message(number)).first->second;
}
const std::string& device_text(int number) {
    static std::map<int, std::string> cache;
    auto it = cache.find(number);
    return it != cache.end() ? it->second : cache.emplace(number, device_message(number)).first->second;
}

bool holds(const Rows& rows, const std::string& text) {
    for (const auto& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// --- The faults ---------------------------------------------------------------------------------

struct Fault {
    std::string option;  // as the simulator takes it, without "@N"
    bool fails;          // the exchange fails (the program must say so); otherwise it is absorbed
    bool slow;           // the program waits out its time-out
    bool acted;          // the relay acts on the request (a write is stored) before the fault
};

const Fault FAST_FAULTS[] = {
    // A damaged data check has the program ask for the reply again and, with its one try, fail.
    {"bad-header", true, false, true},  {"bad-data", true, false, true},   {"echo", false, false, true},
    {"noise", false, false, true},      {"confirm", false, false, true},   {"class=0x20", true, false, true},
    {"class=0x30", true, false, true},  {"class=0x40", true, false, true}, {"class=0x60", true, false, true},
    {"class=0x10", false, false, true}, {"status=1", true, false, false},  {"status=2", true, false, false},
    {"status=3", true, false, false},   {"status=5", true, false, false},
};
const Fault SILENCE{"silence", true, true, false};
const Fault CUT{"cut", true, true, true};

// Which request (the simulator's count, from 1) gets which fault.
std::map<unsigned, const Fault*> fault_schedule(std::mt19937& random) {
    std::map<unsigned, const Fault*> out;
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<size_t> kind(0, std::size(FAST_FAULTS) - 1);
    for (unsigned r = FIRST_FAULT; r <= SCHEDULED; ++r)
        if (percent(random) < 2) out[r] = &FAST_FAULTS[kind(random)];
    // The slow ones early enough to be met, apart from each other.
    std::uniform_int_distribution<unsigned> early(FIRST_FAULT, 1500);
    for (const Fault* f : {&SILENCE, &CUT}) out[early(random)] = f;
    return out;
}

std::vector<std::string> simulator_arguments(const std::map<unsigned, const Fault*>& schedule, const std::string& state,
                                             uint32_t seed) {
    std::map<std::string, std::string> lists;
    for (auto [request, fault] : schedule) {
        std::string& l = lists[fault->option];
        l += (l.empty() ? "" : ",") + std::to_string(request);
    }
    std::vector<std::string> args = {"--relay",     "1",  "--baud", "57600", "--seed", std::to_string(seed),
                                     "--state-out", state};
    for (auto& [option, list] : lists) {
        args.push_back("--fault");
        args.push_back(option + "@" + list);
    }
    return args;
}

// --- What the simulator saw ---------------------------------------------------------------------

// The requests that reached the relay, in the simulator's count: frames for family 14, relay 1,
// that answer none of its replies (no repeat, confirmation or continue frame). Lines the dead
// line lost count as requests that failed.
struct Request {
    char operation, subcode;
    bool lost;  // came while the line was down
};

std::vector<Request> requests_of(const SimProcess& sim) {
    std::vector<Request> out;
    for (const SimLogLine& l : sim.log()) {
        if ((l.what != "RX" && l.what != "DOWN") || l.bytes.size() < 9) continue;
        if (l.bytes[1] != 14 || l.bytes[2] != 1) continue;
        uint8_t kind = l.bytes[3];
        if (kind & (0x10 | 0x08)) continue;
        if ((kind & 0x07) == 2) continue;  // a continue frame
        if (l.what == "RX")
            out.push_back({char(l.bytes[5]), char(l.bytes[6]), false});
        else
            out.push_back({char(l.bytes[5]), char(l.bytes[6]), true});
    }
    return out;
}

size_t request_count(const SimProcess& sim) {
    size_t n = 0;
    for (const SimLogLine& l : sim.log())
        if ((l.what == "RX" || l.what == "DOWN") && l.bytes.size() >= 9 && l.bytes[1] == 14 && l.bytes[2] == 1 &&
            !(l.bytes[3] & 0x18) && (l.bytes[3] & 0x07) != 2)
            ++n;
    return n;
}

// Requests the relay never answers: the access code and "O" "S".
bool answered(const Request& r) { return !(r.operation == 'O' && (r.subcode == 'Z' || r.subcode == 'S')); }

// "P" item 0 as the relay holds it (tenths of an ampere), from the simulator's state file.
int stored_pickup(const std::string& state) {
    std::istringstream in(read_file(state));
    for (std::string line; std::getline(in, line);) {
        unsigned lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "P 0 %x %x", &lo, &hi) == 2) return int(lo | hi << 8);
    }
    return -1;
}

// --- The run ------------------------------------------------------------------------------------

class Soak {
public:
    Soak(const LaunchRecordingSuite& suite, SimProcess& sim, const std::map<unsigned, const Fault*>& schedule,
         std::string state)
        : suite_(suite),
          sim_(sim),
          schedule_(schedule),
          state_(std::move(state)),
          // The monitor unpaced: its turns are most of the exchanges the soak counts.
          term_("env TELVARA_MONITOR_HZ=0 " + binary("telvara") + " 1234 4", suite.suite().module()) {
        socket_.path = term_.pane_format("#{socket_path}");
        for (int m : {7, 542, 543, 544, 545, 546, 547, 548, 549, 550, 552, 553, 554, 555, 556, 557, 558})
            error_texts_.push_back(program_text(m));
    }

    TmuxSession& term() { return term_; }
    int messages() const { return messages_; }
    // The request count at each error window.
    const std::vector<size_t>& shown_at() const { return shown_at_; }
    std::vector<std::string>& problems() { return problems_; }
    int writes_verified = 0, writes_other = 0, writes_unknown = 0, writes_refused = 0, data_lost = 0;

    // Waits until `done` holds for the screen; every error window met meanwhile is checked,
    // counted and dismissed. False (with a problem noted) when the program ended or the screen
    // stayed the same for `seconds` without `done`.
    bool settle(const std::function<bool(const Rows&)>& done, const std::string& what, double seconds = 25) {
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (term_.exit_status() >= 0) return problem("the program ended while waiting for " + what);
            Rows rows = term_.screen();
            if (error_shown(rows)) {
                if (!known_error(rows)) problem("an error window without a relay message:\n" + text_of(rows));
                ++messages_;
                size_t before = request_count(sim_);
                shown_at_.push_back(before);
                term_.send_keys({"Enter"});
                // Gone, or a new exchange that fails has begun (its window may look the same).
                wait_until(
                    [&] {
                        if (!error_shown(term_.screen())) return true;
                        std::vector<Request> all = requests_of(sim_);
                        for (size_t k = before; k < all.size(); ++k)
                            if (failing(all, k)) return true;
                        return false;
                    },
                    15);
                until = Clock::now() + std::chrono::duration<double>(seconds);
                continue;
            }
            if (done(rows)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return problem("no " + what + " within " + std::to_string(int(seconds)) + " s:\n" + text_of(term_.screen()));
    }

    bool main_menu(const Rows& rows) const {
        return !rows.empty() && rows[0].rfind("\xE2\x95\x94", 0) == 0 && holds(rows, program_text(msg::MAIN_EXIT)) &&
               holds(rows, program_text(msg::MAIN_SETTINGS));
    }

    bool start() {
        if (!term_.wait_for(program_text(msg::RELAY_NUMBER_PROMPT), 15)) return problem("no relay number dialog");
        term_.send_keys({"1", "Enter"});
        return settle([this](const Rows& r) { return main_menu(r); }, "main menu");
    }

    // Measurements > "R": the monitor runs until a fault ends it or, far from the next fault
    // that fails, the session has had its turns and a key ends it.
    bool monitor() {
        term_.send_keys({hot_key(msg::MAIN_MEASUREMENTS)});
        if (!settle([](const Rows& r) { return holds(r, device_text(device_msg::STATUS_TITLE)); },
                    "measurements pull-down", 5))
            return false;
        size_t start = request_count(sim_);
        term_.send_keys({"Enter"});
        auto until = Clock::now() + std::chrono::seconds(25);
        while (Clock::now() < until) {
            Rows rows = term_.screen();
            if (error_shown(rows)) break;  // settle below dismisses it
            size_t now = request_count(sim_);
            if (now >= start + MONITOR_TURNS && !failing_fault_within(now, 100)) {
                term_.send_keys({"Escape"});
                break;
            }
            if (term_.exit_status() >= 0) return problem("the program ended in the monitor");
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return settle([this](const Rows& r) { return main_menu(r); }, "main menu after the monitor");
    }

    // Settings > "P", a new value for item 0, Relay > Write, yes; the outcome is checked against
    // what the relay holds; then back to the main menu.
    bool write(int tenths) {
        term_.send_keys({hot_key(msg::MAIN_SETTINGS)});
        if (!settle(
                [](const Rows& r) {
                    return holds(r, device_text(device_msg::PROTECTION_TITLE)) &&
                           holds(r, device_text(device_msg::GENERAL_TITLE));
                },
                "settings pull-down", 5))
            return false;
        term_.send_keys({device_text(device_msg::PROTECTION_TITLE).substr(0, 1)});  // the entry's hot key
        // A write that left values unknown has the entry's read ask before it replaces them: yes.
        if (!settle(
                [this](const Rows& r) {
                    if (holds(r, program_text(msg::READ_OVER_THEM))) answer(msg::READ_OVER_THEM);
                    return holds(r, program_text(msg::SETTINGS_BACK)) &&
                           holds(r, device_text(device_msg::PHASE_PICKUP));
                },
                "settings menu"))
            return false;
        term_.send_keys({hot_key(msg::SETTINGS_EDIT)});
        if (!settle([](const Rows& r) { return holds(r, program_text(msg::FORM_KEYS)); }, "settings form", 5))
            return false;
        char typed[16];
        std::snprintf(typed, sizeof typed, "%d.%d", tenths / 10, tenths % 10);
        term_.send_keys({typed, "F10"});
        if (!settle([](const Rows& r) { return !holds(r, program_text(msg::FORM_KEYS)); }, "the form's end", 5))
            return false;
        term_.send_keys({hot_key(msg::SETTINGS_RELAY)});
        if (!settle([](const Rows& r) { return holds(r, program_text(msg::SETTINGS_WRITE)); }, "relay pull-down", 5))
            return false;
        int before = stored_pickup(state_);
        size_t first = request_count(sim_);
        term_.send_keys({hot_key(msg::SETTINGS_WRITE)});
        // The confirmation, or, for the value the relay holds already, whether to write anyway;
        // or, when a fault made the entry's read fail, the refusal of values not known.
        if (!settle(
                [](const Rows& r) {
                    return holds(r, program_text(msg::CONFIRM_OPERATION)) ||
                           holds(r, program_text(msg::WRITE_ANYWAY)) ||
                           holds(r, program_text(msg::VALUES_DO_NOT_STAND));
                },
                "confirmation", 5))
            return false;
        if (holds(term_.screen(), program_text(msg::VALUES_DO_NOT_STAND))) {
            // Nothing may have gone on the line for it.
            std::vector<Request> all = requests_of(sim_);
            for (size_t k = first; k < all.size(); ++k)
                if (all[k].operation == 'O' || all[k].subcode == 'E') lose("a refused write sent a frame");
            if (stored_pickup(state_) != before) lose("a refused write changed the relay");
            ++writes_refused;
            term_.send_keys({"Enter"});
            if (!settle([](const Rows& r) { return !holds(r, program_text(msg::VALUES_DO_NOT_STAND)); },
                        "the refusal's end", 5))
                return false;
            term_.send_keys({hot_key(msg::SETTINGS_BACK)});
            return settle(
                [this](const Rows& r) {
                    if (holds(r, program_text(msg::CHANGES_NOT_KEPT))) answer(msg::CHANGES_NOT_KEPT);
                    return main_menu(r);
                },
                "main menu after the refusal");
        }
        term_.send_keys({"S"});
        std::string outcome;
        auto outcome_shown = [&](const Rows& r) {
            for (int m : {msg::VERIFIED, msg::OTHER_VALUES, msg::READ_BACK_UNANSWERED, msg::FAILED_BUT_HELD})
                if (holds(r, program_text(m))) {
                    outcome = program_text(m);
                    return true;
                }
            return false;
        };
        if (!settle(outcome_shown, "the write's outcome")) return false;
        // Values read back otherwise than sent are listed first (before / sent / read).
        if (holds(term_.screen(), program_text(msg::READ_BACK_HEADING))) {
            term_.send_keys({"Enter"});
            if (!settle([](const Rows& r) { return !holds(r, program_text(msg::READ_BACK_HEADING)); }, "the list's end",
                        5))
                return false;
        }
        int after = stored_pickup(state_);
        // The write request of this write and the fault it met.
        std::vector<Request> all = requests_of(sim_);
        const Fault* write_fault = nullptr;
        for (size_t k = first; k < all.size(); ++k)
            if (all[k].operation == 'A' && all[k].subcode == 'E') {
                auto it = schedule_.find(unsigned(k + 1));
                write_fault = it == schedule_.end() ? nullptr : it->second;
                break;
            }
        if (outcome == program_text(msg::VERIFIED) || outcome == program_text(msg::FAILED_BUT_HELD)) {
            ++writes_verified;
            if (after != tenths)
                lose(outcome + std::to_string(tenths) + " but the relay holds " + std::to_string(after));
        } else if (outcome == program_text(msg::OTHER_VALUES)) {
            ++writes_other;
        } else {
            // The read-back failed: its message is the line under the values.
            ++writes_unknown;
            ++messages_;
            shown_at_.push_back(request_count(sim_));
        }
        if (write_fault && !write_fault->acted && after != before)
            lose("a write refused or unheard (" + write_fault->option +
                 ") changed the relay: " + std::to_string(before) + " -> " + std::to_string(after));
        // A value the program shows as on the relay (unmarked) is what the relay holds; one it
        // marks as not on the relay is not.
        if (outcome != program_text(msg::READ_BACK_UNANSWERED)) {
            Rows rows = term_.screen();
            std::optional<std::string> shown = value_beside(rows, device_text(device_msg::PHASE_PICKUP));
            bool marked = marked_beside(rows, device_text(device_msg::PHASE_PICKUP));
            char held[16];
            std::snprintf(held, sizeof held, "%d.%d0", after / 10, after % 10);
            if (!shown || (*shown == held) == marked)
                lose("the screen shows " + shown.value_or("nothing") +
                     (marked ? " as not on the relay" : " as on the relay") + ", the relay holds " + held);
        }
        // Back: values not on the relay are let go.
        term_.send_keys({hot_key(msg::SETTINGS_BACK)});
        return settle(
            [this](const Rows& r) {
                if (holds(r, program_text(msg::CHANGES_NOT_KEPT))) answer(msg::CHANGES_NOT_KEPT);
                return main_menu(r);
            },
            "main menu after the write");
    }

    // Salir: the hand-back, with the terminal given back.
    bool leave() {
        term_.send_keys({hot_key(msg::MAIN_EXIT)});
        if (!wait_until(
                [&] {
                    Rows r = term_.screen();
                    if (holds(r, program_text(msg::CHANGES_NOT_KEPT))) answer(msg::CHANGES_NOT_KEPT);
                    if (holds(r, program_text(msg::LEAVE_QUESTION))) answer(msg::LEAVE_QUESTION);
                    return access(suite_.launch_record().c_str(), F_OK) == 0;
                },
                15))
            return problem("no hand-back");
        return true;
    }

    // The fault at request k that makes its exchange fail, if any.
    const Fault* failing(const std::vector<Request>& all, size_t k) const {
        if (all[k].lost) return &CUT;
        auto it = schedule_.find(unsigned(k + 1));
        if (it == schedule_.end() || !it->second->fails || !answered(all[k])) return nullptr;
        return it->second;
    }

private:
    // Answers the question of message `question` yes, once: until it has gone.
    void answer(int question) {
        term_.send_keys({"S"});
        wait_until([&] { return !holds(term_.screen(), program_text(question)); }, 5);
    }
    bool error_shown(const Rows& rows) const {
        return holds(rows, "\xE2\x95\x94 " + program_text(msg::ERROR_TITLE) + " ");
    }
    bool known_error(const Rows& rows) const {
        for (const auto& t : error_texts_)
            if (holds(rows, t)) return true;
        return false;
    }
    bool failing_fault_within(size_t now, size_t span) const {
        for (auto it = schedule_.lower_bound(unsigned(now)); it != schedule_.end() && it->first <= now + span; ++it)
            if (it->second->fails) return true;
        return false;
    }
    bool problem(const std::string& what) {
        problems_.push_back(what);
        return false;
    }
    void lose(const std::string& what) {
        ++data_lost;
        problems_.push_back("data lost: " + what);
    }
    static std::string text_of(const Rows& rows) {
        std::string s;
        for (const auto& r : rows) s += r + "\n";
        return s;
    }

    struct SocketFile {
        std::string path;
        ~SocketFile() {
            if (!path.empty()) unlink(path.c_str());
        }
    };
    const LaunchRecordingSuite& suite_;
    SimProcess& sim_;
    const std::map<unsigned, const Fault*>& schedule_;
    std::string state_;
    SocketFile socket_;
    TmuxSession term_;
    std::vector<std::string> error_texts_;
    std::vector<std::string> problems_;
    int messages_ = 0;
    std::vector<size_t> shown_at_;
};

uint32_t soak_seed() {
    if (const char* s = std::getenv("TELVARA_SOAK_SEED"); s && *s) return uint32_t(std::strtoul(s, nullptr, 10));
    return uint32_t(std::random_device{}());
}

TEST(Soak, TheProgramSurvivesTwoThousandExchangesUnderRandomFaults) {
    const uint32_t seed = soak_seed();
    std::printf("soak: seed %u (TELVARA_SOAK_SEED=%u repeats this run)\n", seed, seed);
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    const std::map<unsigned, const Fault*> schedule = fault_schedule(random);

    LaunchRecordingSuite suite(false);
    const std::string state = suite.suite().suite() + "/relay.state";
    SimProcess sim(suite.com1(), simulator_arguments(schedule, state, seed));
    ASSERT_TRUE(sim.running());
    const auto began = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };

    Soak soak(suite, sim, schedule, state);
    bool going = soak.start();
    int cycle = 0;
    std::uniform_int_distribution<int> half_steps(4, 180);  // 2.0 to 90.0 A in half amperes
    while (going && request_count(sim) < size_t(EXCHANGES) && elapsed() < SOAK_SECONDS) {
        going = ++cycle % WRITE_EVERY == 0 ? soak.write(half_steps(random) * 5) : soak.monitor();
    }
    if (going) going = soak.leave();
    const double seconds = elapsed();

    // The figures, from what went on the line.
    std::vector<Request> all = requests_of(sim);
    int injected = 0, failing = 0, absorbed = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        if (soak.failing(all, k))
            ++failing;
        else if (schedule.count(unsigned(k + 1)) && answered(all[k]))
            ++absorbed;
        if (schedule.count(unsigned(k + 1)) || all[k].lost) ++injected;
    }
    std::printf(
        "soak: %zu exchanges in %.0f s (%d cycles: %d writes verified, %d read back otherwise, %d unknown); "
        "%d faults injected, %d absorbed, %d failed their exchange, %d error messages shown; "
        "%d faults survived; data lost: %d\n",
        all.size(), seconds, cycle, soak.writes_verified, soak.writes_other, soak.writes_unknown, injected, absorbed,
        failing, soak.messages(), going ? injected : 0, soak.data_lost);
    std::fflush(stdout);
    for (const std::string& p : soak.problems()) ADD_FAILURE() << p;
    ASSERT_TRUE(going) << "seed " << seed;
    EXPECT_GE(all.size(), size_t(EXCHANGES)) << "seed " << seed;
    EXPECT_EQ(soak.data_lost, 0) << "seed " << seed;
    if (soak.messages() != failing) {
        std::string seen;
        for (size_t at : soak.shown_at()) {
            auto it = schedule.find(unsigned(at));
            seen += " " + std::to_string(at) + (it == schedule.end() ? "" : ":" + it->second->option);
            if (at >= 1 && at <= all.size()) seen += std::string(":") + all[at - 1].operation + all[at - 1].subcode;
        }
        std::string failed;
        for (size_t k = 0; k < all.size(); ++k)
            if (const Fault* f = soak.failing(all, k))
                failed += " " + std::to_string(k + 1) + ":" + all[k].operation + all[k].subcode + ":" + f->option;
        ADD_FAILURE() << "every exchange a fault failed shows its message, and no other; seed " << seed
                      << "\nerror windows at request counts:" << seen << "\nfailed requests:" << failed;
    }
    EXPECT_GT(soak.writes_verified, 0);
    // The terminal is given back to the launcher: out of the program's screen, the cursor shown.
    EXPECT_EQ(read_file(suite.launch_record()), "kovel.exe\n1234\n4\n" + suite.suite().suite() + "\n");
    EXPECT_EQ(soak.term().pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(soak.term().pane_format("#{cursor_flag}"), "1");
}

}  // namespace
