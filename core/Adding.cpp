#include "core/Adding.h"

#include "core/Document.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <algorithm>

namespace adding {

bool sameRadio(const platform::JsonObject &entry, const QString &address, const platform::JsonObject &details)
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
    if (const auto *error = std::get_if<platform::Failure>(&probed))
        return *error;
    const platform::JsonObject &details = std::get<platform::JsonObject>(probed);

    const auto parsed = platform::parseJson(snapshot.toUtf8());
    if (const auto *error = std::get_if<platform::Failure>(&parsed))
        return *error;
    const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
    const auto radios = document::usableRadios(value);
    if (!radios)
        return platform::Failure::message(QStringLiteral("Invalid configuration"));
    if (std::any_of(radios->cbegin(), radios->cend(),
            [&](const platform::JsonObject &entry) { return sameRadio(entry, address, details); }))
        return AlreadyListed {};

    platform::JsonObject document = value.toObject();
    platform::JsonArray array = document.value(document::key::radios).toArray();
    array.append(details); // as the radio reported itself: no member added or changed
    document.insert(document::key::radios, array);
    return document;
}

} // namespace adding
