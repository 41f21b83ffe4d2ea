/*
 * Opens the line to a relay, finds out which relay answers, and turns failures on the way into
 * Failure exceptions with an exit status and a sentence. open_session runs open_line and then
 * identify_relay; several relays on one line need open_line once and identify_relay for each. The
 * session owns the link, the trace, the engine and the journal, while the engine and the channel
 * hold plain pointers to them, so the order of setting and clearing those pointers matters. Failed
 * exchanges pass through exchange_failure, which asks about Ctrl+C before it looks at the result.
 */
#include "cli/relay_session.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "link/port_spec.h"
#include "message_names.h"
#include "os/signals.h"
#include "protocol/failure_messages.h"
#include "protocol/operations.h"

namespace cli {

namespace {

// The test for empty is needed: find_first_not_of gives npos for an empty string too, which would
// then count as a number.
bool all_digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

bool InterruptWatch::stop_asked() { return interrupted(); }

bool interrupted() { return os::termination_signal() != 0; }

Failure interruption(const std::string& outcome) {
    return Failure{EXIT_INTERRUPTED, message(msg::INTERRUPTED) + (outcome.empty() ? "" : ": " + outcome)};
}

// The engine keeps the address of a member of this session, so a session has to stay where it was
// built.
RelaySession::RelaySession() { engine->observer = &interrupt; }

RelaySession::~RelaySession() {
    close_link(link);
    // The engine's port points into the link just closed, so it is cleared before anything else
    // can use it.
    engine->port = nullptr;
    std::string told = close_trace(*this);
    if (!told.empty()) {
        // Flushed first so that output already written stands before this line when both streams
        // go to one terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "telvara-cli: %s\n", told.c_str());
        if (env) env->trace_failed = true;
    }
}

std::string close_trace(RelaySession& session) {
    // The engine lets go of the trace before it closes. The failure is read after the close, so
    // that one met while closing is told as well.
    session.engine->trace = nullptr;
    session.trace.close();
    if (session.trace.failure().empty() || !session.trace.take_failure_news()) return {};
    return message(msg::TRACE_FAILED) + ": " + shown(session.trace.path()) + ": " + shown(session.trace.failure());
}

std::string result_text(uint16_t result) {
    return message(result == RESULT_NOT_JOURNALLED ? msg::NOT_JOURNALLED : relay_error_message(result));
}

int result_status(uint16_t result) {
    // The codes with a status of their own are picked out before the range test. What is left is
    // the relay's refusal between 1 and RESULT_LINK - 1, and a line fault otherwise.
    if (result == RESULT_NOT_JOURNALLED) return EXIT_JOURNAL;
    if (result == RESULT_LINK + LINK_CLOSED) return EXIT_SERVER_CLOSED;
    if (result == RESULT_INCOMPLETE) return EXIT_INCOMPLETE;
    return result > 0 && result < RESULT_LINK ? EXIT_REFUSED : EXIT_LINE;
}

void open_line(RelaySession& session, Environment& env, const CommonOptions& options) {
    uint16_t speed = uint16_t(options.speed > 0 ? options.speed : env.config.line_speed);
    uint16_t stop_bits = uint16_t(options.stop_bits > 0 ? options.stop_bits : env.config.stop_bits);
    // Ctrl+C from here on stops the exchange at hand at a frame boundary, and the subcommand says
    // what became of its work.
    os::install_signal_handlers();
    // The configured number becomes text here, so both sources take the same path below: 2 in the
    // configuration gives "2", and the journal names it "COM2".
    std::string port = options.port.empty() ? std::to_string(env.config.port_number) : options.port;
    session.port_spec = port;
    // A device path is the user's, taken from where the program started; a port number or a
    // device server is named as it stands.
    bool as_given = all_digits(port) || serial::is_tcp_spec(port);
    LinkOpenError error = open_link_spec(session.link, as_given ? port : user_path(env, port), speed, stop_bits);
    session.port_name = session.link.device.empty() ? port : session.link.device;
    session.journal_line.program = "telvara-cli";
    session.journal_line.port = all_digits(port) ? "COM" + port : port;
    session.journal_line.device = link_device_meant(session.link);
    session.journal_line.speed = speed;
    if (error != LinkOpenError::none) {
        // The reason in the configured language, as the screens give it.
        std::string reason = message(link_open_error_message(error));
        if (error == LinkOpenError::no_permission) reason += " (" + message(msg::DIALOUT_HINT) + ")";
        throw Failure{EXIT_LINE, message(msg::NO_COMMUNICATION) + ": " + shown(session.port_name) + ": " + reason};
    }
    // The link keeps ownership of the port; the engine only borrows it until the destructor.
    session.engine->port = session.link.port.get();
    // A line just opened may still carry the tail of a reply to a run before this one (stopped by
    // Ctrl+C on a slow line): the first request waits for it to fall quiet.
    session.engine->unsettled = true;
    if (!options.trace.empty()) {
        std::string reason;
        if (is_standard_output(options.trace))
            session.trace.attach(STDOUT_FILENO, false);
        else if (!session.trace.open(user_path(env, options.trace), &reason))
            throw Failure{EXIT_FILE, shown(options.trace) + ": " + shown(reason)};
        // Reached only when a trace was asked for and opened. The destructor therefore has an env
        // to tell only in a session with a trace.
        session.engine->trace = &session.trace;
        session.env = &env;
    }
}

void identify_relay(RelaySession& session, Environment& env, int relay) {
    // The number and the engine must be on the channel before read_group, which already talks to
    // this relay.
    session.relay_number = uint16_t(relay);
    session.line.engine = session.engine.get();
    session.line.unit = session.relay_number;

    GroupRecord* d = find_group('D', '*');
    if (!d) throw Failure{EXIT_FILE, "no identification group in the catalogue"};
    read_group(session, *d);
    // The buffer has 25 bytes and starts zeroed, so copying 24 leaves a terminator.
    std::memcpy(session.identification, d->items[0].value, 24);
    session.model_position = match_identification(env.models.names, session.identification, session.model);
    if (session.model_position == 0)
        throw Failure{EXIT_REFUSED,
                      shown(relay_model_name(session.identification)) + ": " + message(msg::MODEL_NOT_IN_DATABASE)};
    if (read_menu_selection(env.database, env.models, session.model_position, session.selection) !=
        SelectionFailure::none)
        throw Failure{EXIT_FILE, message(msg::NO_MEMORY)};
    // A copy is filled in, so the session's own line stays free of relay details for the next
    // relay.
    JournalLine line = session.journal_line;
    line.relay = relay;
    line.model = session.model;
    line.identification = cp437_text(std::string(session.identification, strnlen(session.identification, 24)));
    // Assigning a new journal destroys the one of the relay before; the channel must not point at
    // it meanwhile.
    session.line.journal = nullptr;
    session.journal = std::make_unique<RelayJournal>(journal::journal_directory(env.suite_dir), std::move(line));
    session.line.journal = session.journal.get();
}

void open_session(RelaySession& session, Environment& env, const CommonOptions& options) {
    // Checked before the port is opened, so a wrong number leaves the line untouched.
    if (options.relay < 1 || options.relay > 255) throw Failure{EXIT_USAGE, "--relay N (1 to 255) is needed"};
    open_line(session, env, options);
    identify_relay(session, env, options.relay);
    if (options.verbose)
        std::fprintf(stderr, "telvara-cli: %s, %s %d: %s\n", shown(session.port_name).c_str(),
                     message(msg::CLI_RELAY).c_str(), options.relay, shown(session.model).c_str());
}

std::vector<GroupRecord*> offered_groups(const MenuSelection& selection, char menu_kind) {
    std::vector<GroupRecord*> groups;
    // An entry counts in either case of the letter: 'A' is 65, and adding 32 gives 'a'. Entries
    // whose group is not found are skipped.
    for (const SelectionEntry& e : selection.entries)
        if (e.menu_kind == menu_kind || e.menu_kind == menu_kind + ('a' - 'A'))
            if (GroupRecord* g = find_group(e.group_code, e.variant)) groups.push_back(g);
    return groups;
}

std::vector<GroupRecord*> chosen_groups(const std::vector<GroupRecord*>& offered,
                                        const std::vector<std::string>& codes) {
    if (codes.empty()) return offered;
    std::vector<GroupRecord*> chosen;
    // The result follows the order of the codes, each group once: C, A, C gives C, A. A code
    // longer than one character matches nothing.
    for (const std::string& code : codes) {
        GroupRecord* found = nullptr;
        for (GroupRecord* g : offered)
            if (code.size() == 1 && g->code == code[0]) found = g;
        if (!found) throw Failure{EXIT_USAGE, "--group " + shown(code) + ": " + message(msg::CLI_NO_SUCH_GROUP)};
        bool twice = false;
        for (GroupRecord* g : chosen) twice |= g == found;
        if (!twice) chosen.push_back(found);
    }
    return chosen;
}

Failure exchange_failure(const GroupRecord& group, uint16_t result) {
    if (interrupted() || result == RESULT_STOPPED) return interruption();
    return Failure{result_status(result), device_message(group.title) + ": " + result_text(result)};
}

void read_group(RelaySession& session, GroupRecord& group) {
    uint16_t result = exchange_group(session.line, group, 'L');
    if (result != RESULT_OK) throw exchange_failure(group, result);
}

std::string line_tag(const std::string& port_spec) {
    std::string tag;
    if (all_digits(port_spec))
        tag = "COM" + port_spec;
    else if (port_spec.rfind("tcp:", 0) == 0)
        tag = port_spec;
    else
        tag = port_spec.substr(port_spec.find_last_of('/') == std::string::npos ? 0 : port_spec.find_last_of('/') + 1);
    // The cast matters, as isalnum is undefined for negative char values. "/dev/ttyS0" has become
    // "ttyS0" by now; a path ending in '/' leaves nothing and is named "line".
    for (char& c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '-';
    return tag.empty() ? "line" : tag;
}

}  // namespace cli
