// The one helper every reader of a data file opens it through: regular files within a bound,
// by the system's path form; FIFOs, devices, directories and oversized files refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "os/data_file.h"
#include "support/paths.h"
#include "support/unprivileged.h"

using namespace testing_support;
using os::FileFault;

namespace {

struct Case {
    const char* name;
    std::string path;  // relative to the test's directory unless absolute
    size_t max_size;
    FileFault fault;
    size_t bytes;  // read when there is no fault
};

class DataFile : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(dir.path());
        mkdir("DATA", 0755);
        write_file("DATA/TEN.BIN", "0123456789");
        write_file("empty", "");
        ASSERT_EQ(mkfifo("fifo", 0644), 0);
        // A sparse file of 3 GB: nothing of it is read.
        int fd = ::open("sparse", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
        ::close(fd);
        ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
    }
    TempDir dir;
    std::unique_ptr<ChangeDir> cd;
};

TEST_F(DataFile, OnlyRegularFilesWithinTheirBoundAreRead) {
    const Case cases[] = {
        {"a file by the system's path form, case-blind", "data\\ten.bin", 10, FileFault::none, 10},
        {"an empty file", "empty", 10, FileFault::none, 0},
        {"one byte over the bound", "DATA/TEN.BIN", 9, FileFault::too_large, 0},
        {"nothing of that name", "DATA/NONE.BIN", 10, FileFault::missing, 0},
        {"a directory", "DATA", 10, FileFault::not_regular, 0},
        {"a FIFO without a writer", "fifo", 10, FileFault::not_regular, 0},
        {"a link to /dev/zero", "zero", 1 << 20, FileFault::not_regular, 0},
        {"a device", "/dev/urandom", 1 << 20, FileFault::not_regular, 0},
        {"a sparse file of gigabytes", "sparse", 1 << 20, FileFault::too_large, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A blocking open of the FIFO would never come back: the read runs aside, and a writer
        // opened after the deadline frees it so that the test can end.
        auto read = std::async(std::launch::async, [&] { return os::read_data_file(c.path, c.max_size); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the read is blocked";
            int w = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            read.wait();
            if (w >= 0) ::close(w);
            continue;
        }
        os::FileBytes got = read.get();
        EXPECT_EQ(got.fault, c.fault);
        EXPECT_EQ(got.bytes.size(), c.bytes);
    }
}

TEST_F(DataFile, TheStartOfALargeFileIsReadWithoutTheRest) {
    os::FileBytes got = os::read_data_file_start("sparse", 64);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.bytes, std::vector<unsigned char>(64, 0));
    got = os::read_data_file_start("DATA/TEN.BIN", 64);  // a shorter file: what there is
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), "0123456789");
    EXPECT_EQ(os::read_data_file_start("zero", 64).fault, FileFault::not_regular);
    EXPECT_EQ(os::read_data_file_start("fifo", 64).fault, FileFault::not_regular);
}

TEST_F(DataFile, AnOpenedFileIsAnOrdinaryBlockingStream) {
    os::OpenedFile f = os::open_data_file("data\\TEN.BIN", 100);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(fcntl(fileno(f.file), F_GETFL) & O_NONBLOCK, 0);
    char buf[4] = {};
    ASSERT_EQ(std::fseek(f.file, 6, SEEK_SET), 0);
    EXPECT_EQ(std::fread(buf, 1, 4, f.file), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    std::fclose(f.file);
    for (const char* p : {"fifo", "zero", "DATA"}) {
        os::OpenedFile g = os::open_data_file(p, 100);
        EXPECT_EQ(g.file, nullptr) << p;
        EXPECT_EQ(g.fault, FileFault::not_regular) << p;
    }
    EXPECT_EQ(os::open_data_file("sparse", 100).fault, FileFault::too_large);
}

TEST_F(DataFile, AnUnreadableFileIsNotAMissingOne) {
    EXPECT_EQ(os::file_fault_text(FileFault::missing, ENOENT), "No such file or directory");
    EXPECT_EQ(os::file_fault_text(FileFault::not_regular, 0), "not a regular file");
    // Permissions do not bind the administrator: the read runs as an ordinary user.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    write_file("locked", "x");
    chmod("locked", 0);
    give_to_unprivileged(dir / "locked");
    std::string got = run_unprivileged([] {
        os::FileBytes file = os::read_data_file("locked", 10);
        return std::string(file.fault == FileFault::cannot_open ? "cannot open: " : "other: ") +
               os::file_fault_text(file.fault, file.system_error);
    });
    EXPECT_EQ(got, "cannot open: Permission denied");
}

}  // namespace
