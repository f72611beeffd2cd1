// Losing the display in the middle of the run. Qt and Xlib answer a broken
// X connection with exit(), which would run the destructors of static
// objects while the application, its widgets and our threads still live:
// widgets deleted after Qt's own globals are gone crash the program.
#pragma once

namespace halvorin::qt {

// From the call until endsInOrder(): an exit() from anywhere (only the
// libraries that hold the display call it) removes the files named for an
// abrupt end (platform/AbruptEnd.h), writes that the display was lost and
// ends the process at once with status 1, running no destructor and no exit
// handler registered before the call.
void endAtOnceOnLostDisplay();
// The run ends in order: exit() and the end of main run everything as ever.
void endsInOrder();

} // namespace halvorin::qt
