// The real program in a real terminal (tmux) with data files that are not what they should be:
// FIFOs, devices, directories and sparse files of gigabytes in their place, libraries without
// windows, catalogue places at the far end of the numbers, an unknown language letter. Each
// case shows its message, waits for its key, and ends with its status, at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "message_names.h"
#include "os/little_endian.h"
#include "support/paths.h"
#include "support/suite.h"
#include "support/tmux.h"
#include "text/catalog.h"
#include "text/cp437.h"

using namespace testing_support;

namespace {

std::string program() { return binary("telvara"); }

// A program message of a shipped catalogue as the terminal shows it.
std::string shown_message(int number, const char* file = "MSJPROGE.CMP") {
    text::MessageCatalog c;
    EXPECT_EQ(text::read_catalog(data_file(file), c), text::CatalogLoad::ok);
    return text::cp437_to_utf8(text::catalog_text(c, number));
}

// A suite whose port 1 is a pseudo-terminal of the test's own, so that start-up goes on quietly.
struct Suite {
    Suite() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        EXPECT_EQ(symlink(ptsname(master), (suite.suite() + "/COM1").c_str()), 0);
        suite.write_config(TempSuite::default_config());
    }
    ~Suite() { close(master); }
    TempSuite suite;
    int master = -1;
};

enum class Thing { fifo, dev_zero, dev_urandom, sparse, directory, nothing, empty, eight_bytes, damaged_image };

// Puts `thing` in the place of `file` (relative to the suite directory).
void replace(const Suite& s, const std::string& file, Thing thing) {
    std::string path = s.suite.suite() + "/" + file;
    unlink(path.c_str());
    switch (thing) {
    case Thing::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Thing::dev_zero: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case Thing::dev_urandom: ASSERT_EQ(symlink("/dev/urandom", path.c_str()), 0); break;
    case Thing::directory: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
    case Thing::nothing: break;
    case Thing::empty: write_file(path, ""); break;
    case Thing::eight_bytes: write_file(path, std::string(8, '\0')); break;
    case Thing::damaged_image: {
        // The shipped file with its first image's check word off by one.
        std::string bytes = read_file(data_file(std::filesystem::path(file).filename().string()));
        bytes[6] ^= 1;
        write_file(path, bytes);
        break;
    }
    case Thing::sparse: {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);  // 4 GB, of which nothing takes room
        ::close(fd);
        break;
    }
    }
}

// Seconds from now until the program has ended.
double seconds_to_end(const TmuxSession& term) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(term.wait_dead(10)) << "the program did not end";
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Hostile {
    const char* name;
    const char* file;  // relative to the suite directory
    Thing thing;
    const char* mode;  // the run mode argument
    // What each key wait shows, in order (a message number as "#5"); each is answered with Enter.
    std::vector<std::string> waits;
    int status;
    const char* after;  // shown once the program has ended ("" for nothing to look for)
};

std::string expected_text(const std::string& wait) {
    return wait[0] == '#' ? shown_message(std::stoi(wait.substr(1))) : wait;
}

class HostileFile : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, ShowsItsMessageWaitsOnceAndEnds) {
    const Hostile& h = GetParam();
    Suite s;
    replace(s, h.file, h.thing);
    TmuxSession term(program() + " 1234 " + h.mode, s.suite.module());
    for (const std::string& w : h.waits) {
        std::string text = expected_text(w);
        ASSERT_TRUE(term.wait_for(text, 10)) << "not shown: " << text;
        ASSERT_GT(term.pid(), 0) << "ended before the key for " << text;
        term.send_keys({"Enter"});
        if (&w != &h.waits.back()) {
            // The next wait is not the same screen: the text goes before the next one comes.
            std::string next = expected_text(*(&w + 1));
            ASSERT_TRUE(term.wait_for(next, 10)) << "not shown: " << next;
        }
    }
    EXPECT_LT(seconds_to_end(term), 5.0);
    EXPECT_EQ(term.exit_status(), h.status);
    if (*h.after) {
        EXPECT_TRUE(term.wait_for(h.after, 2)) << h.after;
    }
}

const Hostile HOSTILE_FILES[] = {
    {"ConfigurationFifo", "varodine.cfg", Thing::fifo, "4", {"ERROR:  varodine.cfg"}, 0, ""},
    {"ConfigurationDirectory", "varodine.cfg", Thing::directory, "4", {"ERROR:  varodine.cfg"}, 0, ""},
    {"CatalogueFifo", "KVX/MSJPROGE.CMP", Thing::fifo, "1", {"MSJPROGE.CMP"}, 0, "MSJPROGE.CMP: not a regular file"},
    {"CatalogueDevZero",
     "KVX/MSJKVXE.CMP",
     Thing::dev_zero,
     "1",
     {"MSJKVXE.CMP"},
     0,
     "MSJKVXE.CMP: not a regular file"},
    {"CatalogueSparse", "KVX/MSJKVXE.CMP", Thing::sparse, "1", {"MSJKVXE.CMP"}, 1, ""},
    {"LibraryFifo", "KVX/conexion.win", Thing::fifo, "1", {"conexion.win NOT FOUND"}, 0, ""},
    {"LibraryDevZero", "KVX/conexion.win", Thing::dev_zero, "1", {"conexion.win NOT FOUND"}, 0, ""},
    // A library that can be read but cannot serve: named with its reason, on the screen and on
    // the error output once the terminal is given back, and the end with status 1.
    {"LibraryEmpty",
     "KVX/conexion.win",
     Thing::empty,
     "1",
     {"conexion.win: el fichero está vacío"},
     1,
     "no se puede usar: conexion.win: el fichero"},
    {"LibraryOfEightBytes",
     "KVX/conexion.win",
     Thing::eight_bytes,
     "1",
     {"conexion.win: tiene muy pocos bytes: 8"},
     1,
     "no se puede usar: conexion.win: tiene muy"},
    {"LibrarySparse",
     "KVX/conexion.win",
     Thing::sparse,
     "1",
     {"conexion.win: es más grande de lo que puede ser"},
     1,
     "no se puede usar: conexion.win: es más"},
    {"LibraryImageDamaged",
     "KVX/conexion.win",
     Thing::damaged_image,
     "1",
     {"conexion.win: tiene una ventana dañada: vacia.win"},
     1,
     "no se puede usar: conexion.win: tiene una"},
    {"DatabaseMissing", "KVX/MODELKVX.DBF", Thing::nothing, "1", {"MODELKVX.DBF NOT FOUND", "#5"}, 0, ""},
    {"DatabaseFifo", "KVX/MODELKVX.DBF", Thing::fifo, "1", {"MODELKVX.DBF DAMAGED", "#5"}, 0, ""},
    {"DatabaseDevUrandom", "KVX/MODELKVX.DBF", Thing::dev_urandom, "1", {"MODELKVX.DBF DAMAGED", "#5"}, 0, ""},
    {"DatabaseSparse", "KVX/MODELKVX.DBF", Thing::sparse, "1", {"MODELKVX.DBF DAMAGED", "#5"}, 0, ""},
    {"DatabaseDirectory", "KVX/MODELKVX.DBF", Thing::directory, "4", {"MODELKVX.DBF DAMAGED", "#5"}, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(InPlaceOfADataFile, HostileFile, ::testing::ValuesIn(HOSTILE_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped library with one directory entry's name changed (or every entry dropped).
std::string library_without(const std::string& window) {
    std::string lib = read_file(data_file("conexion.win"));
    char* dir = lib.data() + lib.size() - 182;
    if (window.empty()) {
        std::memset(dir, 0, 182);
        return lib.substr(lib.size() - 182);  // the directory alone, of no windows
    }
    for (int k = 0; k < 10; ++k)
        if (window == dir + 2 + 18 * k) dir[2 + 18 * k] = 'X';
    return lib;
}

TEST(HostileLibrary, WithoutTheErrorWindowEachErrorIsReadInItsOwnWait) {
    Suite s;
    ConfigRecord c = TempSuite::default_config();
    c.port_number = 0;  // message 7: an error at start-up
    s.suite.write_config(c);
    write_file(s.suite.module() + "/conexion.win", library_without("centro.win"));
    TmuxSession term(program() + " 1234 0", s.suite.module());
    ASSERT_TRUE(term.wait_for("centro.win", 10));  // the missing image is named first
    term.send_keys({"Enter"});
    ASSERT_TRUE(term.wait_for(shown_message(msg::NO_COMMUNICATION), 10));
    term.send_keys({"Enter"});
    EXPECT_LT(seconds_to_end(term), 5.0);
    EXPECT_EQ(term.exit_status(), 0);
}

TEST(HostileLibrary, WithNoWindowsEachWaitShowsWhatIsMissing) {
    Suite s;
    write_file(s.suite.module() + "/conexion.win", library_without(""));
    TmuxSession term(program() + " 1234 0", s.suite.module());
    ASSERT_TRUE(term.wait_for("centro.win", 10));
    term.send_keys({"Enter"});
    ASSERT_TRUE(term.wait_for("vacia.win", 10));
    term.send_keys({"Enter"});
    EXPECT_LT(seconds_to_end(term), 5.0);
    EXPECT_EQ(term.exit_status(), 0);
}

// A catalogue whose lines are rewritten as given, compiled as the loader reads it (the build's
// catalogue compiler would refuse such places).
void write_catalogue(const std::string& path, const std::string& source_file, int number, const std::string& line) {
    text::MessageCatalog c;
    ASSERT_EQ(text::read_catalog(data_file(source_file), c), text::CatalogLoad::ok);
    std::string area;
    std::vector<uint32_t> offsets(c.highest, 0);
    for (int n = 1; n <= c.highest; ++n) {
        const char* l = c.text_area.data() + c.offsets[size_t(n) - 1];
        std::string lead = std::to_string(n) + ",";
        if (std::strncmp(l, lead.c_str(), lead.size()) != 0) continue;  // no message of that number
        offsets[size_t(n) - 1] = uint32_t(area.size());
        area += (n == number ? line : std::string(l)) + '\0';
    }
    std::string bytes = area;
    for (uint32_t o : offsets) {
        uint8_t b[4] = {uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
        bytes.append(reinterpret_cast<char*>(b), 4);
    }
    uint8_t trailer[4];
    os::put_le16(trailer, c.highest);
    os::put_le16(trailer + 2, c.highest);
    bytes.append(reinterpret_cast<char*>(trailer), 4);
    write_file(path, bytes);
}

TEST(HostileCatalogue, AHelpLineAtTheLargestColumnIsClipped) {
    Suite s;
    // The model list's help line, at the last column an int can hold.
    write_catalogue(s.suite.module() + "/MSJPROGE.CMP", "MSJPROGE.CMP", 63,
                    "63,24,2147483647,Ayuda fuera de la pantalla");
    TmuxSession term(program() + " 1234 1", s.suite.module());
    ASSERT_TRUE(term.wait_for("KVX1*0*A", 10));  // the model list runs
    for (const auto& row : term.screen()) EXPECT_EQ(row.find("Ayuda fuera"), std::string::npos) << row;
    term.send_keys({"Escape"});
    EXPECT_LT(seconds_to_end(term), 5.0);
    EXPECT_EQ(term.exit_status(), 0);
}

TEST(HostileConfiguration, AnUnknownLanguageLetterShowsEnglishTexts) {
    Suite s;
    ConfigRecord c = TempSuite::default_config();
    c.language = 'X';
    c.port_number = 0;  // message 7 in the error window
    s.suite.write_config(c);
    TmuxSession term(program() + " 1234 0", s.suite.module());
    ASSERT_TRUE(term.wait_for(shown_message(msg::NO_COMMUNICATION, "MSJPROGI.CMP"), 10));
    term.send_keys({"Enter"});
    EXPECT_LT(seconds_to_end(term), 5.0);
    EXPECT_EQ(term.exit_status(), 0);
}

}  // namespace
