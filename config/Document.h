#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The configuration document: a JSON object whose "radios" is an array of radio
// entries (objects). Members the configurator does not own are carried unchanged.
namespace document {

// The radios of a usable document: an object whose "radios" is an array of objects.
std::optional<QList<QJsonObject>> usableRadios(const QJsonValue &document);

// The radios the list shows for a draft: none unless the draft is a usable document.
QList<QJsonObject> listedRadios(const QString &draft);

// The draft text of a document, through the one document writer; nothing when
// the value cannot be written (not an object or array) or is not valid UTF-8.
std::optional<QString> draftText(const QJsonValue &document);

// A member read as text counts only when it is a JSON string.
std::optional<QString> textMember(const QJsonObject &entry, const QString &key);

// "enabled" is on only for the boolean true; 1, "true" and null are off, since
// the configurator itself only ever writes true or false there.
bool isEnabled(const QJsonObject &entry);

// The new empty document: broadcast interval 3000 and no radios.
QJsonObject emptyDocument();

QJsonArray toArray(const QList<QJsonObject> &entries);

} // namespace document
