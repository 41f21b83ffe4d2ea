// The settings form on the terminals users have: 80 x 24 (asked to grow, and growing or not),
// 120 x 40, and a terminal resized while the form waits for a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/screen_fit.h"
#include "kit/window.h"
#include "screen/window_library.h"
#include "settings/screens/settings_form.h"
#include "support/settings_screen.h"

using namespace testing_support;

namespace {

class TerminalSizes : public SettingsScreenTest {
protected:
    // Runs the form of group "P" on `terminal`, going down through the fields with `downs` keys
    // and leaving with Esc; `at_key` sees the screen at each key.
    void run_form(kit::HeadlessBackend& terminal, int downs, const std::function<void(kit::HeadlessBackend&)>& at_key) {
        kit::set_backend(&terminal);
        terminal.on_key = at_key;
        for (int i = 0; i < downs; ++i) terminal.push_key(kit::keys::DOWN);
        terminal.push_key(kit::keys::ESC);
        edit_settings_group(*find_group('P'), model, 'C');
    }
    // Every row of the screen stands on the terminal where the fit puts it, in its order.
    static void expect_every_row_shown(kit::HeadlessBackend& t) {
        const kit::ScreenFit& fit = t.fit();
        for (int r = 0; r < kit::SCREEN_ROWS; ++r) {
            if (r == fit.folded) continue;
            ASSERT_GE(fit.row_of(r), 0) << r;
            EXPECT_EQ(t.terminal_text(fit.row_of(r)).substr(size_t(fit.left), 80), t.text(r)) << r;
        }
    }
    char model[17] = "KVX1*0*A";
};

TEST_F(TerminalSizes, OnEightyByTwentyFourTheTerminalIsAskedToGrowAndTheFormRunsWhetherItDoesOrNot) {
    for (bool honoured : {false, true}) {
        SCOPED_TRACE(honoured ? "resize honoured" : "resize not honoured");
        kit::HeadlessBackend terminal(true, {24, 80, honoured});
        EXPECT_EQ(terminal.sent(), "\x1b[8;25;80t");
        EXPECT_EQ(terminal.rows(), honoured ? 25 : 24);
        int keys = 0;
        run_form(terminal, 17, [&](kit::HeadlessBackend& t) {
            ++keys;
            const kit::ScreenFit& fit = t.fit();
            EXPECT_FALSE(fit.too_small);
            if (honoured) {
                EXPECT_EQ(fit.folded, -1);
            } else {
                // The folded row repeats a neighbour; the field being typed in is in sight, and
                // so are the help line and the keys' row.
                ASSERT_GE(fit.folded, 0);
                std::string f = t.text(fit.folded);
                EXPECT_TRUE((fit.folded > 0 && f == t.text(fit.folded - 1)) ||
                            (fit.folded < 24 && f == t.text(fit.folded + 1)));
                EXPECT_NE(fit.folded, t.grid().cursor_row);
                EXPECT_GE(fit.row_of(22), 0);
                EXPECT_GE(fit.row_of(23), 0);
            }
            expect_every_row_shown(t);
        });
        EXPECT_EQ(keys, 18);
    }
}

TEST_F(TerminalSizes, OnOneHundredTwentyByFortyTheScreenStandsCentredOnItsBackground) {
    kit::HeadlessBackend terminal(true, {40, 120, false});
    EXPECT_EQ(terminal.sent(), "");  // large enough: nothing asked
    kit::set_backend(&terminal);
    kit::OwnedWindow background(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    run_form(terminal, 0, [&](kit::HeadlessBackend& t) {
        EXPECT_EQ(t.fit().top, 7);
        EXPECT_EQ(t.fit().left, 20);
        expect_every_row_shown(t);
        // The background window's pattern fills the rows above and below and the sides.
        const kit::ScreenCell pattern{0xB0, kit::colour_attribute(9)};
        for (int r : {0, 6, 32, 39}) EXPECT_EQ(t.terminal_text(r), std::string(120, '\xB0')) << r;
        EXPECT_EQ(t.terminal_cell(0, 0), pattern);
        EXPECT_EQ(t.terminal_cell(20, 19), pattern);
        EXPECT_EQ(t.terminal_cell(20, 100), pattern);
        EXPECT_EQ(t.terminal_text(7).substr(20, 80), t.text(0));
    });
}

TEST_F(TerminalSizes, AResizeWhileTheFormWaitsShowsItWholeOnTheNewSize) {
    kit::HeadlessBackend terminal;
    const std::vector<std::pair<int, int>> sizes = {{40, 120}, {24, 80}, {20, 60}, {25, 80}};
    std::vector<kit::ScreenFit> fits;
    run_form(terminal, int(sizes.size()), [&](kit::HeadlessBackend& t) {
        if (t.keys_read > 0) {
            fits.push_back(t.fit());
            if (!t.fit().too_small) expect_every_row_shown(t);
        }
        if (size_t(t.keys_read) < sizes.size())
            t.resize(sizes[size_t(t.keys_read)].first, sizes[size_t(t.keys_read)].second);
    });
    ASSERT_EQ(fits.size(), sizes.size());
    EXPECT_EQ(fits[0].top, 7);
    EXPECT_GE(fits[1].folded, 0);
    EXPECT_TRUE(fits[2].too_small);  // below 80 x 24: the notice, nothing of the screen
    EXPECT_EQ(fits[3], (kit::ScreenFit{25, 80, 0, 0, -1, false, fits[3].backdrop}));
    EXPECT_EQ(terminal.full_redraws, 1 + int(sizes.size()));
}

TEST(ScreenFit, TheRowWithTheCursorIsNeverFoldedAndALossyFoldTakesTheQuietestRow) {
    kit::Grid g{};
    // Every row different: row r holds r letters, so row 0 is the quietest.
    for (int r = 0; r < kit::SCREEN_ROWS; ++r)
        for (int c = 0; c < kit::SCREEN_COLS; ++c) g.cells[r][c] = {uint8_t(c < r ? 'a' : '-'), uint8_t(r)};
    EXPECT_EQ(kit::fit_screen(g, 24, 80).folded, 0);
    g.cursor_visible = true;
    g.cursor_row = 0;
    EXPECT_EQ(kit::fit_screen(g, 24, 80).folded, 1);
    // Two rows alike: one of them goes, and the fold stays on it while it still repeats.
    for (int c = 0; c < kit::SCREEN_COLS; ++c) g.cells[10][c] = g.cells[11][c];
    int f = kit::fit_screen(g, 24, 80).folded;
    EXPECT_TRUE(f == 10 || f == 11) << f;
    EXPECT_EQ(kit::fit_screen(g, 24, 80, 10).folded, 10);
    EXPECT_EQ(kit::fit_screen(g, 24, 80, 11).folded, 11);
    // The sizes the screen does not fit.
    EXPECT_TRUE(kit::fit_screen(g, 23, 80).too_small);
    EXPECT_TRUE(kit::fit_screen(g, 25, 79).too_small);
    EXPECT_EQ(kit::size_request(24, 80), "\x1b[8;25;80t");
    EXPECT_EQ(kit::size_request(24, 132), "\x1b[8;25;132t");
    EXPECT_EQ(kit::size_request(25, 80), "");
}

}  // namespace
