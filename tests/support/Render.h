#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// Saves a picture of the widget for people to look at, beside the test output.
inline void saveRendering(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARNWICK_RENDER_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    // A text set just before may still have its relayout queued; the event loop would run it before painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
