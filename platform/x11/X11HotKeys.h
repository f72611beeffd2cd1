// Global hot keys as passive key grabs on the root window.
#pragma once

#include "platform/HotKeys.h"
#include "platform/MainQueue.h"
#include "platform/x11/ClientTracker.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/KeyboardMap.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace halvorin::x11 {

class X11HotKeys final : public platform::HotKeys {
public:
    X11HotKeys(Connection& conn, KeyboardMap& keyboard, platform::MainQueue& queue, ClientTracker& tracker);
    // Gives back every grab still held.
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    void setPressHandler(PressHandler handler) override;
    // Grabs every key code that types the key's symbol, with each
    // combination of NumLock and CapsLock added, so the hot key works
    // whichever of them is on. Nothing when the key code is outside the
    // table, no key types its symbol, the combination is registered here
    // already, or another client holds any of the grabs (BadAccess); what
    // was grabbed for it is then given back.
    std::optional<platform::HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                      std::uint32_t id) override;
    void unregisterHotKey(platform::HotKeyRef ref) override;

    // A key that reached us through a grab: a press of a registered
    // combination runs the press handler on the main queue, which sees
    // `activeAtPress` as the active window: the one the tracker knew when
    // the press was dispatched, in the order of the server's events. True
    // when it was one.
    bool keyPressed(const KeyEvent& event, xcb_window_t activeAtPress);
    // Renews the grabs (on the main queue, once per burst) after the
    // keyboard mapping changed: the symbols may sit on other key codes and
    // NumLock on another modifier now.
    void onEvent(const Event& event);

    // The core modifier mask for a hot-key modifier mask.
    static std::uint16_t coreModifiers(std::uint32_t modifiers);

private:
    // A key code and a modifier mask grabbed together.
    using Variants = std::vector<std::pair<xcb_keycode_t, std::uint16_t>>;
    struct Grab {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t id = 0;
        // What is held now, so that it can be given back exactly after a
        // mapping change; empty when nothing is held.
        Variants held;
    };
    // Every key code that types the key's symbol, with each lock variant
    // of the modifiers, by the current mapping; empty when no key types it.
    Variants variantsOf(const Grab& grab) const;
    // Grabs all of them; on any refusal gives back what it took and
    // returns false.
    bool take(const Variants& variants);
    void release(const Variants& variants);
    // After a mapping change: takes what the new mapping adds before it
    // gives back what it drops, so the unchanged variants are never free.
    void regrabAll();

    Connection& m_conn;
    KeyboardMap& m_keyboard;
    platform::MainQueue& m_queue;
    ClientTracker& m_tracker;
    std::shared_ptr<PressHandler> m_handler = std::make_shared<PressHandler>();
    std::map<platform::HotKeyRef, Grab> m_grabs;
    platform::HotKeyRef m_next = 1;
    bool m_regrabPending = false;
    std::shared_ptr<X11HotKeys*> m_self;
};

} // namespace halvorin::x11
