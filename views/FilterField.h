// The picker's drawn search field: a magnifying glass, the query or its placeholder, and a blinking caret.
#pragma once

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QSizeF>

#include <string>

class QPainter;

namespace halvorin::views {

// Rebuilt by the header on every redraw from the model's query, the time of
// its last edit and the select-all flag. It draws; it holds no state.
class FilterField {
public:
    static constexpr double kMinWidth = 190;
    static constexpr double kCornerRadius = 8;
    // The focus ring lies this far outside the field.
    static constexpr double kRingOutset = 2;

    FilterField(std::string query, double lastEdit, bool allSelected)
        : m_query(std::move(query)), m_lastEdit(lastEdit), m_allSelected(allSelected) {}

    // At least kMinWidth, and as wide as its content wants, so it grows with the query.
    QSizeF idealSize(const QFont& base) const;
    // `tick` is the wall-clock time (seconds since 1970) of the caret's last
    // tick, which decides whether the caret shows.
    void paint(QPainter& painter, const QRectF& frame, const QPalette& palette, const QFont& base, double tick) const;

    // The caret's opacity at a tick.
    double caretOpacity(double tick) const;

private:
    QFont font(const QFont& base) const;
    double runWidth(const QFont& font) const;

    std::string m_query;
    double m_lastEdit;
    bool m_allSelected;
};

} // namespace halvorin::views
