/*
 * Checks the catalogue reader and the text lookup against .CMP images built in memory and written
 * to a temporary directory. make_cmp lays out the text lines, the index and the trailer; the tests
 * load the result with read_catalog and query it through catalog_text. Damage is made by patching
 * bytes counted back from the end of a good image, so those positions depend on the layout
 * make_cmp produces. The language test goes through load_catalogs instead, which reads from the
 * current directory and fills the two global catalogues.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "support/paths.h"
#include "support/program_end.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// A catalogue file made by hand: lines in the given order, index entries for their numbers.
std::string make_cmp(const std::vector<std::pair<int, std::string>>& lines, int highest) {
    std::string text;
    std::map<int, uint32_t> offsets;
    for (const auto& [n, line] : lines) {
        // The line starts where the text so far ends; if a number came twice, the later line would
        // own the index entry.
        offsets[n] = uint32_t(text.size());
        text += line;
        text.push_back('\0');
    }
    std::string out = text;
    for (int k = 1; k <= highest; ++k) {
        uint32_t o = offsets.count(k) ? offsets[k] : 0;
        // Low byte first, four bytes an entry: offset 258 is written as 02 01 00 00.
        for (int b = 0; b < 4; ++b) out.push_back(char(o >> (8 * b)));
    }
    out.push_back(char(highest & 0xFF));
    out.push_back(char(highest >> 8));
    // Only the low byte of the count is stored and the high byte is fixed at 0, so the trailer
    // holds for up to 255 lines.
    out.push_back(char(lines.size()));
    out.push_back(0);
    return out;
}

TEST(Catalog, TextRowAndColumnOfALine) {
    TempDir dir;
    write_file(dir / "T.CMP",
               make_cmp({{2, "2,1,2,first"}, {63, "63,5,28,Choose, then Enter"}, {64, "64,,,no place"}}, 70));
    text::MessageCatalog c;
    ASSERT_EQ(text::read_catalog(dir / "T.CMP", c), text::CatalogLoad::ok);
    // No line here stores -1, so a place left unwritten would fail the checks.
    int row = -1, col = -1;
    EXPECT_STREQ(text::catalog_text(c, 63, &row, &col), "Choose, then Enter");
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 28);
    EXPECT_STREQ(text::catalog_text(c, 64, &row, &col), "no place");  // empty fields read 0
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    // A number without a message has index entry 0: the line stored first.
    EXPECT_STREQ(text::catalog_text(c, 10, &row, &col), "first");
    // Outside 1 to N: an empty text at row 0, column 0.
    for (int n : {0, -5, 71, 9999}) {
        row = col = 7;
        EXPECT_STREQ(text::catalog_text(c, n, &row, &col), "") << n;
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 0);
    }
}

TEST(Catalog, DamagedFilesAreRefusedNeverReadOutside) {
    TempDir dir;
    std::string good = make_cmp({{1, "1,0,0,a"}}, 3);
    std::string pointing_out = good;
    // The image is 8 text bytes, 12 index bytes and the 4-byte trailer; the entry's low byte
    // becomes 127, beyond the 8 bytes of text.
    pointing_out[pointing_out.size() - 4 - 12] = char(0x7F);  // entry of message 1 past the text area
    std::string too_many = good;
    // 64 entries need 256 index bytes, but the whole image has 24.
    too_many[too_many.size() - 4] = char(0x40);  // announces 64 entries
    std::string over_limit = good;
    // N becomes 0x7FFF, that is 32767, above the 8191 a catalogue may hold.
    over_limit[too_many.size() - 4] = char(0xFF), over_limit[too_many.size() - 3] = char(0x7F);
    // A text area the 16-bit index entries cannot address, and a file larger than any catalogue.
    std::string wide_area = make_cmp({{1, "1,0,0," + std::string(0x10000, 'x')}}, 1);
    std::string oversized = std::string(text::MAX_CATALOG_FILE, 'x') + make_cmp({{1, "1,0,0,a"}}, 1);
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{{"out", pointing_out},
                                                                                      {"many", too_many},
                                                                                      {"limit", over_limit},
                                                                                      {"short", "\x01\x00"},
                                                                                      {"empty", ""},
                                                                                      {"wide", wide_area},
                                                                                      {"oversized", oversized}}) {
        write_file(dir / name, bytes);
        text::MessageCatalog c;
        EXPECT_EQ(text::read_catalog(dir / name, c), text::CatalogLoad::damaged_index) << name;
    }
    text::MessageCatalog c;
    std::string reason;
    EXPECT_EQ(text::read_catalog(dir / "missing", c, &reason), text::CatalogLoad::cannot_open);
    EXPECT_EQ(reason, "No such file or directory");
    // The largest text area the index can address still loads.
    write_file(dir / "widest", make_cmp({{1, "1,0,0," + std::string(0xFFFF - 7, 'x')}}, 1));
    // Six characters before the text, 0xFFFF - 7 letters and the NUL make exactly 0xFFFF bytes.
    EXPECT_EQ(text::read_catalog(dir / "widest", c), text::CatalogLoad::ok);
}

TEST(Catalog, ALineWithoutItsCommasGivesNothing) {
    TempDir dir;
    write_file(dir / "T.CMP", make_cmp({{1, "1,2"}, {2, std::string(100, 'x') + ",1,1,late"}}, 2));
    text::MessageCatalog c;
    ASSERT_EQ(text::read_catalog(dir / "T.CMP", c), text::CatalogLoad::ok);
    int row, col;
    EXPECT_STREQ(text::catalog_text(c, 1, &row, &col), "");
    EXPECT_STREQ(text::catalog_text(c, 2, &row, &col), "");  // commas beyond the 80th character
}

TEST(Catalog, LanguageLetterPicksTheFiles) {
    TempDir dir;
    // load_catalogs opens bare file names, so the files must lie in the current directory.
    ChangeDir cd(dir.path());
    write_file("MSJPROGE.CMP", make_cmp({{1, "1,0,0,programa"}}, 1));
    write_file("MSJKVXE.CMP", make_cmp({{1, "1,0,0,equipo"}}, 1));
    write_file("MSJPROGI.CMP", make_cmp({{1, "1,0,0,program"}}, 1));
    write_file("MSJKVXI.CMP", make_cmp({{1, "1,0,0,device"}}, 1));
    for (auto [letter, prog, dev] :
         {std::tuple{'E', "programa", "equipo"}, std::tuple{'C', "programa", "equipo"},
          std::tuple{'I', "program", "device"}, std::tuple{'X', "program", "device"}}) {  // any other: English
        EXPECT_TRUE(text::load_catalogs(letter).ok()) << letter;
        EXPECT_STREQ(text::program_text(1), prog);
        EXPECT_STREQ(text::device_text(1), dev);
    }
    // Both catalogues are globals of the whole test program; emptied here, they leave no texts
    // behind for a later test.
    text::program_catalog = {};
    text::device_catalog = {};
}

}  // namespace
