/*
 * Reads typed fields out of a JSON object and turns a field of the wrong kind into a
 * json::TypeError that names the key. Reader's getters fetch through value(), and the required and
 * fallback forms for single values build on the maybe form. A missing field and a null one count
 * as the same there: no value, the fallback, or an error where the field is required.
 */
#include "core/engine/document_fields.h"

namespace vantel::fields {

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its fallback for a fraction or a number outside qint64: two fallbacks tell that apart
    // from a true 0 or 1.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // For 7 both calls give 7; for 1.5 they give 0 and 1, so there is no whole number.
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<QDateTime> localTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Text with a zone or offset is converted to local time below: 12:00 marked Z becomes 14:00
    // where local time is UTC+2. Text that does not parse gives no value instead of an error.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

// Never returns, which is why text(), integer() and flag() can end with a call to it.
void wrongKind(const QString &key, const char *kind)
{
    throw json::TypeError(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(kind)).toStdString());
}

QJsonValue Reader::value(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    // Folding null into Undefined here lets the getters test for a missing field with
    // isUndefined() alone.
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

std::optional<QString> Reader::maybeText(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        wrongKind(key, "text");
    return v.toString();
}

QString Reader::text(const QString &key) const
{
    if (auto v = maybeText(key))
        return *v;
    // Reached only for a missing or null field; maybeText() has already thrown for any other kind.
    wrongKind(key, "text");
}

QString Reader::textOr(const QString &key, const QString &fallback) const
{
    // The fallback does not hide a wrong kind: a number under this key still throws.
    return maybeText(key).value_or(fallback);
}

std::optional<qint64> Reader::maybeInteger(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined())
        return std::nullopt;
    if (auto n = wholeNumber(v))
        return n;
    wrongKind(key, "a whole number");
}

qint64 Reader::integer(const QString &key) const
{
    if (auto v = maybeInteger(key))
        return *v;
    wrongKind(key, "a whole number");
}

qint64 Reader::integerOr(const QString &key, qint64 fallback) const
{
    return maybeInteger(key).value_or(fallback);
}

std::optional<bool> Reader::maybeFlag(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        wrongKind(key, "true or false");
    return v.toBool();
}

bool Reader::flag(const QString &key) const
{
    if (auto v = maybeFlag(key))
        return *v;
    wrongKind(key, "true or false");
}

bool Reader::flagOr(const QString &key, bool fallback) const
{
    return maybeFlag(key).value_or(fallback);
}

QStringList Reader::texts(const QString &key) const
{
    const QJsonValue v = value(key);
    // A missing field is Undefined, not an array, so it throws here as well.
    if (!v.isArray())
        wrongKind(key, "a list of texts");
    const QJsonArray array = v.toArray();
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &entry : array) {
        // One entry of another kind, null included, rejects the whole list, so callers never get a
        // shortened one.
        if (!entry.isString())
            wrongKind(key, "a list of texts");
        out.append(entry.toString());
    }
    return out;
}

QStringList Reader::textsOr(const QString &key, const QStringList &fallback) const
{
    return has(key) ? texts(key) : fallback;
}

QList<QJsonObject> Reader::objectsOr(const QString &key) const
{
    const QJsonValue v = value(key);
    // Only a missing or null field gives the empty list; any other non-array throws.
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        wrongKind(key, "a list of objects");
    const QJsonArray array = v.toArray();
    QList<QJsonObject> out;
    out.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (!entry.isObject())
            wrongKind(key, "a list of objects");
        out.append(entry.toObject());
    }
    return out;
}

QJsonObject Reader::object(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isObject())
        wrongKind(key, "an object");
    return v.toObject();
}

QJsonObject Reader::objectOr(const QString &key) const
{
    return has(key) ? object(key) : QJsonObject();
}

std::optional<QDateTime> Reader::time(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined())
        return std::nullopt;
    return localTime(json::textOf(v));
}

} // namespace vantel::fields
