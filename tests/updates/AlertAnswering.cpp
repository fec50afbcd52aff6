// Loaded into a built TarnwickPro (LD_PRELOAD) by the release-build test: it answers every
// message box with its default button, as a user who agrees would, and writes each box's
// texts, one line each, to the file TARNWICK_TEST_ALERT_LOG names.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

void answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool())
        return;
    box->setProperty("answered", true);
    QFile log(qEnvironmentVariable("TARNWICK_TEST_ALERT_LOG"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write((box->text() + QLatin1Char('\n') + box->informativeText() + QLatin1Char('\n')).toUtf8());
    log.close();
    QAbstractButton *choice = box->defaultButton();
    if (!choice)
        choice = box->buttons().value(0);
    if (choice)
        choice->click();
}

void startAnswering()
{
    // Begun from the event loop, once the application object is whole.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            auto *poll = new QTimer(QCoreApplication::instance());
            QObject::connect(poll, &QTimer::timeout, poll, answer);
            poll->start(20);
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startAnswering)
