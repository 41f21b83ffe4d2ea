// Relay operations seen on the screen: error messages, the confirmation, the progress bar, and an
// information read on a scripted line with a catalogue of the test's own.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/records.h"
#include "kit/headless.h"
#include "link/port.h"
#include "link/script_port.h"
#include "message_names.h"
#include "model/screens/model_selection.h"
#include "os/ticks.h"
#include "protocol/failure_messages.h"
#include "relay/relay_operations.h"
#include "screen/window_library.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

class RelayOperationsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        os::set_clock(&clock);
        relay.access_level = ACCESS_FULL;
        relay.relay_number = 3;
    }
    void TearDown() override {
        os::set_clock(nullptr);
        install_catalogue(kvx_catalogue());
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    std::string error_text() { return screen.text(11, 14, 52); }
    kit::HeadlessBackend screen;
    int windows_before = 0;
    std::unique_ptr<ChangeDir> cd;
    os::ManualClock clock;
    LineEngine engine;
    RelayContext relay;
};

TEST_F(RelayOperationsScreen, EveryResultCodeShowsItsMessage) {
    struct Case {
        uint16_t result, message;
    } cases[] = {{0, 7},     {1, 552},   {2, 553},   {3, 554},    {4, 555},    {5, 556},    {6, 557},
                 {7, 558},   {101, 552}, {102, 543}, {103, 544},  {104, 545},  {105, 546},  {106, 547},
                 {107, 548}, {108, 549}, {109, 550}, {110, 1250}, {111, 1251}, {112, 1252}, {8, 7},
                 {9, 7},     {100, 7},   {113, 7},   {255, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(relay_error_message(c.result), c.message) << c.result;
        std::string seen;
        screen.on_key = [&](kit::HeadlessBackend& s) { seen = s.text(11, 14, 52); };
        screen.push_key(' ');
        show_relay_error(c.result);
        std::string expected = text::program_text(c.message);
        EXPECT_EQ(seen.substr(0, expected.size()), expected) << c.result;
    }
}

TEST_F(RelayOperationsScreen, ConfirmationAcceptsOnlyYes) {
    for (auto [key, yes] : {std::pair{'S', 1}, {'s', 1}, {'Y', 1}, {'y', 1}, {'n', 0}, {'N', 0}, {27, 0}, {13, 0}}) {
        std::string label, question;
        screen.on_key = [&](kit::HeadlessBackend& s) {
            label = s.text(8, 13, 20);
            question = s.text(11, 17, 30);
        };
        screen.push_key(key);
        EXPECT_EQ(confirm_action(device_msg::PROTECTION_TITLE, CONFIRM_GROUP), yes) << key;
        std::string title = text::device_text(device_msg::PROTECTION_TITLE);
        EXPECT_EQ(label.substr(0, std::min<size_t>(title.size(), 20)), title.substr(0, 20));
        std::string q = text::program_text(msg::CONFIRM_OPERATION);
        EXPECT_EQ(question.substr(0, std::min<size_t>(q.size(), 30)), q.substr(0, 30));
    }
    EXPECT_EQ(kit::window_count(), windows_before);
}

// A catalogue with one information record kind, for what this family does not have.
uint8_t event_storage[4 * 8];
InfoItemDescriptor event_items[] = {{401, 1, 12, 1, 1, nullptr, nullptr, nullptr},
                                    {402, 1, 3, 1, 2, nullptr, nullptr, nullptr}};

TEST_F(RelayOperationsScreen, AnInformationReadThatStoresNothingSays561) {
    static InfoRecord info[2] = {};
    info[0].variant = '*';
    info[0].title = 22;
    info[0].code = 'E';
    info[0].convert_on_read = 1;
    info[0].mask[0] = 0xC0;
    info[0].item_count = 2;
    info[0].items = event_items;
    info[0].record_size = 3;
    info[0].storage = event_storage;
    info[0].max_records = 8;
    CatalogueView view = kvx_catalogue();
    view.info = info;
    install_catalogue(view);

    serial::ScriptPort port;
    engine.port = &port;
    relay.engine = &engine;
    // Status 0 and the mask, no record.
    auto frame = [](std::vector<uint8_t> data) {
        std::vector<uint8_t> f = {0x01, 0x0E, 0x03, 0x03, 0x01, 'I', 'L', uint8_t(data.size())};
        uint8_t x = 0;
        for (auto b : f) x ^= b;
        f.push_back(x);
        uint8_t d = 0;
        for (auto b : data) f.push_back(b), d ^= b;
        f.push_back(d);
        return f;
    };
    port.reply(frame({0x00, 0xC0}));
    std::string progress_text;
    screen.on_key = [&](kit::HeadlessBackend& s) { progress_text = s.text(11, 14, 52); };
    screen.push_key(' ');
    EXPECT_EQ(read_information(relay, info[0], 'L'), 0);
    std::string t = text::program_text(msg::NO_RECORDS_OF_KIND);
    EXPECT_EQ(progress_text.substr(0, t.size()), t);
    ASSERT_EQ(port.frames.size(), 1u);
    EXPECT_EQ(port.frames[0][5], 'I');
    EXPECT_EQ(port.frames[0][2], 3);  // the relay in use

    // Two records this time: the count comes back and no message is shown.
    port.reply(frame({0x00, 0xC0, 1, 2, 0, 3, 4, 0}));
    int keys_before = screen.keys_read;
    EXPECT_EQ(read_information(relay, info[0], 'L'), 2);
    EXPECT_EQ(screen.keys_read, keys_before);
    EXPECT_EQ(event_storage[0], 1);
    EXPECT_EQ(event_storage[3], 3);
    EXPECT_EQ(kit::window_count(), windows_before);
}

// The exchange after the question may take seconds: the terminal has been sent the screen
// without the question before the first frame goes out, and again for each step of the bar.
TEST_F(RelayOperationsScreen, TheQuestionIsOffTheTerminalBeforeTheLineIsUsed) {
    serial::ScriptPort port;
    engine.port = &port;
    relay.engine = &engine;
    std::strcpy(relay.access_code, "1234");
    GroupRecord& p = *find_group('P');
    ASSERT_EQ(p.confirm, 1);
    apply_group_defaults(p, "KVX1201A");  // values that stand by their rules
    int presents_at_answer = -1;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (presents_at_answer < 0) presents_at_answer = s.presents;
    };
    std::vector<int> presents_at_frames;
    port.responder = [&](serial::ScriptPort&, const std::vector<uint8_t>&) {
        presents_at_frames.push_back(screen.presents);
    };
    screen.push_keys({'S', ' '});  // yes, then the error window of the unanswered write
    EXPECT_EQ(transfer_group(relay, p, 'E'), 0);
    ASSERT_GE(presents_at_frames.size(), 2u);  // the access code, then the write
    EXPECT_GT(presents_at_frames[0], presents_at_answer) << "the question was still on the terminal";
    EXPECT_EQ(kit::window_count(), windows_before);
}

}  // namespace
