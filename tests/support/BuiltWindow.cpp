#include "BuiltWindow.h"

#include "Modal.h"
#include "platform/Json.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>

BuiltWindow::BuiltWindow(const QByteArray &config)
{
    if (!config.isNull())
        test.writeConfig(config);
}

Configurator &BuiltWindow::open()
{
    delegate = std::make_unique<Configurator>(test.places);
    delegate->build();
    delegate->configuration().reload();
    return *delegate;
}

QPushButton *BuiltWindow::button(const QString &title) const
{
    return buttonTitled(delegate->window(), title);
}

QStringList BuiltWindow::radioNames() const
{
    QStringList names;
    for (const platform::JsonObject &entry : delegate->configuration().radios())
        names.append(entry.value(QStringLiteral("name")).toString());
    return names;
}

bool BuiltWindow::saveAndWait(const std::function<void()> &start) const
{
    QSignalSpy finished(&delegate->configuration(), &ConfigurationController::saveFinished);
    if (start)
        start();
    else
        delegate->configuration().save();
    return finished.wait(20000) && finished.count() == 1;
}
