#include "platform/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <map>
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
    : m_value(std::move(value))
{
}

JsonValue::JsonValue(JsonObject value)
    : m_value(std::move(value))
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
    const JsonArray *value = std::get_if<JsonArray>(&m_value);
    return value ? *value : JsonArray();
}

JsonObject JsonValue::toObject() const
{
    const JsonObject *value = std::get_if<JsonObject>(&m_value);
    return value ? *value : JsonObject();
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
        const QByteArrayView bytes(text, qsizetype(length));
        for (const Known &known : m_keys) {
            if (known.bytes == bytes) {
                m_open.back().key = known.key; // shares the text of the first one
                return true;
            }
        }
        const std::optional<QString> key = decoded(text, length);
        if (!key)
            return false;
        if (m_keys.size() < maxKnownKeys)
            m_keys.push_back(Known { bytes.toByteArray(), *key });
        m_open.back().key = *key;
        return true;
    }
    bool StartObject() { return open(true); }
    bool StartArray() { return open(false); }
    bool EndObject(rapidjson::SizeType)
    {
        JsonObject object(std::move(m_open.back().members));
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
        std::map<QString, JsonValue> members; // what the object is made of, without Qt's sharing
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
            // Members mostly come in key order, as the writer wrote them: then each goes in at the end.
            std::map<QString, JsonValue> &members = m_open.back().members;
            members.insert_or_assign(members.end(), m_open.back().key, std::move(value));
        } else {
            m_open.back().array.append(std::move(value));
        }
        return true;
    }

    // The parser has checked the bytes of the text itself; an escape can still
    // stand for half a surrogate pair ("\udc00"), which is no character.
    std::optional<QString> decoded(const char *text, rapidjson::SizeType length)
    {
        const char *end = text + length;
        for (const char *at = text; (at = static_cast<const char *>(std::memchr(at, 0xED, size_t(end - at))));) {
            if (++at < end && uchar(*at) >= 0xA0) {
                refusal = QStringLiteral("The surrogate pair in string is invalid.");
                return std::nullopt;
            }
        }
        return QString::fromUtf8(text, qsizetype(length));
    }

    // The keys seen so far, so that the many objects of a list share their keys' text.
    struct Known {
        QByteArray bytes;
        QString key;
    };
    static constexpr size_t maxKnownKeys = 32;

    std::vector<Open> m_open;
    std::vector<Known> m_keys;
};

std::variant<JsonValue, Failure> parseJson(const QByteArray &utf8)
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
    return Failure { QStringLiteral("JSONParseError"),
        result.IsError() ? int(result.Code()) : int(rapidjson::kParseErrorValueInvalid),
        QStringLiteral("JSON text is not valid: %1 at character %2.").arg(reason).arg(character) };
}

// Writes values straight from their storage, without copying a container or string, through a
// cursor into a buffer that grows as needed.
class JsonWriter {
public:
    explicit JsonWriter(JsonLayout layout)
        : m_indented(layout == JsonLayout::Indented)
        , m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
    {
    }

    QByteArray finish()
    {
        m_out.truncate(m_size);
        return std::move(m_out);
    }

    void value(const JsonValue &value, int depth)
    {
        const auto &v = value.m_value;
        switch (value.type()) {
        case JsonValue::Type::Undefined:
        case JsonValue::Type::Null:
            bytes("null");
            break;
        case JsonValue::Type::Bool:
            bytes(std::get<bool>(v) ? QByteArrayView("true") : QByteArrayView("false"));
            break;
        case JsonValue::Type::Number:
            bytes(std::get<JsonValue::Number>(v).text);
            break;
        case JsonValue::Type::String:
            string(std::get<QString>(v));
            break;
        case JsonValue::Type::Array:
            array(std::get<JsonArray>(v), depth);
            break;
        case JsonValue::Type::Object:
            object(std::get<JsonObject>(v), depth);
            break;
        }
    }

    void newLine()
    {
        if (m_indented)
            byte('\n');
    }

private:
    // At least `count` bytes to write at the cursor.
    char *room(qsizetype count)
    {
        if (m_size + count > m_out.size())
            m_out.resize(std::max(m_size + count, 2 * m_out.size() + 256));
        return m_out.data() + m_size;
    }

    void bytes(QByteArrayView text)
    {
        std::memcpy(room(text.size()), text.data(), size_t(text.size()));
        m_size += text.size();
    }

    void byte(char c)
    {
        *room(1) = c;
        ++m_size;
    }

    // Escaped as Qt's writer did, so strings are written as they always were. Plain ASCII is
    // copied as it is; other runs of plain characters are encoded in one go.
    void string(QStringView text)
    {
        const char16_t *units = text.utf16();
        const qsizetype size = text.size();
        char *out = room(6 * size + 2); // the longest form of a unit is its \u escape
        char *const begin = out;
        *out++ = '"';
        qsizetype i = 0;
        while (i < size) {
            const char16_t unit = units[i];
            if (unit < 0x80 && unit >= 0x20 && unit != u'"' && unit != u'\\') {
                *out++ = char(unit);
                ++i;
            } else if (unit < 0x80 || (QChar::isSurrogate(unit) && !pairAt(units, i, size))) {
                out = escape(out, unit);
                ++i;
            } else {
                const qsizetype run = plainRun(units, i, size);
                out = m_encoder.appendToBuffer(out, text.sliced(i, run - i));
                i = run;
            }
        }
        *out++ = '"';
        m_size += out - begin;
    }

    static bool pairAt(const char16_t *units, qsizetype i, qsizetype size)
    {
        return QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]);
    }

    // Where the characters from `i` on that are written as themselves end; a
    // surrogate pair counts as one character, half a pair as none.
    static qsizetype plainRun(const char16_t *units, qsizetype i, qsizetype size)
    {
        while (i < size) {
            const char16_t unit = units[i];
            if (unit < 0x20 || unit == u'"' || unit == u'\\')
                break;
            if (QChar::isSurrogate(unit)) {
                if (!pairAt(units, i, size))
                    break;
                ++i;
            }
            ++i;
        }
        return i;
    }

    static char *escape(char *out, char16_t unit)
    {
        char named = 0;
        switch (unit) {
        case u'"':
            named = '"';
            break;
        case u'\\':
            named = '\\';
            break;
        case u'\b':
            named = 'b';
            break;
        case u'\f':
            named = 'f';
            break;
        case u'\n':
            named = 'n';
            break;
        case u'\r':
            named = 'r';
            break;
        case u'\t':
            named = 't';
            break;
        default:
            break;
        }
        *out++ = '\\';
        if (named) {
            *out++ = named;
            return out;
        }
        // Other control characters, and half a surrogate pair, which has no UTF-8 form.
        static const char hex[] = "0123456789abcdef";
        *out++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *out++ = hex[(unit >> shift) & 0xF];
        return out;
    }

    void array(const JsonArray &array, int depth)
    {
        byte('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                byte(',');
            newLine();
            indent(depth + 1);
            value(array.at(i), depth + 1);
        }
        newLine();
        indent(depth);
        byte(']');
    }

    void object(const JsonObject &object, int depth)
    {
        byte('{');
        bool first = true;
        for (auto member = object.cbegin(); member != object.cend(); ++member) {
            if (member.value().isUndefined())
                continue; // an undefined member is no member, as in Qt's objects
            if (!first)
                byte(',');
            first = false;
            newLine();
            indent(depth + 1);
            string(member.key());
            bytes(m_indented ? QByteArrayView(": ") : QByteArrayView(":"));
            value(member.value(), depth + 1);
        }
        newLine();
        indent(depth);
        byte('}');
    }

    void indent(int depth)
    {
        if (!m_indented)
            return;
        std::memset(room(4 * depth), ' ', size_t(4 * depth));
        m_size += 4 * depth;
    }

    bool m_indented;
    QStringEncoder m_encoder;
    QByteArray m_out;
    qsizetype m_size = 0;
};

std::optional<QByteArray> writeJson(const JsonValue &value, JsonLayout layout)
{
    if (!value.isObject() && !value.isArray())
        return std::nullopt;
    JsonWriter writer(layout);
    writer.value(value, 0);
    writer.newLine();
    return writer.finish();
}

} // namespace platform
