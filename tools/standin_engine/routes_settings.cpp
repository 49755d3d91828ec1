// Settings, start at login, do-not-disturb, exclusions and permissions. Settings are kept and read back, and
// the ones the status document shows are mirrored there.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>
#include <QSet>

#include <memory>

namespace standin {

namespace {
using namespace util;

// One instance is shared by the route handlers and the tick callback through a shared_ptr, so it
// lives as long as any of them is registered. A change made by one request is what the next one
// reads.
struct SettingsState
{
    // Doubles as the list of accepted keys: PUT /settings takes only a key already present here,
    // with a value of the JSON type it holds.
    QJsonObject settings;
    // Kept outside the settings document, so GET /settings does not show it and only the
    // /autostart routes change it.
    bool autostart = true;
    // Each rule holds exactly type, value and scope. Duplicates are found by comparing whole
    // objects, so an extra field in one of them would defeat that check.
    QList<QJsonObject> rules;
    QList<QJsonObject> permissions;
    QSet<QString> asked; // permissions the engine asked for; granted on the next tick
};

// Builds one entry of the permissions list. The texts are read as Latin-1, so keep them to that
// character set. The can_ask flag decides whether the ask route accepts the key or answers 409.
QJsonObject permission(const char *key, const char *name, const char *status, const char *why, bool canAsk,
                       const char *pane)
{
    // The pane name ends the link: "Privacy_AllFiles" gives
    // "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles".
    return QJsonObject{
        {QStringLiteral("key"), QLatin1String(key)},
        {QStringLiteral("name"), QLatin1String(name)},
        {QStringLiteral("status"), QLatin1String(status)},
        {QStringLiteral("why"), QLatin1String(why)},
        {QStringLiteral("can_ask"), canAsk},
        {QStringLiteral("settings_url"),
         QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + QLatin1String(pane)}};
}

// Makes fresh state on each call, so two engines in one process do not see each other's changes.
std::shared_ptr<SettingsState> fixture()
{
    auto s = std::make_shared<SettingsState>();
    // The type of each starting value matters as much as the value: heuristic_threshold holds a
    // number, so a later PUT of 75 is taken and one of "75" is refused. A new setting must be
    // added here before PUT /settings will accept it.
    s->settings = QJsonObject{{QStringLiteral("realtime_on_start"), true},
                              {QStringLiteral("scan_archives"), true},
                              {QStringLiteral("detect_pup"), true},
                              {QStringLiteral("heuristic_threshold"), 60},
                              {QStringLiteral("auto_quarantine"), false},
                              {QStringLiteral("auto_update_hours"), 4},
                              {QStringLiteral("scheduled_scan_time"), QStringLiteral("02:30")},
                              {QStringLiteral("usb_autoscan"), true},
                              {QStringLiteral("web_protection"), true},
                              {QStringLiteral("ransomware_shield"), true},
                              {QStringLiteral("ransomware_auto_kill"), true},
                              {QStringLiteral("startup_watch"), true},
                              {QStringLiteral("credential_guard"), true},
                              {QStringLiteral("behavior_guard"), true},
                              {QStringLiteral("guard_auto_block"), true},
                              {QStringLiteral("quiet_mode"), false},
                              {QStringLiteral("auto_clean"), false},
                              {QStringLiteral("remote_access_alarm"), true},
                              {QStringLiteral("camera_mic_alerts"), true},
                              {QStringLiteral("alert_level"), QStringLiteral("warnings")},
                              {QStringLiteral("taskbar_pet"), QStringLiteral("working")},
                              {QStringLiteral("home_monitor"), true}};
    s->rules << QJsonObject{{QStringLiteral("type"), QStringLiteral("path")},
                            {QStringLiteral("value"), QStringLiteral("/Users/sam/Projects/malware-samples")},
                            {QStringLiteral("scope"), QStringLiteral("all")}}
             << QJsonObject{{QStringLiteral("type"), QStringLiteral("threat")},
                            {QStringLiteral("value"), QStringLiteral("PUA.Tool.NetCat")},
                            {QStringLiteral("scope"), QStringLiteral("all")}};
    // The entries cover different paths through the ask route: full_disk and accessibility cannot
    // be asked for and give 409, notifications goes from "not_determined" to "allowed", and
    // location is allowed from the start.
    s->permissions << permission("full_disk", "Full Disk Access", "denied",
                                 "Lets Vantel scan your mail, messages and other protected folders.", false,
                                 "Privacy_AllFiles")
                   << permission("notifications", "Notifications", "not_determined",
                                 "Lets Vantel tell you when it finds a threat.", true, "Notifications")
                   << permission("location", "Location", "allowed",
                                 "macOS needs it to show Wi-Fi network names.", true,
                                 "Privacy_LocationServices")
                   << permission("accessibility", "Accessibility", "off",
                                 "Lets Vantel stop programs that take over your keyboard.", false,
                                 "Privacy_Accessibility");
    return s;
}

// The settings the status document also shows.
void mirror(Engine &engine, const SettingsState &s)
{
    // When the settings lack a key, value() gives Undefined, and inserting Undefined into a
    // QJsonObject removes the key. A replaced settings document without usb_autoscan therefore
    // takes it out of the status too.
    engine.status().insert(QStringLiteral("usb_autoscan"), s.settings.value(QStringLiteral("usb_autoscan")));
    engine.status().insert(QStringLiteral("quiet_mode"), s.settings.value(QStringLiteral("quiet_mode")));
    setStatusPart(engine, QStringLiteral("web"), QStringLiteral("enabled"),
                  s.settings.value(QStringLiteral("web_protection")));
}

// The exclusion routes all answer with this, so a client gets the full list back after an addition
// or a removal and need not ask again.
Reply rulesAnswer(const SettingsState &s)
{
    return Reply::json(QJsonObject{{QStringLiteral("rules"), arrayOf(s.rules)}});
}

// Compares the JSON type alone. Whole and fractional numbers share one type, so 4.5 can replace 4,
// while "4" or null cannot.
bool sameKind(const QJsonValue &a, const QJsonValue &b)
{
    return a.type() == b.type();
}
} // namespace

// Handlers may hold the engine by reference because the engine itself stores them. The state is
// captured as a shared_ptr, since this function returns long before the first request.
void installSettingsRoutes(Engine &engine)
{
    auto s = fixture();
    // Without this first copy the status would lack these values until someone changed a setting.
    mirror(engine, *s);
    engine.onTick([s] {
        // QSet::remove() returns true only when the key was there, so one ask is granted once and
        // its mark is cleared in the same step. The loop variable is a reference so that the
        // stored entry changes.
        for (QJsonObject &p : s->permissions)
            if (s->asked.remove(p.value(QStringLiteral("key")).toString()))
                p.insert(QStringLiteral("status"), QStringLiteral("allowed"));
    });

    engine.route("GET", QStringLiteral("/settings"),
                 [s](const Request &) { return Reply::json(s->settings); });
    engine.route("PUT", QStringLiteral("/settings"), [&engine, s](const Request &r) {
        // A body that is not a JSON object reads as an empty one: both loops pass over nothing and
        // the answer is the unchanged settings.
        const QJsonObject changes = r.json();
        // All or nothing: every key must be a known setting holding a value of its kind.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (!s->settings.contains(it.key()))
                return badRequest(QStringLiteral("Unknown setting: ") + it.key());
            if (!sameKind(s->settings.value(it.key()), it.value()))
                return badRequest(QStringLiteral("Wrong kind of value for ") + it.key());
        }
        // Storing waits until every key has passed. With {"quiet_mode": true, "nope": 1} the
        // request fails on "nope" and quiet_mode keeps its old value.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            s->settings.insert(it.key(), it.value());
        // Handled here and not in mirror(), so the status part is written only when the request
        // names this setting.
        if (changes.contains(QStringLiteral("ransomware_shield")))
            setStatusPart(engine, QStringLiteral("ransomware_shield"), QStringLiteral("running"),
                          changes.value(QStringLiteral("ransomware_shield")));
        mirror(engine, *s);
        return Reply::json(s->settings);
    });

    // For tests: the whole settings document replaced.
    engine.route("PUT", QStringLiteral("/standin/settings"), [&engine, s](const Request &r) {
        // No key or type is checked, and the new document also becomes what PUT /settings checks
        // against: a key left out here is unknown there from now on.
        s->settings = r.json();
        mirror(engine, *s);
        return Reply::json(s->settings);
    });

    engine.route("GET", QStringLiteral("/autostart"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("enabled"), s->autostart}});
    });
    engine.route("PUT", QStringLiteral("/autostart"), [s](const Request &r) {
        // A missing key gives Undefined, which is not a bool, so an empty body is refused just
        // like "true" or 1.
        const QJsonValue enabled = r.json().value(QStringLiteral("enabled"));
        if (!enabled.isBool())
            return badRequest(QStringLiteral("Say on or off."));
        s->autostart = enabled.toBool();
        return Reply::json(QJsonObject{{QStringLiteral("enabled"), s->autostart}});
    });

    engine.route("POST", QStringLiteral("/alerts/dnd"), [&engine](const Request &r) {
        const QString choice = r.json().value(QStringLiteral("choice")).toString();
        QJsonObject dnd;
        // Only the timed choices carry "until". The whole object is replaced in the status, so an
        // earlier end time does not linger after "off" or "always".
        if (choice == QLatin1String("off")) {
            dnd = QJsonObject{{QStringLiteral("on"), false}, {QStringLiteral("always"), false}};
        } else if (choice == QLatin1String("1h")) {
            dnd = QJsonObject{{QStringLiteral("on"), true},
                              {QStringLiteral("always"), false},
                              {QStringLiteral("until"), isoIn(3600)}};
        } else if (choice == QLatin1String("tomorrow")) {
            // Eight in the morning is meant in local time and then sent as UTC: at UTC+2 it goes
            // out as 06:00Z. The day is counted from the calendar, so a choice made at 00:30 lasts
            // until 08:00 the day after, 31.5 hours later.
            const QDateTime morning(QDate::currentDate().addDays(1), QTime(8, 0));
            dnd = QJsonObject{{QStringLiteral("on"), true},
                              {QStringLiteral("always"), false},
                              {QStringLiteral("until"), morning.toUTC().toString(Qt::ISODate)}};
        } else if (choice == QLatin1String("always")) {
            dnd = QJsonObject{{QStringLiteral("on"), true}, {QStringLiteral("always"), true}};
        } else {
            return badRequest(QStringLiteral("Choose off, 1h, tomorrow or always."));
        }
        engine.status().insert(QStringLiteral("dnd"), dnd);
        return Reply::json(dnd);
    });

    engine.route("GET", QStringLiteral("/exclusions"), [s](const Request &) { return rulesAnswer(*s); });
    engine.route("POST", QStringLiteral("/exclusions"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const QJsonValue type = body.value(QStringLiteral("type"));
        const QJsonValue value = body.value(QStringLiteral("value"));
        // The value is trimmed only for this test, so a blank one is refused but surrounding
        // spaces in a real one are stored as sent.
        if (!type.isString() || type.toString().isEmpty() || !value.isString() ||
            value.toString().trimmed().isEmpty())
            return badRequest(QStringLiteral("Say what to exclude."));
        // A scope that is missing, null or not a string becomes "all".
        const QJsonValue scope = body.value(QStringLiteral("scope")).isString()
                                     ? body.value(QStringLiteral("scope"))
                                     : QJsonValue(QStringLiteral("all"));
        // Rebuilt from the three known fields, so anything else in the body is dropped and cannot
        // make two equal rules look different.
        const QJsonObject rule{{QStringLiteral("type"), type},
                               {QStringLiteral("value"), value},
                               {QStringLiteral("scope"), scope}};
        // Adding the same rule twice leaves one and still succeeds. The same path under another
        // scope counts as a separate rule.
        if (!s->rules.contains(rule))
            s->rules << rule;
        return rulesAnswer(*s);
    });
    engine.route("POST", QStringLiteral("/exclusions/remove"), [s](const Request &r) {
        const QJsonObject body = r.json();
        // Goes from the end because removeAt() shifts later entries down: removing index 1 of
        // three moves index 2 to 1, which has already been looked at. Every match goes, and no
        // match is not an error.
        for (qsizetype i = s->rules.size() - 1; i >= 0; --i) {
            const QJsonObject &rule = s->rules.at(i);
            // A scope of null matches the rule whatever its scope.
            const QJsonValue scope = body.value(QStringLiteral("scope"));
            if (rule.value(QStringLiteral("type")) == body.value(QStringLiteral("type")) &&
                rule.value(QStringLiteral("value")) == body.value(QStringLiteral("value")) &&
                (scope.isNull() || scope.isUndefined() || rule.value(QStringLiteral("scope")) == scope))
                s->rules.removeAt(i);
        }
        return rulesAnswer(*s);
    });

    engine.route("GET", QStringLiteral("/permissions"),
                 [s](const Request &) { return Reply::json(arrayOf(s->permissions)); });
    engine.route("POST", QStringLiteral("/permissions/{key}/ask"), [s](const Request &r) {
        // The pattern has one placeholder, and dispatch() fills args before calling the handler,
        // so index 0 exists.
        const QString key = r.args.at(0);
        const qsizetype i = indexOf(s->permissions, QStringLiteral("key"), key);
        if (i < 0)
            return notFound(QStringLiteral("Unknown permission: ") + key);
        if (!s->permissions.at(i).value(QStringLiteral("can_ask")).toBool())
            return Reply::error(409, QStringLiteral("Turn this on in System Settings."));
        // Only noted here; the status changes on the next tick. A client that asks for
        // notifications still reads "not_determined" until then, and with the clock stopped it
        // must wait for step().
        s->asked.insert(key);
        return ok({{QStringLiteral("asked"), true}});
    });
}

} // namespace standin
