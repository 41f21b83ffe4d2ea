#pragma once
// The journal as both front ends keep it: the entries of every write to the relay in hand, in
// the words and value forms the screens show, from the run's line and the relay's own
// identification. The exchanges call it around each write (WriteJournal); the one write with its
// read-back (write_then_read_back) gives it what the relay held before and after.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/journal.h"

// Where the writes go and who makes them.
struct JournalLine {
    std::string program;  // "telvara", "telvara-cli"
    std::string port;     // "COM1", or the device or server as named
    std::string device;   // what the port means
    uint32_t speed = 0;
    int relay = 0;
    std::string model;           // as the relay names it
    std::string identification;  // the relay's identification text
};

class RelayJournal : public WriteJournal {
public:
    RelayJournal(std::string directory, JournalLine line);
    ~RelayJournal() override;
    JournalLine line;
    const std::string& directory() const { return directory_; }

    void expect_group(std::span<const uint8_t> before) override { before_.assign(before.begin(), before.end()); }
    void read_back(bool answered, std::span<const uint8_t> held) override;
    void not_read_back() override { close_unread(); }

    bool open_group(const GroupRecord& group) override;
    bool open_command(const CommandRecord& command) override;
    bool open_clear(const InfoRecord& record) override;
    void exchanged(uint16_t result, bool on_line) override;

private:
    journal::Entry started(const char* kind, char code, uint16_t title);
    bool open(journal::Entry entry);
    // A group written that is not read back.
    void close_unread();
    void close(const std::string& status, const std::string& words);
    std::string directory_;
    std::vector<uint8_t> before_;
    // The write whose outcome is still to be written.
    bool pending_ = false;
    journal::Entry opening_;
    const GroupRecord* group_ = nullptr;
    std::vector<size_t> items_;  // the group's items the entry lists
    uint16_t result_ = 0;
    bool on_line_ = false;
};

// The last `count` writes to relay `relay` on the line that means `device` of the journal in
// `directory`, one line each, in the catalogue's language (code page 437): "2027-01-04 20:15 ana
// Protection settings: verified". Newest last.
std::vector<std::string> last_journal_lines(const std::string& directory, int relay, const std::string& device,
                                            size_t count);
// The status word of an outcome in the catalogue's language ("not recorded" without one).
std::string journal_status_text(const journal::Entry* outcome);

// "Arranque de fases (A)" as its label and its unit ("A"); no unit when the label ends in none.
void split_label_unit(std::string& label, std::string& unit);
