#include "protocol/failure_messages.h"

#include <iterator>

namespace {

// Result code to program message: 0 to 7, then the link errors 101 to 112 (the last three the
// line's own: a device server that closed the connection or speaks telnet, no port open). A
// settings value with no relay form is named before anything is sent (transfer_group), not here.
constexpr uint16_t RELAY_ERROR_MESSAGES[] = {7, 552, 553, 554, 555, 556, 557, 558};
constexpr uint16_t LINK_ERROR_MESSAGES[] = {552, 543, 544, 545, 546, 547, 548, 549, 550, 1250, 1251, 1252};
// A group read whose reply left out items asked for (the engine's result 257).
constexpr uint16_t RESULT_INCOMPLETE_READ = 257;
constexpr uint16_t INCOMPLETE_READ_MESSAGE = 1112;

}  // namespace

uint16_t relay_error_message(uint16_t result) {
    if (result < std::size(RELAY_ERROR_MESSAGES)) return RELAY_ERROR_MESSAGES[result];
    if (result >= 101 && result < 101 + std::size(LINK_ERROR_MESSAGES)) return LINK_ERROR_MESSAGES[result - 101];
    if (result == RESULT_INCOMPLETE_READ) return INCOMPLETE_READ_MESSAGE;
    return 7;
}

uint16_t link_open_error_message(LinkOpenError error) {
    switch (error) {
    case LinkOpenError::none: return 0;
    case LinkOpenError::bad_port_number: return 780;
    case LinkOpenError::bad_speed: return 781;
    case LinkOpenError::bad_stop_bits: return 782;
    case LinkOpenError::already_open: return 783;
    case LinkOpenError::missing: return 784;
    case LinkOpenError::busy: return 785;
    case LinkOpenError::not_serial: return 786;
    case LinkOpenError::no_permission: return 787;
    case LinkOpenError::refused: return 789;
    case LinkOpenError::failed: return 790;
    case LinkOpenError::bad_port_file: return 960;
    case LinkOpenError::bad_host: return 961;
    case LinkOpenError::bad_tcp_port: return 962;
    case LinkOpenError::tcp_refused: return 963;
    case LinkOpenError::tcp_unreachable: return 964;
    case LinkOpenError::tcp_failed: return 965;
    case LinkOpenError::com_port_refused: return 1253;
    case LinkOpenError::com_port_settings: return 1254;
    case LinkOpenError::com_port_silent: return 1255;
    }
    return 790;
}
