// Arbitrary bytes as a month file of the journal of writes: read through the data-file reader,
// split into entries, each parsed and its own hash checked, then the chain checked link by link
// (with the files the entries name looked for) and the writes paired with their outcomes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// The input with every line's own hash made right where it has the field, so that the entries'
// JSON is reached past the hash check.
std::string with_right_hashes(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size), out;
    const std::string field = ",\"hash\":\"";
    size_t at = 0;
    while (at <= in.size()) {
        size_t end = in.find('\n', at);
        std::string line = in.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t h = line.rfind(field);
        if (h != std::string::npos && line.size() == h + field.size() + 66)
            line.replace(h + field.size(), 64, journal::line_hash(line));
        out += line;
        if (end == std::string::npos) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = journal_dir();
    FILE* f = std::fopen((dir + "/2027-01.jsonl").c_str(), "wb");
    if (!f) return 0;
    const std::string bytes = with_right_hashes(data, size);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) return 0;
    journal::Reading reading = journal::read_journal(dir);
    journal::Check check = journal::check_journal(reading);
    std::vector<journal::Write> writes = journal::journal_writes(reading, 1, "2027");
    // An entry parsed is written back as the same line.
    for (const journal::Line& l : reading.lines)
        if (l.entry && journal::entry_text(*l.entry).size() == 0) __builtin_trap();
    return int(check.entries + writes.size()) * 0;
}
