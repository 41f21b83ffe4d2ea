#include "app/run_module.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/config.h"
#include "app/end_program.h"
#include "app/start_link.h"
#include "link/relay_link.h"
#include "model/model_database.h"
#include "model/model_selection.h"
#include "os/launcher.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// Leaving: back to the suite directory, the link closed, the launcher started in the program's
// place with the two arguments unchanged. The screen is handed over as it stands.
int hand_back(kit::Backend* backend, const std::string& first, const std::string& second) {
    if (chdir("..") != 0) {
    }
    close_link();
    kit::flush();  // the launcher gets the screen as it stands now
    if (backend) backend->restore(false);
    os::start_launcher(first, second);
    // The launcher could not be started.
    if (backend) backend->restore(true);
    return 0;
}

// A catalogue that cannot be used leaves no texts to work with: its name (or the memory
// shortage) in the error window, and the end of the program, with status 1 for a damaged index.
void end_on_catalogue_failure(const text::CatalogsLoad& load) {
    switch (load.result) {
        case text::CatalogLoad::ok:
            return;
        case text::CatalogLoad::cannot_open:
            show_error(load.file.c_str());
            end_program_with_message(0, load.file + ": " + load.reason);
        case text::CatalogLoad::damaged_index:
            show_error(load.file.c_str());
            end_program(1);
        case text::CatalogLoad::no_memory:
            show_error("MEMORIA INSUFICIENTE");
            end_program(0);
    }
}

// A model database that cannot be used: the reader's own words first (the file is missing or
// damaged), then program message 5; the module then goes back to the launcher. No memory for
// the model list ends the program.
void report_selection_failure(SelectionFailure failure) {
    switch (failure) {
        case SelectionFailure::none:
            return;
        case SelectionFailure::database_missing:
            show_error(database_fault_text(MODEL_DATABASE, DatabaseOpen::missing).c_str());
            show_error(text::program_text(5));
            return;
        case SelectionFailure::database_damaged:
            show_error(database_fault_text(MODEL_DATABASE, DatabaseOpen::damaged).c_str());
            show_error(text::program_text(5));
            return;
        case SelectionFailure::no_memory:
            show_error(text::program_text(498));
            end_program(0);
    }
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
    if (background_window == WINDOW_LIBRARY_MISSING) {
        report_missing_library(WINDOW_LIBRARY);
        end_program(0);
    }
    print_title(background_window, 1);
    if (!read_config()) {
        if (backend) backend->restore(true);
        return 0;
    }
    end_on_catalogue_failure(text::load_catalogs(config.language));
    access_level = access_level_from_argument(first.c_str());
    run_mode = run_mode_from_argument(second.c_str());
    start_link();
    // The main menu runs on the model that the selection settles; without one the module goes
    // straight back to the launcher.
    SelectionResult selection = select_model();
    if (!selection) report_selection_failure(selection.failure);
    return hand_back(backend, first, second);
}
