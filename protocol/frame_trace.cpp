#include "protocol/frame_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/frames.h"

namespace {

// The access-code command's frame: its data are the code.
bool carries_access_code(const uint8_t* frame, size_t length) {
    return length > frame_header::SUBCODE && frame[frame_header::OPERATION] == 'O' &&
           frame[frame_header::SUBCODE] == 'Z';
}

constexpr char HEX[] = "0123456789ABCDEF";

// A wait for the line writes out what is gathered once it holds this much, or once its first line
// is this old: a burst of fast exchanges costs one write per few kilobytes, a slow line is
// traced as it goes.
constexpr size_t WRITE_OUT_BYTES = 4096;
constexpr long long WRITE_OUT_NS = 200'000'000;

long long ns_of(const timespec& t) { return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec; }

// "<seconds>.<microseconds>" of the monotonic clock `t`, the simulator's time base.
size_t put_time(char* out, const timespec& t) {
    char digits[24];
    size_t n = 0;
    unsigned long long s = (unsigned long long)t.tv_sec;
    do {
        digits[n++] = char('0' + s % 10);
        s /= 10;
    } while (s);
    size_t at = 0;
    while (n) out[at++] = digits[--n];
    out[at++] = '.';
    unsigned long us = (unsigned long)(t.tv_nsec / 1000);
    for (int i = 5; i >= 0; --i) {
        out[at + size_t(i)] = char('0' + us % 10);
        us /= 10;
    }
    return at + 6;
}

}  // namespace

FrameTrace::~FrameTrace() { close(); }

bool FrameTrace::open(const std::string& path, std::string* reason) {
    close();
    // No link is followed: a name planted where the trace goes cannot make it overwrite another
    // file. A FIFO or a terminal may read it, so the open must not wait for a reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        if (reason) *reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
        if (reason) *reason = "it is not a file";
        ::close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        if (reason) *reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Writes may wait for a slow reader of a FIFO rather than lose lines.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    attach(fd, true);
    regular_ = S_ISREG(st.st_mode);
    path_ = path;
    return true;
}

void FrameTrace::attach(int fd, bool owns) {
    close();
    fd_ = fd;
    owns_ = owns;
    used_ = 0;
    regular_ = false;
    whole_ = 0;
    failure_.clear();
    failure_told_ = false;
    path_.clear();
}

void FrameTrace::fail(int error) {
    if (failure_.empty()) failure_ = std::strerror(error ? error : EIO);
    // What went out of a line cut short goes again: the file ends with its last whole line.
    if (regular_ && ftruncate(fd_, off_t(whole_)) != 0) {}
    used_ = 0;
    if (owns_) ::close(fd_);
    fd_ = -1;
}

bool FrameTrace::flush() {
    if (fd_ < 0) return false;
    size_t done = 0;
    const long long base = whole_;  // every flush before ended on a whole line
    while (done < used_) {
        ssize_t n = write(fd_, buffer_ + done, used_ - done);
        if (n > 0) {
            // The buffer holds whole lines: those wholly written count.
            const char* end = static_cast<const char*>(memrchr(buffer_ + done, '\n', size_t(n)));
            done += size_t(n);
            if (end) whole_ = base + (end - buffer_) + 1;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full disk, a file size limit or a closed reader: the trace stops, the line goes on.
        fail(n < 0 ? errno : ENOSPC);
        return false;
    }
    used_ = 0;
    return true;
}

void FrameTrace::close() {
    if (fd_ < 0) return;
    if (!flush()) return;
    // A file system may tell only now that the data could not be kept.
    if (owns_ && ::close(fd_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
    fd_ = -1;
}

void FrameTrace::append(const char* text, size_t length) {
    if (used_ + length > BUFFER && !flush()) return;
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
}

void FrameTrace::line(const char* tag, const uint8_t* bytes, size_t length, const char* note) {
    if (fd_ < 0) return;
    // The longest line: the time, a tag, a whole frame and a note.
    char text[40 + 3 * FRAME_MAX + 64];
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (used_ == 0) first_ns_ = ns_of(now);
    size_t at = put_time(text, now);
    text[at++] = ' ';
    for (const char* c = tag; *c; ++c) text[at++] = *c;
    if (length > FRAME_MAX) length = FRAME_MAX;
    size_t secret = bytes && carries_access_code(bytes, length) ? FRAME_HEADER : length;
    for (size_t i = 0; i < length; ++i) {
        text[at++] = ' ';
        if (i >= secret) {
            text[at++] = '*';
            text[at++] = '*';
        } else {
            text[at++] = HEX[bytes[i] >> 4];
            text[at++] = HEX[bytes[i] & 0x0F];
        }
    }
    if (note && *note) {
        text[at++] = ' ';
        for (const char* c = note; *c && at < sizeof text - 1; ++c) text[at++] = *c;
    }
    text[at++] = '\n';
    append(text, at);
}

void FrameTrace::sent(const uint8_t* frame, size_t length) { line("TX", frame, length, nullptr); }
void FrameTrace::received(const uint8_t* frame, size_t length) { line("RX", frame, length, nullptr); }
void FrameTrace::damaged(const uint8_t* bytes, size_t length, const char* reason) {
    line("BAD", bytes, length, reason);
}
void FrameTrace::noise(const uint8_t* bytes, size_t length) { line("NOISE", bytes, length, nullptr); }
void FrameTrace::echo() { line("ECHO", nullptr, 0, "skipped"); }
void FrameTrace::stale() { line("STALE", nullptr, 0, "skipped"); }
void FrameTrace::timeout() { line("TIMEOUT", nullptr, 0, nullptr); }

void FrameTrace::retry(bool repeat, unsigned failures, unsigned limit) {
    char note[40];
    char* at = note;
    for (const char* c = repeat ? "repeat " : "wait "; *c; ++c) *at++ = *c;
    auto put = [&at](unsigned v) {
        char d[12];
        size_t n = 0;
        do {
            d[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n) *at++ = d[--n];
    };
    put(failures);
    *at++ = '/';
    put(limit);
    *at = '\0';
    line("RETRY", nullptr, 0, note);
}

void FrameTrace::idle() {
    if (used_ == 0) return;
    timespec now{};
    if (used_ < WRITE_OUT_BYTES) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (ns_of(now) - first_ns_ < WRITE_OUT_NS) return;
    }
    flush();
}
