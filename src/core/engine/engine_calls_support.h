#pragma once
// Small pieces shared by the endpoint methods of EngineClient.

#include "core/engine/engine_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

namespace vantel::calls {

inline const QByteArray kGet = QByteArrayLiteral("GET");
inline const QByteArray kPost = QByteArrayLiteral("POST");
inline const QByteArray kPut = QByteArrayLiteral("PUT");
inline const QByteArray kDelete = QByteArrayLiteral("DELETE");

// A body of one key.
inline QJsonObject one(const char *key, const QJsonValue &value)
{
    return QJsonObject{{QLatin1String(key), value}};
}

// Every entry must be a map, else the answer is not understood.
QList<QJsonObject> objectsOf(const QJsonArray &entries);

QJsonArray textArray(const QStringList &texts);

// Ids that are whole numbers written as text, as JSON integers. Anything else is refused before sending.
QJsonArray integerIds(const QStringList &ids);

// A whole number read out of an answer: it must be a JSON number without a fraction.
qint64 wholeNumber(const QJsonValue &value);

inline EngineException notUnderstood()
{
    return EngineException(engine_messages::notUnderstood);
}

} // namespace vantel::calls
