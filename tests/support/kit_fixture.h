#pragma once
// A headless screen for the text-window kit's tests: installs the backend, and checks that the
// test left no window of its own behind.
#include <gtest/gtest.h>

#include "kit/headless.h"
#include "kit/menu_look.h"
#include "kit/window.h"

namespace testing_support {

// The menu colours of a colour display, spelled out so that the tests do not depend on the
// configuration.
inline constexpr MenuColours KIT_COLOURS{10, 9, 9, 31, 10, 18, 27, 5};

class KitScreen : public ::testing::Test {
protected:
    void SetUp() override {
        kit::set_backend(&screen);
        windows_before = kit::window_count();
    }
    void TearDown() override {
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        kit::set_backend(nullptr);
    }
    // The video attribute the screen shows for a logical colour.
    static uint8_t attr(int logical) { return kit::colour_attribute(logical); }
    kit::MenuLook look() const {
        kit::MenuLook l;
        l.colours = KIT_COLOURS;
        return l;
    }

    kit::HeadlessBackend screen;
    int windows_before = 0;
};

}  // namespace testing_support
