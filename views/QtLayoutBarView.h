// The layout bar painted on the desktop: a rounded strip with one tile per
// layout template, each showing the template's slots, the hovered slot in
// the accent colour, and the template's name under its tile.
#pragma once

#include "manipulation/OverlayViews.h"
#include "platform/qt/QtView.h"
#include "views/Motion.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace halvorin::views {

// The strip's look.
inline constexpr double kBarCornerRadius = 16;
inline constexpr double kBarBorderAlpha = 0.14;
// The window colour shows through this much where a compositor blends it.
inline constexpr double kBarBackgroundAlpha = 0.9;
inline constexpr double kTileCornerRadius = 7;
inline constexpr double kCellCornerRadius = 4;
inline constexpr double kNamePixelSize = 10;
// A cell eases into or out of the highlight over this long.
inline constexpr double kHighlightDuration = 0.1;

// The region the bar covers in a view of `size`: its rounded strip.
QRegion layoutBarShape(QSize size);

class LayoutBarWidget final : public QWidget {
public:
    explicit LayoutBarWidget(std::shared_ptr<const LayoutBarModel> model);

    // The model changed: cells that gain or lose the highlight ease over.
    void modelChanged();
    // Ends every easing at once, as it will end.
    void settle();
    // Without a compositor the strip is drawn opaque on a window shaped to it.
    void setOutlined(bool outlined);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double now() const;
    // The highlight of each template's cells: 0 plain, 1 in the accent colour.
    std::vector<std::vector<Tween>> m_highlight;
    std::shared_ptr<const LayoutBarModel> m_model;
    QElapsedTimer m_clock;
    QTimer m_frames;
    bool m_outlined = false;
};

class QtLayoutBarView final : public qt::QtView {
public:
    explicit QtLayoutBarView(std::shared_ptr<const LayoutBarModel> model)
        : QtView(new LayoutBarWidget(std::move(model))) {}
    void setNeedsDisplay() override {
        if (auto* w = static_cast<LayoutBarWidget*>(widget())) w->modelChanged();
    }
    QRegion outlineShape(QSize size) const override { return layoutBarShape(size); }
    void setOutlined(bool outlined) override {
        if (auto* w = static_cast<LayoutBarWidget*>(widget())) w->setOutlined(outlined);
    }
};

} // namespace halvorin::views
