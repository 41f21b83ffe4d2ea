#pragma once
// Opens the serial link of the run from the configuration; in modem mode the configured modem
// text goes on the line right after. A failure is shown (program message 7) and start-up goes on.
bool start_link();
