/*
 * Gives whole-program tests a suite to run in and ways to read the outcome. The suite copies in a
 * launcher that records its start, and optionally puts a pseudo-terminal behind COM1. Expected
 * texts come from the built catalogues, converted to UTF-8 and trimmed, so they can be searched
 * for in terminal rows. The waits all poll through wait_until, rereading the screen or file system
 * on each pass.
 */
#include "support/journey.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "gtest/gtest.h"
#include "support/paths.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace testing_support {

LaunchRecordingSuite::LaunchRecordingSuite(bool own_port) {
    suite_.write_config(TempSuite::default_config());
    std::filesystem::copy_file(binary("record_launch"), suite_.suite() + "/kovel.exe");
    if (own_port) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. The
        // master stays open until the destructor, because closing it would hang up the slave that
        // COM1 links to.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        if (master_ >= 0) {
            grantpt(master_);
            unlockpt(master_);
            EXPECT_EQ(symlink(ptsname(master_), com1().c_str()), 0);
        }
    }
}

LaunchRecordingSuite::~LaunchRecordingSuite() {
    if (master_ >= 0) close(master_);
}

namespace {

std::string shown(const std::string& catalogue, int number) {
    text::MessageCatalog c;
    EXPECT_EQ(text::read_catalog(data_file(catalogue), c), text::CatalogLoad::ok) << catalogue;
    std::string s = text::cp437_to_utf8(text::catalog_text(c, number));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// Frame characters (box drawing, U+2500 to U+257F) end a value as blanks do.
bool frame_at(const std::string& s, size_t i) {
    // In UTF-8, E2 94 80 is U+2500 and E2 95 BF is U+257F, so the first two bytes settle the
    // range.
    return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
           (static_cast<unsigned char>(s[i + 1]) == 0x94 || static_cast<unsigned char>(s[i + 1]) == 0x95);
}

}  // namespace

std::string program_message(int number) { return shown("MSJPROGE.CMP", number); }
std::string device_message(int number) { return shown("MSJKVXE.CMP", number); }
std::string hot_key(int number) { return program_message(number).substr(0, 1); }

bool wait_until(const std::function<bool()>& ready, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The condition is tested before the deadline, so it gets at least one try even when
        // `seconds` is zero.
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool wait_file(const std::string& path, double seconds) {
    return wait_until([&] { return access(path.c_str(), F_OK) == 0; }, seconds);
}

std::optional<std::string> value_beside(const std::vector<std::string>& rows, const std::string& label) {
    for (const auto& row : rows) {
        size_t at = row.find(label);
        if (at == std::string::npos) continue;
        size_t i = at + label.size();
        while (i < row.size() && row[i] == ' ') ++i;
        if (i < row.size() && row[i] == '*') ++i;
        size_t end = i;
        // A single blank belongs to the value; two blanks, or one at the row's end, finish it.
        // With label "I>", the row "I>  *12 A  x" skips the blanks and the star, then yields "12
        // A".
        while (end < row.size() && !(row[end] == ' ' && (end + 1 >= row.size() || row[end + 1] == ' ')) &&
               !frame_at(row, end))
            ++end;
        return row.substr(i, end - i);
    }
    return std::nullopt;
}

bool marked_beside(const std::vector<std::string>& rows, const std::string& label) {
    for (const auto& row : rows) {
        size_t at = row.find(label);
        if (at == std::string::npos) continue;
        size_t i = at + label.size();
        while (i < row.size() && row[i] == ' ') ++i;
        return i < row.size() && row[i] == '*';
    }
    return false;
}

bool wait_value(const TmuxSession& term, const std::string& label, const std::string& value, double seconds) {
    // A missing label gives nullopt, which equals no string, so the wait goes on. The '*' mark is
    // not part of the value, so a marked value matches too; marked_beside tells them apart.
    return wait_until([&] { return value_beside(term.screen(), label) == value; }, seconds);
}

bool wait_gone(const TmuxSession& term, const std::string& text, double seconds) {
    return wait_until(
        [&] {
            for (const auto& row : term.screen())
                if (row.find(text) != std::string::npos) return false;
            return true;
        },
        seconds);
}

// Bytes 5 and 6 hold the operation and subcode, as relay_frame lays them out. Shorter log entries
// are passed over, and matches keep the log's order.
std::vector<SimLogLine> frames(const SimProcess& sim, const std::string& tag, char operation, char subcode) {
    std::vector<SimLogLine> out;
    for (auto& l : sim.log())
        if (l.what == tag && l.bytes.size() > 6 && l.bytes[5] == uint8_t(operation) && l.bytes[6] == uint8_t(subcode))
            out.push_back(l);
    return out;
}

}  // namespace testing_support
