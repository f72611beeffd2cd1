// The Qt application the program runs in: on X11 only, without Qt's own
// scaling, with our names and desktop file.
#pragma once

#include <QApplication>

#include <memory>

namespace halvorin::program {

// Sets the environment Qt reads, then makes the application. Null, after
// saying why, when the X display cannot be reached. `argc` must outlive the
// application.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv);

} // namespace halvorin::program
