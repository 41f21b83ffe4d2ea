#include "pty_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

// The link's target, or "" when `path` is no link.
std::string link_target(const std::string& path) {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// What stands at `path`, for the refusal.
std::string what_is_there(const std::string& path, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a link to " + link_target(path);
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISDIR(st.st_mode)) return "a directory";
    return "a device or other special file";
}

}  // namespace

bool PtyLink::make(const std::string& link, const std::string& target, std::string& error) {
    // symlink() makes the name only where there is none: nothing of the user's is replaced, even
    // by one made in the meantime.
    if (symlink(target.c_str(), link.c_str()) != 0) {
        int e = errno;
        struct stat st {};
        if (e == EEXIST && lstat(link.c_str(), &st) == 0)
            error = link + " is there already (" + what_is_there(link, st) +
                    ") and is not this simulator's: it is left as it is; give --pty another name, or remove it "
                    "first if it is a simulator's left behind";
        else
            error = "cannot make the link " + link + ": " + std::strerror(e);
        return false;
    }
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    link_ = link;
    target_ = target;
    made_ = true;
    return true;
}

void PtyLink::remove() {
    if (!made_) return;
    made_ = false;
    struct stat st {};
    if (lstat(link_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    if (st.st_dev != device_ || st.st_ino != inode_ || link_target(link_) != target_) return;
    unlink(link_.c_str());
}

}  // namespace sim
