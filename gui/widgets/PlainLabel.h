#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QTextLayout>
#include <memory>

// A plain-text label. QLabel lays its text out three times to find its sizes, which for text that
// does not wrap are all one size, and once more each time it paints. This lays one line of
// left-to-right text out once, measures it and paints it from that layout, and lays it out again
// only when the text or the font has changed. What QLabel sizes or draws otherwise (wrapping, a
// margin, an indent, a frame, a buddy, no text, selectable text, several lines, tabs, text that
// runs right to left, a style other than Fusion) it sizes or draws as QLabel does.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether text this wide is shown whole in the room there is, without cutting it: cutting treats
    // U+009C as the start of shorter variants and keeps the first, so such a text is always cut.
    static bool showsWhole(const QString &text, int width, int room) { return width <= room && !text.contains(QChar(0x9c)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool sizedByQLabel() const;
    bool isOneLeftToRightLine() const;
    QSize measured() const;
    QTextLine laidOutLine() const;

    struct Measured {
        QString text;
        QFont font;
        QMargins margins;
        QSize minimum;
        QSize size;
    };
    mutable Measured m_measured;
    mutable bool m_valid = false;
    // The text laid out as one line, with the text and font it was laid out for.
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable QString m_layoutText;
    mutable QFont m_layoutFont;
};
