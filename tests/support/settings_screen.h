#pragma once
// The settings screens' tests: a module directory of the test's own with the shipped window
// library and English catalogues and an empty "ajs" directory, the headless screen, and groups
// "G" and "P" cleared before and after. It checks that no window was left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "catalogue/records.h"
#include "kit/form.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "support/paths.h"
#include "text/catalog.h"

namespace testing_support {

// Group "P" with values its rules accept, so that the cursor may leave each of its fields.
inline void fill_group_p() {
    GroupRecord& p = *find_group('P');
    float reals[] = {15.0f, 0.1f, 10.0f};
    int real_items[] = {0, 3, 4};
    for (int k = 0; k < 3; ++k) std::memcpy(p.items[real_items[k]].value, &reals[k], 4);
    int16_t words[][2] = {{1, 10}, {2, 20}, {6, 40}, {7, 50}, {8, 30}, {9, 50}, {10, 30}};
    for (auto& w : words) std::memcpy(p.items[w[0]].value, &w[1], 2);
    for (int i : {5, 11, 12, 13, 14}) *static_cast<uint8_t*>(p.items[i].value) = 0x01;
    for (int i : {15, 16}) *static_cast<uint8_t*>(p.items[i].value) = 0x02;
}

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP"})
            ASSERT_EQ(symlink(data_file(name).c_str(), (dir / name).c_str()), 0) << name;
        ASSERT_EQ(mkdir((dir / "ajs").c_str(), 0755), 0);
        cd = std::make_unique<ChangeDir>(dir.path());
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        clear_groups();
    }
    void TearDown() override {
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        kit::set_backend(nullptr);
        kit::form_style() = kit::FormStyle{};
        text::program_catalog = {};
        text::device_catalog = {};
        clear_groups();
    }
    static void clear_groups() {
        std::memset(group_g_storage, 0, sizeof group_g_storage);
        std::memset(group_p_storage, 0, sizeof group_p_storage);
    }

    TempDir dir;
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    int windows_before = 0;
};

}  // namespace testing_support
