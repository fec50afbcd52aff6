#include "updates/framework/Feed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace updates {

namespace {

constexpr qsizetype signatureLength = 64;
constexpr double largestExactSize = 9007199254740992.0; // 2^53

std::variant<Release, QString> parseRelease(const QJsonValue &value)
{
    if (!value.isObject())
        return QStringLiteral("a release is not an object");
    const QJsonObject object = value.toObject();
    Release release;
    release.version = object.value(QLatin1String("version")).toString();
    const std::optional<QVersionNumber> number = parseVersion(release.version);
    if (!number)
        return QStringLiteral("a release has no usable version");
    release.number = *number;

    release.url = QUrl(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    if (!release.url.isValid() || release.url.scheme() != QLatin1String("https") || release.url.host().isEmpty())
        return QStringLiteral("release %1 has no HTTPS download address").arg(release.version);

    // Compared as a double before it is converted: a size beyond the integer type (1e300) has no
    // conversion. Every whole number up to 2^53 is exact in a double.
    const QJsonValue size = object.value(QLatin1String("size"));
    const double bytes = size.toDouble(-1);
    if (!size.isDouble() || !(bytes >= 1 && bytes <= largestExactSize) || bytes != std::floor(bytes))
        return QStringLiteral("release %1 has no usable size").arg(release.version);
    release.size = static_cast<qint64>(bytes);

    release.signature = QByteArray::fromBase64(
        object.value(QLatin1String("signature")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (release.signature.size() != signatureLength)
        return QStringLiteral("release %1 has no usable signature").arg(release.version);
    return release;
}

} // namespace

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    // Each part at most nine digits, so it fits the number type, and without leading zeros, so
    // one version has one spelling.
    static const QRegularExpression dotted(QStringLiteral("^(0|[1-9][0-9]{0,8})(\\.(0|[1-9][0-9]{0,8})){0,7}$"));
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text).normalized();
}

std::variant<QList<Release>, QString> parseFeed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("it is not a JSON object");
    const QJsonValue list = document.object().value(QLatin1String("releases"));
    if (!list.isArray())
        return QStringLiteral("it lists no releases");
    QList<Release> releases;
    for (const QJsonValue &value : list.toArray()) {
        auto release = parseRelease(value);
        if (auto *reason = std::get_if<QString>(&release))
            return *reason;
        releases.append(std::get<Release>(std::move(release)));
    }
    return releases;
}

std::optional<Release> newestNewerThan(const QList<Release> &releases, const QVersionNumber &running)
{
    std::optional<Release> newest;
    const QVersionNumber base = running.normalized();
    for (const Release &release : releases)
        if (release.number > base && (!newest || release.number > newest->number))
            newest = release;
    return newest;
}

} // namespace updates
