#include "app/AppDelegate.h"

#include "app/IconFile.h"
#include "service/UpdateCheck.h"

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
    alert.setInformativeText(QStringLiteral(
        "The app contains a newer service. Updating restarts discovery briefly and keeps your radio configuration."));
    // From the icon file's PNG entries, as the dialog reads it: no image plugin is needed.
    const QSize frame(64, 64);
    const QImage icon = readIconFile(m_places.resource(QStringLiteral("TarnwickPro.icns")), frame);
    if (!icon.isNull())
        alert.setIconPixmap(QPixmap::fromImage(icon.scaled(frame, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    QPushButton *update = alert.addButton(QStringLiteral("Update Service"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert.setDefaultButton(update);
    alert.exec();
    if (alert.clickedButton() == update)
        manageService(QStringLiteral("update")); // keeps the service running or stopped, as it is
}
