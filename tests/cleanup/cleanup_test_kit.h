#pragma once
// What the clean-up tests share: setting the stand-in's finder searches, programs and leftovers, and the
// dashboard tests' toasts, request log and dialogs.

#include "../dashboard/card_test_kit.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cleanuptest {

// A client that can also set the stand-in's clean-up state.
struct Seeder : vantel::EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> put(QJsonObject state)
    {
        return send("PUT", QStringLiteral("/standin/cleanup"), state);
    }
};

inline void seed(const QUrl &base, const QJsonObject &state)
{
    Seeder seeder(base);
    testing::await(seeder.put(state));
}

inline QJsonObject bigFile(const QString &path, qint64 bytes, qint64 modified = 1767225600)
{
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("modified"), modified}};
}

// A set of copies of one file of the given size, oldest first.
inline QJsonObject copies(const QStringList &paths, qint64 bytes)
{
    QJsonArray files;
    for (const QString &path : paths)
        files.append(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("modified"), 1767225600}});
    return QJsonObject{{QStringLiteral("files"), files},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("wasted"), bytes * (paths.size() - 1)}};
}

inline QJsonObject done(const QJsonArray &result)
{
    return QJsonObject{{QStringLiteral("state"), QStringLiteral("done")},
                       {QStringLiteral("result"), result},
                       {QStringLiteral("scanned"), 900}};
}

inline QJsonObject program(const QString &id, const QString &name, qint64 bytes,
                           const QString &installed = {}, const QString &publisher = {})
{
    QJsonObject p{
        {QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("bytes"), bytes}};
    if (!installed.isEmpty())
        p.insert(QStringLiteral("installed"), installed);
    if (!publisher.isEmpty())
        p.insert(QStringLiteral("publisher"), publisher);
    return p;
}

} // namespace cleanuptest
