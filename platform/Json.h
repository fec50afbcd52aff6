#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

namespace platform {

class JsonValue;

// An object's members in key order, the order the writer writes them in. A
// missing key reads as an undefined value.
using JsonObject = QMap<QString, JsonValue>;
using JsonArray = QList<JsonValue>;

// A JSON value as parsed. A number keeps the text it was written in, so that a
// rewrite gives back 18446744073709551615, -0.0 or 1.0 exactly as they came.
class JsonValue {
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object };

    JsonValue() = default; // undefined: what a missing member reads as
    JsonValue(std::nullptr_t);
    JsonValue(bool value);
    JsonValue(int value);
    JsonValue(qint64 value);
    JsonValue(const QString &value);
    JsonValue(const char *utf8);
    JsonValue(JsonArray value);
    JsonValue(JsonObject value);

    Type type() const { return Type(m_value.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Each reads its own type and gives the empty value for any other.
    bool toBool() const;
    QString toString() const;
    JsonArray toArray() const;
    JsonObject toObject() const;
    // A number's text as written.
    QByteArray numberText() const;
    // A number written as an integer, when it fits.
    std::optional<qint64> toInteger() const;

    // Numbers are equal when their texts are: 1 and 1.0 differ, as they do on disk.
    bool operator==(const JsonValue &other) const;

private:
    struct Number {
        QByteArray text;
    };
    friend class JsonBuilder;
    friend class JsonWriter;
    static JsonValue number(QByteArray text);

    // Qt's containers are shared on copy and hold their elements through a pointer, so they can
    // hold this type before it is complete.
    std::variant<std::monostate, std::nullptr_t, bool, Number, QString, JsonArray, JsonObject> m_value;
};

// The one parser: strict JSON (RFC 8259) in UTF-8, an object or an array at the
// top level; a leading byte order mark is skipped. Anything else is an error.
std::variant<JsonValue, Failure> parseJson(const QByteArray &utf8);

enum class JsonLayout { Indented, Compact };

// The one document writer: indented (or on one line), the keys of every object
// sorted, numbers written as they were read. Nothing for a value that is not an
// object or array.
std::optional<QByteArray> writeJson(const JsonValue &value, JsonLayout layout = JsonLayout::Indented);

} // namespace platform
