// write: a settings file's values to the relay with the screens' checks, question, broadcast and
// write, a backup of what the relay held first, and a read-back that proves what it holds.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/commands.h"
#include "protocol/operations.h"
#include "settings/relay_copies.h"
#include "settings/settings_files.h"
#include "settings/write_check.h"

namespace cli {

namespace {

constexpr int MSG_NOT_SENDABLE = 562;
constexpr int MSG_ACCESS_DENIED = 503;
constexpr int MSG_WRONG_MODEL = 2;
constexpr int MSG_NEEDS_WORD = 943;
constexpr int MSG_BACKUP = 944;
constexpr int MSG_ASK = 945;
constexpr int MSG_NO_TERMINAL = 946;
constexpr int MSG_NOT_CONFIRMED = 947;
constexpr int MSG_VERIFIED = 734;
constexpr int MSG_OTHER_VALUES = 737;
constexpr int MSG_READ_BACK_HEADING = 738;
constexpr int MSG_READ_BACK_UNANSWERED = 739;
constexpr int MSG_FAILED_BUT_HELD = 740;
constexpr int MSG_NOT_WRITTEN = 762;

struct Write {
    std::string in;
    std::vector<std::string> groups;
    bool yes = false;
    std::string backup;
    bool no_backup = false;
};

}  // namespace

void add_write(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<Write>();
    CLI::App* sub = app.add_subcommand("write", "write a settings file to the relay, with a backup first and a read-back after");
    sub->add_option("--in", options->in, "the settings file (.AJS) to write")->required();
    sub->add_option("--group", options->groups, "a group code to write; may be given again; default every group the file holds");
    sub->add_flag("--yes", options->yes, "write without asking");
    auto* backup = sub->add_option("--backup", options->backup, "the backup file (default <model>-<relay>-<UTC time>.AJS)");
    sub->add_flag("--no-backup", options->no_backup, "write no backup")->excludes(backup);
    sub->callback([&common, &run, options] {
        run = [&common, options](Environment& env) {
            // The rights first: the full access word of the suite's configuration, from a file or
            // the environment only.
            std::string word = access_word(env, common);
            if (word.empty()) throw Failure{EXIT_REFUSED, message(MSG_ACCESS_DENIED) + ": " + message(MSG_NEEDS_WORD)};
            if (!env.have_config || access_level_from_argument(env.config, word.c_str()) != ACCESS_FULL)
                throw Failure{EXIT_REFUSED, message(MSG_ACCESS_DENIED)};
            char access_code[8] = {};
            std::memcpy(access_code, env.config.full_word, sizeof access_code - 1);

            SettingsDocument file = load_settings(env, user_path(env, options->in), options->in);
            RelaySession session;
            open_session(session, env, common);
            session.line.access_code = access_code;
            if (!same_model(file.model, session.model))
                throw Failure{EXIT_REFUSED, shown(file.model) + " / " + shown(session.model) + ": " + message(MSG_WRONG_MODEL)};

            // What the relay holds now: the copies the change list and the read-back compare with,
            // and the backup.
            SettingsDocument before = read_settings_from_relay(session, {});
            RelayCopies copies;
            for (GroupRecord* g : before.groups) copies.take(*g);
            std::string backup_name;
            if (!options->no_backup) {
                std::string& name = backup_name;
                name = options->backup.empty()
                                       ? std::string(session.model) + "-" + std::to_string(session.relay_number) + "-" +
                                             utc_stamp() + SETTINGS_EXTENSION
                                       : options->backup;
                save_settings(before, user_path(env, name), name);
                std::printf("%s: %s\n", message(MSG_BACKUP).c_str(), shown(name).c_str());
            }

            std::vector<GroupRecord*> offered;
            for (GroupRecord* g : before.groups)
                if (!file.block(*g).empty()) offered.push_back(g);
            std::vector<GroupRecord*> groups = chosen_groups(offered, options->groups);
            put_into_storage(file);

            // The list of changes, group by group, as the screens' question gives it.
            for (GroupRecord* g : groups) {
                WriteQuestion q = write_question(*g, copies);
                std::printf("%s (%c)\n%s\n", device_message(g->title).c_str(), g->code, shown(cp437_text(q.heading)).c_str());
                for (const std::string& line : q.lines) std::printf("  %s\n", shown(cp437_text(line)).c_str());
            }
            std::fflush(stdout);
            if (!options->yes) {
                if (!isatty(STDIN_FILENO)) throw Failure{EXIT_REFUSED, message(MSG_NO_TERMINAL)};
                std::printf("%s ", message(MSG_ASK).c_str());
                std::fflush(stdout);
                std::string answer;
                if (!std::getline(std::cin, answer)) answer.clear();
                if (answer.empty() || std::string("SsYy").find(answer[0]) == std::string::npos)
                    throw Failure{EXIT_REFUSED, message(MSG_NOT_CONFIRMED)};
            }

            int status = EXIT_DONE;
            for (GroupRecord* g : groups) {
                // The journal's entry names the backup and the file written from.
                if (!options->no_backup) session.journal->name_file("backup", user_path(env, backup_name));
                session.journal->name_file("settings", user_path(env, options->in));
                GroupWriteOutcome outcome;
                auto write = [&](bool& sent) {
                    outcome = write_group(session.line, *g);
                    sent = outcome.stage == GroupWriteOutcome::sent && outcome.on_line;
                    return outcome.ok();
                };
                auto read = [&] { return exchange_group(session.line, *g, 'L') == RESULT_OK; };
                VerifiedWrite v = write_then_read_back(*g, copies, write, read, session.journal.get());
                std::string title = device_message(g->title) + " (" + std::string(1, g->code) + "): ";
                if (outcome.stage == GroupWriteOutcome::bad_value)
                    throw Failure{EXIT_FILE, title + message(MSG_NOT_SENDABLE) + " " +
                                                 shown(cp437_text(item_label_text(g->items[outcome.bad_item])))};
                if (outcome.stage == GroupWriteOutcome::not_journalled)
                    throw Failure{EXIT_JOURNAL, title + journal_fault_text(session.journal->fault)};
                if (!v.sent) throw Failure{result_status(outcome.result), title + message(MSG_NOT_WRITTEN) + ": " + result_text(outcome.result)};
                if (!v.read_back) {
                    std::printf("%s%s\n", title.c_str(), message(MSG_READ_BACK_UNANSWERED).c_str());
                    status = EXIT_LINE;
                    continue;
                }
                if (v.check.differing.empty()) {
                    std::printf("%s%s %s\n", title.c_str(), message(v.written ? MSG_VERIFIED : MSG_FAILED_BUT_HELD).c_str(),
                                shown(cp437_text(values_count_text(v.check.values_sent))).c_str());
                    continue;
                }
                std::printf("%s%s %zu\n  %s\n", title.c_str(), message(MSG_OTHER_VALUES).c_str(), v.check.differing.size(),
                            message(MSG_READ_BACK_HEADING).c_str());
                for (const std::string& line : read_back_lines(*g, v.check, v.before, v.values_sent, v.held))
                    std::printf("  %s\n", shown(cp437_text(line)).c_str());
                int failed = v.written ? EXIT_DIFFERENT : result_status(outcome.result);
                status = std::max(status, failed);
            }
            return status;
        };
    });
}

}  // namespace cli
