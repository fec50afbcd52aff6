#include "platform/Error.h"

namespace platform {

QString Error::localizedDescription() const
{
    if (!description.isEmpty())
        return description;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(domain).arg(code);
}

QString Error::printed() const
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain).arg(code).arg(localizedDescription());
}

Error Error::message(const QString &text)
{
    return Error { text, 1, QString() };
}

} // namespace platform
