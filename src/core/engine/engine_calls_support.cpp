/*
 * Turns arguments into safe paths, queries and JSON arrays for the EngineClient calls, and checks
 * the shape of what comes back. The client helpers at the end all run through sendRaw, which reads
 * the key and maps error statuses. Bad input and unexpected answers alike end in the notUnderstood
 * exception.
 */
#include "core/engine/engine_calls_support.h"

#include "core/engine/engine_client.h"

#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace vantel {

namespace detail {

QString pathSegment(const QString &value)
{
    // Percent-encoding leaves dots as they are, so "." and ".." would survive it and be folded
    // away when sendRaw resolves the path against the base.
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw calls::notUnderstood();
    // A slash is encoded too: "a/b" becomes "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString withQuery(const QString &path, const QList<QPair<QString, QString>> &items)
{
    if (items.isEmpty())
        return path;
    QUrlQuery query;
    for (const auto &[key, value] : items) {
        // Encoded here, so the query keeps "&", "=", "+" and "%" of a value as data.
        QByteArray encoded = QUrl::toPercentEncoding(value);
        // Only encoded blanks match, as a literal plus is already "%2B": "a b+c" ends as
        // "a+b%2Bc".
        encoded.replace("%20", "+");
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)), QString::fromLatin1(encoded));
    }
    return path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QString withQuery(const QString &path, const QString &key, const QString &value)
{
    return withQuery(path, QList<QPair<QString, QString>>{{key, value}});
}

} // namespace detail

namespace calls {

QList<QJsonObject> objectsOf(const QJsonArray &entries)
{
    QList<QJsonObject> out;
    out.reserve(entries.size());
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            throw notUnderstood();
        out << entry.toObject();
    }
    return out;
}

QJsonArray textArray(const QStringList &texts)
{
    QJsonArray out;
    for (const QString &text : texts)
        out.append(text);
    return out;
}

// One bad id refuses the whole list; " 42 " goes out as 42, while "4x" or an empty text throws.
QJsonArray integerIds(const QStringList &ids)
{
    QJsonArray out;
    for (const QString &id : ids) {
        bool ok = false;
        const qint64 number = id.trimmed().toLongLong(&ok);
        // Beyond 2^53 a JSON number no longer holds every whole number exactly.
        if (!ok || std::llabs(number) > (qint64(1) << 53))
            throw notUnderstood();
        out.append(number);
    }
    return out;
}

qint64 wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        throw notUnderstood();
    const double d = value.toDouble();
    // The bound lies just below 2^53, so the cast is exact: 3.0 gives 3, 3.5 throws.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        throw notUnderstood();
    return static_cast<qint64>(d);
}

} // namespace calls

QCoro::Task<QJsonValue> EngineClient::sendBody(QByteArray method, QString path, RequestBody body, Ms timeout)
{
    co_return co_await sendRaw(std::move(method), std::move(path), body.bytes(), timeout);
}

QCoro::Task<QJsonObject> EngineClient::mapBody(QByteArray method, QString path, RequestBody body, Ms timeout)
{
    const QJsonValue value = co_await sendBody(std::move(method), std::move(path), std::move(body), timeout);
    if (!value.isObject())
        throw calls::notUnderstood();
    co_return value.toObject();
}

QCoro::Task<QList<QJsonObject>> EngineClient::listOfMaps(QString path, Ms timeout)
{
    // One entry that is not a map fails the whole call, whereas mapsIn would drop it.
    co_return calls::objectsOf(co_await list(std::move(path), timeout));
}

} // namespace vantel
