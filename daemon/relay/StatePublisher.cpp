#include "StatePublisher.h"

#include "Log.h"
#include "core/Document.h"
#include "platform/Files.h"
#include "platform/Json.h"

namespace relay {

QByteArray statusDocument(const QList<RadioReport> &radios)
{
    platform::JsonArray list;
    for (const RadioReport &radio : radios)
        list.append(platform::JsonObject {
            { document::key::ipAddress, radio.ipAddress },
            { document::key::serialNumber, radio.serialNumber },
            { document::key::name, radio.name },
            { QStringLiteral("state"), radio.state },
            { QStringLiteral("since"), radio.since.toUTC().toString(Qt::ISODate) },
            { QStringLiteral("lastError"), radio.lastError },
        });
    return platform::writeJson(platform::JsonObject { { document::key::radios, list } }).value_or(QByteArray());
}

bool StatePublisher::publish(const QList<RadioReport> &radios)
{
    const QByteArray document = statusDocument(radios);
    if (document == m_written)
        return false;
    if (const auto error = platform::writeFileAtomically(m_path, document)) {
        logLine(QStringLiteral("cannot write %1: %2").arg(m_path, error->description));
        m_written.clear(); // written again in full once it can be, even with the same content
        return false;
    }
    m_written = document;
    return true;
}

} // namespace relay
