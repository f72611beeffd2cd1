// Panels: borderless overlay windows of our own (previews, handles, the
// picker sheet) with a frame, a level, an alpha and a content view.
#pragma once

#include "core/Rect.h"
#include "platform/LayerAnimations.h"

#include <memory>

namespace halvorin::platform {

// Window levels, as the overlays use them.
namespace panelLevel {
inline constexpr int kNormal = 0;
inline constexpr int kSnapshot = 2;  // just below the floating level
inline constexpr int kFloating = 3;
} // namespace panelLevel

// What a panel shows. Backends subclass it (a Qt widget on X11, a record on
// the simulated desktop); logic only hands it around.
class View {
public:
    virtual ~View() = default;
};

class Panel {
public:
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

    virtual void setContentView(std::shared_ptr<View> view) = 0;
    virtual std::shared_ptr<View> contentView() const = 0;
    // The content view's own alpha, separate from the panel's.
    virtual void setContentAlpha(double alpha) = 0;
    virtual double contentAlpha() const = 0;
    // The content's layer, made on first request; null without a content view.
    virtual LayerAnimations* contentLayer() = 0;
};

} // namespace halvorin::platform
