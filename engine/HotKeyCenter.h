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
#include <vector>

namespace halvorin {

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
    // refusal, or a key code that cannot name a key (negative or wider than
    // 32 bits), adds `name` to failures() and nothing else.
    void registerHotKey(const Shortcut& shortcut, std::string name, Handler handler);
    // Removes every registration and forgets the handlers and failures; ids
    // keep growing.
    void unregisterAll();

    // The names refused since the last unregisterAll(), in order.
    const std::vector<std::string>& failures() const { return m_failures; }
    // The refused combinations as a menu shows them ("Ctrl+Alt+Left"), in
    // the order of failures().
    const std::vector<std::string>& failedKeys() const { return m_failedKeys; }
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
    std::vector<std::string> m_failedKeys;
    platform::HotKeys* m_hotKeys = nullptr;
    // The press handler holds this weakly, so a press after the centre is
    // gone does nothing.
    WeakSelf<HotKeyCenter> m_self;
};

} // namespace halvorin
