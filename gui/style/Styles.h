#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

// The macOS system font and colours. macOS points are device-independent pixels, so font sizes
// are set in pixels to keep the layout's proportions on every platform.
namespace styles {

// The system font at a size and weight. Each variant is built once; the application's own font
// is the 13-point control font, so that controls share a variant with the labels.
QFont systemFont(int points, QFont::Weight weight = QFont::Normal);
void useControlFont();

// A label's font and text colour: the text colour, or the secondary text colour.
void styleLabel(QLabel *label, int size, QFont::Weight weight = QFont::Normal, bool secondary = false);
// The text colours of the window's styled labels again, from the application's palette as it is now.
void restyleLabels(QWidget *window);

// The colours, each derived from the palette, so that the window follows a light or a dark
// desktop. With the light palette they are the macOS colours of the light appearance; with a
// dark one, those of the dark appearance.
bool isDark(const QPalette &palette);
QColor textColour(const QPalette &palette); // the label colour: the window's text at 85 %
QColor secondaryTextColour(const QPalette &palette); // the window's text at 50 %
QColor selectionColour(const QPalette &palette); // the list's selection while it has the focus
QColor inactiveSelectionColour(const QPalette &palette); // the window's text at 10 %
QColor selectedTextColour(const QPalette &palette);
QColor selectedSecondaryTextColour(const QPalette &palette);
QColor successColour(const QPalette &palette); // green: the service runs
QColor failureColour(const QPalette &palette); // red: the service does not run
QColor warningColour(const QPalette &palette); // orange: starting, or the state is unknown

// The colour, or on a dark palette the colour lightened as far as needed to stand out from the
// background by the ratio: the colours of the dark appearance are made for the window's grey.
QColor readableOn(const QColor &colour, const QColor &background, const QPalette &palette, double ratio);

// The contrast of two opaque colours as the accessibility guidelines measure it: 1 to 21.
double contrast(const QColor &a, const QColor &b);

} // namespace styles
