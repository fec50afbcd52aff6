#include "config/Adding.h"

#include "config/Document.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QJsonArray>
#include <algorithm>

namespace adding {

bool sameRadio(const QJsonObject &entry, const QString &address, const QJsonObject &details)
{
    const auto listedAddress = document::textMember(entry, document::key::ipAddress);
    if (listedAddress && platform::sameText(*listedAddress, address))
        return true;
    const auto listedSerial = document::textMember(entry, document::key::serialNumber);
    const auto probedSerial = document::textMember(details, document::key::serialNumber);
    if (!listedSerial || !probedSerial)
        return !listedSerial && !probedSerial;
    return platform::sameText(*listedSerial, *probedSerial);
}

Outcome withRadio(const QString &snapshot, const QString &address, const probe::Outcome &probed)
{
    if (const auto *error = std::get_if<platform::Error>(&probed))
        return *error;
    const QJsonObject &details = std::get<QJsonObject>(probed);

    const auto parsed = platform::parseJson(snapshot.toUtf8());
    if (const auto *error = std::get_if<platform::Error>(&parsed))
        return *error;
    const QJsonValue value = std::get<QJsonValue>(parsed);
    const auto radios = document::usableRadios(value);
    if (!radios)
        return platform::Error::message(QStringLiteral("Invalid configuration"));
    if (std::any_of(radios->cbegin(), radios->cend(),
                    [&](const QJsonObject &entry) { return sameRadio(entry, address, details); }))
        return AlreadyListed{};

    QJsonObject document = value.toObject();
    QJsonArray array = document.value(document::key::radios).toArray();
    array.append(details); // as the radio reported itself: no member added or changed
    document.insert(document::key::radios, array);
    return document;
}

} // namespace adding
