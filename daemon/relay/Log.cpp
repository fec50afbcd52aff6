#include "Log.h"

#include <cstdio>

namespace relay {

void logLine(const QString &text)
{
    // Radio names come from outside: a line feed in one must not start a line of its own.
    QString line = text;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace relay
