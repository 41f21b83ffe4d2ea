#include "app/start_link.h"

#include <cstring>
#include <string>
#include <vector>

#include "relay/line_description.h"
#include "screen/conventions.h"
#include "text/catalog.h"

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

namespace {

bool open_run_link(RunState& run, LinkOpenError* reason) {
    const ConfigRecord& config = run.config;
    LinkOpenError error = open_link(run.link, config.port_number, config.line_speed, config.stop_bits);
    if (reason) *reason = error;
    // What the screens say of the line: the port, the device it means, the speed.
    run.relay.port_number = config.port_number;
    run.relay.device = link_device_meant(run.link);
    run.relay.line_speed = config.line_speed;
    if (error != LinkOpenError::none) {
        std::vector<std::string> lines{line_description(run.relay, ERROR_TEXT_WIDTH),
                                       text::program_text(link_open_error_message(error))};
        if (error == LinkOpenError::no_permission) lines.push_back(text::program_text(MSG_DIALOUT_HINT));
        show_error(text::program_text(7), lines);
        return false;
    }
    run.engine->port = run.link.port.get();
    run.relay.engine = run.engine.get();
    if (run.run_mode == MODE_MODEM) {
        // The text is sent as it stands, without a line end; the field holds at most 26 characters.
        std::string modem(config.modem_string, strnlen(config.modem_string, sizeof config.modem_string - 1));
        if (!modem.empty()) link_write_text(run.link, modem.c_str());
    }
    return true;
}

}  // namespace

bool start_link(RunState& run, LinkOpenError* reason) {
    if (open_run_link(run, reason)) return true;
    // The relay-number dialog tries the port again rather than blame a relay nothing was sent to.
    run.relay.reopen_port = [&run] { return open_run_link(run, nullptr); };
    return false;
}
