#include "Modal.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QStringList recordedTexts;

void record(QWidget *modal)
{
    recordedTexts.clear();
    for (QLabel *label : modal->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            recordedTexts.append(label->text());
}

} // namespace

QPushButton *buttonTitled(QWidget *within, const QString &title)
{
    for (QPushButton *button : within->findChildren<QPushButton *>())
        if (button->text() == title)
            return button;
    qFatal("no button %s in %s", qPrintable(title), within->metaObject()->className());
}

void whenModal(std::function<void(QWidget *)> answer, int timeoutMs)
{
    auto *poll = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer), deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll->deleteLater();
            poll->stop();
            answer(modal);
        } else if (deadline.hasExpired()) {
            poll->deleteLater();
            poll->stop();
            qWarning("no modal window opened in time");
        }
    });
    poll->start(5);
}

void pressOk()
{
    whenModal([](QWidget *modal) {
        record(modal);
        buttonTitled(modal, QStringLiteral("OK"))->click();
    });
}

void pressCancel()
{
    whenModal([](QWidget *modal) {
        record(modal);
        buttonTitled(modal, QStringLiteral("Cancel"))->click();
    });
}

void typeAndOk(const QString &text)
{
    whenModal([text](QWidget *modal) {
        record(modal);
        QLineEdit *field = modal->findChild<QLineEdit *>();
        if (!field)
            qFatal("the modal window has no text field");
        field->setText(text);
        buttonTitled(modal, QStringLiteral("OK"))->click();
    });
}

QStringList lastDialogTexts()
{
    return recordedTexts;
}
