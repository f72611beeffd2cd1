// The registry of the program's global hot keys: what each one does, the
// registrations to undo, and the names the desktop refused.
#pragma once

#include "core/Shortcut.h"
#include "core/WeakSelf.h"
#include "platform/HotKeys.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorin {

// A hot key that could not be registered.
struct HotKeyFailure {
    // As the menu and the notifications name it ("Top Half").
    std::string name;
    // Its name among the shortcuts ("topHalf"); empty for the fixed keys.
    std::string shortcutName;
    // The combination as every text names it ("Ctrl+Alt+Left").
    std::string keys;
    // The hot key of ours that already has the combination ("Left Half");
    // empty when the desktop refused it, another program holding it.
    std::string heldBy;
};

class HotKeyCenter {
public:
    using Handler = std::function<void()>;

    static HotKeyCenter& shared();
    // Routes every hot-key press of the installed platform here.
    HotKeyCenter();
    // Gives back the registrations still held, when their platform is still
    // the installed one.
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Registers one global hot key for the shortcut's key and modifiers
    // under a fresh id (used up even when the registration fails). A
    // refusal, a combination one of ours registered already (the desktop
    // would give the key to one of the two only), or a key code that cannot
    // name a key (negative or wider than 32 bits), adds `name` to failures()
    // and nothing else. `shortcutName` is its name among the shortcuts.
    void registerHotKey(const Shortcut& shortcut, std::string name, Handler handler, std::string shortcutName = {});
    // Removes every registration and forgets the handlers and failures; ids
    // keep growing.
    void unregisterAll();

    // The names refused since the last unregisterAll(), in order.
    const std::vector<std::string>& failures() const { return m_failures; }
    // Each failure in full, in the order of failures().
    const std::vector<HotKeyFailure>& failed() const { return m_failed; }
    // The failure of the shortcut of that name, if it failed.
    const HotKeyFailure* failureOf(std::string_view shortcutName) const;
    // The id the next registration gets.
    std::uint32_t nextID() const { return m_nextID; }
    std::size_t registeredCount() const { return m_refs.size(); }

private:
    // A press: the handler of a known id runs; unknown ids (a press that
    // arrives after its registration was replaced) are ignored.
    void pressed(std::uint32_t id);
    // The installed platform's hot keys, with presses routed here.
    platform::HotKeys& hotKeys();

    std::map<std::uint32_t, Handler> m_handlers;
    std::vector<platform::HotKeyRef> m_refs;
    std::uint32_t m_nextID = 1;
    std::vector<std::string> m_failures;
    std::vector<HotKeyFailure> m_failed;
    // Who registered each combination (key code, modifier mask) of ours.
    std::map<std::pair<std::int64_t, std::uint32_t>, std::string> m_holders;
    platform::HotKeys* m_hotKeys = nullptr;
    // The press handler holds this weakly, so a press after the centre is
    // gone does nothing.
    WeakSelf<HotKeyCenter> m_self;
};

} // namespace halvorin
