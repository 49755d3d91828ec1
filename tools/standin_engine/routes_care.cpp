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
<<<<<<< HEAD

    // ---- File finder, recycling and shredding ----
    engine.route("GET", QStringLiteral("/speed/disk/{mode}"), [s](const Request &r) {
        Job *job = finderJob(*s, r.args.at(0));
        if (!job)
            return notFound(QStringLiteral("Unknown search: ") + r.args.at(0));
        return Reply::json(finderDocument(*job));
    });
    engine.route("POST", QStringLiteral("/speed/disk/{mode}"), [s](const Request &r) {
        Job *job = finderJob(*s, r.args.at(0));
        if (!job)
            return notFound(QStringLiteral("Unknown search: ") + r.args.at(0));
        if (job->state != QLatin1String("running"))
            job->start(8);
        return Reply::json(finderDocument(*job));
    });
    engine.route("POST", QStringLiteral("/speed/recycle"), [s](const Request &r) {
        const QStringList paths = texts(r.json().value(QStringLiteral("paths")));
        const qint64 freed = dropFound(*s, QSet<QString>(paths.begin(), paths.end()));
        return Reply::json(QJsonObject{{QStringLiteral("moved"), int(paths.size())},
                                       {QStringLiteral("freed_bytes"), freed}});
    });
    engine.route("POST", QStringLiteral("/shred"), [s](const Request &r) {
        QStringList shredded;
        QJsonArray refused;
        for (const QString &path : texts(r.json().value(QStringLiteral("paths")))) {
            // The engine refuses system places and anything that is not a full path.
            if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/") ||
                path.startsWith(QLatin1String("/System")))
                refused.append(path);
            else
                shredded << path;
        }
        const qint64 bytes = dropFound(*s, QSet<QString>(shredded.begin(), shredded.end()));
        return Reply::json(QJsonObject{{QStringLiteral("shredded"), int(shredded.size())},
                                       {QStringLiteral("bytes"), bytes},
                                       {QStringLiteral("failed"), QJsonArray{}},
                                       {QStringLiteral("refused"), refused}});
    });

    // ---- Programs ----
    engine.route("GET", QStringLiteral("/speed/programs"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("programs"), arrayOf(s->programs)},
                                       {QStringLiteral("bloatware"), arrayOf(s->bloatware)}});
    });
    engine.route("POST", QStringLiteral("/speed/programs/uninstall"), [s](const Request &r) {
        const qsizetype i =
            indexOf(s->programs, QStringLiteral("id"), r.json().value(QStringLiteral("id")).toString());
        if (i < 0)
            return notFound(QStringLiteral("That program is not installed."));
        s->programs.removeAt(i);
        return ok();
    });
    engine.route("GET", QStringLiteral("/speed/programs/leftovers"), [s](const Request &r) {
        const QString id = queryValue(r, QStringLiteral("id"));
        if (id.isEmpty())
            return badRequest(QStringLiteral("Name the program."));
        const bool installed = indexOf(s->programs, QStringLiteral("id"), id) >= 0;
        QJsonArray found;
        if (!installed)
            found = QJsonArray{
                QJsonObject{{QStringLiteral("path"), QStringLiteral("~/Library/Application Support/") + id},
                            {QStringLiteral("bytes"), 24117248}},
                QJsonObject{{QStringLiteral("path"), QStringLiteral("~/Library/Caches/") + id},
                            {QStringLiteral("bytes"), 8388608}}};
        return Reply::json(QJsonObject{{QStringLiteral("still_installed"), installed},
                                       {QStringLiteral("leftovers"), found}});
    });
    engine.route("POST", QStringLiteral("/speed/programs/leftovers"), [](const Request &r) {
        return Reply::json(QJsonObject{
            {QStringLiteral("moved"), int(texts(r.json().value(QStringLiteral("paths"))).size())}});
    });
    engine.route("POST", QStringLiteral("/speed/programs/removal-tool"),
                 [](const Request &) { return ok(); });
    engine.route("POST", QStringLiteral("/speed/bloatware"), [s](const Request &r) {
        QJsonArray removed;
        for (const QString &id : texts(r.json().value(QStringLiteral("packages")))) {
            const qsizetype i = indexOf(s->bloatware, QStringLiteral("id"), id);
            if (i >= 0) {
                s->bloatware.removeAt(i);
                removed.append(id);
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("removed"), removed}});
    });

    // ---- Health and speed tools ----
    engine.route("GET", QStringLiteral("/speed/health"), [s](const Request &) {
        QJsonArray issues;
        const qint64 junk = junkBytes(*s);
        if (junk > 0)
            issues.append(
                QJsonObject{{QStringLiteral("key"), QStringLiteral("clean")},
                            {QStringLiteral("label"), QStringLiteral("Junk files are taking up space")},
                            {QStringLiteral("fix"), QStringLiteral("clean")}});
        int slow = 0;
        for (const QJsonObject &a : s->startup)
            if (a.value(QStringLiteral("enabled")).toBool() &&
                a.value(QStringLiteral("impact")).toString() == QLatin1String("high"))
                ++slow;
        if (slow > 0)
            issues.append(
                QJsonObject{{QStringLiteral("key"), QStringLiteral("startup")},
                            {QStringLiteral("label"), QStringLiteral("%1 apps slow down startup").arg(slow)},
                            {QStringLiteral("fix"), QStringLiteral("startup")}});
        if (!s->apps.isEmpty())
            issues.append(QJsonObject{
                {QStringLiteral("key"), QStringLiteral("updates")},
                {QStringLiteral("label"), QStringLiteral("%1 apps have updates").arg(s->apps.size())},
                {QStringLiteral("fix"), QStringLiteral("updates")}});
        return Reply::json(QJsonObject{{QStringLiteral("score"), 100 - 8 * int(issues.size())},
                                       {QStringLiteral("issues"), issues},
                                       {QStringLiteral("junk_bytes"), junk}});
    });
    engine.route("POST", QStringLiteral("/speed/optimize"), [s](const Request &) {
        const qint64 freed = junkBytes(*s);
        int removed = 0;
        for (QJsonObject &c : s->junk)
            if (c.value(QStringLiteral("default_on")).toBool() &&
                c.value(QStringLiteral("bytes")).toInteger() > 0) {
                c.insert(QStringLiteral("bytes"), 0);
                c.remove(QStringLiteral("parts"));
                ++removed;
            }
        return Reply::json(QJsonObject{{QStringLiteral("freed_bytes"), freed - junkBytes(*s)},
                                       {QStringLiteral("removed"), removed}});
    });
    engine.route("POST", QStringLiteral("/speed/optimize/cancel"), [](const Request &) { return ok(); });
    engine.route("POST", QStringLiteral("/speed/boost"), [s](const Request &) {
        qint64 freed = 0;
        for (QJsonObject &c : s->junk)
            if (c.value(QStringLiteral("key")).toString() == QLatin1String("temp")) {
                freed += c.value(QStringLiteral("bytes")).toInteger();
                c.insert(QStringLiteral("bytes"), 0);
            }
        return Reply::json(
            QJsonObject{{QStringLiteral("junk_freed"), freed}, {QStringLiteral("memory_used"), 62}});
    });
    engine.route("POST", QStringLiteral("/speed/boost/cancel"), [](const Request &) { return ok(); });
    engine.route("GET", QStringLiteral("/speed/overview"), [](const Request &) {
        return Reply::json(QJsonObject{
            {QStringLiteral("quiet_mode"), false},
            {QStringLiteral("quiet_reason"), QJsonValue::Null},
            {QStringLiteral("footprint"),
             QJsonObject{{QStringLiteral("cpu"), 1.2}, {QStringLiteral("memory"), 188743680}}},
            {QStringLiteral("heavy"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Google Chrome Helper")},
                                    {QStringLiteral("cpu"), 38.5},
                                    {QStringLiteral("memory"), 1610612736}}}}});
    });

    // ---- Startup apps ----
    engine.route("GET", QStringLiteral("/speed/startup"),
                 [s](const Request &) { return Reply::json(arrayOf(s->startup)); });
    engine.route("POST", QStringLiteral("/speed/startup"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const qsizetype i =
            indexOf(s->startup, QStringLiteral("name"), body.value(QStringLiteral("name")).toString());
        if (i < 0)
            return notFound(QStringLiteral("That startup app is gone."));
        if (!body.value(QStringLiteral("enabled")).isBool())
            return badRequest(QStringLiteral("Say whether the app starts."));
        s->startup[i].insert(QStringLiteral("enabled"), body.value(QStringLiteral("enabled")));
        return ok();
    });

    // ---- Drives and power ----
    engine.route("GET", QStringLiteral("/speed/drives"),
                 [s](const Request &) { return Reply::json(arrayOf(s->drives)); });
    engine.route("GET", QStringLiteral("/speed/drives/unmounted"),
                 [s](const Request &) { return Reply::json(arrayOf(s->unmounted)); });
    engine.route("POST", QStringLiteral("/speed/drives/mount"), [s](const Request &r) {
        const QJsonObject body = r.json();
        for (qsizetype i = 0; i < s->unmounted.size(); ++i) {
            const QJsonObject &v = s->unmounted.at(i);
            if (v.value(QStringLiteral("disk_number")) == body.value(QStringLiteral("disk_number")) &&
                v.value(QStringLiteral("partition_number")) ==
                    body.value(QStringLiteral("partition_number"))) {
                const qint64 bytes = v.value(QStringLiteral("bytes")).toInteger();
                s->drives << QJsonObject{
                    {QStringLiteral("drive"),
                     QStringLiteral("/Volumes/") + v.value(QStringLiteral("name")).toString()},
                    {QStringLiteral("name"), v.value(QStringLiteral("name"))},
                    {QStringLiteral("used_percent"), 40},
                    {QStringLiteral("health"), QJsonValue::Null},
                    {QStringLiteral("system"), false},
                    {QStringLiteral("media"), QStringLiteral("HDD")},
                    {QStringLiteral("free"), bytes * 6 / 10},
                    {QStringLiteral("total"), bytes}};
                s->unmounted.removeAt(i);
                return ok();
            }
        }
        return notFound(QStringLiteral("That volume is not there."));
    });
    engine.route("GET", QStringLiteral("/speed/power"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("supported"), true},
                                       {QStringLiteral("plans"), arrayOf(s->plans)},
                                       {QStringLiteral("mac"), true},
                                       {QStringLiteral("laptop"), true}});
    });
    engine.route("POST", QStringLiteral("/speed/power"), [s](const Request &r) {
        const QString guid = r.json().value(QStringLiteral("guid")).toString();
        if (indexOf(s->plans, QStringLiteral("guid"), guid) < 0)
            return notFound(QStringLiteral("Unknown power plan."));
        for (QJsonObject &plan : s->plans)
            plan.insert(QStringLiteral("active"), plan.value(QStringLiteral("guid")).toString() == guid);
        return ok();
    });

    // ---- App updates ----
    engine.route("GET", QStringLiteral("/apps/updates"), [s](const Request &) {
        QJsonObject jobs;
        for (auto it = s->appJobs.cbegin(); it != s->appJobs.cend(); ++it)
            jobs.insert(it.key(), it.value().document());
        return Reply::json(QJsonObject{{QStringLiteral("supported"), true},
                                       {QStringLiteral("apps"), arrayOf(s->apps)},
                                       {QStringLiteral("jobs"), jobs}});
    });
    engine.route("POST", QStringLiteral("/apps/updates/{id}"), [s](const Request &r) {
        const QString id = r.args.at(0);
        if (indexOf(s->apps, QStringLiteral("id"), id) < 0)
            return notFound(QStringLiteral("No update for that app."));
        Job &job = s->appJobs[id];
        job.onDone = [s = s.get(), id](Job &) { // the job lives in s: no owning capture
            const qsizetype i = indexOf(s->apps, QStringLiteral("id"), id);
            if (i >= 0)
                s->apps.removeAt(i);
        };
        job.start(6);
        return Reply::json(job.document());
    });
=======
>>>>>>> main
}

} // namespace standin
