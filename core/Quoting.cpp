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

QString handOverCommand(const QString &chown, uint owner, const QString &item)
{
    return shellQuoted(chown) + QStringLiteral(" -hR ") + QString::number(owner) + QLatin1Char(' ') + shellQuoted(item);
}

QString removeCommand(const QStringList &files, const QString &folder)
{
    QString command = QStringLiteral("/bin/rm -f --");
    for (const QString &file : files)
        command += QLatin1Char(' ') + shellQuoted(file);
    return command + QStringLiteral(" && { /bin/rmdir -- ") + shellQuoted(folder) + QStringLiteral(" 2>/dev/null || :; }");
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
