#include "link/telnet.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "os/ticks.h"

namespace serial {

using namespace telnet;

namespace {

constexpr uint8_t CR = 0x0D, NUL = 0x00;

long long now_ms() { return os::monotonic_ns() / 1000000; }

bool is_verb(uint8_t b) { return b >= WILL && b <= DONT; }

// Sends all of `bytes` within `deadline` (a few dozen bytes: the socket takes them at once).
bool send_all(int fd, const std::vector<uint8_t>& bytes, long long deadline) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        long long left = deadline - now_ms();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, int(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool starts_with_telnet(const uint8_t* bytes, size_t n) {
    return n >= 2 && bytes[0] == IAC && (is_verb(bytes[1]) || bytes[1] == SB);
}

void TelnetStream::answer(uint8_t verb, uint8_t option) { answers.insert(answers.end(), {IAC, verb, option}); }

void TelnetStream::command(uint8_t verb, uint8_t option) {
    // Side 0: what the server will do (its WILL / WONT); side 1: what it asks of us (DO / DONT).
    int side = verb == WILL || verb == WONT ? 0 : 1;
    uint8_t bit = uint8_t(1u << (option % 8));
    bool answered = (answered_[side][option / 8] & bit) != 0;
    auto once = [&](uint8_t reply) {
        if (answered) return;
        answered_[side][option / 8] |= bit;
        answer(reply, option);
    };
    switch (verb) {
    case WILL:
        // Binary data and no go-ahead are welcome; an echo of our frames, or anything else, is not.
        if (option == BINARY) binary_from_server = true;
        if (option == BINARY || option == SUPPRESS_GO_AHEAD)
            once(DO);
        else
            once(DONT);
        break;
    case WONT:
        if (option == BINARY) binary_from_server = false;
        break;
    case DO:
        if (option == COM_PORT) {
            com_port = Agreement::agreed;  // asked by our WILL: no answer
        } else if (option == BINARY) {
            binary_to_server = true;
        } else if (option == SUPPRESS_GO_AHEAD) {
            once(WILL);
        } else {
            once(WONT);
        }
        break;
    case DONT:
        if (option == COM_PORT) com_port = Agreement::refused;
        if (option == BINARY) binary_to_server = false;
        break;
    default: break;
    }
}

void TelnetStream::subnegotiation() {
    // Only the server's COM-PORT answers are read; every other subnegotiation is dropped.
    if (sb_length_ < 2 || sb_[0] != COM_PORT) return;
    const uint8_t* v = sb_ + 2;
    size_t length = sb_length_ - 2;
    switch (sb_[1]) {
    case SERVER_OFFSET + SET_BAUDRATE:
        if (length >= 4) {
            speed_set = uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3];
            speed_answered = true;
        }
        break;
    case SERVER_OFFSET + SET_DATASIZE:
        if (length >= 1) data_size_set = v[0] ? v[0] : 0xFF;
        break;
    case SERVER_OFFSET + SET_PARITY:
        if (length >= 1) parity_set = v[0] ? v[0] : 0xFF;
        break;
    case SERVER_OFFSET + SET_STOPSIZE:
        if (length >= 1) stop_size_set = v[0] ? v[0] : 0xFF;
        break;
    default: break;
    }
}

size_t TelnetStream::decode(uint8_t* bytes, size_t n) {
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        switch (state_) {
        case State::data:
            if (b == IAC) {
                state_ = State::iac;
            } else {
                bytes[out++] = b;
                if (b == CR && !binary_from_server) state_ = State::cr;
            }
            break;
        case State::cr:
            // Without binary data a CR comes as CR NUL (or CR LF): the NUL is the server's.
            state_ = State::data;
            if (b == NUL) break;
            --i;  // the byte after the CR is read as any other
            break;
        case State::iac:
            if (b == IAC) {
                bytes[out++] = IAC;  // an escaped data byte
                state_ = State::data;
            } else if (is_verb(b)) {
                verb_ = b;
                state_ = State::verb;
            } else if (b == SB) {
                sb_length_ = 0;
                state_ = State::sb;
            } else {
                state_ = State::data;  // a command of its own (NOP, a break, a stray SE...)
            }
            break;
        case State::verb:
            command(verb_, b);
            state_ = State::data;
            break;
        case State::sb:
            if (b == IAC)
                state_ = State::sb_iac;
            else if (sb_length_ < SUBNEGOTIATION_MAX)
                sb_[sb_length_++] = b;
            break;
        case State::sb_iac:
            if (b == SE) {
                subnegotiation();
                state_ = State::data;
            } else {
                // IAC IAC is a 255 of the subnegotiation; anything else ends a malformed one.
                if (b == IAC && sb_length_ < SUBNEGOTIATION_MAX) sb_[sb_length_++] = IAC;
                state_ = b == IAC ? State::sb : State::data;
            }
            break;
        }
    }
    return out;
}

void TelnetStream::encode(uint8_t byte, std::vector<uint8_t>& out) const {
    out.push_back(byte);
    if (byte == IAC)
        out.push_back(IAC);
    else if (byte == CR && !binary_to_server)
        out.push_back(NUL);
}

std::vector<uint8_t> TelnetStream::com_port_request(uint32_t speed, uint8_t stop_bits) {
    std::vector<uint8_t> out = {IAC, WILL, COM_PORT, IAC, WILL, BINARY, IAC, DO, BINARY};
    // Our own WILL / DO are not answered again when the server agrees.
    answered_[0][BINARY / 8] |= uint8_t(1u << (BINARY % 8));
    answered_[1][BINARY / 8] |= uint8_t(1u << (BINARY % 8));
    answered_[1][COM_PORT / 8] |= uint8_t(1u << (COM_PORT % 8));
    auto sub = [&](uint8_t command, std::initializer_list<uint8_t> values) {
        out.insert(out.end(), {IAC, SB, COM_PORT, command});
        for (uint8_t v : values) {
            out.push_back(v);
            if (v == IAC) out.push_back(IAC);
        }
        out.insert(out.end(), {IAC, SE});
    };
    sub(SET_BAUDRATE, {uint8_t(speed >> 24), uint8_t(speed >> 16), uint8_t(speed >> 8), uint8_t(speed)});
    sub(SET_DATASIZE, {8});
    sub(SET_PARITY, {PARITY_NONE});
    sub(SET_STOPSIZE, {stop_bits});
    return out;
}

ComPortFailure negotiate_com_port(int fd, TelnetStream& stream, uint32_t speed, uint8_t stop_bits, int timeout_ms,
                                  std::string* detail) {
    long long deadline = now_ms() + timeout_ms;
    if (!send_all(fd, stream.com_port_request(speed, stop_bits), deadline)) return ComPortFailure::closed;
    uint8_t buffer[512];
    while (stream.com_port != TelnetStream::Agreement::refused && !stream.settings_answered()) {
        long long left = deadline - now_ms();
        if (left <= 0) return ComPortFailure::silent;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return ComPortFailure::closed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return ComPortFailure::closed;
        }
        stream.decode(buffer, size_t(n));  // line bytes before any request: dropped
        if (!stream.answers.empty()) {
            if (!send_all(fd, stream.answers, deadline)) return ComPortFailure::closed;
            stream.answers.clear();
        }
    }
    if (stream.com_port == TelnetStream::Agreement::refused) return ComPortFailure::refused;
    // A server that sets the speed but not the framing answers with what its port has.
    if (stream.speed_set != speed || stream.data_size_set != 8 || stream.parity_set != PARITY_NONE ||
        stream.stop_size_set != stop_bits) {
        if (detail)
            *detail = std::to_string(stream.speed_set) + " bit/s, " + std::to_string(stream.data_size_set) +
                      " data bits, parity " + std::to_string(stream.parity_set) + ", stop size " +
                      std::to_string(stream.stop_size_set);
        return ComPortFailure::settings;
    }
    return ComPortFailure::none;
}

}  // namespace serial
