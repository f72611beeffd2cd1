// The window server's list of on-screen windows, front to back.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

// One entry of the window list. A field that the server did not give, or gave
// with the wrong type, is absent.
struct WindowInfo {
    std::optional<std::int64_t> number;
    std::optional<std::int64_t> ownerPid;
    std::optional<std::int64_t> layer;
    std::optional<Rect> bounds; // Accessibility coordinates
    std::string ownerName;
    std::string name;
    bool operator==(const WindowInfo&) const = default;
};

// Layers, as the window server numbers them.
namespace layer {
inline constexpr std::int64_t kNormal = 0;
inline constexpr std::int64_t kFloating = 3;
inline constexpr std::int64_t kDock = 20;
inline constexpr std::int64_t kMainMenu = 24;
inline constexpr std::int64_t kStatus = 25;
inline constexpr std::int64_t kOverlay = 102;
} // namespace layer

class WindowServer {
public:
    virtual ~WindowServer() = default;
    // On-screen windows without desktop elements, front to back; nothing
    // when the list cannot be had.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() = 0;
};

} // namespace halvorin::platform
