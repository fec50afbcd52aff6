#include "PortNote.h"

#include "Document.h"

namespace document {

QString portNote(const QString &ipAddress)
{
    // Read as the service reads it: decimal digits without a leading zero, nothing around them.
    const qsizetype colon = ipAddress.lastIndexOf(u':');
    if (colon < 0)
        return {};
    const QStringView digits = QStringView(ipAddress).mid(colon + 1);
    if (digits.isEmpty() || digits.size() > 5 || (digits.size() > 1 && digits.front() == u'0'))
        return {};
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    const uint port = digits.toUInt();
    if (port == 0 || port > 65535 || port == radioPort)
        return {};
    return QStringLiteral("Port %1 is announced, but clients built on FlexRadio\u2019s library dial %2 anyway.")
        .arg(port)
        .arg(radioPort);
}

} // namespace document
