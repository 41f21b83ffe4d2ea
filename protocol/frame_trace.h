#pragma once
// A trace of one line's exchanges: every frame the engine sends and receives, with the time and
// direction, in hexadecimal, and the engine's events, one line each, in the simulator's log form
// so that the two can be laid side by side:
//
//   <monotonic seconds, 6 decimals> <TAG> [<hex bytes separated by blanks>] [<note>]
//
//   TX       a frame sent (a repeat request and a confirmation echo included)
//   RX       a sound frame received, the relay's refusals included
//   BAD      bytes of a frame that failed: "header-check", "data-check" or "incomplete"
//   NOISE    bytes thrown away while waiting for a frame's start byte
//   ECHO     the frame just received is the request handed back by a two-wire line: skipped
//   STALE    the frame just received does not answer the request (another relay's, another
//            operation's, items not asked for): a reply left over from an earlier exchange, skipped
//   TIMEOUT  no start byte came within the silence budget
//   RETRY    the engine asks again ("repeat", the repeat request follows) or waits again
//            ("wait"), after F failed tries of the L it allows: "RETRY repeat F/L"
//
// The access code never appears in the clear: the data bytes of an access-code frame (operation
// 'O', command 'Z') and their check are written as "**".
//
// Lines are gathered in a buffer and written out when it fills, when the engine is about to wait
// for the line (the relay busy with the frame just sent) and 4 KiB are gathered or the first of
// them is 0.2 s old, and on flush() and close(): the cost stays well below that of the exchange.
// What the last exchange before a pause traced is written out by the next wait, flush or close.
#include <cstddef>
#include <cstdint>
#include <string>

class FrameTrace {
public:
    FrameTrace() = default;
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // Opens `path` for the trace, replacing what it held (a new file is made 0600: a trace holds
    // the relay's settings). A symbolic link is refused; a FIFO or a terminal device may take
    // the trace. False with the reason in words when it cannot be opened.
    bool open(const std::string& path, std::string* reason = nullptr);
    // Traces to an open descriptor (the error output, a pipe of a test); closed with the trace
    // when `owns`.
    void attach(int fd, bool owns);
    bool is_open() const { return fd_ >= 0; }
    // Writes out what is gathered; false when a write failed (the trace then stops).
    bool flush();
    // Writes out what is gathered and closes the file. Idempotent.
    void close();

    // A trace that could not be written (a full disk, /dev/full, a reader gone, a file size
    // limit, a close that failed) stops and keeps the reason, in the system's words; empty while
    // every write went out. A regular file is cut back to its last whole line, so what was
    // written stays whole.
    const std::string& failure() const { return failure_; }
    // True once, the first time it is asked after the trace failed: for telling it as it happens.
    bool take_failure_news() {
        if (failure_.empty() || failure_told_) return false;
        failure_told_ = true;
        return true;
    }
    // The path open() was given (empty for attach()).
    const std::string& path() const { return path_; }

    // What the engine tells it (protocol/frames.cpp).
    void sent(const uint8_t* frame, size_t length);
    void received(const uint8_t* frame, size_t length);
    void damaged(const uint8_t* bytes, size_t length, const char* reason);
    void noise(const uint8_t* bytes, size_t length);
    void echo();
    void stale();
    void timeout();
    void retry(bool repeat, unsigned failures, unsigned limit);
    // The engine is about to wait for the line: a good moment to write out (see above).
    void idle();

private:
    void line(const char* tag, const uint8_t* bytes, size_t length, const char* note);
    void append(const char* text, size_t length);

    static constexpr size_t BUFFER = 16384;
    // Stops the trace after a failed write or close with errno `error`.
    void fail(int error);

    int fd_ = -1;
    bool owns_ = false;
    bool regular_ = false;  // a regular file: a failure cuts it back to whole lines
    long long whole_ = 0;   // bytes of whole lines written to it
    std::string failure_;
    bool failure_told_ = false;
    std::string path_;
    size_t used_ = 0;
    long long first_ns_ = 0;  // monotonic time of the first line gathered
    char buffer_[BUFFER];
};
