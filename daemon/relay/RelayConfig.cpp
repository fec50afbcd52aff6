#include "RelayConfig.h"

#include "core/Document.h"

#include <algorithm>

namespace relay {

namespace {

QString describe(const document::Problem &problem)
{
    switch (problem.kind) {
    case document::Problem::Kind::NotAnObject:
        return QStringLiteral("the top level is not an object");
    case document::Problem::Kind::NoRadios:
        return QStringLiteral("there is no \"radios\" list");
    case document::Problem::Kind::RadiosNotAnArray:
        return QStringLiteral("\"radios\" is not a list");
    case document::Problem::Kind::RadioNotAnObject:
        return QStringLiteral("radio %1 in \"radios\" is not an object").arg(problem.index + 1);
    }
    return QStringLiteral("it is not a usable document");
}

size_t hashOf(const platform::JsonValue &value, size_t seed);

size_t hashOf(const platform::JsonObject &object, size_t seed)
{
    for (auto member = object.cbegin(); member != object.cend(); ++member)
        seed = hashOf(member.value(), qHash(member.key(), seed));
    return seed;
}

// Consistent with JsonValue's equality: numbers by their text.
size_t hashOf(const platform::JsonValue &value, size_t seed)
{
    using Type = platform::JsonValue::Type;
    seed = qHash(int(value.type()), seed);
    switch (value.type()) {
    case Type::Undefined:
    case Type::Null:
        return seed;
    case Type::Bool:
        return qHash(value.toBool(), seed);
    case Type::Number:
        return qHash(value.numberText(), seed);
    case Type::String:
        return qHash(value.toString(), seed);
    case Type::Array:
        for (const platform::JsonValue &item : value.toArray())
            seed = hashOf(item, seed);
        return seed;
    case Type::Object:
        return hashOf(value.toObject(), seed);
    }
    return seed;
}

} // namespace

BroadcastInterval broadcastInterval(const platform::JsonObject &document)
{
    const std::optional<qint64> ms = document.value(document::key::broadcastIntervalMs).toInteger();
    if (!ms || *ms < 1)
        return { document::defaultBroadcastIntervalMs, std::nullopt };
    const qint64 kept = std::clamp<qint64>(*ms, kShortestIntervalMs, kLongestIntervalMs);
    return { static_cast<int>(kept), kept == *ms ? std::nullopt : ms };
}

std::variant<RelayConfig, QString> readRelayConfig(const QByteArray &text)
{
    auto parsed = platform::parseJson(text);
    if (const auto *error = std::get_if<platform::Failure>(&parsed))
        return error->localizedDescription();
    const platform::JsonValue &value = std::get<platform::JsonValue>(parsed);
    if (const std::optional<document::Problem> problem = document::problem(value))
        return describe(*problem);

    RelayConfig config;
    const BroadcastInterval interval = broadcastInterval(value.toObject());
    config.broadcastIntervalMs = interval.ms;
    config.writtenIntervalMs = interval.written;
    const QList<platform::JsonObject> entries = document::usableRadios(value).value_or(QList<platform::JsonObject>());
    for (const platform::JsonObject &entry : entries) {
        RelayRadio radio;
        radio.entry = entry;
        radio.entryHash = hashOf(entry, 0);
        radio.address = document::textMember(entry, document::key::ipAddress).value_or(QString());
        radio.endpoint = agent::parseRadioEndpoint(radio.address);
        radio.enabled = document::isEnabled(entry);
        radio.serialNumber = document::textMember(entry, document::key::serialNumber).value_or(QString());
        radio.name = document::textMember(entry, document::key::name).value_or(QString());
        config.radios.append(radio);
    }
    return config;
}

} // namespace relay
