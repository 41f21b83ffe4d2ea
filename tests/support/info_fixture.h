#pragma once
// A module directory for the screens of information records: the window library and the English
// catalogues of the build, the headless screen, the test catalogue with its record kinds, a
// scripted line for the relay (nothing answers unless a test scripts it), and a printer whose
// pages go to the file LPT1 of the suite directory, dated 03/07/26.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "kit/headless.h"
#include "kit/window.h"
#include "os/printer.h"
#include "protocol/relay_context.h"
#include "records/screens/information_display.h"
#include "support/info_catalogue.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "text/catalog.h"

namespace testing_support {

// An event of the test's own, at place i of the events kind's storage, in the layout the relay
// sends (sim/information.cpp): the code, day i + 1 of May 2026 at (10 + i):20:30, and so on.
inline void put_event(int i, uint8_t code, float current, int32_t count, int16_t angle) {
    uint8_t* r = events_kind().storage + size_t(i) * EVENT_RECORD_SIZE;
    const uint8_t head[] = {code, uint8_t(1 + i), 5, 26, uint8_t(10 + i), 20, 30, uint8_t(i)};
    std::memcpy(r, head, sizeof head);
    std::memcpy(r + 8, &current, 4);
    std::memcpy(r + 12, &count, 4);
    std::memcpy(r + 16, &angle, 2);
    r[18] = uint8_t(1 + i);
    r[19] = uint8_t('A' + i);
    r[20] = uint8_t('a' + i);
    r[21] = uint8_t(0xC0 + i);  // kept in files only
    r[22] = 0;                  // the unused slot
    const uint8_t stamp[] = {uint8_t(1 + i), 5, 26, uint8_t(10 + i), 20, 30, uint8_t(100 + i), 0};
    std::memcpy(r + 23, stamp, sizeof stamp);
}

class InfoScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(module.c_str(), 0755), 0);
        for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP"})
            ASSERT_EQ(symlink(data_file(name).c_str(), (module + "/" + name).c_str()), 0) << name;
        cd = std::make_unique<ChangeDir>(module);
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        printer.fix_date(os::Date{3, 7, 2026});
        os::set_printer(&printer);
        relay.engine = &line.engine;
        relay.relay_number = 3;
        relay.access_level = ACCESS_FULL;
        context.relay = &relay;
        context.model = "KVX1201A";
        context.display_kind = 'C';
        context.files = &files;
    }
    void TearDown() override {
        context.list_window.reset();
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        os::set_printer(nullptr);
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
        cd.reset();
    }
    // What went to the printer so far.
    std::string printed() const { return read_file(suite / "LPT1"); }
    void make_printer() const { write_file(suite / "LPT1", ""); }
    // Every row of the screen as it stands now.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int r = 0; r < 25; ++r) out.push_back(screen.text(r));
        return out;
    }

    TempDir suite;
    std::string module = suite / "KVX";
    std::unique_ptr<ChangeDir> cd;
    InfoCatalogue catalogue;
    kit::HeadlessBackend screen;
    int windows_before = 0;
    os::SuitePrinter printer{suite.path(), ""};
    ScriptedLine line;
    RelayContext relay;
    RecordFiles files;
    InformationContext context;
};

}  // namespace testing_support
