// Qt in tests: one application object per test binary, and waiting on state
// (never on a fixed delay) with a time-out while the event loop runs.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace halvorin::test {

// Made on first use and kept for the life of the binary. Use one App type
// per binary: QCoreApplication, or QApplication for widgets.
template <class App = QCoreApplication>
App& qtApp() {
    static App* app = [] {
        static int argc = 1;
        static char name[] = "halvorin-tests";
        static char* argv[] = {name, nullptr};
        return new App(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `condition` holds or `timeoutMs` has passed;
// the condition is checked after every few milliseconds of event handling.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start();
    limit.start(timeoutMs);
    loop.exec();
    return condition();
}

} // namespace halvorin::test
