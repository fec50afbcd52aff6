#pragma once

#include <QDir>
#include <QWidget>

// Saves a picture of the widget for people to look at, beside the test output.
inline void saveRendering(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARNWICK_RENDER_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
