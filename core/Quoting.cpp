#include "core/Quoting.h"

namespace uninstall {

QString shellQuoted(const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString moveCommand(const QString &from, const QString &to)
{
    return QStringLiteral("/bin/mv -n ") + shellQuoted(from) + QLatin1Char(' ') + shellQuoted(to);
}

QString appleScriptEscaped(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

QString administratorScript(const QString &command)
{
    return QStringLiteral("do shell script \"") + appleScriptEscaped(command)
        + QStringLiteral("\" with administrator privileges");
}

} // namespace uninstall
