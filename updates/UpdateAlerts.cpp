#include "updates/UpdateAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace updates::alerts {

namespace {

constexpr auto available = "A new version of TarnwickPro is available";

// Feed and network texts reach these alerts, so they are never read as markup.
void prepare(QMessageBox &box, QMessageBox::Icon icon, const QString &text, const QString &detail)
{
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QStringLiteral("TarnwickPro"));
    box.setText(text);
    box.setInformativeText(detail);
}

void show(QMessageBox::Icon icon, const QString &text, const QString &detail)
{
    QMessageBox box;
    prepare(box, icon, text, detail);
    box.exec();
}

} // namespace

void upToDate(const QString &running)
{
    show(QMessageBox::Information, QStringLiteral("You\u2019re up to date"),
        QStringLiteral("TarnwickPro %1 is the newest version available.").arg(running));
}

bool askToInstall(const Release &release, const QString &running)
{
    QMessageBox box;
    prepare(box, QMessageBox::Information, QString::fromLatin1(available),
        QStringLiteral("TarnwickPro %1 is available; you have %2. Install it now? TarnwickPro restarts when the "
                       "update has been installed.")
            .arg(release.version, running));
    QPushButton *install = box.addButton(QStringLiteral("Install Update"), QMessageBox::AcceptRole);
    QPushButton *later = box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.setDefaultButton(install);
    box.setEscapeButton(later);
    box.exec();
    return box.clickedButton() == install;
}

void updateThroughPackageManager(const Release &release, const QString &running)
{
    show(QMessageBox::Information, QString::fromLatin1(available),
        QStringLiteral("TarnwickPro %1 is available; you have %2. This copy was installed by your system\u2019s package "
                       "manager: update it through the package manager.")
            .arg(release.version, running));
}

void refused(const QString &reason)
{
    show(QMessageBox::Warning, QStringLiteral("The update cannot start now"), reason);
}

void checkFailed(const QString &detail)
{
    show(QMessageBox::Warning, QStringLiteral("Update check failed"), detail);
}

void updateFailed(const QString &detail)
{
    show(QMessageBox::Warning, QStringLiteral("Update failed"), detail);
}

} // namespace updates::alerts
