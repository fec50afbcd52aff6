#include "app/AppDelegate.h"

#include "service/UpdateCheck.h"

#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

void AppDelegate::offerServiceRefresh()
{
    if (!service::serviceUpdateDue(m_places))
        return;

    QMessageBox alert(window);
    alert.setWindowTitle(QStringLiteral("TarnwickPro"));
    alert.setTextFormat(Qt::PlainText);
    alert.setText(QStringLiteral("Update the background service?"));
    alert.setInformativeText(
        QStringLiteral("The app contains a newer service. Updating restarts discovery briefly and keeps your radio configuration."));
    const QIcon icon(m_places.resource(QStringLiteral("TarnwickPro.icns")));
    if (!icon.isNull())
        alert.setIconPixmap(icon.pixmap(64, 64));
    QPushButton *update = alert.addButton(QStringLiteral("Update Service"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert.setDefaultButton(update);
    alert.exec();
    if (alert.clickedButton() == update)
        manageService(QStringLiteral("enable"));
}
