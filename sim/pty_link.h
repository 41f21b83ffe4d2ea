#pragma once
// The name under which the simulator's pseudo-terminal is found (a suite's COM1): made only
// where nothing of that name is, so that a port entry of the user's is never replaced, and
// removed at the end only while it is still the link made, pointing where it was made to point.
#include <sys/types.h>

#include <string>

namespace sim {

class PtyLink {
public:
    // Makes `link` a symbolic link to `target`. False with `error` set when something of that
    // name is there (a link, file or directory, said in the error) or the link cannot be made.
    bool make(const std::string& link, const std::string& target, std::string& error);
    // Removes the link made, when it is still that one; leaves anything else of its name alone.
    void remove();

private:
    std::string link_, target_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool made_ = false;
};

}  // namespace sim
