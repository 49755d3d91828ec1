// The status document and its fixture.

#include "standin_engine.h"

#include <QDateTime>
#include <QJsonArray>

namespace standin {

namespace {
// Builds the whole document once, for installCoreRoutes to store. Its times are therefore fixed at
// installation and do not move on between requests.
QJsonObject fixtureStatus()
{
    // One clock reading serves both last_update fields, the top-level one and the one under "web",
    // so they start out identical. next_scan reads the clock itself and lies one day ahead.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // Other code finds parts by these exact keys: the /status handler reads "pause" and rewrites
    // "running" under "realtime" and "ransomware_shield", and the home routes write "devices" and
    // "issues" under "home". Renaming a key here means renaming it there.
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("4.2.0")},
        {QStringLiteral("signatures"), 8421337},
        {QStringLiteral("yara_enabled"), true},
        {QStringLiteral("yara_rules"), 5120},
        {QStringLiteral("realtime"),
         QJsonObject{{QStringLiteral("running"), true},
                     {QStringLiteral("paths"), QJsonArray{QStringLiteral("~/Downloads"), QStringLiteral("~/Desktop")}}}},
        {QStringLiteral("quarantine_count"), 0},
        {QStringLiteral("threats_open"), 0},
        {QStringLiteral("last_update"), now},
        {QStringLiteral("database_stale"), false},
        {QStringLiteral("yara_forge_version"), QStringLiteral("2026.12.01")},
        {QStringLiteral("usb_autoscan"), true},
        {QStringLiteral("ransomware_shield"),
         QJsonObject{{QStringLiteral("running"), true},
                     {QStringLiteral("folders"), QJsonArray{QStringLiteral("~/Documents"), QStringLiteral("~/Pictures")}},
                     {QStringLiteral("alerts"), QJsonArray{}}}},
        {QStringLiteral("schedule"),
         QJsonObject{{QStringLiteral("next_scan"), QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)}}},
        {QStringLiteral("web"),
         QJsonObject{{QStringLiteral("enabled"), true},
                     {QStringLiteral("domains"), 182344},
                     {QStringLiteral("urls"), 40211},
                     {QStringLiteral("bad_ips"), 9120},
                     {QStringLiteral("blocked_today"), 3},
                     {QStringLiteral("last_update"), now}}},
        {QStringLiteral("pause"), QJsonObject{{QStringLiteral("paused"), false}}},
        {QStringLiteral("rollback"),
         QJsonObject{{QStringLiteral("files"), 1284}, {QStringLiteral("bytes"), 734003200}, {QStringLiteral("running"), true}}},
        {QStringLiteral("home"), QJsonObject{{QStringLiteral("devices"), 7}, {QStringLiteral("issues"), 1}}},
        {QStringLiteral("remote_access"), QJsonObject{{QStringLiteral("tools"), QJsonArray{}}}},
        {QStringLiteral("credential_guard"), QJsonObject{{QStringLiteral("waiting"), 0}}},
        {QStringLiteral("attack_blocker"), QJsonObject{{QStringLiteral("waiting"), 0}}},
        {QStringLiteral("dnd"), QJsonObject{{QStringLiteral("on"), false}, {QStringLiteral("always"), false}}},
    };
}
} // namespace

// The handler holds the engine by reference, so the engine must outlive its routes.
void installCoreRoutes(Engine &engine)
{
    // The assignment replaces the entire document, so any part written before this call is lost.
    engine.status() = fixtureStatus();
    engine.route("GET", QStringLiteral("/status"), [&engine](const Request &) {
        // While protection is paused, real-time protection and the ransomware shield do not run; their settings
        // come back as they were when the pause ends.
        QJsonObject shown = engine.status();
        // A missing "pause" or "paused" reads as false, which counts as not paused.
        if (shown.value(QStringLiteral("pause")).toObject().value(QStringLiteral("paused")).toBool()) {
            // Just "running" is overridden, in a copy of the document, so "paths" and "folders"
            // still show during a pause.
            for (const QString &part : {QStringLiteral("realtime"), QStringLiteral("ransomware_shield")}) {
                QJsonObject sub = shown.value(part).toObject();
                sub.insert(QStringLiteral("running"), false);
                // value() returned a copy of the nested object, so the changed part has to be put
                // back or the reply would still say it is running.
                shown.insert(part, sub);
            }
        }
        return Reply::json(shown);
    });
}

} // namespace standin
