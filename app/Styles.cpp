#include "app/Styles.h"

#include <QApplication>

namespace styles {

QFont systemFont(int points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

} // namespace styles
