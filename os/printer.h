#pragma once
// The printer of the suite and today's date for the page headers. Pages go to the entry `LPT1` of
// the suite directory when it exists (a file, a FIFO or a link to a device), otherwise to the
// system's print spooler (`lp`) as raw text. The bytes are written as they are given: code page
// 437, "\r\n" line ends and form feeds.
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// The status of the first parallel port that means "not busy, selected, no error".
constexpr uint8_t PRINTER_READY = 0x90;
// Any other status: nowhere for the pages to go.
constexpr uint8_t PRINTER_NOT_READY = 0x00;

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
    // Sends the bytes to the printer as one job. False when they could not all be handed over.
    virtual bool print(std::string_view bytes) = 0;
    // Today's date.
    virtual Date today() = 0;
};

// The printer of the suite: `LPT1` in `suite_directory` (the parent of the current directory
// when empty), or else `spooler` found on PATH and run with its raw option, its output thrown
// away. An empty spooler name means no spooler. The date is the local date unless `fixed_date`
// is set.
class SuitePrinter : public Printer {
public:
    explicit SuitePrinter(std::string suite_directory = "", std::string spooler = "lp");
    uint8_t status() override;
    bool print(std::string_view bytes) override;
    Date today() override;

    // Makes every later today() return `date` (for tests and demonstrations).
    void fix_date(const Date& date) {
        fixed_ = date;
        has_fixed_ = true;
    }

private:
    std::string lpt1_path() const;
    std::string spooler_path() const;

    std::string suite_directory_;
    std::string spooler_;
    Date fixed_{};
    bool has_fixed_ = false;
};

// The printer of the run: a SuitePrinter of the current suite unless another was installed.
Printer& printer();
// Installs `p` as the printer of the run (nullptr puts the suite's printer back).
void set_printer(Printer* p);

}  // namespace os
