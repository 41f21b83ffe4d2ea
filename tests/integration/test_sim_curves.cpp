// The simulator with a curve group and commands: a curve written in several frames is kept whole
// and handed out in its output file; known commands are answered with their status, others
// refused, broadcasts never answered; bad options are refused.
#include <chrono>
#include <thread>

#include "support/paths.h"
#include "test_sim_harness.h"

using namespace sim_test;

namespace {

int run_sim(const std::string& args) {
    std::string cmd = testing_support::binary("telvara-sim") + " --stdio " + args + " </dev/null >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SimCurves, ACurveWrittenInSeveralFramesIsKeptWhole) {
    testing_support::TempDir out;
    std::string curve_file = out / "curve.bin";
    SimProcess sim({"--curve-group", "K:16:1024", "--curve-out", curve_file});
    const Bytes mask{0xC0, 0x00, 0x00};
    Bytes payload(16 + 1024);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = std::uint8_t(i * 13 + 1);

    // 1040 bytes: 200, then 240 a frame, the last with the rest.
    std::size_t at = 0;
    std::uint8_t seq = 1;
    while (at < payload.size()) {
        std::size_t n = at == 0 ? 200 : std::min<std::size_t>(240, payload.size() - at);
        bool last = at + n == payload.size();
        Bytes part(payload.begin() + long(at), payload.begin() + long(at + n));
        Bytes reply = sim.exchange(write_request(1, 'K', mask, part, last ? 0x03 : (at == 0 ? 0x00 : 0x01), seq));
        expect_sound_reply(reply, 1);
        EXPECT_EQ(reply[3], last ? 0x03 : 0x02) << "frame " << int(seq);
        EXPECT_EQ(data_of(reply), (Bytes{0x00, 0xC0, 0x00, 0x00}));
        at += n;
        ++seq;
    }
    EXPECT_EQ(seq, 6);
    std::string kept = testing_support::read_file(curve_file);
    EXPECT_EQ(kept, std::string(payload.begin(), payload.end()));
    // Read back as it was written: a reply longer than a frame comes spread over several.
    Bytes request = read_request(1, 'K', mask);
    Bytes f = sim.exchange(request);
    Bytes back;
    int frames = 0;
    while (!f.empty()) {
        expect_sound_reply(f, 1);
        ++frames;
        Bytes d = data_of(f);
        EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{0x00, 0xC0, 0x00, 0x00}));
        back.insert(back.end(), d.begin() + 4, d.end());
        if ((f[3] & 0x03) == 0x03) break;
        f = sim.exchange(frame(0x0E, 1, 0x02, f[4], 'A', 'L', data_of(request)));
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(back, payload);

    // A wrong size is refused and changes nothing.
    Bytes refused = sim.exchange(write_request(1, 'K', mask, Bytes(20, 0), 0x03, 1));
    EXPECT_EQ(data_of(refused)[0], 3);
    EXPECT_EQ(testing_support::read_file(curve_file), kept);
}

TEST(SimCurves, KnownCommandsAnswerTheirStatusAndBroadcastsNone) {
    SimProcess sim({"--command", "B", "--command", "X=4"});
    Bytes accepted = sim.exchange(frame(0x0E, 1, 0x03, 1, 'O', 'B', {0x52, 0x49}));
    expect_sound_reply(accepted, 1);
    EXPECT_EQ(data_of(accepted), Bytes{0x00});
    EXPECT_EQ(data_of(sim.exchange(frame(0x0E, 1, 0x03, 1, 'O', 'X', {0x01}))), Bytes{0x04});
    EXPECT_EQ(data_of(sim.exchange(frame(0x0E, 1, 0x03, 1, 'O', 'Q', {}))), Bytes{0x01});
    // A broadcast command is taken without a reply.
    EXPECT_TRUE(sim.exchange(frame(0x00, 0x00, 0x03, 1, 'O', 'S', {0x0C, 0x1E, 0x00}), 300).empty());
    EXPECT_NE(sim.log_text().find("RX 01 00 00 03 01 4F 53 03"), std::string::npos);
}

TEST(SimCurves, BadCurveAndCommandOptionsAreRefused) {
    for (const char* args :
         {"--curve-group ''", "--curve-group P", "--curve-group K:0:1024", "--curve-group K:1:16", "--curve-group K:16",
          "--curve-group K:16:2000", "--command Z", "--command B=256", "--command B=x"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run_sim(args), 2);
    }
    EXPECT_EQ(run_sim("--curve-group K --command B=7 --curve-out /dev/null"), 0);
}
