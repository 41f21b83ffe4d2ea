/*
 * Turns the text that names a port into a PortSpec and back. Text is trimmed and sorted by its
 * prefix: without a device server prefix it is taken whole as a device path, otherwise it is cut
 * into host and TCP port, which are checked for form alone, with no lookup or connection. The port
 * file reader runs a file's bytes through the same parser, but first insists on a single line and
 * a server prefix, so a file cannot name a device path. The caller's spec is written only on
 * success.
 */
#include "link/port_spec.h"

#include "os/data_file.h"

namespace serial {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// A host name's labels (letters, digits, '-' and '_' between the dots; this also covers IPv4
// addresses), or what sits between an IPv6 address's brackets (hexadecimal digits, ':' and '.';
// a zone after '%' is left to the lookup).
bool is_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    // Starting from 0 lets the first character pass the double-dot test. "a..b" is refused, while
    // a single final dot, as in a fully qualified name, is accepted.
    char before = 0;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok || (c == '.' && before == '.')) return false;
        before = c;
    }
    return true;
}

bool is_ipv6_text(std::string_view host) {
    if (host.size() < 2 || host.size() > 64) return false;
    size_t zone = host.find('%');
    std::string_view address = host.substr(0, zone);
    if (address.find(':') == std::string_view::npos) return false;
    for (char c : address) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        if (!ok) return false;
    }
    if (zone != std::string_view::npos) {
        std::string_view name = host.substr(zone + 1);
        if (name.empty()) return false;
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.'))
                return false;
    }
    return true;
}

bool parse_tcp_port(std::string_view text, uint16_t& port) {
    // At most five digits keeps the value at 99999 or less, so the sum cannot overflow. Leading
    // zeros count as digits: "00080" is 80, "000080" is refused.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

// The length of the device server prefix `text` begins with (0: none); `rfc2217` tells which.
size_t server_prefix(std::string_view text, bool& rfc2217) {
    // substr shortens itself on text shorter than the prefix, so the comparison just fails. Case
    // matters: "TCP:" is no prefix and makes the text a device path.
    rfc2217 = text.substr(0, RFC2217_PREFIX.size()) == RFC2217_PREFIX;
    if (rfc2217) return RFC2217_PREFIX.size();
    return text.substr(0, TCP_PREFIX.size()) == TCP_PREFIX ? TCP_PREFIX.size() : 0;
}

}  // namespace

bool is_tcp_spec(std::string_view text) {
    bool rfc2217 = false;
    return server_prefix(trimmed(text), rfc2217) != 0;
}

SpecFault parse_port_spec(std::string_view text, PortSpec& spec) {
    text = trimmed(text);
    if (text.empty()) return SpecFault::empty;
    bool rfc2217 = false;
    size_t prefix = server_prefix(text, rfc2217);
    if (prefix == 0) {
        spec = PortSpec{};
        spec.device = std::string(text);
        return SpecFault::none;
    }
    std::string_view rest = text.substr(prefix);
    std::string_view host, port;
    // Brackets keep the address's colons apart from the one before the port. "[::1]:7000" has its
    // bracket at 4, so the host is the 3 characters "::1" and ":7000" remains.
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) return SpecFault::bad_host;
        host = rest.substr(1, close - 1);
        if (!is_ipv6_text(host)) return SpecFault::bad_host;
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ':') return SpecFault::bad_port;
        port = rest.substr(1);
    } else {
        // The last colon splits host from port. An IPv6 address without brackets, "::1:7000",
        // leaves "::1" as host, which is_host_name refuses for its colons.
        size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            // "tcp:HOST" or "tcp:PORT": one part is missing; a number alone lacks its host.
            uint16_t ignored = 0;
            // "tcp:7000" and "tcp:" give bad_host, "tcp:relay" gives bad_port.
            return parse_tcp_port(rest, ignored) || rest.empty() ? SpecFault::bad_host : SpecFault::bad_port;
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (!is_host_name(host)) return SpecFault::bad_host;
    }
    uint16_t number = 0;
    if (!parse_tcp_port(port, number)) return SpecFault::bad_port;
    spec = PortSpec{};
    spec.kind = PortSpec::Kind::tcp;
    spec.host = std::string(host);
    spec.tcp_port = number;
    spec.rfc2217 = rfc2217;
    return SpecFault::none;
}

std::string spec_text(const PortSpec& spec) {
    if (spec.kind == PortSpec::Kind::device) return spec.device;
    bool v6 = spec.host.find(':') != std::string::npos;
    return std::string(spec.rfc2217 ? RFC2217_PREFIX : TCP_PREFIX) + (v6 ? "[" + spec.host + "]" : spec.host) + ":" +
           std::to_string(spec.tcp_port);
}

SpecFault read_port_file(std::string_view path, PortSpec& spec, std::string* reason) {
    auto say = [reason](SpecFault fault, std::string words) {
        if (reason) *reason = std::move(words);
        return fault;
    };
    os::FileBytes file = os::read_data_file(path, PORT_FILE_MAX);
    if (!file.ok()) return say(SpecFault::unreadable, os::file_fault_text(file.fault, file.system_error));
    // The view points into `file`, which must outlive it; parsing copies the parts it keeps into
    // strings.
    std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    // One line: whatever follows a line end but blanks is not the port.
    text = trimmed(text);
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return say(SpecFault::not_tcp, "it holds more than one line tcp:HOST:PORT or rfc2217:HOST:PORT");
    if (!is_tcp_spec(text))
        return say(text.empty() ? SpecFault::empty : SpecFault::not_tcp,
                   "it does not hold tcp:HOST:PORT or rfc2217:HOST:PORT");
    // A separate spec keeps the caller's untouched on a fault. With a prefix already found, only
    // the host and the TCP port can still be wrong.
    PortSpec parsed;
    SpecFault fault = parse_port_spec(text, parsed);
    if (fault == SpecFault::bad_host) return say(fault, "its host is not a host name or address");
    if (fault == SpecFault::bad_port) return say(fault, "its TCP port is not a number from 1 to 65535");
    spec = parsed;
    if (reason) reason->clear();
    return SpecFault::none;
}

}  // namespace serial
