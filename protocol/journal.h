#pragma once
// The journal of every write to a relay: a directory of JSON-lines files, one per month of UTC
// time ("2027-01.jsonl"), each line one entry. Every entry carries its number, the SHA-256 of the
// entry before it ("prev") and its own ("hash", of the line up to that field), so that an entry
// changed, removed, inserted or moved breaks the chain where it stands. A write is two entries:
// its opening, written and on the disk before anything of the write goes on the line (no entry,
// no write), and its outcome once the relay answered and was read back. Access words and codes
// are never part of an entry.
//
// WriteJournal is what the exchanges (protocol/relay_exchange.h) call around every write; the
// entries' words and values are made above (settings/relay_journal.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"

namespace journal {

// One value of a write, in the words and form the screens show it (UTF-8).
struct Item {
    std::string label, unit;
    std::string before;  // as last read from the relay; empty when never read
    std::string sent;
    std::string read;  // as read back; empty when not read back
};

// A file the entry names: the backup written before the write, the settings or curve file
// written from, with its SHA-256.
struct FileMark {
    std::string role;  // "backup", "settings", "curve"
    std::string name;  // the absolute path
    std::string sha256;
};

struct Entry {
    uint64_t seq = 0;  // from 1, one more for each entry
    std::string prev;  // the hash of the entry before (64 zeros for the first)
    std::string hash;  // this entry's
    std::string time;  // UTC, "2027-01-04T20:15:00Z"
    std::string user, host, program, version;
    std::string port, device;  // the line: "COM1" and what it means
    uint32_t speed = 0;
    int relay = 0;
    std::string model, identification;  // as the relay gave them
    std::string kind;                   // "write", "command", "clear"; "outcome" for the closing of one of them
    uint64_t of = 0;                    // outcome: the seq of the entry it closes
    std::string what;                   // the group's code, or the command's or the record's
    std::string title;                  // its title
    std::string status;                 // outcome: "verified", "differs", "unverified", "failed", "not-sent", "done"
    std::string result;                 // outcome: in words
    int code = -1;                      // outcome: the exchange's result code
    std::vector<Item> items;
    std::vector<FileMark> files;
};

// The entry's line, without its end of line; `seq`, `prev` and `hash` as the entry holds them.
std::string entry_text(const Entry& e);
// The hash an entry line must carry: of the line up to its ',"hash":' field, closed.
std::string line_hash(std::string_view line);
// The entry a line holds, when it is a whole entry whose own hash is right; nothing otherwise.
std::optional<Entry> parse_entry(std::string_view line);

// The journal's directory: TELVARA_JOURNAL when set, else <suite>/JOURNAL.
std::string journal_directory(const std::string& suite_dir);

// Why an entry was not written.
struct AppendFault {
    enum Kind { none, directory, damaged, write } kind = none;
    std::string reason;  // the system's words, or the file and line of a damaged last entry
    bool ok() const { return kind == none; }
};

// Appends the entry: its seq, prev and hash set from the journal's last entry (whose own hash
// must be right, else nothing is written), its line added to the month of its time and synced.
// Two programs appending at once take turns.
AppendFault append_entry(const std::string& directory, Entry& entry);

// The journal's files in order, by name (those named YYYY-MM.jsonl).
std::vector<std::string> journal_files(const std::string& directory);

// One line of the journal as read.
struct Line {
    std::string file;   // the file's name (no directory)
    size_t number = 0;  // 1-based
    std::string text;
    std::optional<Entry> entry;  // when whole, with its own hash right
};
struct Reading {
    std::vector<Line> lines;
    std::string unusable;  // a file that could not be read: "<name>: reason" (nothing after it is read)
};
Reading read_journal(const std::string& directory);

// What a check of the chain found.
struct Finding {
    enum Kind { changed, out_of_place, file_changed, file_missing } kind;
    std::string file;  // the journal file, or for file_* the named file
    size_t line = 0;
    uint64_t seq = 0;       // the entry named (0 when its line is no entry)
    uint64_t expected = 0;  // out_of_place: the entry that should stand there
};
struct Check {
    size_t entries = 0;
    std::vector<Finding> findings;  // the chain's first break, then the named files that differ
    std::string unusable;
    std::string head;  // the hash of the last entry
    bool intact() const;
};
Check check_journal(const Reading& reading);

// A write as the listing shows it: its opening and, when written, its outcome.
struct Write {
    const Entry* opening = nullptr;
    const Entry* outcome = nullptr;
};
// The writes of the reading's whole entries, oldest first; only those of relay `relay` (when not
// negative) and since `since` (a UTC date or time prefix, "2027-01-04"; empty: all). With a
// `device`, only those of the line that means it: relay 1 on another line is another relay.
std::vector<Write> journal_writes(const Reading& reading, int relay, std::string_view since,
                                  std::string_view device = {});

// The SHA-256 of a file's bytes, read through the data-file helper; empty when it cannot be read.
std::string file_sha256(const std::string& path);

}  // namespace journal

// What the exchanges call around every write to a relay (a group, a command, a clear): the
// journal's opening entry before anything goes on the line, and the exchange's result after.
class WriteJournal {
public:
    virtual ~WriteJournal() = default;
    // Before the write goes out (after its question): false when the opening entry could not be
    // written; then nothing is sent, and `fault` says why.
    virtual bool open_group(const GroupRecord& group) = 0;
    virtual bool open_command(const CommandRecord& command) = 0;
    virtual bool open_clear(const InfoRecord& record) = 0;
    // The write's exchange ended with `result`; `on_line` when its frames went on the line. A
    // command or a clear has its outcome entry then; a group has it once read back.
    virtual void exchanged(uint16_t result, bool on_line) = 0;
    // Around a group's write and read-back (settings/write_check.h): what the relay held before
    // (empty: never read), and then what it was read back to hold (`answered` false: no answer).
    virtual void expect_group(std::span<const uint8_t> before) = 0;
    virtual void read_back(bool answered, std::span<const uint8_t> held) = 0;
    // The group written is not read back: its outcome says so.
    virtual void not_read_back() = 0;
    // A file the next write names (the backup made before it, the file it sends), with its SHA-256.
    void name_file(const std::string& role, const std::string& path);
    journal::AppendFault fault;

protected:
    std::vector<journal::FileMark> files_;
};
