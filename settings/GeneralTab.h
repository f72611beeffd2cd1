// The General tab of the settings window: what the program is missing, the
// twelve feature switches in their sections, the gap between tiled windows
// and starting at login. Painted by the view; everything it shows and does
// lives here.
#pragma once

#include "platform/MainQueue.h"
#include "settings/PrefToggle.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

// One line of the Permissions section: green when its condition holds,
// orange with a button when it does not.
struct StatusRow {
    enum class Kind { accessibility, screenRecording, systemTiling };
    Kind kind = Kind::accessibility;
    std::string title;
    bool ok = false;
    std::string detail;
    // Shown only while the condition does not hold.
    std::string button;
};

struct SwitchSection {
    std::string title;
    std::vector<PrefToggle> switches;
};

class GeneralTab {
public:
    static constexpr double kPollInterval = 1.5;
    // The gaps offered, in points; the first reads "None".
    static constexpr std::array<int, 5> kGaps = {0, 4, 8, 12, 16};

    // `onChange` runs after any of the twelve switches changes.
    explicit GeneralTab(std::function<void()> onChange);
    ~GeneralTab();
    GeneralTab(const GeneralTab&) = delete;
    GeneralTab& operator=(const GeneralTab&) = delete;

    // The Permissions rows in order; the tiling row only where the desktop
    // has an edge tiling of its own that we can read.
    std::vector<StatusRow> statusRows() const;
    // A row's button. There is no settings pane to open for the first two on
    // this desktop, so they say what is missing (explanation()); the tiling
    // row turns the desktop's tiling off and reads it again.
    void fix(StatusRow::Kind kind);
    // What the last "Check Again" of the row found missing; empty before that,
    // and again once the condition holds.
    std::string explanation(StatusRow::Kind kind) const;

    // "Snapping", "Working side by side", "Motion & mouse".
    const std::vector<SwitchSection>& sections() const { return m_sections; }

    static std::string gapLabel(int gap);
    // The option the stored gap matches; none for a value we do not offer,
    // which is left as it is until the user picks one.
    std::optional<std::size_t> gapIndex() const;
    // Writes "gap"; runs no callback, the gap is read wherever it is used.
    void chooseGap(std::size_t index);

    bool launchAtLogin() const { return m_launchAtLogin; }
    // Asks the desktop, then shows what it did (off again when refused).
    // Runs no callback.
    void setLaunchAtLogin(bool on);

    // Reads the two permissions again; onStateChanged when either changed.
    void poll();
    // Polls every 1.5 s while the tab is on screen.
    void startPolling();
    void stopPolling();
    bool polling() const { return m_timer.has_value(); }

    // Told whenever something shown changed without the user's own action.
    std::function<void()> onStateChanged;

private:
    void changed();

    std::function<void()> m_onChange;
    std::vector<SwitchSection> m_sections;
    bool m_trusted = false;
    bool m_previews = false;
    bool m_launchAtLogin = false;
    bool m_tilingOn = false;
    std::string m_accessibilityExplanation;
    std::string m_captureExplanation;
    std::optional<platform::TimerId> m_timer;
};

} // namespace halvorin
