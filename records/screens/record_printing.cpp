#include "records/screens/record_printing.h"

#include "kit/screen.h"
#include "message_names.h"
#include "os/printer.h"
#include "os/signals.h"
#include "screen/conventions.h"
#include "text/catalog.h"

namespace {

int print_pages(const std::vector<std::string>& lines, const char* title, const std::string* headings,
                const PrintHeader& header) {
    os::Printer& printer = os::printer();
    if (printer.status() != os::PRINTER_READY) {
        show_error(text::program_text(msg::PRINTER_NOT_READY));
        return 1;
    }
    // No lines make no pages: the job is empty, and lets go of what the status opened.
    os::PrintWatch watch{os::wake_descriptor(), os::termination_signal, os::drain_wake};
    os::PrintResult result =
        printer.print(page_text(lines, title, headings, header, today_text(printer.today())), watch);
    if (result == os::PrintResult::stopped) {
        // A termination signal gave the job up: looking for a key acts on it at once (the
        // terminal is given back and the run ends by the signal).
        kit::key_waiting();
        return 1;
    }
    // A printer that stopped taking the pages half-way is as good as one that was not ready.
    if (result != os::PrintResult::printed) show_error(text::program_text(msg::PRINTER_NOT_READY));
    return 1;
}

}  // namespace

int print_lines(const std::vector<std::string>& lines, const PrintHeader& header) {
    return print_pages(lines, nullptr, nullptr, header);
}

int print_record_list(const std::vector<std::string>& lines, const char* title, const std::string& headings,
                      const PrintHeader& header) {
    return print_pages(lines, title ? title : "", &headings, header);
}
