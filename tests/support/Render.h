#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <functional>

// Saves a picture of the widget for people to look at, beside the test output.
inline void saveRendering(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARNWICK_RENDER_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    // A text set just before may still have its relayout queued; the event loop would run it before painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A picture of the widget drawn in a window of its own, at the size given with a margin around it;
// shown, when given, runs once the window is on screen (to activate it or move the focus).
inline QImage drawnInWindow(QWidget *widget, QSize size, const std::function<void(QWidget &window)> &shown = {})
{
    QWidget window;
    widget->setParent(&window);
    widget->setGeometry(QRect(QPoint(4, 4), size));
    window.resize(size + QSize(8, 8));
    window.show();
    if (shown)
        shown(window);
    return window.grab().toImage();
}
