// The running window manager's own edge tiling, through its settings store.
#pragma once

#include "platform/SystemTiling.h"
#include "platform/x11/SystemTilingStores.h"

#include <optional>
#include <string>

namespace halvorin::x11 {

class WmSupport;

class X11SystemTiling final : public platform::SystemTiling {
public:
    explicit X11SystemTiling(WmSupport& wm) : m_wm(wm) {}

    // A known window manager runs and its store can be reached.
    bool available() override;
    bool edgeDragOn() override;
    void turnOff() override;
    std::string windowManagerName() override;
    std::string settingsPlace() override;

private:
    // The store of the window manager running now; another one may have
    // replaced the one seen last time.
    TilingStoreInfo* store();

    WmSupport& m_wm;
    std::string m_forName;
    bool m_looked = false;
    std::optional<TilingStoreInfo> m_store;
};

} // namespace halvorin::x11
