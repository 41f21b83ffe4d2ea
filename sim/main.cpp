// telvara-sim: plays one KVX relay on a pseudo-terminal or on standard input and output.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "curves.h"
#include "drop.h"
#include "faults.h"
#include "frames.h"
#include "information.h"
#include "line.h"
#include "pty_link.h"
#include "relay_state.h"
#include "server.h"
#include "state_out.h"
#include "telvara_version.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;
int wake_pipe[2] = {-1, -1};

// Raises the flag first and then writes a byte to the pipe, so a poll() woken by that byte already
// finds the flag set. write() is among the calls permitted in a signal handler.
void on_stop_signal(int) {
    stop_requested = 1;
    if (wake_pipe[1] >= 0) {
        char c = 0;
        ssize_t ignored = write(wake_pipe[1], &c, 1);
        (void)ignored;
    }
}

const char USAGE[] =
    "usage: telvara-sim (--pty LINK | --stdio) [--model NAME] [--identification TEXT] [--relay N[,N...]]\n"
    "                   [--log FILE] [--baud N] [--fault SPEC]... [--split N] [--no-drift] [--seed N]\n"
    "                   [--records N] [--store-off ITEM]\n"
    "                   [--curve-group CODE[:TEXT:TABLE]] [--curve-out FILE] [--command CODE[=STATUS]]...\n"
    "                   [--state-out FILE]\n"
    "       telvara-sim --help | --version\n"
    "faults: silence bad-header bad-data echo noise class=0xHH status=N confirm wrong-mask short-mask cut,\n"
    "        each optionally KIND@N[,N...] for the Nth requests only\n";

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "telvara-sim: %s\n%s", message.c_str(), USAGE);
    std::exit(2);
}

long number_option(const char* name, const char* text, long low, long high) {
    // strtol reports overflow only through errno and does not clear an old value there, so it is
    // reset first. The end pointer catches trailing text: "12x" stops at the x and is refused, as
    // is an empty text.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *text == '\0' || *end != '\0' || value < low || value > high)
        usage_error(std::string(name) + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", not '" + text + "'");
    return value;
}

// "--relay 1" or, for the relays of one multi-drop line, "--relay 1,2,5": distinct numbers.
std::vector<std::uint8_t> relay_numbers(const char* text) {
    std::vector<std::uint8_t> relays;
    std::string list = text;
    size_t at = 0;
    for (;;) {
        size_t comma = list.find(',', at);
        // For "1,2,5" the pieces start at 0, 2 and 4. An empty piece, as in "1,,2" or after a
        // final comma, reaches number_option() as empty text and ends the program.
        std::string one = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        auto relay = std::uint8_t(number_option("--relay", one.c_str(), 0, 255));
        for (std::uint8_t r : relays)
            if (r == relay) usage_error("--relay names relay " + one + " twice");
        relays.push_back(relay);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return relays;
}

}  // namespace

// Works in three stages: the options are read in full, the line and its relays are set up, then
// received bytes are cut into frames and handed to the server until the loop ends. Exit status is
// 2 for bad usage, 1 when setup fails or the pseudo-terminal is lost, otherwise 0.
int main(int argc, char** argv) {
    std::string pty_link, log_path, model = "KVX1201A", identification;
    bool use_stdio = false, have_identification = false, drift = true;
    long baud = 0;
    long records = -1;   // --records: events and fault reports held
    int store_off = -1;  // --store-off: the "P" item stored one step off what is sent
    sim::ServerOptions options;
    sim::CurveSupport curves;
    std::vector<std::uint8_t> relays = {options.relay};

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the option's argument and moves i past it, so an option must call it only once.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--pty")
            pty_link = value();
        else if (arg == "--stdio")
            use_stdio = true;
        else if (arg == "--model")
            model = value();
        else if (arg == "--identification") {
            identification = value();
            have_identification = true;
        } else if (arg == "--relay")
            relays = relay_numbers(value());
        else if (arg == "--log")
            log_path = value();
        else if (arg == "--baud")
            baud = number_option("--baud", value(), 1, 4000000);
        else if (arg == "--split")
            options.split = int(number_option("--split", value(), 1, 255));
        else if (arg == "--records")
            records = number_option("--records", value(), 0, sim::InformationRecords::MAX_EVENTS);
        else if (arg == "--no-drift")
            drift = false;
        else if (arg == "--store-off")
            store_off = int(number_option("--store-off", value(), 0, 16));
        else if (arg == "--seed")
            options.seed = std::uint32_t(number_option("--seed", value(), 0, 4294967295L));
        else if (arg == "--fault") {
            sim::Fault fault;
            std::string error;
            if (!sim::parse_fault(value(), fault, error)) usage_error(error);
            options.faults.push_back(fault);
        } else if (arg == "--curve-group" || arg == "--command") {
            std::string error;
            bool ok = arg == "--command" ? curves.add_command(value(), error) : curves.add_curve_group(value(), error);
            if (!ok) usage_error(error);
            // From here on a non-null pointer means curve support was asked for; each relay later
            // gets its own copy, and its pointer is set to that.
            options.curves = &curves;
        } else if (arg == "--state-out") {
            options.state_out = value();
        } else if (arg == "--curve-out") {
            curves.set_output(value());
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("telvara-sim %s\n", TELVARA_VERSION);
            return 0;
        } else
            usage_error("unknown option '" + arg + "'");
    }
    // Both sides are true when both were given and false when neither was, so equality is the
    // error in either case. An empty LINK counts as not given.
    if (use_stdio == !pty_link.empty()) usage_error("give exactly one of --pty LINK and --stdio");
    // Done after the loop so that --model counts wherever it stands among the options.
    if (!have_identification) identification = sim::identification_for_model(model);

    sim::FrameLog log;
    if (!log_path.empty() && !log.open(log_path)) {
        std::fprintf(stderr, "telvara-sim: cannot open the log %s: %s\n", log_path.c_str(), std::strerror(errno));
        return 1;
    }

    // The pipe must exist before the handlers are installed, since the handler writes to it.
    if (pipe(wake_pipe) != 0) {
        std::perror("telvara-sim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a paced send wakes up and stops
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Writing to a reader that has gone then fails with an error, which send() returns as false,
    // instead of killing the process.
    signal(SIGPIPE, SIG_IGN);

    int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO, slave_fd = -1;
    sim::PtyLink link;
    if (!use_stdio) {
        int master_fd = -1;
        std::string slave_path, error;
        if (!sim::open_pty(master_fd, slave_fd, slave_path, error) || !link.make(pty_link, slave_path, error)) {
            std::fprintf(stderr, "telvara-sim: %s\n", error.c_str());
            return 1;
        }
        in_fd = out_fd = master_fd;
        // Standard output carries no frames in this mode, so it tells the caller the slave's path;
        // the flush gets it out even into a pipe, where output is buffered.
        std::printf("%s\n", slave_path.c_str());
        std::fflush(stdout);
    }

    sim::Line line(in_fd, out_fd, baud, &stop_requested, wake_pipe[0]);
    // The simulator keeps the slave open itself, so that the program may close and open it
    // again without the master seeing a hang-up.
    if (slave_fd >= 0) line.set_slave(slave_fd);
    // Each relay of the line holds its own groups, records and curve, and counts its own requests
    // for the faults.
    struct Relay {
        std::unique_ptr<sim::RelayState> state;
        std::unique_ptr<sim::InformationRecords> information;
        std::unique_ptr<sim::CurveSupport> curves;
    };
    // Declared before the server, so it is destroyed after it: the servers are given references
    // and pointers to these objects. Moving a Relay moves only its unique_ptrs, so the addresses
    // already handed out stay valid as the vector grows.
    std::vector<Relay> held;
    sim::Drop server(line, log);
    for (std::uint8_t number : relays) {
        Relay relay;
        sim::ServerOptions own = options;
        own.relay = number;
        own.multi_drop = relays.size() > 1;
        // --state-out follows the first relay of the line.
        if (!held.empty()) own.state_out.clear();
        // -1 means the option was absent, while --records 0 still gives the relay an information
        // object, built for 0 events.
        if (records >= 0) {
            relay.information = std::make_unique<sim::InformationRecords>(int(records));
            own.records = relay.information.get();
        }
        if (options.curves) {
            relay.curves = std::make_unique<sim::CurveSupport>(curves);
            own.curves = relay.curves.get();
        }
        // Every relay starts from the same seed, so with drift on, relays read in the same pattern
        // drift alike.
        relay.state = std::make_unique<sim::RelayState>(identification, drift, options.seed);
        // With the option absent this is -1, which matches no item slot.
        relay.state->store_off(store_off);
        server.add(std::make_unique<sim::Server>(line, log, *relay.state, own));
        held.push_back(std::move(relay));
    }
    sim::write_settings_state(options.state_out, *held.front().state);
    sim::FrameReader reader;

    // A frame that stops arriving half-way is given up after this long without a byte.
    constexpr int INCOMPLETE_MS = 1000;
    int status = 0;
    while (!stop_requested) {
        sim::Bytes bytes;
        auto wait = line.receive(bytes, reader.partial() ? INCOMPLETE_MS : -1);
        if (wait == sim::Line::Wait::STOP) break;
        if (wait == sim::Line::Wait::CLOSED) {
            // End of input is the normal finish on standard input, but losing the pseudo-terminal
            // is a failure.
            if (!use_stdio) status = 1;
            break;
        }
        if (wait == sim::Line::Wait::TIMEOUT) {
            if (auto dropped = reader.drop_partial()) server.on_damaged(*dropped);
            continue;
        }
        reader.feed(bytes.data(), bytes.size());
        // One read may complete several frames, so the reader is emptied before the next wait,
        // unless a handler returns false.
        bool going = true;
        while (going) {
            auto event = reader.next();
            if (!event) break;
            going = event->kind == sim::FrameReader::Event::FRAME ? server.on_frame(event->frame)
                                                                  : server.on_damaged(*event);
        }
        // On a pseudo-terminal a false result leaves the loop waiting for more bytes; on standard
        // input and output it ends the run with status 0.
        if (!going && !stop_requested && use_stdio) break;
    }

    link.remove();
    return status;
}
