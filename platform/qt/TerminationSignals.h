// SIGINT, SIGTERM and SIGHUP turned into a quit of the Qt event loop, so
// that the program ends in order (grabs given back, the socket removed) with
// status 0.
#pragma once

namespace halvorin::qt {

// From the call on, SIGINT, SIGTERM and SIGHUP (unless ignored when the
// program started) end QCoreApplication::exec() on its next turn, except a
// SIGTERM the process raised itself (GDBus's end on a lost bus); the application must exist. False when the signal
// channel could not be made (the signals then keep their default action). Once only.
bool quitOnTerminationSignals();

} // namespace halvorin::qt
