/*
 * Checks the model database reader in two ways. The shipped file is read once through
 * ModelDatabase and once by a Python script using dbfread, and both sides turn each record into
 * the same bar-separated text so that the two lists can be compared in order. Then copies of that
 * file, each damaged in one way, must be refused by open, while the undamaged bytes pass the
 * header check.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "model/model_database.h"
#include "support/paths.h"

using namespace testing_support;

namespace {

// Every record as "MODELO|NOMBRE|TIPO|NORDEN|MSELEC", read by the program's reader.
std::vector<std::string> read_with_program(const std::string& path) {
    ModelDatabase db;
    EXPECT_EQ(db.open(path), DatabaseOpen::ok);
    int f[5] = {db.field("MODELO"), db.field("NOMBRE"), db.field("TIPO"), db.field("NORDEN"), db.field("MSELEC")};
    for (int i : f) EXPECT_GE(i, 0);
    std::vector<std::string> rows;
    for (db.go_first(); !db.at_end(); db.skip())
        rows.push_back(db.text(f[0]) + "|" + db.text(f[1]) + "|" + db.text(f[2]) + "|" +
                       std::to_string(db.integer(f[3])) + "|" + db.text(f[4]));
    return rows;
}

TEST(ModelDatabase, ShippedFileReadsTheSameWithAnIndependentReader) {
    std::string path = data_file("MODELKVX.DBF");
    std::string cmd =
        "/usr/bin/python3 -c \"import sys\nfrom dbfread import DBF\nfor r in DBF(sys.argv[1]):"
        " print('|'.join(str(r[k]) for k in ('MODELO','NOMBRE','TIPO','NORDEN','MSELEC')))\" " +
        path;
    // pclose as the deleter closes the pipe and waits for the child on every way out, a failed
    // assertion included.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(p);
    std::vector<std::string> independent;
    std::array<char, 256> line;
    // A line over 255 characters would arrive in pieces and count as several records.
    while (std::fgets(line.data(), int(line.size()), p.get())) {
        std::string s = line.data();
        if (!s.empty() && s.back() == '\n') s.pop_back();
        independent.push_back(s);
    }
    std::vector<std::string> ours = read_with_program(path);
    ASSERT_GE(ours.size(), 10u);
    EXPECT_EQ(ours, independent);
}

TEST(ModelDatabase, DamagedHeadersAreRefusedBeforeTheReaderSeesThem) {
    std::string good = read_file(data_file("MODELKVX.DBF"));
    auto damaged = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 32)},
        {"more records than the file holds", damaged([](std::string& b) { b[5] = char(0x7F); })},
        {"header past the end", damaged([](std::string& b) { b[9] = char(0x7F); })},
        {"longer than it declares", good + std::string(100, ' ')},
        {"record length not the fields' sum", damaged([](std::string& b) { b[10] = char(b[10] + 1); })},
        {"no end of the field descriptors", damaged([](std::string& b) {
             // Bytes 8 and 9 hold the header length, low byte first: 0xC1 and 0x01 give 449. The
             // casts keep bytes from 0x80 up from turning negative. Descriptors start at 32, and
             // 0x0D ends them.
             for (size_t i = 32; i < size_t(uint8_t(b[8]) | (uint8_t(b[9]) << 8)); ++i)
                 if (b[i] == 0x0D) b[i] = 'X';
         })},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The case with 100 spaces appended is longer than the good file, so only open judges it.
        if (c.bytes.size() <= good.size()) {
            EXPECT_FALSE(dbf_header_sound(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()))
                << c.what;
        }
        write_file(dir / "M.DBF", c.bytes);
        ModelDatabase db;
        EXPECT_EQ(db.open(dir / "M.DBF"), DatabaseOpen::damaged) << c.what;
    }
    EXPECT_TRUE(dbf_header_sound(reinterpret_cast<const unsigned char*>(good.data()), good.size()));
    ModelDatabase db;
    EXPECT_EQ(db.open(dir / "missing.DBF"), DatabaseOpen::missing);
}

}  // namespace
