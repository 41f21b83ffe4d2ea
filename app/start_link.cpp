#include "app/start_link.h"

#include <cstring>
#include <string>

#include "app/config.h"
#include "link/relay_link.h"
#include "screen/conventions.h"
#include "text/catalog.h"

bool start_link() {
    if (!open_link(config.port_number, config.line_speed, config.stop_bits)) {
        show_error(text::program_text(7));
        return false;
    }
    if (run_mode == MODE_MODEM) {
        // The text is sent as it stands, without a line end; the field holds at most 26 characters.
        std::string modem(config.modem_string, strnlen(config.modem_string, sizeof config.modem_string - 1));
        if (!modem.empty()) link_write_text(modem.c_str());
    }
    return true;
}
