// Where our panels take the pointer on X11: an input shape on the panel's
// window, so clicks elsewhere in it reach the windows beneath.
#pragma once

namespace halvorin::x11 {

// Installs the panels' input-shape setter (see qt::setInputShapeSetter).
// The requests go over Qt's own connection, after the requests that made
// the window, so they never reach the server before the window exists.
void installPanelInputShapes();

} // namespace halvorin::x11
