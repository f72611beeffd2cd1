// Making the Qt application.
#include "app/QtSetup.h"

#include "app/CommandLine.h"
#include "platform/Version.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace halvorin::program {

namespace {

// Qt reports a display it cannot reach in several lines of its own before
// falling back; while the application object is made, those are held back in
// favour of one line of ours.
QtMessageHandler g_previousHandler = nullptr;
void quietPlatformProbe(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string_view category = context.category ? context.category : "";
    if (category == "qt.qpa.xcb" || category == "qt.qpa.plugin") return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// True when Qt is to use X11 (the default); then the off-screen fallback lets
// a display that cannot be reached end in a clear message instead of an abort.
bool prepareEnvironment() {
    const char* requested = std::getenv("QT_QPA_PLATFORM");
    const bool xcb = !requested || !*requested || std::string_view(requested) == "xcb";
    if (xcb) ::setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
    // Qt's scaling stays on: a font resolution of 192 (Xft.dpi) draws
    // everything at twice the pixels, as a scale the user asks Qt for does.
    // Panels are sized in points at each screen's scale and placed through
    // it, so their content fits and they lie on their windows' pixels.
    return xcb;
}

} // namespace

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    // Halvorin speaks X11 only, also inside a Wayland session (through XWayland).
    const char* display = std::getenv("DISPLAY");
    const bool xcb = prepareEnvironment();
    if (xcb && (!display || !*display)) {
        say("no X display: DISPLAY is not set");
        return nullptr;
    }

    g_previousHandler = qInstallMessageHandler(quietPlatformProbe);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    if (xcb && QGuiApplication::platformName() != QLatin1String("xcb")) {
        say(std::string("cannot connect to the X server on display ") + display);
        return nullptr;
    }
    // Every window of ours is a panel or a tool window: none ends the
    // program by closing, and none belongs in the task bar.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(info::kExecutable);
    QApplication::setApplicationDisplayName(info::kName);
    QApplication::setApplicationVersion(info::kVersion);
    // The desktop file names us to the desktop (the tray, the scheme
    // handler) by our identifier.
    QGuiApplication::setDesktopFileName(info::kIdentifier);
    return app;
}

} // namespace halvorin::program
