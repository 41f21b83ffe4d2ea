#include "app/start_link.h"

#include <cstring>
#include <string>
#include <vector>

#include "message_names.h"
#include "protocol/failure_messages.h"
#include "protocol/line_description.h"
#include "screen/conventions.h"
#include "text/catalog.h"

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
        if (error == LinkOpenError::no_permission) lines.push_back(text::program_text(msg::DIALOUT_HINT));
        show_error(text::program_text(msg::NO_COMMUNICATION), lines);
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
