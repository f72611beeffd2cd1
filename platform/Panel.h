// Panels: borderless overlay windows of our own (previews, handles, the
// picker sheet) with a frame, a level, an alpha and a content view.
#pragma once

#include "core/Rect.h"
#include "platform/Input.h"
#include "platform/LayerAnimations.h"

#include <functional>
#include <memory>

namespace halvorin::platform {

// Window levels, as the overlays use them.
namespace panelLevel {
inline constexpr int kNormal = 0;
inline constexpr int kSnapshot = 2; // just below the floating level
inline constexpr int kFloating = 3;
inline constexpr int kPopUp = 4; // above the floating level: a bar over the previews it shows
} // namespace panelLevel

// What a panel shows. Backends subclass it (a Qt widget on X11, a record on
// the simulated desktop); logic only hands it around.
class View {
public:
    virtual ~View() = default;
    // Views that draw from a model of the logic's draw again; the logic
    // calls this after it changed that model.
    virtual void setNeedsDisplay() {}
};

class Panel {
public:
    // Takes a key press delivered to the panel itself; true when it used it.
    using KeyHandler = std::function<bool(const InputEvent&)>;

    virtual ~Panel() = default;

    // AppKit coordinates, as screens use them.
    virtual void setFrame(const Rect& frame) = 0;
    virtual Rect frame() const = 0;
    virtual void setLevel(int level) = 0;
    virtual int level() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;
    // Clicks pass through to the windows below.
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    // Shown on every desktop and beside full-screen windows.
    virtual void setOnAllDesktops(bool all) = 0;

    // Shows the panel without activating the program.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Draws the content and hands it to the display, then calls `shown`, so
    // that the caller changes what lies beneath the panel only once the
    // content covers it. `shown` runs exactly once: at once when the panel
    // can be drawn now, else (from the main queue) when it has been drawn,
    // after a short bound, or when the panel goes away first.
    virtual void displayNow(std::function<void()> shown) {
        auto now = std::move(shown);
        if (now) now();
    }

    virtual void setContentView(std::shared_ptr<View> view) = 0;
    virtual std::shared_ptr<View> contentView() const = 0;
    // The content view's own alpha, separate from the panel's.
    virtual void setContentAlpha(double alpha) = 0;
    virtual double contentAlpha() const = 0;
    // The content's layer, made on first request; null without a content view.
    virtual LayerAnimations* contentLayer() = 0;

    // Keys reach a panel only when the desktop gives it the keyboard; most
    // panels have no handler and let every key go on.
    void setKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
    bool hasKeyHandler() const { return static_cast<bool>(m_keyHandler); }
    // A key down delivered to the panel: true when the handler used it, so
    // that it goes no further. The handler may replace itself meanwhile.
    bool keyDown(const InputEvent& event) {
        KeyHandler handler = m_keyHandler;
        return handler && handler(event);
    }

private:
    KeyHandler m_keyHandler;
};

} // namespace halvorin::platform
