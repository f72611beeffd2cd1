// The workspace: running applications, the active one, motion, the bell.
#include "platform/x11/X11Workspace.h"

#include "platform/MainQueue.h"
#include "platform/x11/Applications.h"
#include "platform/x11/Connection.h"
#include "platform/x11/WmSupport.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

namespace halvorin::x11 {

namespace {
// Answers questions about the X11 session from the shared context, the environment and GSettings,
// and turns client events into notifications. launched(), activated(), terminated() and
// windowClosed() only put a closure on the main queue; the notification centre hears of the event
// when that closure runs. The closures hold a weak reference to m_self, so one that runs after the
// workspace is destroyed does nothing.
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";
} // namespace

// Owns one reference to the GSettings object and drops it on destruction. Copying is deleted
// because two owners would release the same reference twice.
struct X11Workspace::InterfaceSettings {
    explicit InterfaceSettings(GSettings* opened) : settings(opened) {}
    ~InterfaceSettings() { g_object_unref(settings); }
    InterfaceSettings(const InterfaceSettings&) = delete;
    InterfaceSettings& operator=(const InterfaceSettings&) = delete;

    GSettings* settings;
};

X11Workspace::X11Workspace(Context& context, platform::NotificationCenter& center)
    : m_ctx(context), m_center(center), m_self(std::make_shared<X11Workspace*>(this)) {
    // Only an installed schema may be opened: GSettings aborts otherwise.
    if (GSettingsSchemaSource* source = g_settings_schema_source_get_default()) {
        // The lookup returns a reference of its own, hence the unref below; TRUE also searches the
        // parent sources. m_interface stays null when the source, the schema or the key is absent,
        // and reduceMotion() and reduceMotionSetting() test for that.
        if (GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE)) {
            // Reading a key that the schema lacks aborts as well, so the key is checked before the
            // settings are opened.
            if (g_settings_schema_has_key(schema, kAnimationsKey))
                m_interface = std::make_unique<InterfaceSettings>(g_settings_new(kInterfaceSchema));
            g_settings_schema_unref(schema);
        }
    }
}

X11Workspace::~X11Workspace() = default;

std::vector<platform::RunningApplication> X11Workspace::runningApplications() { return m_ctx.applications.running(); }

std::optional<platform::RunningApplication> X11Workspace::frontmostApplication() {
    auto pid = m_ctx.applications.activePid();
    if (!pid) return std::nullopt;
    return m_ctx.applications.find(*pid);
}

std::int32_t X11Workspace::ownPid() { return static_cast<std::int32_t>(::getpid()); }

bool X11Workspace::reduceMotion() {
    // The key says that animations are on, so the answer is its negation: false there gives true
    // here. Without settings the && stops first and gives false.
    return m_interface && !g_settings_get_boolean(m_interface->settings, kAnimationsKey);
}

std::string X11Workspace::reduceMotionSetting() {
    // The key's switch is "Animations" in GNOME's own settings.
    return m_interface ? std::string("GNOME's Animations setting") : std::string();
}

void X11Workspace::beep() {
    // Zero percent rings at the keyboard's base volume. xcb only buffers the request, so the flush
    // is what sends it now.
    xcb_bell(m_ctx.conn.get(), 0);
    m_ctx.conn.flush();
}

std::string X11Workspace::desktopName() {
    // A list, most specific first ("ubuntu:GNOME"); "X-" marks names that
    // are not registered, which read the same without it.
    if (const char* current = std::getenv("XDG_CURRENT_DESKTOP"); current && *current) {
        std::string first(current);
        // "ubuntu:GNOME" gives "ubuntu" and "X-Foo:GNOME" gives "Foo"; without a colon the whole
        // string is kept. ":GNOME" or a bare "X-" leaves nothing, and the window manager's name is
        // used instead.
        first = first.substr(0, first.find(':'));
        if (first.starts_with("X-")) first.erase(0, 2);
        if (!first.empty()) return first;
    }
    return windowManagerName();
}

std::string X11Workspace::windowManagerName() { return m_ctx.wm.name(); }

std::string X11Workspace::displayServer() {
    const xcb_setup_t* setup = xcb_get_setup(m_ctx.conn.get());
    if (!setup) return {};
    // The vendor string in the setup data has no terminating zero, so its length must be passed.
    std::string vendor(xcb_setup_vendor(setup), static_cast<std::size_t>(xcb_setup_vendor_length(setup)));
    return vendor + " " + std::to_string(setup->release_number);
}

std::string X11Workspace::operatingSystem() {
    struct utsname name {};
    if (::uname(&name) != 0) return {};
    return std::string(name.sysname) + " " + name.release;
}

std::optional<std::string> X11Workspace::applicationName(const std::string& bundleIdentifier) {
    // An id with a path in it names no desktop file of ours to look up.
    if (bundleIdentifier.empty() || bundleIdentifier.find('/') != std::string::npos) return std::nullopt;
    const std::string file = bundleIdentifier + ".desktop";
    GDesktopAppInfo* info = g_desktop_app_info_new(file.c_str());
    if (!info) return std::nullopt;
    const char* name = g_app_info_get_name(G_APP_INFO(info));
    std::optional<std::string> out;
    // The name belongs to info, so it is copied before the unref below.
    if (name && *name) out = std::string(name);
    g_object_unref(info);
    return out;
}

void X11Workspace::launched(std::int32_t pid) { post(platform::notification::kDidLaunchApplication, pid); }
void X11Workspace::activated(std::int32_t pid) { post(platform::notification::kDidActivateApplication, pid); }
void X11Workspace::terminated(std::int32_t pid) { post(platform::notification::kDidTerminateApplication, pid); }

void X11Workspace::windowClosed(std::uint32_t window, std::int32_t pid) {
    std::weak_ptr<X11Workspace*> weak = m_self;
    // The numbers are captured by value and travel as decimal text: window 0x1400003 is posted as
    // "20971523".
    m_ctx.queue.post([weak, window, pid] {
        if (auto self = weak.lock())
            (*self)->m_center.post(platform::notification::kWindowClosed,
                                   {{"number", std::to_string(window)}, {"pid", std::to_string(pid)}});
    });
}

void X11Workspace::post(std::string_view name, std::int32_t pid) {
    std::weak_ptr<X11Workspace*> weak = m_self;
    // The name is copied into a string because the view's characters need not live until the queue
    // runs the closure.
    m_ctx.queue.post([weak, name = std::string(name), pid] {
        if (auto self = weak.lock()) (*self)->m_center.post(name, {{"pid", std::to_string(pid)}});
    });
}

} // namespace halvorin::x11
