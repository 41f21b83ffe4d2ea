// One simulator playing several relays of one multi-drop line: each answers its own number from
// its own state and counts its own requests for the faults, a frame is logged once, and each
// relay's lines in the log name it.
#include <sstream>

#include "test_sim_harness.h"

using namespace sim_test;

namespace {

Bytes g_of(SimProcess& sim, std::uint8_t unit) { return data_of(sim.exchange(read_request(unit, 'G', {0x80, 0, 0}))); }

TEST(SimMultiDrop, EachRelayAnswersItsOwnNumberFromItsOwnState) {
    SimProcess sim({"--relay", "1,2", "--no-drift"});
    Bytes reply = sim.exchange(write_request(2, 'G', {0x80, 0, 0}, {0x3C, 0x00}));  // relay 2: 60 Hz
    expect_sound_reply(reply, 2);
    EXPECT_EQ(data_of(reply), (Bytes{0x00, 0x80, 0x00, 0x00}));
    EXPECT_EQ(g_of(sim, 2), (Bytes{0x00, 0x80, 0x00, 0x00, 0x3C, 0x00}));
    EXPECT_EQ(g_of(sim, 1), (Bytes{0x00, 0x80, 0x00, 0x00, 0x32, 0x00}));  // still 50 Hz
    // A relay that is not on the line: nothing answers.
    send(sim.fd(), read_request(3, 'G', {0x80, 0, 0}));
    EXPECT_TRUE(read_frame(sim.fd(), 300).empty());

    // Every frame received is logged once; every frame sent names the relay that sent it.
    std::istringstream log(sim.log_text());
    size_t received = 0, sent = 0;
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        std::string time, tag;
        words >> time >> tag;
        if (tag == "RX") {
            ++received;
            EXPECT_EQ(line.find("relay"), std::string::npos) << line;
        }
        if (tag == "TX") {
            ++sent;
            std::string unit = line.substr(time.size() + 4 + 3 * 2, 2);  // header byte 2
            EXPECT_EQ(line.substr(line.size() - 7), "relay " + std::to_string(std::stoi(unit, nullptr, 16))) << line;
        }
    }
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(sent, 3u);
}

TEST(SimMultiDrop, EachRelayCountsItsOwnRequestsForTheFaults) {
    SimProcess sim({"--relay", "1,2", "--no-drift", "--fault", "silence@1"});
    send(sim.fd(), read_request(2, 'G', {0x80, 0, 0}));
    EXPECT_TRUE(read_frame(sim.fd(), 300).empty()) << "relay 2's first request";
    send(sim.fd(), read_request(1, 'G', {0x80, 0, 0}));
    EXPECT_TRUE(read_frame(sim.fd(), 300).empty()) << "relay 1's first request";
    EXPECT_EQ(g_of(sim, 2), (Bytes{0x00, 0x80, 0x00, 0x00, 0x32, 0x00}));
    EXPECT_EQ(g_of(sim, 1), (Bytes{0x00, 0x80, 0x00, 0x00, 0x32, 0x00}));
}

TEST(SimMultiDrop, ABadListOfRelaysIsAUsageError) {
    for (const char* list : {"1,1", "1,", ",2", "1,256", "1;2"}) {
        SCOPED_TRACE(list);
        std::vector<std::string> argv{testing_support::binary("telvara-sim"), "--stdio", "--relay", list};
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
}

}  // namespace
