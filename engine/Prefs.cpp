// The setting defaults.
#include "engine/Prefs.h"

#include "platform/Platform.h"

namespace halvorin::Prefs {

namespace {
// Lists the on/off settings and registers the starting value of each, together with the numeric
// gap. isSwitch searches this list while registerDefaults spells out its own entries, so a new
// switch has to be added in both places.
constexpr std::string_view kSwitches[] = {
    key::kDragSnap,     key::kPickerAfterDrag,      key::kPickerAfterKeyboard,
    key::kModifierDrag, key::kRestoreSizeOnDragOut, key::kAnimate,
    key::kLinkedResize, key::kDoubleTapControl,     key::kSwitchButton,
    key::kSnapGroups,   key::kDividerHandle,        key::kLayoutBar,
};
} // namespace

bool isSwitch(std::string_view name) {
    // The match is exact and case-sensitive; "gap" and "welcomed" are not in the list and give
    // false.
    for (auto s : kSwitches)
        if (s == name) return true;
    return false;
}

void registerDefaults() {
    platform::DefaultsValue values = platform::DefaultsValue::object();
    auto put = [&](std::string_view k, platform::DefaultsValue v) { values[std::string(k)] = std::move(v); };
    // Written as 0.0 so that the default is a floating-point number, not an integer.
    put(key::kGap, 0.0);
    put(key::kDragSnap, true);
    put(key::kPickerAfterDrag, true);
    put(key::kPickerAfterKeyboard, false);
    put(key::kModifierDrag, true);
    put(key::kRestoreSizeOnDragOut, true);
    put(key::kAnimate, true);
    put(key::kLinkedResize, true);
    put(key::kDoubleTapControl, true);
    put(key::kSwitchButton, true);
    put(key::kSnapGroups, true);
    put(key::kDividerHandle, true);
    put(key::kLayoutBar, true);
    platform::defaults().registerDefaults(values);
}

} // namespace halvorin::Prefs
