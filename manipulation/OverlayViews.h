// What the drag-snap overlays draw: plain models of the zone preview and the
// ghost, and the factory that makes the views drawing them.
#pragma once

#include "core/Rect.h"
#include "platform/Panel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

class HandleView;

// Colours by their role, resolved by the view when it draws, so that they
// follow the desktop's palette (light or dark) at that moment.
enum class SemanticColor { accent, label, secondaryLabel };

struct ColorRef {
    SemanticColor color = SemanticColor::label;
    double alpha = 1;
    friend bool operator==(const ColorRef&, const ColorRef&) = default;
};

enum class FontWeight { light, regular, medium };

// The zone preview: a card with rounded corners filled with a diagonal
// gradient of the accent colour and outlined in it.
struct ZoneLook {
    double cornerRadius = 16;
    ColorRef gradientFrom{SemanticColor::accent, 0.34};
    ColorRef gradientTo{SemanticColor::accent, 0.14};
    // In the unit square with y up: from the top-left to the bottom-right corner.
    Point gradientStart{0, 1};
    Point gradientEnd{1, 0};
    double borderWidth = 2;
    ColorRef border{SemanticColor::accent, 0.9};
};

// A dashed rounded-rectangle outline in the view's own coordinates, as the
// ghost draws it. The overlay sets it for each ghost rectangle.
struct ShapeLayer {
    Rect frame;
    Rect path;
    double cornerRadius = 0;
    double lineWidth = 2;
    // Painted and skipped lengths in points, repeating.
    std::vector<double> lineDashPattern{10, 7};
    ColorRef fill{SemanticColor::label, 0.04};
    ColorRef stroke{SemanticColor::label, 0.45};
};

// The ghost over the complementary side: the outline, and centred in the
// view a symbol above an invitation to pick a window.
struct GhostLook {
    ShapeLayer outline;
    std::string symbol = "square.grid.2x2";
    double symbolPointSize = 30;
    FontWeight symbolWeight = FontWeight::light;
    std::string label = "Choose a window for this side";
    double labelPointSize = 15;
    FontWeight labelWeight = FontWeight::medium;
    ColorRef captionColor{SemanticColor::secondaryLabel, 1};
    double spacing = 10; // between the symbol and the label
};

// The switch pill: a capsule of the window background outlined in the
// accent colour, holding a symbol beside its label, that fills its panel.
// Assistive technologies see a button with the accessibility label and help
// that a press acts on.
struct SwitchPillLook {
    std::string symbol = "rectangle.2.swap";
    std::string label = "Switch";
    double pointSize = 12; // semibold, for the symbol and the label
    double spacing = 6;    // between them
    ColorRef stroke{SemanticColor::accent, 0.7};
    double strokeWidth = 1.5;
    std::string accessibilityLabel = "Switch this side";
    std::string accessibilityHelp = "Choose another window to take this window's place";
};

// A slot of a layout template: indexes into LayoutTemplate::all() and its slots.
struct LayoutSlot {
    int templateIndex = 0;
    int slot = 0;
    friend bool operator==(const LayoutSlot&, const LayoutSlot&) = default;
};

// What the layout bar's view draws: the templates' tiles and the
// highlighted slot, if any. The bar asks the view to draw again whenever
// the highlight changes.
struct LayoutBarModel {
    std::optional<LayoutSlot> hovered;
};

// Makes the overlays' content views. The views keep the look they are given
// and draw it as it is whenever they draw; after changing a look, the
// overlay calls the view's setNeedsDisplay(). This default makes plain
// views that draw nothing (the simulated desktop's); the desktop program
// installs one that paints.
class OverlayViews {
public:
    virtual ~OverlayViews() = default;

    virtual std::shared_ptr<platform::View> makeZoneView(std::shared_ptr<const ZoneLook> look);
    virtual std::shared_ptr<platform::View> makeGhostView(std::shared_ptr<const GhostLook> look);
    // The pill calls `press` when clicked (the first click on it counts,
    // though its panel is never active) or pressed by an assistive
    // technology, and `drag` instead once the pointer moves away with the
    // button still down; it shows the pointing hand.
    virtual std::shared_ptr<platform::View> makeSwitchPillView(std::shared_ptr<const SwitchPillLook> look,
                                                               std::function<void()> press, std::function<void()> drag);
    virtual std::shared_ptr<platform::View> makeLayoutBarView(std::shared_ptr<const LayoutBarModel> model);
    // The divider handle: draws from the handle's model and hands pointer
    // events and an assistive technology's press to its gestures.
    virtual std::shared_ptr<platform::View> makeDividerHandleView(std::shared_ptr<HandleView> handle);

    // The installed factory, else the plain one.
    static OverlayViews& current();
    // Overlays made from now on use `views`; null goes back to the plain one.
    static void install(std::shared_ptr<OverlayViews> views);
};

// A plain view: the look it was made for, and how often it was asked to draw again.
class PlainOverlayView final : public platform::View {
public:
    explicit PlainOverlayView(std::shared_ptr<const ZoneLook> look) : zone(std::move(look)) {}
    explicit PlainOverlayView(std::shared_ptr<const GhostLook> look) : ghost(std::move(look)) {}
    PlainOverlayView(std::shared_ptr<const SwitchPillLook> look, std::function<void()> pressed,
                     std::function<void()> dragged)
        : pill(std::move(look)), press(std::move(pressed)), drag(std::move(dragged)) {}
    explicit PlainOverlayView(std::shared_ptr<const LayoutBarModel> model) : layoutBar(std::move(model)) {}
    explicit PlainOverlayView(std::shared_ptr<HandleView> handle) : dividerHandle(std::move(handle)) {}

    void setNeedsDisplay() override { ++displayRequests; }

    std::shared_ptr<const ZoneLook> zone;            // set for a zone preview
    std::shared_ptr<const GhostLook> ghost;          // set for a ghost
    std::shared_ptr<const SwitchPillLook> pill;      // set for a switch pill
    std::function<void()> press;                     // the pill's press: a click on it
    std::function<void()> drag;                      // a press on the pill that moves away
    std::shared_ptr<const LayoutBarModel> layoutBar; // set for the layout bar
    std::shared_ptr<HandleView> dividerHandle;       // set for the divider handle
    int displayRequests = 0;
};

} // namespace halvorin
