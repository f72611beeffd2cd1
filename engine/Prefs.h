// The setting defaults, registered once at launch before anything reads a
// setting. A value the user has set always wins over these.
#pragma once

#include <string_view>

namespace halvorin::Prefs {

namespace key {
inline constexpr std::string_view kGap = "gap";
inline constexpr std::string_view kDragSnap = "dragSnap";
inline constexpr std::string_view kPickerAfterDrag = "pickerAfterDrag";
inline constexpr std::string_view kPickerAfterKeyboard = "pickerAfterKeyboard";
inline constexpr std::string_view kModifierDrag = "modifierDrag";
inline constexpr std::string_view kRestoreSizeOnDragOut = "restoreSizeOnDragOut";
inline constexpr std::string_view kAnimate = "animate";
inline constexpr std::string_view kLinkedResize = "linkedResize";
inline constexpr std::string_view kDoubleTapControl = "doubleTapControl";
inline constexpr std::string_view kSwitchButton = "switchButton";
inline constexpr std::string_view kSnapGroups = "snapGroups";
inline constexpr std::string_view kDividerHandle = "dividerHandle";
inline constexpr std::string_view kLayoutBar = "layoutBar";
inline constexpr std::string_view kWelcomed = "welcomed";
} // namespace key

// Registers "gap" (0) and the twelve switches, all on but
// "pickerAfterKeyboard", in one call.
void registerDefaults();

// Whether `name` is one of the twelve switches.
bool isSwitch(std::string_view name);

} // namespace halvorin::Prefs
