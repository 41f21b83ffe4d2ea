#include "app/terminal_entry.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/first_run.h"
#include "app/program_usage.h"
#include "app/run_module.h"
#include "app/run_state.h"
#include "app/start_trace.h"
#include "kit/terminal.h"
#include "link/relay_link.h"
#include "os/launcher.h"
#include "os/signals.h"
#include "os/terminal_key.h"
#include "text/shown_text.h"

namespace {

// Exit statuses of their own (the README lists every status of the program).
constexpr int EXIT_TERMINAL_TYPE = 3;  // the terminal's type is unset, unknown or cannot run a full screen
constexpr int EXIT_NO_TERMINAL = 4;    // standard input or output is not a terminal

// The program cannot run on this terminal: it says why, lets the user read it, and hands back to
// the launcher the way every run ends. The status tells the fault when there is no launcher.
int cannot_run_here(const char* program, const kit::TerminalCheck& check, const std::string& first,
                    const std::string& second) {
    const char* name = std::strrchr(program, '/');
    // The message escapes what it quotes of TERM itself; the program's name is escaped here.
    std::fprintf(stderr, "%s: %s\n", text::terminal_text(name ? name + 1 : program).c_str(), check.message.c_str());
    if (check.fault != kit::TerminalFault::not_a_terminal && isatty(STDERR_FILENO)) {
        std::fputs("Press a key to go on.\n", stderr);
        std::fflush(stderr);
        os::wait_terminal_key();
    }
    if (chdir("..") != 0) {}
    os::start_launcher(first, second);
    return check.fault == kit::TerminalFault::not_a_terminal ? EXIT_NO_TERMINAL : EXIT_TERMINAL_TYPE;
}

// The run of this process. The exit hook of a termination signal reaches it here, as a signal
// can end the run from any key wait.
RunState* the_run = nullptr;
}  // namespace

int run_in_terminal(int argc, char** argv) {
    // Started by hand with one question rather than by the launcher with its two arguments.
    if (argc == 2 && print_program_usage(argv[1], stdout)) return 0;
    RunState run;
    if (argc < 3) return run_module(run, argc, argv, nullptr);
    // Started where there is no suite: what is missing and how to make one, before the terminal
    // is taken.
    std::vector<std::string> missing = missing_suite_lines();
    for (size_t i = 0; i < missing.size(); ++i)
        std::fprintf(stderr, "%s%s\n", i == 0 ? "telvara: " : "", missing[i].c_str());
    if (!missing.empty()) return EXIT_NO_SUITE;
    the_run = &run;
    // First of all: every key wait from here on ends on a termination signal, and every way out
    // by a signal gives the terminal its modes back.
    os::install_signal_handlers();
    // A termination signal ends the run from any key wait: the line is closed on the way out too,
    // and the trace written out whole.
    os::set_exit_hook([] {
        if (the_run) close_link(the_run->link);
        if (the_run) end_trace(*the_run);
    });
    kit::TerminalCheck check = kit::check_terminal();
    if (check.fault != kit::TerminalFault::none) return cannot_run_here(argv[0], check, argv[1], argv[2]);
    auto terminal = kit::make_terminal_backend();
    if (!terminal) {
        check.fault = kit::TerminalFault::incapable_type;
        check.message = "the terminal could not be set up for a full screen.\nCheck TERM and the terminal.";
        return cannot_run_here(argv[0], check, argv[1], argv[2]);
    }
    return run_module(run, argc, argv, terminal.get());
}
