/*
 * Turns JSON text into Qt values and back, and adds a plain-text form for showing a single value.
 * The functions share no state and need no order of calls. A text that cannot be decoded gives an
 * empty optional, which keeps it apart from a decoded JSON null.
 */
#include "core/engine/json_value.h"

#include <QJsonDocument>

#include <cmath>

namespace vantel::json {

std::optional<QJsonValue> decode(const QByteArray &utf8)
{
    QJsonParseError error{};
    // Objects and arrays go straight to Qt's reader.
    qsizetype first = 0;
    while (first < utf8.size() && (utf8[first] == ' ' || utf8[first] == '\n' || utf8[first] == '\r' || utf8[first] == '\t'))
        ++first;
    if (first < utf8.size() && (utf8[first] == '{' || utf8[first] == '[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // Qt's reader takes only an object or an array at the top: wrap a scalar in a one-element array.
    QByteArray wrapped;
    wrapped.reserve(utf8.size() + 2);
    wrapped.append('[').append(utf8).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    // The brackets also let through texts that are not one value: empty input becomes [] with size
    // 0, and 1,2 becomes [1,2] with size 2. Both are refused here.
    if (array.size() != 1)
        return std::nullopt;
    return array.at(0);
}

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // The bound lies just under 2^53 (about 9.007e15), up to which a double holds whole
        // numbers exactly, and it keeps the cast within qint64: 3.0 gives 3.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        // 17 significant digits let the same double be read back, at the price of long forms: 0.1
        // gives 0.10000000000000001.
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("null");
    }
    return {};
}

} // namespace vantel::json
