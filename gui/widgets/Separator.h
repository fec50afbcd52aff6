#pragma once

#include <QWidget>

// A horizontal sunken line across its width, as a sunken QFrame::HLine draws it: a row of the
// palette's dark colour over one of its light colour. It fills two rows rather than stroking two
// polylines, which cost a tenth of a window's painting.
class Separator : public QWidget {
    Q_OBJECT
public:
    explicit Separator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(-1, 3); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
