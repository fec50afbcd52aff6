#include "platform/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <vector>

namespace platform {

JsonValue::JsonValue(std::nullptr_t)
    : m_value(nullptr)
{
}

JsonValue::JsonValue(bool value)
    : m_value(value)
{
}

JsonValue::JsonValue(int value)
    : m_value(Number { QByteArray::number(value) })
{
}

JsonValue::JsonValue(qint64 value)
    : m_value(Number { QByteArray::number(value) })
{
}

JsonValue::JsonValue(const QString &value)
    : m_value(value)
{
}

JsonValue::JsonValue(const char *utf8)
    : m_value(QString::fromUtf8(utf8))
{
}

JsonValue::JsonValue(JsonArray value)
    : m_value(std::make_shared<const JsonArray>(std::move(value)))
{
}

JsonValue::JsonValue(JsonObject value)
    : m_value(std::make_shared<const JsonObject>(std::move(value)))
{
}

JsonValue JsonValue::number(QByteArray text)
{
    JsonValue value;
    value.m_value = Number { std::move(text) };
    return value;
}

bool JsonValue::toBool() const
{
    const bool *value = std::get_if<bool>(&m_value);
    return value && *value;
}

QString JsonValue::toString() const
{
    const QString *value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

JsonArray JsonValue::toArray() const
{
    const auto *value = std::get_if<std::shared_ptr<const JsonArray>>(&m_value);
    return value ? **value : JsonArray();
}

JsonObject JsonValue::toObject() const
{
    const auto *value = std::get_if<std::shared_ptr<const JsonObject>>(&m_value);
    return value ? **value : JsonObject();
}

QByteArray JsonValue::numberText() const
{
    const Number *value = std::get_if<Number>(&m_value);
    return value ? value->text : QByteArray();
}

std::optional<qint64> JsonValue::toInteger() const
{
    const QByteArray text = numberText();
    if (text.isEmpty() || text.contains('.') || text.contains('e') || text.contains('E'))
        return std::nullopt;
    bool ok = false;
    const qint64 integer = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(integer) : std::nullopt;
}

bool JsonValue::operator==(const JsonValue &other) const
{
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Undefined:
    case Type::Null:
        return true;
    case Type::Bool:
        return toBool() == other.toBool();
    case Type::Number:
        return numberText() == other.numberText();
    case Type::String:
        return toString() == other.toString();
    case Type::Array:
        return toArray() == other.toArray();
    case Type::Object:
        return toObject() == other.toObject();
    }
    return false;
}

// Builds values from the parser's events, one open container per level.
class JsonBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonBuilder> {
public:
    // As deep as Qt's own parser went; deeper input is refused rather than risking the stack.
    static constexpr size_t maxDepth = 1024;

    JsonValue root;
    QString refusal; // why the builder stopped the parse

    bool Null() { return add(JsonValue(nullptr)); }
    bool Bool(bool value) { return add(JsonValue(value)); }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        return add(JsonValue::number(QByteArray(text, qsizetype(length))));
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        const std::optional<QString> string = decoded(text, length);
        return string && add(JsonValue(*string));
    }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        const std::optional<QString> key = decoded(text, length);
        if (!key)
            return false;
        m_open.back().key = *key;
        return true;
    }
    bool StartObject() { return open(true); }
    bool StartArray() { return open(false); }
    bool EndObject(rapidjson::SizeType)
    {
        JsonObject object = std::move(m_open.back().object);
        m_open.pop_back();
        return add(JsonValue(std::move(object)));
    }
    bool EndArray(rapidjson::SizeType)
    {
        JsonArray array = std::move(m_open.back().array);
        m_open.pop_back();
        return add(JsonValue(std::move(array)));
    }

private:
    struct Open {
        bool isObject = false;
        JsonObject object;
        JsonArray array;
        QString key;
    };

    bool open(bool isObject)
    {
        if (m_open.size() >= maxDepth) {
            refusal = QStringLiteral("The document is nested too deeply.");
            return false;
        }
        m_open.push_back(Open { isObject, {}, {}, {} });
        return true;
    }

    bool add(JsonValue value)
    {
        if (m_open.empty()) {
            root = std::move(value);
        } else if (m_open.back().isObject) {
            m_open.back().object.insert(m_open.back().key, std::move(value));
        } else {
            m_open.back().array.append(std::move(value));
        }
        return true;
    }

    // The parser has checked the bytes of the text itself; an escape can still
    // stand for half a surrogate pair ("\udc00"), which is no character.
    std::optional<QString> decoded(const char *text, rapidjson::SizeType length)
    {
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i) {
            if (uchar(text[i]) == 0xED && uchar(text[i + 1]) >= 0xA0) {
                refusal = QStringLiteral("The surrogate pair in string is invalid.");
                return std::nullopt;
            }
        }
        return QString::fromUtf8(text, qsizetype(length));
    }

    std::vector<Open> m_open;
};

std::variant<JsonValue, Error> parseJson(const QByteArray &utf8)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const qsizetype skipped = utf8.startsWith(bom) ? bom.size() : 0;
    rapidjson::MemoryStream stream(utf8.constData() + skipped, size_t(utf8.size() - skipped));
    JsonBuilder builder;
    rapidjson::Reader reader;
    constexpr unsigned flags
        = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);

    QString reason;
    if (result.IsError())
        reason = builder.refusal.isEmpty() ? QString::fromUtf8(rapidjson::GetParseError_En(result.Code())) : builder.refusal;
    else if (!builder.root.isObject() && !builder.root.isArray())
        reason = QStringLiteral("The top level must be an object or an array.");
    if (reason.isEmpty())
        return builder.root;

    const qsizetype offset = skipped + qsizetype(result.Offset());
    const qsizetype character = QString::fromUtf8(utf8.left(offset)).size() + 1;
    return Error { QStringLiteral("JSONParseError"),
        result.IsError() ? int(result.Code()) : int(rapidjson::kParseErrorValueInvalid),
        QStringLiteral("JSON text is not valid: %1 at character %2.").arg(reason).arg(character) };
}

namespace {

// Escaped as Qt's writer did, so strings are written as they always were.
void appendString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const auto escape = [&out](char16_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(unit >> shift) & 0xF];
    };
    out += '"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            escape(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QStringView(text).sliced(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            escape(unit); // half a pair has no UTF-8 form
        } else {
            out += QStringView(text).sliced(i, 1).toUtf8();
        }
    }
    out += '"';
}

class Writer {
public:
    explicit Writer(JsonLayout layout)
        : m_indented(layout == JsonLayout::Indented)
    {
    }

    QByteArray out;

    void value(const JsonValue &value, int depth)
    {
        switch (value.type()) {
        case JsonValue::Type::Undefined:
        case JsonValue::Type::Null:
            out += "null";
            break;
        case JsonValue::Type::Bool:
            out += value.toBool() ? "true" : "false";
            break;
        case JsonValue::Type::Number:
            out += value.numberText();
            break;
        case JsonValue::Type::String:
            appendString(out, value.toString());
            break;
        case JsonValue::Type::Array:
            array(value.toArray(), depth);
            break;
        case JsonValue::Type::Object:
            object(value.toObject(), depth);
            break;
        }
    }

private:
    void array(const JsonArray &array, int depth)
    {
        out += '[';
        newLine();
        for (qsizetype i = 0; i < array.size(); ++i) {
            indent(depth + 1);
            value(array.at(i), depth + 1);
            separate(i + 1 < array.size());
        }
        indent(depth);
        out += ']';
    }

    void object(const JsonObject &object, int depth)
    {
        // An undefined member is no member, as in Qt's objects.
        QList<JsonObject::const_iterator> members;
        for (auto member = object.cbegin(); member != object.cend(); ++member)
            if (!member.value().isUndefined())
                members.append(member);
        out += '{';
        newLine();
        for (qsizetype i = 0; i < members.size(); ++i) {
            indent(depth + 1);
            appendString(out, members.at(i).key());
            out += m_indented ? ": " : ":";
            value(members.at(i).value(), depth + 1);
            separate(i + 1 < members.size());
        }
        indent(depth);
        out += '}';
    }

    void separate(bool more)
    {
        if (more)
            out += ',';
        newLine();
    }
    void newLine()
    {
        if (m_indented)
            out += '\n';
    }
    void indent(int depth)
    {
        if (m_indented)
            out += QByteArray(4 * depth, ' ');
    }

    bool m_indented;
};

} // namespace

std::optional<QByteArray> writeJson(const JsonValue &value, JsonLayout layout)
{
    if (!value.isObject() && !value.isArray())
        return std::nullopt;
    Writer writer(layout);
    writer.value(value, 0);
    if (layout == JsonLayout::Indented)
        writer.out += '\n';
    return writer.out;
}

} // namespace platform
