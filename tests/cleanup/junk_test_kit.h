#pragma once
// What the junk tests share: a stand-in engine whose junk inventory and pace the test sets, the toasts a
// window showed, and a few category and part makers.

#include "../dashboard/card_test_kit.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace junktest {

// The client with the stand-in's junk hooks.
struct HookClient : vantel::EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> put(QJsonObject body)
    {
        return send("PUT", QStringLiteral("/standin/junk"), body);
    }
    QCoro::Task<QJsonValue> step(int steps)
    {
        return send("POST", QStringLiteral("/standin/junk/step"),
                    QJsonObject{{QStringLiteral("steps"), steps}});
    }
};

struct Engine
{
    testing::EngineFixture f;
    HookClient hooks{f.client->base()};
    // The junk the next scans find.
    void setJunk(const QList<QJsonObject> &categories)
    {
        QJsonArray list;
        for (const QJsonObject &c : categories)
            list.append(c);
        testing::await(hooks.put(QJsonObject{{QStringLiteral("categories"), list}}));
    }
    // -1 holds every scan and clean until step(); 0 answers at once.
    void setPace(int ms) { testing::await(hooks.put(QJsonObject{{QStringLiteral("pace_ms"), ms}})); }
    void step(int steps = 1) { testing::await(hooks.step(steps)); }
    int count(const QByteArray &verb, const QString &path) const { return f.engine->count(verb, path); }
    // The body of the last request to a path.
    QByteArray lastBody(const QByteArray &verb, const QString &path) const
    {
        QByteArray body;
        for (const standin::LoggedRequest &r : f.engine->requestLog())
            if (r.verb == verb && r.rawPath == path)
                body = r.body;
        return body;
    }
};

// Records every toast the window of a widget shows.
using cardtest::Toasts;

inline QJsonObject part(const QString &id, qint64 bytes, const QString &blockedBy = {},
                        const QString &section = {})
{
    QJsonObject p{
        {"id", id}, {"name", id.toUpper()}, {"path", "/Users/sam/Library/Caches/" + id}, {"bytes", bytes}};
    if (!blockedBy.isEmpty())
        p.insert("blocked_by", blockedBy);
    if (!section.isEmpty())
        p.insert("section", section);
    return p;
}

inline QJsonObject category(const QString &key, qint64 bytes, QJsonArray parts = {}, int more = 0,
                            QJsonValue defaultOn = QJsonValue::Undefined, bool toBin = false)
{
    QJsonObject c{{"key", key}, {"name", key.toUpper()}, {"description", "About " + key}, {"bytes", bytes}};
    if (!parts.isEmpty())
        c.insert("parts", parts);
    if (more > 0)
        c.insert("more_parts", more);
    if (!defaultOn.isUndefined())
        c.insert("default_on", defaultOn);
    if (toBin)
        c.insert("to_bin", true);
    return c;
}

} // namespace junktest
