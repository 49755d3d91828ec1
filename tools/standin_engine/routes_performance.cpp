// Performance: the health report, optimise and boost, the speed overview, startup apps, drives and volumes,
// power plans and app updates. Everything is bookkeeping in memory: no program is closed, started or updated,
// no drive is mounted and no power setting is changed.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>

#include <memory>

namespace standin {

namespace {
using namespace util;

// An app update job: "running" for some ticks of the engine's clock, then "done" or "failed".
struct UpdateJob
{
    // Empty until a job is first started. The update route relies on that: a freshly inserted job
    // isn't "running", so it passes the check for a job already under way.
    QString state;
    QString message;
    // Counted down by advanceJobs, and only while the job is running; a finished job keeps what it
    // reached.
    int ticksLeft = 0;
    // Settled when the job starts, by looking the app up in failing, so advanceJobs only has to
    // read it.
    bool fails = false;
    // Written at the start, while the app's name is at hand, and shown as message only if the job
    // ends well.
    QString doneMessage;
};

// One instance is shared by the tick callback and the request handlers, each holding a shared_ptr
// to it. It has no lock of its own, so ticks and handlers must run one at a time.
struct PerformanceState
{
    // The second term is the most that one boost takes; optimise takes the whole sum. Together
    // they are 1700580556 bytes, which the health report shows as 1621 MB.
    qint64 junkBytes = 1288490188LL + 412090368LL;
    // A percentage. Boost sets it to a fixed lower figure, and the health report complains only
    // above 85.
    double memoryUsed = 72.4;
    QList<QJsonObject> startup;
    QList<QJsonObject> heavy;
    // Mounting moves an entry from unmounted to here, so a volume is in one list or the other.
    QList<QJsonObject> drives;
    QList<QJsonObject> unmounted;
    // Exactly one plan is active: the fixture starts that way and the power route keeps it so.
    QList<QJsonObject> plans;
    // Apps with an update waiting. Only advanceJobs takes entries out, when a job ends well.
    QList<QJsonObject> apps;
    // Keyed by app id. Jobs are never removed, so the outcome stays readable after the app has
    // left the list; starting again overwrites the same entry.
    QHash<QString, UpdateJob> jobs;
    // Updates that end failed in this stand-in, with the message they end with.
    QHash<QString, QString> failing;
};

constexpr int kUpdateTicks = 12; // 3 s at the default pace

// The name is the key that the startup route searches by, so it has to be unique, while label is
// only carried along. QLatin1String reads the bytes as Latin-1, so keep these literals to plain
// ASCII.
QJsonObject startupApp(const char *name, const char *label, bool enabled, const char *impact,
                       const char *kind, const char *scope = "user")
{
    return QJsonObject{
        {QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("label"), QLatin1String(label)},
        {QStringLiteral("enabled"), enabled},          {QStringLiteral("impact"), QLatin1String(impact)},
        {QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("scope"), QLatin1String(scope)}};
}

QJsonObject heavyApp(const char *name, int count, qint64 memory, bool closable = true)
{
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("count"), count},
                       {QStringLiteral("memory"), memory},
                       {QStringLiteral("closable"), closable}};
}

// Free space is worked out from the used percentage, so the two can't disagree: 71 % used of
// 494384795648 bytes leaves 29 %, cut down to 143371590737. Health is a QJsonValue so that a drive
// without a reading can carry null.
QJsonObject drive(const char *id, const char *name, double used, const QJsonValue &health, bool system,
                  const char *media, qint64 total)
{
    return QJsonObject{{QStringLiteral("drive"), QLatin1String(id)},
                       {QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("used_percent"), used},
                       {QStringLiteral("health"), health},
                       {QStringLiteral("system"), system},
                       {QStringLiteral("media"), QLatin1String(media)},
                       {QStringLiteral("free"), qint64(double(total) * (100 - used) / 100)},
                       {QStringLiteral("total"), total}};
}

// The disk and partition numbers together identify a volume; the mount route compares both, so no
// two entries may share the pair.
QJsonObject volume(int disk, int partition, const char *name, qint64 bytes, bool raw)
{
    return QJsonObject{{QStringLiteral("disk_number"), disk},
                       {QStringLiteral("partition_number"), partition},
                       {QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("raw"), raw}};
}

// Without a description the key is left out altogether, so readers must cope with its absence.
QJsonObject plan(const char *guid, const char *name, bool active, const char *description = nullptr)
{
    QJsonObject p{{QStringLiteral("guid"), QLatin1String(guid)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("active"), active}};
    if (description)
        p.insert(QStringLiteral("description"), QLatin1String(description));
    return p;
}

// The id does more than identify: one that begins with "app--" marks an app that updates itself,
// which changes both the closing message and whether it leaves the list. The why key is present
// only when a reason is given.
QJsonObject app(const char *id, const char *name, const char *version, const char *available,
                const char *source, bool security, const char *why = nullptr)
{
    QJsonObject a{{QStringLiteral("id"), QLatin1String(id)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("version"), QLatin1String(version)},
                  {QStringLiteral("available"), QLatin1String(available)},
                  {QStringLiteral("source"), QLatin1String(source)},
                  {QStringLiteral("security"), security}};
    if (why)
        a.insert(QStringLiteral("why"), QLatin1String(why));
    return a;
}

// Builds a fresh state on each call, so two engines would not share changes. The values are chosen
// together with the thresholds in healthReport; changing one can add or remove an issue and move
// the score.
std::shared_ptr<PerformanceState> fixture()
{
    auto s = std::make_shared<PerformanceState>();
    // Two of these, Spotify and Docker, are both enabled and of high impact, so the first health
    // report says that 2 apps slow down start-up. Creative Cloud has high impact too but is off,
    // so it isn't counted.
    s->startup << startupApp("com.vantel.agent", "Vantel", true, "protection", "agent")
               << startupApp("com.spotify.client.startuphelper", "Spotify", true, "high", "login")
               << startupApp("com.dropbox.launch", "Dropbox", true, "medium", "agent")
               << startupApp("com.adobe.ccx.start", "Creative Cloud", false, "high", "agent")
               << startupApp("us.zoom.updater", "Zoom", true, "low", "login")
               << startupApp("com.google.keystone.agent", "Google Updater", true, "low", "agent", "all")
               << startupApp("com.microsoft.OneDrive.launcher", "OneDrive", false, "medium", "login")
               << startupApp("com.docker.helper", "Docker", true, "high", "")
               << startupApp("com.tinyspeck.slackmacgap", "Slack", true, "low", "");

    s->heavy << heavyApp("Google Chrome", 14, 3435973837LL) << heavyApp("Xcode", 1, 2147483648LL)
             << heavyApp("Slack", 4, 1073741824LL) << heavyApp("WindowServer", 1, 943718400, false)
             << heavyApp("Photos", 2, 734003200) << heavyApp("Spotify", 3, 524288000)
             << heavyApp("Mail", 1, 367001600) << heavyApp("Preview", 1, 209715200);

    // Media at 91 % is over the limit of 90 in healthReport and gives the "almost full" issue; the
    // system drive at 71 % doesn't.
    s->drives << drive("/", "Macintosh HD", 71, QStringLiteral("Verified"), true, "Apple SSD", 494384795648LL)
              << drive("/Volumes/Media", "Media", 91, QJsonValue::Null, false, "USB hard disk",
                       2000398934016LL);
    s->unmounted << volume(4, 2, "Old Backup", 256060514304LL, false)
                 << volume(5, 1, "Camera Card", 63864569856LL, true);

    s->plans << plan("balanced", "Automatic", true, "Full speed when it's needed.")
             << plan("low-power", "Low Power", false, "The battery lasts longer and the fans stay quieter.")
             << plan("high-power", "High Power", false);

    s->apps << app("org.mozilla.firefox", "Firefox", "133.0", "134.0.1", "Homebrew", true,
                   "Closes 3 holes that web pages can use to run code.")
            << app("app--com.google.Chrome", "Google Chrome", "131.0.6778", "132.0.6834", "", true,
                   "Closes a hole that attackers already use.")
            << app("com.microsoft.VSCode", "Visual Studio Code", "1.95.3", "1.96.2", "Homebrew", false)
            << app("com.spotify.client", "Spotify", "1.2.48", "1.2.52", "Homebrew", false)
            << app("com.apple.Keynote", "Keynote", "14.2", "14.3", "App Store", false)
            << app("org.videolan.vlc", "VLC", "3.0.20", "3.0.21", "Homebrew", true);
    // The key must be the id of a listed app, because the update route looks it up by the id it
    // was asked for.
    s->failing.insert(QStringLiteral("com.spotify.client"),
                      QStringLiteral("Spotify is open. Quit it, then try again."));
    return s;
}

// The text for many needs a %1 for the number, while the text for one is returned untouched. Zero
// takes the plural form.
QString plural(qsizetype n, const QString &one, const QString &many)
{
    return n == 1 ? one : many.arg(n);
}

// Gives the index of the first active plan, or -1 if there is none; callers must check for -1
// before they use it with at().
int activePlan(const PerformanceState &s)
{
    for (qsizetype i = 0; i < s.plans.size(); ++i)
        if (s.plans.at(i).value(QStringLiteral("active")).toBool())
            return int(i);
    return -1;
}

QJsonObject issue(const char *severity, const char *fix, const QString &title, const QString &detail)
{
    return QJsonObject{{QStringLiteral("severity"), QLatin1String(severity)},
                       {QStringLiteral("fix"), QLatin1String(fix)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("detail"), detail}};
}

// Worked out anew for each request, so a change made through another route shows in the next
// report. With the fixture untouched the issues cost 7 for junk, 7 for startup, 14 for the disk,
// 14 for updates, 7 for the unwanted app and 3 for the restart: 52 in all, a score of 48.
QJsonObject healthReport(const PerformanceState &s)
{
    QJsonArray issues;
    int score = 100;
    const auto add = [&](const QJsonObject &i) {
        const QString severity = i.value(QStringLiteral("severity")).toString();
        // Any severity other than "danger" and "info" costs 7, so a misspelt one would count as a
        // warning.
        score -= severity == QLatin1String("danger") ? 14 : severity == QLatin1String("info") ? 3 : 7;
        issues.append(i);
    };
    if (s.junkBytes > 0)
        add(issue(
            "warning", "clean", QStringLiteral("Junk files are taking up space"),
            QStringLiteral("%1 MB of caches and temporary files can go safely.").arg(s.junkBytes / 1048576)));
    int slow = 0;
    for (const QJsonObject &a : s.startup)
        if (a.value(QStringLiteral("enabled")).toBool() &&
            a.value(QStringLiteral("impact")).toString() == QLatin1String("high"))
            ++slow;
    if (slow > 0)
        add(issue("warning", "startup",
                  plural(slow, QStringLiteral("1 app slows down start-up"),
                         QStringLiteral("%1 apps slow down start-up")),
                  QStringLiteral("Turn off what you don't need straight away.")));
    // Stops at the first drive at 90 % or more, so several full drives still cost 14 points once
    // and only the first is named.
    for (const QJsonObject &d : s.drives)
        if (d.value(QStringLiteral("used_percent")).toDouble() >= 90) {
            add(issue("danger", "disk",
                      d.value(QStringLiteral("name")).toString() + QStringLiteral(" is almost full"),
                      QStringLiteral("Big and duplicate files are the quickest win.")));
            break;
        }
    if (!s.apps.isEmpty()) {
        // One security update is enough to raise the whole issue from "info" to "danger", which
        // costs 14 points instead of 3.
        bool security = false;
        for (const QJsonObject &a : s.apps)
            security = security || a.value(QStringLiteral("security")).toBool();
        add(issue(security ? "danger" : "info", "updates",
                  plural(s.apps.size(), QStringLiteral("1 app is out of date"),
                         QStringLiteral("%1 apps are out of date")),
                  security ? QStringLiteral("Some updates close security holes.")
                           : QStringLiteral("Updates bring fixes and speed.")));
    }
    const int active = activePlan(s);
    // The test for -1 has to come first, since at() must not be given a negative index.
    if (active >= 0 &&
        s.plans.at(active).value(QStringLiteral("guid")).toString() == QLatin1String("low-power"))
        add(issue("info", "power", QStringLiteral("Low Power Mode is on"),
                  QStringLiteral("Your Mac runs slower to save the battery.")));
    if (s.memoryUsed > 85)
        add(issue("warning", "heavy", QStringLiteral("Memory is almost full"),
                  QStringLiteral("Close apps you aren't using.")));
    // This issue and the next don't depend on the state. They cost 10 points in each report, so
    // the score can't go above 90.
    add(issue("warning", "uninstall", QStringLiteral("MacKeeper may be unwanted"),
              QStringLiteral("Cleaners like it often do more harm than good.")));
    add(issue("info", "restart", QStringLiteral("Your Mac has been on for 12 days"),
              QStringLiteral("A restart clears what has built up.")));
    // The eight possible issues cost 62 points together, so the lower bound matters only if more
    // are added.
    return QJsonObject{{QStringLiteral("score"), std::max(score, 0)},
                       {QStringLiteral("issues"), issues},
                       {QStringLiteral("junk_bytes"), s.junkBytes}};
}

// Passes on just the state and message of each job, under the app's id; the countdown and the
// planned outcome stay inside.
QJsonObject updatesDocument(const PerformanceState &s)
{
    QJsonObject jobs;
    for (auto it = s.jobs.cbegin(); it != s.jobs.cend(); ++it)
        jobs.insert(it.key(), QJsonObject{{QStringLiteral("state"), it->state},
                                          {QStringLiteral("message"), it->message}});
    return QJsonObject{{QStringLiteral("supported"), true},
                       {QStringLiteral("apps"), arrayOf(s.apps)},
                       {QStringLiteral("jobs"), jobs}};
}

// Runs once for each tick of the engine. It may remove entries from apps while it walks through
// jobs, because these are separate containers; adding or removing jobs inside the loop would upset
// the iterator.
void advanceJobs(PerformanceState &s)
{
    for (auto it = s.jobs.begin(); it != s.jobs.end(); ++it) {
        UpdateJob &job = it.value();
        // The short circuit matters: the counter goes down only for a running job. Starting from
        // 12, eleven ticks leave it above zero and skip on, and the twelfth brings it to 0 and
        // ends the job.
        if (job.state != QLatin1String("running") || --job.ticksLeft > 0)
            continue;
        if (job.fails) {
            // A failed app stays in the list, so its update can be asked for again. It will fail
            // again, as nothing changes failing after the fixture.
            job.state = QStringLiteral("failed");
            job.message = s.failing.value(it.key());
            continue;
        }
        job.state = QStringLiteral("done");
        job.message = job.doneMessage;
        // An app that updates itself stays listed until it has: the engine only opened it.
        if (!it.key().startsWith(QLatin1String("app--"))) {
            // The position is looked up now and not kept from the start of the job, because
            // another job that finished meanwhile may have removed an entry and shifted the rest.
            const qsizetype i = indexOf(s.apps, QStringLiteral("id"), it.key());
            if (i >= 0)
                s.apps.removeAt(i);
        }
    }
}
} // namespace

// Call it once for an engine, since each call makes its own state and adds the routes again. The
// handlers copy the shared_ptr, which keeps the state alive after this returns; the overview
// handler holds a plain reference to the engine.
void installPerformanceRoutes(Engine &engine)
{
    auto s = fixture();
    engine.onTick([s] { advanceJobs(*s); });

    // ---- Health, optimise and boost ----
    engine.route("GET", QStringLiteral("/speed/health"),
                 [s](const Request &) { return Reply::json(healthReport(*s)); });
    engine.route("POST", QStringLiteral("/speed/optimize"), [s](const Request &) {
        // Kept before the counter is cleared, since the reply reports it. A second call frees 0
        // bytes and removes 0 files.
        const qint64 freed = s->junkBytes;
        s->junkBytes = 0;
        return Reply::json(QJsonObject{{QStringLiteral("freed_bytes"), freed},
                                       {QStringLiteral("removed"), freed > 0 ? 1843 : 0}});
    });
    // There is nothing to stop: optimise does its work within its own request.
    engine.route("POST", QStringLiteral("/speed/optimize/cancel"), [](const Request &) { return ok(); });
    engine.route("POST", QStringLiteral("/speed/boost"), [s](const Request &) {
        // Capped by what is left, so junkBytes can't go below zero. From the starting amount four
        // boosts free 412090368 bytes each, the fifth frees the remaining 52219084 and later ones
        // free nothing.
        const qint64 freed = std::min<qint64>(s->junkBytes, 412090368LL);
        s->junkBytes -= freed;
        s->memoryUsed = 61.6;
        return Reply::json(QJsonObject{{QStringLiteral("junk_freed"), freed},
                                       {QStringLiteral("memory_used"), s->memoryUsed}});
    });
    engine.route("POST", QStringLiteral("/speed/boost/cancel"), [](const Request &) { return ok(); });

    // ---- Quiet mode and what uses the Mac ----
    engine.route("GET", QStringLiteral("/speed/overview"), [&engine, s](const Request &) {
        // Quiet mode belongs to the engine's status and is read at each request; a copy kept here
        // could go out of date.
        const bool quiet = engine.status().value(QStringLiteral("quiet_mode")).toBool();
        return Reply::json(QJsonObject{
            {QStringLiteral("quiet_mode"), quiet},
            {QStringLiteral("quiet_reason"), QJsonValue::Null},
            {QStringLiteral("footprint"), QJsonObject{{QStringLiteral("memory"), 188743680},
                                                      {QStringLiteral("system_memory_used"), s->memoryUsed},
                                                      {QStringLiteral("system_cpu"), 18.6}}},
            {QStringLiteral("heavy"), arrayOf(s->heavy)}});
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
        // Only a real JSON boolean is taken. A string such as "true" would be stored as it is, and
        // healthReport's toBool() would then read it as false.
        if (!body.value(QStringLiteral("enabled")).isBool())
            return badRequest(QStringLiteral("Say whether the app starts."));
        s->startup[i].insert(QStringLiteral("enabled"), body.value(QStringLiteral("enabled")));
        return ok();
    });

    // ---- Drives ----
    engine.route("GET", QStringLiteral("/speed/drives"),
                 [s](const Request &) { return Reply::json(arrayOf(s->drives)); });
    engine.route("GET", QStringLiteral("/speed/drives/unmounted"),
                 [s](const Request &) { return Reply::json(arrayOf(s->unmounted)); });
    engine.route("POST", QStringLiteral("/speed/drives/mount"), [s](const Request &r) {
        const QJsonObject body = r.json();
        // Checked before the search, so a missing or textual number is answered as a bad request
        // and not as a volume that has gone.
        if (!body.value(QStringLiteral("disk_number")).isDouble() ||
            !body.value(QStringLiteral("partition_number")).isDouble())
            return badRequest(QStringLiteral("Say which volume to mount."));
        for (qsizetype i = 0; i < s->unmounted.size(); ++i) {
            const QJsonObject &v = s->unmounted.at(i);
            if (v.value(QStringLiteral("disk_number")) != body.value(QStringLiteral("disk_number")) ||
                v.value(QStringLiteral("partition_number")) != body.value(QStringLiteral("partition_number")))
                continue;
            const QString name = v.value(QStringLiteral("name")).toString();
            // Built in full while v still refers to the entry that is about to be removed. A
            // mounted volume counts as 40 % used, so 6/10 is free; multiplying first keeps the
            // precision: 256060514304 bytes give 153636308582.
            QJsonObject mounted{
                {QStringLiteral("drive"), QStringLiteral("/Volumes/") + name},
                {QStringLiteral("name"), name},
                {QStringLiteral("used_percent"), 40},
                {QStringLiteral("health"), QJsonValue::Null},
                {QStringLiteral("system"), false},
                {QStringLiteral("media"), QStringLiteral("USB")},
                {QStringLiteral("free"), v.value(QStringLiteral("bytes")).toInteger() * 6 / 10},
                {QStringLiteral("total"), v.value(QStringLiteral("bytes"))}};
            s->drives << mounted;
            // This ends the life of v and shifts the later indexes, so the handler returns at once
            // and doesn't go on with the loop.
            s->unmounted.removeAt(i);
            return ok();
        }
        return notFound(QStringLiteral("That volume is not connected any more."));
    });

    // ---- Power ----
    engine.route("GET", QStringLiteral("/speed/power"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("supported"), true},
                                       {QStringLiteral("plans"), arrayOf(s->plans)},
                                       {QStringLiteral("mac"), true},
                                       {QStringLiteral("laptop"), true}});
    });
    engine.route("POST", QStringLiteral("/speed/power"), [s](const Request &r) {
        const QString guid = r.json().value(QStringLiteral("guid")).toString();
        // Must come before the loop: an unknown guid would match no plan and leave them all
        // inactive.
        if (indexOf(s->plans, QStringLiteral("guid"), guid) < 0)
            return notFound(QStringLiteral("Unknown power plan."));
        // Writes the flag on every plan, not just the chosen one, which turns the old one off in
        // the same pass. Choosing "low-power" adds an "info" issue to the health report.
        for (QJsonObject &p : s->plans)
            p.insert(QStringLiteral("active"), p.value(QStringLiteral("guid")).toString() == guid);
        return ok();
    });

    // ---- App updates ----
    engine.route("GET", QStringLiteral("/apps/updates"),
                 [s](const Request &) { return Reply::json(updatesDocument(*s)); });
    engine.route("POST", QStringLiteral("/apps/updates/{id}"), [s](const Request &r) {
        const QString id = r.args.at(0);
        const qsizetype i = indexOf(s->apps, QStringLiteral("id"), id);
        // Also the answer for an app whose update has finished and that has left the list.
        if (id.isEmpty() || i < 0)
            return notFound(QStringLiteral("No update for that app."));
        // The [] operator inserts an empty job if there is none, so it comes after the check
        // above; otherwise unknown ids would show up in the updates document.
        UpdateJob &job = s->jobs[id];
        // Refused so that a second request can't restart the countdown. A job that failed, or one
        // for an app that updates itself, may be started again.
        if (job.state == QLatin1String("running"))
            return Reply::error(409, QStringLiteral("That app is already updating."));
        const QString name = s->apps.at(i).value(QStringLiteral("name")).toString();
        job.state = QStringLiteral("running");
        job.message = QStringLiteral("Updating ") + name + QStringLiteral("…");
        job.ticksLeft = kUpdateTicks;
        // All fields are set anew, because the job may be left over from an earlier run.
        job.fails = s->failing.contains(id);
        job.doneMessage = id.startsWith(QLatin1String("app--"))
                              ? name + QStringLiteral(" is open so it can update itself.")
                              : name + QStringLiteral(" is up to date.");
        return ok();
    });
}

} // namespace standin
