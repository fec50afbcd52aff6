#include "gui/dialog/DialogLayout.h"

#include "gui/dialog/DialogText.h"
#include "gui/style/Styles.h"

#include <algorithm>
#include <cmath>

namespace {

// The layout is stated bottom-up, as AppKit measures; Qt counts from the top.
QRect fromBottomLeft(int height, int x, int y, int w, int h)
{
    return QRect(x, height - y - h, w, h);
}

} // namespace

QFont DialogLayout::font(int size, bool semibold)
{
    return styles::systemFont(size, semibold ? QFont::DemiBold : QFont::Normal);
}

int DialogLayout::labelHeight(const QString &text, int size, bool semibold)
{
    const qreal measured = DialogText::measure(text, font(size, semibold), 396 - 2 * DialogText::marginX);
    return int(std::ceil(std::min<qreal>(measured, measureHeight))) + 2 * DialogText::marginY;
}

DialogLayout DialogLayout::compute(
    const QString &title, const QString &detail, const QString &question, bool withCancel, bool hasInput, bool hasSuggestion)
{
    DialogLayout layout;
    struct Item {
        int height;
        int text; // index into texts, -1 for the input field, -2 for the suggestion
    };
    QList<Item> stacked;
    const struct {
        const QString &text;
        int size;
        bool semibold;
    } candidates[] = { { title, 15, true }, { detail, 12, false }, { question, 15, true } };
    for (const auto &candidate : candidates) {
        if (candidate.text.isEmpty())
            continue;
        const int h = labelHeight(candidate.text, candidate.size, candidate.semibold);
        const bool scrolls
            = DialogText::measure(candidate.text, font(candidate.size, candidate.semibold), 396 - 2 * DialogText::marginX)
            > measureHeight;
        layout.texts.append({ candidate.text, candidate.size, candidate.semibold, QRect(32, 0, 396, h), scrolls });
        stacked.append({ h, int(layout.texts.size()) - 1 });
    }
    if (hasInput)
        stacked.append({ 26, -1 });
    if (hasSuggestion)
        stacked.append({ suggestionHeight, -2 });

    int H = 156;
    for (const Item &item : stacked)
        H += item.height + 12;
    layout.height = H;
    layout.icon = fromBottomLeft(H, 198, H - 24 - 64, 64, 64);

    int y = H - 24 - 80;
    for (const Item &item : stacked) {
        y -= item.height;
        if (item.text >= 0)
            layout.texts[item.text].frame = fromBottomLeft(H, 32, y, 396, item.height);
        else if (item.text == -1)
            layout.input = fromBottomLeft(H, 48, y, 364, 26);
        else
            layout.suggestion = fromBottomLeft(H, 48, y, 364, suggestionHeight);
        y -= 12;
    }

    layout.ok = fromBottomLeft(H, withCancel ? 138 : 186, 20, 88, 32);
    if (withCancel)
        layout.cancel = fromBottomLeft(H, 234, 20, 88, 32);
    return layout;
}
