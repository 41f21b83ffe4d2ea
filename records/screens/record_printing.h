#pragma once
// Printing from the record screens: the lines go to the printer in pages (page_text,
// records/record_text.h), and a printer that is not ready or stops taking them is told.
#include <string>
#include <vector>

#include "records/record_text.h"

// Prints the lines in pages of at most LINES_PER_PAGE lines, each under the header of program
// messages 310 to 313 (model, relay, date, page), a form feed after every full page and one at
// the end. A printer that is not ready shows program message 523 and prints nothing; no lines
// print nothing. A printer that takes nothing for its stall limit has the job given up, told with
// message 523 too; a termination signal while the job goes out ends the run at once. Returns 1
// (also after a job the printer did not take).
int print_lines(const std::vector<std::string>& lines, const PrintHeader& header);

// The record list printout: as print_lines, with the kind's `title` before the model in the
// header and the `headings` line under every header.
int print_record_list(const std::vector<std::string>& lines, const char* title, const std::string& headings,
                      const PrintHeader& header);
