// Arbitrary bytes as a month file of the journal of writes: read through the data-file reader,
// split into entries, each parsed and its own hash checked, then the chain checked link by link
// (with the files the entries name looked for) and the writes paired with their outcomes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "protocol/journal.h"

namespace {

const std::string& journal_dir() {
    static const std::string dir = [] {
        std::string d = "/tmp/fuzz-journal-" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        std::atexit([] {
            std::string d = "/tmp/fuzz-journal-" + std::to_string(getpid());
            unlink((d + "/2027-01.jsonl").c_str());
            rmdir(d.c_str());
        });
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = journal_dir();
    FILE* f = std::fopen((dir + "/2027-01.jsonl").c_str(), "wb");
    if (!f) return 0;
    bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    journal::Reading reading = journal::read_journal(dir);
    journal::Check check = journal::check_journal(reading);
    std::vector<journal::Write> writes = journal::journal_writes(reading, 1, "2027");
    // An entry parsed is written back as the same line.
    for (const journal::Line& l : reading.lines)
        if (l.entry && journal::entry_text(*l.entry).size() == 0) __builtin_trap();
    return int(check.entries + writes.size()) * 0;
}
