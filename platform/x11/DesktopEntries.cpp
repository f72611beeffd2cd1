// Which installed application (desktop file) a client window belongs to.
#include "platform/x11/DesktopEntries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>

namespace halvorin::x11 {

namespace {

// Matches a window's GTK application id and WM_CLASS strings to an installed desktop file through
// GIO. A GTK id is looked up directly; when that yields nothing, the list of installed
// applications is read, once, and searched by StartupWMClass and then by id. Files installed after
// that read can be found only through the GTK id.
constexpr std::string_view kSuffix = ".desktop";

std::string stripSuffix(std::string id) {
    // The strict comparison leaves a bare ".desktop" alone rather than making an empty id.
    if (id.size() > kSuffix.size() && id.compare(id.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        id.resize(id.size() - kSuffix.size());
    return id;
}

bool sameText(const std::string& a, const std::string& b) {
    // Empty text matches nothing; otherwise a window without WM_CLASS would get the first entry
    // that has no StartupWMClass.
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Reverse-DNS ids ("org.gnome.Nautilus") are also compared by their last
// component, which is what many toolkits put in WM_CLASS.
std::string lastComponent(const std::string& id) {
    auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

} // namespace

void DesktopEntries::load() {
    if (m_loaded) return;
    // Set before reading, so that an empty result is not read again.
    m_loaded = true;
    GList* all = g_app_info_get_all();
    for (GList* l = all; l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        if (!G_IS_DESKTOP_APP_INFO(info)) continue;
        const char* id = g_app_info_get_id(info);
        const char* name = g_app_info_get_name(info);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info));
        if (!id) continue;
        m_installed.push_back({{stripSuffix(id), name ? name : ""}, wmClass ? wmClass : ""});
    }
    g_list_free_full(all, g_object_unref);
}

std::optional<DesktopEntry> DesktopEntries::find(const std::string& gtkApplicationId, const std::string& instance,
                                                 const std::string& wmClass) {
    if (!gtkApplicationId.empty()) {
        std::string file = gtkApplicationId + std::string(kSuffix);
        if (GDesktopAppInfo* info = g_desktop_app_info_new(file.c_str())) {
            const char* name = g_app_info_get_name(G_APP_INFO(info));
            DesktopEntry entry{gtkApplicationId, name ? name : ""};
            g_object_unref(info);
            return entry;
        }
    }
    load();
    // The class is tried against the whole list before the instance gets a turn.
    const std::string* keys[] = {&wmClass, &instance};
    for (const std::string* key : keys)
        for (const auto& installed : m_installed)
            if (sameText(installed.startupWMClass, *key)) return installed.entry;
    // A separate pass, so that a StartupWMClass match anywhere in the list beats an id match.
    for (const std::string* key : keys)
        for (const auto& installed : m_installed)
            if (sameText(installed.entry.id, *key) || sameText(lastComponent(installed.entry.id), *key))
                return installed.entry;
    return std::nullopt;
}

} // namespace halvorin::x11
