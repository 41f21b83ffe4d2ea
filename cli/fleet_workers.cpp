#include "cli/fleet_workers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "link/port_spec.h"
#include "os/paths.h"

namespace cli {

namespace {

// Descriptors the fleet keeps free of workers: its standard streams are already counted; these
// are for the files it writes while the workers run.
constexpr long DESCRIPTORS_KEPT = 8;
constexpr size_t WORKERS_A_PROCESSOR = 16;

// Descriptors open in this process now.
long open_descriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return 16;
    long n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1;  // the directory's own
}

bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string real_path_or(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

// A device server's address: the first IPv4 address the host resolves to in sorted order (so
// that a name that also resolves to IPv6 meets its IPv4 spelling), else the first IPv6 one; the
// host as written, in lower case, when it does not resolve.
std::string server_identity(const serial::PortSpec& spec) {
    std::string host = spec.host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> v4, v6;
    if (getaddrinfo(spec.host.c_str(), nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            if (a->ai_family == AF_INET)
                v4.push_back(
                    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text));
            else if (a->ai_family == AF_INET6)
                v6.push_back(
                    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text));
        }
        freeaddrinfo(found);
    }
    std::sort(v4.begin(), v4.end());
    std::sort(v6.begin(), v6.end());
    if (!v4.empty())
        host = v4.front();
    else if (!v6.empty())
        host = "[" + v6.front() + "]";
    else
        std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return "net:" + host + ":" + std::to_string(spec.tcp_port);
}

std::string identity_of_name(const std::string& port) {
    if (serial::is_tcp_spec(port)) {
        serial::PortSpec spec;
        if (serial::parse_port_spec(port, spec) == serial::SpecFault::none && spec.kind == serial::PortSpec::Kind::tcp)
            return server_identity(spec);
        return port;
    }
    return real_path_or(port);
}

}  // namespace

void add_jobs_option(CLI::App* fleet, CommonOptions& common) {
    fleet->add_option("--jobs", common.jobs, "lines worked at once (default: as the descriptors and processors allow)")
        ->check(CLI::Range(1, 65536));
    for (CLI::App* sub : fleet->get_subcommands({})) sub->fallthrough();
}

size_t fleet_jobs(int asked, size_t lines) {
    size_t jobs = 0;
    if (asked > 0) {
        jobs = size_t(asked);
    } else {
        rlimit limit{};
        long soft =
            getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? long(limit.rlim_cur) : 1024;
        // One descriptor a worker, and one more while the next is made.
        long by_descriptors = soft - open_descriptors() - DESCRIPTORS_KEPT - 1;
        size_t processors = std::max(1u, std::thread::hardware_concurrency());
        jobs = std::min(size_t(std::max(1L, by_descriptors)), WORKERS_A_PROCESSOR * processors);
    }
    return std::max<size_t>(1, std::min(jobs, lines));
}

std::string line_identity(const FleetRelay& relay) {
    if (!all_digits(relay.port)) return identity_of_name(relay.port);
    // A suite's port: what its COM<N> entry names (a device server's file, or a device), else
    // the system's serial port of that number, as the line's opening takes it.
    std::string entry =
        os::resolve_path(os::suite_directory() + "/COM" + std::to_string(std::atoi(relay.port.c_str())));
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0) return "/dev/ttyS" + std::to_string(std::atoi(relay.port.c_str()) - 1);
    if (S_ISREG(st.st_mode)) {
        serial::PortSpec spec;
        if (serial::read_port_file(entry, spec) == serial::SpecFault::none && spec.kind == serial::PortSpec::Kind::tcp)
            return server_identity(spec);
        return entry;
    }
    return real_path_or(entry);
}

}  // namespace cli
