// The delegate's hot keys: every registration rebuilt from the current
// shortcuts and the fixed layout keys.
#include "app/AppDelegate.h"

#include "app/LayoutStore.h"
#include "engine/HotKeyCenter.h"
#include "engine/ShortcutStore.h"
#include "engine/Shortcuts.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"
#include "settings/PanelWindows.h"

#include <set>
#include <vector>

namespace halvorin {

namespace {

// The failures told of so far and still failing, kept across runs.
constexpr std::string_view kReportedHotKeyFailuresKey = "reportedShortcutFailures";

} // namespace

// Throws away every registration and builds them anew, so a changed or removed shortcut needs no
// handling of its own. It runs at launch, when shortcuts change and after each input restart. The
// callbacks hold the delegate weakly, since the hot-key centre can outlive it.
void AppDelegate::registerHotKeys() {
    auto& center = HotKeyCenter::shared();
    // Must come first: our own earlier registrations would otherwise still hold the combinations
    // asked for below.
    center.unregisterAll();
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    // The callback takes its own copy of the action, because it runs long after this loop's
    // variables are gone. It passes true for the keyboard origin, which lets run() offer the
    // picker afterwards.
    for (const auto& [action, shortcut] : Shortcuts::actions()) {
        center.registerHotKey(
            shortcut, std::string(title(action)),
            [weak, action = action] {
                if (auto self = weak.lock()) self->run(action, true);
            },
            std::string(rawValue(action)));
    }

    // The layout keys are fixed: Control+Option+Command with the digits 1 to 9.
    for (std::size_t i = 0; i < Shortcuts::layoutKeyCodes.size(); ++i) {
        Shortcut shortcut{Shortcuts::layoutKeyCodes[i], Shortcuts::kLayoutModifiers, std::to_string(i + 1)};
        // Captures the position, not the layout, and reads the list when the key is pressed. Digit
        // 3 has i = 2 and restores whichever layout is third by then, or beeps when there are
        // fewer than three. Saving or deleting a layout therefore needs no new registration.
        center.registerHotKey(shortcut, "Layout " + std::to_string(i + 1), [i] {
            const auto& layouts = LayoutStore::shared().layouts();
            if (i < layouts.size()) LayoutStore::shared().restore(layouts[i]);
            else platform::workspace().beep();
        });
    }

    // A name that resolves to no shortcut gets no hot key, and the same holds for undo below.
    if (auto picker = ShortcutStore::resolve(Shortcuts::kPickerName, Shortcuts::pickerDefault())) {
        center.registerHotKey(
            *picker, "Window Picker",
            [weak] {
                if (auto self = weak.lock()) self->showPickerForFocusedWindow();
            },
            std::string(Shortcuts::kPickerName));
    }
    if (auto undo = ShortcutStore::resolve(Shortcuts::kUndoName, Shortcuts::undoDefault()))
        center.registerHotKey(
            *undo, "Undo", [] { WindowManager::shared().undo(); }, std::string(Shortcuts::kUndoName));
    // Comes after the last registration, so that the centre's list of failures covers the whole
    // pass.
    reportNewHotKeyFailures();
    // New shortcuts and new failures both show in the menu.
    refreshMenu();
}

// Compares the failures of this pass with those already told, stores the current ones and
// announces the rest. A failure told once stays quiet while it lasts; if one pass finds its key
// free, the entry is dropped, and a later failure is announced again.
void AppDelegate::reportNewHotKeyFailures() {
    auto& defaults = platform::defaults();
    // What earlier runs reported, so that keys held at every start are told
    // once, not at each start.
    std::set<std::string> reported;
    // A stored value that is no array, or an entry that is no string, is passed over, as if
    // nothing had been reported there.
    if (const auto stored = defaults.object(kReportedHotKeyFailuresKey); stored && stored->is_array())
        for (const auto& entry : *stored)
            if (entry.is_string()) reported.insert(entry.get<std::string>());
    reported.insert(m_reportedHotKeyFailures.begin(), m_reportedHotKeyFailures.end());

    const auto& center = HotKeyCenter::shared();
    std::vector<std::string> ours, others, stillFailing;
    for (const HotKeyFailure& failure : center.failed()) {
        // This text is also the identity by which a failure is remembered. "Name (Ctrl+Alt+Left)"
        // counts as new once its name, its keys or the shortcut holding it changes.
        std::string text = failure.name + " (" + failure.keys + ")";
        if (!failure.heldBy.empty()) text += ", already Halvorin's shortcut for " + failure.heldBy;
        // Recorded before the test for known failures; otherwise one already told would drop out
        // of the stored list and be announced again at the next pass.
        stillFailing.push_back(text);
        if (reported.contains(text)) continue;
        (failure.heldBy.empty() ? others : ours).push_back(text);
    }
    // Only what still fails is kept: a key freed and taken again is news.
    m_reportedHotKeyFailures = std::set<std::string>(stillFailing.begin(), stillFailing.end());
    // Filled from a sorted set, so the same failures give the same array whatever order they came
    // in, and the comparison below avoids a needless write.
    platform::DefaultsValue kept = platform::DefaultsValue::array();
    for (const std::string& text : m_reportedHotKeyFailures) kept.push_back(text);
    if (!defaults.object(kReportedHotKeyFailuresKey) || *defaults.object(kReportedHotKeyFailuresKey) != kept)
        defaults.set(kReportedHotKeyFailuresKey, kept);

    // Puts a comma before each text but the first: two texts A and B become "A, B".
    auto join = [](const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
        return out;
    };
    // Holds at most two entries, one for clashes among our own shortcuts and one for keys held
    // elsewhere. With no new failures it stays empty and nothing is shown.
    std::vector<platform::DesktopNotification> notifications;
    if (!ours.empty())
        notifications.push_back({"Shortcuts used twice in Halvorin: " + std::to_string(ours.size()),
                                 join(ours) + ". Only the first of them works; choose other keys in Halvorin's "
                                              "settings.",
                                 true});
    if (!others.empty())
        notifications.push_back({"Shortcuts in use by another app: " + std::to_string(others.size()),
                                 join(others) + ". Another program (often the window manager) holds " +
                                     (others.size() == 1 ? "it" : "them") +
                                     "; choose other keys in Halvorin's settings.",
                                 true});
    for (const auto& notification : notifications) {
        platform::printOnStandardError(notification);
        platform::desktopNotifications().showWithAction(
            notification, {"Open Shortcuts", [] { PanelWindows::shared().showShortcuts(); }});
    }
}

} // namespace halvorin
