// The hook for in-program updates. Linux distributions update the program
// through their package manager, so no update controller exists: the menu
// and the About tab offer no update check.
#pragma once

namespace halvorin {

class Updater {
public:
    // What the menu asks of an update controller.
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual void checkForUpdates() = 0;
    };

    static Updater& shared();
    Updater() = default;

    // Always null in this build.
    Controller* controller() const { return nullptr; }
};

} // namespace halvorin
