#include "core/UpdateCheck.h"

#include "platform/Files.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"

namespace service {

bool serviceUpdateDue(const platform::Places &places)
{
    const QString bundled = places.resource(QStringLiteral("TarnwickPro"));
    if (!platform::exists(bundled))
        return false;
    const auto installed = platform::readBytes(places.installedServiceExecutable());
    if (!std::holds_alternative<QByteArray>(installed))
        return false;
    const auto ours = platform::readBytes(bundled);
    if (!std::holds_alternative<QByteArray>(ours))
        return false;
    if (std::get<QByteArray>(installed) == std::get<QByteArray>(ours))
        return false;
    return platform::serviceEnabled(places, identifiers::serviceLabel());
}

} // namespace service
