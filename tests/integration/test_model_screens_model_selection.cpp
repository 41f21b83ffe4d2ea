// The relay's model found from its own identification, over the real link, against the relay
// simulator playing several models of the shipped database.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/headless.h"
#include "link/relay_link.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "model/screens/model_selection.h"
#include "support/paths.h"
#include "support/relay_line.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

struct Case {
    const char* relay_model;  // what the relay reports from its tenth character on
    const char* found;        // the database name that finds it ("" none)
    size_t entries;
};

class Identification : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(suite.module());
        kit::set_backend(&screen);
        text::load_catalogs('E');
    }
    void TearDown() override {
        line.close();
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    TempSuite suite;
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    RelayLine line;
    ModelChoice model;
};

TEST_P(Identification, TheRelaysNameFindsItsModel) {
    const Case& c = GetParam();
    SimProcess sim(suite.suite() + "/COM1", {"--relay", "12", "--model", c.relay_model});
    ASSERT_TRUE(sim.running());
    ASSERT_EQ(line.open(), LinkOpenError::none);
    std::string error;
    screen.on_key = [&](kit::HeadlessBackend& s) { error = s.text(11, 14, 52); };
    screen.push_key(kit::keys::CLEAR_FIELD);
    screen.push_text("12");
    screen.push_key(kit::keys::ENTER);
    bool expected = *c.found != 0;
    if (!expected) screen.push_key(' ');  // the "no such model" error window
    EXPECT_EQ(bool(select_model(model, line.relay, MODE_DIRECT, 'C', 'E')), expected);
    EXPECT_EQ(line.relay.relay_number, 12);
    if (expected) {
        EXPECT_STREQ(model.selected_model, c.relay_model);  // the relay's own name, without stars
        EXPECT_EQ(model.menu_selection.entries.size(), c.entries);
    } else {
        EXPECT_NE(error.find(text::program_text(msg::MODEL_NOT_IN_DATABASE)), std::string::npos) << error;
        // The model as the relay names it, never the key the database was searched with.
        EXPECT_EQ(error.find(std::string(" ") + c.relay_model + " "), 0u) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedModels, Identification,
                         ::testing::Values(Case{"KVX1201A", "KVX1*0*A", 4}, Case{"KVX1999A", "KVX1*0*A", 4},
                                           Case{"KVX1201AB", "KVX1*0*A*", 2}, Case{"KVX2515B", "KVX2*1*B", 3},
                                           Case{"KVX3020C", "KVX3*2*C", 6}, Case{"KVX5000M", "KVX5*0*M", 2},
                                           Case{"KVX9201A", "", 0}, Case{"KVX1201", "", 0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.relay_model);
                         });

}  // namespace
