// The catalogue compiler, run as the build runs it, and its output read back by the program's own
// catalogue loader.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/paths.h"
#include "text/catalog.h"

namespace {

using testing_support::TempDir;

struct CompileRun {
    int status = -1;
    std::string err;
};

CompileRun compile(const TempDir& dir, const std::string& source, const std::string& out = "out.CMP") {
    testing_support::write_file(dir / "src.txt", source);
    std::string cmd = "'" + testing_support::binary("build_catalog") + "' '" + (dir / "src.txt") + "' '" + (dir / out) +
                      "' 2> '" + (dir / "err.txt") + "'";
    int raw = std::system(cmd.c_str());
    CompileRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = testing_support::read_file(dir / "err.txt");
    return r;
}

uint32_t le16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

TEST(CatalogCompiler, RoundTripsThroughTheLoader) {
    TempDir dir;
    const std::string source =
        "# a comment line, then a blank one\n"
        "\n"
        "#= CHOOSE_MODEL\n"                         // a message's name: a comment to the compiler
        "63,5,28,Elija el modelo, pulse Intro\r\n"  // a CRLF line, a text with a comma
        "7,,,Fallo de comunicación\n"               // empty row and column
        "2,3,,¿Ñandú? ¡Sí!\n"                       // empty column only
        "20,22,1,     \n"                           // trailing blanks are part of the text
        "9,,4,a,b,,c";                              // last line without a line end
    CompileRun r = compile(dir, source);
    ASSERT_EQ(r.status, 0) << r.err;

    text::MessageCatalog cat;
    ASSERT_EQ(text::read_catalog(dir / "out.CMP", cat), text::CatalogLoad::ok);
    struct Expect {
        int number, row, column;
        const char* text;  // code page 437
    };
    const Expect cases[] = {
        {63, 5, 28, "Elija el modelo, pulse Intro"},
        {7, 0, 0, "Fallo de comunicaci\xA2n"},
        {2, 3, 0, "\xA8\xA5\x61nd\xA3? \xADS\xA1!"},
        {20, 22, 1, "     "},
        {9, 0, 4, "a,b,,c"},
    };
    for (const Expect& e : cases) {
        int row = -1, column = -1;
        EXPECT_STREQ(text::catalog_text(cat, e.number, &row, &column), e.text) << e.number;
        EXPECT_EQ(row, e.row) << e.number;
        EXPECT_EQ(column, e.column) << e.number;
    }

    // The layout itself: lines in source order from offset 0, the index sized by the highest
    // number with 0 for the numbers without a message, then N and the count present.
    std::string image = testing_support::read_file(dir / "out.CMP");
    ASSERT_GE(image.size(), 4u);
    EXPECT_EQ(le16(image, image.size() - 4), 63u);
    EXPECT_EQ(le16(image, image.size() - 2), 5u);
    size_t index = image.size() - 4 - 4 * 63;
    EXPECT_EQ(image.compare(0, 3, "63,"), 0);
    EXPECT_EQ(le32(image, index + 4 * 62), 0u);  // message 63 is the first line
    const std::string first = "63,5,28,Elija el modelo, pulse Intro";
    const std::string second = "7,,,Fallo de comunicaci\xA2n";
    EXPECT_EQ(le32(image, index + 4 * 6), first.size() + 1);  // right after the first line's NUL
    EXPECT_EQ(image.compare(first.size() + 1, second.size() + 1, second + '\0'), 0);
    for (int absent : {1, 3, 8, 10, 62}) EXPECT_EQ(le32(image, index + 4 * size_t(absent - 1)), 0u) << absent;
}

TEST(CatalogCompiler, AcceptsTheLimits) {
    TempDir dir;
    // The highest number, and a text area of 65535 bytes: one below the 16-bit offset limit.
    std::string line1 = "8191,,,last";
    std::string filler(65535 - (line1.size() + 1) - (std::string("1,,,").size() + 1), 'x');
    CompileRun r = compile(dir, line1 + "\n1,,," + filler + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    text::MessageCatalog cat;
    ASSERT_EQ(text::read_catalog(dir / "out.CMP", cat), text::CatalogLoad::ok);
    EXPECT_EQ(cat.highest, 8191);
    EXPECT_STREQ(text::catalog_text(cat, 8191), "last");
    EXPECT_EQ(std::string(text::catalog_text(cat, 1)), filler);
}

TEST(CatalogCompiler, RefusesWhatTheLoaderCouldNotReadBack) {
    const std::string long_text(65536 - std::string("1,,,").size() - 1, 'x');  // area of 65536
    struct Case {
        const char* what;
        std::string source;
        int line;  // the line named in the message, 0 for the file alone
    };
    const Case cases[] = {
        {"too few commas", "1,2,3,ok\n5,6\n", 2},
        {"number not decimal", "x1,0,0,a\n", 1},
        {"number 0", "0,1,1,a\n", 1},
        {"number above 8191", "1,1,1,a\n8192,1,1,a\n", 2},
        {"duplicate number", "4,1,1,a\n\n4,2,2,b\n", 3},
        {"row not decimal", "4,a,1,x\n", 1},
        {"negative column", "4,1,-1,x\n", 1},
        {"third comma beyond 80", "4," + std::string(80, '0') + "1,1,x\n", 1},
        {"no code page 437 form", "4,1,1,price in \xE2\x82\xAC\n", 1},
        {"capital I acute", "4,1,1,\xC3\x8Dndice\n", 1},
        {"malformed UTF-8", "4,1,1,caf\xC3\n", 1},
        {"overlong UTF-8", "4,1,1,\xC0\xAF\n", 1},
        {"control character", "4,1,1,a\tb\n", 1},
        {"text area of 64 KB", "1,,," + long_text + "\n", 1},
        {"no messages", "# nothing but comments\n\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testing_support::write_file(dir / "out.CMP", "previous");
        CompileRun r = compile(dir, c.source);
        EXPECT_EQ(r.status, 1);
        std::string where = (dir / "src.txt") + ":" + (c.line ? std::to_string(c.line) + ":" : "");
        EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
        EXPECT_EQ(testing_support::read_file(dir / "out.CMP"), "previous");
    }
}

}  // namespace
