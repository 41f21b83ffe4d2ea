// journal: the journal of every write to a relay, listed (by relay, since a date) or checked
// link by link, with the files its entries name.
#include <cstdio>

#include "cli/commands.h"
#include "message_names.h"
#include "protocol/journal.h"
#include "protocol/line_description.h"
#include "settings/relay_journal.h"

namespace cli {

namespace {

// The three role texts lie one after another in the message catalogue from JOURNAL_ROLES on, so
// their order there must stay backup, settings, curve. A role not known here is shown as the
// journal has it.
std::string role_text(const std::string& role) {
    if (role == "backup") return message(msg::JOURNAL_ROLES);
    if (role == "settings") return message(msg::JOURNAL_ROLES + 1);
    if (role == "curve") return message(msg::JOURNAL_ROLES + 2);
    return role;
}

// Lays out one write as a block of lines. The opening entry must be there, as it is dereferenced
// untested; the outcome may be null, for a write whose end was not recorded.
std::string write_text(const journal::Write& w) {
    const journal::Entry& e = *w.opening;
    const journal::Entry* o = w.outcome;
    std::string out = "#" + std::to_string(e.seq) + " " + e.time + " " + e.user + "@" + e.host + " " + e.program + " " +
                      e.version + "\n";
    out += "  " + message(msg::SHEET_RELAY) + " " + std::to_string(e.relay) + " " + e.model + " (" + e.identification +
           "), " + line_name(e.port, e.device, e.speed) + "\n";
    out += "  " + e.title + " (" + e.what + "): " + journal_status_text(o);
    if (o) out += " - " + o->result;
    out += "\n";
    if (!e.items.empty()) out += "    " + message(msg::JOURNAL_BEFORE_SENT_READ) + "\n";
    // The outcome's items take the place of the opening's, not added to them; without an outcome
    // the opening's are listed.
    const std::vector<journal::Item>& items = o ? o->items : e.items;
    // An item labelled I> in A, with 1.0 before, 1.2 sent and 1.2 read, gives "I> (A): 1.0 / 1.2 /
    // 1.2"; an empty unit drops the brackets.
    for (const journal::Item& it : items)
        out += "    " + it.label + (it.unit.empty() ? "" : " (" + it.unit + ")") + ": " + it.before + " / " + it.sent +
               " / " + it.read + "\n";
    // Files are taken from the opening entry, whether or not there is an outcome.
    for (const journal::FileMark& f : e.files)
        out += "  " + role_text(f.role) + ": " + f.name + " sha256 " + f.sha256 + "\n";
    return out;
}

// The same write for programs. Every key is present even without an outcome, so a reader need not
// test for missing ones.
nlohmann::ordered_json write_json(const journal::Write& w) {
    const journal::Entry& e = *w.opening;
    nlohmann::ordered_json j = {{"seq", e.seq},     {"time", e.time},       {"user", e.user},
                                {"host", e.host},   {"program", e.program}, {"version", e.version},
                                {"port", e.port},   {"device", e.device},   {"speed", e.speed},
                                {"relay", e.relay}, {"model", e.model},     {"identification", e.identification},
                                {"kind", e.kind},   {"what", e.what},       {"title", e.title}};
    const journal::Entry* o = w.outcome;
    // Without an outcome, status is the fixed word "not-recorded" and code is -1, while result
    // carries the text that the listing shows for a null outcome.
    j["status"] = o ? o->status : "not-recorded";
    j["result"] = o ? o->result : journal_status_text(nullptr);
    j["code"] = o ? o->code : -1;
    j["items"] = nlohmann::ordered_json::array();
    for (const journal::Item& it : o ? o->items : e.items)
        j["items"].push_back(
            {{"label", it.label}, {"unit", it.unit}, {"before", it.before}, {"sent", it.sent}, {"read", it.read}});
    j["files"] = nlohmann::ordered_json::array();
    for (const journal::FileMark& f : e.files)
        j["files"].push_back({{"role", f.role}, {"name", f.name}, {"sha256", f.sha256}});
    return j;
}

std::string where(const std::string& file, size_t line) {
    return file + " " + message(msg::JOURNAL_LINE) + " " + std::to_string(line);
}

// A finding of the journal's check as its line says it.
std::string finding_line(const journal::Finding& f) {
    // The cast picks one overload of to_string whatever integer type the sequence number has.
    auto entry = [](auto seq) { return message(msg::JOURNAL_ENTRY) + " " + std::to_string((unsigned long long)seq); };
    switch (f.kind) {
    case journal::Finding::changed:
        // A sequence number of 0 gives way to the expected one: seq 0 with expected 7 is reported
        // as entry 7.
        return message(msg::JOURNAL_ENTRY_CHANGED) + ": " + where(f.file, f.line) + " (" +
               entry(f.seq ? f.seq : f.expected) + ")";
    case journal::Finding::out_of_place:
        // Both numbers are given: entry 9 found where 7 was due names 9 and its place, then 7 as
        // expected.
        return message(msg::JOURNAL_OUT_OF_PLACE) + ": " + entry(f.seq) + ", " + where(f.file, f.line) + "; " +
               message(msg::JOURNAL_EXPECTED) + " " + std::to_string((unsigned long long)f.expected);
    case journal::Finding::file_changed: return message(msg::JOURNAL_FILE_CHANGED) + ": " + shown(f.file);
    case journal::Finding::file_missing: return message(msg::JOURNAL_FILE_MISSING) + ": " + shown(f.file);
    }
    // Reached only by a kind that has no case above; the caller would then print an empty line.
    return {};
}

}  // namespace

// Prints every finding first and settles the exit status afterwards: EXIT_FILE for an unusable
// journal, else EXIT_DIFFERENT for a finding other than a missing file, else EXIT_DONE.
int run_journal_verify(Environment& env) {
    const std::string directory = journal::journal_directory(env.suite_dir);
    journal::Reading reading = journal::read_journal(directory);
    journal::Check check = journal::check_journal(reading);
    int status = EXIT_DONE;
    for (const journal::Finding& f : check.findings) {
        std::printf("%s\n", finding_line(f).c_str());
        // A file an entry names that is not there any more breaks nothing.
        if (f.kind != journal::Finding::file_missing) status = EXIT_DIFFERENT;
    }
    // Tested after the findings are printed, so those are not lost, and returned ahead of
    // EXIT_DIFFERENT when both apply.
    if (!check.unusable.empty()) {
        std::printf("%s: %s\n", message(msg::JOURNAL_UNUSABLE).c_str(), shown(check.unusable).c_str());
        return EXIT_FILE;
    }
    // Keeps the closing line from calling a journal intact after a finding that counts. Missing
    // files alone leave the status at EXIT_DONE, so their lines are followed by it.
    if (status != EXIT_DONE) return status;
    if (check.entries == 0)
        std::printf("%s\n", message(msg::JOURNAL_EMPTY).c_str());
    else
        std::printf("%s: %zu %s; %s %s\n", message(msg::JOURNAL_INTACT).c_str(), check.entries,
                    message(msg::JOURNAL_ENTRIES).c_str(), message(msg::JOURNAL_LAST_ENTRY).c_str(),
                    check.head.c_str());
    return EXIT_DONE;
}

std::string journal_fault_text(const journal::AppendFault& fault) {
    return message(msg::NOT_JOURNALLED) + ": " + shown(fault.reason);
}

// Lists the writes that could be read even when the journal turns out unusable, and only then
// fails, so the output is worth having despite the exit status.
int run_journal(Environment& env, const CommonOptions& common, const JournalOptions& o) {
    journal::Reading reading = journal::read_journal(journal::journal_directory(env.suite_dir));
    std::vector<journal::Write> writes = journal::journal_writes(reading, common.relay, o.since);
    if (o.format == "json") {
        // Made an array at the start so that no matching writes print as [] and not as null.
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const journal::Write& w : writes) out.push_back(write_json(w));
        std::printf("%s\n", out.dump(2).c_str());
    } else {
        for (const journal::Write& w : writes) std::printf("%s", write_text(w).c_str());
    }
    if (!reading.unusable.empty()) {
        // Standard output may be buffered; flushing puts the listing out before the failure is
        // thrown and reported.
        std::fflush(stdout);
        throw Failure{EXIT_FILE, message(msg::JOURNAL_UNUSABLE) + ": " + shown(reading.unusable)};
    }
    return EXIT_DONE;
}

void add_journal(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<JournalOptions>();
    CLI::App* sub = app.add_subcommand("journal", "list the journal of writes to relays, or check it (journal verify)");
    sub->add_option("--since", options->since, "only writes since this UTC date or time (2027-01-04)");
    sub->add_option("--format", options->format, "text or json")->check(formats({"text", "json"}));
    CLI::App* check = sub->add_subcommand("verify", "check the journal's chain and the files its entries name");
    // None or one: plain "journal" lists, "journal verify" checks.
    sub->require_subcommand(0, 1);
    // The journal's own callback comes after that of its subcommand, and chooses between the two.
    sub->callback([&common, &run, options, check] {
        // Only sets the runner and does no work during parsing. It is decided here because
        // parsed() is settled by then; `run` is held by reference and must outlive the parse.
        if (check->parsed())
            run = run_journal_verify;
        else
            run = [&common, options](Environment& env) { return run_journal(env, common, *options); };
    });
}

}  // namespace cli
