// Global hot keys: key combinations registered with the desktop that reach
// the program whichever window has the keyboard.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace halvorin::platform {

// Modifier masks of a registered hot key.
namespace hotKeyModifier {
inline constexpr std::uint32_t kCommand = 0x100;
inline constexpr std::uint32_t kShift = 0x200;
inline constexpr std::uint32_t kOption = 0x800;
inline constexpr std::uint32_t kControl = 0x1000;
} // namespace hotKeyModifier

using HotKeyRef = std::uint64_t;

class HotKeys {
public:
    using PressHandler = std::function<void(std::uint32_t id)>;
    virtual ~HotKeys() = default;

    // The one handler that every press of a registered hot key reaches,
    // with the id it was registered under; called on the main thread.
    virtual void setPressHandler(PressHandler handler) = 0;
    // Registers a combination: a key code (in the program's key-code table)
    // and a modifier mask. Nothing when the desktop refuses it (another
    // program holds the combination, or the key does not exist here).
    virtual std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    std::uint32_t id) = 0;
    virtual void unregisterHotKey(HotKeyRef ref) = 0;
};

// Where a desktop offers no hot keys: every registration fails.
class NoHotKeys final : public HotKeys {
public:
    void setPressHandler(PressHandler) override {}
    std::optional<HotKeyRef> registerHotKey(std::uint32_t, std::uint32_t, std::uint32_t) override {
        return std::nullopt;
    }
    void unregisterHotKey(HotKeyRef) override {}
};

} // namespace halvorin::platform
