#include "os/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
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
    struct stat st {};
};

SaveOutcome examine(const std::string& named, Target& t, SaveMode mode = SaveMode::replace) {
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
    struct stat now {};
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

// The names of a save's temporary files in the target's directory: ".telvara-", the target's
// name (cut so that the whole stays a valid name) and ".", then six characters.
std::string temporary_prefix(const std::string& base) { return ".telvara-" + base.substr(0, 200) + "."; }

constexpr size_t TEMPORARY_SUFFIX = 6;

bool is_temporary_name(const char* name, const std::string& prefix) {
    size_t n = std::strlen(name);
    return n == prefix.size() + TEMPORARY_SUFFIX && std::strncmp(name, prefix.data(), prefix.size()) == 0;
}

// Removes the temporaries an earlier save of the same target left when it was killed: regular
// files of the save's names whose lock no save holds any more.
void remove_stale_temporaries(int dfd, const std::string& prefix) {
    int scan = ::openat(dfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scan < 0) return;
    DIR* d = ::fdopendir(scan);
    if (!d) {
        ::close(scan);
        return;
    }
    while (dirent* e = ::readdir(d)) {
        if (!is_temporary_name(e->d_name, prefix)) continue;
        int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// The file being saved: nameless (made with O_TMPFILE) until linked, or named from the start.
struct Temporary {
    int fd = -1;
    bool named = false;
    std::string name;  // in the target's directory; empty while nameless
};

// Gives the complete nameless file a temporary name of the save's, for the rename over the
// target. False with errno set when it cannot be named.
bool link_temporary(Temporary& tmp, int dfd, const std::string& prefix) {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string self = "/proc/self/fd/" + std::to_string(tmp.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        unsigned char random[TEMPORARY_SUFFIX];
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return false;
        for (unsigned char r : random) name += LETTERS[r % (sizeof LETTERS - 1)];
        // The descriptor's own name in /proc; without /proc, the descriptor itself (which needs a
        // privilege most users lack).
        int r = ::linkat(AT_FDCWD, self.c_str(), dfd, name.c_str(), AT_SYMLINK_FOLLOW);
        if (r != 0 && errno == ENOENT) r = ::linkat(tmp.fd, "", dfd, name.c_str(), AT_EMPTY_PATH);
        if (r == 0) {
            tmp.name = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// Gives the complete temporary file the target's name without replacing anything that stands
// there: false with errno EEXIST when something does. A file system that cannot rename so takes
// a second link to the file instead, which fails the same way.
bool place_new(int dfd, const std::string& from, const std::string& to) {
    if (::renameat2(dfd, from.c_str(), dfd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(dfd, from.c_str(), dfd, to.c_str(), 0) != 0) return false;
    ::unlinkat(dfd, from.c_str(), 0);
    return true;
}

}  // namespace

namespace {

// One try of the save into the open directory `dfd`: with a nameless file when `nameless`. Sets
// `unlinkable` (and writes nothing over the target) when the nameless file could not be named.
SaveOutcome save_into(int dfd, const std::string& dir, const std::string& base, const Target& target, const void* bytes,
                      size_t size, bool nameless, SaveMode mode, bool& unlinkable) {
    const std::string prefix = temporary_prefix(base);
    Temporary tmp;
    if (nameless) {
        tmp.fd = ::openat(dfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (tmp.fd < 0) {
            unlinkable = true;  // the file system has no nameless files
            return {};
        }
    } else {
        tmp.named = true;
        std::string tmpl = dir + "/" + prefix + "XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        tmp.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (tmp.fd < 0)
            return fault(is_permission_error(errno) ? SaveFault::not_writable : SaveFault::cannot_create, errno);
        tmp.name = name.data() + dir.size() + 1;
    }
    // Held while the file lives: a later save tells a temporary of a save under way from one that
    // a killed save left.
    ::flock(tmp.fd, LOCK_EX);
    SaveOutcome outcome;
    auto fail = [&outcome](int e) {
        if (outcome.ok()) outcome = fault(SaveFault::write_failed, e ? e : EIO);
    };
    if (!write_all(tmp.fd, bytes, size)) fail(errno);
    if (outcome.ok() && ::fchmod(tmp.fd, new_mode(target)) != 0) fail(errno);
    // The old file's owner and group where the system allows it (a save by its owner, or by the
    // administrator); otherwise the new file is the saving user's.
    if (outcome.ok() && target.exists && (target.st.st_uid != ::geteuid() || target.st.st_gid != ::getegid())) {
        if (::fchown(tmp.fd, target.st.st_uid, target.st.st_gid) != 0 &&
            ::fchown(tmp.fd, uid_t(-1), target.st.st_gid) != 0) {}
    }
    if (outcome.ok() && ::fsync(tmp.fd) != 0) fail(errno);
    // Complete: the nameless file gets its temporary name only now, for the rename.
    if (outcome.ok() && !tmp.named && !link_temporary(tmp, dfd, prefix)) {
        ::close(tmp.fd);
        unlinkable = true;
        return {};
    }
    // What stood at the target may have changed while the file was written: a regular file is
    // still only replaced by a regular file.
    if (mode == SaveMode::new_only) {
        if (outcome.ok() && !place_new(dfd, tmp.name, base))
            outcome = errno == EEXIST ? fault(SaveFault::exists, EEXIST) : fault(SaveFault::write_failed, errno);
    } else {
        if (outcome.ok() && !still_replaceable(target)) outcome = fault(SaveFault::not_regular);
        if (outcome.ok() && ::renameat(dfd, tmp.name.c_str(), dfd, base.c_str()) != 0) fail(errno);
    }
    if (!outcome.ok()) ::unlinkat(dfd, tmp.name.c_str(), 0);
    if (::close(tmp.fd) != 0) fail(errno);
    return outcome;
}

}  // namespace

SaveOutcome save_file(std::string_view dos_path, const void* bytes, size_t size, SaveMode mode) {
    Target target;
    if (SaveOutcome checked = examine(resolve_path(dos_path), target, mode); !checked.ok()) return checked;
    size_t slash = target.path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
    std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return fault(is_permission_error(errno) ? SaveFault::not_writable : SaveFault::cannot_create, errno);
    remove_stale_temporaries(dfd, temporary_prefix(base));
    // The new file has no name until it is complete where the file system allows it, so that a
    // save killed before then leaves nothing; elsewhere it is made under a temporary name, which
    // the next save of the target removes when a kill left it.
    bool unlinkable = false;
    SaveOutcome outcome = save_into(dfd, dir, base, target, bytes, size, true, mode, unlinkable);
    if (unlinkable) outcome = save_into(dfd, dir, base, target, bytes, size, false, mode, unlinkable);
    if (outcome.ok()) ::fsync(dfd);
    ::close(dfd);
    return outcome;
}

SaveOutcome append_file(std::string_view dos_path, const void* bytes, size_t size) {
    Target target;
    if (SaveOutcome checked = examine(resolve_path(dos_path), target); !checked.ok()) return checked;
    // O_NOFOLLOW: a link put in its place since it was examined is refused, not followed.
    int fd = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    new_mode(target));
    if (fd < 0) {
        if (errno == ELOOP) return fault(SaveFault::not_regular);
        return fault(is_permission_error(errno) ? SaveFault::not_writable : SaveFault::cannot_create, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fault(SaveFault::not_regular);
    }
    SaveOutcome outcome;
    if (!write_all(fd, bytes, size) || ::fsync(fd) != 0) {
        outcome = fault(SaveFault::write_failed, errno ? errno : EIO);
        // What went in of the bytes is taken out again.
        if (::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
        if (!target.exists) ::unlink(target.path.c_str());
    }
    if (::close(fd) != 0 && outcome.ok()) outcome = fault(SaveFault::write_failed, errno);
    if (outcome.ok() && !target.exists) {
        // A new file's name is on the disk too.
        size_t slash = target.path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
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
    case SaveFault::write_failed: return std::strerror(outcome.system_error ? outcome.system_error : EIO);
    }
    return "unknown fault";
}

}  // namespace os
