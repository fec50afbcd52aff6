#pragma once

#include "app/Configurator.h"
#include "gui/MainWindow.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/ServiceButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMap>
#include <QPushButton>
#include <QTimer>

// The window's parts as a test finds them: by object name, as built.
template <typename Widget> Widget *windowPart(const Configurator &configurator, const QString &name)
{
    return configurator.window() ? configurator.window()->findChild<Widget *>(name) : nullptr;
}

inline QLabel *statusLine(const Configurator &c)
{
    return windowPart<QLabel>(c, QStringLiteral("statusLine"));
}
inline ServiceButton *serviceButton(const Configurator &c)
{
    return windowPart<ServiceButton>(c, QStringLiteral("serviceButton"));
}
inline QLabel *serviceState(const Configurator &c)
{
    return windowPart<QLabel>(c, QStringLiteral("serviceState"));
}
inline QLabel *serviceStartup(const Configurator &c)
{
    return windowPart<QLabel>(c, QStringLiteral("serviceStartup"));
}
inline QListView *radioList(const Configurator &c)
{
    return windowPart<QListView>(c, QStringLiteral("radioList"));
}
inline ElidingLabel *detailTitle(const Configurator &c)
{
    return windowPart<ElidingLabel>(c, QStringLiteral("detailTitle"));
}
// The detail values by the member they show.
inline QMap<QString, ElidingLabel *> detailValues(const Configurator &c)
{
    QMap<QString, ElidingLabel *> values;
    for (const QString key : { "model", "ipAddress", "serialNumber", "callsign", "version" })
        values.insert(key, windowPart<ElidingLabel>(c, QStringLiteral("detail.") + key));
    return values;
}
inline QCheckBox *includeCheckBox(const Configurator &c)
{
    return windowPart<QCheckBox>(c, QStringLiteral("includeInDiscovery"));
}
inline QPushButton *removeRadioButton(const Configurator &c)
{
    for (QPushButton *button : c.window()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Remove Radio"))
            return button;
    return nullptr;
}
// The three-second status checks; none once the uninstaller has stopped them.
inline QTimer *serviceMonitor(Configurator &c)
{
    return c.service().findChild<QTimer *>(QStringLiteral("serviceMonitor"));
}
