// Junk: the quick and deep junk scans and the clean, as the engine runs them: a scan or a clean takes a few
// seconds and reports its steps while it runs, a second one meanwhile is refused as busy (409), parts that an
// app holds are left alone, and old installers go to the Trash. Everything is bookkeeping in memory: no file
// is looked at, moved or removed.
//
// Test hooks: PUT "/standin/junk" with "categories" (the list the next scans find) and/or "pace_ms" (a step
// every so many milliseconds; 0 answers at once; -1 holds runs until POST "/standin/junk/step"; missing or
// null follows the engine's pace, where a stopped engine clock answers at once).

#include "standin_engine.h"
#include "standin_junk.h"
#include "standin_util.h"

#include <QJsonArray>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace standin {

namespace {
using namespace util;

// The optional fields are left out when their pointer is null, so a consumer has to treat a
// missing "section", "note" or "blocked_by" as none. A "blocked_by" value is what makes cleanOne
// keep a part. The text goes through QLatin1String, so only Latin-1 characters come out right.
QJsonObject part(const char *id, const char *name, const char *path, qint64 bytes,
                 const char *section = nullptr, const char *note = nullptr, const char *blockedBy = nullptr)
{
    QJsonObject p{{QStringLiteral("id"), QLatin1String(id)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("path"), QLatin1String(path)},
                  {QStringLiteral("bytes"), bytes}};
    if (section)
        p.insert(QStringLiteral("section"), QLatin1String(section));
    if (note)
        p.insert(QStringLiteral("note"), QLatin1String(note));
    if (blockedBy)
        p.insert(QStringLiteral("blocked_by"), QLatin1String(blockedBy));
    return p;
}

// The byte total is given apart from the parts and is not computed from them. In a total above the
// sum of its parts, the difference stands for the smaller items that are not listed, which
// cleanOne removes only when the whole category is cleaned. An empty parts list and a zero
// moreParts are left out of the object, while "to_bin" is written even when false.
QJsonObject category(const char *key, const char *name, const char *description, qint64 bytes, bool on,
                     const char *mode, QJsonArray parts = {}, int moreParts = 0, bool toBin = false)
{
    QJsonObject c{{QStringLiteral("key"), QLatin1String(key)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("description"), QLatin1String(description)},
                  {QStringLiteral("bytes"), bytes},
                  {QStringLiteral("default_on"), on},
                  {QStringLiteral("mode"), QLatin1String(mode)},
                  {QStringLiteral("to_bin"), toBin}};
    if (!parts.isEmpty())
        c.insert(QStringLiteral("parts"), parts);
    if (moreParts > 0)
        c.insert(QStringLiteral("more_parts"), moreParts);
    return c;
}

// JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above the sizes used
// here. A value that is no object, or has no numeric "bytes", counts as 0.
qint64 bytesOf(const QJsonValue &v)
{
    return qint64(v.toObject().value(QStringLiteral("bytes")).toDouble());
}

// An empty string means that nothing holds the part, so a missing "blocked_by" and an empty one
// are treated alike.
QString blockerOf(const QJsonValue &part)
{
    return part.toObject().value(QStringLiteral("blocked_by")).toString();
}

// One scan or clean under way: it advances a step at a time and answers its request at the end.
struct Run
{
    enum Kind
    {
        Scan,
        Clean
    } kind = Scan;
    QString mode;
    // These are copies taken when the run starts. A scan adds up the sizes in the copies, while a
    // clean uses just their keys and works on the live inventory.
    QList<QJsonObject> plan; // the categories a scan looks at, or the ones a clean works on
    // Counts the steps already done, from 0 to the size of the plan. At the full count the work is
    // done but the request is still open: one more call of advance answers it.
    int step = 0;
    qint64 found = 0;
    QStringList keys;
    QJsonObject parts;
    qint64 freed = 0;
    // Counts parts, while blockedBy holds each app's name once: two chosen parts held by the same
    // app give 2 here and one name there.
    int skipped = 0;
    QStringList blockedBy;
    // Answers the held request. It moves along with the run, and finish is the one place that
    // calls it.
    Reply::Respond respond;
};

// One instance is shared by the junk routes and the timer. An empty "run" means idle, and the 409
// answers rest on that alone, so a scan and a clean shut each other out.
struct JunkState
{
    QList<QJsonObject> inventory; // what the scans find
    std::optional<Run> run;
    // The last progress a scan reported, kept once it ended.
    QJsonObject lastProgress{{QStringLiteral("scanning"), false}};
    std::optional<int> paceMs; // none: the engine's pace
    // Owned by the engine as its QObject parent, so it is not to be deleted here.
    QTimer *timer = nullptr;
    int ticks = 0;
};

// A category with a missing or unknown mode counts as quick and turns up in both scans.
bool deepOnly(const QJsonObject &c)
{
    return c.value(QStringLiteral("mode")).toString() == QLatin1String("deep");
}

// Gives the progress display something to show: the first part's path, or a made-up cache path
// from the key when there are no parts, as in /Users/sam/Library/Caches/temp for "temp".
QString pathOf(const QJsonObject &c)
{
    const QJsonArray parts = c.value(QStringLiteral("parts")).toArray();
    if (!parts.isEmpty())
        return parts.first().toObject().value(QStringLiteral("path")).toString();
    return QStringLiteral("/Users/sam/Library/Caches/") + c.value(QStringLiteral("key")).toString();
}

QJsonObject progressOf(const Run &run)
{
    const int steps = int(run.plan.size());
    QJsonObject doc{{QStringLiteral("scanning"), true},
                    {QStringLiteral("steps"), steps},
                    {QStringLiteral("step"), std::min(run.step, steps)},
                    {QStringLiteral("found"), run.found}};
    // The category shown is the one just counted, hence step - 1. Before the first step there is
    // none, and the three fields stay out. In a quick scan of the fixture, step 2 of 6 names the
    // browser cache, with found at 412090368 + 1288490188 = 1700580556.
    if (run.step >= 1 && run.step <= steps) {
        const QJsonObject &c = run.plan.at(run.step - 1);
        doc.insert(QStringLiteral("category"), c.value(QStringLiteral("name")));
        doc.insert(QStringLiteral("key"), c.value(QStringLiteral("key")));
        doc.insert(QStringLiteral("path"), pathOf(c));
    }
    return doc;
}

// Cleans one category as the engine would: the chosen parts (or all of it), never a part an app holds;
// installers go to the Trash category instead of away.
void cleanOne(JunkState &s, Run &run, const QString &key)
{
    QList<QJsonObject> &inventory = s.inventory;
    // Looked up afresh at each step, because the test hook may have replaced the inventory since
    // the plan was made. A category that has gone is passed over and the run goes on.
    const qsizetype i = indexOf(inventory, QStringLiteral("key"), key);
    if (i < 0)
        return;
    QJsonObject c = inventory.at(i);
    // The presence of the key decides, not what is under it: a key with an empty list picks no
    // part at all, while a key that is absent from the map cleans the whole category.
    const bool chosenOnly = run.parts.contains(key);
    const QStringList chosen = texts(run.parts.value(key));
    QJsonArray kept;
    qint64 gone = 0;
    qint64 listed = 0;
    for (const QJsonValue &p : c.value(QStringLiteral("parts")).toArray()) {
        const qint64 bytes = bytesOf(p);
        listed += bytes;
        const bool wanted =
            !chosenOnly || chosen.contains(p.toObject().value(QStringLiteral("id")).toString());
        const QString blocker = blockerOf(p);
        if (wanted && blocker.isEmpty()) {
            gone += bytes;
            continue;
        }
        // Only a part that was asked for counts as skipped. One the person did not choose is kept
        // without being reported, even if an app holds it.
        if (wanted) {
            ++run.skipped;
            if (!run.blockedBy.contains(blocker))
                run.blockedBy << blocker;
        }
        kept.append(p);
    }
    // Whole "app_caches" of the fixture: the parts list 880803840 of 943718400 bytes, so 62914560
    // are unlisted. Slack's 230686720 are held, the other parts give 650117120, and with the
    // unlisted rest 713031680 go. That leaves 230686720, exactly the Slack part. With chosen parts
    // only, the unlisted bytes stay in the total. Both max calls keep a total smaller than its
    // parts from giving negative sizes.
    const qint64 total = qint64(c.value(QStringLiteral("bytes")).toDouble());
    if (!chosenOnly) {
        gone += std::max<qint64>(0, total - listed); // the unlisted smaller items go with the rest
        c.insert(QStringLiteral("more_parts"), 0);
    }
    c.insert(QStringLiteral("parts"), kept);
    c.insert(QStringLiteral("bytes"), std::max<qint64>(0, total - gone));
    // The object was changed as a copy, so without this the inventory would keep its old sizes.
    inventory[i] = c;
    run.freed += gone;
    // Moved bytes count as freed too. Cleaning the fixture's installers adds 1610612736 to the
    // Trash's 734003200, making 2344615936. If "recycle" comes later in the same plan, its step
    // empties that larger amount. With no "recycle" category in the inventory, the bytes just
    // leave the list.
    if (c.value(QStringLiteral("to_bin")).toBool() && gone > 0) {
        // To the Trash, where the person can still get them back.
        const qsizetype bin = indexOf(inventory, QStringLiteral("key"), QStringLiteral("recycle"));
        if (bin >= 0)
            inventory[bin].insert(QStringLiteral("bytes"),
                                  qint64(inventory.at(bin).value(QStringLiteral("bytes")).toDouble()) + gone);
    }
}

// Reads the inventory as it is when the scan ends, not the run's plan, and drops categories with
// nothing in them. A cleaned category therefore still takes a scan step but is missing from the
// answer.
QJsonArray found(const JunkState &s, const QString &mode)
{
    QJsonArray out;
    for (const QJsonObject &c : s.inventory)
        if (qint64(c.value(QStringLiteral("bytes")).toDouble()) > 0 &&
            (mode == QLatin1String("deep") || !deepOnly(c)))
            out.append(c);
    return out;
}

void finish(JunkState &s)
{
    if (!s.run)
        return;
    // The run is taken out and the state set to idle before the answer is sent, so whatever the
    // answer sets off already finds the engine free instead of getting a 409.
    Run run = std::move(*s.run);
    s.run.reset();
    s.timer->stop();
    if (!run.respond)
        return;
    if (run.kind == Run::Scan) {
        // Stored before responding, so a progress request that follows the answer sees the final
        // step and total with "scanning" false.
        s.lastProgress = progressOf(run);
        s.lastProgress.insert(QStringLiteral("scanning"), false);
        run.respond(Reply::json(found(s, run.mode)));
    } else {
        run.respond(Reply::json(
            QJsonObject{{QStringLiteral("freed_bytes"), run.freed},
                        {QStringLiteral("skipped"), run.skipped},
                        {QStringLiteral("blocked_by"), QJsonArray::fromStringList(run.blockedBy)}}));
    }
}

// One step of the run under way.
void advance(JunkState &s)
{
    if (!s.run)
        return;
    Run &run = *s.run;
    const int steps = int(run.plan.size());
    if (run.step < steps) {
        const QJsonObject &c = run.plan.at(run.step);
        if (run.kind == Run::Scan)
            run.found += std::max<qint64>(0, qint64(c.value(QStringLiteral("bytes")).toDouble()));
        else
            cleanOne(s, run, c.value(QStringLiteral("key")).toString());
        ++run.step;
        return;
    }
    // This resets s.run, which leaves the reference "run" dangling, so nothing after this call may
    // use it.
    finish(s);
}

// A pace set by the test hook wins over the engine's, even when it is 0 or negative, because
// value_or looks only at whether one is set.
int paceOf(const JunkState &s, const Engine &engine)
{
    return s.paceMs.value_or(engine.pace());
}

// Starts a run; with no pace it runs to its end at once.
void begin(JunkState &s, Engine &engine, Run run)
{
    s.run = std::move(run);
    const int pace = paceOf(s, engine);
    if (pace == 0) {
        // Ends because the last advance calls finish, which empties s.run.
        while (s.run)
            advance(s);
        return;
    }
    if (pace > 0) {
        // Without the reset, an odd count left by an earlier run would bring the first step after
        // one tick instead of two.
        s.ticks = 0;
        s.timer->start(pace);
    }
}

} // namespace

// Six quick categories and five deep ones. The listed parts add up to the category's total except
// in "app_caches", where the rest belongs to the 14 unlisted items; a changed size has to keep
// that in step, or a full clean frees a different amount than the parts show. The key "recycle"
// must stay, as cleanOne looks for it when installers are moved. Safari, Slack and Android Studio
// hold one part each, which gives the skipped case something to work on.
QList<QJsonObject> junkFixture()
{
    QList<QJsonObject> junk;
    junk << category("temp", "Temporary files", "Files apps left behind after they finished.", 412090368,
                     true, "quick")
         << category("browser", "Browser cache",
                     "Copies of web pages your browsers saved to open them faster.", 1288490188, true,
                     "quick",
                     QJsonArray{part("chrome", "Google Chrome", "~/Library/Caches/Google/Chrome", 805306368,
                                     nullptr, "2 profiles"),
                                part("safari", "Safari", "~/Library/Caches/com.apple.Safari", 382520524,
                                     nullptr, nullptr, "Safari"),
                                part("firefox", "Firefox", "~/Library/Caches/Firefox/Profiles", 100663296)})
         << category(
                "app_caches", "App caches", "Data apps keep to start faster. They make it again when needed.",
                943718400, true, "quick",
                QJsonArray{part("spotify", "Spotify", "~/Library/Caches/com.spotify.client", 419430400,
                                "Media", "Offline songs stay"),
                           part("music", "Music", "~/Library/Caches/com.apple.Music", 125829120, "Media"),
                           part("slack", "Slack", "~/Library/Application Support/Slack/Cache", 230686720,
                                "Work", nullptr, "Slack"),
                           part("teams", "Microsoft Teams", "~/Library/Caches/com.microsoft.teams2",
                                104857600, "Work")},
                14)
         << category("logs", "App logs", "Old diagnostic logs apps wrote.", 96468992, true, "quick")
         << category("crash", "Crash reports", "Reports saved after apps quit unexpectedly.", 38797312, true,
                     "quick")
         << category("recycle", "Trash", "Files waiting in the Trash.", 734003200, false, "quick")
         << category("xcode", "Xcode build data", "Build products and indexes Xcode makes again by itself.",
                     5368709120LL, true, "deep",
                     QJsonArray{part("derived", "DerivedData", "~/Library/Developer/Xcode/DerivedData",
                                     4294967296LL, nullptr, "12 projects"),
                                part("device_support", "iOS DeviceSupport",
                                     "~/Library/Developer/Xcode/iOS DeviceSupport", 1073741824LL, nullptr,
                                     "Symbols for 3 iOS versions")})
         << category("installers", "Old installers", "Disk images and packages you already installed from.",
                     1610612736LL, true, "deep",
                     QJsonArray{part("zoom_pkg", "Zoom.pkg", "~/Downloads/Zoom.pkg", 104857600, nullptr,
                                     "Downloaded 8 months ago"),
                                part("docker_dmg", "Docker.dmg", "~/Downloads/Docker.dmg", 1073741824LL,
                                     nullptr, "Downloaded a year ago"),
                                part("vlc_dmg", "vlc-3.0.20.dmg", "~/Downloads/vlc-3.0.20.dmg", 432013312)},
                     0, true)
         << category("dev_caches", "Developer caches", "Package downloads of npm, pip and Gradle.",
                     2147483648LL, true, "deep",
                     QJsonArray{part("npm", "npm", "~/.npm/_cacache", 1181116006, "JavaScript"),
                                part("yarn", "Yarn", "~/Library/Caches/Yarn", 429496730, "JavaScript"),
                                part("pip", "pip", "~/Library/Caches/pip", 322122547, "Python"),
                                part("gradle", "Gradle", "~/.gradle/caches", 214748365, "Java", nullptr,
                                     "Android Studio")})
         << category("homebrew", "Homebrew", "Downloads Homebrew kept after installing.", 671088640, true,
                     "deep")
         << category("ai_models", "Downloaded AI models", "Models that apps can download again.",
                     4080218931LL, false, "deep");
    return junk;
}

void installJunkRoutes(Engine &engine)
{
    // Each handler that needs the state holds a share of it, so it lives on after this function
    // returns, for as long as the routes or the timer's connection exist.
    auto s = std::make_shared<JunkState>();
    s->timer = new QTimer(&engine);
    s->inventory = junkFixture();
    // On its own clock a run takes two ticks a step, so a scan lasts a few seconds at the engine's pace.
    QObject::connect(s->timer, &QTimer::timeout, &engine, [s] {
        // A quick scan of the fixture does its sixth step on tick 12 and answers on tick 14; with
        // a pace of 100 ms that is 1.4 seconds.
        if (++s->ticks % 2 == 0)
            advance(*s);
    });

    engine.route("GET", QStringLiteral("/speed/junk"), [s, &engine](const Request &r) {
        const QString mode = queryValue(r, QStringLiteral("mode"));
        // Checked before the busy test, so a wrong mode is a bad request even while a run is under
        // way.
        if (mode != QLatin1String("quick") && mode != QLatin1String("deep"))
            return badRequest(QStringLiteral("Choose a quick or a deep scan."));
        if (s->run)
            return Reply::error(409, QStringLiteral("Vantel is already cleaning or scanning for junk."));
        // The request stays open until finish calls respond, which for a pace of 0 happens inside
        // begin.
        return Reply::deferred([s, &engine, mode](Reply::Respond respond) {
            Run run;
            run.kind = Run::Scan;
            run.mode = mode;
            for (const QJsonObject &c : s->inventory)
                if (mode == QLatin1String("deep") || !deepOnly(c))
                    run.plan << c;
            run.respond = std::move(respond);
            begin(*s, engine, std::move(run));
        });
    });
    engine.route("GET", QStringLiteral("/speed/junk/progress"), [s](const Request &) {
        // During a clean this falls through to the last scan's progress, so a clean never shows up
        // as scanning.
        if (s->run && s->run->kind == Run::Scan)
            return Reply::json(progressOf(*s->run));
        return Reply::json(s->lastProgress);
    });
    engine.route("POST", QStringLiteral("/speed/clean"), [s, &engine](const Request &r) {
        const QJsonObject body = r.json();
        if (!body.value(QStringLiteral("keys")).isArray())
            return badRequest(QStringLiteral("The keys must be a list."));
        const QJsonValue parts = body.value(QStringLiteral("parts"));
        // Leaving "parts" out is allowed and cleans the categories whole. An explicit null is not
        // undefined and is refused.
        if (!parts.isUndefined() && !parts.isObject())
            return badRequest(QStringLiteral("The parts must be a map."));
        if (s->run)
            return Reply::error(409, QStringLiteral("Vantel is already cleaning or scanning for junk."));
        const QStringList keys = texts(body.value(QStringLiteral("keys")));
        return Reply::deferred([s, &engine, keys, parts](Reply::Respond respond) {
            Run run;
            run.kind = Run::Clean;
            run.keys = keys;
            run.parts = parts.toObject();
            // The plan follows the order of the keys, not of the inventory. Unknown keys are
            // dropped without an error; if none is left, the run still answers, with 0 bytes
            // freed.
            for (const QString &key : keys) {
                const qsizetype i = indexOf(s->inventory, QStringLiteral("key"), key);
                if (i >= 0)
                    run.plan << s->inventory.at(i);
            }
            run.respond = std::move(respond);
            begin(*s, engine, std::move(run));
        });
    });
    engine.route("POST", QStringLiteral("/speed/clean/cancel"), [s](const Request &) {
        // What is cleaned stays cleaned; the rest is left. The clean's own request answers with what it did.
        if (s->run && s->run->kind == Run::Clean) {
            Run &run = *s->run;
            run.plan = run.plan.mid(0, run.step);
            finish(*s);
        }
        return ok();
    });

    // ---- Test hooks ----
    engine.route("PUT", QStringLiteral("/standin/junk"), [s](const Request &r) {
        const QJsonObject body = r.json();
        // Replaces the whole inventory: an empty list, or a value that is no list, leaves nothing
        // to find. A scan under way keeps counting its old plan but answers with the new
        // categories.
        if (body.contains(QStringLiteral("categories"))) {
            s->inventory.clear();
            for (const QJsonValue &v : body.value(QStringLiteral("categories")).toArray())
                if (v.isObject())
                    s->inventory.append(v.toObject());
        }
        if (body.contains(QStringLiteral("pace_ms"))) {
            const QJsonValue pace = body.value(QStringLiteral("pace_ms"));
            // Null or any other value that is no number goes back to the engine's pace, while a
            // body without the field leaves the earlier setting alone. toInt gives 0 for a
            // fraction such as 1.5, which means answering at once.
            s->paceMs = pace.isDouble() ? std::optional<int>(pace.toInt()) : std::nullopt;
        }
        return ok();
    });
    engine.route("POST", QStringLiteral("/standin/junk/step"), [s](const Request &r) {
        // At least one step is made, whatever the number sent. To get the answer of a scan over
        // six categories, a test needs 7 steps; surplus ones are ignored because the loop stops
        // once the run is gone. This also works while the timer is running.
        const int steps = std::max(1, r.json().value(QStringLiteral("steps")).toInt(1));
        for (int i = 0; i < steps && s->run; ++i)
            advance(*s);
        return ok();
    });
}

} // namespace standin
