#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files and documents a test sets up. One that cannot be made stops the test program:
// a test that went on without it would fail for the wrong reason.

QByteArray readFile(const QString &path); // empty when there is nothing to read
void writeFile(const QString &path, const QByteArray &bytes);
platform::JsonObject parsedObject(const QByteArray &json);

// A radio whose details are all on record, so a save commits it without asking it.
QString complete(const QString &name, const QString &address, const QString &serial, bool enabled = true);

// Hand-written layout, so a text that went through the writer is told apart from the file as read.
QByteArray configText(const QStringList &radios);
