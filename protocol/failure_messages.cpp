#include "protocol/failure_messages.h"

#include "message_names.h"

#include <iterator>

namespace {

// Result code to program message: 0 to 7, then the link errors 101 to 112 (the last three the
// line's own: a device server that closed the connection or speaks telnet, no port open). A
// settings value with no relay form is named before anything is sent (transfer_group), not here.
constexpr uint16_t RELAY_ERROR_MESSAGES[] = {msg::NO_COMMUNICATION,    msg::RELAY_NOT_SUPPORTED,   msg::RELAY_BUSY,
                                             msg::RELAY_NOT_AVAILABLE, msg::RELAY_READ_ONLY_GROUP, msg::RELAY_REJECTED,
                                             msg::RELAY_NOT_CONFIRMED, msg::RELAY_COMMAND_REFUSED};
constexpr uint16_t LINK_ERROR_MESSAGES[] = {msg::RELAY_NOT_SUPPORTED, msg::LINK_LINE_ERROR, msg::LINK_LENGTH_ERROR,
                                            msg::LINK_BUSY_LINE,      msg::LINK_ERROR_105,  msg::LINK_NO_REPLY,
                                            msg::LINK_ERROR_107,      msg::LINK_DATA_CHECK, msg::LINK_ERROR_109,
                                            msg::LINK_SERVER_CLOSED,  msg::LINK_TELNET,     msg::LINK_NO_PORT};
// A group read whose reply left out items asked for (the engine's result 257).
constexpr uint16_t RESULT_INCOMPLETE_READ = 257;

}  // namespace

uint16_t relay_error_message(uint16_t result) {
    if (result < std::size(RELAY_ERROR_MESSAGES)) return RELAY_ERROR_MESSAGES[result];
    if (result >= 101 && result < 101 + std::size(LINK_ERROR_MESSAGES)) return LINK_ERROR_MESSAGES[result - 101];
    if (result == RESULT_INCOMPLETE_READ) return msg::INCOMPLETE_READ;
    return msg::NO_COMMUNICATION;
}

uint16_t link_open_error_message(LinkOpenError error) {
    switch (error) {
    case LinkOpenError::none: return 0;
    case LinkOpenError::bad_port_number: return msg::PORT_NUMBER_BAD;
    case LinkOpenError::bad_speed: return msg::PORT_SPEED_BAD;
    case LinkOpenError::bad_stop_bits: return msg::PORT_STOP_BITS_BAD;
    case LinkOpenError::already_open: return msg::PORT_ALREADY_OPEN;
    case LinkOpenError::missing: return msg::PORT_MISSING;
    case LinkOpenError::busy: return msg::PORT_BUSY;
    case LinkOpenError::not_serial: return msg::PORT_NOT_SERIAL;
    case LinkOpenError::no_permission: return msg::PORT_NO_PERMISSION;
    case LinkOpenError::refused: return msg::PORT_REFUSED;
    case LinkOpenError::failed: return msg::PORT_FAILED;
    case LinkOpenError::bad_port_file: return msg::TCP_BAD_PORT_FILE;
    case LinkOpenError::bad_host: return msg::TCP_BAD_HOST;
    case LinkOpenError::bad_tcp_port: return msg::TCP_BAD_PORT;
    case LinkOpenError::tcp_refused: return msg::TCP_REFUSED;
    case LinkOpenError::tcp_unreachable: return msg::TCP_UNREACHABLE;
    case LinkOpenError::tcp_failed: return msg::TCP_FAILED;
    case LinkOpenError::com_port_refused: return msg::COM_PORT_REFUSED;
    case LinkOpenError::com_port_settings: return msg::COM_PORT_SETTINGS;
    case LinkOpenError::com_port_silent: return msg::COM_PORT_SILENT;
    }
    return msg::PORT_FAILED;
}
