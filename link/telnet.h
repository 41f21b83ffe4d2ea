#pragma once
// The telnet side of a device server that speaks the COM-PORT option (rfc2217:HOST:PORT): the
// stream from the server read apart into the line's bytes and the server's commands, the line's
// bytes to the server escaped, and the negotiation that sets the speed and framing of the
// server's serial port. The server's bytes are outside input: every command and subnegotiation is
// bounded, whatever it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace serial {

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t BINARY = 0, SUPPRESS_GO_AHEAD = 3, COM_PORT = 44;
// COM-PORT commands from the client; the server answers each with the same number plus 100.
constexpr uint8_t SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3, SET_STOPSIZE = 4;
constexpr uint8_t SERVER_OFFSET = 100;
constexpr uint8_t PARITY_NONE = 1;
// Bytes of a subnegotiation kept (a COM-PORT answer needs 6); the rest of a longer one is dropped.
constexpr size_t SUBNEGOTIATION_MAX = 16;
}  // namespace telnet

// Whether the first bytes a raw device server sent are telnet's (IAC and a command): such a
// server wants rfc2217:, not tcp:. `n` may be 1 (then only a first IAC tells, and false).
bool starts_with_telnet(const uint8_t* bytes, size_t n);

class TelnetStream {
public:
    // The server's bytes, in place: the line's bytes move to the front and their count is
    // returned; commands are acted on (answers queued in `answers`), the COM-PORT state learnt.
    size_t decode(uint8_t* bytes, size_t n);
    // Appends `byte` for the line as the server must receive it (IAC doubled; CR followed by NUL
    // while the server has not agreed to binary data from us).
    void encode(uint8_t byte, std::vector<uint8_t>& out) const;

    // What the server asked or agreed that must be answered: sent as soon as possible, then
    // cleared by the sender.
    std::vector<uint8_t> answers;

    // The opening of the negotiation: the options offered and asked for, and the COM-PORT
    // settings of the server's port (`speed` bit/s, 8 data bits, no parity, `stop_bits`).
    std::vector<uint8_t> com_port_request(uint32_t speed, uint8_t stop_bits);

    enum class Agreement { asked, agreed, refused };
    Agreement com_port = Agreement::asked;  // our WILL COM-PORT: the server's DO or DONT
    // The server's answers to the four settings (0 until they come; the speed as it is sent).
    uint32_t speed_set = 0;
    uint8_t data_size_set = 0, parity_set = 0, stop_size_set = 0;
    bool speed_answered = false;
    bool settings_answered() const {
        return speed_answered && data_size_set != 0 && parity_set != 0 && stop_size_set != 0;
    }
    bool binary_to_server = false, binary_from_server = false;

private:
    void command(uint8_t verb, uint8_t option);
    void subnegotiation();
    void answer(uint8_t verb, uint8_t option);

    enum class State { data, iac, verb, sb, sb_iac, cr } state_ = State::data;
    uint8_t verb_ = 0;
    uint8_t sb_[telnet::SUBNEGOTIATION_MAX] = {};
    size_t sb_length_ = 0;
    // Options answered once already (bit per option and side): an answer never starts a loop.
    uint8_t answered_[2][32] = {};
};

// Why a COM-PORT negotiation did not set the server's port.
enum class ComPortFailure {
    none,
    refused,   // the server does not do the COM-PORT option
    silent,    // no answer to the negotiation in the time allowed
    settings,  // the server answered other settings than those asked (`detail` names them)
    closed,    // the server ended the connection
};

// Negotiates the COM-PORT option on the connected, non-blocking socket `fd` and waits, within
// `timeout_ms`, until the server has answered every setting. Line bytes that come meanwhile are
// dropped (no request has gone out). `detail` receives what the server set when it differs.
ComPortFailure negotiate_com_port(int fd, TelnetStream& stream, uint32_t speed, uint8_t stop_bits, int timeout_ms,
                                  std::string* detail = nullptr);

}  // namespace serial
