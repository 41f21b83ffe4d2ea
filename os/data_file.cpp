#include "os/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "os/paths.h"

namespace os {
namespace {

constexpr size_t NO_LIMIT = size_t(-1);

// Closes the descriptor unless it has been handed on.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

struct Checked {
    FileFault fault = FileFault::none;
    int system_error = 0;
    uint64_t size = 0;
};

// Opens without blocking (a FIFO with no writer would hold open() for ever), then makes sure
// that what was opened is a regular file no larger than `max_size` before any byte is read.
Checked open_checked(std::string_view dos_path, size_t max_size, Descriptor& d) {
    Checked c;
    std::string path = resolve_path(dos_path);
    do {
        d.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (d.fd < 0 && errno == EINTR);
    if (d.fd < 0) {
        c.system_error = errno;
        c.fault = (errno == ENOENT || errno == ENOTDIR) ? FileFault::missing : FileFault::cannot_open;
        return c;
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) {
        c.system_error = errno;
        c.fault = FileFault::cannot_open;
        return c;
    }
    if (!S_ISREG(st.st_mode)) {
        c.fault = FileFault::not_regular;
        return c;
    }
    c.size = uint64_t(st.st_size);
    if (max_size != NO_LIMIT && c.size > max_size) {
        c.fault = FileFault::too_large;
        return c;
    }
    // Reads of a regular file block in the ordinary way again.
    int flags = ::fcntl(d.fd, F_GETFL);
    if (flags < 0 || ::fcntl(d.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        c.system_error = errno;
        c.fault = FileFault::cannot_open;
    }
    return c;
}

// Reads up to `limit` bytes into `out` (which already has room for `expected`); stops at the end
// of the file. False with errno set when a read fails.
bool read_up_to(int fd, size_t limit, size_t expected, std::vector<unsigned char>& out) {
    out.resize(std::min(limit, std::max<size_t>(expected, 1)));
    size_t got = 0;
    while (got < limit) {
        if (got == out.size()) out.resize(std::min(limit, out.size() * 2));
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    return true;
}

FileBytes read_checked(std::string_view dos_path, size_t max_size, bool whole) {
    FileBytes r;
    Descriptor d;
    Checked c = open_checked(dos_path, whole ? max_size : NO_LIMIT, d);
    if (c.fault != FileFault::none) {
        r.fault = c.fault;
        r.system_error = c.system_error;
        return r;
    }
    // One byte more than allowed tells a file that grew since it was looked at.
    size_t limit = whole ? (max_size == NO_LIMIT ? NO_LIMIT : max_size + 1) : max_size;
    size_t expected = size_t(std::min<uint64_t>(c.size, limit));
    try {
        if (!read_up_to(d.fd, limit, expected, r.bytes)) {
            r.system_error = errno;
            r.fault = FileFault::read_failed;
            r.bytes.clear();
            return r;
        }
    } catch (const std::bad_alloc&) {
        r.bytes = {};
        r.fault = FileFault::no_memory;
        return r;
    }
    if (whole && r.bytes.size() > max_size) {
        r.bytes = {};
        r.fault = FileFault::too_large;
    }
    return r;
}

}  // namespace

FileBytes read_data_file(std::string_view dos_path, size_t max_size) { return read_checked(dos_path, max_size, true); }

FileBytes read_data_file_start(std::string_view dos_path, size_t size) { return read_checked(dos_path, size, false); }

OpenedFile open_data_file(std::string_view dos_path, size_t max_size) {
    OpenedFile r;
    Descriptor d;
    Checked c = open_checked(dos_path, max_size, d);
    r.fault = c.fault;
    r.system_error = c.system_error;
    if (c.fault != FileFault::none) return r;
    r.file = ::fdopen(d.fd, "rb");
    if (!r.file) {
        r.system_error = errno;
        r.fault = FileFault::cannot_open;
        return r;
    }
    d.release();
    return r;
}

std::string file_fault_text(FileFault fault, int system_error) {
    switch (fault) {
    case FileFault::none: return "no fault";
    case FileFault::missing:
    case FileFault::cannot_open:
    case FileFault::read_failed: return std::strerror(system_error ? system_error : EIO);
    case FileFault::not_regular: return "not a regular file";
    case FileFault::too_large: return "file too large for its format";
    case FileFault::no_memory: return std::strerror(ENOMEM);
    }
    return "unknown fault";
}

}  // namespace os
