#pragma once
// Runs a piece of a test as an ordinary user, so that what the system refuses to such a user (a
// read-only file, a directory of someone else) is refused in the test as well, even when the tests
// run as the administrator (as in CI): a child process gives up the administrator's rights for
// the user "nobody" (65534) before it runs the piece; under any other user it runs as that user.
#include <functional>
#include <string>

namespace testing_support {

// The user the piece runs as.
constexpr unsigned UNPRIVILEGED_ID = 65534;

// Runs `piece` in a child process as an ordinary user and returns what it returned; a child that
// could not give up its rights or ended otherwise returns a text that says so (so a test that
// compares the result fails).
std::string run_unprivileged(const std::function<std::string()>& piece);

// Hands `path` to the user the piece runs as (nothing to do when the tests are not run as the
// administrator).
void give_to_unprivileged(const std::string& path);

}  // namespace testing_support
