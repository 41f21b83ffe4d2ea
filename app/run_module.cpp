#include "app/run_module.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/config.h"
#include "app/start_link.h"
#include "kit/signals.h"
#include "link/relay_link.h"
#include "model/model_selection.h"
#include "os/launcher.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// Leaving: back to the suite directory, the link closed, the launcher started in the program's
// place with the two arguments unchanged. The screen is handed over as it stands; without a
// launcher the user's own screen comes back as it was before the program started.
int hand_back(kit::Backend* backend, const std::string& first, const std::string& second) {
    if (chdir("..") != 0) {
    }
    close_link();
    kit::flush();  // the launcher gets the screen as it stands now
    // A termination signal that came after the last key wait ends the run here, not in the
    // launcher's place.
    if (int sig = kit::termination_signal()) {
        if (backend) backend->restore(true);
        kit::end_by_signal(sig);
    }
    os::start_launcher(first, second, [backend] {
        if (backend) backend->restore(false);
    });
    // The launcher could not be started.
    if (backend) backend->restore(true);
    return 0;
}

}  // namespace

int run_module(int argc, char** argv, kit::Backend* backend) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ACCESS-WORD RUN-MODE\n", argc > 0 ? argv[0] : "telvara");
        return 2;
    }
    const std::string first = argv[1], second = argv[2];
    kit::set_backend(backend);

    background_window = open_library_window(WINDOW_LIBRARY, "vacia.win");
    print_title(background_window, 1);
    if (!read_config()) {
        if (backend) backend->restore(true);
        return 0;
    }
    text::load_catalogs(config.language);
    access_level = access_level_from_argument(first.c_str());
    run_mode = run_mode_from_argument(second.c_str());
    start_link();
    // The main menu runs on the model that the selection settles; without one the module goes
    // straight back to the launcher.
    select_model();
    return hand_back(backend, first, second);
}
