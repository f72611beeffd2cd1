// Registering global hot keys with the desktop and dispatching their presses.
#include "engine/HotKeyCenter.h"

#include "engine/SharedInstance.h"
#include "platform/Platform.h"

#include <limits>

namespace halvorin {

namespace hk = platform::hotKeyModifier;
// Registers global hot keys with the installed platform and routes each press to its handler by a
// numeric id. registerHotKey stores either a handler or a failure record, and the platform's press
// callback enters pressed, which looks the id up. hotKeys notices when another platform has been
// installed, forgets registrations made with the former one and hooks up the callback again. A
// combination stays taken until unregisterAll or such a change.
static_assert(carbonModifiers(modifier::kControl) == hk::kControl &&
                  carbonModifiers(modifier::kOption) == hk::kOption &&
                  carbonModifiers(modifier::kCommand) == hk::kCommand &&
                  carbonModifiers(modifier::kShift) == hk::kShift,
              "shortcut masks and the hot-key interface must agree");

HotKeyCenter& HotKeyCenter::shared() { return SharedInstance<HotKeyCenter>::get(); }

// Calling hotKeys here installs the press callback before anything is registered.
HotKeyCenter::HotKeyCenter() : m_self(this) { hotKeys(); }

HotKeyCenter::~HotKeyCenter() {
    // The stored pointer is used only while it is still the installed interface; the object behind
    // an older one may be gone.
    if (platform::isInstalled() && &platform::current().hotKeys() == m_hotKeys)
        for (auto ref : m_refs) m_hotKeys->unregisterHotKey(ref);
}

platform::HotKeys& HotKeyCenter::hotKeys() {
    platform::HotKeys& installed = platform::current().hotKeys();
    if (&installed != m_hotKeys) {
        // A new platform: registrations made with another one are not ours
        // to undo here.
        m_hotKeys = &installed;
        m_refs.clear();
        m_handlers.clear();
        m_holders.clear();
        auto weak = m_self.handle();
        // The weak handle lets the callback outlive this object: a press arriving afterwards does
        // nothing.
        m_hotKeys->setPressHandler([weak](std::uint32_t id) {
            if (auto* self = weak.lock()) self->pressed(id);
        });
    }
    return *m_hotKeys;
}

void HotKeyCenter::registerHotKey(const Shortcut& shortcut, std::string name, Handler handler,
                                  std::string shortcutName) {
    // Failed attempts use up an id too, and unregisterAll does not restart the count, so a late
    // press with an old id finds no handler.
    const std::uint32_t id = m_nextID++;
    const std::pair combination{shortcut.keyCode, shortcut.carbonModifiers()};
    std::optional<platform::HotKeyRef> ref;
    std::string heldBy;
    // A combination already held here fails without asking the desktop, and the failure names its
    // holder. A refusal by the desktop or a key code out of range leaves that name empty.
    if (auto holder = m_holders.find(combination); holder != m_holders.end()) heldBy = holder->second;
    else if (shortcut.keyCode >= 0 && shortcut.keyCode <= std::numeric_limits<std::uint32_t>::max())
        ref = hotKeys().registerHotKey(static_cast<std::uint32_t>(shortcut.keyCode), shortcut.carbonModifiers(), id);
    if (!ref) {
        m_failures.push_back(name);
        m_failed.push_back({std::move(name), std::move(shortcutName), shortcut.display(), std::move(heldBy)});
        return;
    }
    m_holders.emplace(combination, std::move(name));
    m_refs.push_back(*ref);
    m_handlers[id] = std::move(handler);
}

const HotKeyFailure* HotKeyCenter::failureOf(std::string_view shortcutName) const {
    // An empty name matches nothing, even if a failure was stored without one.
    for (const HotKeyFailure& failure : m_failed)
        if (!shortcutName.empty() && failure.shortcutName == shortcutName) return &failure;
    return nullptr;
}

void HotKeyCenter::unregisterAll() {
    platform::HotKeys& keys = hotKeys();
    for (auto ref : m_refs) keys.unregisterHotKey(ref);
    m_refs.clear();
    m_handlers.clear();
    m_failures.clear();
    m_failed.clear();
    m_holders.clear();
}

void HotKeyCenter::pressed(std::uint32_t id) {
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second) return;
    // The handler may register everything anew, which replaces the map.
    Handler handler = it->second;
    handler();
}

} // namespace halvorin
