#include "platform/Failure.h"

namespace platform {

QString Failure::localizedDescription() const
{
    if (!description.isEmpty())
        return description;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(domain).arg(code);
}

QString Failure::printed() const
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain).arg(code).arg(localizedDescription());
}

Failure Failure::message(const QString &text)
{
    return Failure { text, 1, QString() };
}

} // namespace platform
