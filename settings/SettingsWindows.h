// The windows that host the settings view, and the factory that makes them:
// plain ones that only keep their state (the simulated desktop's), or the
// desktop program's Qt windows, installed at start-up.
#pragma once

#include <functional>
#include <memory>

namespace halvorin {

class SettingsView;
class WelcomeTour;

class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    // Shows the window where the user left it (centred the first time) and
    // brings it to the front with the keyboard focus.
    virtual void bringForward() = 0;
    virtual bool isShown() const = 0;
    // As the close button does: the window only hides.
    virtual void close() = 0;
};

// A window without a screen: it remembers whether it is shown and how often
// it was brought forward, and tells its content when it goes on and off.
class PlainSettingsWindow final : public SettingsWindow {
public:
    void bringForward() override {
        ++timesBroughtForward;
        if (shown) return;
        shown = true;
        if (onShown) onShown();
    }
    bool isShown() const override { return shown; }
    void close() override {
        if (!shown) return;
        shown = false;
        if (onHidden) onHidden();
    }

    bool shown = false;
    int timesBroughtForward = 0;
    std::function<void()> onShown;
    std::function<void()> onHidden;
};

class SettingsWindows {
public:
    virtual ~SettingsWindows() = default;
    // A window around `view`, which outlives it. The default makes a plain one.
    virtual std::unique_ptr<SettingsWindow> makeSettingsWindow(SettingsView& view);
    // The welcome window around `tour`, which outlives it; the default makes
    // a plain one that tells the tour when it is on screen.
    virtual std::unique_ptr<SettingsWindow> makeWelcomeWindow(WelcomeTour& tour);

    // The installed factory, else the plain one.
    static SettingsWindows& current();
    // Windows made from now on use `windows`; null goes back to the plain one.
    static void install(std::shared_ptr<SettingsWindows> windows);
};

} // namespace halvorin
