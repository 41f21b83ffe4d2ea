/*
 * Records a write to the relay as two journal entries: an opening when it starts and an outcome
 * once its fate is known. The open_ methods append the opening and make the write pending;
 * exchanged() then stores the result, which settles a command or a clear at once, while a group
 * waits for read_back(). A write still pending when the next one starts, or when the journal is
 * destroyed, is closed as not sent or unverified. If the opening cannot be appended, the open call
 * returns false and nothing is pending.
 */
#include "settings/relay_journal.h"

#include <pwd.h>
#include <unistd.h>

#include <ctime>

#include "message_names.h"
#include "protocol/failure_messages.h"
#include "protocol/operations.h"
#include "settings/relay_copies.h"
#include "settings/write_check.h"
#include "telvara_version.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace {

// journal_status_text() adds the index found here to JOURNAL_STATUS_FIRST, so this order must
// match the run of status messages: "differs" is index 1 and takes the message one after the
// first.
const char* const STATUSES[] = {"verified", "differs", "unverified", "failed", "not-sent", "done"};

std::string utf8(const std::string& cp437) { return text::cp437_to_utf8(cp437); }
std::string program_words(int n) { return utf8(text::program_text(n)); }

// What ended an exchange, in words: an interrupt (Ctrl+C, Esc) is said as one, never as the
// communication failure a result above the relay's own would otherwise read as.
std::string result_words(uint16_t result) {
    return program_words(result == RESULT_STOPPED ? msg::INTERRUPTED : relay_error_message(result));
}

std::string now_utc() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string login_name() {
    if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return std::to_string(geteuid());
}

std::string host_name() {
    char buf[256] = {};
    // The length passed leaves out the last byte of the zeroed buffer, so a name cut short is
    // still terminated.
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

}  // namespace

void split_label_unit(std::string& label, std::string& unit) {
    unit.clear();
    if (label.empty() || label.back() != ')') return;
    size_t open = label.rfind(" (");
    if (open == std::string::npos) return;
    // In "Arranque de fases (A)" the last " (" is at 17 of 21 characters, so the unit is 21 - 17 -
    // 3 = 1 character, taken from 19. It is read before the label is cut to its first 17.
    unit = label.substr(open + 2, label.size() - open - 3);
    label = label.substr(0, open);
}

RelayJournal::RelayJournal(std::string directory, JournalLine line)
    : line(std::move(line)), directory_(std::move(directory)) {}

RelayJournal::~RelayJournal() {
    // A group written and never read back still has its outcome.
    close_unread();
}

journal::Entry RelayJournal::started(const char* kind, char code, uint16_t title) {
    // An earlier write still pending gets its outcome first, ahead of the new opening. When
    // close() calls this method pending_ is already false and this does nothing.
    close_unread();
    journal::Entry e;
    e.time = now_utc();
    e.user = login_name();
    e.host = host_name();
    e.program = line.program;
    e.version = TELVARA_VERSION;
    e.port = line.port;
    e.device = line.device;
    e.speed = line.speed;
    e.relay = line.relay;
    e.model = line.model;
    e.identification = line.identification;
    e.kind = kind;
    e.what = std::string(1, code);
    e.title = utf8(text::device_text(title));
    while (!e.title.empty() && e.title.back() == ' ') e.title.pop_back();
    while (!e.title.empty() && e.title.front() == ' ') e.title.erase(0, 1);
    return e;
}

bool RelayJournal::open(journal::Entry entry) {
    entry.files = std::move(files_);
    files_.clear();
    fault = journal::append_entry(directory_, entry);
    if (!fault.ok()) {
        group_ = nullptr;
        return false;
    }
    // Kept for close(), which ties the outcome to this entry by seq and copies its title and
    // items.
    opening_ = std::move(entry);
    pending_ = true;
    result_ = 0;
    on_line_ = false;
    return true;
}

bool RelayJournal::open_group(const GroupRecord& group) {
    journal::Entry e = started("write", group.code, group.title);
    std::span<const uint8_t> now = storage_block(group);
    std::span<const uint8_t> before(before_);
    items_.clear();
    for (size_t i = 0; i < group.item_count; ++i) {
        if (!item_written(group, i)) continue;
        const ItemDescriptor& item = group.items[i];
        // With no earlier values given, every item to be written is listed, without a before text;
        // with them, only the items that change.
        if (!before.empty() && !item_values_differ(group, item, before, now)) continue;
        journal::Item it;
        it.label = utf8(item_label_text(item));
        split_label_unit(it.label, it.unit);
        if (!before.empty()) it.before = utf8(item_value_text(group, item, before));
        it.sent = utf8(item_value_text(group, item, now));
        e.items.push_back(std::move(it));
        // items_[k] is the group index of the entry's k-th item; read_back() relies on the two
        // lists running in step.
        items_.push_back(i);
    }
    // `before` views this vector, so it is emptied after the loop; left filled, it would be taken
    // for the next group's earlier values.
    before_.clear();
    if (!open(std::move(e))) return false;
    // A non-null group_ is what makes exchanged() wait for the read-back instead of closing the
    // entry.
    group_ = &group;
    return true;
}

bool RelayJournal::open_command(const CommandRecord& command) {
    group_ = nullptr;
    return open(started("command", command.code, command.title));
}

bool RelayJournal::open_clear(const InfoRecord& record) {
    group_ = nullptr;
    return open(started("clear", record.code, record.title));
}

void RelayJournal::exchanged(uint16_t result, bool on_line) {
    result_ = result;
    on_line_ = on_line;
    if (!pending_ || group_) return;
    // A command or a clear: what the relay answered is all there is to know.
    if (!on_line)
        close("not-sent", program_words(msg::JOURNAL_NOTHING_SENT));
    else if (result == RESULT_OK)
        close("done", program_words(msg::JOURNAL_DONE));
    else
        close("failed", result_words(result));
}

void RelayJournal::close_unread() {
    if (!pending_) return;
    // on_line_ is false from open() until exchanged() sets it, so a write that never got as far as
    // its exchange also ends as not sent.
    if (!on_line_) {
        close("not-sent", program_words(msg::JOURNAL_NOTHING_SENT));
        return;
    }
    std::string failure = result_ == RESULT_OK ? std::string() : result_words(result_) + "; ";
    close("unverified", failure + program_words(msg::JOURNAL_NOT_READ_BACK));
}

void RelayJournal::read_back(bool answered, std::span<const uint8_t> held) {
    if (!pending_) return;
    if (!on_line_ || !group_) {
        close_unread();
        return;
    }
    std::string failure = result_ == RESULT_OK ? std::string() : result_words(result_) + "; ";
    if (!answered) {
        // A write that was interrupted is not read back: the stop holds for the read as well.
        close("unverified", failure + program_words(result_ == RESULT_STOPPED ? msg::JOURNAL_NOT_READ_BACK
                                                                              : msg::READ_BACK_UNANSWERED));
        return;
    }
    const GroupRecord& group = *group_;
    // What was sent is taken from the storage as it is now, so the group must not change between
    // the write and its read-back.
    std::span<const uint8_t> sent = storage_block(group);
    ReadBack check = compare_read_back(group, sent, held);
    for (size_t k = 0; k < items_.size() && k < opening_.items.size(); ++k)
        opening_.items[k].read = utf8(item_value_text(group, group.items[items_[k]], held));
    if (!check.differing.empty()) {
        // The items the relay holds otherwise are listed, whether or not the entry named them.
        for (size_t i : check.differing) {
            bool listed = false;
            for (size_t k : items_) listed = listed || k == i;
            if (listed) continue;
            journal::Item it;
            it.label = utf8(item_label_text(group.items[i]));
            split_label_unit(it.label, it.unit);
            it.sent = utf8(item_value_text(group, group.items[i], sent));
            it.read = utf8(item_value_text(group, group.items[i], held));
            opening_.items.push_back(std::move(it));
        }
        close("differs", failure + program_words(msg::OTHER_VALUES) + std::to_string(check.differing.size()));
        return;
    }
    std::string count = utf8(values_count_text(check.values_sent));
    // Matching values do not turn a failed exchange into a verified one: the status stays "failed"
    // and the words add that the values are held.
    if (result_ == RESULT_OK)
        close("verified", program_words(msg::VERIFIED) + count);
    else
        close("failed", failure + program_words(msg::FAILED_BUT_HELD) + count);
}

void RelayJournal::close(const std::string& status, const std::string& words) {
    // Cleared before started(), which calls close_unread(); left true, the two would call each
    // other without end.
    pending_ = false;
    journal::Entry e = started("outcome", 0, 0);
    e.what = opening_.what;
    e.title = opening_.title;
    e.of = opening_.seq;
    e.status = status;
    e.result = words;
    e.code = result_;
    e.items = opening_.items;
    group_ = nullptr;
    // The opening entry stands whatever becomes of this one: it says the write went out.
    journal::append_entry(directory_, e);
}

std::string journal_status_text(const journal::Entry* outcome) {
    if (!outcome) return program_words(msg::JOURNAL_NOT_RECORDED);
    for (size_t k = 0; k < std::size(STATUSES); ++k)
        if (outcome->status == STATUSES[k]) return program_words(msg::JOURNAL_STATUS_FIRST + int(k));
    return outcome->status;
}

std::vector<std::string> last_journal_lines(const std::string& directory, int relay, const std::string& device,
                                            size_t count) {
    journal::Reading reading = journal::read_journal(directory);
    std::vector<journal::Write> writes = journal::journal_writes(reading, relay, {}, device);
    std::vector<std::string> lines;
    // 12 writes with a count of 5 start at 7; the comparison keeps the unsigned subtraction from
    // wrapping when there are fewer.
    size_t first = writes.size() > count ? writes.size() - count : 0;
    for (size_t k = first; k < writes.size(); ++k) {
        const journal::Entry& e = *writes[k].opening;
        // "2027-01-04T20:15:30Z" becomes "2027-01-04 20:15"; a time under 16 characters is shown
        // as it stands.
        std::string when = e.time.size() >= 16 ? e.time.substr(0, 10) + " " + e.time.substr(11, 5) : e.time;
        std::string line = when + " " + e.user + " " + e.title + ": " + journal_status_text(writes[k].outcome);
        lines.push_back(text::utf8_to_cp437(line));
    }
    return lines;
}
