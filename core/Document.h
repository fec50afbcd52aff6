#pragma once

#include "platform/Json.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The configuration document: a JSON object whose "radios" is an array of radio
// entries (objects). Members the configurator does not own are carried unchanged.
// Shared by the configurator and the service executable, so both read and
// accept the same documents.
namespace document {

// The member names, written once.
namespace key {
inline const QString radios = QStringLiteral("radios");
inline const QString broadcastIntervalMs = QStringLiteral("broadcastIntervalMs");
inline const QString name = QStringLiteral("name");
inline const QString model = QStringLiteral("model");
inline const QString ipAddress = QStringLiteral("ipAddress");
inline const QString serialNumber = QStringLiteral("serialNumber");
inline const QString callsign = QStringLiteral("callsign");
inline const QString version = QStringLiteral("version");
inline const QString enabled = QStringLiteral("enabled");
} // namespace key

// The members a radio's details carry and a refresh of them replaces, in order.
inline const QStringList detailKeys = { key::name, key::model, key::serialNumber, key::callsign, key::version };

// The serial number that stands for one not read yet.
inline const QString placeholderSerial = QStringLiteral("0000-0000-0000-0000");

// The largest document either side reads: far beyond any configuration, and
// small enough that a wrong file cannot take the machine's memory.
inline constexpr qint64 maxBytes = 4 * 1024 * 1024;

// A radio's port: its API listens there, and its discovery packets go there.
inline constexpr quint16 radioPort = 4992;

// The broadcast interval of a new document.
inline constexpr int defaultBroadcastIntervalMs = 3000;

// Why a parsed value is not a usable document.
struct Problem {
    enum class Kind { NotAnObject, NoRadios, RadiosNotAnArray, RadioNotAnObject };
    Kind kind;
    qsizetype index = -1; // the radio, for RadioNotAnObject
    bool operator==(const Problem &) const = default;
};

// A usable document is an object whose "radios" is an array of objects; an
// empty array is usable. Nothing when it is usable.
std::optional<Problem> problem(const platform::JsonValue &document);

// The radios of a usable document.
std::optional<QList<platform::JsonObject>> usableRadios(const platform::JsonValue &document);

// The radios the list shows for a draft: none unless the draft is a usable document.
QList<platform::JsonObject> listedRadios(const QString &draft);

// The draft text of a document, through the one document writer; nothing when
// the value cannot be written (not an object or array) or is not valid UTF-8.
std::optional<QString> draftText(const platform::JsonValue &document);

// A member read as text counts only when it is a JSON string.
std::optional<QString> textMember(const platform::JsonObject &entry, const QString &key);

// "enabled" is on only for the boolean true; 1, "true" and null are off, since
// the configurator itself only ever writes true or false there.
bool isEnabled(const platform::JsonObject &entry);

// The new empty document: broadcast interval 3000 and no radios.
platform::JsonObject emptyDocument();

platform::JsonArray toArray(const QList<platform::JsonObject> &entries);

} // namespace document
