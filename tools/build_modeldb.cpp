// Writes the model database, a dBASE III file, from its text source:
//
//   build_modeldb SOURCE.txt OUTPUT.DBF
//
// Each line of the source is one record: MODELO NOMBRE TIPO NORDEN MSELEC, separated by blanks;
// '#' starts a comment. All records of one model follow each other. A record may go on with
// "| Spanish description | English description" (UTF-8, written in code page 437): the model's
// description in each language, which every record of the model then carries.
#include <shapefil.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp437.h"

namespace {

// The widest description the database holds.
constexpr int DESCRIPTION_WIDTH = 40;

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

struct Row {
    std::string model, name, kind;
    int order;
    std::string variant;
    std::string description[2];  // Spanish, English (code page 437)
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: build_modeldb SOURCE.txt OUTPUT.DBF\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "build_modeldb: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<Row> rows;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        Row r;
        if (size_t bar = line.find('|'); bar != std::string::npos) {
            std::string texts = line.substr(bar + 1);
            line.erase(bar);
            size_t second = texts.find('|');
            r.description[0] = text::utf8_to_cp437(trimmed(texts.substr(0, second)));
            if (second != std::string::npos) r.description[1] = text::utf8_to_cp437(trimmed(texts.substr(second + 1)));
            if (r.description[0].size() > DESCRIPTION_WIDTH || r.description[1].size() > DESCRIPTION_WIDTH) {
                std::fprintf(stderr, "%s:%d: a description has at most %d characters\n", argv[1], n, DESCRIPTION_WIDTH);
                return 1;
            }
        }
        std::istringstream ws(line);
        if (!(ws >> r.model)) continue;
        if (!(ws >> r.name >> r.kind >> r.order >> r.variant) || r.model.size() > 16 || r.name.size() > 10 ||
            r.kind.size() != 1 || r.variant.size() != 1) {
            std::fprintf(stderr, "%s:%d: a record is MODELO (at most 16) NOMBRE TIPO NORDEN MSELEC\n", argv[1], n);
            return 1;
        }
        // A model's description stands on one of its records; all of them carry it.
        if (!rows.empty() && rows.back().model == r.model && r.description[0].empty() && r.description[1].empty()) {
            r.description[0] = rows.back().description[0];
            r.description[1] = rows.back().description[1];
        }
        rows.push_back(r);
    }
    // The reader's writer names the file with a lower-case ".dbf"; the file gets its exact name
    // once written.
    std::string out = argv[2];
    std::string made = out.substr(0, out.rfind('.')) + ".dbf";
    std::remove(out.c_str());
    std::remove(made.c_str());
    DBFHandle db = DBFCreate(made.c_str());
    if (!db) {
        std::fprintf(stderr, "build_modeldb: cannot create %s\n", argv[2]);
        return 1;
    }
    int f_model = DBFAddField(db, "MODELO", FTString, 16, 0);
    int f_name = DBFAddField(db, "NOMBRE", FTString, 10, 0);
    int f_kind = DBFAddField(db, "TIPO", FTString, 1, 0);
    int f_order = DBFAddField(db, "NORDEN", FTInteger, 4, 0);
    int f_variant = DBFAddField(db, "MSELEC", FTString, 1, 0);
    int f_spanish = DBFAddField(db, "DESCRIPE", FTString, DESCRIPTION_WIDTH, 0);
    int f_english = DBFAddField(db, "DESCRIPI", FTString, DESCRIPTION_WIDTH, 0);
    bool ok = f_model >= 0 && f_name >= 0 && f_kind >= 0 && f_order >= 0 && f_variant >= 0 && f_spanish >= 0 &&
              f_english >= 0;
    for (int i = 0; ok && i < int(rows.size()); ++i) {
        const Row& r = rows[size_t(i)];
        ok = DBFWriteStringAttribute(db, i, f_model, r.model.c_str()) &&
             DBFWriteStringAttribute(db, i, f_name, r.name.c_str()) &&
             DBFWriteStringAttribute(db, i, f_kind, r.kind.c_str()) &&
             DBFWriteIntegerAttribute(db, i, f_order, r.order) &&
             DBFWriteStringAttribute(db, i, f_variant, r.variant.c_str()) &&
             DBFWriteStringAttribute(db, i, f_spanish, r.description[0].c_str()) &&
             DBFWriteStringAttribute(db, i, f_english, r.description[1].c_str());
    }
    DBFClose(db);
    if (ok && made != out) ok = std::rename(made.c_str(), out.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "build_modeldb: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
