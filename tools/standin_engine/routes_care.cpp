// Clean-up and performance: junk categories, the big and duplicate file finder, recycling and shredding,
// programs and leftovers, health, speed tools, startup apps, drives, power plans and app updates. Everything
// is bookkeeping in memory: no file is looked at, moved or removed, and no program is run.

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
    Job large;
    Job duplicates;
    QList<QJsonObject> programs;
    QList<QJsonObject> bloatware;
    QList<QJsonObject> startup;
    QList<QJsonObject> drives;
    QList<QJsonObject> unmounted;
    QList<QJsonObject> plans;
    QList<QJsonObject> apps;
    QHash<QString, Job> appJobs;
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

QJsonObject program(const char *id, const char *name, const char *publisher, qint64 bytes,
                    const char *pup = nullptr, bool trial = false)
{
    QJsonObject p{{QStringLiteral("id"), QLatin1String(id)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("publisher"), QLatin1String(publisher)},
                  {QStringLiteral("installed"), isoIn(-120 * 86400).left(10)},
                  {QStringLiteral("bytes"), bytes},
                  {QStringLiteral("trialware"), trial}};
    if (pup)
        p.insert(QStringLiteral("pup"), QLatin1String(pup));
    return p;
}

QJsonObject startupApp(const char *name, const char *label, bool enabled, const char *impact,
                       const char *kind)
{
    return QJsonObject{
        {QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("label"), QLatin1String(label)},
        {QStringLiteral("enabled"), enabled},          {QStringLiteral("impact"), QLatin1String(impact)},
        {QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("scope"), QStringLiteral("user")}};
}

QJsonArray largeFiles()
{
    const auto file = [](const char *path, qint64 bytes, qint64 ago) {
        return QJsonObject{{QStringLiteral("path"), QLatin1String(path)},
                           {QStringLiteral("bytes"), bytes},
                           {QStringLiteral("modified"), isoIn(-ago)}};
    };
    return QJsonArray{file("/Users/sam/Movies/holiday_2025.mov", 4294967296LL, 200 * 86400),
                      file("/Users/sam/Downloads/ubuntu-24.04-desktop.iso", 6012954214LL, 90 * 86400),
                      file("/Users/sam/Documents/Archive/photos_backup.zip", 1288490188LL, 400 * 86400)};
}

QJsonArray duplicateSets()
{
    const auto file = [](const char *path, qint64 ago) {
        return QJsonObject{{QStringLiteral("path"), QLatin1String(path)},
                           {QStringLiteral("modified"), isoIn(-ago)}};
    };
    return QJsonArray{QJsonObject{{QStringLiteral("files"),
                                   QJsonArray{file("/Users/sam/Pictures/IMG_2041.HEIC", 300 * 86400),
                                              file("/Users/sam/Desktop/IMG_2041.HEIC", 20 * 86400),
                                              file("/Users/sam/Downloads/IMG_2041 (1).HEIC", 19 * 86400)}},
                                  {QStringLiteral("bytes"), 3145728},
                                  {QStringLiteral("wasted"), 6291456}},
                      QJsonObject{{QStringLiteral("files"),
                                   QJsonArray{file("/Users/sam/Documents/Tax 2025.pdf", 250 * 86400),
                                              file("/Users/sam/Downloads/Tax 2025.pdf", 249 * 86400)}},
                                  {QStringLiteral("bytes"), 884736},
                                  {QStringLiteral("wasted"), 884736}}};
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

    s->large.onDone = [](Job &job) { job.extra.insert(QStringLiteral("result"), largeFiles()); };
    s->duplicates.onDone = [](Job &job) { job.extra.insert(QStringLiteral("result"), duplicateSets()); };

    s->programs << program("com.spotify.client", "Spotify", "Spotify AB", 412090368)
                << program("com.mackeeper.MacKeeper", "MacKeeper", "Kromtech", 157286400, "Unwanted cleaner",
                           true)
                << program("org.videolan.vlc", "VLC", "VideoLAN", 188743680)
                << program("com.toolbar.search", "Search Helper", "Unknown", 5242880, "Browser hijacker");
    s->bloatware << QJsonObject{{QStringLiteral("id"), QStringLiteral("com.vendor.trialsuite")},
                                {QStringLiteral("name"), QStringLiteral("Trial Office Suite")},
                                {QStringLiteral("bytes"), 943718400}};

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

// Takes the named files out of the finder's results; returns the bytes they held.
qint64 dropFound(CareState &s, const QSet<QString> &paths)
{
    qint64 freed = 0;
    QJsonArray large;
    for (const QJsonValue &v : s.large.extra.value(QStringLiteral("result")).toArray()) {
        if (paths.contains(v.toObject().value(QStringLiteral("path")).toString()))
            freed += v.toObject().value(QStringLiteral("bytes")).toInteger();
        else
            large.append(v);
    }
    if (s.large.extra.contains(QStringLiteral("result")))
        s.large.extra.insert(QStringLiteral("result"), large);
    QJsonArray sets;
    for (const QJsonValue &v : s.duplicates.extra.value(QStringLiteral("result")).toArray()) {
        QJsonObject set = v.toObject();
        const qint64 size = set.value(QStringLiteral("bytes")).toInteger();
        QJsonArray files;
        for (const QJsonValue &f : set.value(QStringLiteral("files")).toArray()) {
            if (paths.contains(f.toObject().value(QStringLiteral("path")).toString()))
                freed += size;
            else
                files.append(f);
        }
        if (files.size() > 1) {
            set.insert(QStringLiteral("files"), files);
            set.insert(QStringLiteral("wasted"), size * (files.size() - 1));
            sets.append(set);
        }
    }
    if (s.duplicates.extra.contains(QStringLiteral("result")))
        s.duplicates.extra.insert(QStringLiteral("result"), sets);
    return freed;
}

Job *finderJob(CareState &s, const QString &mode)
{
    if (mode == QLatin1String("large"))
        return &s.large;
    if (mode == QLatin1String("duplicates"))
        return &s.duplicates;
    return nullptr;
}

QJsonObject finderDocument(const Job &job)
{
    QJsonObject doc = job.document();
    if (job.state == QLatin1String("running"))
        doc.insert(QStringLiteral("scanned"), 2400 * job.step);
    return doc;
}
} // namespace

void installCareRoutes(Engine &engine)
{
    auto s = fixture();
    engine.onTick([s] {
        s->large.advance();
        s->duplicates.advance();
        for (auto it = s->appJobs.begin(); it != s->appJobs.end(); ++it)
            it.value().advance();
    });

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
}

} // namespace standin
