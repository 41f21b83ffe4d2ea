#include "cli/fleet_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "cli/fleet_workers.h"
#include "cli/settings_document.h"
#include "message_names.h"
#include "os/signals.h"

namespace cli {

namespace {

bool stopping() { return os::termination_signal() != 0; }

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Writes all of `text` to `fd`, whatever the pipe takes at a time.
void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

void send(int fd, const nlohmann::ordered_json& message) { write_all(fd, message.dump() + "\n"); }

nlohmann::ordered_json to_wire(size_t index, const RelayResult& r) {
    return {{"type", "result"},     {"index", index},       {"result", r.result},
            {"status", r.status},   {"reason", r.reason},   {"model", r.model},
            {"read_at", r.read_at}, {"seconds", r.seconds}, {"detail", r.detail}};
}

RelayResult from_wire(const nlohmann::json& m, const std::string& name) {
    RelayResult r;
    r.name = name;
    r.result = m.value("result", "failed");
    r.status = m.value("status", EXIT_LINE);
    r.reason = m.value("reason", "");
    r.model = m.value("model", "");
    r.read_at = m.value("read_at", "");
    r.seconds = m.value("seconds", 0.0);
    if (m.contains("detail")) r.detail = m["detail"];
    return r;
}

// Sleeps `ms` milliseconds, or less when a termination signal comes.
void pause_for(int ms) {
    double end = now_s() + ms / 1000.0;
    while (!stopping()) {
        double left = end - now_s();
        if (left <= 0) return;
        double slice = left < 0.01 ? left : 0.01;
        timespec ts{0, long(slice * 1e9)};
        nanosleep(&ts, nullptr);
    }
}

// One line's relays, each with its session on the line (the first opens it; the others talk
// through its port).
struct LineRelay {
    LineRelay(size_t i, const FleetRelay* r) : index(i), relay(r) {}
    size_t index;  // in the fleet's list
    const FleetRelay* relay;
    RelaySession session;
    bool identified = false;
};

CommonOptions options_for(const CommonOptions& common, const FleetRelay& relay) {
    CommonOptions o = common;
    o.port = relay.port;
    o.speed = relay.speed;
    o.stop_bits = relay.stop_bits;
    o.relay = relay.relay;
    // One trace file a line, named after the relay that opens it.
    if (!o.trace.empty()) o.trace += "." + relay.name;
    return o;
}

// The worker of one line: goes round its relays `turns` times, sending each result (and each
// line of output) to `fd`. Runs in a process of its own and never returns.
[[noreturn]] void work_line(int fd, Environment& env, const CommonOptions& common, std::deque<LineRelay>& line,
                            const RelayWork& work, const FleetOptions& options) {
    FleetOutput output = [fd](const std::string& text) { send(fd, {{"type", "output"}, {"text", text}}); };
    RelaySession* owner = nullptr;  // the session that holds the line open
    std::pair<int, int> opened_as{-1, -1};
    for (long turn = 0; options.turns == 0 || turn < options.turns; ++turn) {
        if (turn > 0) pause_for(options.interval_ms);
        for (LineRelay& lr : line) {
            RelayResult r;
            r.name = lr.relay->name;
            if (stopping()) {
                r.reason = message(msg::FLEET_INTERRUPTED);
                send(fd, to_wire(lr.index, r));
                continue;
            }
            double start = now_s();
            try {
                // A relay that wants the line otherwise set up (speed, stop bits) has it opened anew.
                std::pair<int, int> wanted{lr.relay->speed, lr.relay->stop_bits};
                if (!owner || wanted != opened_as) {
                    if (owner) close_link(owner->link);
                    owner = &lr.session;
                    opened_as = {-1, -1};
                    open_line(lr.session, env, options_for(common, *lr.relay));
                    opened_as = wanted;
                }
                if (&lr.session != owner) lr.session.engine->port = owner->link.port.get();
                lr.session.engine->stop_requested = stopping;
                if (!lr.identified) {
                    identify_relay(lr.session, env, lr.relay->relay);
                    lr.identified = true;
                }
                r.model = shown(lr.session.model);
                if (!lr.relay->model.empty() && !same_model(lr.relay->model, lr.session.model))
                    throw Failure{EXIT_REFUSED, message(msg::FLEET_MODEL_DIFFERS) + ": " + shown(lr.relay->model) +
                                                    " / " + shown(lr.session.model)};
                r.result = "done";
                work(lr.session, *lr.relay, r, output);
            } catch (const Failure& f) {
                r.result = stopping() ? "not done" : "failed";
                r.status = f.status;
                r.reason = stopping() ? message(msg::FLEET_INTERRUPTED) : f.message;
                // A relay that failed is identified again next time: it may have been replaced.
                lr.identified = false;
            }
            r.seconds = now_s() - start;
            send(fd, to_wire(lr.index, r));
        }
        if (stopping()) break;
    }
    for (LineRelay& lr : line) lr.session.engine->port = nullptr;
    if (owner) close_link(owner->link);
    // The process ends without its destructors: the line's trace is written out here, and one
    // that could not be written is told to the fleet.
    for (LineRelay& lr : line)
        if (std::string told = close_trace(lr.session); !told.empty()) send(fd, {{"type", "trace"}, {"text", told}});
    _exit(0);
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string pending;  // bytes of a message not yet ended
};

}  // namespace

nlohmann::ordered_json result_json(const RelayResult& r, const FleetRelay& relay) {
    nlohmann::ordered_json out = {{"name", r.name},       {"port", relay.port},  {"relay", relay.relay},
                                  {"result", r.result},   {"reason", r.reason},  {"model", r.model},
                                  {"read_at", r.read_at}, {"seconds", r.seconds}};
    for (auto& [key, value] : r.detail.items()) out[key] = value;
    return out;
}

FleetRun run_fleet(Environment& env, const CommonOptions& common, const std::vector<FleetRelay>& relays,
                   const RelayWork& work, const FleetOptions& options) {
    FleetRun run;
    run.results.resize(relays.size());
    for (size_t i = 0; i < relays.size(); ++i) {
        run.results[i].name = relays[i].name;
        run.results[i].reason = message(msg::FLEET_INTERRUPTED);
    }
    os::install_signal_handlers();

    // The lines in the order their first relay stands in the inventory, each once however the
    // inventory names it.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<size_t>> members;
    for (size_t i = 0; i < relays.size(); ++i) {
        std::string key = line_identity(relays[i]);
        if (!members.count(key)) keys.push_back(key);
        members[key].push_back(i);
    }
    const size_t jobs = fleet_jobs(common.jobs, keys.size());
    // A watch until Ctrl+C never hands its worker on: every line needs its own from the start.
    if (options.turns == 0 && jobs < keys.size())
        throw Failure{EXIT_USAGE, message(msg::FLEET_TOO_FEW_WORKERS) + ": " + std::to_string(keys.size()) + " / " +
                                      std::to_string(jobs)};

    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<Worker> workers;
    std::vector<bool> reported(relays.size(), false);
    size_t done = 0, failed = 0, total = relays.size();
    // A relay whose line's worker ended without its result (a crash, a kill), or could not start.
    auto lost = [&](size_t i, const std::string& reason) {
        run.results[i].result = "failed";
        run.results[i].status = EXIT_LINE;
        run.results[i].reason = reason;
    };
    // Starts the worker of the next line. False when it cannot start now but may once a running
    // worker has ended (no descriptor or process left for it); a line whose worker cannot start
    // while none runs has its relays failed with the reason.
    size_t next = 0, running = 0;
    auto start_next = [&]() -> bool {
        const std::string& key = keys[next];
        int fds[2];
        pid_t pid = -1;
        int error = 0;
        if (pipe(fds) != 0) {
            error = errno;
        } else {
            pid = fork();
            if (pid == 0) {
                // Out of the terminal's process group: a Ctrl+C reaches the fleet, which passes it on once.
                setpgid(0, 0);
                close(fds[0]);
                for (const Worker& w : workers)
                    if (w.fd >= 0) close(w.fd);
                std::deque<LineRelay> line;
                for (size_t i : members[key]) line.emplace_back(i, &relays[i]);
                work_line(fds[1], env, common, line, work, options);
            }
            error = errno;
            close(fds[1]);
            if (pid < 0) close(fds[0]);
        }
        if (pid < 0) {
            if (running > 0 && (error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOMEM)) return false;
            for (size_t i : members[key]) {
                lost(i, message(msg::FLEET_WORKER_NOT_STARTED) + ": " + std::strerror(error));
                reported[i] = true;
                ++failed;
                if (options.on_result) options.on_result(run.results[i], relays[i]);
            }
        } else {
            workers.push_back({pid, fds[0], {}});
            ++running;
        }
        ++next;
        return true;
    };

    auto show_progress = [&](bool last) {
        if (!options.progress || options.turns != 1) return;
        std::fprintf(stderr, "\r%s %zu, %s %zu, %s %zu%s", message(msg::FLEET_DONE).c_str(), done,
                     message(msg::FLEET_FAILED).c_str(), failed, message(msg::FLEET_LEFT).c_str(),
                     total - done - failed, last ? "\n" : "");
        std::fflush(stderr);
    };
    show_progress(false);

    bool passed_on = false;
    for (;;) {
        // Output nobody reads any more (a pipe closed by its reader) ends the run as Ctrl+C does.
        if ((stopping() || std::ferror(stdout)) && !passed_on) {
            for (const Worker& w : workers)
                if (w.pid > 0 && w.fd >= 0) kill(w.pid, SIGINT);
            passed_on = true;
            run.interrupted = true;
        }
        // Lines not started once the run is stopped stay not done.
        while (!passed_on && running < jobs && next < keys.size())
            if (!start_next()) break;
        if (running == 0) break;
        std::vector<pollfd> fds;
        std::vector<size_t> polled;
        for (size_t w = 0; w < workers.size(); ++w)
            if (workers[w].fd >= 0) {
                fds.push_back({workers[w].fd, POLLIN, 0});
                polled.push_back(w);
            }
        fds.push_back({os::wake_descriptor(), POLLIN, 0});
        int n = poll(fds.data(), nfds_t(fds.size()), 1000);
        if (n < 0 && errno != EINTR) break;
        if (fds.back().revents) os::drain_wake();
        for (size_t k = 0; k < polled.size(); ++k) {
            Worker& worker = workers[polled[k]];
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(worker.fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // The worker has ended: its place goes to the next line.
                close(worker.fd);
                worker.fd = -1;
                int st;
                while (waitpid(worker.pid, &st, 0) < 0 && errno == EINTR) {}
                worker.pid = -1;
                --running;
                continue;
            }
            worker.pending.append(buf, size_t(got));
            size_t end;
            while ((end = worker.pending.find('\n')) != std::string::npos) {
                std::string text = worker.pending.substr(0, end);
                worker.pending.erase(0, end + 1);
                nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
                if (m.is_discarded()) continue;
                if (m.value("type", "") == "trace") {
                    std::fprintf(stderr, "telvara-cli: %s\n", m.value("text", "").c_str());
                    env.trace_failed = true;
                    continue;
                }
                if (m.value("type", "") == "output") {
                    std::printf("%s\n", m.value("text", "").c_str());
                    std::fflush(stdout);
                    continue;
                }
                size_t index = m.value("index", size_t(0));
                if (index >= relays.size()) continue;
                RelayResult r = from_wire(m, relays[index].name);
                if (!reported[index] && r.result != "not done") {
                    ++(r.result == "done" ? done : failed);
                    reported[index] = true;
                }
                if (options.on_result) options.on_result(r, relays[index]);
                run.results[index] = std::move(r);
                show_progress(false);
            }
        }
    }
    for (Worker& w : workers) {
        if (w.fd >= 0) close(w.fd);
        int st;
        while (w.pid > 0 && waitpid(w.pid, &st, 0) < 0 && errno == EINTR) {}
    }
    if (stopping()) run.interrupted = true;
    // Every worker has ended: a relay left without a result, when nothing interrupted the run,
    // lost its worker (a crash, a kill).
    if (!run.interrupted)
        for (size_t i = 0; i < relays.size(); ++i)
            if (!reported[i] && run.results[i].result == "not done") lost(i, message(msg::FLEET_WORKER_LOST));
    show_progress(true);
    return run;
}

}  // namespace cli
