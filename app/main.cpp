// The halvorin program: the command line, the Qt application, becoming the
// running instance or handing over to it, and the run.
#include "app/CommandLine.h"
#include "app/CrashReporter.h"
#include "app/InstanceStart.h"
#include "app/QtSetup.h"
#include "app/Running.h"
#include "app/SingleInstance.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace halvorin;
    // First of all, so that a crash anywhere after leaves a report to offer.
    installCrashReports();
    const program::Options options = program::parseOptions(argc, argv);
    if (options.exitNow) return *options.exitNow;

    // A running instance takes the URL; this launch has nothing more to do.
    // A URL that may have arrived is never sent again.
    // The launch ends as soon as it is answered: returning from main would
    // first run the static teardown of every library loaded, Qt's included,
    // though nothing of them was used.
    if (options.url) {
        if (auto exitStatus = program::handOverToRunning(*options.url)) {
            std::fflush(nullptr);
            std::_Exit(*exitStatus);
        }
    }

    auto app = program::makeApplication(argc, argv);
    if (!app) return 1;

    SingleInstance instance;
    if (auto exitStatus = program::becomeInstanceOrHandOver(instance, options.url)) return *exitStatus;
    return program::runOnX11(instance, options.url);
}
