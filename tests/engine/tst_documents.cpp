// The engine documents, one table per document: each row patches that document's smallest accepted form and
// says which fields come out, or that the document is refused.
//
// Rows run with the local zone fixed at UTC+05:30 (no daylight saving), so conversions to local time show.

#include "core/engine/engine_documents.h"
#include "core/engine/engine_status.h"
#include "core/engine/json_value.h"
#include "core/engine/scan_record.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <ctime>
#include <functional>

using namespace vantel;

namespace {

// The "now" the extension rule is judged at.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Not valid JSON, so it can't be mistaken for a real expectation; checkRow() must compare against
// it before it decodes the expected text.
const QByteArray kRejected = "rejected";

// Gives JSON null for a missing value, so the key is still present in the description. checkRow()
// can then tell a field that is empty from a name that does not exist, which reads as Undefined.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// Keeps 0 apart from missing: a scan with 0 seconds left is not one whose remaining time is
// unknown.
QJsonValue orNull(const std::optional<qint64> &number)
{
    return number ? QJsonValue(*number) : QJsonValue();
}

// A time as local wall-clock text; anything not in local time shows as such.
QJsonValue orNull(const std::optional<QDateTime> &time)
{
    if (!time)
        return QJsonValue();
    // A time left in UTC would otherwise print plausible digits; this text matches no expected
    // time, so the row fails with a clear reason.
    if (time->timeSpec() != Qt::LocalTime)
        return QStringLiteral("not local time");
    // Milliseconds are printed so that the row with microseconds can show what is kept of them.
    return time->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QJsonArray array(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

// Keys are named after the accessors, while patches use the engine's own spelling: threat_name
// goes in, threatName comes out.
QJsonObject describe(const Threat &t)
{
    return {{"path", t.path()},
            {"verdict", t.verdict()},
            {"threatName", t.threatName()},
            {"quarantineId", orNull(t.quarantineId())},
            {"explanation", orNull(t.explanation())}};
}

// Start and finish times are compared as the text the engine sent, not as local times. The running
// field has no key in the document; the rows expect it to be true for the status "running" and
// false for "done".
QJsonObject describe(const ScanRecord &r)
{
    QJsonArray threats;
    // Uses the Threat overload, which therefore has to be declared above this one. The order of
    // threats matters, since JSON arrays compare item by item.
    for (const Threat &t : r.threats())
        threats.append(describe(t));
    return {{"id", r.id()},
            {"kind", r.kind()},
            {"status", r.status()},
            {"filesScanned", r.filesScanned()},
            {"threatsFound", r.threatsFound()},
            {"startedAt", r.startedAt()},
            {"finishedAt", orNull(r.finishedAt())},
            {"currentFile", orNull(r.currentFile())},
            {"threats", threats},
            {"percent", orNull(r.percent())},
            {"secondsLeft", orNull(r.secondsLeft())},
            {"usualSeconds", orNull(r.usualSeconds())},
            {"running", r.running()}};
}

// Whether the extension is active depends on the current time, so the fixed kNow is passed in;
// with the real clock the hour-exact rows would change their result.
QJsonObject describe(const WebStatus &w)
{
    return {{"enabled", w.enabled()},
            {"domains", w.domains()},
            {"urls", w.urls()},
            {"badIps", w.badIps()},
            {"blockedToday", w.blockedToday()},
            {"extensionSeen", orNull(w.extensionSeen())},
            {"extensionActive", w.extensionActive(kNow)}};
}

// The session flag follows from the peers: the rows expect true with at least one peer and false
// with an empty list.
QJsonObject describe(const RemoteTool &t)
{
    return {{"pid", t.pid()}, {"name", t.name()}, {"peers", array(t.peers())}, {"inSession", t.inSession()}};
}

// Two fields are sums over parts of the document: guardsWaiting adds up the waiting counts of two
// guards, and remoteSession is true as soon as one tool is in session.
QJsonObject describe(const EngineStatus &s)
{
    QJsonArray tools;
    for (const RemoteTool &t : s.remoteTools())
        tools.append(describe(t));
    QJsonArray alerts;
    // Alerts are passed on as the raw objects, so whatever keys they carry must come through
    // unchanged.
    for (const QJsonObject &a : s.shieldAlerts())
        alerts.append(a);
    // The stale flag and the last scan are written out by hand because orNull() has no overload
    // for them. The flag has three states, and null (not told) must not turn into false.
    return {{"version", s.version()},
            {"signatures", s.signatures()},
            {"yaraRules", s.yaraRules()},
            {"realtimeRunning", s.realtimeRunning()},
            {"realtimePaths", array(s.realtimePaths())},
            {"usbAutoscan", s.usbAutoscan()},
            {"shieldRunning", s.shieldRunning()},
            {"shieldFolders", array(s.shieldFolders())},
            {"shieldAlerts", alerts},
            {"nextScan", orNull(s.nextScan())},
            {"web", describe(s.web())},
            {"paused", s.paused()},
            {"pausedUntil", orNull(s.pausedUntil())},
            {"remoteTools", tools},
            {"rollbackFiles", s.rollbackFiles()},
            {"homeDevices", s.homeDevices()},
            {"homeIssues", s.homeIssues()},
            {"homeAsk", orNull(s.homeAsk())},
            {"rollbackBytes", s.rollbackBytes()},
            {"rollbackRunning", s.rollbackRunning()},
            {"lastAttack", orNull(s.lastAttack())},
            {"quarantineCount", s.quarantineCount()},
            {"dnd", s.dnd()},
            {"threatsOpen", s.threatsOpen()},
            {"runningScans", array(s.runningScans())},
            {"lastUpdate", orNull(s.lastUpdate())},
            {"databaseStale", s.databaseStale() ? QJsonValue(*s.databaseStale()) : QJsonValue()},
            {"lastScan", s.lastScan() ? QJsonValue(describe(*s.lastScan())) : QJsonValue()},
            {"guardsWaiting", s.guardsWaiting()},
            {"remoteSession", s.remoteSession()}};
}

// The size is missing here although the document is refused without it, so its rows can show only
// a refusal, not a value.
QJsonObject describe(const QuarantineItem &q)
{
    return {{"id", q.id()},
            {"originalPath", q.originalPath()},
            {"threatName", q.threatName()},
            {"quarantinedAt", q.quarantinedAt()}};
}

// Neither pid nor exe is described; their rows check just that a right type is accepted and a
// wrong one refused.
QJsonObject describe(const NetworkApp &a)
{
    return {{"name", a.name()},
            {"connections", a.connections()},
            {"remotes", array(a.remotes())},
            {"malicious", array(a.malicious())}};
}

// The category is checked for its type when parsing but is not part of the description.
QJsonObject describe(const UrlVerdict &v)
{
    return {{"host", v.host()}, {"verdict", v.verdict()}, {"reason", v.reason()}};
}

// Both times are optional, and a null stop stands for a use that is still going on.
QJsonObject describe(const DeviceUse &u)
{
    return {{"device", u.device()},
            {"app", u.app()},
            {"started", orNull(u.started())},
            {"stopped", orNull(u.stopped())}};
}

// The ownExtension field is read from the key "vantel", the one key here whose name differs from
// the accessor in more than spelling style.
QJsonObject describe(const BrowserExtension &e)
{
    return {{"browser", e.browser()},
            {"profile", e.profile()},
            {"id", e.id()},
            {"name", e.name()},
            {"enabled", e.enabled()},
            {"fromStore", e.fromStore()},
            {"abilities", array(e.abilities())},
            {"access", e.access()},
            {"risk", e.risk()},
            {"ownExtension", e.ownExtension()}};
}

// Broken JSON is a mistake in the table and not a result of the code under test, so it aborts the
// whole run instead of failing a single row.
QJsonObject objectOf(const QByteArray &text)
{
    const std::optional<QJsonValue> value = json::decode(text);
    if (!value || !value->isObject())
        qFatal("a test row holds broken JSON: %s", text.constData());
    return value->toObject();
}

// Merges the patch into the document: objects merge key by key, the text "<drop>" removes a key, anything
// else (null included) replaces.
QJsonObject patched(QJsonObject document, const QJsonObject &patch)
{
    // The document is a copy taken by value, so it can be changed while the patch is being walked.
    // With {"realtime": {"running": "<drop>"}} the recursion removes only running and keeps paths.
    // Lists are not merged: a patched list replaces the old one whole.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // Tested first, as the marker is itself an ordinary text and would otherwise be inserted.
        // It works only at a level the document already has: inside an object that is new to the
        // document it would stay as plain text.
        if (it.value() == QJsonValue(QStringLiteral("<drop>")))
            document.remove(it.key());
        else if (it.value().isObject() && document.value(it.key()).isObject())
            document.insert(it.key(), patched(document.value(it.key()).toObject(), it.value().toObject()));
        else
            document.insert(it.key(), it.value());
    }
    return document;
}

// Runs the current row: the minimal document with the row's patch, parsed, against the row's expectation.
template <class Document> void checkRow(const QByteArray &minimal)
{
    QFETCH(QByteArray, patch);
    QFETCH(QByteArray, expected);
    const QJsonObject document = patched(objectOf(minimal), objectOf(patch));

    // One of the two gets filled: the fields when the document is accepted, the message when it is
    // refused.
    std::optional<QJsonObject> fields;
    QString refusal;
    // Only a TypeError counts as a refusal. Another exception leaves the function, so a row that
    // expects a refusal can't pass because of some other failure.
    try {
        fields = describe(Document::fromJson(document));
    } catch (const json::TypeError &e) {
        refusal = QString::fromStdString(e.what());
    }

    if (expected == kRejected) {
        // The failure message prints the accepted fields, which shows what the parser made of the
        // bad value.
        if (fields)
            QFAIL(qPrintable(QStringLiteral("accepted: ") +
                             QString::fromUtf8(QJsonDocument(*fields).toJson(QJsonDocument::Compact))));
        // A refusal must also say why; an empty message fails the row.
        QVERIFY(!refusal.isEmpty());
        // Leaves before the expected text is decoded, because the marker would end the run in
        // objectOf().
        return;
    }
    QVERIFY2(fields, qPrintable(QStringLiteral("refused: ") + refusal));
    const QJsonObject want = objectOf(expected);
    // Only the keys named in the row are compared, so a row can stay short and further fields go
    // unnoticed. An expected object such as "web" is compared whole, though, and has to list its
    // every field; a dotted key picks out one of them.
    for (auto it = want.begin(); it != want.end(); ++it) {
        // "web.extensionActive" names a field of a part.
        QJsonValue got = *fields;
        // For "web.extensionActive" this goes from the whole description to the web object and
        // then to its flag. A step that does not exist yields Undefined, as does a step into
        // something that is not an object.
        for (const QString &step : it.key().split(QLatin1Char('.')))
            got = got.toObject().value(step);
        // Tells a misspelt key in the table from a wrong value. Null is not Undefined, so rows can
        // still expect null.
        QVERIFY2(!got.isUndefined(), qPrintable(QStringLiteral("no field ") + it.key()));
        // The comparison is strict about types: the text "7" does not equal the number 7.
        QVERIFY2(got == it.value(),
                 qPrintable(QStringLiteral("%1: got %2, want %3")
                                .arg(it.key(), json::textOf(got), json::textOf(it.value()))));
    }
}

// Has to run before the first row() of a table. The names are the ones checkRow() fetches, and
// row() streams its values in this same order.
void columns()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QByteArray>("expected");
}

void row(const char *name, const QByteArray &patch, const QByteArray &expected)
{
    QTest::newRow(name) << patch << expected;
}

// Holds the required keys and nothing more, so the rows that drop one of them test that key alone.
// Optional parts such as web are absent, and a patch that names one inserts it whole.
const QByteArray kMinimalStatus = R"({"version": "1.4.2", "signatures": 812000, "yara_enabled": true,
    "realtime": {"running": true, "paths": ["/Users/ann"]}, "quarantine_count": 3})";

// The status is "running", so the minimal record also counts as running until a patch changes it.
const QByteArray kMinimalScan = R"({"id": "s1", "kind": "quick", "status": "running", "files_scanned": 10,
    "threats_found": 0, "started_at": "2024-03-01T12:00:00Z"})";

// The size is here only because the parser insists on it.
const QByteArray kMinimalQuarantine = R"({"id": "q1", "original_path": "/tmp/a.exe", "threat_name": "Eicar",
    "quarantined_at": "2024-03-01T12:00:00Z", "size": 68})";

// The empty malicious list is needed: an app with nothing malicious still has to say so.
const QByteArray kMinimalNetworkApp = R"({"name": "Mail", "connections": 2, "remotes": ["1.2.3.4"],
    "malicious": []})";

// The verdict is the only key that must be there; host and reason fall back to empty texts.
const QByteArray kMinimalVerdict = R"({"verdict": "safe"})";

const QByteArray kMinimalDeviceUse = R"({"device": "camera", "app": "Zoom"})";

const QByteArray kMinimalExtension = R"({"browser": "chrome", "id": "abc", "name": "Helper"})";

} // namespace

// Qt Test pairs each slot with the one of the same name plus "_data": that one fills the table,
// and the slot then runs once per row. A new document needs such a pair, a describe() overload and
// a minimal form.
class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void status_data()
    {
        columns();
        // The empty patch leaves the minimal form as it is, so this row pins the defaults. A
        // missing dnd gives an empty object, whereas a missing database_stale gives null.
        row("minimal: every optional field at its default", "{}", R"({
            "version": "1.4.2", "signatures": 812000, "realtimeRunning": true, "realtimePaths": ["/Users/ann"],
            "quarantineCount": 3, "yaraRules": 0, "usbAutoscan": false, "shieldRunning": false,
            "shieldFolders": [], "shieldAlerts": [], "nextScan": null,
            "web": {"enabled": false, "domains": 0, "urls": 0, "badIps": 0, "blockedToday": 0,
                    "extensionSeen": null, "extensionActive": false},
            "paused": false, "pausedUntil": null, "remoteTools": [], "rollbackFiles": 0, "homeDevices": 0,
            "homeIssues": 0, "homeAsk": null, "rollbackBytes": 0, "rollbackRunning": false, "lastAttack": null,
            "dnd": {}, "threatsOpen": 0, "runningScans": [], "lastUpdate": null, "databaseStale": null,
            "lastScan": null, "guardsWaiting": 0, "remoteSession": false})");
        // Keys without a field of their own, such as yara_forge_version or process, are given too
        // and must not cause a refusal. The until time 12:00Z comes out as 17:30 and the last
        // attack at 00:00Z as 05:30, while next_scan and last_update stay as sent. The two guards
        // with 1 each make 2, and 5000000000 bytes needs more than 32 bits.
        row("every key given", R"({"yara_rules": 4100, "yara_forge_version": "2024-05", "usb_autoscan": true,
            "ransomware_shield": {"running": true, "folders": ["/Docs"], "alerts": [{"path": "/Docs/a"}]},
            "schedule": {"next_scan": "2024-03-02T03:00:00", "next_update": "soon"},
            "web": {"enabled": true, "domains": 1200, "urls": 34, "bad_ips": 9, "blocked_today": 1500,
                    "extension_seen": "2024-06-01T11:00:00Z", "last_update": "x"},
            "pause": {"paused": true, "until": "2024-03-01T12:00:00Z"},
            "remote_access": {"tools": [{"pid": 42, "name": "AnyDesk", "peers": ["10.0.0.9"], "process": "ad"}]},
            "rollback": {"files": 12, "bytes": 5000000000, "running": true, "last_attack": "2024-03-01T00:00:00Z"},
            "home": {"devices": 8, "issues": 1, "ask": "net-1"}, "dnd": {"on": true, "always": false},
            "threats_open": 2, "running_scans": [{"id": "s9"}], "last_update": "2024-03-01",
            "database_stale": false, "credential_guard": {"waiting": 1}, "attack_blocker": {"waiting": 1},
            "last_scan": {"id": "s9", "kind": "full", "status": "running", "files_scanned": 5,
                          "threats_found": 0, "started_at": "2024-03-01T12:00:00Z"}})",
            R"({"yaraRules": 4100, "usbAutoscan": true, "shieldRunning": true, "shieldFolders": ["/Docs"],
            "shieldAlerts": [{"path": "/Docs/a"}], "nextScan": "2024-03-02T03:00:00",
            "web": {"enabled": true, "domains": 1200, "urls": 34, "badIps": 9, "blockedToday": 1500,
                    "extensionSeen": "2024-06-01T11:00:00Z", "extensionActive": true},
            "paused": true, "pausedUntil": "2024-03-01T17:30:00.000",
            "remoteTools": [{"pid": 42, "name": "AnyDesk", "peers": ["10.0.0.9"], "inSession": true}],
            "remoteSession": true, "rollbackFiles": 12, "rollbackBytes": 5000000000, "rollbackRunning": true,
            "lastAttack": "2024-03-01T05:30:00.000", "homeDevices": 8, "homeIssues": 1, "homeAsk": "net-1",
            "dnd": {"on": true, "always": false}, "threatsOpen": 2, "runningScans": ["s9"],
            "lastUpdate": "2024-03-01", "databaseStale": false, "guardsWaiting": 2})");

        // One row for each required key; for "version" the patch becomes {"version": "<drop>"}.
        // yara_enabled is required even though the description has no field for it.
        for (const char *required :
             {"version", "signatures", "yara_enabled", "realtime", "quarantine_count"}) {
            const QByteArray name = QByteArray("without ") + required;
            row(name.constData(), QByteArray("{\"") + required + "\": \"<drop>\"}", kRejected);
        }
        // Drops a key one level down: realtime itself is still there, so this differs from the row
        // without realtime.
        row("without realtime.running", R"({"realtime": {"running": "<drop>"}})", kRejected);
        row("without realtime.paths", R"({"realtime": {"paths": "<drop>"}})", kRejected);
        // For a required key null is as bad as missing; for optional keys, further down, null
        // means the default.
        row("required key null", R"({"version": null})", kRejected);

        // From here on one value at a time has the wrong type. Nothing is converted: a number is
        // not taken as text, nor a text as a number or a flag.
        row("version a number", R"({"version": 1})", kRejected);
        row("signatures a text", R"({"signatures": "812000"})", kRejected);
        row("threats_open with a fraction", R"({"threats_open": 2.5})", kRejected);
        row("yara_enabled a text", R"({"yara_enabled": "true"})", kRejected);
        // A key that yields no field is still checked for its type, so it can refuse the whole
        // document.
        row("yara_forge_version a number", R"({"yara_forge_version": 3})", kRejected);
        row("realtime a list", R"({"realtime": []})", kRejected);
        // One bad item refuses the document; it is not skipped with the rest of the list kept.
        row("realtime path not text", R"({"realtime": {"paths": ["/a", 5]}})", kRejected);
        row("ransomware_shield a text", R"({"ransomware_shield": "on"})", kRejected);
        row("shield alert not an object", R"({"ransomware_shield": {"alerts": ["x"]}})", kRejected);
        row("schedule.next_update a number", R"({"schedule": {"next_update": 1}})", kRejected);
        row("web.enabled a number", R"({"web": {"enabled": 1}})", kRejected);
        row("web.last_update a number", R"({"web": {"last_update": 5}})", kRejected);
        row("pause.paused a text", R"({"pause": {"paused": "yes"}})", kRejected);
        row("home.devices with a fraction", R"({"home": {"devices": 1.5}})", kRejected);
        row("remote tool without name", R"({"remote_access": {"tools": [{"pid": 1}]}})", kRejected);
        row("remote tool process a number",
            R"({"remote_access": {"tools": [{"pid": 1, "name": "x", "process": 2}]}})", kRejected);
        row("dnd a list", R"({"dnd": []})", kRejected);
        // The entry itself must be an object. A missing or null id inside an object is tolerated,
        // as a later row shows.
        row("running scan not an object", R"({"running_scans": [7]})", kRejected);
        row("database_stale a text", R"({"database_stale": "no"})", kRejected);
        row("last_scan a text", R"({"last_scan": "s1"})", kRejected);
        // An empty object is not the same as null: it counts as a scan, and a scan lacks its
        // required keys here.
        row("last_scan missing its keys", R"({"last_scan": {}})", kRejected);
        // 1e20 is a whole number but lies beyond the largest signed 64-bit value, about 9.22e18,
        // so it must be refused and not cut down to fit.
        row("signatures beyond 64 bits", R"({"signatures": 1e20})", kRejected);

        // Qt reads 2.0 as the whole number 2: only true fractions are refused.
        row("threats_open 2.0 reads as 2", R"({"threats_open": 2.0})", R"({"threatsOpen": 2})");
        // Null in an optional key reads like a missing key, for a part, a number and a whole scan
        // alike.
        row("optional keys null", R"({"ransomware_shield": null, "threats_open": null, "last_scan": null})",
            R"({"shieldRunning": false, "shieldFolders": [], "threatsOpen": 0, "lastScan": null})");
        // Ids are turned into text, so 7 becomes "7". The null id and the missing one are left
        // out, which makes two ids from four entries.
        row("running scan ids as text", R"({"running_scans": [{"id": 7}, {"id": "abc"}, {"id": null}, {}]})",
            R"({"runningScans": ["7", "abc"]})");
        row("guards waiting add up",
            R"({"credential_guard": {"waiting": 2}, "attack_blocker": {"waiting": 3}})",
            R"({"guardsWaiting": 5})");
        row("one guard missing", R"({"attack_blocker": {"waiting": 3}})", R"({"guardsWaiting": 3})");
        // The first count is already the largest 64-bit value. Adding 1 would overflow, so the sum
        // has to stop at that value.
        row("guard counts never wrap",
            R"({"credential_guard": {"waiting": 9223372036854775807}, "attack_blocker": {"waiting": 1}})",
            R"({"guardsWaiting": 9223372036854775807})");
        // 12:00 at +02:00 is 10:00 UTC, and 5:30 more gives 15:30 local time.
        row("until with an offset", R"({"pause": {"until": "2024-03-01T12:00:00+02:00"}})",
            R"({"pausedUntil": "2024-03-01T15:30:00.000"})");
        row("until without an offset is local", R"({"pause": {"until": "2024-03-01T12:00:00"}})",
            R"({"pausedUntil": "2024-03-01T12:00:00.000"})");
        // The digits past the milliseconds are cut: .123456 comes out as .123.
        row("until with microseconds", R"({"pause": {"until": "2024-03-01T12:00:00.123456Z"}})",
            R"({"pausedUntil": "2024-03-01T17:30:00.123"})");
        // A time that can't be read gives null and the rest of the status is kept.
        row("until unparsable", R"({"pause": {"until": "next Tuesday"}})", R"({"pausedUntil": null})");
        // Even the wrong type is tolerated here, unlike in next_update or web.last_update, where a
        // number refuses the document.
        row("until a number", R"({"pause": {"until": 1709294400}})", R"({"pausedUntil": null})");
        // kNow is 1 June 12:00 UTC, so 29 May 13:00 UTC is 71 hours back and still counts as
        // active.
        row("extension seen 71 hours ago", R"({"web": {"extension_seen": "2024-05-29T13:00:00Z"}})",
            R"({"web.extensionSeen": "2024-05-29T13:00:00Z", "web.extensionActive": true})");
        // The limit itself is already out: at exactly 72 hours the extension is no longer active.
        row("extension seen 72 hours ago", R"({"web": {"extension_seen": "2024-05-29T12:00:00Z"}})",
            R"({"web.extensionSeen": "2024-05-29T12:00:00Z", "web.extensionActive": false})");
        // Without an offset 16:30 is local time, that is 11:00 UTC and 73 hours back. Read as UTC
        // it would be only 67.5 hours back and wrongly active.
        row("extension seen 73 hours ago, in local time",
            R"({"web": {"extension_seen": "2024-05-29T16:30:00"}})",
            R"({"web.extensionSeen": "2024-05-29T16:30:00", "web.extensionActive": false})");
        // A negative age, as from a clock that runs ahead, still counts as recently seen.
        row("extension seen ahead of now", R"({"web": {"extension_seen": "2024-06-02T00:00:00Z"}})",
            R"({"web.extensionSeen": "2024-06-02T00:00:00Z", "web.extensionActive": true})");
        // The text is handed on as it came, but with no time to judge by the extension is not
        // active.
        row("extension seen unparsable", R"({"web": {"extension_seen": "yesterday"}})",
            R"({"web.extensionSeen": "yesterday", "web.extensionActive": false})");
        row("remote tool without peers",
            R"({"remote_access": {"tools": [{"pid": 1, "name": "VNC", "peers": []}]}})",
            R"({"remoteTools": [{"pid": 1, "name": "VNC", "peers": [], "inSession": false}],
                "remoteSession": false})");
        // The first tool has no peers key at all and is accepted. One tool with a peer is enough
        // for a session, wherever it stands in the list.
        row("second remote tool in session", R"({"remote_access": {"tools": [{"pid": 1, "name": "VNC"},
            {"pid": 2, "name": "TeamViewer", "peers": ["p"]}]}})",
            R"({"remoteSession": true})");
    }
    void status() { checkRow<EngineStatus>(kMinimalStatus); }

    void scan_data()
    {
        columns();
        row("minimal", "{}", R"({"id": "s1", "kind": "quick", "status": "running", "filesScanned": 10,
            "threatsFound": 0, "startedAt": "2024-03-01T12:00:00Z", "finishedAt": null, "currentFile": null,
            "threats": [], "percent": null, "secondsLeft": null, "usualSeconds": null, "running": true})");
        // The explanation object is reduced to its sentence. The seconds left are 0 and must come
        // out as 0, not as null.
        row("every key given", R"({"status": "done", "finished_at": "2024-03-01T12:10:00Z",
            "current_file": "/a/b", "percent": 100, "seconds_left": 0, "usual_seconds": 600,
            "threats": [{"path": "/a/x", "verdict": "malicious", "threat_name": "Eicar", "quarantine_id": "q1",
                         "explanation": {"sentence": "A test file."}}]})",
            R"({"status": "done", "running": false, "finishedAt": "2024-03-01T12:10:00Z", "currentFile": "/a/b",
            "percent": 100, "secondsLeft": 0, "usualSeconds": 600,
            "threats": [{"path": "/a/x", "verdict": "malicious", "threatName": "Eicar", "quarantineId": "q1",
                         "explanation": "A test file."}]})");
        // These six are the whole minimal record, so each key in it is shown to be needed.
        for (const char *required :
             {"id", "kind", "status", "files_scanned", "threats_found", "started_at"}) {
            const QByteArray name = QByteArray("without ") + required;
            row(name.constData(), QByteArray("{\"") + required + "\": \"<drop>\"}", kRejected);
        }
        row("percent with a fraction", R"({"percent": 42.5})", kRejected);
        row("id a number", R"({"id": 5})", kRejected);
        row("current_file a number", R"({"current_file": 5})", kRejected);
        row("threats an object", R"({"threats": {}})", kRejected);
        row("threat not an object", R"({"threats": ["x"]})", kRejected);
        // A threat needs its verdict, and one incomplete threat refuses the whole scan.
        row("threat without verdict", R"({"threats": [{"path": "/a"}]})", kRejected);
        // An explanation must be an object; a bare text is not taken as the sentence.
        row("threat explanation a text",
            R"({"threats": [{"path": "/a", "verdict": "v", "explanation": "x"}]})", kRejected);
        row("threat sentence a number",
            R"({"threats": [{"path": "/a", "verdict": "v", "explanation": {"sentence": 1}}]})", kRejected);
        row("empty threats", R"({"threats": []})", R"({"threats": []})");
        // A missing name becomes "Unknown", while an explanation without a sentence is allowed and
        // gives null.
        row("threat defaults", R"({"threats": [{"path": "/a", "verdict": "v", "explanation": {}}]})",
            R"({"threats": [{"path": "/a", "verdict": "v", "threatName": "Unknown", "quarantineId": null,
                             "explanation": null}]})");
    }
    void scan() { checkRow<ScanRecord>(kMinimalScan); }

    void quarantine_data()
    {
        columns();
        row("minimal", "{}", R"({"id": "q1", "originalPath": "/tmp/a.exe", "threatName": "Eicar",
            "quarantinedAt": "2024-03-01T12:00:00Z"})");
        // Includes size, which is required without showing up among the fields.
        for (const char *required : {"id", "original_path", "threat_name", "quarantined_at", "size"}) {
            const QByteArray name = QByteArray("without ") + required;
            row(name.constData(), QByteArray("{\"") + required + "\": \"<drop>\"}", kRejected);
        }
        row("size with a fraction", R"({"size": 1.5})", kRejected);
        row("threat_name a list", R"({"threat_name": []})", kRejected);
    }
    void quarantine() { checkRow<QuarantineItem>(kMinimalQuarantine); }

    void networkApp_data()
    {
        columns();
        row("minimal", "{}",
            R"({"name": "Mail", "connections": 2, "remotes": ["1.2.3.4"], "malicious": []})");
        // Only the malicious list is compared; pid and exe are there to show that they do not get
        // the document refused.
        row("pid and exe given", R"({"pid": 77, "exe": "/usr/bin/mail", "malicious": ["6.6.6.6"]})",
            R"({"malicious": ["6.6.6.6"]})");
        for (const char *required : {"name", "connections", "remotes", "malicious"}) {
            const QByteArray name = QByteArray("without ") + required;
            row(name.constData(), QByteArray("{\"") + required + "\": \"<drop>\"}", kRejected);
        }
        row("remote not text", R"({"remotes": ["1.2.3.4", 5]})", kRejected);
        row("pid a text", R"({"pid": "77"})", kRejected);
        row("exe a number", R"({"exe": 1})", kRejected);
    }
    void networkApp() { checkRow<NetworkApp>(kMinimalNetworkApp); }

    void urlVerdict_data()
    {
        columns();
        // Missing host and reason come out as empty texts and not as null, so they can be used
        // without a check.
        row("only verdict", "{}", R"({"host": "", "verdict": "safe", "reason": ""})");
        // The patch leaves the verdict alone, so it stays "safe" although the category says
        // phishing: the verdict is not worked out from the other keys.
        row("every key given",
            R"({"host": "example.com", "reason": "Known phishing", "category": "phishing"})",
            R"({"host": "example.com", "verdict": "safe", "reason": "Known phishing"})");
        row("without verdict", R"({"verdict": "<drop>"})", kRejected);
        row("category a number", R"({"category": 3})", kRejected);
        row("host a bool", R"({"host": true})", kRejected);
    }
    void urlVerdict() { checkRow<UrlVerdict>(kMinimalVerdict); }

    void deviceUse_data()
    {
        columns();
        row("minimal", "{}", R"({"device": "camera", "app": "Zoom", "started": null, "stopped": null})");
        // 12:00Z moves to 17:30, while 12:05 at +05:30 is already in the local zone and keeps its
        // digits. The stop is thus earlier than the start, and the document is accepted all the
        // same.
        row("times in local time",
            R"({"started": "2024-03-01T12:00:00Z", "stopped": "2024-03-01T12:05:00+05:30",
            "path": "/Applications/Zoom.app"})",
            R"({"started": "2024-03-01T17:30:00.000", "stopped": "2024-03-01T12:05:00.000"})");
        // An unreadable time is treated like a missing one, so it does not refuse the document.
        row("stopped unparsable: still going on",
            R"({"started": "2024-03-01T12:00:00Z", "stopped": "later"})",
            R"({"started": "2024-03-01T17:30:00.000", "stopped": null})");
        row("without device", R"({"device": "<drop>"})", kRejected);
        row("without app", R"({"app": "<drop>"})", kRejected);
        row("path a number", R"({"path": 1})", kRejected);
    }
    void deviceUse() { checkRow<DeviceUse>(kMinimalDeviceUse); }

    void browserExtension_data()
    {
        columns();
        // An extension counts as enabled unless the document says otherwise; the other two flags
        // default to false.
        row("only browser, id and name", "{}", R"({"browser": "chrome", "profile": "", "id": "abc",
            "name": "Helper", "enabled": true, "fromStore": false, "abilities": [], "access": "limited",
            "risk": "low", "ownExtension": false})");
        // Each value differs from its default, so a key that was not read would show up as a wrong
        // field.
        row("every key given", R"({"profile": "Work", "enabled": false, "from_store": true,
            "abilities": ["tabs", "history"], "access": "all_sites", "risk": "high", "vantel": true})",
            R"({"profile": "Work", "enabled": false, "fromStore": true, "abilities": ["tabs", "history"],
            "access": "all_sites", "risk": "high", "ownExtension": true})");
        for (const char *required : {"browser", "id", "name"}) {
            const QByteArray name = QByteArray("without ") + required;
            row(name.constData(), QByteArray("{\"") + required + "\": \"<drop>\"}", kRejected);
        }
        row("enabled a text", R"({"enabled": "yes"})", kRejected);
        // As with other lists of texts, a single item of another type refuses the document.
        row("ability not text", R"({"abilities": ["tabs", {}]})", kRejected);
        row("vantel a number", R"({"vantel": 1})", kRejected);
    }
    void browserExtension() { checkRow<BrowserExtension>(kMinimalExtension); }
};

// Written out instead of using a QTEST macro, because the zone has to be set before the
// application object exists and before a time is converted.
int main(int argc, char **argv)
{
    // A zone without daylight saving, away from UTC, so every conversion to local time shows.
    qputenv("TZ", "IST-5:30");
    // Makes the C library read the new TZ value. In that notation the sign is reversed: "IST-5:30"
    // lies east of Greenwich and means UTC+05:30.
    tzset();
    QCoreApplication app(argc, argv);
    TestDocuments test;
    // The result is 0 when the tests pass and becomes the exit code, which is how a test runner
    // learns of a failure.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documents.moc"
