#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Runs a program that asks the system for an administrator's password (osascript
// with "with administrator privileges", pkexec) and waits for it on the calling
// thread: the password prompt is modal anyway. Nothing when it ended with status 0;
// otherwise what went wrong, as the user may read it. A prompt left unanswered ends
// after a bound, so nothing waits on it for ever.
std::optional<QString> runPrivileged(const QString &program, const QStringList &arguments);

} // namespace platform
