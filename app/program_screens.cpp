#include "app/program_screens.h"

#include <memory>

#include "curves/screens/curve_transfer.h"
#include "message_names.h"
#include "records/screens/information_display.h"
#include "records/screens/measurement_monitor.h"
#include "relay/relay_operations.h"
#include "screen/relay_screens.h"
#include "settings/relay_journal.h"
#include "settings/screens/settings_menu.h"
#include "text/catalog.h"

namespace {

// What a settings menu of the run works with.
SettingsMenuContext settings_context(RunState& run) {
    SettingsMenuContext context;
    context.relay = &run.relay;
    context.offline = run.run_mode == MODE_OFFLINE;
    context.model = run.model.selected_model;
    context.display_kind = run.config.display_kind;
    context.groups = offered_settings_groups(run.model.menu_selection);
    context.files = &run.settings_files;
    context.relay_copies = &run.relay_copies;
    context.kept = &run.kept_copies;
    context.origins = &run.origins;
    return context;
}

}  // namespace

MainMenuScreens program_screens(RunState& run) {
    MainMenuScreens screens;
    screens.settings = [&run](GroupRecord& group) {
        SettingsMenuContext context = settings_context(run);
        settings_menu(context, group);
    };
    // One question before leaving: whether to leave values changed and neither written nor
    // saved, when there are any, else whether to leave at all.
    screens.may_leave = [&run] {
        SettingsMenuContext context = settings_context(run);
        if (unkept_changes(context)) return may_leave_changes(context, text::program_text(msg::MAIN_EXIT));
        return ask_to_leave();
    };
    screens.measurements = [&run](GroupRecord& group) {
        measurement_monitor(run.relay, group, run.model.selected_model, run.config.display_kind, monitor_rate_of_run());
    };
    screens.command = [&run](CommandRecord& command) { send_command(run.relay, command); };
    // The record file name and header last as long as the main menu. The full-screen window the
    // display stands in is the main menu's.
    screens.information = [&run, files = std::make_shared<RecordFiles>()](InfoRecord& record) {
        InformationContext context;
        context.relay = &run.relay;
        context.offline = run.run_mode == MODE_OFFLINE;
        context.model = run.model.selected_model;
        context.display_kind = run.config.display_kind;
        context.files = files.get();
        information_menu(context, record);
    };
    screens.journal = [&run] {
        constexpr int LAST = 40;
        if (!run.journal) return;
        std::vector<std::string> lines =
            last_journal_lines(run.journal->directory(), run.relay.relay_number, run.journal->line.device, LAST);
        std::string heading = text::program_text(msg::JOURNAL_HEADING) + std::to_string(run.relay.relay_number);
        if (lines.empty()) lines.push_back(text::program_text(msg::JOURNAL_NONE));
        show_line_list(text::program_text(msg::JOURNAL_ITEM), heading, lines, {});
    };
    // The tables of a curve load belong to the menu's run; every load overwrites them.
    auto curves = std::make_shared<Curves>();
    screens.curves = [&run, curves](GroupRecord& group) { send_curve_file(run.relay, *curves, group); };
    return screens;
}
