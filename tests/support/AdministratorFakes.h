#pragma once

#include <QString>

// Snippets for fake programs that stand in for the administrator prompt: each runs
// first what the test gives as the rights an administrator has (clearing a flag
// the user could not), then the command it was handed, without privileges.

// osascript -e 'do shell script "…" with administrator privileges': only a well-formed
// string literal is accepted, and what it stands for runs.
inline QString fakeOsascript(const QString &rights = {})
{
    static const char script[] = R"sh(
[ "$1" = -e ] && [ $# -eq 2 ] || { echo "usage: -e SOURCE"; exit 64; }
prefix='do shell script "'; suffix='" with administrator privileges'
[[ $2 == "$prefix"*"$suffix" ]] || { echo "not a shell script with privileges: $2"; exit 65; }
body=${2#"$prefix"}; body=${body%"$suffix"}
bare=$(printf '%s' "$body" | sed -z 's/\\.//g')
[[ $bare != *'"'* && $bare != *'\' ]] || { echo "the string literal ends early: $2"; exit 65; }
exec /bin/sh -c "$(printf '%s' "$body" | sed -z 's/\\\(.\)/\1/g')"
)sh";
    return rights + QString::fromLatin1(script);
}

// pkexec PROGRAM ARGUMENTS…
inline QString fakePkexec(const QString &rights = {})
{
    return rights + QStringLiteral("\n[[ $1 == /* ]] || { echo \"pkexec needs an absolute path\"; exit 127; }\nexec \"$@\"\n");
}
