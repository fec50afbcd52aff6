#include "core/Probe.h"

#include "platform/Json.h"
#include "platform/Process.h"

#include <QStringList>

namespace probe {

namespace {

// What the executable said, as the error the user is shown.
platform::Failure outputError(const QString &output)
{
    return platform::Failure { output, 1, output };
}

// The executable may print progress first; only its last non-empty line holds the details.
Outcome detailsFrom(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return outputError(output);
    const auto parsed = platform::parseJson(lines.last().toUtf8());
    if (const auto *error = std::get_if<platform::Failure>(&parsed))
        return *error;
    const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
    if (!value.isObject())
        return outputError(output);
    return value.toObject();
}

} // namespace

Outcome discovery(const platform::Places &places, const QString &address)
{
    const auto run
        = platform::runProcess(places.resource(QStringLiteral("TarnwickPro")), { QStringLiteral("--discover"), address });
    if (const auto *error = std::get_if<platform::Failure>(&run))
        return *error;
    const platform::ProcessOutput &ran = std::get<platform::ProcessOutput>(run);
    if (ran.status != 0)
        return outputError(ran.output); // the status decides before any parsing
    return detailsFrom(ran.output);
}

} // namespace probe
