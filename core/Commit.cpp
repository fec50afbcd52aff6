#include "core/Commit.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <QUuid>

namespace commit {

namespace {

QString newDocumentPath(const platform::Places &places)
{
    return places.temp + QStringLiteral("/TarnwickPro-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".json");
}

Outcome import(const platform::Places &places, const QString &path)
{
    // Once started, the job replaces the file on its own; quitting must not cut it off halfway.
    const auto run = platform::runProcessOutlivingQuit(places.resource(QStringLiteral("TarnwickPro")),
        { QStringLiteral("--config"), places.configFile(), QStringLiteral("--import"), path });
    if (const auto *error = std::get_if<platform::Failure>(&run))
        return *error;
    const auto &ran = std::get<platform::ProcessOutput>(run);
    if (ran.status != 0)
        return Refused { ran.output };
    return Committed {};
}

} // namespace

Outcome run(const platform::Places &places, const QString &text)
{
    const QString path = newDocumentPath(places);
    if (std::optional<platform::Failure> refused = platform::writeNewFile(path, text.toUtf8()))
        return *refused; // a refused create leaves nothing of ours at the path, and what was there is not ours to remove
    const Outcome outcome = import(places, path);
    platform::removeFile(path); // a failure to remove is ignored
    return outcome;
}

} // namespace commit
