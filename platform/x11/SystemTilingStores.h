// Where each window manager keeps its own edge-tiling switch, and how we
// read and turn it off there: GSettings, xfconf over D-Bus, KWin's
// configuration tool.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace halvorin::x11 {

class TilingStore {
public:
    virtual ~TilingStore() = default;
    // Whether the store can be reached at all (schema installed, service
    // on the bus, tool installed).
    virtual bool reachable() = 0;
    // The switch as stored; nothing when it cannot be read.
    virtual std::optional<bool> read() = 0;
    virtual void writeOff() = 0;
};

struct TilingStoreInfo {
    std::unique_ptr<TilingStore> store;
    // Where the user finds the switch again; empty when we do not know it.
    std::string settingsPlace;
};

// The store of the window manager called `wmName` (its _NET_WM_NAME);
// nothing for window managers without an edge tiling we can turn off.
std::optional<TilingStoreInfo> tilingStoreFor(const std::string& wmName);

// Each kind, for the tests that point them at private stores.
std::unique_ptr<TilingStore> gsettingsTilingStore(std::string schema, std::string key);
std::unique_ptr<TilingStore> xfconfTilingStore(const std::string& channel, const std::string& property);
std::unique_ptr<TilingStore> kwinTilingStore();

} // namespace halvorin::x11
