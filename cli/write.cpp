// write: a settings file's values to the relay with the screens' checks, question, broadcast and
// write, a backup of what the relay held first, and a read-back that proves what it holds.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/storage_loan.h"
#include "catalogue/value_origins.h"
#include "cli/commands.h"
#include "message_names.h"
#include "os/save_file.h"
#include "os/signals.h"
#include "protocol/operations.h"
#include "settings/relay_copies.h"
#include "settings/settings_files.h"
#include "settings/write_check.h"

namespace cli {

namespace {

// Default backup names tried with a counter before giving up.
constexpr int BACKUP_NAMES = 1000;

// What became of one group of the write, as the relay holds it.
enum class GroupState { not_written, sent_unconfirmed, written_unverified, verified, other_values, unanswered };

struct GroupOutcome {
    GroupRecord* group;
    GroupState state = GroupState::not_written;
    std::string line;  // how the outcome was told
};

const char* state_name(GroupState s) {
    switch (s) {
    case GroupState::sent_unconfirmed: return "sent_unconfirmed";
    case GroupState::written_unverified: return "written_unverified";
    case GroupState::verified: return "verified";
    case GroupState::other_values: return "other_values";
    case GroupState::unanswered: return "unanswered";
    default: return "not_written";
    }
}

// The outcome of a write as --format json gives it.
std::string outcome_json(const std::string& model, int relay, const std::string& backup,
                         const std::vector<GroupOutcome>& outcomes, int status) {
    nlohmann::ordered_json out = {
        {"model", shown(model)},
        {"relay", relay},
        {"backup", backup.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(backup)},
        {"groups", nlohmann::ordered_json::array()},
        {"status", status}};
    for (const GroupOutcome& o : outcomes)
        out["groups"].push_back({{"group", std::string(1, o.group->code)},
                                 {"title", device_message(o.group->title)},
                                 {"result", state_name(o.state)},
                                 {"text", o.line}});
    return out.dump(2) + "\n";
}

std::string group_title(GroupRecord& g) { return group_titles({&g}); }

// The refusal of values outside their rules, every one named with its group, item, value and rule.
Failure outside_rules(const std::vector<std::string>& lines) {
    std::string text = message(msg::CLI_OUTSIDE_RULES);
    for (const std::string& line : lines) text += "\n  " + shown(line);
    return Failure{EXIT_FILE, text};
}

// The backup's file: an explicit name must be free (and not the file to write) before anything
// goes on the line; it is then made only as a new file, never in place of another.
void check_backup_name(const Environment& env, const WriteOptions& o) {
    if (o.no_backup || o.backup.empty()) return;
    struct stat backup {
    }, in{};
    if (lstat(user_path(env, o.backup).c_str(), &backup) != 0) return;
    bool same =
        stat(user_path(env, o.in).c_str(), &in) == 0 && in.st_dev == backup.st_dev && in.st_ino == backup.st_ino;
    throw Failure{EXIT_FILE,
                  shown(o.backup) + ": " + message(same ? msg::CLI_BACKUP_IS_INPUT : msg::CLI_BACKUP_EXISTS)};
}

// Saves the relay's values as a new file: the name given, or <model>-<relay>-<line>-<UTC time>
// with a counter when that name is taken (two writes in one second). The name it was saved under.
std::string save_backup(const Environment& env, const RelaySession& session, const SettingsDocument& before,
                        const std::string& given) {
    if (!given.empty()) {
        save_settings(before, user_path(env, given), given, os::SaveMode::new_only);
        return given;
    }
    std::string base = std::string(session.model) + "-" + std::to_string(session.relay_number) + "-" +
                       line_tag(session.port_spec) + "-" + utc_stamp();
    for (int n = 1;; ++n) {
        std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + SETTINGS_EXTENSION;
        try {
            save_settings(before, user_path(env, name), name, os::SaveMode::new_only);
            return name;
        } catch (const Failure&) {
            struct stat st {};
            if (n >= BACKUP_NAMES || lstat(user_path(env, name).c_str(), &st) != 0) throw;
        }
    }
}

// The answer to the question, typed on the terminal; Ctrl+C while it waits ends the write with
// nothing sent.
bool confirmed(FILE* out) {
    std::fprintf(out, "%s ", message(msg::CLI_ASK).c_str());
    std::fflush(out);
    std::string answer;
    for (;;) {
        if (interrupted()) {
            std::fprintf(out, "\n");
            throw interruption(message(msg::CLI_NOTHING_WRITTEN));
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {os::wake_descriptor(), POLLIN, 0}};
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, 1000) < 0 && errno != EINTR) break;
        if (fds[1].revents) os::drain_wake();
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        answer += c;
    }
    return !answer.empty() && std::string("SsYy").find(answer[0]) != std::string::npos;
}

// After Ctrl+C: what stands on the relay, group by group.
Failure interrupted_write(const std::vector<GroupOutcome>& outcomes) {
    bool any_sent = false;
    for (const GroupOutcome& o : outcomes) any_sent |= o.state != GroupState::not_written;
    if (!any_sent) return interruption(message(msg::CLI_NOTHING_WRITTEN));
    Failure f = interruption();
    for (const GroupOutcome& o : outcomes)
        f.message += "\n  " + group_title(*o.group) + ": " + (o.line.empty() ? message(msg::NOT_WRITTEN) : o.line);
    return f;
}

// The access code a write sends: the full access word of the suite's configuration, which the
// word given (from a file or the environment only) must be.
std::string full_access_code(const Environment& env, const CommonOptions& common) {
    std::string word = access_word(env, common);
    if (word.empty()) throw Failure{EXIT_REFUSED, message(msg::ACCESS_DENIED) + ": " + message(msg::CLI_NEEDS_WORD)};
    if (!env.have_config || access_level_from_argument(env.config, word.c_str()) != ACCESS_FULL)
        throw Failure{EXIT_REFUSED, message(msg::ACCESS_DENIED)};
    return std::string(env.config.full_word, strnlen(env.config.full_word, 7));
}

// What the relay of the session, once open, holds now: the copies the change list and the
// read-back compare with, and the backup. It must be known whole, and of the file's model.
SettingsDocument held_before(RelaySession& session, Environment& env, const CommonOptions& common,
                             const SettingsDocument& file, const std::string& access_code) {
    SettingsDocument before;
    try {
        open_session(session, env, common);
        session.line.access_code = access_code.c_str();
        require_same_model(file.model, session.model);
        before = read_settings_from_relay(session, {});
    } catch (const Failure& f) {
        if (f.status == EXIT_INTERRUPTED) throw interruption(message(msg::CLI_NOTHING_WRITTEN));
        throw;
    }
    if (!before.unknown.empty()) throw incomplete_read(before, message(msg::CLI_NOTHING_WRITTEN));
    return before;
}

// The groups of the model the file holds values of: the groups --group may name.
std::vector<GroupRecord*> groups_held(const SettingsDocument& file) {
    std::vector<GroupRecord*> held;
    for (GroupRecord* g : file.groups)
        if (!file.block(*g).empty()) held.push_back(g);
    return held;
}

// The groups to write: those chosen of the groups the file holds (those it does not are left as
// the relay holds them), their values put into the groups' storage. The list of changes, group by
// group, goes to `out` as the screens' question gives it; a group whose values the relay already
// holds is not sent, unless --force.
std::vector<GroupRecord*> groups_to_send(const SettingsDocument& file, const SettingsDocument& before,
                                         const RelayCopies& copies, const WriteOptions& o, FILE* out) {
    std::vector<GroupRecord*> offered;
    std::vector<GroupRecord*> left_out;
    for (GroupRecord* g : before.groups) (file.block(*g).empty() ? left_out : offered).push_back(g);
    std::vector<GroupRecord*> chosen = chosen_groups(offered, o.groups);
    if (!left_out.empty() && o.groups.empty())
        std::fprintf(out, "%s %s\n", message(msg::CLI_NOT_IN_FILE_LEFT).c_str(), group_titles(left_out).c_str());
    put_into_storage(file);
    std::vector<GroupRecord*> groups;
    for (GroupRecord* g : chosen) {
        WriteQuestion q = write_question(*g, copies);
        std::fprintf(out, "%s\n%s\n", group_title(*g).c_str(), shown(cp437_text(q.heading)).c_str());
        for (const std::string& line : q.lines) std::fprintf(out, "  %s\n", shown(cp437_text(line)).c_str());
        if (q.lines.empty() && !o.force)
            std::fprintf(out, "  %s\n", message(msg::CLI_UNCHANGED_NOT_SENT).c_str());
        else
            groups.push_back(g);
    }
    return groups;
}

// The question, unless --yes: refused without a terminal to ask on, or when not answered yes.
void ask_unless_yes(const WriteOptions& o, FILE* out) {
    std::fflush(out);
    if (o.yes) return;
    if (!isatty(STDIN_FILENO)) throw Failure{EXIT_REFUSED, message(msg::CLI_NO_TERMINAL)};
    if (!confirmed(out)) throw Failure{EXIT_REFUSED, message(msg::CLI_NOT_CONFIRMED)};
}

// A write under way: the relay, its values before, the file it writes and what it says on the way.
struct WriteRun {
    RelaySession& session;
    const Environment& env;
    const WriteOptions& o;
    RelayCopies& copies;
    const std::string& backup_name;
    FILE* out;
    std::vector<GroupOutcome> outcomes;
};

// The group's outcome once it was read back with values other than those sent: each named.
int other_values(WriteRun& w, GroupOutcome& o, const VerifiedWrite& v, const GroupWriteOutcome& outcome,
                 const std::string& title) {
    o.state = GroupState::other_values;
    o.line = message(msg::OTHER_VALUES) + " " + std::to_string(v.check.differing.size());
    std::fprintf(w.out, "%s%s\n  %s\n", title.c_str(), o.line.c_str(), message(msg::READ_BACK_HEADING).c_str());
    for (const std::string& line : read_back_lines(*o.group, v.check, v.before, v.values_sent, v.held))
        std::fprintf(w.out, "  %s\n", shown(cp437_text(line)).c_str());
    return v.written ? EXIT_DIFFERENT : result_status(outcome.result);
}

// What ends the write at a group that did not go out: a value outside its rule, the journal
// that cannot be written, the line or the relay's refusal, or Ctrl+C.
void end_unless_sent(const WriteRun& w, const GroupWriteOutcome& outcome, const VerifiedWrite& v,
                     const std::string& title) {
    if (outcome.stage == GroupWriteOutcome::bad_value) {
        std::vector<std::string> bad;
        for (const RuleFault& f : outcome.bad_values) bad.push_back(named_rule_fault(f, w.session.model));
        throw outside_rules(bad);
    }
    if (outcome.stage == GroupWriteOutcome::not_journalled)
        throw Failure{EXIT_JOURNAL, title + journal_fault_text(w.session.journal->fault)};
    if (v.sent) return;
    if (interrupted()) throw interrupted_write(w.outcomes);
    throw Failure{result_status(outcome.result),
                  title + message(msg::NOT_WRITTEN) + ": " + result_text(outcome.result)};
}

// Writes one group, every value checked again by the relay's model before anything of it goes
// out, and reads it back; tells what the relay then holds. The status it gives the run (EXIT_DONE
// when the relay holds what was sent); throws Failure for what ends the write.
int write_one(WriteRun& w, GroupOutcome& o, const GroupWriteSteps& steps) {
    GroupRecord& g = *o.group;
    if (interrupted()) throw interrupted_write(w.outcomes);
    // The journal's entry names the backup and the file written from.
    if (!w.o.no_backup) w.session.journal->name_file("backup", user_path(w.env, w.backup_name));
    w.session.journal->name_file("settings", user_path(w.env, w.o.in));
    GroupWriteOutcome outcome;
    auto write = [&](bool& sent) {
        outcome = write_group(w.session.line, g, steps);
        sent = outcome.stage == GroupWriteOutcome::sent && outcome.on_line;
        return outcome.ok();
    };
    auto read = [&] { return !interrupted() && exchange_group(w.session.line, g, 'L') == RESULT_OK; };
    VerifiedWrite v = write_then_read_back(g, w.copies, write, read, w.session.journal.get());
    std::string title = group_title(g) + ": ";
    end_unless_sent(w, outcome, v, title);
    if (!v.read_back) {
        if (interrupted()) {
            o.state = v.written ? GroupState::written_unverified : GroupState::sent_unconfirmed;
            o.line = message(v.written ? msg::CLI_WRITTEN_UNVERIFIED : msg::CLI_SENT_UNCONFIRMED);
            throw interrupted_write(w.outcomes);
        }
        o.state = GroupState::unanswered;
        o.line = message(msg::READ_BACK_UNANSWERED);
        std::fprintf(w.out, "%s%s\n", title.c_str(), o.line.c_str());
        return EXIT_LINE;
    }
    if (!v.check.differing.empty()) return other_values(w, o, v, outcome, title);
    o.state = GroupState::verified;
    o.line = message(v.written ? msg::VERIFIED : msg::FAILED_BUT_HELD) + " " +
             shown(cp437_text(values_count_text(v.check.values_sent)));
    std::fprintf(w.out, "%s%s\n", title.c_str(), o.line.c_str());
    return EXIT_DONE;
}

// Writes the groups in turn; the run's status. A read-back left unanswered gives EXIT_LINE, else
// the worst of the groups'.
int write_all(WriteRun& w, const std::vector<GroupRecord*>& groups) {
    // Every value the write sends comes from the file.
    ValueOrigins origins;
    for (GroupRecord* g : groups) origins.set(*g, ValueOrigin::file);
    GroupWriteSteps steps;
    steps.model = w.session.model;
    steps.origins = &origins;
    for (GroupRecord* g : groups) w.outcomes.push_back({g});
    int status = EXIT_DONE;
    for (GroupOutcome& o : w.outcomes) {
        int given = write_one(w, o, steps);
        status = o.state == GroupState::unanswered ? given : std::max(status, given);
    }
    return status;
}

}  // namespace

int run_write(Environment& env, const CommonOptions& common, const WriteOptions& o) {
    // With --format json the outcome is one object on standard output, and what is said on the
    // way (the backup, the changes, the question) goes to the error output.
    bool json = o.format == "json";
    FILE* out = json ? stderr : stdout;
    std::string access_code = full_access_code(env, common);
    // Everything that can be told from the files is told before the line is opened.
    SettingsDocument file = load_settings(env, user_path(env, o.in), o.in);
    if (std::vector<std::string> bad = rule_fault_lines(file); !bad.empty()) throw outside_rules(bad);
    chosen_groups(groups_held(file), o.groups);
    check_backup_name(env, o);
    RelaySession session;
    SettingsDocument before = held_before(session, env, common, file, access_code);
    RelayCopies copies;
    for (GroupRecord* g : before.groups) copies.take(*g);
    std::string backup_name;
    if (!o.no_backup) {
        backup_name = save_backup(env, session, before, o.backup);
        std::fprintf(out, "%s: %s\n", message(msg::CLI_BACKUP).c_str(), shown(backup_name).c_str());
    }
    // The file's values go into the blocks (groups_to_send) on loan for the write: whichever way
    // it ends, the blocks then hold again what the relay was read to hold.
    StorageLoan lent(file.groups);
    std::vector<GroupRecord*> groups = groups_to_send(file, before, copies, o, out);
    WriteRun w{session, env, o, copies, backup_name, out, {}};
    if (groups.empty())
        std::fprintf(out, "%s\n", message(msg::CLI_NOTHING_SENT).c_str());
    else
        ask_unless_yes(o, out);
    int status = write_all(w, groups);
    if (json) put_standard_output(outcome_json(session.model, session.relay_number, backup_name, w.outcomes, status));
    return status;
}

void add_write(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<WriteOptions>();
    CLI::App* sub =
        app.add_subcommand("write", "write a settings file to the relay, with a backup first and a read-back after");
    sub->add_option("--in", options->in, "the settings file (.AJS) to write")->required();
    sub->add_option("--group", options->groups,
                    "a group code to write; may be given again; default every group the file holds");
    sub->add_flag("--yes", options->yes, "write without asking");
    sub->add_flag("--force", options->force, "write the groups whose values the relay already holds as well");
    auto* backup =
        sub->add_option("--backup", options->backup,
                        "the backup file, which must not exist (default <model>-<relay>-<line>-<UTC time>.AJS)");
    sub->add_flag("--no-backup", options->no_backup, "write no backup")->excludes(backup);
    sub->add_option("--format", options->format,
                    "text, or json (the outcome as one object; the rest then goes to the error output)")
        ->check(formats({"text", "json"}));
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_write(env, common, *options); });
}

}  // namespace cli
