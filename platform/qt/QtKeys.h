// Key presses that Qt delivers to our own windows, turned into the program's key events.
#pragma once

#include "platform/Input.h"

#include <optional>

class QKeyEvent;

namespace halvorin::qt {

// The key down in the program's key-code table, with its modifier flags (Alt
// is Option, Super is Command), the text it types and the text it types with
// no modifier but Shift. Nothing for a key outside the table.
std::optional<platform::InputEvent> keyDownFrom(const QKeyEvent& event);

} // namespace halvorin::qt
