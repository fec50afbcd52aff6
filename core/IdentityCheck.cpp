#include "core/IdentityCheck.h"

#include "core/Document.h"
#include "platform/Json.h"
#include "platform/Text.h"

namespace identity {

namespace {

std::optional<QString> serialOnRecord(const platform::JsonObject &entry)
{
    const std::optional<QString> serial = document::textMember(entry, document::key::serialNumber);
    if (!serial || serial->isEmpty() || *serial == document::placeholderSerial)
        return std::nullopt;
    return serial;
}

bool needsDetails(const platform::JsonObject &entry)
{
    const std::optional<QString> version = document::textMember(entry, document::key::version);
    return !serialOnRecord(entry) || !version || version->isEmpty();
}

void copyDetails(const platform::JsonObject &answer, platform::JsonObject &entry)
{
    for (const QString &key : document::detailKeys) {
        if (answer.contains(key))
            entry.insert(key, answer.value(key));
        else
            entry.remove(key);
    }
}

// Reads the entry's details from its radio, or says why they cannot be taken.
std::optional<platform::Failure> refresh(platform::JsonObject &entry, const Probe &probe)
{
    const std::optional<QString> address = document::textMember(entry, document::key::ipAddress);
    if (!address)
        return platform::Failure::message(QStringLiteral("Missing radio address"));
    const probe::Outcome answer = probe(*address);
    if (const auto *error = std::get_if<platform::Failure>(&answer))
        return *error;
    const platform::JsonObject &details = std::get<platform::JsonObject>(answer);

    if (const std::optional<QString> recorded = serialOnRecord(entry)) {
        const std::optional<QString> reported = document::textMember(details, document::key::serialNumber);
        if (!reported || !platform::sameText(*reported, *recorded))
            return platform::Failure::message(QStringLiteral("Radio serial does not match at ") + *address);
    }
    copyDetails(details, entry);
    return std::nullopt;
}

} // namespace

Outcome check(const QString &snapshot, const Probe &probe)
{
    const auto parsed = platform::parseJson(snapshot.toUtf8());
    if (const auto *error = std::get_if<platform::Failure>(&parsed))
        return *error;
    const platform::JsonValue document = std::get<platform::JsonValue>(parsed);
    std::optional<QList<platform::JsonObject>> radios = document::usableRadios(document);
    if (!radios)
        return platform::Failure::message(QStringLiteral("Invalid configuration"));

    for (platform::JsonObject &entry : *radios) {
        if (!needsDetails(entry))
            continue;
        if (std::optional<platform::Failure> error = refresh(entry, probe))
            return *error;
    }

    platform::JsonObject checked = document.toObject();
    checked.insert(document::key::radios, document::toArray(*radios));
    const std::optional<QByteArray> bytes = platform::writeJson(checked);
    if (!bytes)
        return platform::Failure::message(QStringLiteral("Invalid configuration"));
    return *bytes;
}

} // namespace identity
