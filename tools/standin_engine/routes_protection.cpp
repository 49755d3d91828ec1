// Protection switches, pause, updates, roll-back, the behaviour guards, the advisor, new startup items and
// the weekly report. Switches are kept and shown in the status document.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>

#include <cmath>
#include <memory>

namespace standin {

namespace {
using namespace util;

// One object of this type is made by fixture() and shared by the route handlers, so a change made
// by one request shows in the next answer. The status document holds numbers derived from catches,
// alerts and restorable, not the lists themselves; a handler that changes one of those three has
// to call sync() afterwards or the two drift apart. The checks and recent lists have no such copy.
struct ProtectionState
{
    QList<QJsonObject> catches; // credential guard
    QList<QJsonObject> alerts;  // attack blocker
    QList<QJsonObject> checks;  // advisor
    QList<QJsonObject> recent;  // startup reports
    // Above zero it also selects the fixed file and byte totals of the roll-back answers; a
    // restore reports this number and sets it to 0.
    int restorable = 3;
};

// The extra fields come in by value, so the handler's own object is extended and returned. The
// three common keys are inserted last and replace keys of the same name in it.
QJsonObject guardEntry(const QString &id, const QString &action, qint64 ago, QJsonObject more)
{
    more.insert(QStringLiteral("id"), id);
    more.insert(QStringLiteral("action"), action);
    // Callers give the age in seconds as a positive number and it is negated here: 3 * 86400 means
    // three days ago. The time is worked out once, when the entry is built, so it does not move
    // along with the clock.
    more.insert(QStringLiteral("at"), isoIn(-ago));
    return more;
}

// Builds one advisor entry. A null fix becomes JSON null, which marks a check with nothing to
// press; both branches of that conditional are QJsonValue so that they share one type. The texts
// pass through QLatin1String, so a character outside Latin-1 in them would come out garbled.
QJsonObject check(const char *key, const char *title, const char *detail, bool ok, const char *severity,
                  const char *fix, bool admin = false)
{
    return QJsonObject{
        {QStringLiteral("key"), QLatin1String(key)},
        {QStringLiteral("title"), QLatin1String(title)},
        {QStringLiteral("detail"), QLatin1String(detail)},
        {QStringLiteral("ok"), ok},
        {QStringLiteral("severity"), QLatin1String(severity)},
        {QStringLiteral("fix"), fix ? QJsonValue(QLatin1String(fix)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("admin"), admin}};
}

std::shared_ptr<ProtectionState> fixture()
{
    auto s = std::make_shared<ProtectionState>();
    // The first entry is "paused" and still needs a decision, the second is already "deleted". The
    // credential guard therefore starts with one entry waiting.
    s->catches << guardEntry(
                      QStringLiteral("c1"), QStringLiteral("paused"), 600,
                      {{QStringLiteral("kind"), QStringLiteral("read")},
                       {QStringLiteral("product"), QStringLiteral("Chrome")},
                       {QStringLiteral("process"), QStringLiteral("helperd")},
                       {QStringLiteral("exe"), QStringLiteral("/private/tmp/helperd")},
                       {QStringLiteral("path"),
                        QStringLiteral("~/Library/Application Support/Google/Chrome/Default/Login Data")}})
               << guardEntry(QStringLiteral("c2"), QStringLiteral("deleted"), 3 * 86400,
                             {{QStringLiteral("kind"), QStringLiteral("staged")},
                              {QStringLiteral("product"), QStringLiteral("Firefox")},
                              {QStringLiteral("process"), QStringLiteral("sync-agent")},
                              {QStringLiteral("path"), QStringLiteral("/private/tmp/.cache/logins.json")}});
    // This alert is already "stopped", so the attack blocker starts with none waiting.
    s->alerts << guardEntry(
        QStringLiteral("a1"), QStringLiteral("stopped"), 2 * 86400,
        {{QStringLiteral("title"), QStringLiteral("Script downloaded and ran a program")},
         {QStringLiteral("process"), QStringLiteral("osascript")},
         {QStringLiteral("why"), QStringLiteral("fetched a file from the internet and started it")}});
    // The first and last check start as not ok and carry a button text; the middle one is ok and
    // passes nullptr for it. That is the same shape the fix route gives a check once it is dealt
    // with.
    s->checks << check("firewall", "Firewall is off",
                       "Turn on the firewall to block unwanted incoming connections.", false, "high",
                       "Turn on", true)
              << check("updates", "System updates are installed", "macOS is up to date.", true, "low",
                       nullptr)
              << check("sharing", "Screen sharing is on",
                       "Anyone on your network can ask to see your screen.", false, "medium", "Turn off");
    // Here the id sits inside the nested "item" object, not at the top level as in guard entries.
    // removeReport() depends on that nesting.
    s->recent
        << QJsonObject{{QStringLiteral("type"), QStringLiteral("startup.new")},
                       {QStringLiteral("verdict"), QStringLiteral("clean")},
                       {QStringLiteral("at"), isoIn(-1800)},
                       {QStringLiteral("item"),
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("com.dropbox.launch")},
                                    {QStringLiteral("name"), QStringLiteral("Dropbox")},
                                    {QStringLiteral("kind"), QStringLiteral("agent")},
                                    {QStringLiteral("program"),
                                     QStringLiteral("/Applications/Dropbox.app/Contents/MacOS/Dropbox")}}}}
        << QJsonObject{
               {QStringLiteral("type"), QStringLiteral("startup.changed")},
               {QStringLiteral("verdict"), QStringLiteral("malicious")},
               {QStringLiteral("at"), isoIn(-300)},
               {QStringLiteral("item"),
                QJsonObject{{QStringLiteral("id"), QStringLiteral("com.update.helper")},
                            {QStringLiteral("name"), QStringLiteral("Update Helper")},
                            {QStringLiteral("kind"), QStringLiteral("daemon")},
                            {QStringLiteral("program"), QStringLiteral("/Users/Shared/.helper/update")}}}};
    return s;
}

// Counts the entries whose action is exactly "paused". A decision changes that text to "allowed"
// or "removed", which is what takes an entry out of the count; an entry without an action is not
// counted.
int waiting(const QList<QJsonObject> &entries)
{
    int n = 0;
    for (const QJsonObject &e : entries)
        if (e.value(QStringLiteral("action")).toString() == QLatin1String("paused"))
            ++n;
    return n;
}

// Copies the derived numbers into the status document. It rewrites the three of them on each call,
// so it can be called after any change without working out which part was touched.
void sync(Engine &engine, const ProtectionState &s)
{
    setStatusPart(engine, QStringLiteral("credential_guard"), QStringLiteral("waiting"), waiting(s.catches));
    setStatusPart(engine, QStringLiteral("attack_blocker"), QStringLiteral("waiting"), waiting(s.alerts));
    // The total does not scale with restorable: 3 gives 1284 and 0 gives 0. The roll-back route
    // repeats the same 1284, so change both together.
    setStatusPart(engine, QStringLiteral("rollback"), QStringLiteral("files"), s.restorable > 0 ? 1284 : 0);
}

// Sets the "running" flag of the named status part and echoes it. Nothing else is changed, so
// switching a part off and on again loses no data.
Reply switchPart(Engine &engine, const QString &part, bool on)
{
    setStatusPart(engine, part, QStringLiteral("running"), on);
    return ok({{QStringLiteral("running"), on}});
}

void removeReport(QList<QJsonObject> &recent, const QString &id)
{
    // Goes from the end because removeAt() moves later entries down; the indexes still to be
    // visited stay right. Every report with the id goes, and an unknown id leaves the list as it
    // was. With an empty list the signed index starts at -1 and the loop does not run.
    for (qsizetype i = recent.size() - 1; i >= 0; --i)
        if (recent.at(i).value(QStringLiteral("item")).toObject().value(QStringLiteral("id")).toString() ==
            id)
            recent.removeAt(i);
}
} // namespace

// Handlers that hold the state have their own shared pointer to it, so it outlives this function.
// The engine is captured by reference and has to outlive its handlers.
void installProtectionRoutes(Engine &engine)
{
    auto s = fixture();
    // Done before any request is served, so the status starts out in step with the fixture: one
    // catch waiting, no alert waiting, 1284 files.
    sync(engine, *s);

    // ---- Switches, pause and updates ----
    engine.route("POST", QStringLiteral("/realtime/start"),
                 [&engine](const Request &) { return switchPart(engine, QStringLiteral("realtime"), true); });
    engine.route("POST", QStringLiteral("/realtime/stop"), [&engine](const Request &) {
        return switchPart(engine, QStringLiteral("realtime"), false);
    });
    engine.route("POST", QStringLiteral("/shield/start"), [&engine](const Request &) {
        return switchPart(engine, QStringLiteral("ransomware_shield"), true);
    });
    engine.route("POST", QStringLiteral("/shield/stop"), [&engine](const Request &) {
        return switchPart(engine, QStringLiteral("ransomware_shield"), false);
    });
    // A whole number of minutes gives a pause with an end time. A missing or null value gives one
    // without "until", that is, with no set end. Any other type, such as the text "30", is
    // refused.
    engine.route("POST", QStringLiteral("/protection/pause"), [&engine](const Request &r) {
        const QJsonValue minutes = r.json().value(QStringLiteral("minutes"));
        QJsonObject pause{{QStringLiteral("paused"), true}};
        if (minutes.isDouble()) {
            const double m = minutes.toDouble();
            // JSON numbers arrive as doubles, so 1.5 has to be caught by the floor() test. The
            // upper limit is 10080 minutes: 10080 passes, 10081 does not. The range test also
            // comes before the cast to qint64 below, which would be undefined for a huge value.
            if (m != std::floor(m) || m <= 0 || m > 7 * 24 * 60)
                return badRequest(QStringLiteral("Pause for a whole number of minutes, up to a week."));
            // Minutes become seconds: 30 gives a time 1800 seconds from now. This route records
            // the end time but does not itself end the pause.
            pause.insert(QStringLiteral("until"), isoIn(qint64(m) * 60));
        } else if (!minutes.isNull() && !minutes.isUndefined()) {
            return badRequest(QStringLiteral("Pause for a whole number of minutes, up to a week."));
        }
        // The whole object is replaced, not merged, so an "until" from an earlier pause cannot
        // linger in a pause without an end.
        engine.status().insert(QStringLiteral("pause"), pause);
        return ok(pause);
    });
    engine.route("POST", QStringLiteral("/protection/resume"), [&engine](const Request &) {
        // Replacing the object also drops the "until" of the pause that ends here.
        engine.status().insert(QStringLiteral("pause"), QJsonObject{{QStringLiteral("paused"), false}});
        return ok({{QStringLiteral("paused"), false}});
    });
    engine.route("POST", QStringLiteral("/updates"), [&engine](const Request &) {
        // A reference is needed here: the inserts below have to reach the engine's own status, not
        // a copy.
        QJsonObject &status = engine.status();
        // Every call adds the same 1375, so 10000 becomes 11375 and then 12750. A missing count
        // reads as 0. The "added" field of the answer repeats the number and has to change with
        // it.
        const int signatures = status.value(QStringLiteral("signatures")).toInt() + 1375;
        status.insert(QStringLiteral("signatures"), signatures);
        status.insert(QStringLiteral("last_update"), isoIn());
        status.insert(QStringLiteral("database_stale"), false);
        return Reply::json(
            QJsonObject{{QStringLiteral("updated"), true},
                        {QStringLiteral("signatures"), signatures},
                        {QStringLiteral("added"), 1375},
                        {QStringLiteral("yara_rules"), status.value(QStringLiteral("yara_rules"))}});
    });

    // ---- Roll-back and shield alerts ----
    engine.route("GET", QStringLiteral("/protection/rollback"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("restorable"), s->restorable},
                                       {QStringLiteral("files"), s->restorable > 0 ? 1284 : 0},
                                       {QStringLiteral("bytes"), s->restorable > 0 ? 734003200 : 0}});
    });
    engine.route("POST", QStringLiteral("/protection/rollback/restore"), [&engine, s](const Request &) {
        // Read before it is cleared, because the answer reports it: the first call says 3, a
        // second one 0.
        const int restored = s->restorable;
        s->restorable = 0;
        // Without this the status document would go on showing 1284 restorable files.
        sync(engine, *s);
        return Reply::json(QJsonObject{{QStringLiteral("restored"), restored}});
    });
    // These alerts belong to the ransomware shield and live in the status document. They are not
    // the attack blocker's alerts in the shared state, which stay as they are.
    engine.route("POST", QStringLiteral("/protection/alerts/dismiss"), [&engine](const Request &) {
        setStatusPart(engine, QStringLiteral("ransomware_shield"), QStringLiteral("alerts"), QJsonArray{});
        return ok();
    });
    engine.route("POST", QStringLiteral("/speed/close"), [](const Request &r) {
        const QJsonValue name = r.json().value(QStringLiteral("name"));
        // isString() also turns away a missing name or a number, so the echoed value is known to
        // be non-empty text.
        if (!name.isString() || name.toString().isEmpty())
            return badRequest(QStringLiteral("Name the app to close."));
        // The stand-in closes nothing; it only answers as the engine would.
        return ok({{QStringLiteral("closed"), name}});
    });

    // ---- Behaviour guards ----
    engine.route("GET", QStringLiteral("/guards"), [s](const Request &) {
        // The two lists come from the shared state; the running flags, product names and rule
        // count are constants of this answer.
        return Reply::json(QJsonObject{
            {QStringLiteral("credential_guard"),
             QJsonObject{{QStringLiteral("running"), true},
                         {QStringLiteral("protecting"),
                          QJsonArray{QStringLiteral("Chrome"), QStringLiteral("Firefox"),
                                     QStringLiteral("Safari"), QStringLiteral("Keychain")}},
                         {QStringLiteral("catches"), arrayOf(s->catches)}}},
            {QStringLiteral("attack_blocker"), QJsonObject{{QStringLiteral("running"), true},
                                                           {QStringLiteral("rules"), 64},
                                                           {QStringLiteral("alerts"), arrayOf(s->alerts)}}}});
    });
    engine.route("POST", QStringLiteral("/guards/clear"), [&engine, s](const Request &) {
        // Counted before the lists are emptied, and decided entries count too: the untouched
        // fixture gives 2 + 1 = 3.
        const int cleared = int(s->catches.size() + s->alerts.size());
        s->catches.clear();
        s->alerts.clear();
        sync(engine, *s);
        return Reply::json(QJsonObject{{QStringLiteral("cleared"), cleared}});
    });
    // The arguments follow the order of the placeholders, as in /guards/credential/c1/allow.
    // Guard, entry and decision are checked in that order, and nothing is changed until all three
    // have passed.
    engine.route("POST", QStringLiteral("/guards/{guard}/{id}/{decision}"), [&engine, s](const Request &r) {
        const QString guard = r.args.at(0);
        // The path uses the short names "credential" and "attack", not the status keys. The
        // pointer refers to a list inside the shared state, so the edit below changes the stored
        // entry.
        QList<QJsonObject> *entries = guard == QLatin1String("credential") ? &s->catches
                                      : guard == QLatin1String("attack")   ? &s->alerts
                                                                           : nullptr;
        if (!entries)
            return notFound(QStringLiteral("Unknown guard: ") + guard);
        const qsizetype i = indexOf(*entries, QStringLiteral("id"), r.args.at(1));
        if (i < 0)
            return notFound(QStringLiteral("That entry is gone."));
        const QString decision = r.args.at(2);
        if (decision != QLatin1String("allow") && decision != QLatin1String("remove"))
            return badRequest(QStringLiteral("Decide to allow or remove."));
        // The entry stays in its list with a new action, so it can be decided again later.
        // Allowing c1 turns "paused" into "allowed", and the sync() that follows lowers the
        // waiting count from 1 to 0.
        const QString action =
            decision == QLatin1String("allow") ? QStringLiteral("allowed") : QStringLiteral("removed");
        (*entries)[i].insert(QStringLiteral("action"), action);
        sync(engine, *s);
        return Reply::json((*entries).at(i));
    });

    // ---- Advisor ----
    engine.route("GET", QStringLiteral("/advisor"), [s](const Request &) {
        return Reply::json(
            QJsonObject{{QStringLiteral("supported"), true}, {QStringLiteral("checks"), arrayOf(s->checks)}});
    });
    engine.route("POST", QStringLiteral("/advisor/{key}/fix"), [s](const Request &r) {
        const qsizetype i = indexOf(s->checks, QStringLiteral("key"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("Nothing to fix there."));
        // The check stays in the list. It becomes ok and its button text null, together, so the
        // next advisor answer does not offer a fix for something already settled. Severity and the
        // admin flag are left alone.
        s->checks[i].insert(QStringLiteral("ok"), true);
        s->checks[i].insert(QStringLiteral("fix"), QJsonValue::Null);
        return Reply::json(QJsonObject{{QStringLiteral("fixed"), true}, {QStringLiteral("restart"), false}});
    });

    // ---- Startup items ----
    engine.route("GET", QStringLiteral("/guard/startup"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("recent"), arrayOf(s->recent)}});
    });
    engine.route("POST", QStringLiteral("/guard/startup/keep"), [s](const Request &r) {
        // Going through QVariant turns a numeric id into text, so 5 is compared as "5"; toString()
        // on the JSON value itself would give an empty string.
        removeReport(s->recent, r.json().value(QStringLiteral("id")).toVariant().toString());
        return ok();
    });
    engine.route("POST", QStringLiteral("/guard/startup/remove"), [s](const Request &r) {
        // Only the report goes: the stand-in changes no startup entry.
        removeReport(s->recent, r.json().value(QStringLiteral("id")).toVariant().toString());
        return ok({{QStringLiteral("removed"), true}});
    });

    // ---- Weekly report ----
    engine.route("GET", QStringLiteral("/reports/weekly"), [&engine](const Request &) {
        // A copy is enough here because the report does not change the status.
        const QJsonObject status = engine.status();
        QJsonArray todo;
        // Added first and only while threats are open, so it heads the list when present.
        if (status.value(QStringLiteral("threats_open")).toInt() > 0)
            todo.append(QJsonObject{
                {QStringLiteral("text"), QStringLiteral("Deal with the threats that were found.")},
                {QStringLiteral("page"), QStringLiteral("protection")}});
        // Added without a condition, so the list has at least this one entry.
        todo.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("Clean up 2.1 GB of junk files.")},
                                {QStringLiteral("page"), QStringLiteral("cleanup")}});
        // Each open task costs 12 points. With the junk entry alone the score is 88; with open
        // threats as well it is 76.
        const int score = 100 - 12 * int(todo.size());
        return Reply::json(QJsonObject{{QStringLiteral("score"), score},
                                       {QStringLiteral("todo"), todo},
                                       {QStringLiteral("threats_stopped"), 4},
                                       {QStringLiteral("sites_blocked"), 17},
                                       {QStringLiteral("scans"), 6},
                                       {QStringLiteral("files_checked"), 512940}});
    });
}

} // namespace standin
