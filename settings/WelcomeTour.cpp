// The welcome tour's steps, cards and polling.
#include "settings/WelcomeTour.h"

#include "engine/MacTiling.h"
#include "engine/Shortcuts.h"
#include "picker/WindowCapture.h"
#include "platform/Platform.h"
#include "settings/PermissionTexts.h"

namespace halvorin {

namespace {

bool trusted() { return platform::accessibility().isProcessTrusted(false); }
// The desktop tiles windows dragged to an edge itself, in a way we can read.
bool desktopTiles() { return platform::current().systemTiling().available(); }

} // namespace

WelcomeTour::WelcomeTour(std::function<void()> close)
    : m_close(std::move(close)), m_trusted(trusted()), m_previews(CapturePermission::preflight()),
      m_tilingOn(MacTiling::edgeDragOn()) {}

WelcomeTour::~WelcomeTour() { stopPolling(); }

std::string WelcomeTour::primaryTitle() const { return m_step == kSteps - 1 ? "Start Using Halvorin" : "Continue"; }

bool WelcomeTour::primaryEnabled() const { return m_step != 1 || m_trusted; }

void WelcomeTour::pressPrimary() {
    if (!primaryEnabled()) return;
    if (m_step == kSteps - 1) {
        // The window may go with it: nothing of this object is used after.
        if (m_close) m_close();
        return;
    }
    go(m_step + 1);
}

void WelcomeTour::pressBack() {
    if (backShown()) go(m_step - 1);
}

void WelcomeTour::go(int step) {
    const int from = m_step;
    m_step = step;
    if (onStepChanged) onStepChanged(from, step);
    if (step == 1) permissionsAppeared();
}

std::string WelcomeTour::permissionsTitle() const { return desktopTiles() ? "Set up" : "Two permissions"; }

std::vector<PermissionCard> WelcomeTour::cards() const {
    using Kind = PermissionCard::Kind;
    std::vector<PermissionCard> out;
    // What each needs on this desktop; nothing is granted here, so the
    // button reads it again and says what is missing.
    out.push_back({Kind::accessibility, "hand.raised.fill", "Window manager (required)",
                   "Lets Halvorin move and resize other apps' windows.", m_trusted, "Found", "Check Again"});
    out.push_back({Kind::screenRecording, "rectangle.on.rectangle", "Window pictures (optional)",
                   "Shows live window previews in the picker, through the X server's Composite extension. Without "
                   "them you'll see app icons.",
                   m_previews, "Available", "Check Again"});
    if (desktopTiles()) {
        const std::string desktop = MacTiling::desktopName();
        out.push_back(
            {Kind::systemTiling, "rectangle.split.2x2", desktop + " window tiling (recommended off)",
             desktop + " also tiles windows dragged to a screen edge, which fights Halvorin over the same drag.",
             !m_tilingOn, "Off", "Turn Off"});
    }
    return out;
}

void WelcomeTour::grant(PermissionCard::Kind kind) {
    switch (kind) {
    case PermissionCard::Kind::accessibility:
        m_trusted = platform::accessibility().isProcessTrusted(true);
        m_accessibilityExplanation = m_trusted ? std::string() : PermissionTexts::missingWindowManager();
        break;
    case PermissionCard::Kind::screenRecording:
        CapturePermission::request();
        m_previews = CapturePermission::preflight();
        m_captureExplanation = m_previews ? std::string() : PermissionTexts::missingCapture();
        break;
    case PermissionCard::Kind::systemTiling:
        MacTiling::turnOff();
        m_tilingOn = MacTiling::edgeDragOn();
        break;
    }
    changed();
}

std::string WelcomeTour::explanation(PermissionCard::Kind kind) const {
    switch (kind) {
    case PermissionCard::Kind::accessibility: return m_trusted ? std::string() : m_accessibilityExplanation;
    case PermissionCard::Kind::screenRecording: return m_previews ? std::string() : m_captureExplanation;
    case PermissionCard::Kind::systemTiling: return {};
    }
    return {};
}

const std::vector<Tip>& WelcomeTour::tips() {
    using namespace modifier;
    static const std::vector<Tip> tips = {
        {"arrow.left.to.line", "Drag a window to a screen edge", "It snaps, and the picker fills the other side."},
        {"rectangle.3.group", "Drag to the top centre", "Pick a layout: 60/40, thirds, grid…"},
        {"control", "Double-tap " + std::string(modifierName(kControl)), "Swap the app on the side you're in."},
        {"arrow.left.and.right", "Hover the border between windows",
         "Drag to resize both, double-click for 50/50, ⇄ to swap."},
        {"keyboard", modifiersText(kControl | kOption) + " + ← → ↑ ↓",
         "Snap from the keyboard. " + Shortcuts::undoDefault().display() + " undoes any move."},
    };
    return tips;
}

void WelcomeTour::appeared() {
    if (m_visible) return;
    m_visible = true;
    // Read at once, then every second: a permission granted while the
    // window was away shows as soon as it is back.
    poll();
    if (!m_timer) m_timer = platform::mainQueue().every(kPollInterval, [this] { poll(); });
    if (m_step == 1) permissionsAppeared();
}

void WelcomeTour::disappeared() {
    m_visible = false;
    stopPolling();
}

void WelcomeTour::poll() {
    const bool nowTrusted = trusted();
    const bool nowPreviews = CapturePermission::preflight();
    const bool nowTilingOn = MacTiling::edgeDragOn();
    if (nowTrusted == m_trusted && nowPreviews == m_previews && nowTilingOn == m_tilingOn) return;
    const bool previewsGranted = nowPreviews && !m_previews;
    m_trusted = nowTrusted;
    m_previews = nowPreviews;
    m_tilingOn = nowTilingOn;
    // The Screen Recording card readies the capture as soon as it is allowed.
    if (previewsGranted && m_visible && m_step == 1) CaptureWarmUp::run();
    changed();
}

void WelcomeTour::permissionsAppeared() {
    if (!m_visible) return;
    CaptureWarmUp::run();
    // Seeing the tiling card is the offer: the alert at a later launch is not made.
    if (desktopTiles()) platform::defaults().set(MacTiling::kAskedKey, true);
}

void WelcomeTour::changed() {
    if (onStateChanged) onStateChanged();
}

void WelcomeTour::stopPolling() {
    if (!m_timer) return;
    if (platform::isInstalled()) platform::mainQueue().cancel(*m_timer);
    m_timer.reset();
}

} // namespace halvorin
