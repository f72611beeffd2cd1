// The desktop's services over the session bus, each against a stand-in on
// the test desktop's private bus: desktop notifications (and standard error
// where no server answers), and the login manager's sleep, lock and session
// changes.
// GIO before Qt: Qt's "signals" keyword would rename a field of GIO's.
#include <gio/gio.h>

#include "e2e/support/DesktopFixture.h"
#include "e2e/support/FakeBusService.h"
#include "platform/x11/BusThread.h"
#include "platform/x11/LoginWatch.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace halvorin::e2e {
namespace {

using platform::LoginEvent;

// Runs Qt's event loop until `condition` holds; false when the time runs out.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kXTimeout) {
    // The steady clock is used so that a change of the system time cannot shorten or stretch the
    // wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds returns true even with
    // no time left. A condition that is false throughout turns this into a fixed wait during which
    // Qt's events still run, and some tests below use it that way.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Standard error into a file while it lives, read back at any time.
class StandardErrorFile {
public:
    // Redirects descriptor 2 itself, so text written through stderr, std::cerr or a plain write
    // all lands in the file. The flush first sends anything still buffered to the old target, and
    // the duplicate keeps that target for the destructor.
    explicit StandardErrorFile(const std::filesystem::path& path) : m_path(path) {
        std::fflush(stderr);
        m_saved = ::dup(2);
        // Truncating gives an empty file even if the path was used before, which the exact
        // comparisons of the text rely on.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorFile() {
        // Flushed while descriptor 2 still points at the file, so that buffered text ends up there
        // and not on the restored standard error.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    // Reads the file anew on each call, so a waiting loop sees text as it arrives.
    std::string text() const { return readFile(m_path); }

private:
    std::filesystem::path m_path;
    int m_saved = -1;
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const char* kNotificationsXml = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
    <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/><arg direction="out" type="u"/>
  </method></interface></node>)";

// GetSession answers with an object path, type o. The watch needs it to find the session, whose
// signals come from that path and not from the manager's.
const char* kManagerXml = R"(<node><interface name="org.freedesktop.login1.Manager">
  <method name="GetSession"><arg direction="in" type="s"/><arg direction="out" type="o"/></method>
  <signal name="PrepareForSleep"><arg type="b"/></signal></interface></node>)";

const char* kSessionXml = R"(<node><interface name="org.freedesktop.login1.Session">
  <signal name="Lock"/><signal name="Unlock"/>
  <property name="Active" type="b" access="read"/></interface></node>)";

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_31";

class DesktopServicesOnX : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override { start({WindowManagerKind::openbox, false}); }
    void TearDown() override { stop(HasFailure()); }
    std::string busAddress() const { return *desktop->programEnvironment().at("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST_F(DesktopServicesOnX, ANotificationReachesTheServerAndNothingGoesToStandardError) {
    FakeBusService server(busAddress(), "org.freedesktop.Notifications",
                          {{"/org/freedesktop/Notifications", kNotificationsXml,
                            [](const std::string&, GVariant*) { return g_variant_new("(u)", 7U); }}});
    StandardErrorFile err(desktop->folder() / "stderr-served.txt");
    platform::desktopNotifications().show({"Shortcuts in use", "Left Half (Ctrl+Alt+Left)", false});
    ASSERT_TRUE(server.waitForCalls(1, kXTimeout));
    const auto calls = server.calls();
    EXPECT_EQ(calls[0].method, "Notify");
    // The parameters are compared as GVariant text, where strings stand in single quotes and a
    // variant in angle brackets.
    for (const char* part : {"'Halvorin'", "'Shortcuts in use'", "'Left Half (Ctrl+Alt+Left)'",
                             "'desktop-entry': <'org.halvorin.Halvorin'>"})
        EXPECT_NE(calls[0].parameters.find(part), std::string::npos) << calls[0].parameters;
    // The answer has come back; had it failed, the text would be written by now.
    platform::desktopNotifications().show({"Second", "", false});
    // The second call is waited for before the file is read. An empty file then means that the
    // served notification did not also fall back to standard error.
    ASSERT_TRUE(server.waitForCalls(2, kXTimeout));
    EXPECT_EQ(err.text(), "");
}

TEST_F(DesktopServicesOnX, WithoutANotificationServerTheTextGoesToStandardErrorOnce) {
    StandardErrorFile err(desktop->folder() / "stderr-unserved.txt");
    platform::desktopNotifications().show(
        {"Halvorin cannot move windows", "No EWMH window manager is running.", false});
    // The last field marks a text already written to standard error. It must not appear a second
    // time, so this one is missing from the expected output.
    platform::desktopNotifications().show({"Already said", "on standard error", true});
    platform::desktopNotifications().show({"Last", "", false});
    // The last text serves as the end marker: since order is kept, whatever the first two calls
    // were going to write is in the file once it appears.
    EXPECT_TRUE(pumpUntil([&] { return err.text().find("halvorin: Last") != std::string::npos; })) << err.text();
    // An exact comparison catches extra lines too. A title with a body is written as "title:
    // body"; "Last" has an empty body and so gets no second colon.
    EXPECT_EQ(err.text(), "halvorin: Halvorin cannot move windows: No EWMH window manager is running.\n"
                          "halvorin: Last\n")
        << "in order, and nothing twice";
}

// The calls that carried `text`.
std::size_t callsWith(FakeBusService& server, const std::string& text) {
    std::size_t n = 0;
    // Adds 1 for each call containing the text, however often the text occurs in it, whereas
    // count() counts the occurrences.
    for (const auto& call : server.calls()) n += call.parameters.find(text) != std::string::npos;
    return n;
}

FakeBusService::Object notificationServer() {
    return {"/org/freedesktop/Notifications", kNotificationsXml,
            [](const std::string&, GVariant*) { return g_variant_new("(u)", 1U); }};
}

TEST_F(DesktopServicesOnX, HotKeysTheWindowManagerHoldsAreReportedOnStandardErrorAndInANotification) {
    // openbox's own configuration binds Control+Alt with the arrow keys.
    FakeBusService server(busAddress(), "org.freedesktop.Notifications", {notificationServer()});
    ASSERT_NO_FATAL_FAILURE(startProgram("{\"animate\": false, \"welcomed\": true}\n"));
    const std::string summary = "Shortcuts in use by another app: ";
    // Waits for the first matching call, after which the exact count is checked. It also makes
    // sure that calls() is not empty when front() is used in the message below.
    ASSERT_TRUE(pumpUntil([&] { return callsWith(server, summary) > 0; })) << program->log();
    EXPECT_EQ(callsWith(server, summary), 1u);
    EXPECT_EQ(callsWith(server, "Left Half (Ctrl+Alt+Left)"), 1u) << server.calls().front().parameters;
    EXPECT_EQ(count(program->log(), "halvorin: " + summary), 1u) << program->log();
}

TEST_F(DesktopServicesOnX, WithoutAWindowManagerABurstOfCommandsShowsOnePrompt) {
    FakeBusService server(busAddress(), "org.freedesktop.Notifications", {notificationServer()});
    ASSERT_NO_FATAL_FAILURE(startProgram("{\"animate\": false, \"welcomed\": true}\n"));
    // Stopped only after the program is up, so the program meets the loss while running and not at
    // launch.
    desktop->stopWindowManager();
    // Three commands in a row that each need a window manager. One prompt for each would show as
    // three calls carrying the summary.
    for (const char* url : {"halvorin://leftHalf", "halvorin://rightHalf", "halvorin://maximize"})
        ASSERT_TRUE(program->command({url}));
    const std::string summary = "Halvorin cannot move windows";
    ASSERT_TRUE(pumpUntil([&] { return callsWith(server, summary) > 0; })) << program->log();
    // Every command has been handled (each acknowledged on receipt, handled
    // in order); one more round trip through the queue to be sure.
    ASSERT_TRUE(program->command({"halvorin://undo"}));
    // A fixed wait of half a second: a second prompt arriving late would still be counted below.
    pumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(callsWith(server, summary), 1u);
    EXPECT_EQ(callsWith(server, "No EWMH window manager is running."), 1u);
    // Puts the desktop back as SetUp left it before TearDown stops it.
    desktop->startWindowManager();
}

TEST_F(DesktopServicesOnX, TheLoginManagersEventsArriveOnTheMainQueue) {
    bool active = true;
    std::mutex activeMutex;
    FakeBusService logind(busAddress(), "org.freedesktop.login1",
                          {{"/org/freedesktop/login1", kManagerXml,
                            [](const std::string& method, GVariant*) -> GVariant* {
                                return method == "GetSession" ? g_variant_new("(o)", kSessionPath) : nullptr;
                            }},
                           {kSessionPath, kSessionXml, nullptr, [&](const std::string& name) -> GVariant* {
                                std::lock_guard lock(activeMutex);
                                return name == "Active" ? g_variant_new_boolean(active) : nullptr;
                            }}});
    // Order of declaration matters: the watch is destroyed first, then the thread it was given,
    // and last this list, which the callback refers to.
    std::vector<LoginEvent> events;
    x11::BusThread thread;
    x11::LoginWatch watch(
        thread, platform::mainQueue(), [&](LoginEvent e) { events.push_back(e); }, x11::BusThread::Bus::session);
    // The session is looked up, then its Active read (the start, not a change).
    ASSERT_TRUE(logind.waitForCalls(2, kXTimeout));
    EXPECT_EQ(logind.calls()[0].method, "GetSession");
    EXPECT_EQ(logind.calls()[1].method, "Get Active");

    // One signal carries two events: TRUE is sent before sleeping and FALSE after waking.
    logind.sendSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                      g_variant_new("(b)", TRUE));
    logind.sendSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                      g_variant_new("(b)", FALSE));
    logind.sendSignal(kSessionPath, "org.freedesktop.login1.Session", "Lock", nullptr);
    logind.sendSignal(kSessionPath, "org.freedesktop.login1.Session", "Unlock", nullptr);
    // Another user takes the seat: the value comes with the change.
    const gchar* noneInvalidated[] = {nullptr};
    // The dictionary of changed properties. g_variant_new takes over the builder's contents
    // through the pointer, so the builder needs no clearing afterwards and is not used again.
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "Active", g_variant_new_boolean(FALSE));
    logind.sendSignal(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                      g_variant_new("(sa{sv}^as)", "org.freedesktop.login1.Session", &changed, noneInvalidated));
    // Two sleep signals, Lock, Unlock and the loss of the session make five events. Waiting for
    // them here keeps the next change apart from this one.
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= 5; })) << events.size();
    // Back to this user: only said to have changed, so it is read again.
    {
        std::lock_guard lock(activeMutex);
        active = true;
    }
    const gchar* invalidated[] = {"Active", nullptr};
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    logind.sendSignal(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                      g_variant_new("(sa{sv}^as)", "org.freedesktop.login1.Session", &none, invalidated));
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= 6; })) << events.size();
    // Checks the order as well as the events. The first reading of Active adds no entry, so the
    // list starts with goingToSleep.
    EXPECT_EQ(events,
              (std::vector<LoginEvent>{LoginEvent::goingToSleep, LoginEvent::wokeFromSleep, LoginEvent::locked,
                                       LoginEvent::unlocked, LoginEvent::resignedActive, LoginEvent::becameActive}));
}

TEST_F(DesktopServicesOnX, WithoutALoginManagerNothingIsPostedAndNothingSaid) {
    StandardErrorFile err(desktop->folder() / "stderr-nologin.txt");
    std::vector<LoginEvent> events;
    {
        // The inner scope destroys the watch and then its thread before the checks, so anything
        // written to standard error while they shut down is caught too.
        x11::BusThread thread;
        x11::LoginWatch watch(
            thread, platform::mainQueue(), [&](LoginEvent e) { events.push_back(e); }, x11::BusThread::Bus::session);
        // There is nothing to wait for when no event is expected, so the queue is simply run for
        // 300 ms to give a wrong one time to arrive.
        pumpUntil([] { return false; }, 300ms);
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(err.text(), "");
}

} // namespace
} // namespace halvorin::e2e
