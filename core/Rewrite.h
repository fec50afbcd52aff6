#pragma once

#include "platform/Failure.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// Documents that take the draft's place: the draft with its radios replaced,
// or a document read from a file.
namespace rewrite {

// A draft's text with the document it reads as, kept so that an edit does not read the text again.
struct ReadDraft {
    QString text;
    std::optional<platform::JsonObject> document; // nothing when the text is not a JSON object
};

ReadDraft read(const QString &draft);

// The draft's document with "radios" set to the entries, every other member kept;
// nothing when the draft is not a JSON object.
std::optional<platform::JsonObject> withRadios(const ReadDraft &draft, const QList<platform::JsonObject> &entries);

// A file's bytes as a document to import whole: a usable document, or why not.
std::variant<platform::JsonObject, platform::Failure> importable(const QByteArray &bytes);

} // namespace rewrite
