#pragma once

#include <QColor>
#include <QFont>

// macOS system fonts and colours (light appearance). macOS points are
// device-independent pixels, so font sizes are set in pixels to keep the
// layout's proportions on every platform.
namespace styles {

QFont systemFont(int points, QFont::Weight weight = QFont::Normal);

inline QColor labelColor() { return QColor(0, 0, 0, 217); }
inline QColor secondaryLabelColor() { return QColor(0, 0, 0, 128); }
inline QColor systemGreen() { return QColor(40, 205, 65); }
inline QColor systemRed() { return QColor(255, 59, 48); }
inline QColor systemOrange() { return QColor(255, 149, 0); }

} // namespace styles
