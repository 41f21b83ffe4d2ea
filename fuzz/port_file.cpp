// Arbitrary bytes as a suite's COM<N> text file, read as the link reads one before it connects:
// through the data-file reader into a port's name, which must then read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "link/port_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz_support::write_scratch_file("port_file", "", data, size);
    if (path.empty()) return 0;
    serial::PortSpec spec;
    std::string reason;
    serial::SpecFault fault = serial::read_port_file(path, spec, &reason);
    if (fault != serial::SpecFault::none) {
        if (reason.empty()) std::abort();  // every fault says why
        return 0;
    }
    if (spec.kind != serial::PortSpec::Kind::tcp || spec.host.empty() || spec.tcp_port == 0) std::abort();
    serial::PortSpec again;
    if (serial::parse_port_spec(serial::spec_text(spec), again) != serial::SpecFault::none ||
        serial::spec_text(again) != serial::spec_text(spec))
        std::abort();
    return 0;
}
