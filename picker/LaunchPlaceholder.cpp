// The launch placeholder panel.
#include "picker/LaunchPlaceholder.h"

#include "engine/Display.h"
#include "engine/PanelFades.h"
#include "picker/PickerViews.h"
#include "platform/Platform.h"

namespace halvorin {

LaunchPlaceholder::LaunchPlaceholder(const Rect& area, PickerImageRef icon, const std::string& name)
    : m_look(std::make_shared<LaunchPlaceholderLook>()), m_panel(platform::current().makePanel()) {
    m_look->icon = std::move(icon);
    m_look->label = "Opening " + name + "\u2026";
    m_panel->setFrame(Display::flip(area).insetBy(kInset, kInset));
    m_panel->setLevel(platform::panelLevel::kFloating);
    m_panel->setIgnoresMouseEvents(true);
    // Not beside full-screen windows: nothing is launched into one.
    m_panel->setOnAllDesktops(false);
    m_view = PickerViews::current().makePlaceholderView(m_look);
    m_panel->setContentView(m_view);
    PanelFades::fadeIn(*m_panel, 0, kFadeDuration);
}

void LaunchPlaceholder::changed() {
    if (m_view) m_view->setNeedsDisplay();
}

void LaunchPlaceholder::fail() {
    m_look->spinning = false;
    m_look->label = std::string(kFailureText);
    changed();
    platform::mainQueue().after(kFailureHold, [self = shared_from_this()] { self->close(); });
}

void LaunchPlaceholder::close() {
    // The fade's completion lives in the panel's own layer, so it holds the
    // panel weakly; a timer on the main queue keeps the panel until the
    // fade is over, however soon the placeholder itself goes.
    std::weak_ptr<platform::Panel> weak = m_panel;
    PanelFades::fadeOut(*m_panel, kFadeDuration, [weak] {
        if (auto panel = weak.lock()) panel->orderOut();
    });
    platform::mainQueue().after(kFadeDuration + kFadeDuration, [panel = m_panel] { panel->orderOut(); });
}

} // namespace halvorin
