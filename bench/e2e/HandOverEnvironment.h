// A launch from the benchmark finds the running program as a user's launch
// would: through the socket folder that program's environment names.
#pragma once

#include "e2e/support/RealProgram.h"

#include <cstdlib>

namespace halvorin::bench {

inline void takeHandOverEnvironment(const e2e::RealProgram& program) {
    for (const auto& [name, value] : program.environment())
        if (name == "XDG_RUNTIME_DIR" || name == "XDG_CACHE_HOME" || name == "HOME") {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
}

} // namespace halvorin::bench
