#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The picture of an Apple icon file for a frame: the smallest of its PNG entries that covers the
// frame (or the largest there is). PNG is read by Qt itself, so no image plugin is loaded for it;
// a missing or unreadable file gives a null image.
QImage readIconFile(const QString &path, const QSize &frame);
