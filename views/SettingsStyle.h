// The settings window's type and colours: captions, secondary text and the
// status marks, taken from the desktop's palette and font.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace halvorin::views::settings {

inline constexpr int kMarkSize = 18;

// The type sizes of the settings and welcome windows, in points at a body
// size of 13; scaledFont() keeps their ratio to the desktop's own font.
inline constexpr double kBody = 13;
inline constexpr double kCallout = 12;
inline constexpr double kHeadline = 13;
inline constexpr double kTitle3 = 15;
inline constexpr double kTitle2 = 17;
inline constexpr double kTitle = 22;
inline constexpr double kLargeTitle = 26;
QFont scaledFont(const QFont& base, double size, QFont::Weight weight = QFont::Normal);
// The caption font: the desktop's font a step smaller.
QFont captionFont(const QFont& base);
// Text in the secondary colour: the window text at a little over half strength.
QColor secondaryColor(const QPalette& palette);
// `text` for a widget that reads "&" as the mark of a keyboard mnemonic (a
// group box, a check box, a label with a buddy): shown as it stands.
inline QString literal(QString text) { return text.replace('&', QStringLiteral("&&")); }
// A caption line in the secondary colour that wraps within its column.
QLabel* captionLabel(const QString& text, QWidget* parent = nullptr);
// The status marks' colours.
inline QColor green() { return QColor(0x34, 0xc7, 0x59); }
inline QColor orange() { return QColor(0xff, 0x95, 0x00); }
// What deletes something.
inline QColor red() { return QColor(0xff, 0x3b, 0x30); }

} // namespace halvorin::views::settings
