// The installed applications through GIO.
#include "platform/x11/X11InstalledApplications.h"

#include "platform/x11/BusThread.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace halvorin::x11 {

namespace {

constexpr std::string_view kSuffix = ".desktop";

std::string idOf(const char* desktopId) {
    std::string id = desktopId ? desktopId : "";
    if (id.size() > kSuffix.size() && id.compare(id.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        id.resize(id.size() - kSuffix.size());
    return id;
}

std::string ownedText(char* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

platform::InstalledApplication describe(GDesktopAppInfo* info) {
    platform::InstalledApplication app;
    app.id = idOf(g_app_info_get_id(G_APP_INFO(info)));
    const char* name = g_app_info_get_name(G_APP_INFO(info));
    app.name = name ? name : app.id;
    app.icon = ownedText(g_desktop_app_info_get_string(info, "Icon"));
    const char* file = g_desktop_app_info_get_filename(info);
    app.location = file ? file : "";
    return app;
}

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The entry "<id>.desktop" by the XDG lookup rules; null when the id could
// name a path rather than an entry.
std::unique_ptr<GDesktopAppInfo, Unref> entry(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos) return nullptr;
    const std::string file = id + std::string(kSuffix);
    return std::unique_ptr<GDesktopAppInfo, Unref>(g_desktop_app_info_new(file.c_str()));
}

void rememberPid(GDesktopAppInfo*, GPid pid, gpointer data) {
    *static_cast<std::optional<std::int32_t>*>(data) = static_cast<std::int32_t>(pid);
}

} // namespace

X11InstalledApplications::~X11InstalledApplications() {
    std::lock_guard lock(m_mutex);
    if (m_worker.joinable()) m_worker.join();
}

std::vector<platform::InstalledApplication> X11InstalledApplications::scan() {
    std::vector<platform::InstalledApplication> out;
    GList* all = g_app_info_get_all();
    for (GList* l = all; l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        if (!G_IS_DESKTOP_APP_INFO(info) || !g_app_info_should_show(info)) continue;
        auto app = describe(G_DESKTOP_APP_INFO(info));
        if (!app.id.empty()) out.push_back(std::move(app));
    }
    g_list_free_full(all, g_object_unref);
    return out;
}

void X11InstalledApplications::list(ListDone done) {
    std::lock_guard lock(m_mutex);
    // The caller starts one listing at a time; a finished one is collected here.
    if (m_worker.joinable()) m_worker.join();
    m_worker = std::thread([queue = &m_queue, done = std::move(done)]() mutable {
        auto apps = scan();
        queue->post([done = std::move(done), apps = std::move(apps)]() mutable { done(std::move(apps)); });
    });
}

std::optional<platform::InstalledApplication> X11InstalledApplications::find(const std::string& id) {
    auto info = entry(id);
    if (!info) return std::nullopt;
    return describe(info.get());
}

platform::LaunchResult X11InstalledApplications::launch(const std::string& id) {
    auto info = entry(id);
    if (!info) return {false, std::nullopt, "no application " + id};
    std::optional<std::int32_t> pid;
    GError* error = nullptr;
    // GIO announces the launch on the session bus, through the shared
    // connection it makes when there is none: ours, made first, does not end
    // the program when the bus goes away.
    GDBusConnection* bus = sharedBusConnection(G_BUS_TYPE_SESSION);
    GAppLaunchContext* context = g_app_launch_context_new();
    // GIO splits Exec into arguments by the Desktop Entry quoting rules and
    // starts them directly: shell syntax in it stays plain text.
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(info.get(), nullptr, context, G_SPAWN_SEARCH_PATH,
                                                                  nullptr, nullptr, rememberPid, &pid, &error);
    g_object_unref(context);
    if (bus) g_object_unref(bus);
    if (!ok) {
        std::string why = error && error->message ? error->message : "could not start " + id;
        if (error) g_error_free(error);
        return {false, std::nullopt, why};
    }
    return {true, pid, {}};
}

} // namespace halvorin::x11
