/*
 * Builds the short texts that name a relay and the line it is reached on, some of them fitted to a
 * given width.
 */
#include "protocol/line_description.h"

#include "message_names.h"
#include "text/catalog.h"
#include "text/shown_text.h"

std::string port_name(const RelayContext& relay) {
    return relay.port_number ? "COM" + std::to_string(relay.port_number) : std::string();
}

std::string line_description(const RelayContext& relay, size_t width) {
    std::string head = "COM" + std::to_string(relay.port_number);
    std::string tail =
        relay.line_speed ? ", " + std::to_string(relay.line_speed) + text::program_text(msg::BIT_RATE) : std::string();
    if (relay.device.empty()) return (head + tail).substr(0, width);
    head += " = ";
    std::string device = text::screen_text(relay.device);
    // Port and speed keep their space and the device gets the rest, losing its front because the
    // end tells devices apart better. At width 40, a head of 7 and a tail of 13 leave 20, so a
    // device of 25 becomes "..." and its last 17.
    size_t room = width > head.size() + tail.size() ? width - head.size() - tail.size() : 0;
    if (device.size() > room) device = room > 3 ? "..." + device.substr(device.size() - (room - 3)) : std::string();
    return (head + device + tail).substr(0, width);
}

std::string relay_on_line(const RelayContext& relay, bool towards) {
    std::string text =
        text::program_text(towards ? msg::TO_RELAY : msg::FROM_RELAY) + std::to_string(relay.relay_number);
    if (relay.port_number) text += text::program_text(msg::ON_PORT) + port_name(relay);
    return text;
}

std::string relay_and_line(const RelayContext& relay, size_t width) {
    std::string text = text::program_text(msg::RELAY_WORD) + std::to_string(relay.relay_number);
    // The 2 is for the ", "; the comparison keeps the unsigned subtraction from wrapping round.
    if (relay.port_number)
        text += ", " + line_description(relay, width > text.size() + 2 ? width - text.size() - 2 : 0);
    return text.substr(0, width);
}

// A device equal to the port is not repeated, and a speed of 0 is left out.
std::string line_name(const std::string& port, const std::string& device, uint32_t speed) {
    std::string s = port;
    if (!device.empty() && device != port) s += " = " + device;
    if (speed) s += ", " + std::to_string(speed) + " bit/s";
    return s;
}
