#include "daemon/JsonLines.h"

#include <mutex>

namespace agent {

void printJsonLine(const platform::JsonObject &object, std::FILE *stream)
{
    static std::mutex lock;
    const QByteArray line = platform::writeJson(object, platform::JsonLayout::Compact).value_or(QByteArray("{}")) + '\n';
    const std::lock_guard<std::mutex> held(lock);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fflush(stream);
}

void printMessageLine(const QString &message, std::FILE *stream)
{
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fflush(stream);
}

QString boundedMessage(const QString &message)
{
    if (message.size() <= maxMessageChars)
        return message;
    qsizetype cut = maxMessageChars - 1;
    if (message.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return message.left(cut) + u'…';
}

} // namespace agent
