#pragma once
// The program messages that say why an exchange with the relay failed and why a port did not
// open: numbers only, so that the screens and the shell programs tell a failure in the same words.
#include <cstdint>

#include "link/relay_link.h"

// Program message of each result code 0 to 7 and 101 to 109; other codes show message 7.
uint16_t relay_error_message(uint16_t result);

// The program message that says why a port did not open (0 for LinkOpenError::none).
uint16_t link_open_error_message(LinkOpenError error);
