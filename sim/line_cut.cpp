// The fault "cut": the line goes dead half-way through a reply and comes back a moment later, as
// a loose connector or a line switched over does. Whatever the program sends meanwhile is lost.
#include "server.h"

namespace sim {

bool Server::send_cut(const Bytes& wire) {
    Bytes half(wire.begin(), wire.begin() + std::ptrdiff_t(wire.size() / 2));
    bool ok = line_.send(half);
    log_.write("CUT", half);
    down_until_ = monotonic_seconds() + LINE_DOWN_SECONDS;
    return ok;
}

bool Server::down() const { return monotonic_seconds() < down_until_; }

}  // namespace sim
