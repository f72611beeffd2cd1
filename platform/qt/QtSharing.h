// Mail and the file manager on a freedesktop desktop.
#pragma once

#include "platform/Sharing.h"

#include <memory>

namespace halvorin::qt {

// Mail through xdg-email, the file manager through its D-Bus interface
// (org.freedesktop.FileManager1), else the folder opened by the desktop's
// default program for folders (GIO) or xdg-open. Every program is started
// with an argument vector, never through a shell.
std::unique_ptr<platform::Sharing> makeSharing();

} // namespace halvorin::qt
