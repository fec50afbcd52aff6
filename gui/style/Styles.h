#pragma once

#include <QColor>
#include <QFont>

class QLabel;

// macOS system fonts and colours (light appearance). macOS points are
// device-independent pixels, so font sizes are set in pixels to keep the
// layout's proportions on every platform.
namespace styles {

// The system font at a size and weight. Each variant is built once; the application's own font
// is the 13-point control font, so that controls share a variant with the labels.
QFont systemFont(int points, QFont::Weight weight = QFont::Normal);
void useControlFont();

// A label's font and text colour: the label colour, or the secondary label colour.
void styleLabel(QLabel *label, int size, QFont::Weight weight = QFont::Normal, bool secondary = false);

inline QColor labelColor()
{
    return QColor(0, 0, 0, 217);
}
inline QColor secondaryLabelColor()
{
    return QColor(0, 0, 0, 128);
}
inline QColor systemGreen()
{
    return QColor(40, 205, 65);
}
inline QColor systemRed()
{
    return QColor(255, 59, 48);
}
inline QColor systemOrange()
{
    return QColor(255, 149, 0);
}

} // namespace styles
