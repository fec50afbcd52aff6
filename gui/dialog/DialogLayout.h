#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

// Where everything of a dialog goes, in the panel's top-left coordinates.
struct DialogLayout {
    struct Text {
        QString text;
        int size;
        bool semibold;
        QRect frame;
        bool scrolls = false; // taller than the measure's 1000 points: shown in a scrolling area
    };
    int height = 0; // H: 156 plus every stacked item's height and 12 after it
    QRect icon;
    QList<Text> texts;
    std::optional<QRect> input;
    std::optional<QRect> suggestion; // under the input: another way to the same end
    QRect ok;
    std::optional<QRect> cancel;

    static constexpr int width = 460;
    static DialogLayout compute(const QString &title, const QString &detail, const QString &question, bool cancel, bool hasInput,
        bool hasSuggestion = false);
    static constexpr int suggestionHeight = 22;
    static constexpr int measureHeight = 1000;
    // The measured height of a wrapping label: the text within 388 points and at most 1000, rounded
    // up, plus 10.
    static int labelHeight(const QString &text, int size, bool semibold);
    static QFont font(int size, bool semibold);
};
