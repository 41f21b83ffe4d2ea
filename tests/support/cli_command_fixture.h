#pragma once
// telvara-cli's subcommands called in this process as the functions they are, over their options
// structs: the suite and the relay simulator of CliFixture, the environment settled as the program
// settles it (from the scratch working directory), and each call's standard output and error
// caught, with standard input from /dev/null (no terminal to ask on).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "support/cli_fixture.h"
#include "support/text_checks.h"
#include "text/catalog.h"

namespace testing_support {

// What a subcommand's function gave.
struct SubcommandRun {
    int status = -1;      // what it returned, or the status of the Failure it threw
    std::string failure;  // the Failure's message; empty when it returned
    std::string out;      // what it wrote on standard output
    std::string err;      // and on the error output
};

// Standard input from /dev/null and standard output and error into files, for as long as it lives.
class CaughtOutput {
public:
    CaughtOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; ++fd) saved_[fd] = dup(fd);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
        dup2(fileno(out_), 1);
        dup2(fileno(err_), 2);
    }
    ~CaughtOutput() {
        restore();
        std::fclose(out_);
        std::fclose(err_);
    }
    CaughtOutput(const CaughtOutput&) = delete;
    CaughtOutput& operator=(const CaughtOutput&) = delete;
    // Gives the descriptors back; what was written, from then on.
    void restore() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; ++fd)
            if (saved_[fd] >= 0) {
                dup2(saved_[fd], fd);
                close(saved_[fd]);
                saved_[fd] = -1;
            }
    }
    std::string out() const { return contents(out_); }
    std::string err() const { return contents(err_); }

private:
    static std::string contents(FILE* f) {
        std::string text;
        std::rewind(f);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        return text;
    }
    FILE* out_ = std::tmpfile();
    FILE* err_ = std::tmpfile();
    int saved_[3] = {-1, -1, -1};
};

struct CliCommandFixture : CliFixture {
    cli::CommonOptions common;  // the suite, relay 1, English
    cli::Environment env;
    std::unique_ptr<ChangeDir> cd;

    // Starts the simulator (with `sim_args`; again when it runs) unless `with_relay` is false, and
    // settles the environment from the working directory as the program does.
    void settle(bool with_relay = true, const std::vector<std::string>& sim_args = {"--no-drift"}) {
        cd.reset();
        sim.reset();
        if (with_relay)
            start(sim_args);
        else
            suite.write_config(TempSuite::default_config());
        common.suite = suite.suite();
        common.relay = 1;
        common.language = "I";
        cd = std::make_unique<ChangeDir>(work.path());
        cli::prepare(env, common);
    }
    void TearDown() override {
        cd.reset();
        text::program_catalog = {};
        text::device_catalog = {};
    }
    // Calls `command` with the descriptors caught, as the program would end it.
    SubcommandRun call(const std::function<int()>& command) {
        SubcommandRun r;
        CaughtOutput caught;
        try {
            r.status = command();
        } catch (const cli::Failure& f) {
            r.status = f.status;
            r.failure = f.message;
        }
        caught.restore();
        r.out = caught.out();
        r.err = caught.err();
        return r;
    }
    // Makes the settings file `name` of the relay's values with the phase pickup (P.0) changed,
    // through show and import.
    void settings_with_pickup(const std::string& name, double pickup) {
        SubcommandRun shown = call([&] { return cli::run_show(env, common, cli::ShowOptions{"", {}, "json", ""}); });
        ASSERT_EQ(shown.status, 0) << shown.failure;
        nlohmann::json doc = nlohmann::json::parse(shown.out);
        doc["groups"]["P"][0]["value"] = pickup;
        write_file(work / (name + ".json"), doc.dump());
        SubcommandRun imported = call([&] {
            return cli::run_import(env, cli::ImportOptions{"json", name + ".json", name, ""});
        });
        ASSERT_EQ(imported.status, 0) << imported.failure;
    }
};

}  // namespace testing_support
