// The offer to turn the desktop's own edge tiling off.
#include "engine/MacTiling.h"

#include "platform/Platform.h"

namespace halvorin::MacTiling {

// Words a single alert around the desktop's own window tiling and acts on the answer.
// askOnceIfNeeded stops unless edgeDragOn holds and the stored flag is unset, builds its text from
// desktopName and settingsPlace, and leaves turnOff to the answer callback.
bool edgeDragOn() {
    auto& tiling = platform::current().systemTiling();
    return tiling.available() && tiling.edgeDragOn();
}

void turnOff() { platform::current().systemTiling().turnOff(); }

std::string desktopName() {
    std::string name = platform::workspace().desktopName();
    if (name.empty()) name = platform::current().systemTiling().windowManagerName();
    return name.empty() ? std::string("your desktop") : name;
}

std::string settingsPlace() {
    std::string place = platform::current().systemTiling().settingsPlace();
    return place.empty() ? std::string("your desktop's settings") : place;
}

void askOnceIfNeeded() {
    if (!edgeDragOn()) return;
    auto& defaults = platform::defaults();
    if (defaults.boolForKey(kAskedKey)) return;
    // Reached only while the tiling is on, so a call made with it off leaves the offer open for a
    // later one.
    defaults.set(kAskedKey, true);

    const std::string desktop = desktopName();
    platform::Alert alert;
    alert.message = "Turn off " + desktop + " window tiling?";
    alert.informativeText = desktop +
                            " also tiles windows you drag to a screen edge, so the two would fight over the same drag "
                            "and Halvorin's picker wouldn't appear.\n\nYou can turn it back on any time in " +
                            settingsPlace() + ".";
    alert.buttons = {"Turn Off " + desktop + " Tiling", "Keep Both"};
    // Counts from 0 in the order of buttons, as answer.button does: 1 is "Keep Both", and only 0
    // turns the tiling off.
    alert.cancelButton = 1;
    platform::current().alerts().show(alert, [](const platform::AlertAnswer& answer) {
        if (answer.button == 0) turnOff();
    });
}

} // namespace halvorin::MacTiling
