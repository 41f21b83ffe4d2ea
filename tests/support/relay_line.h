#pragma once
// A serial line of the program's side as start-up sets it up: the link on COM<N> of the current
// suite, its engine, and the relay context that the relay operations take.
#include <memory>

#include "link/relay_link.h"
#include "protocol/line_engine.h"
#include "protocol/relay_context.h"

namespace testing_support {

struct RelayLine {
    RelayLine() { relay.access_code[0] = '\0'; }
    ~RelayLine() { close(); }
    RelayLine(const RelayLine&) = delete;
    RelayLine& operator=(const RelayLine&) = delete;

    LinkOpenError open(uint16_t port_number = 1, uint16_t speed = 9600, uint16_t stop_bits = 1) {
        LinkOpenError e = open_link(link, port_number, speed, stop_bits);
        engine->port = link.port.get();
        relay.engine = engine.get();
        return e;
    }
    void close() {
        close_link(link);
        engine->port = nullptr;
    }

    RelayLink link;
    std::unique_ptr<LineEngine> engine = std::make_unique<LineEngine>();
    RelayContext relay;
};

}  // namespace testing_support
