// STAND-INS for the shell's services that come later: launch rules, the
// system-tiling offer, the updater hook and the crash-report check. They
// record what start-up asks of them.
#pragma once

namespace halvorin {

class AppRules {
public:
    static AppRules& shared();
    void start();
};

namespace MacTiling {
void askOnceIfNeeded();
}

class Updater {
public:
    static Updater& shared();
    Updater();
};

class CrashReporter {
public:
    static CrashReporter& shared();
    void checkAtLaunch();
};

} // namespace halvorin
