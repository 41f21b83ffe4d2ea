// Arbitrary bytes as a COM-PORT device server's stream, read as the port reads it: in pieces of
// the sizes the first bytes give, the line's bytes taken out in place. The line's bytes never
// outnumber what came, the answers to the server stay a few bytes a command, and every line byte
// escaped for the server reads back the same through a second stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t piece = size_t(data[0] % 64) + 1;
    bool request_first = (data[1] & 1) != 0;
    data += 2;
    size -= 2;
    serial::TelnetStream stream;
    if (request_first) (void)stream.com_port_request(9600, 1);
    std::vector<uint8_t> line;
    size_t answered = 0;
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        std::vector<uint8_t> bytes(data + at, data + at + n);
        size_t got = stream.decode(bytes.data(), n);
        if (got > n) std::abort();
        line.insert(line.end(), bytes.begin(), bytes.begin() + long(got));
        answered += stream.answers.size();
        stream.answers.clear();
        // At most one answer (3 bytes) per command, a command being 3 bytes, however it is cut.
        if (answered > at + n) std::abort();
    }
    // What we send: every line byte escaped, then read by a stream in the same modes.
    std::vector<uint8_t> escaped;
    for (uint8_t b : line) stream.encode(b, escaped);
    serial::TelnetStream reader;
    reader.binary_from_server = stream.binary_to_server;
    size_t back = reader.decode(escaped.data(), escaped.size());
    if (back != line.size() || std::memcmp(escaped.data(), line.data(), back) != 0) std::abort();
    return 0;
}
