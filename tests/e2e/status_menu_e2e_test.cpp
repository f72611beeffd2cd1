// The tray menu of the real program on a private desktop with a real tray
// host (trayer): clicking the icon opens the menu, its "Left Half" snaps the
// xterm that had the focus, and a tray that reads the exported menu over
// D-Bus sees the hot keys the window manager holds. Also the launch rule
// that places a new xclock, and the offer that turns xfwm4's own edge
// tiling off in a private xfconf.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"
#include "e2e/support/Tray.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <filesystem>
#include <fstream>

namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;

using keysym::kDown;
using keysym::kReturn;

// The usable area of the first desktop, as the window manager reports it
// once the tray's strut is in (_NET_WORKAREA).
std::optional<Rect> workArea(XProbe& probe) {
    xcb_connection_t* c = probe.connection();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, probe.root(), probe.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<Rect> out;
    if (reply && xcb_get_property_value_length(reply) >= 16) {
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        out = Rect(v[0], v[1], v[2], v[3]);
    }
    std::free(reply);
    return out;
}

// A tray host as small as it gets: the StatusNotifierWatcher of the
// desktop's session bus, with a host registered, recording the items that
// register. Trays of this kind read the menu over D-Bus (DBusMenu) and do
// not always say when it opens.
class MinimalWatcher final : public QDBusVirtualObject {
public:
    static constexpr const char* kService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kPath = "/StatusNotifierWatcher";

    bool start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerVirtualObject(kPath, this) && bus.registerService(kService);
    }
    // "service" or "service/path" of each registered item.
    const QStringList& items() const { return m_items; }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QVariantMap properties = {{"RegisteredStatusNotifierItems", m_items},
                                        {"IsStatusNotifierHostRegistered", true},
                                        {"ProtocolVersion", 0}};
        if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get") {
            const QString name = message.arguments().value(1).toString();
            return bus.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
        }
        if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "GetAll")
            return bus.send(message.createReply(properties));
        if (message.member() == "RegisterStatusNotifierItem") {
            QString item = message.arguments().value(0).toString();
            // An item may give just its object path; its bus name is the sender.
            if (item.startsWith('/')) item = message.service() + item;
            m_items << item;
            return bus.send(message.createReply());
        }
        if (message.member() == "RegisterStatusNotifierHost") return bus.send(message.createReply());
        return false;
    }

private:
    QStringList m_items;
};

// One entry of an exported menu.
struct ExportedItem {
    int id = 0;
    QVariantMap properties;
    std::vector<ExportedItem> children;

    QString label() const { return properties.value("label").toString(); }
    bool enabled() const { return properties.value("enabled", true).toBool(); }
    QList<QStringList> shortcut() const {
        const QVariant value = properties.value("shortcut");
        if (!value.canConvert<QDBusArgument>()) return {};
        return qdbus_cast<QList<QStringList>>(value.value<QDBusArgument>());
    }
};

ExportedItem readLayout(const QDBusArgument& argument) {
    ExportedItem item;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(readLayout(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

// The menu an item exports, read as a tray reads it: without announcing
// that it opens.
std::optional<ExportedItem> exportedMenu(const QString& item) {
    const QString service = item.section('/', 0, 0);
    const QString path = item.contains('/') ? "/" + item.section('/', 1) : QStringLiteral("/StatusNotifierItem");
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QDBusObjectPath menuPath = reply.arguments().front().value<QDBusVariant>().variant().value<QDBusObjectPath>();
    QDBusMessage layout = QDBusMessage::createMethodCall(service, menuPath.path(), "com.canonical.dbusmenu",
                                                         "GetLayout");
    layout << 0 << -1 << QStringList();
    reply = QDBusConnection::sessionBus().call(layout, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return std::nullopt;
    ExportedItem root = readLayout(reply.arguments().at(1).value<QDBusArgument>());
    root.properties["service"] = service;
    root.properties["path"] = menuPath.path();
    return root;
}

// Whether another client holds the keyboard (an open menu grabs it): our
// own grab is refused then. A grab that succeeds is let go at once.
bool keyboardHeldElsewhere(XProbe& probe) {
    xcb_connection_t* c = probe.connection();
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, probe.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(reply);
    probe.sync();
    return held;
}

// A program of the test's own (xfconf-query) run to its end; its output.
std::optional<std::string> runToEnd(const std::vector<std::string>& argv,
                                    const std::map<std::string, std::optional<std::string>>& env, const fs::path& log) {
    std::error_code ignored;
    fs::remove(log, ignored);
    ChildProcess program({argv, env, log.string()});
    if (!program.waitExit(kXTimeout)) return std::nullopt;
    return readFile(log);
}

class StatusMenuOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    // The window managers' own configurations: both bind Control+Alt+Left
    // and Right to switching desktops.
    void SetUp() override { start({GetParam(), false}); }
    void TearDown() override { stop(HasFailure()); }

    std::uint32_t halvorinPid() const { return static_cast<std::uint32_t>(program->pid()); }
    // The mapped menu of the program: an override-redirect window of its
    // own, taller than any tool tip.
    std::optional<XProbe::Overlay> openMenu() {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == halvorinPid() && overlay.frame.height() > 200) return overlay;
        return std::nullopt;
    }
};

TEST_P(StatusMenuOnX, ClickingTheTrayIconOpensTheMenuAndLeftHalfSnapsTheFocusedXterm) {
    xcb_window_t tray = launchTrayer(*desktop);
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+300+200"});
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));
    ASSERT_NO_FATAL_FAILURE(startProgram());

    std::optional<Rect> icon;
    ASSERT_TRUE(
        probe().waitFor([&] { return (icon = dockedIcon(probe(), tray, halvorinPid())).has_value(); }, kXTimeout))
        << "the tray icon did not dock in trayer\n"
        << probe().describe();
    clickAt(probe(), Point{icon->midX(), icon->midY()});
    std::optional<XProbe::Overlay> menu;
    ASSERT_TRUE(probe().waitFor([&] { return (menu = openMenu()).has_value(); }, kXTimeout))
        << "no menu after the click\n"
        << probe().describe();
    EXPECT_EQ(probe().activeWindow(), term) << "the click kept the focus on the xterm";
    settleScreen(probe(), menu->frame);
    EXPECT_TRUE(saveScreenshot(probe(), Rect(0, 0, 1600, 1000), HALVORIN_RENDER_DIR,
                               "status-menu-" + nameOf(GetParam()) + ".png"));

    // Keys go to the menu once it holds the keyboard; the first item is
    // "Left Half" (trusted: no grant item above it).
    ASSERT_TRUE(test::waitUntil([&] { return keyboardHeldElsewhere(probe()); }, 15000));
    chord(probe().connection(), {kDown});
    chord(probe().connection(), {kReturn});
    auto area = workArea(probe());
    ASSERT_TRUE(area);
    EXPECT_TRUE(landsOn(probe(), term, Rect(area->minX(), area->minY(), area->width() / 2, area->height()), kXTimeout));
    EXPECT_TRUE(probe().waitFor([&] { return !openMenu(); }, kXTimeout)) << "the menu closed";
}

TEST_P(StatusMenuOnX, ARuleForXclockPlacesANewlyLaunchedXclockOnTheRightHalf) {
    program = std::make_unique<RealProgram>(
        *desktop,
        R"({"animate": false, "welcomed": true, "macTilingAsked": true, "appRules": {"xclock": "rightHalf", "org.example.other": 7}})");
    // The desktop file that names xclock's windows as the application "xclock".
    program->xdg().installApplication("xclock", "Name=XClock\nStartupWMClass=XClock\n");
    ASSERT_TRUE(program->start());
    // Started after the program: a launch.
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+100+100"});
    auto area = workArea(probe());
    ASSERT_TRUE(area);
    const Rect right(area->minX() + area->width() / 2, area->minY(), area->width() / 2, area->height());
    EXPECT_TRUE(landsOn(probe(), clock, right, kXTimeout));
    EXPECT_TRUE(program->waitForLog("halvorin: applying rightHalf to window " + std::to_string(clock), kXTimeout))
        << program->log();
}

TEST_P(StatusMenuOnX, ATrayThatReadsTheMenuOverDBusSeesTheHotKeysTheWindowManagerHolds) {
    MinimalWatcher watcher;
    ASSERT_TRUE(watcher.start()) << QDBusConnection::sessionBus().lastError().message().toStdString();
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+300+200"});
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(probe().waitFor([&] { return !watcher.items().isEmpty(); }, kXTimeout)) << "no item registered";

    // Built before anyone opened it, and with the failures in.
    std::optional<ExportedItem> menu;
    auto has = [&](const QString& prefix) {
        for (const auto& item : menu->children)
            if (item.label().startsWith(prefix)) return &item;
        return static_cast<const ExportedItem*>(nullptr);
    };
    ASSERT_TRUE(probe().waitFor(
        [&] { return (menu = exportedMenu(watcher.items().front())) && has("Shortcuts in use by another app: "); },
        kXTimeout))
        << "the exported menu lacks the failed hot keys";
    const ExportedItem* failed = has("Shortcuts in use by another app: ");
    EXPECT_FALSE(failed->enabled());
    EXPECT_GE(failed->label().section(": ", 1).toInt(), 2) << failed->label().toStdString();
    const ExportedItem* leftHalf = has("Left Half");
    ASSERT_TRUE(leftHalf);
    // The label carries the key in our words, whatever the tray would make
    // of a shortcut ("Meta+"); the keys that work only inside our own popup
    // are left out, since this menu is the tray's.
    struct KeyCase {
        const char* title;
        const char* label;
    };
    for (const KeyCase& c : {KeyCase{"Left Half", "Left Half\tCtrl+Alt+Left"},
                             KeyCase{"Next Display", "Next Display\tCtrl+Alt+Super+Right"},
                             KeyCase{"Settings", "Settings…"}, KeyCase{"Quit", "Quit Halvorin"}}) {
        const ExportedItem* found = has(QString::fromUtf8(c.title));
        ASSERT_TRUE(found) << c.title;
        EXPECT_EQ(found->label().toStdString(), c.label);
        EXPECT_TRUE(found->shortcut().isEmpty()) << c.title;
    }
    EXPECT_EQ(menu->children.front().id, leftHalf->id) << "trusted: no grant item first";

    // Chosen from the tray: the xterm, still focused, takes the left half.
    QDBusMessage event = QDBusMessage::createMethodCall(
        menu->properties["service"].toString(), menu->properties["path"].toString(), "com.canonical.dbusmenu", "Event");
    event << leftHalf->id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    QDBusConnection::sessionBus().call(event, QDBus::NoBlock);
    auto area = workArea(probe());
    ASSERT_TRUE(area);
    EXPECT_TRUE(landsOn(probe(), term, Rect(area->minX(), area->minY(), area->width() / 2, area->height()), kXTimeout));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, StatusMenuOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

// --- xfwm4's own edge tiling, kept by xfconfd on the desktop's private bus
// in its private configuration folder.
class TilingOfferOnXfwm4 : public StatusMenuOnX {};

TEST_P(TilingOfferOnXfwm4, TurnOffWritesFalseToXfwm4sOwnSetting) {
    auto query = [&] {
        return runToEnd({"/usr/bin/xfconf-query", "-c", "xfwm4", "-p", "/general/tile_on_move"},
                        desktop->programEnvironment(), desktop->folder() / "xfconf-query.log");
    };
    // Unset means on: xfwm4 ships with it on.
    auto before = query();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->find("false"), std::string::npos) << *before;

    ASSERT_NO_FATAL_FAILURE(startProgram(R"({"animate": false, "welcomed": true})"));
    std::optional<xcb_window_t> dialog;
    ASSERT_TRUE(
        probe().waitFor([&] { return (dialog = probe().managedWindowOf(halvorinPid())).has_value(); }, kXTimeout))
        << "no offer appeared";
    probe().activate(*dialog);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == dialog; }, kXTimeout));
    settleScreen(probe(), *probe().outerFrame(*dialog));
    EXPECT_TRUE(saveScreenshot(probe(), *probe().outerFrame(*dialog), HALVORIN_RENDER_DIR, "tiling-offer-xfwm4.png"));
    // Return chooses the default button, "Turn Off … Tiling".
    chord(probe().connection(), {kReturn});
    ASSERT_TRUE(probe().waitFor([&] { return !probe().viewable(*dialog); }, kXTimeout));
    std::optional<std::string> after;
    EXPECT_TRUE(
        probe().waitFor([&] { return (after = query()) && after->find("false") != std::string::npos; }, kXTimeout))
        << (after ? *after : "xfconf-query did not end");

    // Asked once: remembered for the next start.
    EXPECT_NE(readFile(program->xdg().config() / "halvorin" / "settings.json").find("\"macTilingAsked\": true"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TilingOfferOnXfwm4, ::testing::Values(WindowManagerKind::xfwm4),
                         windowManagerName);

} // namespace
} // namespace halvorin::e2e
