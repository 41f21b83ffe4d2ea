#pragma once
// Signals of a run, full-screen or from a shell: the program's terminal given back on every way
// out, and a wake for whoever waits (the key waits, and telvara-cli's waits between exchanges).
//
// Termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and every other signal whose default
// action ends the process without a crash: SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
// SIGPWR, SIGSTKFLT, SIGXCPU and the real-time signals) only note that the run must end: every
// key wait acts on it within a tick (the terminal is given back, then the process ends by the
// same signal). A second one before the run got to the first ends the run at once, with the
// terminal given back. SIGWINCH notes a resize. Both wake whoever waits on wake_descriptor().
//
// SIGTSTP (Ctrl+Z) gives the terminal back as a crash does (the prepared reset and the modes the
// terminal had at installation), then stops the process. SIGCONT (after `fg`, or a stop by
// SIGSTOP) notes that the run goes on and wakes the waiter, which sets the terminal's modes again
// and draws the whole screen.
//
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) write the prepared
// terminal reset and end by the signal.
//
// SIGPIPE and SIGXFSZ end nothing: the write that caused them fails with its error (a print
// spooler that went away, a file size limit) and the run reports that failure.
//
// On every way out by a signal the terminal's line modes are set back to those it had when the
// handlers were installed.
#include <string_view>

struct termios;

namespace os {

// Installs the handlers and notes the terminal's modes (of standard input, when it is one); later
// calls do nothing. False when the wake pipe cannot be made.
bool install_signal_handlers();

// A descriptor that becomes readable when a signal above arrives (-1 before installation).
int wake_descriptor();
// Empties it, once the waiter has looked at the flags.
void drain_wake();

// The termination signal that arrived, or 0.
int termination_signal();
// True once after each resize of the terminal.
bool take_resize();
// True once after the process was continued from a stop.
bool take_continued();

// What a crash or a repeated termination signal gives the terminal: `bytes` written to `fd`
// (attributes off, cursor shown, modes left) and, when `modes` is given, those terminal modes
// set again on `fd`. Bytes past 255 are cut.
void set_crash_restore(int fd, std::string_view bytes, const termios* modes);
// The terminal is already given back: a crash then writes nothing (the modes noted at
// installation are still set again).
void clear_crash_restore();

// A function run when a termination signal ends the run, after the terminal is given back and
// before the process ends (e.g. to close the serial link). Crash signals do not run it: the
// program's state is not to be trusted then, and the system closes what the process holds.
void set_exit_hook(void (*hook)());

// Runs the exit hook and ends the process by `sig` with its default action, so that the exit
// status tells the signal.
[[noreturn]] void end_by_signal(int sig);

}  // namespace os
