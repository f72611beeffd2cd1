// The halvorin program: options, the hand-over to a running instance, and
// the start of the Qt application with the X11 backend and the delegate.
#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "platform/JsonFileStorage.h"
#include "platform/Platform.h"
#include "platform/Version.h"

#if defined(HALVORIN_HAVE_X11) && __has_include("platform/x11/X11Platform.h")
#include "platform/x11/X11Platform.h"
#include "views/QtOverlayViews.h"
#include "views/QtPickerViews.h"
#define HALVORIN_X11_BACKEND 1
#endif

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace halvorin;

constexpr int kHandOverTimeoutMs = 2000;
// How long a launch keeps trying when another launch holds the instance lock
// but is not listening yet (both started at the same moment).
constexpr auto kStartingPrimaryWait = std::chrono::seconds(5);
constexpr std::string_view kScheme = "halvorin:";

void say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", info::kExecutable, message.c_str()); }

void printUsage() {
    std::printf("Usage: %s [--help] [--version] [halvorin://COMMAND]\n"
                "Arranges other applications' windows on an X11 desktop.\n"
                "\n"
                "With a halvorin:// URL, hands it to the running %s and exits;\n"
                "when none runs, starts %s and carries it out once started.\n"
                "\n"
                "  -h, --help      print this help and exit\n"
                "      --version   print the version and exit\n",
                info::kExecutable, info::kName, info::kName);
}

struct Options {
    std::optional<std::string> url;
    std::optional<int> exitNow; // set when the options alone decide the outcome
};

Options parseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            printUsage();
            options.exitNow = 0;
            return options;
        } else if (!optionsEnded && arg == "--version") {
            std::printf("%s %s\n", info::kName, info::kVersion);
            options.exitNow = 0;
            return options;
        } else if (!optionsEnded && arg.starts_with("-")) {
            say("unknown option '" + std::string(arg) + "' (try --help)");
            options.exitNow = 2;
            return options;
        } else if (!arg.starts_with(kScheme)) {
            say("'" + std::string(arg) + "' is not a halvorin:// URL (try --help)");
            options.exitNow = 2;
            return options;
        } else if (options.url) {
            say("one URL at a time, please");
            options.exitNow = 2;
            return options;
        } else {
            options.url = std::string(arg);
        }
    }
    return options;
}

bool handOver(const std::string& url) {
    auto reply = SingleInstance::sendToPrimary(url, kHandOverTimeoutMs);
    return reply && *reply == "ok";
}

// Qt reports a display it cannot reach in several lines of its own before
// falling back; while the application object is made, those are held back in
// favour of one line of ours.
QtMessageHandler g_previousHandler = nullptr;
void quietPlatformProbe(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::string_view category = context.category ? context.category : "";
    if (category == "qt.qpa.xcb" || category == "qt.qpa.plugin") return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// SIGINT and SIGTERM end the event loop, so the socket is removed on the way
// out; the handler only writes a byte, which is async-signal-safe.
int g_signalPipe[2] = {-1, -1};
void onTerminationSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

[[maybe_unused]] void quitOnTerminationSignals(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {}
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    if (options.exitNow) return *options.exitNow;

    // A running instance takes the URL; this launch has nothing more to do.
    if (options.url && handOver(*options.url)) return 0;

    // Halvorin speaks X11 only, also inside a Wayland session (through
    // XWayland). The off-screen fallback lets a display that cannot be
    // reached end in a clear message instead of an abort.
    const char* requested = std::getenv("QT_QPA_PLATFORM");
    bool xcb = !requested || !*requested || std::string_view(requested) == "xcb";
    if (xcb) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            say("no X display: DISPLAY is not set");
            return 1;
        }
        ::setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
    }
    // Frames from the X server are in its pixels; Qt's own scaling would
    // put our panels at other coordinates than the windows they belong to.
    if (!std::getenv("QT_ENABLE_HIGHDPI_SCALING")) ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);

    g_previousHandler = qInstallMessageHandler(quietPlatformProbe);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    if (xcb && QGuiApplication::platformName() != QLatin1String("xcb")) {
        say(std::string("cannot connect to the X server on display ") + std::getenv("DISPLAY"));
        return 1;
    }
    // Every window of ours is a panel or a tool window: none ends the
    // program by closing, and none belongs in the task bar.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(info::kExecutable);
    QApplication::setApplicationDisplayName(info::kName);
    QApplication::setApplicationVersion(info::kVersion);
    QGuiApplication::setDesktopFileName(info::kExecutable);

    SingleInstance instance;
    if (!instance.tryBecomePrimary()) {
        if (!instance.error().empty()) {
            say(instance.error());
            return 1;
        }
        // Another launch holds the instance; it may still be starting.
        if (options.url) {
            auto deadline = std::chrono::steady_clock::now() + kStartingPrimaryWait;
            while (std::chrono::steady_clock::now() < deadline) {
                if (handOver(*options.url)) return 0;
                ::poll(nullptr, 0, 50);
            }
            say("another Halvorin holds the instance lock but does not answer");
            return 1;
        }
        say("already running");
        return 0;
    }
#ifdef HALVORIN_X11_BACKEND
    std::unique_ptr<x11::X11Platform> desktop;
    try {
        desktop = std::make_unique<x11::X11Platform>(
            platform::makeJsonFileStorage(platform::configDir() / "settings.json"));
    } catch (const std::exception& e) {
        say(std::string("cannot start on the X server: ") + e.what());
        return 1;
    }
    platform::install(desktop.get());
    // Views are painted by Qt; the gesture components make theirs when the
    // delegate is constructed, so the factory comes first.
    OverlayViews::install(std::make_shared<views::QtOverlayViews>());
    PickerViews::install(std::make_shared<views::QtPickerViews>());
    auto delegate = std::make_shared<AppDelegate>();
    // URLs handed over by later launches run as URL commands, in order.
    instance.onUrl = [weak = std::weak_ptr<AppDelegate>(delegate)](const std::string& url) {
        if (auto d = weak.lock()) d->openUrls({url});
    };

    quitOnTerminationSignals(app);
    std::optional<std::string> launchUrl = options.url;
    QTimer::singleShot(0, &app, [&] {
        delegate->applicationDidFinishLaunching();
        say("ready");
        if (launchUrl && instance.onUrl) instance.onUrl(*launchUrl);
    });
    int rc = QApplication::exec();

    instance.close();
    std::fflush(stdout);
    std::fflush(stderr);
    // Quitting tears nothing down: shared instances (the picker, settings
    // windows, panels) hold Qt widgets and the installed platform, and
    // destroying them after the application object would touch freed
    // state. The X server releases our windows and grabs with the connection.
    std::_Exit(rc);
#else
    say("this build has no X11 backend");
    return 1;
#endif
}
