#pragma once

#include <QLabel>

// One of the dialog's centred texts: plain text that wraps at word boundaries, and inside a run
// with no break point where it must, so that nothing is cut off at the label's edges.
class DialogText : public QLabel {
    Q_OBJECT
public:
    static constexpr int marginX = 4; // the text is laid out 388 wide inside the 396-wide label
    static constexpr int marginY = 5; // and measured plus 10

    DialogText(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // The height of the text laid out within the width, line by line with the font's leading.
    static qreal measure(const QString &text, const QFont &font, qreal width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
