// The desktop's clipboard through Qt, as the program's pasteboard.
#pragma once

#include "platform/Pasteboard.h"

#include <memory>

namespace halvorin::qt {

// The clipboard of the running QGuiApplication (on X11 the CLIPBOARD
// selection, ICCCM 2.6); null when there is no QGuiApplication.
std::unique_ptr<platform::Pasteboard> makePasteboard();

} // namespace halvorin::qt
