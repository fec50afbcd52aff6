#pragma once

#include <QString>
#include <QStringList>

// How the administrator move hands the two paths to the shell, and the shell
// command to AppleScript, without any character changing what runs.
namespace uninstall {

// p in single quotes; each single quote in it closes the quotes, adds a
// double-quoted one and opens them again.
QString shellQuoted(const QString &path);

// "/bin/mv -n <from> <to>": -n keeps an item already at the destination.
QString moveCommand(const QString &from, const QString &to);

// "<chown> -hR <owner> <item>": the moved item becomes the user's, who may then empty the
// Trash of it. Links are changed themselves, never followed.
QString handOverCommand(const QString &chown, uint owner, const QString &item);

// "/bin/rm -f -- <files>…", then the folder removed if that left it empty.
QString removeCommand(const QStringList &files, const QString &folder);

// Backslashes doubled first, then each double quote preceded by a backslash.
QString appleScriptEscaped(const QString &text);

// do shell script "<command>" with administrator privileges
QString administratorScript(const QString &command);

} // namespace uninstall
