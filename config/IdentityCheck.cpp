#include "config/IdentityCheck.h"

#include "config/Document.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QJsonObject>

namespace identity {

namespace {

std::optional<QString> serialOnRecord(const QJsonObject &entry)
{
    const std::optional<QString> serial = document::textMember(entry, document::key::serialNumber);
    if (!serial || serial->isEmpty() || *serial == document::placeholderSerial)
        return std::nullopt;
    return serial;
}

bool needsDetails(const QJsonObject &entry)
{
    const std::optional<QString> version = document::textMember(entry, document::key::version);
    return !serialOnRecord(entry) || !version || version->isEmpty();
}

void copyDetails(const QJsonObject &answer, QJsonObject &entry)
{
    for (const QString &key : document::detailKeys) {
        if (answer.contains(key))
            entry.insert(key, answer.value(key));
        else
            entry.remove(key);
    }
}

// Reads the entry's details from its radio, or says why they cannot be taken.
std::optional<platform::Error> refresh(QJsonObject &entry, const Probe &probe)
{
    const std::optional<QString> address = document::textMember(entry, document::key::ipAddress);
    if (!address)
        return platform::Error::message(QStringLiteral("Missing radio address"));
    const probe::Outcome answer = probe(*address);
    if (const auto *error = std::get_if<platform::Error>(&answer))
        return *error;
    const QJsonObject &details = std::get<QJsonObject>(answer);

    if (const std::optional<QString> recorded = serialOnRecord(entry)) {
        const std::optional<QString> reported = document::textMember(details, document::key::serialNumber);
        if (!reported || !platform::sameText(*reported, *recorded))
            return platform::Error::message(QStringLiteral("Radio serial does not match at ") + *address);
    }
    copyDetails(details, entry);
    return std::nullopt;
}

} // namespace

Outcome check(const QString &snapshot, const Probe &probe)
{
    const auto parsed = platform::parseJson(snapshot.toUtf8());
    if (const auto *error = std::get_if<platform::Error>(&parsed))
        return *error;
    const QJsonValue document = std::get<QJsonValue>(parsed);
    std::optional<QList<QJsonObject>> radios = document::usableRadios(document);
    if (!radios)
        return platform::Error::message(QStringLiteral("Invalid configuration"));

    for (QJsonObject &entry : *radios) {
        if (!needsDetails(entry))
            continue;
        if (std::optional<platform::Error> error = refresh(entry, probe))
            return *error;
    }

    QJsonObject checked = document.toObject();
    checked.insert(document::key::radios, document::toArray(*radios));
    const std::optional<QByteArray> bytes = platform::writeJson(checked);
    if (!bytes)
        return platform::Error::message(QStringLiteral("Invalid configuration"));
    return *bytes;
}

} // namespace identity
