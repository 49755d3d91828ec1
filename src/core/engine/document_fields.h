#pragma once
// Reading the keys of an engine document with their kinds checked. QtCore only.
//
// A missing key and a key holding null are the same. A required key that is missing, or any key that holds
// another kind than it must, raises json::TypeError; the endpoint methods turn that into the "couldn't
// understand" message.

#include "core/engine/json_value.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantel::fields {

// A key name written in the source.
inline QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The whole number a JSON value holds, or nothing when it holds another kind or a number with a fraction.
// Qt reads 2.0 as the whole number 2, so only true fractions (2.5) are refused.
std::optional<qint64> wholeNumber(const QJsonValue &value);

// An engine time: the text parsed as an ISO-8601 date and time and converted to local time; nothing when the
// text does not parse. A time without an offset is taken as local time.
std::optional<QDateTime> localTime(const QString &text);

class Reader
{
public:
    explicit Reader(QJsonObject object) : m_object(std::move(object)) {}

    // The value under the key; null reads as missing (undefined).
    QJsonValue value(const QString &key) const;
    bool has(const QString &key) const { return !value(key).isUndefined(); }

    QString text(const QString &key) const;
    std::optional<QString> maybeText(const QString &key) const;
    QString textOr(const QString &key, const QString &fallback) const;

    qint64 integer(const QString &key) const;
    std::optional<qint64> maybeInteger(const QString &key) const;
    qint64 integerOr(const QString &key, qint64 fallback) const;

    bool flag(const QString &key) const;
    std::optional<bool> maybeFlag(const QString &key) const;
    bool flagOr(const QString &key, bool fallback) const;

    // A list whose every entry is text.
    QStringList texts(const QString &key) const;
    QStringList textsOr(const QString &key, const QStringList &fallback = {}) const;

    // A list whose every entry is an object.
    QList<QJsonObject> objectsOr(const QString &key) const;

    QJsonObject object(const QString &key) const;
    // An object, or an empty one when the key is missing.
    QJsonObject objectOr(const QString &key) const;

    // A time from the text form of the value; nothing when missing or unparsable. Never refuses the document.
    std::optional<QDateTime> time(const QString &key) const;

    const QJsonObject &json() const { return m_object; }

private:
    QJsonObject m_object;
};

// Raises json::TypeError naming the key and the kind it must hold.
[[noreturn]] void wrongKind(const QString &key, const char *kind);

} // namespace vantel::fields
