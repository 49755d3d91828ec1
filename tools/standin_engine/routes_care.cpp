// Clean-up: junk categories (the file finder and the programs live in routes_cleanup.cpp, the performance
// tools in routes_performance.cpp). Everything is bookkeeping in memory: no file is looked at, moved or removed,
// and no program is run.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>
#include <QSet>

#include <memory>

namespace standin {

namespace {
using namespace util;

struct CareState
{
    QList<QJsonObject> junk;
    qint64 junkScans = 0;
};

QJsonObject category(const char *key, const char *name, const char *description, qint64 bytes, bool on,
                     QJsonArray parts = {})
{
    QJsonObject c{{QStringLiteral("key"), QLatin1String(key)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("description"), QLatin1String(description)},
                  {QStringLiteral("bytes"), bytes},
                  {QStringLiteral("default_on"), on}};
    if (!parts.isEmpty())
        c.insert(QStringLiteral("parts"), parts);
    return c;
}

QJsonObject part(const char *id, const char *name, const char *path, qint64 bytes)
{
    return QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                       {QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("path"), QLatin1String(path)},
                       {QStringLiteral("bytes"), bytes}};
}

std::shared_ptr<CareState> fixture()
{
    auto s = std::make_shared<CareState>();
    s->junk
        << category("temp", "Temporary files", "Files apps left behind after they finished.", 412090368, true)
        << category("browser", "Browser cache", "Copies of web pages your browsers saved.", 1288490188, true,
                    QJsonArray{part("chrome", "Chrome", "~/Library/Caches/Google/Chrome", 905969664),
                               part("safari", "Safari", "~/Library/Caches/com.apple.Safari", 382520524)})
        << category("logs", "App logs", "Old diagnostic logs.", 96468992, true)
        << category("recycle", "Trash", "Files waiting in the Trash.", 734003200, false)
        << category("xcode", "Xcode build data", "Build products Xcode can make again.", 5368709120LL, false);
    return s;
}

QStringList texts(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        if (v.isString())
            out << v.toString();
    return out;
}

qint64 junkBytes(const CareState &s)
{
    qint64 total = 0;
    for (const QJsonObject &c : s.junk)
        total += c.value(QStringLiteral("bytes")).toInteger();
    return total;
}

} // namespace

void installCareRoutes(Engine &engine)
{
    auto s = fixture();
    // ---- Junk ----
    engine.route("GET", QStringLiteral("/speed/junk"), [s](const Request &r) {
        const QString mode = queryValue(r, QStringLiteral("mode"));
        if (mode != QLatin1String("quick") && mode != QLatin1String("deep"))
            return badRequest(QStringLiteral("Choose a quick or a deep scan."));
        ++s->junkScans;
        QJsonArray out;
        for (const QJsonObject &c : s->junk)
            if (c.value(QStringLiteral("bytes")).toInteger() > 0 &&
                (mode == QLatin1String("deep") ||
                 c.value(QStringLiteral("key")).toString() != QLatin1String("xcode")))
                out.append(c);
        return Reply::json(out);
    });
    engine.route("GET", QStringLiteral("/speed/junk/progress"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("scanning"), false},
                                       {QStringLiteral("steps"), int(s->junk.size())},
                                       {QStringLiteral("step"), int(s->junk.size())},
                                       {QStringLiteral("category"), QString()},
                                       {QStringLiteral("found"), junkBytes(*s)}});
    });
    engine.route("POST", QStringLiteral("/speed/clean"), [s](const Request &r) {
        const QJsonObject body = r.json();
        if (!body.value(QStringLiteral("keys")).isArray())
            return badRequest(QStringLiteral("The keys must be a list."));
        const QStringList keys = texts(body.value(QStringLiteral("keys")));
        const QJsonObject parts = body.value(QStringLiteral("parts")).toObject();
        qint64 freed = 0;
        for (QJsonObject &c : s->junk) {
            const QString key = c.value(QStringLiteral("key")).toString();
            if (!keys.contains(key))
                continue;
            if (parts.contains(key)) {
                // Only the chosen parts go.
                const QStringList chosen = texts(parts.value(key));
                QJsonArray kept;
                qint64 left = 0;
                for (const QJsonValue &p : c.value(QStringLiteral("parts")).toArray()) {
                    const qint64 bytes = p.toObject().value(QStringLiteral("bytes")).toInteger();
                    if (chosen.contains(p.toObject().value(QStringLiteral("id")).toString())) {
                        freed += bytes;
                    } else {
                        kept.append(p);
                        left += bytes;
                    }
                }
                c.insert(QStringLiteral("parts"), kept);
                c.insert(QStringLiteral("bytes"), left);
            } else {
                freed += c.value(QStringLiteral("bytes")).toInteger();
                c.insert(QStringLiteral("bytes"), 0);
                c.remove(QStringLiteral("parts"));
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("freed_bytes"), freed},
                                       {QStringLiteral("skipped"), 0},
                                       {QStringLiteral("blocked_by"), QJsonArray{}}});
    });
    engine.route("POST", QStringLiteral("/speed/clean/cancel"), [](const Request &) { return ok(); });
}

} // namespace standin
