// STAND-IN for the crash-report check that comes later: it records what
// start-up asks of it.
#pragma once

namespace halvorin {

class CrashReporter {
public:
    static CrashReporter& shared();
    void checkAtLaunch();
};

} // namespace halvorin
