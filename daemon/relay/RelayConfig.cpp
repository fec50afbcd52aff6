#include "RelayConfig.h"

#include "core/Document.h"

#include <limits>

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

} // namespace

int broadcastInterval(const platform::JsonObject &document)
{
    const std::optional<qint64> ms = document.value(document::key::broadcastIntervalMs).toInteger();
    if (!ms || *ms < 1 || *ms > std::numeric_limits<int>::max())
        return document::defaultBroadcastIntervalMs;
    return static_cast<int>(*ms);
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
    config.broadcastIntervalMs = broadcastInterval(value.toObject());
    const QList<platform::JsonObject> entries = document::usableRadios(value).value_or(QList<platform::JsonObject>());
    for (const platform::JsonObject &entry : entries) {
        RelayRadio radio;
        radio.entry = entry;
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
