#include "gui/dialog/Dialog.h"

#include "gui/dialog/DialogText.h"
#include "gui/dialog/Dialogs.h"
#include "gui/dialog/IconFile.h"
#include "gui/style/Styles.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// A text taller than its frame scrolls inside it, laid out at the width the scroll bar leaves.
void placeScrolling(DialogText *label, const QRect &frame, QWidget *panel)
{
    auto *area = new QScrollArea(panel);
    area->setObjectName(QStringLiteral("dialogTextArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    area->setGeometry(frame);
    const int width = frame.width() - area->verticalScrollBar()->sizeHint().width();
    label->setAutoFillBackground(false);
    label->resize(width, label->heightForWidth(width));
    area->setWidget(label);
}

} // namespace

DialogPanel::DialogPanel(
    const DialogLayout &layout, const QString &iconPath, QLineEdit *input, QWidget *parent, const QString &suggestion)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("dialogPanel"));
    setFixedSize(DialogLayout::width, layout.height);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("dialogIcon"));
    icon->setGeometry(layout.icon);
    icon->setAlignment(Qt::AlignCenter);
    const QImage image = readIconFile(iconPath, layout.icon.size()); // read now, when a dialog first needs it
    if (!image.isNull()) // a missing icon leaves the area empty
        icon->setPixmap(QPixmap::fromImage(image.scaled(layout.icon.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    for (const DialogLayout::Text &text : layout.texts) {
        auto *label = new DialogText(text.text, DialogLayout::font(text.size, text.semibold));
        QPalette palette = label->palette();
        palette.setColor(
            QPalette::WindowText, text.size == 12 ? styles::secondaryTextColour(palette) : styles::textColour(palette));
        label->setPalette(palette);
        if (text.scrolls)
            placeScrolling(label, text.frame, this);
        else {
            label->setParent(this);
            label->setGeometry(text.frame);
        }
    }

    if (input && layout.input) {
        input->setParent(this);
        input->setGeometry(*layout.input);
        input->show();
        input->setFocus();
    }

    if (layout.suggestion && !suggestion.isEmpty()) {
        m_suggestion = new QPushButton(suggestion, this);
        m_suggestion->setObjectName(QStringLiteral("dialogSuggestion"));
        m_suggestion->setFlat(true);
        m_suggestion->setAutoDefault(false);
        m_suggestion->setCursor(Qt::PointingHandCursor);
        m_suggestion->setFont(styles::systemFont(12));
        QPalette palette = m_suggestion->palette();
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link)); // reads as a link, not as a third button
        m_suggestion->setPalette(palette);
        const int width = std::min(layout.suggestion->width(), m_suggestion->sizeHint().width());
        m_suggestion->setGeometry(QRect(layout.suggestion->x() + (layout.suggestion->width() - width) / 2, layout.suggestion->y(),
            width, layout.suggestion->height()));
        connect(m_suggestion, &QPushButton::clicked, this, [this] { done(2); });
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(layout.ok);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &DialogPanel::acceptDialog);
    if (layout.cancel) {
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setGeometry(*layout.cancel);
        m_cancel->setAutoDefault(false);
        connect(m_cancel, &QPushButton::clicked, this, &DialogPanel::cancelDialog);
    }
}

void DialogPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        acceptDialog();
        return;
    case Qt::Key_Escape:
        if (m_cancel)
            cancelDialog();
        return; // without Cancel, Escape does nothing
    default:
        QDialog::keyPressEvent(event);
    }
}

void DialogPanel::closeEvent(QCloseEvent *event)
{
    // The panel has no close control; a close from elsewhere counts as Cancel only when Cancel exists.
    if (m_cancel)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

Dialogs::Dialogs(QString iconPath)
    : m_iconPath(std::move(iconPath))
{
}

bool Dialogs::ask(const QString &title, const QString &detail, const QString &question, bool cancel, QLineEdit *input) const
{
    return run(title, detail, question, cancel, input, {}) == 1;
}

Dialogs::Answer Dialogs::prompt(const QString &title, const QString &detail, QLineEdit *input, const QString &suggestion) const
{
    switch (run(title, detail, {}, true, input, suggestion)) {
    case 1:
        return Answer::Ok;
    case 2:
        return Answer::Suggestion;
    default:
        return Answer::Cancel;
    }
}

int Dialogs::run(const QString &title, const QString &detail, const QString &question, bool cancel, QLineEdit *input,
    const QString &suggestion) const
{
    const DialogLayout layout = DialogLayout::compute(title, detail, question, cancel, input != nullptr, !suggestion.isEmpty());
    QWidget *const owner = input ? input->parentWidget() : nullptr;
    DialogPanel panel(layout, m_iconPath, input, m_owner, suggestion);
    if (m_owner) {
        const QRectF frame = m_owner->frameGeometry();
        panel.move(int(std::lround(frame.center().x() - DialogLayout::width / 2.0)),
            int(std::lround(frame.center().y() - layout.height / 2.0)));
    }
    const int response = panel.exec();
    panel.hide();
    if (input)
        input->setParent(owner); // the caller's field outlives the panel, with its text
    return response;
}

void Dialogs::alert(const QString &title) const
{
    ask(title);
}
