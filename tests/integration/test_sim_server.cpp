// The simulator's answers to hand-built frames on a pseudo-terminal: reads, writes, spread
// replies, multi-frame writes, addressing, damaged requests, the log and the line's pace.
#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "test_sim_harness.h"

using namespace sim_test;

namespace {

// Parsing ends at the first token that is not a hex number, and each value is cut to its low byte,
// so the strings here hold only two-digit bytes and blanks.
Bytes hex(const std::string& text) {
    std::istringstream in(text);
    Bytes out;
    unsigned v;
    while (in >> std::hex >> v) out.push_back(std::uint8_t(v));
    return out;
}

// The starting payload of "P" items 0-16 (15.0, 10, 20, 0.1, 10.0, index 0, 40, 50, 30, 50, 30,
// indexes 0).
const Bytes P_START =
    hex("96 00 0A 00 14 00 01 00 64 00 00 00 28 00 32 00 1E 00 32 00 1E 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00");

// The first argument is a copy, so a shared constant such as P_START can be passed without being
// changed.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SimExchange, ReadOfMeasurementsAnswersTheWorkedRequest) {
    SimProcess sim({"--relay", "0", "--no-drift"});
    // Written out byte by byte instead of through read_request, so the layout itself is pinned.
    // Byte 7 is the data length, byte 8 the XOR of bytes 0-7, and the last byte the XOR of the
    // data: 52 ^ F8 = AA.
    Bytes reply = sim.exchange(hex("01 0E 00 03 01 41 4C 04 04 52 F8 00 00 AA"));
    expect_sound_reply(reply, 0);
    // Status 0, mask F8 00 00, then channels 0-4 as counts: 5.0, 4.9, 5.1 (x 0.025), 30 degrees
    // (half degrees) and 230.
    EXPECT_EQ(reply, hex("01 0E 00 03 01 41 4C 0E 0E 00 F8 00 00 C8 00 C4 00 CC 00 3C 00 E6 00 E2"));
}

TEST(SimExchange, ReadHonoursTheMaskAndLeavesOutItemsTheRelayLacks) {
    SimProcess sim({"--no-drift"});
    // Mask bits count from the high bit of the first byte: 0x90 has bits 7 and 4 set, items 0 and
    // 3, and 0x80 in the third byte is item 16.
    Bytes p = sim.exchange(read_request(1, 'P', {0x90, 0x00, 0x80}));  // items 0, 3, 16
    expect_sound_reply(p, 1);
    // The reply data starts with the status and three mask bytes; the values of the chosen items
    // follow in item order, packed without gaps, low byte first.
    EXPECT_EQ(data_of(p), hex("00 90 00 80 96 00 01 00 00 00"));

    Bytes d = sim.exchange(read_request(1, 'D', {0xFF, 0xFF, 0xFF}));
    expect_sound_reply(d, 1);
    Bytes data = data_of(d);
    // Status and mask take 4 bytes, then the 24-byte text of item 0 and eleven two-byte items: 24
    // + 22 = 46.
    ASSERT_EQ(data.size(), 4u + 46u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), hex("00 FF F0 00"));  // items 0-11 only

    // An empty mask is a valid request: it succeeds with status 0 and carries no values.
    Bytes g = sim.exchange(read_request(1, 'G', {0x00, 0x00, 0x00}));
    EXPECT_EQ(data_of(g), hex("00 00 00 00"));
}

TEST(SimExchange, IdentificationTextComesFromModelOrIsGivenWhole) {
    struct Case {
        std::vector<std::string> args;
        std::string text;  // 24 bytes
    };
    // The text always fills 24 bytes. A model goes after a nine-character prefix, so at most 15 of
    // its characters fit; shorter texts are padded with zero bytes and longer ones cut.
    const Case cases[] = {
        {{}, std::string("KVX 14   KVX1201A", 17) + std::string(7, '\0')},
        {{"--model", "KVX2210"}, std::string("KVX 14   KVX2210", 16) + std::string(8, '\0')},
        {{"--model", "KVX9876543210ABCDEF"}, "KVX 14   KVX9876543210AB"},
        {{"--identification", "RELAY X"}, std::string("RELAY X") + std::string(17, '\0')},
        {{"--identification", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, "ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    for (const Case& c : cases) {
        SimProcess sim(c.args);
        Bytes d = sim.exchange(read_request(1, 'D', {0x80, 0x00, 0x00}));
        expect_sound_reply(d, 1);
        Bytes data = data_of(d);
        ASSERT_EQ(data.size(), 28u);
        // The string is built from iterators, so the zero padding takes part in the comparison
        // instead of ending it.
        EXPECT_EQ(std::string(data.begin() + 4, data.end()), c.text) << c.args.size();
    }
}

TEST(SimExchange, WriteOfGIsTakenAndReadBack) {
    SimProcess sim({"--relay", "0"});
    Bytes reply = sim.exchange(hex("01 0E 00 03 01 41 45 06 0F 47 80 00 00 3C 00 FB"));  // 60 Hz
    expect_sound_reply(reply, 0);
    EXPECT_EQ(reply[3], 0x03);
    EXPECT_EQ(reply[6], 'E');
    // A write is confirmed with the status and the mask only; the values are not sent back, so the
    // read that follows is what shows they were stored.
    EXPECT_EQ(data_of(reply), hex("00 80 00 00"));
    EXPECT_EQ(data_of(sim.exchange(read_request(0, 'G', {0x80, 0, 0}))), hex("00 80 00 00 3C 00"));

    // A partial write of "P" changes only the items in its mask.
    Bytes w = sim.exchange(write_request(0, 'P', {0x60, 0, 0}, hex("0C 00 64 00")));
    EXPECT_EQ(data_of(w), hex("00 60 00 00"));
    // Each item takes two bytes, so item n starts at offset 2n. Mask 0x60 names items 1 and 2,
    // whose low bytes are at 2 and 4; their high bytes are 0 before and after.
    Bytes expected = P_START;
    expected[2] = 0x0C;
    expected[4] = 0x64;
    EXPECT_EQ(data_of(sim.exchange(read_request(0, 'P', {0xFF, 0xFF, 0x80}))), cat(hex("00 FF FF 80"), expected));
}

TEST(SimExchange, WritesTheRelayCannotTakeAreRefusedAndChangeNothing) {
    // Each row is meant to break one rule, and the expected status tells the kinds of refusal
    // apart: 1 for an unknown group, 2 for a read-only one, 3 for a mask and payload that do not
    // fit, 5 for a value not allowed.
    struct Case {
        const char* what;
        char code;
        Bytes mask, payload;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"measurements are read-only", 'R', {0x80, 0, 0}, hex("01 00"), 2},
        {"identification is read-only", 'D', {0x40, 0, 0}, hex("01 00"), 2},
        {"no such group", 'X', {0x80, 0, 0}, hex("01 00"), 1},
        {"frequency neither 50 nor 60", 'G', {0x80, 0, 0}, hex("37 00"), 5},
        {"item 0 not in half steps", 'P', {0x80, 0, 0}, hex("17 00"), 5},
        {"item 1 above its limit", 'P', {0x40, 0, 0}, hex("3D 00"), 5},
        {"index above 7", 'P', {0x04, 0, 0}, hex("08 00"), 5},
        {"payload shorter than the mask", 'G', {0x80, 0, 0}, hex("3C"), 3},
        {"mask asks for an unused slot", 'P', {0x00, 0x00, 0x40}, hex("01 00"), 3},
    };
    // One process serves all the cases, so the reads after the loop would show a change left
    // behind by any of the refused writes.
    SimProcess sim({"--no-drift"});
    for (const Case& c : cases) {
        Bytes reply = sim.exchange(write_request(1, c.code, c.mask, c.payload));
        expect_sound_reply(reply, 1);
        Bytes data = data_of(reply);
        ASSERT_FALSE(data.empty()) << c.what;
        EXPECT_EQ(data[0], c.status) << c.what;
    }
    // 0x32 is 50, the starting frequency.
    EXPECT_EQ(data_of(sim.exchange(read_request(1, 'G', {0x80, 0, 0}))), hex("00 80 00 00 32 00"));
    EXPECT_EQ(data_of(sim.exchange(read_request(1, 'P', {0xFF, 0xFF, 0x80}))), cat(hex("00 FF FF 80"), P_START));
}

TEST(SimExchange, ActivationAndStateQueryOfSettingsGroups) {
    SimProcess sim({});
    Bytes a = sim.exchange(frame(0x0E, 1, 0x03, 1, 'A', 'A', {'P'}));
    expect_sound_reply(a, 1);
    EXPECT_EQ(data_of(a), hex("00"));
    // The query names G although the activation named P: the answer gives the group asked about,
    // followed by its state letter.
    Bytes q = sim.exchange(frame(0x0E, 1, 0x03, 1, 'A', 'I', {'G'}));
    EXPECT_EQ(data_of(q), (Bytes{0x00, 'G', 'A'}));
    // Measurements have no state.
    EXPECT_EQ(data_of(sim.exchange(frame(0x0E, 1, 0x03, 1, 'A', 'I', {'R'}))), hex("01"));
}

TEST(SimExchange, SplitReadGoesOutFrameByFrameOnContinueFrames) {
    SimProcess sim({"--split", "3", "--no-drift"});
    Bytes request = read_request(1, 'P', {0xFF, 0xFF, 0x80});
    send(sim.fd(), request);
    Bytes payload;
    // The kind byte of each reply frame: 0x00 opens the series, 0x01 is a middle frame and 0x03
    // the last one, which is also the kind of a reply that fits in one frame.
    const std::uint8_t kinds[] = {0x00, 0x01, 0x03};
    for (std::uint8_t k = 0; k < 3; ++k) {
        Bytes f = read_frame(sim.fd());
        expect_sound_reply(f, 1);
        EXPECT_EQ(f[3], kinds[k]);
        EXPECT_EQ(f[4], k + 1);
        Bytes data = data_of(f);
        ASSERT_GE(data.size(), 4u);
        // Every frame repeats the status and the whole mask, not just the part it carries, so
        // those 4 bytes are dropped before the values are joined.
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), hex("00 FF FF 80"));
        payload.insert(payload.end(), data.begin() + 4, data.end());
        if (k < 2) {
            // Nothing more comes until the program asks for it.
            EXPECT_TRUE(read_until_quiet(sim.fd(), 200).empty());
            // A continue frame is the original request with kind 0x02 and the number of the frame
            // just received. The header check must be computed after both changes; the data and
            // its check stay valid as they are.
            Bytes cont = request;
            cont[3] = 0x02;
            cont[4] = f[4];
            cont[8] = xor_of(cont, 0, 8);
            send(sim.fd(), cont);
        }
    }
    EXPECT_EQ(payload, P_START);
    // The last frame needs no continue frame, and nothing may follow it.
    EXPECT_TRUE(read_until_quiet(sim.fd(), 200).empty());
}

TEST(SimExchange, MultiFrameWriteAsksForMoreThenConfirms) {
    SimProcess sim({});
    Bytes payload =
        hex("A0 00 0B 00 15 00 02 00 65 00 01 00 29 00 33 00 1F 00 33 00 1F 00 "
            "01 00 00 00 01 00 00 00 02 00 03 00");
    // All 17 items of P, hence 34 payload bytes. Every item except 12 and 14 differs from its
    // starting value, so the final read cannot pass on the old settings.
    Bytes mask{0xFF, 0xFF, 0x80};
    // The parts hold 10, 10 and 14 bytes, cut between items. The mask is the same in each frame
    // and describes the whole payload, not the part.
    Bytes part1(payload.begin(), payload.begin() + 10), part2(payload.begin() + 10, payload.begin() + 20),
        part3(payload.begin() + 20, payload.end());

    Bytes r1 = sim.exchange(write_request(1, 'P', mask, part1, 0x00, 1));
    expect_sound_reply(r1, 1);
    // Kind 0x02 in the reply asks for the next frame. Only the reply to the last part has kind
    // 0x03 and closes the exchange.
    EXPECT_EQ(r1[3], 0x02);
    EXPECT_EQ(data_of(r1)[0], 0x00);
    Bytes r2 = sim.exchange(write_request(1, 'P', mask, part2, 0x01, 2));
    EXPECT_EQ(r2[3], 0x02);
    Bytes r3 = sim.exchange(write_request(1, 'P', mask, part3, 0x03, 3));
    EXPECT_EQ(r3[3], 0x03);
    EXPECT_EQ(data_of(r3), hex("00 FF FF 80"));
    EXPECT_EQ(data_of(sim.exchange(read_request(1, 'P', mask))), cat(hex("00 FF FF 80"), payload));

    // A frame out of sequence ends the write with a refusal and stores nothing.
    sim.exchange(write_request(1, 'G', {0x80, 0, 0}, hex("3C"), 0x00, 1));
    // The number jumps from 1 to 5. Joined, the two parts would be 3C 00, a valid 60 Hz, so the
    // number alone is the reason for the refusal.
    Bytes bad = sim.exchange(write_request(1, 'G', {0x80, 0, 0}, hex("00"), 0x03, 5));
    EXPECT_EQ(data_of(bad)[0], 3);
    EXPECT_EQ(data_of(sim.exchange(read_request(1, 'G', {0x80, 0, 0}))), hex("00 80 00 00 32 00"));
}

TEST(SimExchange, BroadcastsAndFramesForOthersAreNotAnswered) {
    SimProcess sim({"--relay", "7"});
    // Family 0 with relay 0 addresses everyone. Each of these frames is well formed, so the
    // silence comes from the address and not from a failed check.
    const Bytes silent[] = {
        frame(0x00, 0x00, 0x03, 1, 'O', 'Z', hex("39 30 00 00")),  // access code 12345
        read_request(0, 'R', {0xF8, 0, 0}),                        // relay 0 of family 14
        read_request(8, 'R', {0xF8, 0, 0}),
        frame(0x0D, 7, 0x03, 1, 'A', 'L', hex("52 F8 00 00")),     // another family
        frame(0x00, 0x00, 0x03, 1, 'A', 'L', hex("52 F8 00 00")),  // a broadcast read
    };
    for (const Bytes& f : silent) {
        send(sim.fd(), f);
        EXPECT_TRUE(read_until_quiet(sim.fd(), 250).empty());
    }
    // A request to its own address is answered afterwards, which shows that the simulator was
    // still running through the silence.
    Bytes reply = sim.exchange(read_request(7, 'R', {0xF8, 0, 0}));
    expect_sound_reply(reply, 7);
    // The broadcast was received and logged, even though it got no reply.
    EXPECT_NE(sim.log_text().find("RX 01 00 00 03 01 4F 5A 04 12 39 30 00 00 09"), std::string::npos);
}

TEST(SimExchange, DamagedRequestsAreIgnoredAndLogged) {
    SimProcess sim({});
    Bytes bad_header = read_request(1, 'R', {0xF8, 0, 0});
    // The correct header check is 0x05, so flipping this bit gives the 45 expected in the log.
    // That log line stops after the header, because the length in a damaged header cannot be
    // relied on.
    bad_header[8] ^= 0x40;
    Bytes bad_data = read_request(1, 'R', {0xF8, 0, 0});
    // The data check AA becomes AB. Here the header is sound, so the log line holds the whole
    // frame.
    bad_data.back() ^= 0x01;
    for (const Bytes& f : {bad_header, bad_data}) {
        send(sim.fd(), f);
        EXPECT_TRUE(read_until_quiet(sim.fd(), 250).empty());
    }
    // Junk before the start byte is skipped.
    Bytes reply = sim.exchange(cat(hex("FF 00 7E 55"), read_request(1, 'R', {0xF8, 0, 0})));
    expect_sound_reply(reply, 1);
    std::string log = sim.log_text();
    EXPECT_NE(log.find(" BAD 01 0E 01 03 01 41 4C 04 45 header-check"), std::string::npos) << log;
    EXPECT_NE(log.find(" BAD 01 0E 01 03 01 41 4C 04 05 52 F8 00 00 AB data-check"), std::string::npos) << log;
}

TEST(SimExchange, LogHasOneTimedLinePerFrame) {
    SimProcess sim({"--no-drift"});
    double before = now_seconds();
    Bytes request = read_request(1, 'G', {0x80, 0, 0});
    Bytes reply = sim.exchange(request);
    // Taken before the wait for the log, so that the wait does not loosen the upper limit on the
    // time stamps.
    double after = now_seconds();
    // The reply can reach the line a moment before its log line is written: give it that moment.
    std::string log = sim.log_text();
    // Waits at most 200 x 10 ms, two seconds; if the second line never comes, the size check below
    // fails instead of the test hanging.
    for (int i = 0; i < 200 && std::count(log.begin(), log.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = sim.log_text();
    }
    std::istringstream lines(log);
    std::string line;
    std::vector<std::string> seen;
    // Only RX and TX lines match, so a BAD line would fail the test too. The stamp must have
    // exactly six decimals.
    std::regex shape(R"(^(\d+\.\d{6}) (RX|TX) ([0-9A-F]{2}( [0-9A-F]{2})*)$)");
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        double t = std::stod(m[1]);
        // The stamps are compared with now_seconds directly, so both must count from the same
        // origin. The millisecond on either side allows for rounding.
        EXPECT_GE(t, before - 0.001);
        EXPECT_LE(t, after + 0.001);
        seen.push_back(m[2].str() + " " + m[3].str());
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "RX 01 0E 01 03 01 41 4C 04 05 47 80 00 00 C7");
    EXPECT_EQ(seen[1], "TX 01 0E 01 03 01 41 4C 06 07 00 80 00 00 32 00 B2");
    EXPECT_EQ(reply, hex("01 0E 01 03 01 41 4C 06 07 00 80 00 00 32 00 B2"));
}

TEST(SimExchange, At9600BitsPerSecondAnExchangeTakesItsWireTime) {
    SimProcess sim({"--baud", "9600"});
    // Reading "D": a 14-byte request and a 60-byte reply, 74 bytes of 10 bits.
    double start = now_seconds();
    Bytes reply = sim.exchange(read_request(1, 'D', {0xFF, 0xF0, 0x00}));
    double elapsed = now_seconds() - start;
    ASSERT_EQ(reply.size(), 60u);
    double wire = 74 * 10 / 9600.0;
    // 740 bits at 9600 per second take about 77.1 ms; the 2 % allowance puts the lower limit near
    // 75.5 ms.
    EXPECT_GE(elapsed, wire * 0.98);
    EXPECT_LT(elapsed, 2.0);  // a sanity bound only; speed figures are benchmarks
}

namespace {

// User plus system time the process has used so far, in clock ticks; the difference of two calls
// is the time used between them.
long cpu_ticks(pid_t pid) {
    std::string stat = testing_support::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The second field of the stat line is the program name in parentheses, which may itself hold
    // blanks or parentheses. Reading from after the last ')' makes the field numbers reliable.
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The first field left after the cut is number 3, so counting starts there; utime is field 14
    // and stime field 15.
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

}  // namespace

TEST(SimExchange, SurvivesTheSlaveClosedAndOpenedAgainAndStopsCleanly) {
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{});
    EXPECT_EQ(sim->link().empty(), false);
    // readlink does not end its text with a zero byte. The zeroed array and the size reduced by
    // one make sure there is one.
    char target[256] = {};
    ASSERT_GT(readlink(sim->link().c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim->slave_path());

    expect_sound_reply(sim->exchange(read_request(1, 'R', {0xF8, 0, 0})), 1);
    // A request left unanswered in the line when the program goes away must not matter.
    send(sim->fd(), read_request(1, 'R', {0xF8, 0, 0}));
    sim->close_slave();
    long before = cpu_ticks(sim->pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    long used = cpu_ticks(sim->pid()) - before;
    // With the usual 100 ticks per second the limit is 25 ticks, while a loop that polled without
    // pause would use about 100 in this second.
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "the simulator must wait, not spin";

    sim->open_slave();
    // Discards a late reply to the abandoned request, which the next exchange would otherwise take
    // for its own.
    tcflush(sim->fd(), TCIFLUSH);
    expect_sound_reply(sim->exchange(read_request(1, 'R', {0xF8, 0, 0})), 1);

    std::string link = sim->link();
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_NE(access(link.c_str(), F_OK), 0) << "the link is removed on exit";
}

TEST(SimExchange, ServesOnStandardInputAndOutput) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    std::string bin = testing_support::binary("telvara-sim");
    std::vector<std::string> argv{bin, "--stdio", "--no-drift"};
    // posix_spawn needs pointers to writable strings and a null at the end. They point into argv,
    // which must therefore stay unchanged until the spawn.
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // If the child kept the write end of its own input open, it would never see the end of input,
    // and waitpid below would not return.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. With its own copy of out[1] open, it would get no end of
    // file if the simulator died before replying.
    close(in[0]);
    close(out[1]);

    send(in[1], read_request(1, 'G', {0x80, 0, 0}));
    Bytes reply = read_frame(out[0]);
    expect_sound_reply(reply, 1);
    EXPECT_EQ(data_of(reply), hex("00 80 00 00 32 00"));
    close(in[1]);  // end of input ends the simulator
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(out[0]);
}

TEST(SimExchange, MeasurementsDriftALittleAndTheSeedRepeatsThem) {
    // Each call starts a new simulator and sends the same 30 requests, alternating D and R, so two
    // calls with one seed differ in nothing but the process.
    auto readings = [](const std::string& seed) {
        SimProcess sim({"--seed", seed});
        std::vector<Bytes> out;
        for (int i = 0; i < 30; ++i) {
            Bytes data = data_of(sim.exchange(read_request(1, i % 2 ? 'R' : 'D', {0x1F, 0x00, 0x00})));
            out.push_back(data);
        }
        return out;
    };
    std::vector<Bytes> a = readings("42");
    // Nominal counts and the greatest distance allowed from them, by channel: channel 0 may read
    // 188 to 212.
    const int nominal[] = {200, 196, 204, 60, 230}, span[] = {12, 12, 12, 6, 10};
    bool moved = false;
    for (std::size_t i = 0; i < a.size(); i += 2) {
        // Mask 1F 00 00 asks "D" for items 3-7: the five measurement channels.
        const Bytes& data = a[i];
        ASSERT_EQ(data.size(), 14u);
        for (int c = 0; c < 5; ++c) {
            // The shift binds tighter than the OR, so this is low byte plus high byte times 256:
            // C8 00 gives 200.
            int v = data[4 + 2 * c] | data[5 + 2 * c] << 8;
            EXPECT_LE(std::abs(v - nominal[c]), span[c]) << "channel " << c;
            if (v != nominal[c]) moved = true;
        }
        // The same mask asks "R" for items 3 and 4, channels 3 and 4.
        EXPECT_EQ(a[i + 1].size(), 8u);
    }
    EXPECT_TRUE(moved);
    // All 30 replies must match byte for byte, those of R included.
    EXPECT_EQ(readings("42"), a);
}
