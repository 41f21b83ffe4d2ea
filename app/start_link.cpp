#include "app/start_link.h"

#include <cstring>
#include <string>

#include "screen/conventions.h"
#include "text/catalog.h"

bool start_link(RunState& run, LinkOpenError* reason) {
    const ConfigRecord& config = run.config;
    LinkOpenError error = open_link(run.link, config.port_number, config.line_speed, config.stop_bits);
    if (reason) *reason = error;
    if (error != LinkOpenError::none) {
        show_error(text::program_text(7));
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
