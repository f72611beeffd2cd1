// One feature switch of the settings window: its texts, the setting it is
// bound to, and what runs after the user flips it.
#pragma once

#include <functional>
#include <string>

namespace halvorin {

struct PrefToggle {
    std::string title;
    // One line under the title that says what the switch does.
    std::string detail;
    // The setting the switch shows and writes.
    std::string key;
    // Runs after every change the user makes.
    std::function<void()> onChange;

    // The setting's value: the user's, else the registered default; on when
    // the key has no value at all.
    bool value() const;
    // Writes the setting at once, then runs onChange.
    void set(bool on) const;
};

} // namespace halvorin
