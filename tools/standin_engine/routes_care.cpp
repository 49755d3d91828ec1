// Clean-up and performance: junk categories, health, speed tools, startup apps, drives, power plans and app
// updates (the file finder and the programs live in routes_cleanup.cpp). Everything is bookkeeping in memory:
// no file is looked at, moved or removed, and no program is run.

#include "standin_engine.h"
#include "standin_junk.h"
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
    QList<QJsonObject> startup;
    QList<QJsonObject> drives;
    QList<QJsonObject> unmounted;
    QList<QJsonObject> plans;
    QList<QJsonObject> apps;
    QHash<QString, Job> appJobs;
};

QJsonObject startupApp(const char *name, const char *label, bool enabled, const char *impact,
                       const char *kind)
{
    return QJsonObject{
        {QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("label"), QLatin1String(label)},
        {QStringLiteral("enabled"), enabled},          {QStringLiteral("impact"), QLatin1String(impact)},
        {QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("scope"), QStringLiteral("user")}};
}

std::shared_ptr<CareState> fixture()
{
    auto s = std::make_shared<CareState>();
    s->junk = junkFixture();

    s->startup << startupApp("com.vantel.agent", "Vantel", true, "protection", "agent")
               << startupApp("com.spotify.client.startuphelper", "Spotify", true, "high", "login")
               << startupApp("com.dropbox.launch", "Dropbox", true, "medium", "agent")
               << startupApp("com.adobe.ccx.start", "Creative Cloud", false, "high", "agent");

    s->drives << QJsonObject{{QStringLiteral("drive"), QStringLiteral("/")},
                             {QStringLiteral("name"), QStringLiteral("Macintosh HD")},
                             {QStringLiteral("used_percent"), 71},
                             {QStringLiteral("health"), QStringLiteral("Verified")},
                             {QStringLiteral("system"), true},
                             {QStringLiteral("media"), QStringLiteral("SSD")},
                             {QStringLiteral("free"), 145223581696LL},
                             {QStringLiteral("total"), 494384795648LL}};
    s->unmounted << QJsonObject{{QStringLiteral("disk_number"), 4},
                                {QStringLiteral("partition_number"), 2},
                                {QStringLiteral("name"), QStringLiteral("Old Backup")},
                                {QStringLiteral("bytes"), 256060514304LL},
                                {QStringLiteral("raw"), false}};

    s->plans << QJsonObject{{QStringLiteral("guid"), QStringLiteral("balanced")},
                            {QStringLiteral("name"), QStringLiteral("Automatic")},
                            {QStringLiteral("active"), true}}
             << QJsonObject{{QStringLiteral("guid"), QStringLiteral("low-power")},
                            {QStringLiteral("name"), QStringLiteral("Low Power")},
                            {QStringLiteral("active"), false}}
             << QJsonObject{{QStringLiteral("guid"), QStringLiteral("high-power")},
                            {QStringLiteral("name"), QStringLiteral("High Power")},
                            {QStringLiteral("active"), false}};

    s->apps << QJsonObject{{QStringLiteral("id"), QStringLiteral("org.mozilla.firefox")},
                           {QStringLiteral("name"), QStringLiteral("Firefox")},
                           {QStringLiteral("current"), QStringLiteral("133.0")},
                           {QStringLiteral("latest"), QStringLiteral("134.0.1")}}
            << QJsonObject{{QStringLiteral("id"), QStringLiteral("com.microsoft.VSCode")},
                           {QStringLiteral("name"), QStringLiteral("Visual Studio Code")},
                           {QStringLiteral("current"), QStringLiteral("1.95.3")},
                           {QStringLiteral("latest"), QStringLiteral("1.96.2")}};
    return s;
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
    engine.onTick([s] {
        for (auto it = s->appJobs.begin(); it != s->appJobs.end(); ++it)
            it.value().advance();
    });

    // ---- Junk (routes_junk.cpp) ----
    installJunkRoutes(engine, std::shared_ptr<QList<QJsonObject>>(s, &s->junk));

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
        job.onDone = [s, id](Job &) {
            const qsizetype i = indexOf(s->apps, QStringLiteral("id"), id);
            if (i >= 0)
                s->apps.removeAt(i);
        };
        job.start(6);
        return Reply::json(job.document());
    });
}

} // namespace standin
