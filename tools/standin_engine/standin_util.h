#pragma once
// Small helpers the stand-in's areas share.

#include "standin_engine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace standin::util {

// An ISO-8601 UTC time, seconds from now (negative: in the past).
inline QString isoIn(qint64 seconds = 0)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
}

// A query value as a form would send it: "+" is a blank, the rest percent-decoded.
inline QString queryValue(const Request &request, const QString &key)
{
    QString raw = QUrlQuery(request.rawQuery).queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

inline Reply ok(QJsonObject extra = {})
{
    extra.insert(QStringLiteral("ok"), true);
    return Reply::json(extra);
}

inline Reply badRequest(const QString &detail)
{
    return Reply::error(400, detail);
}

inline Reply notFound(const QString &detail)
{
    return Reply::error(404, detail);
}

inline QJsonArray arrayOf(const QList<QJsonObject> &items)
{
    QJsonArray out;
    for (const QJsonObject &item : items)
        out.append(item);
    return out;
}

// The texts of a list; entries of any other kind are dropped.
inline QStringList texts(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        if (v.isString())
            out << v.toString();
    return out;
}

// The index of the entry whose key holds the text, -1 when none does.
inline qsizetype indexOf(const QList<QJsonObject> &items, const QString &key, const QString &value)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).value(key).toVariant().toString() == value)
            return i;
    return -1;
}

// Sets a key inside one of the status document's sub-objects.
inline void setStatusPart(Engine &engine, const QString &part, const QString &key, const QJsonValue &value)
{
    QJsonObject sub = engine.status().value(part).toObject();
    sub.insert(key, value);
    engine.status().insert(part, sub);
}

// A long engine job: "idle", then "running" for a number of steps, then "done" (or "cancelled").
struct Job
{
    QString state = QStringLiteral("idle");
    int step = 0;
    int steps = 8;
    QJsonObject extra; // what the job reports besides its state and progress
    std::function<void(Job &)> onDone;

    void start(int stepCount, QJsonObject report = {})
    {
        state = QStringLiteral("running");
        step = 0;
        steps = stepCount;
        extra = std::move(report);
    }
    void advance()
    {
        if (state != QLatin1String("running"))
            return;
        if (++step >= steps) {
            state = QStringLiteral("done");
            if (onDone)
                onDone(*this);
        }
    }
    void cancel()
    {
        if (state == QLatin1String("running"))
            state = QStringLiteral("cancelled");
    }
    QJsonObject document() const
    {
        QJsonObject doc = extra;
        doc.insert(QStringLiteral("state"), state);
        // The fraction done, 0 to 1.
        doc.insert(QStringLiteral("progress"), steps > 0 ? double(step) / steps : 0.0);
        return doc;
    }
};

} // namespace standin::util
