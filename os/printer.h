#pragma once
// The printer of the suite and today's date for the page headers. Pages go to the entry `LPT1` of
// the suite directory when it exists (a file, a FIFO or a link to a device), otherwise to the
// system's print spooler (`lp`) as raw text. The bytes are written as they are given: code page
// 437, "\r\n" line ends and form feeds.
//
// A job never holds the program: the bytes go out without blocking, and a printer that takes
// nothing for the stall limit (a spooler that does not read or never ends, a FIFO whose reader
// stopped, a serial printer held by XOFF) has its job given up, the spooler ended and reaped. A
// termination signal gives the job up at once.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// The status of the first parallel port that means "not busy, selected, no error".
constexpr uint8_t PRINTER_READY = 0x90;
// Any other status: nowhere for the pages to go.
constexpr uint8_t PRINTER_NOT_READY = 0x00;

// How long a job may go without progress (bytes taken by the printer, or the spooler ending once
// it has them all) before it is given up.
constexpr std::chrono::milliseconds PRINT_STALL_LIMIT{10000};

// What a job watches besides the printer, so that a termination signal gives it up at once. The
// layer that handles signals fills it in; a default one watches nothing.
struct PrintWatch {
    int wake_fd = -1;                // readable when a signal arrived; -1: none
    int (*termination)() = nullptr;  // the termination signal that arrived, or 0
    void (*drain)() = nullptr;       // empties wake_fd once the flags were looked at
};

// How a job ended.
enum class PrintResult {
    printed,  // every byte taken (and, through the spooler, the job accepted)
    failed,   // refused, or no progress within the stall limit: the job was given up
    stopped,  // given up for a termination signal
};

// A calendar date: day 1 to 31, month 1 to 12, the year in full.
struct Date {
    int day = 1;
    int month = 1;
    int year = 2000;
};

// Where printed pages go and the date they carry. The program uses the suite's printer and the
// local date; tests install one of their own (a fixed date, a suite directory of their own).
class Printer {
public:
    virtual ~Printer() = default;
    // PRINTER_READY when pages have somewhere to go, PRINTER_NOT_READY otherwise.
    virtual uint8_t status() = 0;
    // Sends the bytes to the printer as one job, watching `watch` while it waits. An empty job
    // sends nothing and is printed.
    virtual PrintResult print(std::string_view bytes, const PrintWatch& watch) = 0;
    // Today's date.
    virtual Date today() = 0;
};

// The printer of the suite: `LPT1` in `suite_directory` (the parent of the current directory
// when empty), or else `spooler` found on PATH and run with its raw option, in a process group
// of its own, its output thrown away. An empty spooler name means no spooler. The date is the
// local date unless fix_date() set one.
//
// status() opens LPT1 and keeps it open for the print that follows: a reader of a FIFO must not
// see the end of a job before the job.
class SuitePrinter : public Printer {
public:
    explicit SuitePrinter(std::string suite_directory = "", std::string spooler = "lp");
    ~SuitePrinter() override;
    SuitePrinter(const SuitePrinter&) = delete;
    SuitePrinter& operator=(const SuitePrinter&) = delete;
    uint8_t status() override;
    PrintResult print(std::string_view bytes, const PrintWatch& watch) override;
    Date today() override;

    // How long a job may go without progress (PRINT_STALL_LIMIT unless set).
    void set_stall_limit(std::chrono::milliseconds limit) { stall_limit_ = limit; }
    std::chrono::milliseconds stall_limit() const { return stall_limit_; }

    // Makes every later today() return `date` (for tests and demonstrations).
    void fix_date(const Date& date) {
        fixed_ = date;
        has_fixed_ = true;
    }

private:
    std::string lpt1_path() const;
    std::string spooler_path() const;
    // Closes the LPT1 descriptor status() kept, when no print used it.
    void release_held();

    std::string suite_directory_;
    std::string spooler_;
    int held_fd_ = -1;  // LPT1 as status() opened it, for the print that follows
    std::chrono::milliseconds stall_limit_ = PRINT_STALL_LIMIT;
    Date fixed_{};
    bool has_fixed_ = false;
};

// The printer of the run: a SuitePrinter of the current suite unless another was installed.
Printer& printer();
// Installs `p` as the printer of the run (nullptr puts the suite's printer back).
void set_printer(Printer* p);

}  // namespace os
