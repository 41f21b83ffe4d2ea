#pragma once
// The serial port of the run: opened once at start-up from the configuration record, closed
// just before the hand-back to the launcher.
#include <cstdint>

// The open port of the run: its index, port_number - 1 (-1 when no port is open).
struct RelayLink {
    int port_index;
};
extern RelayLink relay_link;

// Opens port `port_number` (1 = first port; the kit takes indexes 0 to 34) at `line_speed`
// bit/s (10 to 115200), 8 data bits, no parity, `stop_bits` (1 or 2), DTR and RTS raised.
// The device is the entry COM<N> of the suite directory when it exists, else /dev/ttyS<N-1>.
// Returns 1 when open, 0 otherwise (bad index, speed or stop bits, no device, already open).
int open_link(uint16_t port_number, uint16_t line_speed, uint16_t stop_bits);

// Closes the port of the run without hanging up a modem line (DTR is left as it is). Returns 1.
int close_link();

// Writes `text` on the line (the modem string at start-up). 1 when the link is open, else 0.
int link_write_text(const char* text);
