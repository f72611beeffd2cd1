// The diagnostics text that "Copy Diagnostics" puts on the clipboard: the
// program, the desktop it runs on, its displays, trust, settings and hot keys.
#pragma once

#include <string>

namespace halvorin {

// Lines joined by line breaks, with none at the end.
std::string diagnosticsText();

} // namespace halvorin
