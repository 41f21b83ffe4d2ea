#include "app/run_module.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/end_program.h"
#include "app/first_run.h"
#include "app/main_menu.h"
#include "app/program_screens.h"
#include "app/start_link.h"
#include "app/start_trace.h"
#include "config/config.h"
#include "link/relay_link.h"
#include "message_names.h"
#include "model/model_database.h"
#include "model/screens/model_selection.h"
#include "os/launcher.h"
#include "os/paths.h"
#include "os/signals.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace {

// Reads the configuration; a file that cannot be read is told in the error window (in fixed
// words: no catalogue is loaded yet).
bool read_config(ConfigRecord& config) {
    switch (read_config_record(config)) {
    case ConfigRead::read: return true;
    case ConfigRead::missing: show_error("ERROR:  varodine.cfg "); return false;
    case ConfigRead::damaged: show_error("varodine.cfg ??"); return false;
    }
    return false;
}

// Leaving: back to the suite directory, the link closed, the launcher started in the program's
// place with the two arguments unchanged. The screen is handed over as it stands; without a
// launcher the user's own screen comes back as it was before the program started. A reason the
// line would not open, and a trace that could not be written, go to the error output once the
// terminal is given back.
int hand_back(RunState& run, kit::Backend* backend, const std::string& first, const std::string& second,
              std::string link_reason) {
    if (chdir("..") != 0) {}
    close_link(run.link);
    run.engine->port = nullptr;
    if (std::string trace_end = end_trace(run); !trace_end.empty())
        link_reason += (link_reason.empty() ? "" : "\n") + trace_end;
    kit::flush();  // the launcher gets the screen as it stands now
    auto tell_link_reason = [&link_reason] {
        // The screen said "communication failure"; here, with the terminal given back, is why
        // (and why a trace asked for was not written).
        for (size_t at = 0; at < link_reason.size();) {
            size_t end = link_reason.find('\n', at);
            if (end == std::string::npos) end = link_reason.size();
            std::fprintf(stderr, "telvara: %s\n", text::terminal_text(link_reason.substr(at, end - at)).c_str());
            at = end + 1;
        }
    };
    // A termination signal that came after the last key wait ends the run here, not in the
    // launcher's place.
    if (int sig = os::termination_signal()) {
        if (backend) backend->restore(true);
        tell_link_reason();
        os::end_by_signal(sig);
    }
    os::start_launcher(first, second, [backend, &tell_link_reason] {
        if (backend) backend->restore(false);
        tell_link_reason();
    });
    // The launcher could not be started.
    if (backend) backend->restore(true);
    tell_link_reason();
    return 0;
}

// A catalogue that cannot be used leaves no texts to work with: its name (or the memory
// shortage) in the error window, and the end of the program, with status 1 for a damaged index.
void end_on_catalogue_failure(const text::CatalogsLoad& load) {
    switch (load.result) {
    case text::CatalogLoad::ok: return;
    case text::CatalogLoad::cannot_open:
        show_error(text::screen_text(load.file).c_str());
        end_program_with_message(0, text::terminal_text(load.file + ": " + load.reason));
    case text::CatalogLoad::damaged_index: show_error(text::screen_text(load.file).c_str()); end_program(1);
    case text::CatalogLoad::no_memory: show_error("MEMORIA INSUFICIENTE"); end_program(0);
    }
}

// A window library that cannot serve (empty, short, oversized, an image damaged): its name and
// the reason in the error window (a plain one where the library's own cannot be built) and on
// the error output, and the end of the program with status 1, as for a damaged catalogue.
void end_on_unusable_library(const WindowLibrary& library) {
    LibraryCheck check = library.check();
    if (check) return;
    std::string heading = text::program_text(msg::LIBRARY_UNUSABLE);
    std::string reason = text::screen_text(library.name()) + ": " + library_damage_text(check);
    show_error(heading.c_str(), std::vector<std::string>{reason});
    end_program_with_message(1, text::terminal_text(text::cp437_to_utf8(heading + ": " + reason)));
}

// A model database that cannot be used: the reader's own words first (the file is missing or
// damaged), then program message 5; the module then goes back to the launcher. No memory for
// the model list ends the program.
void report_selection_failure(SelectionFailure failure) {
    switch (failure) {
    case SelectionFailure::none: return;
    case SelectionFailure::database_missing:
        show_error(database_fault_text(MODEL_DATABASE, DatabaseOpen::missing).c_str());
        show_error(text::program_text(msg::NO_MODEL_DATABASE));
        return;
    case SelectionFailure::database_damaged:
        show_error(database_fault_text(MODEL_DATABASE, DatabaseOpen::damaged).c_str());
        show_error(text::program_text(msg::NO_MODEL_DATABASE));
        return;
    case SelectionFailure::no_memory: show_error(text::program_text(msg::NO_MEMORY)); end_program(0);
    }
}

// The journal of the run's writes: the line and the relay as they were identified. Offline
// nothing is written to a relay.
void start_journal(RunState& run) {
    if (!run.relay.engine) return;
    JournalLine line;
    line.program = "telvara";
    line.port = run.relay.port_number ? "COM" + std::to_string(run.relay.port_number) : std::string();
    line.device = run.relay.device;
    line.speed = run.relay.line_speed;
    line.relay = run.relay.relay_number;
    line.model = run.model.selected_model;
    if (const GroupRecord* d = find_group('D', '*'); d && d->item_count > 0 && d->items[0].value)
        line.identification = text::cp437_to_utf8(std::string(
            static_cast<const char*>(d->items[0].value), strnlen(static_cast<const char*>(d->items[0].value), 24)));
    run.journal = std::make_unique<RelayJournal>(journal::journal_directory(os::suite_directory()), std::move(line));
    run.relay.journal = run.journal.get();
}

}  // namespace

int run_module(RunState& run, int argc, char** argv, kit::Backend* backend) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ACCESS-WORD RUN-MODE   (--help says more)\n",
                     text::terminal_text(argc > 0 ? argv[0] : "telvara").c_str());
        return 2;
    }
    const std::string first = argv[1], second = argv[2];
    kit::set_backend(backend);

    run.window_library = std::make_unique<WindowLibrary>(WINDOW_LIBRARY);
    set_window_library(run.window_library.get());
    struct Uninstall {
        ~Uninstall() { set_window_library(nullptr); }
    } uninstall;
    run.background_window = open_library_window(WINDOW_LIBRARY, "vacia.win");
    if (run.background_window == WINDOW_LIBRARY_MISSING) {
        report_missing_library(WINDOW_LIBRARY);
        end_program(0);
    }
    print_title(run.background_window, 1);
    if (!read_config(run.config)) {
        if (backend) backend->restore(true);
        return 0;
    }
    end_on_catalogue_failure(text::load_catalogs(run.config.language));
    end_on_unusable_library(*run.window_library);
    // A terminal made too small from now on says so in the configured language.
    if (backend) {
        auto shown = [](int n) { return text::cp437_to_utf8(text::program_text(n)); };
        backend->set_too_small_texts({shown(msg::TOO_SMALL), shown(msg::TOO_SMALL_NEEDS), shown(msg::TOO_SMALL_ENLARGE),
                                      shown(msg::TOO_SMALL_END_KEY)});
    }
    tell_older_data_files(run.config.language);
    run.relay.access_level = access_level_from_argument(run.config, first.c_str());
    std::memcpy(run.relay.access_code, run.config.full_word, sizeof run.relay.access_code);
    run.relay.access_code[sizeof run.relay.access_code - 1] = '\0';
    run.run_mode = run_mode_from_argument(second.c_str());
    // A termination signal gives up any exchange at the next tick.
    run.engine->stop_requested = [] { return os::termination_signal() != 0; };
    std::string trace_reason = start_trace(run);
    std::string link_reason = trace_reason;
    LinkOpenError link_error = LinkOpenError::none;
    if (!start_link(run, &link_error)) {
        std::string meant = link_device_meant(run.link);
        link_reason =
            "serial port " + std::to_string(run.config.port_number) +
            (run.link.device.empty() ? ""
                                     : " (" + run.link.device + (meant != run.link.device ? " = " + meant : "") + ")") +
            ": " + link_open_error_text(link_error);
        if (link_error == LinkOpenError::no_permission)
            link_reason += "; add the user to the group dialout (then log in again)";
        if (!trace_reason.empty()) link_reason += "\n" + trace_reason;
    }
    // The main menu runs on the model that the selection settles; without one the module goes
    // straight back to the launcher.
    SelectionResult selection =
        select_model(run.model, run.relay, run.run_mode, run.config.display_kind, run.config.language);
    // Offline the settings start from the model's defaults; online nothing is known before a read.
    if (selection && run.run_mode == MODE_OFFLINE)
        for (GroupRecord* g : offered_settings_groups(run.model.menu_selection))
            run.origins.set(*g, ValueOrigin::defaults);
    if (selection) {
        start_journal(run);
        run_main_menu(run, program_screens(run));
    } else
        report_selection_failure(selection.failure);
    return hand_back(run, backend, first, second, link_reason);
}
