// The running window manager's own edge tiling.
#include "platform/x11/X11SystemTiling.h"

#include "platform/x11/WmSupport.h"

namespace halvorin::x11 {

TilingStoreInfo* X11SystemTiling::store() {
    const std::string name = m_wm.name();
    if (!m_looked || name != m_forName) {
        m_looked = true;
        m_forName = name;
        m_store = tilingStoreFor(name);
    }
    return m_store ? &*m_store : nullptr;
}

bool X11SystemTiling::available() {
    TilingStoreInfo* info = store();
    return info && info->store->reachable();
}

bool X11SystemTiling::edgeDragOn() {
    if (!available()) return false;
    // Unset or unreadable is on: every one of these window managers ships
    // with its edge tiling on.
    return store()->store->read().value_or(true);
}

void X11SystemTiling::turnOff() {
    if (available()) store()->store->writeOff();
}

std::string X11SystemTiling::windowManagerName() { return m_wm.name(); }

std::string X11SystemTiling::settingsPlace() {
    TilingStoreInfo* info = store();
    return info ? info->settingsPlace : std::string();
}

} // namespace halvorin::x11
