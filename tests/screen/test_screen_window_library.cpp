#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "kit/headless.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "support/paths.h"
#include "support/program_end.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        lib = read_file(data_file("conexion.win"));
        ASSERT_GT(lib.size(), size_t(WINDOW_DIRECTORY_SIZE));
    }
    void TearDown() override {
        kit::set_backend(nullptr);
        text::program_catalog = {};
    }
    // Offset of the image of `name` in the shipped library.
    size_t image_offset(const std::string& name) {
        const char* dir = lib.data() + lib.size() - WINDOW_DIRECTORY_SIZE;
        for (int k = 0; k < 10; ++k) {
            const char* e = dir + 2 + 18 * k;
            if (name == std::string(e, strnlen(e, 14))) {
                uint32_t o;
                std::memcpy(&o, e + 14, 4);
                return o;
            }
        }
        ADD_FAILURE() << name << " not in the library";
        return 0;
    }
    kit::HeadlessBackend screen;
    std::string lib;
    TempDir dir;
    int windows_before = 0;
};

TEST_F(Windows, EveryShippedWindowLoadsWithItsPlace) {
    ChangeDir cd(data_file(""));
    struct Expect {
        const char* name;
        int rows, cols, screen_row, screen_col;
    } windows[] = {{"vacia.win", 25, 80, 0, 0},
                   {"centro.win", 9, 56, 8, 12},
                   {"entrada.win", 25, 80, 0, 0},
                   {"botones.win", 13, 64, 6, 8},
                   {"barrmenu.win", 25, 80, 0, 0}};
    for (const auto& e : windows) {
        kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, e.name));
        ASSERT_GT(w.get(), 0) << e.name;
        EXPECT_EQ(kit::window_rows(w), e.rows) << e.name;
        EXPECT_EQ(kit::window_cols(w), e.cols) << e.name;
        int sr, sc, h, wd, fc, fr;
        ASSERT_TRUE(kit::get_visible_part(w, sr, sc, h, wd, fc, fr));
        EXPECT_EQ(sr, e.screen_row) << e.name;
        EXPECT_EQ(sc, e.screen_col) << e.name;
        EXPECT_TRUE(kit::has_frame(w)) << e.name;
        EXPECT_EQ(kit::top_window(), w.get());
        // The frame's top-left corner is on screen where the window stands.
        uint8_t corner = screen.cell(e.screen_row, e.screen_col).ch;
        EXPECT_TRUE(corner == 0xC9 || corner == 0xDA) << e.name << " corner " << int(corner);
    }
    EXPECT_EQ(kit::window_count(), windows_before);
}

TEST_F(Windows, TheBackgroundShowsTheTitle) {
    ChangeDir cd(data_file(""));
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    print_title(w, 1);
    EXPECT_EQ(screen.text(1, 65, 13), " Telvara 3.0 ");
}

TEST_F(Windows, TwoOpensOfOneWindowAreIndependent) {
    ChangeDir cd(data_file(""));
    kit::OwnedWindow a(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::OwnedWindow b(open_library_window(WINDOW_LIBRARY, "centro.win"));
    ASSERT_GT(a.get(), 0);
    ASSERT_GT(b.get(), 0);
    EXPECT_NE(a.get(), b.get());
    kit::write_text(a, 3, 2, "only in a");
    EXPECT_EQ(kit::cell_buffer(a)[3 * 56 + 2].ch, 'o');
    EXPECT_NE(kit::cell_buffer(b)[3 * 56 + 2].ch, 'o');
}

TEST_F(Windows, DamagedImagesFail) {
    size_t at = image_offset("centro.win");
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"wrong check word", [&](std::string& s) { s[at + window_header::CHECK_WORD] ^= 1; }},
        {"cells beyond the window", [&](std::string& s) { s[at + window_header::CELLS + 1] = char(0x7F); }},
        {"three bytes a cell", [&](std::string& s) { s[at + window_header::BYTES_PER_CELL] = 3; }},
        {"cut short", [&](std::string& s) { s.resize(at + 300); }},
    };
    for (const auto& c : cases) {
        std::string bytes = lib;
        c.damage(bytes);
        write_file(dir / "x.win", bytes);
        FILE* f = std::fopen((dir / "x.win").c_str(), "rb");
        std::fseek(f, long(at), SEEK_SET);
        kit::WindowId w = load_window_image(f);
        std::fclose(f);
        EXPECT_LT(w, 0) << c.what;
    }
    EXPECT_EQ(kit::window_count(), windows_before);
}

TEST_F(Windows, ALabelOfLengthZeroSetsNoLabel) {
    // An image with a top label position but no label block: build it from centro.win's header.
    size_t at = image_offset("centro.win");
    std::string bytes = lib;
    bytes[at + window_header::TOP_LABEL_POS] = 5;
    write_file(dir / "x.win", bytes);
    FILE* f = std::fopen((dir / "x.win").c_str(), "rb");
    std::fseek(f, long(at), SEEK_SET);
    kit::OwnedWindow w(load_window_image(f));
    std::fclose(f);
    ASSERT_GT(w.get(), 0);
    EXPECT_EQ(kit::label_text(w, kit::SIDE_TOP), "");
}

TEST_F(Windows, AMissingNameShowsTheErrorAndOpensTheFirstWindow) {
    ChangeDir cd(data_file(""));
    std::string seen;
    screen.on_key = [&](kit::HeadlessBackend& s) { seen = s.text(11, 14, 12); };
    screen.push_key(' ');
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "nada.win"));
    EXPECT_EQ(seen, "nada.win    ");     // the error window names it, at row 3 column 2
    EXPECT_EQ(kit::window_rows(w), 25);  // the first window of the library: the background
    EXPECT_EQ(kit::window_count(), windows_before + 1);
}

TEST_F(Windows, ALibraryThatIsNotAFileIsReturnedAsMissing) {
    ChangeDir cd(dir.path());
    EXPECT_EQ(open_library_window("conexion.win", "vacia.win"), WINDOW_LIBRARY_MISSING);
    ASSERT_EQ(mkfifo("conexion.win", 0644), 0);  // a FIFO would hold a plain open for ever
    EXPECT_EQ(open_library_window("conexion.win", "vacia.win"), WINDOW_LIBRARY_MISSING);
    unlink("conexion.win");
    ASSERT_EQ(symlink("/dev/zero", "conexion.win"), 0);
    EXPECT_EQ(open_library_window("conexion.win", "vacia.win"), WINDOW_LIBRARY_MISSING);
    EXPECT_EQ(screen.keys_read, 0);
    EXPECT_EQ(kit::window_count(), windows_before);
}

TEST_F(Windows, ALibraryLargerThanTenImagesCanBeIsDamaged) {
    ChangeDir cd(dir.path());
    int fd = ::open("conexion.win", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(2) << 30), 0);  // sparse: nothing of it is read
    ::close(fd);
    EXPECT_EQ(open_library_window("conexion.win", "vacia.win"), WINDOW_DAMAGED);
}

// What a window is: its size, place, frame and every cell and colour of its image.
std::string window_state(kit::WindowId w) {
    int sr = 0, sc = 0, h = 0, wd = 0, fc = 0, fr = 0;
    kit::get_visible_part(w, sr, sc, h, wd, fc, fr);
    std::string state = std::to_string(kit::window_rows(w)) + "x" + std::to_string(kit::window_cols(w)) + "@" +
                        std::to_string(sr) + "," + std::to_string(sc) + "," + std::to_string(h) + "," +
                        std::to_string(wd) + (kit::has_frame(w) ? " framed " : " ");
    const char* cells = reinterpret_cast<const char*>(kit::cell_buffer(w));
    return state.append(cells, kit::cell_buffer_size(w));
}

TEST_F(Windows, ALibraryReadOnceOpensTheSameWindowsAsTheFileWithoutReadingItAgain) {
    write_file(dir.path() + "/conexion.win", lib);
    std::unique_ptr<WindowLibrary> library;
    {
        ChangeDir cd(dir.path());
        library = std::make_unique<WindowLibrary>("conexion.win");
    }
    ASSERT_EQ(library->fault(), 0);
    // The file is gone: what opens now comes from the bytes read.
    ASSERT_EQ(unlink((dir.path() + "/conexion.win").c_str()), 0);
    ChangeDir cd(data_file(""));
    for (const char* name : {"vacia.win", "centro.win", "entrada.win", "botones.win", "barrmenu.win"}) {
        SCOPED_TRACE(name);
        kit::OwnedWindow from_file(open_library_window(WINDOW_LIBRARY, name));
        kit::OwnedWindow read_once(library->open(name));
        ASSERT_GT(from_file.get(), 0);
        ASSERT_GT(read_once.get(), 0);
        EXPECT_EQ(kit::top_window(), read_once.get());
        EXPECT_EQ(window_state(read_once), window_state(from_file));
    }
    // Installed for the run, it serves every open of a library of its name, and only while set.
    ChangeDir empty(dir.path());
    set_window_library(library.get());
    kit::OwnedWindow served(open_library_window(WINDOW_LIBRARY, "centro.win"));
    EXPECT_GT(served.get(), 0);
    EXPECT_EQ(open_library_window("other.win", "centro.win"), WINDOW_LIBRARY_MISSING);
    set_window_library(nullptr);
    EXPECT_EQ(open_library_window(WINDOW_LIBRARY, "centro.win"), WINDOW_LIBRARY_MISSING);
}

TEST_F(Windows, ALibraryReadOnceFailsAsItsFileWould) {
    ChangeDir cd(dir.path());
    size_t at = image_offset("centro.win");
    std::string damaged = lib;
    damaged[at + window_header::CHECK_WORD] ^= 1;
    struct Case {
        const char* what;
        std::function<void()> make;
        kit::WindowId expected;
    } cases[] = {
        {"missing", [] {}, WINDOW_LIBRARY_MISSING},
        {"empty", [] { write_file("conexion.win", ""); }, WINDOW_DAMAGED},
        {"only a directory's worth", [&] { write_file("conexion.win", lib.substr(lib.size() - 100)); }, WINDOW_DAMAGED},
        {"a damaged image", [&] { write_file("conexion.win", damaged); }, WINDOW_DAMAGED},
        {"larger than a library can be",
         [] {
             write_file("conexion.win", "");
             ASSERT_EQ(truncate("conexion.win", off_t(2) << 30), 0);  // sparse: nothing of it is read
         },
         WINDOW_DAMAGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("conexion.win");
        c.make();
        kit::WindowId from_file = open_library_window("conexion.win", "centro.win");
        WindowLibrary library("conexion.win");
        EXPECT_EQ(library.open("centro.win"), c.expected);
        EXPECT_EQ(from_file, c.expected);
        EXPECT_EQ(kit::window_count(), windows_before);
    }
    unlink("conexion.win");
}

// The check at the start of a run: what cannot serve whatever window is asked of it, and only that
// (a directory without a name leaves its windows to the error window when they are asked for).
TEST_F(Windows, ALibraryThatCannotServeIsToldByWhatIsWrongWithIt) {
    ChangeDir cd(dir.path());
    std::string damaged = lib;
    damaged[image_offset("centro.win") + window_header::CHECK_WORD] ^= 1;
    std::string beyond = lib;  // centro.win's offset past the images
    for (int k = 0; k < WINDOW_DIRECTORY_ENTRIES; ++k) {
        char* e = beyond.data() + beyond.size() - WINDOW_DIRECTORY_SIZE + 2 + 18 * k;
        if (std::string(e) == "centro.win") {
            uint32_t past = uint32_t(beyond.size());
            for (int b = 0; b < 4; ++b) e[14 + b] = char(past >> (8 * b));
        }
    }
    std::string unnamed = lib.substr(lib.size() - WINDOW_DIRECTORY_SIZE);
    std::memset(unnamed.data(), 0, unnamed.size());
    struct Case {
        const char* what;
        std::string bytes;
        LibraryDamage damage;
        std::string window;
    } cases[] = {
        {"the shipped library", lib, LibraryDamage::none, ""},
        {"a directory of no windows", unnamed, LibraryDamage::none, ""},
        {"empty", "", LibraryDamage::empty, ""},
        {"eight bytes", std::string(8, 'x'), LibraryDamage::too_short, ""},
        {"an image's check word wrong", damaged, LibraryDamage::damaged_window, "centro.win"},
        {"an image past the end", beyond, LibraryDamage::damaged_window, "centro.win"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("conexion.win", c.bytes);
        LibraryCheck check = WindowLibrary("conexion.win").check();
        EXPECT_EQ(check.damage, c.damage);
        EXPECT_EQ(check.window, c.window);
        EXPECT_EQ(kit::window_count(), windows_before);  // what the check built is gone
    }
    write_file("conexion.win", "");
    ASSERT_EQ(truncate("conexion.win", off_t(2) << 30), 0);
    EXPECT_EQ(WindowLibrary("conexion.win").check().damage, LibraryDamage::too_large);
    unlink("conexion.win");
    EXPECT_EQ(WindowLibrary("conexion.win").check().damage, LibraryDamage::none);  // missing: told as such
}

// Standard input made a pseudo-terminal with one key typed on it, for the life of the object.
class TypedTerminalOnStdin {
public:
    TypedTerminalOnStdin() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);  // the typed key is readable at once, without a line end
        tcsetattr(slave_, TCSANOW, &raw);
        saved_ = dup(STDIN_FILENO);
        dup2(slave_, STDIN_FILENO);
        ok_ = ::write(master_, "x", 1) == 1;
    }
    ~TypedTerminalOnStdin() {
        if (saved_ >= 0) {
            dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        }
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return ok_; }
    // True while the typed key is still there to be read.
    bool key_unread() const {
        pollfd p{slave_, POLLIN, 0};
        return poll(&p, 1, 200) == 1;
    }

private:
    int master_ = -1, slave_ = -1, saved_ = -1;
    bool ok_ = false;
};

// The key comes from the run's backend, whether or not standard input is a terminal: with one
// attached (the test command typed in a shell) its keys are left alone.
TEST_F(Windows, TheMissingLibraryReportWaitsForTheBackendsKey) {
    for (bool on_terminal : {false, true}) {
        SCOPED_TRACE(on_terminal ? "standard input a terminal" : "standard input as the test runs");
        std::unique_ptr<TypedTerminalOnStdin> terminal;
        if (on_terminal) {
            terminal = std::make_unique<TypedTerminalOnStdin>();
            ASSERT_TRUE(terminal->ok());
        }
        int restores = screen.restores;
        screen.push_key(' ');
        ::testing::internal::CaptureStdout();
        report_missing_library("conexion.win");
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "\n\n           \xAD\xAD  conexion.win NOT FOUND  !!");
        EXPECT_EQ(screen.keys_left(), 0u);         // it waited for the script's key
        EXPECT_EQ(screen.restores, restores + 1);  // after giving the screen back
        if (terminal) {
            EXPECT_TRUE(terminal->key_unread()) << "the real terminal was read";
        }
    }
}

// Libraries without the error window's image: every error is read in its own key wait.
TEST_F(Windows, EveryErrorIsShownEvenWithoutTheErrorWindowsImage) {
    ChangeDir cd(dir.path());
    std::vector<std::string> seen;
    screen.on_key = [&](kit::HeadlessBackend& s) { seen.push_back(s.text(11, 14, 20)); };
    auto trimmed = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };

    // "centro.win" missing from the directory: its name, then the text, each in the error
    // window's place.
    std::string no_centro = lib;
    char* dir_bytes = no_centro.data() + no_centro.size() - WINDOW_DIRECTORY_SIZE;
    for (int k = 0; k < 10; ++k)
        if (std::string(dir_bytes + 2 + 18 * k) == "centro.win") dir_bytes[2 + 18 * k] = 'X';
    write_file("conexion.win", no_centro);
    screen.push_keys({' ', ' '});
    show_error("Sin respuesta");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(trimmed(seen[0]), "centro.win");
    EXPECT_EQ(trimmed(seen[1]), "Sin respuesta");

    // A library with no windows at all.
    std::string empty(WINDOW_DIRECTORY_SIZE, '\0');
    write_file("conexion.win", empty);
    seen.clear();
    screen.push_keys({' ', ' '});
    show_error("Sin respuesta");
    ASSERT_EQ(seen.size(), 2u);  // the missing error window's name, then the text
    EXPECT_EQ(trimmed(seen[0]), "centro.win");
    EXPECT_EQ(trimmed(seen[1]), "Sin respuesta");
    EXPECT_EQ(kit::window_count(), windows_before);
}

TEST_F(Windows, ThePaletteIsSetBeforeEveryLoad) {
    ChangeDir cd(data_file(""));
    kit::set_colour(20, 0x07);
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::write_text(w, 4, 4, "X", 20);
    EXPECT_EQ(screen.cell(8 + 4, 12 + 4).attr, 0x6F);
}

TEST_F(Windows, ShowErrorStacksOverTheScreenAndLeavesItAsItWas) {
    ChangeDir cd(data_file(""));
    kit::OwnedWindow bg(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    print_title(bg, 1);
    kit::Grid before = screen.grid();
    kit::Grid during{};
    screen.on_key = [&](kit::HeadlessBackend& s) { during = s.grid(); };
    screen.push_key('x');
    show_error("Sin respuesta del relé");
    kit::Grid after = screen.grid();
    // During the wait: the text at row 3, column 2 of the error window, in colour 13, no top label
    // (no catalogue is loaded).
    EXPECT_EQ(during.cells[11][14].ch, 'S');
    EXPECT_EQ(during.cells[11][14].attr, kit::colour_attribute(13));
    EXPECT_EQ(during.cells[8][13].ch, 0xCD);  // the frame line, not a label
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(after.cells[r][c], before.cells[r][c]) << r << "," << c;
    EXPECT_EQ(kit::window_count(), windows_before + 1);
}

TEST_F(Windows, KeyCodesAreDosCodes) {
    screen.push_keys({'a', kit::keys::F1, kit::keys::UP, 0xA4});
    EXPECT_EQ(wait_key(), 'a');
    int f1 = wait_key();
    EXPECT_GE(f1, 256);
    EXPECT_EQ(f1, 0x3B00);
    EXPECT_EQ(wait_key(), 0x4800);
    EXPECT_LT(wait_key(), 256);
    EXPECT_FALSE(key_pressed());
    screen.push_key('z');
    EXPECT_TRUE(key_pressed());
}

TEST(MenuColoursTable, ByDisplayKind) {
    MenuColours c = menu_colours('C');
    EXPECT_EQ((std::vector<int>{c.marker, c.frame, c.item, c.shadow, c.hot_key, c.background, c.disabled, c.highlight}),
              (std::vector<int>{10, 9, 9, 31, 10, 18, 27, 5}));
    MenuColours m = menu_colours('M');
    EXPECT_EQ((std::vector<int>{m.marker, m.frame, m.item, m.shadow, m.hot_key, m.background, m.disabled, m.highlight}),
              (std::vector<int>{10, 9, 2, 7, 10, 1, 1, 24}));
}

TEST(ColourTable, DefaultsRepeatAndMonochrome) {
    kit::reset_colour_table(true);
    EXPECT_EQ(kit::colour_attribute(1), 0x71);
    EXPECT_EQ(kit::colour_attribute(16), 0x06);
    EXPECT_EQ(kit::colour_attribute(17), 0x71);  // 17 repeats 1 until set
    EXPECT_EQ(kit::colour_attribute(40), kit::colour_attribute(8));
    set_palette();
    EXPECT_EQ(kit::colour_attribute(17), 0x1F);
    EXPECT_EQ(kit::colour_attribute(33), 0x11);
    EXPECT_EQ(kit::colour_attribute(34), kit::colour_attribute(2));
    // A monochrome adapter with the colour menu colours: mapped through the monochrome table.
    kit::reset_colour_table(false);
    MenuColours c = menu_colours('C');
    EXPECT_EQ(kit::colour_attribute(c.highlight), 0x70);   // logical 5 on a monochrome adapter
    EXPECT_EQ(kit::colour_attribute(c.background), 0x0F);  // 18 repeats 2
    kit::reset_colour_table(true);
}

}  // namespace
