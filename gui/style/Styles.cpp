#include "gui/style/Styles.h"

#include <QApplication>
#include <QHash>
#include <QLabel>

namespace styles {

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
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary ? secondaryLabelColor() : labelColor());
    label->setPalette(palette);
}

} // namespace styles
