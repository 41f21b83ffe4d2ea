#pragma once
// The settled environment of telvara-cli for a fuzz target of its readers: the model database and
// catalogues of the build's demo suite, in English; made once, aborting when it cannot be.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/environment.h"

namespace fuzz_support {

inline cli::Environment& cli_environment(const char* target) {
    static cli::Environment* env = [target] {
        auto* e = new cli::Environment;
        cli::CommonOptions options;
        options.language = "I";
        options.suite = TELVARA_FUZZ_SUITE;
        try {
            cli::prepare(*e, options);
        } catch (const cli::Failure& f) {
            std::fprintf(stderr, "%s: %s\n", target, f.message.c_str());
            std::abort();
        }
        return e;
    }();
    return *env;
}

}  // namespace fuzz_support
