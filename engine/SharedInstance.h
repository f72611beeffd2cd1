// Shared instances: each long-lived service is created on first use and kept
// for the life of the process; tests throw them all away between cases.
#pragma once

#include <functional>
#include <memory>

namespace halvorin {

// Destroys every shared instance, newest first: tests between cases, the
// program at its end while the platform and the Qt application still exist.
void resetSharedInstances();
void registerSharedReset(std::function<void()> reset);

// `SharedInstance<T>::get()` creates T on first use with its default
// constructor and registers its reset.
template <class T>
class SharedInstance {
public:
    static T& get() {
        auto& p = slot();
        if (!p) {
            p = std::make_unique<T>();
            registerSharedReset([] { slot().reset(); });
        }
        return *p;
    }
    static T* existing() { return slot().get(); }

private:
    // Never destroyed with the static objects: an exit() from a library in
    // the middle of the run (Qt's and Xlib's answer to a lost display) would
    // otherwise delete widgets after Qt's own globals are gone. The
    // program's orderly end and the tests reset every instance before.
    static std::unique_ptr<T>& slot() {
        static auto* instance = new std::unique_ptr<T>();
        return *instance;
    }
};

} // namespace halvorin
