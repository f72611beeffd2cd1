// The General tab's state and actions.
#include "settings/GeneralTab.h"

#include "engine/MacTiling.h"
#include "engine/Prefs.h"
#include "engine/Shortcuts.h"
#include "picker/WindowCapture.h"
#include "platform/Platform.h"
#include "settings/PermissionTexts.h"

#include <cmath>

namespace halvorin {

namespace {

// Caches the permission, login and tiling states in members, which the constructor, fix(),
// setLaunchAtLogin() and poll() read afresh from the platform. The last three report through
// changed() to onStateChanged, poll() only when something differs. A flipped switch takes another
// path: its PrefToggle writes the setting and then runs the callback given to the constructor. The
// gap is not cached; gapIndex() and chooseGap() go straight to the stored defaults.
bool trusted() { return platform::accessibility().isProcessTrusted(false); }
bool tilingAvailable() { return platform::current().systemTiling().available(); }

// Names the desktop's own setting for less motion, where it has one.
std::string animateDetail() {
    // Read while the constructor builds the sections, so the text stays as it was then for the
    // life of the tab.
    const std::string setting = platform::workspace().reduceMotionSetting();
    if (setting.empty()) return "Windows glide into place.";
    return "Windows glide into place. " + setting + " is always respected.";
}

PrefToggle toggle(std::string_view key, std::string title, std::string detail, const std::function<void()>& onChange) {
    return PrefToggle{std::move(title), std::move(detail), std::string(key), onChange};
}

} // namespace

GeneralTab::GeneralTab(std::function<void()> onChange)
    : m_onChange(std::move(onChange)), m_trusted(trusted()), m_previews(CapturePermission::preflight()),
      m_launchAtLogin(platform::current().loginItem().enabled()), m_tilingOn(MacTiling::edgeDragOn()) {
    namespace k = Prefs::key;
    // The rows call the tab's callback through the tab, so that a row copied
    // by the view still reaches it.
    const std::function<void()> call = [this] {
        // The closure holds a bare pointer to the tab, so a copied row must not be flipped after
        // the tab is gone.
        if (m_onChange) m_onChange();
    };
    // Key names come from the shortcuts, so that every text names keys alike.
    const auto& halves = Shortcuts::defaultActions();
    // This mask only feeds the title of the last row; changing it here changes the text, not the
    // keys that start a drag.
    constexpr std::uint64_t dragKeys = modifier::kControl | modifier::kCommand;
    m_sections = {
        {"Snapping",
         {toggle(k::kDragSnap, "Drag to screen edges to snap",
                 "Edges for halves, corners for quarters, top for maximise.", call),
          toggle(k::kLayoutBar, "Layout bar at the top centre",
                 "Drag a window to the top middle for 60/40, thirds, grid and more.", call),
          toggle(k::kPickerAfterDrag, "Window picker after a drag snap",
                 "Fill the other side by choosing from your windows.", call),
          toggle(k::kPickerAfterKeyboard, "Window picker after a keyboard snap",
                 "Same, after " + halves.at(WindowAction::leftHalf).display() + " / " +
                     halves.at(WindowAction::rightHalf).display() + ".",
                 call),
          toggle(k::kRestoreSizeOnDragOut, "Restore size when dragging out",
                 "A snapped window gets its old size back when you pull it away.", call)}},
        {"Working side by side",
         {toggle(k::kSnapGroups, "Snap groups",
                 "Windows tiled together come forward, minimise and move displays together.", call),
          toggle(k::kDividerHandle, "Divider handle",
                 "Hover the border between grouped windows: drag, double-click for 50/50, ⇄ to swap.", call),
          toggle(k::kLinkedResize, "Resize neighbours together",
                 "Dragging a shared edge resizes the window next to it too.", call),
          toggle(k::kDoubleTapControl,
                 "Double-tap " + std::string(modifierName(modifier::kControl)) + " to switch this side",
                 "Opens the picker over the focused window.", call),
          toggle(k::kSwitchButton, "⇄ Switch button on snapped windows",
                 "Appears when you hover the top of a snapped window.", call)}},
        {"Motion & mouse",
         {toggle(k::kAnimate, "Animate windows", animateDetail(), call),
          toggle(k::kModifierDrag,
                 keysText(dragKeys, "drag") + " to move, " + keysText(dragKeys, "right-drag") + " to resize",
                 "Grab a window anywhere, not just its title bar.", call)}},
    };
}

// The timer's callback holds this tab's pointer, so the timer must be cancelled before the members
// go.
GeneralTab::~GeneralTab() { stopPolling(); }

std::vector<StatusRow> GeneralTab::statusRows() const {
    std::vector<StatusRow> rows;
    // What each needs on this desktop; the button reads it again and says
    // what is missing, as there is nothing to grant.
    rows.push_back({StatusRow::Kind::accessibility, "Window manager", m_trusted,
                    "Required to move other apps' windows: one that follows the EWMH rules.", "Check Again"});
    rows.push_back({StatusRow::Kind::screenRecording, "Window pictures", m_previews,
                    "Optional: live previews in the window picker, through the X server's Composite extension.",
                    "Check Again"});
    // Availability is asked at each call, while m_tilingOn is the cached state from the
    // constructor or the last fix().
    if (tilingAvailable()) {
        const std::string desktop = MacTiling::desktopName();
        // The title states the wanted condition, so the flag is inverted: tiling on gives ok =
        // false, which brings up the button.
        rows.push_back({StatusRow::Kind::systemTiling, desktop + " window tiling is off", !m_tilingOn,
                        m_tilingOn ? desktop + " also tiles windows dragged to screen edges, so it fights Halvorin "
                                               "over the same drag."
                                   : std::string("Edge drags are left to Halvorin."),
                        "Turn Off"});
    }
    return rows;
}

// Each case reads the state again after acting, so the row shows the real outcome and not the
// hoped-for one. changed() runs even when the flag is the same as before, because the explanation
// may be new.
void GeneralTab::fix(StatusRow::Kind kind) {
    switch (kind) {
    case StatusRow::Kind::accessibility:
        m_trusted = trusted();
        m_accessibilityExplanation = m_trusted ? std::string() : PermissionTexts::missingWindowManager();
        break;
    case StatusRow::Kind::screenRecording:
        CapturePermission::request();
        m_previews = CapturePermission::preflight();
        m_captureExplanation = m_previews ? std::string() : PermissionTexts::missingCapture();
        break;
    case StatusRow::Kind::systemTiling:
        MacTiling::turnOff();
        m_tilingOn = MacTiling::edgeDragOn();
        break;
    }
    changed();
}

// poll() updates the flags but leaves the stored texts alone. Testing the flag here hides an
// explanation as soon as its condition holds.
std::string GeneralTab::explanation(StatusRow::Kind kind) const {
    switch (kind) {
    case StatusRow::Kind::accessibility: return m_trusted ? std::string() : m_accessibilityExplanation;
    case StatusRow::Kind::screenRecording: return m_previews ? std::string() : m_captureExplanation;
    case StatusRow::Kind::systemTiling: return {};
    }
    // Every enumerator returns above; this is reached only by a value outside the enumeration.
    return {};
}

std::string GeneralTab::gapLabel(int gap) { return gap == 0 ? std::string("None") : std::to_string(gap) + " pt"; }

std::optional<std::size_t> GeneralTab::gapIndex() const {
    auto& defaults = platform::defaults();
    // An absent value counts as 0, which selects the first option, "None".
    const double gap = defaults.object(Prefs::key::kGap) ? defaults.doubleForKey(Prefs::key::kGap) : 0;
    // The stored value is a double, so it is compared with a tiny tolerance. A stored 8 gives
    // index 2; a stored 10 matches nothing and gives no index.
    for (std::size_t i = 0; i < kGaps.size(); ++i)
        if (std::fabs(gap - kGaps[i]) < 1e-9) return i;
    return std::nullopt;
}

void GeneralTab::chooseGap(std::size_t index) {
    // Valid indexes are 0 to 4, and 3 stores a gap of 12. Anything larger leaves the stored gap as
    // it is.
    if (index >= kGaps.size()) return;
    platform::defaults().set(Prefs::key::kGap, kGaps[index]);
}

void GeneralTab::setLaunchAtLogin(bool on) {
    auto& item = platform::current().loginItem();
    item.setEnabled(on);
    m_launchAtLogin = item.enabled();
    // The switch shows the real state, also when it is not what was asked.
    changed();
}

void GeneralTab::poll() {
    const bool nowTrusted = trusted();
    const bool nowPreviews = CapturePermission::preflight();
    // Returning here keeps the view from being told every 1.5 seconds that nothing happened.
    // Otherwise both flags are stored before changed(), so the listener sees the new pair
    // together.
    if (nowTrusted == m_trusted && nowPreviews == m_previews) return;
    m_trusted = nowTrusted;
    m_previews = nowPreviews;
    changed();
}

void GeneralTab::startPolling() {
    // A second timer would overwrite the first one's id, and the first could then no longer be
    // cancelled.
    if (m_timer) return;
    m_timer = platform::mainQueue().every(kPollInterval, [this] { poll(); });
}

void GeneralTab::stopPolling() {
    if (!m_timer) return;
    // The destructor also comes through here, possibly with no platform installed; then there is
    // no queue to ask and only the id is dropped.
    if (platform::isInstalled()) platform::mainQueue().cancel(*m_timer);
    m_timer.reset();
}

void GeneralTab::changed() {
    // Calling an empty std::function throws, so a tab without a listener is tested for first.
    if (onStateChanged) onStateChanged();
}

} // namespace halvorin
