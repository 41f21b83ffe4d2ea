// The suite's printer: LPT1 in the suite directory when it is there and can take pages, else the
// system's spooler, else not ready; the pages' bytes unchanged; the date a test can fix. A job
// never holds the program: a printer that takes nothing for the stall limit has the job given up
// with its spooler ended and reaped, and a termination signal gives it up at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "os/printer.h"
#include "support/paths.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

const std::string PAGE = "Model: KVX \r\n\xC4\xC4 line\r\n\f";
const os::PrintWatch NO_WATCH{};

// A job of several pages, larger than what a spooler reads at a time.
std::string long_job() {
    std::string job;
    for (int i = 0; i < 40; ++i) job += "Line " + std::to_string(i) + " of the job, as a record list prints it\r\n";
    return job + "\f";
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// A process that ends within a moment (a signal is acted on when the process next runs): gone, or
// a zombie its new parent has not reaped yet.
bool ended(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (gone(pid)) return true;
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t close_paren = stat.rfind(')');
        if (stat.empty() ||
            (close_paren != std::string::npos && close_paren + 2 < stat.size() && stat[close_paren + 2] == 'Z'))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

pid_t pid_in(const std::string& path) {
    for (int i = 0; i < 200 && read_file(path).empty(); ++i) std::this_thread::sleep_for(10ms);
    return pid_t(std::atoi(read_file(path).c_str()));
}

// A spooler of the test's own: a shell script in the suite directory.
std::string make_spooler(const TempDir& dir, const std::string& body) {
    std::string path = dir / "fake-lp";
    write_file(path, "#!/bin/sh\necho $$ > \"$0.pid\"\n" + body);
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
}

// Spoolers that hold a job: each would end on its own only long after any stall limit, so that
// a print that waits for it fails the time check instead of hanging the tests. The "never ends"
// one leaves a process of its own behind it, which must go with it.
const struct StuckSpooler {
    const char* what;
    const char* body;
} STUCK_SPOOLERS[] = {
    {"never reads", "exec sleep 30\n"},
    {"reads and never ends", "cat > \"$0.job\"\nsleep 30 &\necho $! > \"$0.child\"\nwait\n"},
};

TEST(SuitePrinter, Lpt1TakesThePagesAsTheyAreAndIsNeverCreated) {
    TempDir suite;
    os::SuitePrinter printer(suite.path(), "");
    EXPECT_EQ(printer.status(), os::PRINTER_NOT_READY) << "no LPT1 and no spooler";
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::failed);
    EXPECT_NE(access((suite / "LPT1").c_str(), F_OK), 0);
    write_file(suite / "LPT1", "earlier\f");
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::printed);
    EXPECT_EQ(read_file(suite / "LPT1"), "earlier\f" + PAGE);
    // Without a status first it opens LPT1 itself; an empty job writes nothing.
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::printed);
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    EXPECT_EQ(printer.print("", NO_WATCH), os::PrintResult::printed);
    EXPECT_EQ(read_file(suite / "LPT1"), "earlier\f" + PAGE + PAGE);
}

TEST(SuitePrinter, AnLpt1ThatCannotTakePagesIsNotReady) {
    TempDir suite;
    os::SuitePrinter printer(suite.path(), "");
    // A FIFO nobody reads: the program must not wait for a reader.
    ASSERT_EQ(mkfifo((suite / "LPT1").c_str(), 0600), 0);
    EXPECT_EQ(printer.status(), os::PRINTER_NOT_READY);
    // With a reader it takes the pages.
    int reader = open((suite / "LPT1").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    std::thread drain([&] {
        // Reads what comes while the print waits for its pages to be taken.
        std::this_thread::sleep_for(50ms);
        char got[64] = {};
        EXPECT_EQ(read(reader, got, sizeof got), ssize_t(PAGE.size()));
        EXPECT_EQ(std::string(got, PAGE.size()), PAGE);
    });
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::printed);
    drain.join();
    close(reader);
    unlink((suite / "LPT1").c_str());
    ASSERT_EQ(mkdir((suite / "LPT1").c_str(), 0755), 0);
    EXPECT_EQ(printer.status(), os::PRINTER_NOT_READY);
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::failed);
    rmdir((suite / "LPT1").c_str());
    // A link to a device that is missing is there, and off line; it never falls back to the spooler.
    ASSERT_EQ(symlink((suite / "missing").c_str(), (suite / "lpt1").c_str()), 0);
    os::SuitePrinter with_spooler(suite.path(), "/bin/true");
    EXPECT_EQ(with_spooler.status(), os::PRINTER_NOT_READY);
}

TEST(SuitePrinter, AFifoWithAReaderReceivesTheWholePrintEveryTime) {
    // The reader takes one job: it reads until the writer's end, as `cat LPT1 >job` does, and it
    // comes to read a moment after the readiness check (as another process is woken later). The
    // check must not hand it that end before the job.
    TempDir suite;
    os::SuitePrinter printer(suite.path(), "");
    ASSERT_EQ(mkfifo((suite / "LPT1").c_str(), 0600), 0);
    const std::string job = long_job();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("print " + std::to_string(round));
        int reader = open((suite / "LPT1").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_EQ(printer.status(), os::PRINTER_READY);
        fcntl(reader, F_SETFL, 0);
        std::string received;
        std::thread take([&] {
            char buf[512];
            ssize_t n;
            while ((n = read(reader, buf, sizeof buf)) > 0) received.append(buf, size_t(n));
            close(reader);  // at the writer's end
        });
        std::this_thread::sleep_for(10ms);
        os::PrintResult result = printer.print(job, NO_WATCH);
        take.join();
        EXPECT_EQ(result, os::PrintResult::printed);
        EXPECT_EQ(received.size(), job.size());
        EXPECT_TRUE(received == job) << "the reader got other bytes than the job";
        if (received != job) break;
    }
}

TEST(SuitePrinter, WithoutLpt1ThePagesArePipedToTheSpoolerAsRawText) {
    TempDir suite;
    std::string spooler = suite / "fake-lp";
    write_file(spooler, "#!/bin/sh\necho \"$@\" > \"$0.args\"\ncat > \"$0.job\"\necho request id is 1\n");
    ASSERT_EQ(chmod(spooler.c_str(), 0755), 0);
    os::SuitePrinter printer(suite.path(), spooler);
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::printed);
    EXPECT_EQ(read_file(spooler + ".job"), PAGE);
    EXPECT_EQ(read_file(spooler + ".args"), "-o raw\n");
    // A spooler that fails is told as a job not taken.
    write_file(spooler, "#!/bin/sh\ncat > /dev/null\nexit 1\n");
    EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::failed);
    // So is one that ends without reading the job.
    write_file(spooler, "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(printer.print(long_job(), NO_WATCH), os::PrintResult::failed);
    EXPECT_EQ(os::SuitePrinter(suite.path(), suite / "no-such-spooler").status(), os::PRINTER_NOT_READY);
}

TEST(SuitePrinter, ASlowSpoolerThatKeepsReadingGetsTheWholeJob) {
    // 100 bytes every 50 ms: the job takes several stall limits in all, but none without progress.
    TempDir suite;
    std::string spooler = make_spooler(suite,
                                       "while :; do\n"
                                       "  n=$(dd bs=100 count=1 2>/dev/null | tee -a \"$0.job\" | wc -c)\n"
                                       "  [ \"$n\" -eq 0 ] && exit 0\n"
                                       "  sleep 0.05\n"
                                       "done\n");
    os::SuitePrinter printer(suite.path(), spooler);
    printer.set_stall_limit(300ms);
    const std::string job = long_job();
    ASSERT_GT(job.size(), 1500u);
    EXPECT_EQ(printer.print(job, NO_WATCH), os::PrintResult::printed);
    EXPECT_EQ(read_file(spooler + ".job"), job);
    EXPECT_TRUE(gone(pid_in(spooler + ".pid")));
}

TEST(SuitePrinter, AStuckSpoolerIsEndedAndReapedAtTheStallLimit) {
    for (const StuckSpooler& c : STUCK_SPOOLERS) {
        SCOPED_TRACE(c.what);
        TempDir suite;
        std::string spooler = make_spooler(suite, c.body);
        os::SuitePrinter printer(suite.path(), spooler);
        printer.set_stall_limit(300ms);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(printer.print(long_job(), NO_WATCH), os::PrintResult::failed);
        EXPECT_LT(seconds_since(start), 5.0) << "the print waited for the spooler";
        EXPECT_TRUE(gone(pid_in(spooler + ".pid"))) << "the spooler was left running or unreaped";
        if (access((spooler + ".child").c_str(), F_OK) == 0) {
            pid_t child = pid_in(spooler + ".child");
            EXPECT_TRUE(ended(child)) << "what the spooler started was left running";
            if (!ended(child)) kill(child, SIGKILL);
        }
        // The printer is usable afterwards.
        write_file(spooler, "#!/bin/sh\ncat > \"$0.job\"\n");
        EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::printed);
        EXPECT_EQ(read_file(spooler + ".job"), PAGE);
    }
}

// An LPT1 that stops taking bytes: a FIFO whose reader stopped reading, or a serial line held
// by the printer's XOFF (a pseudo-terminal with output flow control here). `hold` makes it stop
// and gives back a function that lets it go on and reads what reached the far end.
struct StuckLpt1 {
    const char* what;
    std::function<std::function<std::string()>(const std::string& lpt1, std::vector<int>& fds)> hold;
};

std::string read_available(int fd) {
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

const StuckLpt1 STUCK_LPT1[] = {
    {"a FIFO whose reader stopped reading",
     [](const std::string& lpt1, std::vector<int>& fds) -> std::function<std::string()> {
         EXPECT_EQ(mkfifo(lpt1.c_str(), 0600), 0);
         int reader = open(lpt1.c_str(), O_RDONLY | O_NONBLOCK);
         EXPECT_GE(reader, 0);
         fds.push_back(reader);
         return [reader] { return read_available(reader); };
     }},
    {"a serial line held by XOFF",
     [](const std::string& lpt1, std::vector<int>& fds) -> std::function<std::string()> {
         int master = posix_openpt(O_RDWR | O_NOCTTY);
         EXPECT_GE(master, 0);
         grantpt(master);
         unlockpt(master);
         fds.push_back(master);
         int line = open(ptsname(master), O_RDWR | O_NOCTTY);
         EXPECT_GE(line, 0);
         fds.push_back(line);
         termios t{};
         tcgetattr(line, &t);
         cfmakeraw(&t);
         t.c_iflag |= IXON;
         tcsetattr(line, TCSANOW, &t);
         EXPECT_EQ(symlink(ptsname(master), lpt1.c_str()), 0);
         EXPECT_EQ(write(master, "\x13", 1), 1);  // XOFF from the printer
         std::this_thread::sleep_for(50ms);
         return [master] {
             EXPECT_EQ(write(master, "\x11", 1), 1);  // XON
             return read_available(master);
         };
     }},
};

TEST(SuitePrinter, AnLpt1ThatStopsTakingBytesHasTheJobGivenUpAtTheStallLimit) {
    for (const StuckLpt1& c : STUCK_LPT1) {
        SCOPED_TRACE(c.what);
        TempDir suite;
        std::vector<int> fds;
        auto release = c.hold(suite / "LPT1", fds);
        os::SuitePrinter printer(suite.path(), "");
        printer.set_stall_limit(300ms);
        // More than a FIFO or a line holds, so that the writes themselves come to a stop too.
        std::string job;
        while (job.size() < 200000) job += long_job();
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(printer.status(), os::PRINTER_READY);
        EXPECT_EQ(printer.print(job, NO_WATCH), os::PrintResult::failed);
        EXPECT_LT(seconds_since(start), 5.0) << "the print waited for the printer";
        // Usable afterwards: once the printer takes bytes again, a job goes through whole.
        std::string before = release();
        EXPECT_LT(before.size(), job.size());
        std::string received;
        std::thread take([&] {
            for (int i = 0; i < 20 && received.find(PAGE) == std::string::npos; ++i) received += release();
        });
        EXPECT_EQ(printer.status(), os::PRINTER_READY);
        EXPECT_EQ(printer.print(PAGE, NO_WATCH), os::PrintResult::printed);
        take.join();
        EXPECT_NE(received.find(PAGE), std::string::npos);
        for (int fd : fds) close(fd);
    }
}

// A termination signal as the run's signal layer reports it: a flag and a wake pipe.
class FakeTermination {
public:
    FakeTermination() {
        EXPECT_EQ(pipe(pipe_), 0);
        for (int fd : pipe_) fcntl(fd, F_SETFL, O_NONBLOCK);
        pending = 0;
    }
    ~FakeTermination() {
        for (int fd : pipe_) close(fd);
    }
    os::PrintWatch watch() const {
        return os::PrintWatch{pipe_[0], [] { return int(pending); }, [] {}};
    }
    // Arrives after `delay`, from another thread, as a signal would.
    std::thread arrive_after(std::chrono::milliseconds delay) {
        return std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            pending = SIGTERM;
            EXPECT_EQ(write(pipe_[1], "x", 1), 1);
        });
    }
    static inline std::atomic<int> pending{0};

private:
    int pipe_[2] = {-1, -1};
};

TEST(SuitePrinter, ATerminationSignalGivesAStuckJobUpAtOnce) {
    struct Case {
        const char* what;
        std::function<void(TempDir&, std::vector<int>&)> make;
    };
    std::vector<Case> cases;
    for (const StuckSpooler& s : STUCK_SPOOLERS)
        cases.push_back({s.what, [&s](TempDir& dir, std::vector<int>&) { make_spooler(dir, s.body); }});
    cases.push_back({"a slow spooler", [](TempDir& dir, std::vector<int>&) {
                         make_spooler(dir, "while dd bs=10 count=1 of=/dev/null 2>/dev/null; do sleep 0.1; done\n");
                     }});
    for (const StuckLpt1& l : STUCK_LPT1)
        cases.push_back({l.what, [&l](TempDir& dir, std::vector<int>& fds) { l.hold(dir / "LPT1", fds); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir suite;
        std::vector<int> fds;
        c.make(suite, fds);
        os::SuitePrinter printer(suite.path(), suite / "fake-lp");
        ASSERT_EQ(printer.stall_limit(), os::PRINT_STALL_LIMIT);
        std::string job;
        while (job.size() < 200000) job += long_job();
        FakeTermination termination;
        std::thread signal = termination.arrive_after(300ms);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(printer.status(), os::PRINTER_READY);
        EXPECT_EQ(printer.print(job, termination.watch()), os::PrintResult::stopped);
        signal.join();
        EXPECT_LT(seconds_since(start), 2.0) << "the signal waited for the stall limit or the printer";
        if (access((suite / "fake-lp.pid").c_str(), F_OK) == 0) {
            EXPECT_TRUE(gone(pid_in(suite / "fake-lp.pid"))) << "the spooler was left running or unreaped";
        }
        if (access((suite / "fake-lp.child").c_str(), F_OK) == 0) {
            pid_t child = pid_in(suite / "fake-lp.child");
            EXPECT_TRUE(ended(child));
            if (!ended(child)) kill(child, SIGKILL);
        }
        for (int fd : fds) close(fd);
    }
}

TEST(SuitePrinter, TheDateIsTheLocalDateUnlessFixed) {
    os::SuitePrinter printer("", "");
    os::Date d = printer.today();
    EXPECT_GE(d.year, 2024);
    EXPECT_TRUE(d.month >= 1 && d.month <= 12);
    EXPECT_TRUE(d.day >= 1 && d.day <= 31);
    printer.fix_date(os::Date{3, 7, 2026});
    EXPECT_EQ(printer.today().day, 3);
    EXPECT_EQ(printer.today().month, 7);
    EXPECT_EQ(printer.today().year, 2026);
}

}  // namespace
