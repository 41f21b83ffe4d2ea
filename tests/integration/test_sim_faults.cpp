// The faults the simulator plays, seen on the bytes of the line.
#include <functional>
#include <sstream>

#include "test_sim_harness.h"

using namespace sim_test;

namespace {

// Mask 0xF8 is 1111 1000 in binary and the highest bit stands for item 0, so this asks for items 0
// to 4.
const Bytes READ_R = read_request(1, 'R', {0xF8, 0, 0});
// The sound answer to READ_R with the measurements held still.
const Bytes R_REPLY = [] {
    // Status 0, the mask as asked, then five two-byte values, low byte first: 4 + 10 = 14 data
    // bytes, so the whole frame is 24 bytes.
    return frame(0x0E, 1, 0x03, 1, 'A', 'L',
                 {0x00, 0xF8, 0x00, 0x00, 0xC8, 0x00, 0xC4, 0x00, 0xCC, 0x00, 0x3C, 0x00, 0xE6, 0x00});
}();

}  // namespace

// Each case gets a simulator of its own, so no state or request count carries over. The terminal
// stays open during the check, which lets a case go on talking to the same simulator.
TEST(SimFaults, EachFaultShowsOnTheReplyBytes) {
    struct Case {
        const char* fault;
        std::function<void(int fd, const Bytes& line)> check;  // `line`: all that came back
    };
    const Case cases[] = {
        {"silence", [](int, const Bytes& line) { EXPECT_TRUE(line.empty()); }},
        {"bad-header",
         [](int, const Bytes& line) {
             // xor_of does not check its range, so the size has to be settled first. A sound
             // header together with its check byte XORs to 0 over bytes 0 to 8, and so do the data
             // with theirs from byte 9 on; this fault must upset the first sum alone.
             ASSERT_EQ(line.size(), R_REPLY.size());
             EXPECT_NE(xor_of(line, 0, 9), 0);
             EXPECT_EQ(xor_of(line, 9, line.size()), 0);
         }},
        {"bad-data",
         [](int fd, const Bytes& line) {
             ASSERT_EQ(line.size(), R_REPLY.size());
             EXPECT_EQ(xor_of(line, 0, 9), 0);
             EXPECT_NE(xor_of(line, 9, line.size()), 0);
             // The repeat request is answered with the reply as it should have been.
             send(fd, frame(0x0E, 1, 0x13, 1, 'A', 'L', {}));
             // The fault is given without a request number, yet the repeated reply has to come
             // back undamaged.
             EXPECT_EQ(read_frame(fd), R_REPLY);
         }},
        {"echo",
         [](int, const Bytes& line) {
             // The 14 bytes of the request come back first, then the 24 of the reply.
             EXPECT_EQ(line, [] {
                 Bytes b = READ_R;
                 b.insert(b.end(), R_REPLY.begin(), R_REPLY.end());
                 return b;
             }());
         }},
        {"noise",
         [](int, const Bytes& line) {
             // At least one stray byte must come before the reply. Stopping here when there is
             // none also keeps the unsigned subtraction below from wrapping. No stray byte may be
             // 0x01, since a reader would take it for the start of a frame.
             ASSERT_GT(line.size(), R_REPLY.size());
             std::size_t junk = line.size() - R_REPLY.size();
             for (std::size_t i = 0; i < junk; ++i) EXPECT_NE(line[i], 0x01);
             EXPECT_EQ(Bytes(line.begin() + std::ptrdiff_t(junk), line.end()), R_REPLY);
         }},
        {"status=5",
         [](int, const Bytes& line) {
             // A refusal still names the mask asked for but carries no values, so the data is four
             // bytes.
             expect_sound_reply(line, 1);
             EXPECT_EQ(data_of(line), (Bytes{0x05, 0xF8, 0x00, 0x00}));
         }},
        {"short-mask",
         [](int, const Bytes& line) {
             // 0xF8 without 0x20 and 0x10 is 0xC8. The second 0xC8 expected is the low byte of
             // item 0's value, not the mask again.
             expect_sound_reply(line, 1);
             // Items 2 and 3 are gone from the mask and from the payload.
             EXPECT_EQ(data_of(line), (Bytes{0x00, 0xC8, 0x00, 0x00, 0xC8, 0x00, 0xC4, 0x00, 0xE6, 0x00}));
         }},
        {"few-items=1",
         [](int, const Bytes& line) {
             expect_sound_reply(line, 1);
             // Item 0 alone, in the mask and in the payload.
             EXPECT_EQ(data_of(line), (Bytes{0x00, 0x80, 0x00, 0x00, 0xC8, 0x00}));
         }},
        {"wrong-mask", [](int, const Bytes& line) { EXPECT_EQ(line, R_REPLY); }},  // reads keep their mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess sim({"--no-drift", "--fault", c.fault});
        send(sim.fd(), READ_R);
        // Collects raw bytes because read_frame would drop the noise and stop after the first
        // frame.
        Bytes line = read_until_quiet(sim.fd(), 300);
        c.check(sim.fd(), line);
    }
}

TEST(SimFaults, ErrorClassesAreSetInTheKindByteOfASoundFrame) {
    for (std::uint8_t bits : {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}) {
        char fault[16];
        std::snprintf(fault, sizeof fault, "class=0x%02X", bits);
        SCOPED_TRACE(fault);
        SimProcess sim({"--no-drift", "--fault", fault});
        Bytes reply = sim.exchange(READ_R);
        expect_sound_reply(reply, 1);
        // The class is added to the usual kind: 0x10 gives 0x13, 0x60 gives 0x63. The data stays
        // that of a normal answer, so the kind byte alone shows the error.
        EXPECT_EQ(reply[3], 0x03 | bits);
        EXPECT_EQ(data_of(reply), data_of(R_REPLY));
    }
}

// The fault is set for requests 1 and 3. The first write is 1, the read after it 2 and the second
// write 3, which holds only if the echo between them is not counted.
TEST(SimFaults, ConfirmWaitsForTheEchoBeforeTheWriteIsTaken) {
    SimProcess sim({"--fault", "confirm@1,3"});
    Bytes write = write_request(1, 'G', {0x80, 0, 0}, {0x3C, 0x00});
    Bytes first = sim.exchange(write);
    expect_sound_reply(first, 1);
    EXPECT_EQ(first[3], 0x0B);
    EXPECT_EQ(data_of(first), (Bytes{0x00, 0x80, 0x00, 0x00}));

    // The echo: the reply's data with its first byte replaced by the group's code.
    Bytes echo = frame(0x0E, 1, 0x0B, 1, 'A', 'E', {'G', 0x80, 0x00, 0x00});
    Bytes final_reply = sim.exchange(echo);
    expect_sound_reply(final_reply, 1);
    EXPECT_EQ(final_reply[3], 0x03);
    EXPECT_EQ(data_of(final_reply), (Bytes{0x00, 0x80, 0x00, 0x00}));
    EXPECT_EQ(data_of(sim.exchange(read_request(1, 'G', {0x80, 0, 0}))), (Bytes{0x00, 0x80, 0x00, 0x00, 0x3C, 0x00}));

    // A wrong echo is refused and the write is not taken.
    EXPECT_EQ(sim.exchange(write_request(1, 'G', {0x80, 0, 0}, {0x32, 0x00}))[3], 0x0B);
    // The mask byte is 0x00 where the reply had 0x80, so the echo does not match. The read that
    // follows must still find 0x3C from the first write, not 0x32.
    Bytes refused = sim.exchange(frame(0x0E, 1, 0x0B, 1, 'A', 'E', {'G', 0x00, 0x00, 0x00}));
    EXPECT_EQ(data_of(refused)[0], 9);
    EXPECT_EQ(data_of(sim.exchange(read_request(1, 'G', {0x80, 0, 0}))), (Bytes{0x00, 0x80, 0x00, 0x00, 0x3C, 0x00}));
}

TEST(SimFaults, WrongMaskConfirmsAWriteWithAnotherMask) {
    SimProcess sim({"--fault", "wrong-mask"});
    Bytes reply = sim.exchange(write_request(1, 'P', {0x60, 0, 0}, {0x0C, 0x00, 0x64, 0x00}));
    expect_sound_reply(reply, 1);
    Bytes data = data_of(reply);
    EXPECT_EQ(data[0], 0x00);
    // The relay reports, and keeps, all but the last item asked for.
    EXPECT_EQ(Bytes(data.begin() + 1, data.end()), (Bytes{0x40, 0x00, 0x00}));
    // Mask 0x60 wrote items 1 and 2, and the reply confirmed 0x40, item 1 alone. So item 1 reads
    // back as the new 0x0C, while item 2 holds 0x14 and not the 0x64 that was sent.
    Bytes back = data_of(sim.exchange(read_request(1, 'P', {0x60, 0, 0})));
    EXPECT_EQ(back, (Bytes{0x00, 0x60, 0x00, 0x00, 0x0C, 0x00, 0x14, 0x00}));
}

TEST(SimFaults, NumberedFaultsCountOnlyRequestsToThisRelay) {
    SimProcess sim({"--no-drift", "--fault", "silence@2", "--fault", "status=7@3,4"});
    EXPECT_EQ(sim.exchange(READ_R), R_REPLY);                            // request 1
    send(sim.fd(), frame(0x00, 0x00, 0x03, 1, 'O', 'Z', {1, 0, 0, 0}));  // broadcast: not counted
    send(sim.fd(), read_request(2, 'R', {0xF8, 0, 0}));                  // another relay: not counted
    // Shows that neither frame was answered, and lets the simulator take both before request 2
    // goes out.
    EXPECT_TRUE(read_until_quiet(sim.fd(), 200).empty());
    EXPECT_TRUE(sim.exchange(READ_R, 300).empty());  // request 2
    EXPECT_EQ(data_of(sim.exchange(READ_R))[0], 7);  // request 3
    EXPECT_EQ(data_of(sim.exchange(READ_R))[0], 7);  // request 4
    EXPECT_EQ(sim.exchange(READ_R), R_REPLY);        // request 5
}

TEST(SimFaults, EchoOnEveryFrameCoversContinueFrames) {
    SimProcess sim({"--no-drift", "--split", "2", "--fault", "echo"});
    send(sim.fd(), READ_R);
    EXPECT_EQ(read_frame(sim.fd()), READ_R);
    Bytes first = read_frame(sim.fd());
    expect_sound_reply(first, 1);
    EXPECT_EQ(first[3], 0x00);
    Bytes cont = READ_R;
    // Asks for the next frame of the reply. The kind is part of the header, so the header check
    // must be worked out again over bytes 0 to 7; the data and its check stay valid.
    cont[3] = 0x02;
    cont[8] = xor_of(cont, 0, 8);
    send(sim.fd(), cont);
    EXPECT_EQ(read_frame(sim.fd()), cont);
    Bytes last = read_frame(sim.fd());
    expect_sound_reply(last, 1);
    EXPECT_EQ(last[3], 0x03);
    EXPECT_EQ(last[4], 0x02);
}

TEST(SimFaults, ACutLineSendsHalfTheReplyLosesWhatComesAndThenComesBack) {
    SimProcess sim({"--no-drift", "--fault", "cut@1"});
    send(sim.fd(), READ_R);
    // Half of 24 bytes is 12: the whole header and three data bytes, so a reader is left waiting
    // for the rest.
    EXPECT_EQ(read_until_quiet(sim.fd(), 300), Bytes(R_REPLY.begin(), R_REPLY.begin() + R_REPLY.size() / 2));
    // Dead for a second: a request now is lost, and not counted.
    EXPECT_TRUE(sim.exchange(READ_R, 300).empty());
    // With the two waits of 300 ms above, about 1.4 s have passed since the cut, more than the
    // second the line stays dead.
    usleep(800 * 1000);
    EXPECT_EQ(sim.exchange(READ_R), R_REPLY);
}

TEST(SimFaults, TheStateFileHoldsTheSettingsAfterEveryWriteTaken) {
    testing_support::TempDir dir;
    const std::string state = dir / "state";
    SimProcess sim({"--state-out", state, "--fault", "status=5@2"});
    // Reads the file afresh on each call and returns the line for item 0 of group P. The fallback
    // is built as a std::string because both returns of the lambda must have the same type.
    auto pickup = [&] {
        std::istringstream in(testing_support::read_file(state));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("P 0 ", 0) == 0) return line;
        return std::string("none");
    };
    // The simulator may still be starting, so this waits up to 200 times 10 ms, 2 s, for the file
    // to appear.
    for (int i = 0; i < 200 && access(state.c_str(), F_OK) != 0; ++i) usleep(10 * 1000);
    EXPECT_EQ(pickup(), "P 0 96 00") << "written at the start";
    expect_sound_reply(sim.exchange(write_request(1, 'P', {0x80, 0, 0}, {0xCD, 0x00})), 1);
    // There is no wait here: the file must already hold the new value when the reply arrives.
    EXPECT_EQ(pickup(), "P 0 CD 00");
    EXPECT_EQ(data_of(sim.exchange(write_request(1, 'P', {0x80, 0, 0}, {0xD2, 0x00})))[0], 5);
    EXPECT_EQ(pickup(), "P 0 CD 00") << "a refused write stores nothing";
}

TEST(SimFaults, BadCommandLinesAreRefused) {
    // The last two rows cover the choice of line: neither --stdio nor --pty, and both at once.
    const std::vector<std::vector<std::string>> cases = {
        {"--stdio", "--fault", "bogus"},     {"--stdio", "--fault", "class=0x21"}, {"--stdio", "--fault", "status=0"},
        {"--stdio", "--fault", "silence@0"}, {"--stdio", "--fault", "silence@x"},  {"--stdio", "--relay", "256"},
        {"--stdio", "--split", "0"},         {"--stdio", "--baud", "fast"},        {},
        {"--stdio", "--pty", "/tmp/x"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv{testing_support::binary("telvara-sim")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        // The pointers lead into the strings of argv, so argv must not change from here until the
        // spawn; the list has to end with a null pointer.
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With an empty input, a simulator that wrongly accepts its options under --stdio meets
        // the end of input instead of waiting for requests.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        // Only a normal exit with status 2 counts as a refusal; a crash or another status fails
        // the case.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << argv.back();
    }
}
