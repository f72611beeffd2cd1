// The welcome tour: three steps (what the program is, the permissions it
// needs with the desktop's own tiling, and the gestures to try), the
// permission cards kept current while the window is on screen, and the last
// button that marks the tour as done.
#pragma once

#include "platform/MainQueue.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

struct PermissionCard {
    enum class Kind { accessibility, screenRecording, systemTiling };
    Kind kind = Kind::accessibility;
    // Our own glyph's name.
    std::string symbol;
    std::string title;
    std::string detail;
    bool ok = false;
    // Shown with a check mark while ok.
    std::string okLabel;
    // Shown while not ok; it runs grant().
    std::string button;
};

struct Tip {
    std::string symbol;
    std::string title;
    std::string detail;
};

class WelcomeTour {
public:
    static constexpr const char* kTitle = "Welcome to Halvorin";
    static constexpr double kWidth = 560;
    static constexpr double kHeight = 520;
    static constexpr int kSteps = 3;
    static constexpr double kPollInterval = 1.0;
    static constexpr const char* kIntro = "Snap a window to one side, then pick what goes on the other — with live "
                                          "previews.\nIt lives in your tray.";
    static constexpr const char* kFootnote =
        "Halvorin never records, stores or sends anything — previews are drawn on the spot.";
    static constexpr const char* kTipsTitle = "Try these";
    static constexpr const char* kBack = "Back";

    // `close` marks the tour as done and closes its window: only the last
    // step's button runs it.
    explicit WelcomeTour(std::function<void()> close);
    ~WelcomeTour();
    WelcomeTour(const WelcomeTour&) = delete;
    WelcomeTour& operator=(const WelcomeTour&) = delete;

    // 0 the introduction, 1 the permissions, 2 the tips.
    int step() const { return m_step; }
    bool backShown() const { return m_step >= 1; }
    // "Continue", and "Start Using Halvorin" on the last step.
    std::string primaryTitle() const;
    // Off on the permissions step until the program may move windows.
    bool primaryEnabled() const;
    // The primary button (also Return): the next step, or on the last one
    // `close`. Nothing while it is disabled.
    void pressPrimary();
    void pressBack();

    // "Set up" where the desktop tiles windows itself (its card is there),
    // else "Two permissions".
    std::string permissionsTitle() const;
    // The window manager, window pictures and, where the desktop has an
    // edge tiling we can turn off, that tiling.
    std::vector<PermissionCard> cards() const;
    // A card's button. The window manager's asks the desktop again (its
    // notification says what is missing) and says it in the window too, as
    // there is nothing to grant; window pictures' readies the capture, or
    // says why there is none; the tiling card turns the desktop's tiling off.
    void grant(PermissionCard::Kind kind);
    // What the card's last button found missing; empty before and once held.
    std::string explanation(PermissionCard::Kind kind) const;

    static const std::vector<Tip>& tips();

    // The window went on or off screen: the cards are read again every
    // second while it is on, and the permissions step's own work runs each
    // time that step comes on screen.
    void appeared();
    void disappeared();
    bool visible() const { return m_visible; }
    bool polling() const { return m_timer.has_value(); }
    void poll();

    // Told after the step changed (from, to), to move from one to the other.
    std::function<void(int, int)> onStepChanged;
    // Told whenever something shown changed otherwise.
    std::function<void()> onStateChanged;

private:
    void go(int step);
    // The permissions step came on screen: the capture warm-up, and the
    // tiling card counts as the one-time offer.
    void permissionsAppeared();
    void changed();
    void stopPolling();

    std::function<void()> m_close;
    int m_step = 0;
    bool m_trusted = false;
    bool m_previews = false;
    bool m_tilingOn = false;
    bool m_visible = false;
    std::string m_accessibilityExplanation;
    std::string m_captureExplanation;
    std::optional<platform::TimerId> m_timer;
};

} // namespace halvorin
