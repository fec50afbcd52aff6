#pragma once

#include "gui/widgets/PlainLabel.h"

// A one-line plain-text label that ends a value too long for its width in "…" and then shows the
// whole value as its tool tip. A selectable one copies what is selected, with the part hidden
// behind the "…" when the selection reaches it.
class ElidingLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(const QString &value, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return m_value; }

    // Selection costs a text document per label, so it is set up when the label is first used.
    void setSelectable(bool selectable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void copy() const;
    void selectAll();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void elide();
    int valueWidth() const;
    void startSelecting();

    QString m_value;
    bool m_selectable = false;
    // The whole value's width in the font it was measured in: each relayout asks for it again.
    mutable QFont m_measuredFont;
    mutable int m_valueWidth = -1;
};
