#include "gui/style/Styles.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <cmath>

namespace styles {

namespace {

const char *const secondaryProperty = "secondaryText"; // set on the labels styleLabel styles

} // namespace

QFont systemFont(int points, QFont::Weight weight)
{
    // Kept to the end of the process: fonts must not be destroyed after the application.
    static auto &built = *new QHash<std::pair<int, int>, QFont>;
    const std::pair<int, int> key(points, int(weight));
    const auto found = built.constFind(key);
    if (found != built.constEnd())
        return *found;
    QFont font = QGuiApplication::font();
    font.setPixelSize(points);
    font.setWeight(weight);
    // As macOS draws text: unhinted, at the glyphs' own widths (and hinting every glyph costs time).
    font.setHintingPreference(QFont::PreferNoHinting);
    return *built.insert(key, font);
}

void useControlFont()
{
    QApplication::setFont(systemFont(13));
}

void styleLabel(QLabel *label, int size, QFont::Weight weight, bool secondary)
{
    label->setFont(systemFont(size, weight));
    label->setProperty(secondaryProperty, secondary);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary ? secondaryTextColour(palette) : textColour(palette));
    label->setPalette(palette);
}

void restyleLabels(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        const QVariant secondary = label->property(secondaryProperty);
        if (!secondary.isValid())
            continue;
        QPalette palette = label->palette();
        const QPalette desktop = QApplication::palette(label);
        palette.setColor(QPalette::WindowText, secondary.toBool() ? secondaryTextColour(desktop) : textColour(desktop));
        label->setPalette(palette);
    }
}

namespace {

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// A light colour or its dark variant, as the system colours come.
QColor byAppearance(const QPalette &palette, QColor light, QColor dark)
{
    return isDark(palette) ? dark : light;
}

double luminance(const QColor &colour)
{
    const auto channel = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor textColour(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 217);
}

QColor secondaryTextColour(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 128);
}

QColor selectionColour(const QPalette &palette)
{
    return byAppearance(palette, QColor(0, 100, 225), QColor(0, 88, 208));
}

QColor inactiveSelectionColour(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 26);
}

QColor selectedTextColour(const QPalette &palette)
{
    return palette.color(QPalette::HighlightedText);
}

QColor selectedSecondaryTextColour(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::HighlightedText), 217);
}

QColor successColour(const QPalette &palette)
{
    return byAppearance(palette, QColor(40, 205, 65), QColor(48, 209, 88));
}

QColor failureColour(const QPalette &palette)
{
    return byAppearance(palette, QColor(255, 59, 48), QColor(255, 69, 58));
}

QColor warningColour(const QPalette &palette)
{
    return byAppearance(palette, QColor(255, 149, 0), QColor(255, 159, 10));
}

QColor readableOn(const QColor &colour, const QColor &background, const QPalette &palette, double ratio)
{
    if (!isDark(palette))
        return colour;
    QColor lifted = colour;
    for (int step = 1; step <= 20 && contrast(lifted, background) < ratio; ++step) {
        const double towardWhite = step / 20.0;
        lifted.setRgbF(float(colour.redF() + (1 - colour.redF()) * towardWhite),
            float(colour.greenF() + (1 - colour.greenF()) * towardWhite),
            float(colour.blueF() + (1 - colour.blueF()) * towardWhite), colour.alphaF());
    }
    return lifted;
}

double contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

} // namespace styles
