// The program's run on the X11 backend.
#include "app/Running.h"

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "engine/SharedInstance.h"
#include "engine/SnapshotScene.h"
#include "manipulation/OverlayViews.h"
#include "picker/PickerViews.h"
#include "platform/AbruptEnd.h"
#include "platform/JsonFileStorage.h"
#include "platform/Platform.h"
#include "platform/qt/DisplayLoss.h"
#include "platform/qt/TerminationSignals.h"
#include "platform/x11/X11Platform.h"
#include "views/QtOverlayViews.h"
#include "views/QtPickerViews.h"
#include "views/SettingsWindowWidget.h"
#include "views/SnapshotOverlayView.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace halvorin::program {

namespace {

// What the run installed, undone in reverse order when dropped, so that
// every return path ends the same way.
class Installation {
public:
    explicit Installation(std::unique_ptr<x11::X11Platform> desktop) : m_desktop(std::move(desktop)) {
        platform::install(m_desktop.get());
        // Views are painted by Qt; the gesture components make theirs when
        // the delegate is constructed, so the factories come first.
        OverlayViews::install(std::make_shared<views::QtOverlayViews>());
        SnapshotViews::install(std::make_shared<views::QtSnapshotViews>());
        PickerViews::install(std::make_shared<views::QtPickerViews>());
        SettingsWindows::install(std::make_shared<views::QtSettingsWindows>());
    }
    ~Installation() {
        // Shared instances hold Qt widgets, monitors and hot-key
        // registrations on the installed platform: they go first.
        resetSharedInstances();
        SettingsWindows::install(nullptr);
        PickerViews::install(nullptr);
        SnapshotViews::install(nullptr);
        OverlayViews::install(nullptr);
        platform::install(nullptr);
        // Gives back the remaining grabs and closes the connection.
        m_desktop.reset();
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    std::unique_ptr<x11::X11Platform> m_desktop;
};

std::unique_ptr<x11::X11Platform> connectToX11() {
    try {
        return std::make_unique<x11::X11Platform>(
            platform::makeJsonFileStorage(platform::configDir() / "settings.json"));
    } catch (const std::exception& e) {
        say(std::string("cannot start on the X server: ") + e.what());
        return nullptr;
    }
}

} // namespace

int runOnX11(SingleInstance& instance, const std::optional<std::string>& launchUrl) {
    // A crash or a lost display ends the process without its orderly end:
    // the socket goes all the same, and the next launch finds none of ours.
    platform::removeAtAbruptEnd(instance.socketPath());
    auto desktop = connectToX11();
    if (!desktop) return 1;
    int rc = 0;
    {
        Installation installed(std::move(desktop));
        auto delegate = std::make_shared<AppDelegate>();
        qt::quitOnTerminationSignals();
        QTimer::singleShot(0, qApp, [&] {
            delegate->applicationDidFinishLaunching();
            // Now, after what the launch made: an exit() from the libraries
            // that lose the display then comes before its destructors.
            qt::endAtOnceOnLostDisplay();
            say("ready");
            if (launchUrl) delegate->openUrls({*launchUrl});
            // URLs handed over by later launches run as URL commands, in
            // order; those that came during start-up were held until now.
            // Each one's outcome goes back to the launch that handed it over.
            instance.setCommandHandler([weak = std::weak_ptr<AppDelegate>(delegate)](const std::string& url) {
                auto d = weak.lock();
                return d ? d->openUrl(url) : CommandOutcome{};
            });
        });
        rc = QApplication::exec();
        qt::endsInOrder();
        platform::keepAtAbruptEnd();

        instance.setUrlHandler(nullptr);
        delegate->applicationWillTerminate();
    }
    instance.close();
    std::fflush(stdout);
    std::fflush(stderr);
    return rc;
}

} // namespace halvorin::program
