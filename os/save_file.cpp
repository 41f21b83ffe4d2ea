#include "os/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/paths.h"

namespace os {
namespace {

SaveOutcome fault(SaveFault f, int system_error = 0) { return SaveOutcome{f, system_error}; }

bool is_permission_error(int e) { return e == EACCES || e == EPERM || e == EROFS; }

// What stands at the target before the save: nothing, or a regular file whose bits, owner and
// group the new file takes.
struct Target {
    std::string path;  // the name to rename over
    bool exists = false;
    struct stat st{};
};

SaveOutcome examine(const std::string& named, Target& t, SaveMode mode) {
    t.path = named;
    // lstat: a symbolic link is not followed. Where it points is not the program's to decide (a
    // link to /proc/self/fd/1 would name whatever the output goes to), so it is refused as every
    // other name that is no regular file, and stays as it is.
    if (::lstat(named.c_str(), &t.st) != 0) {
        if (errno == ENOENT) return {};
        return fault(is_permission_error(errno) ? SaveFault::not_writable : SaveFault::cannot_create, errno);
    }
    if (mode == SaveMode::new_only) return fault(SaveFault::exists, EEXIST);
    if (!S_ISREG(t.st.st_mode)) return fault(SaveFault::not_regular);
    t.exists = true;
    // The permission of the user the program runs as, not of the one who started it.
    if (::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0) return fault(SaveFault::not_writable, errno);
    return {};
}

// True when what stands at `path` now may still be replaced: nothing, or a regular file.
bool still_replaceable(const Target& t) {
    struct stat now{};
    if (::lstat(t.path.c_str(), &now) != 0) return errno == ENOENT;
    return S_ISREG(now.st_mode);
}

bool write_all(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The new file's permission bits: the old file's (without set-id bits), or what an ordinary new
// file gets.
mode_t new_mode(const Target& t) {
    if (t.exists) return t.st.st_mode & 0777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the finished temporary file the target's name without replacing anything that stands
// there: false with errno EEXIST when something does. A file system that cannot rename so takes
// a second link to the file instead, which fails the same way.
bool place_new(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from, to) != 0) return false;
    ::unlink(from);
    return true;
}

}  // namespace

SaveOutcome save_file(std::string_view dos_path, const void* bytes, size_t size, SaveMode mode) {
    Target target;
    if (SaveOutcome checked = examine(resolve_path(dos_path), target, mode); !checked.ok()) return checked;
    size_t slash = target.path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
    std::string tmpl = dir + "/.telvara-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fault(is_permission_error(errno) ? SaveFault::not_writable : SaveFault::cannot_create, errno);
    SaveOutcome outcome;
    auto fail = [&outcome](int e) {
        if (outcome.ok()) outcome = fault(SaveFault::write_failed, e ? e : EIO);
    };
    if (!write_all(fd, bytes, size)) fail(errno);
    if (outcome.ok() && ::fchmod(fd, new_mode(target)) != 0) fail(errno);
    // The old file's owner and group where the system allows it (a save by its owner, or by the
    // administrator); otherwise the new file is the saving user's.
    if (outcome.ok() && target.exists && (target.st.st_uid != ::geteuid() || target.st.st_gid != ::getegid())) {
        if (::fchown(fd, target.st.st_uid, target.st.st_gid) != 0 && ::fchown(fd, uid_t(-1), target.st.st_gid) != 0) {
        }
    }
    if (outcome.ok() && ::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) fail(errno);
    // What stood at the target may have changed while the file was written: a regular file is
    // still only replaced by a regular file.
    if (mode == SaveMode::new_only) {
        if (outcome.ok() && !place_new(name.data(), target.path.c_str()))
            outcome = errno == EEXIST ? fault(SaveFault::exists, EEXIST) : fault(SaveFault::write_failed, errno);
    } else {
        if (outcome.ok() && !still_replaceable(target)) outcome = fault(SaveFault::not_regular);
        if (outcome.ok() && ::rename(name.data(), target.path.c_str()) != 0) fail(errno);
    }
    if (!outcome.ok()) {
        ::unlink(name.data());
        return outcome;
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return outcome;
}

std::string save_fault_text(const SaveOutcome& outcome) {
    switch (outcome.fault) {
        case SaveFault::none: return "no fault";
        case SaveFault::not_regular: return "not a regular file";
        case SaveFault::exists: return std::strerror(EEXIST);
        case SaveFault::not_writable:
        case SaveFault::cannot_create:
        case SaveFault::write_failed:
            return std::strerror(outcome.system_error ? outcome.system_error : EIO);
    }
    return "unknown fault";
}

}  // namespace os
