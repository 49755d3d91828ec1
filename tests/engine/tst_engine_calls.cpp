// Every engine call against the stand-in engine: the request it puts on the wire (verb, raw path and query,
// body bytes or none, time-out), how it reads answers of the wrong kind, and how the stand-in behaves when
// acted on.

#include "core/engine/engine_client.h"
#include "test_support.h"

#include <QJsonArray>
#include <QtTest>

#include <functional>

using namespace vantel;
using namespace std::chrono_literals;
using testing::await;
using testing::failureOf;

namespace {

using Call = std::function<QCoro::Task<>(EngineClient &)>;

// One call and the one request it must send. status 0: the call must succeed; else it must fail with that
// status.
struct Row
{
    // Doubles as the tag of the Qt Test data row, so it is what a failing run prints; keep it
    // distinct from the other rows' names.
    const char *name;
    // A factory rather than a running task: nothing is sent until `request()` invokes it with that
    // test's own client.
    Call call;
    QByteArray verb;
    // Written percent-encoded, as it travels. `request()` compares it with the raw path the engine
    // logged and with the client's URL in fully encoded form, so a decoded path here would fail
    // for ids that need escaping.
    QString path;
    // Also in raw form and without the leading question mark; a row without a query gives an empty
    // string.
    QString query;
    // Compared byte for byte, so key order and spacing inside the JSON count. An absent value
    // means the client must hand over no body at all, which differs from a body of zero bytes.
    std::optional<QByteArray> body;
    // Rows are filled by position, so one that expects a failure status has to spell out the
    // time-out before it even when it is the default, as in `15s, 404`.
    Ms timeout = 15s;
    int status = 0;
};

// Wraps one client call in a coroutine that throws its result away, so calls with different result
// types fit the same `Call`. The lambda captures nothing, so the expression may use only its own
// literals and names from namespace scope. Commas inside parentheses pass through the macro, but
// commas inside braces would split its argument; calls that need a braced list or several
// statements are therefore written out as lambdas.
#define CALL(expr) [](EngineClient &c) -> QCoro::Task<> { (void)co_await c.expr; }

// Not interchangeable with `empty`: this one expects no body, the other the two bytes of an empty
// JSON object. Both occur among the POST calls, for example `cancelScan` sends nothing while
// `handleThreat` sends the object, so a new row has to state which one its call uses.
const std::optional<QByteArray> none;
const QByteArray empty("{}");

// The one table behind both `request_data()` and `request()`. It is built on the first call and
// then kept, so an index handed out by the first function names the same row in the second, and
// references into it stay valid for the whole run.
const QList<Row> &rows()
{
    // Columns follow the order of the fields in `Row`: name, call, verb, path, query, body, then
    // the optional time-out and status.
    static const QList<Row> table{
        // Engine and scans.
        {"statusJson", CALL(statusJson()), "GET", "/status", "", none},
        {"status", CALL(status()), "GET", "/status", "", none},
        {"startScan",
         [](EngineClient &c) -> QCoro::Task<> {
             // The list is a local of the coroutine, so it lives in the coroutine's frame until
             // the awaited call has finished. The space in the path must reach the JSON body
             // unescaped, unlike a space in a URL.
             const QStringList paths{QStringLiteral("/Users/sam/Tax files")};
             (void)co_await c.startScan(QStringLiteral("custom"), paths);
         },
         "POST", "/scans", "", QByteArray(R"({"kind":"custom","paths":["/Users/sam/Tax files"]})")},
        {"scan", CALL(scan(QStringLiteral("101"))), "GET", "/scans/101", "", none},
        {"scan unknown", CALL(scan(QStringLiteral("999"))), "GET", "/scans/999", "", none, 15s, 404},
        {"cancelScan", CALL(cancelScan(QStringLiteral("101"))), "POST", "/scans/101/cancel", "", none},
        {"history", CALL(history()), "GET", "/scans", "", none},
        {"externalDrives", CALL(externalDrives()), "GET", "/devices/external", "", none},
        {"ejectDrive", CALL(ejectDrive(QStringLiteral("/Volumes/SANDISK"))), "POST", "/devices/eject", "",
         QByteArray(R"({"drive":"/Volumes/SANDISK"})")},
        // Threats, trusted files and quarantine.
        {"threats", CALL(threats()), "GET", "/threats", "", none},
        {"threatHistory", CALL(threatHistory()), "GET", "/threats/history", "", none},
        {"clearThreatHistory", CALL(clearThreatHistory()), "DELETE", "/threats/history", "", none},
        {"handleThreat", CALL(handleThreat(QStringLiteral("t1"), QStringLiteral("ignore"))), "POST",
         "/threats/t1/ignore", "", empty},
        {"recheckThreats",
         [](EngineClient &c) -> QCoro::Task<> {
             // The ids must appear in the body in the order given here, since the comparison is on
             // bytes and not on parsed JSON.
             const QStringList ids{QStringLiteral("t1"), QStringLiteral("t2")};
             (void)co_await c.recheckThreats(ids);
         },
         "POST", "/threats/recheck", "", QByteArray(R"({"ids":["t1","t2"]})"), 300s},
        {"trustedFiles", CALL(trustedFiles()), "GET", "/trusted", "", none},
        {"untrust",
         CALL(untrust(QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"))),
         "DELETE", "/trusted/9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", "", none},
        {"untrust encodes the id as one segment", CALL(untrust(QStringLiteral("a/b?c d#e"))), "DELETE",
         "/trusted/a%2Fb%3Fc%20d%23e", "", none, 15s, 404},
        {"quarantine", CALL(quarantine()), "GET", "/quarantine", "", none},
        {"restore", CALL(restore(QStringLiteral("q1"))), "POST", "/quarantine/q1/restore", "", empty},
        {"deleteQuarantined", CALL(deleteQuarantined(QStringLiteral("q2"))), "DELETE", "/quarantine/q2", "",
         none},
        // Protection.
        {"setRealtime on", CALL(setRealtime(true)), "POST", "/realtime/start", "", none},
        {"setRealtime off", CALL(setRealtime(false)), "POST", "/realtime/stop", "", none},
        {"setShield on", CALL(setShield(true)), "POST", "/shield/start", "", none},
        {"setShield off", CALL(setShield(false)), "POST", "/shield/stop", "", none},
        {"pause for a while", CALL(pause(30)), "POST", "/protection/pause", "",
         QByteArray(R"({"minutes":30})")},
        {"pause until resumed", CALL(pause(std::nullopt)), "POST", "/protection/pause", "",
         QByteArray(R"({"minutes":null})")},
        {"resume", CALL(resume()), "POST", "/protection/resume", "", empty},
        {"update", CALL(update()), "POST", "/updates", "", empty, 180s},
        {"rollbackStatus", CALL(rollbackStatus()), "GET", "/protection/rollback", "", none, 60s},
        {"restoreFiles", CALL(restoreFiles()), "POST", "/protection/rollback/restore", "", empty, 600s},
        {"dismissAlerts", CALL(dismissAlerts()), "POST", "/protection/alerts/dismiss", "", empty},
        {"closeApp", CALL(closeApp(QStringLiteral("Safari"))), "POST", "/speed/close", "",
         QByteArray(R"({"name":"Safari"})")},
        // Guards, advisor, startup items and report.
        {"guards", CALL(guards()), "GET", "/guards", "", none},
        {"guardDecide",
         CALL(guardDecide(QStringLiteral("credential"), QStringLiteral("c1"), QStringLiteral("allow"))),
         "POST", "/guards/credential/c1/allow", "", empty, 30s},
        {"clearGuards", CALL(clearGuards()), "POST", "/guards/clear", "", empty},
        {"advisor", CALL(advisor()), "GET", "/advisor", "", none, 45s},
        {"fixAdvisor", CALL(fixAdvisor(QStringLiteral("firewall"))), "POST", "/advisor/firewall/fix", "",
         empty},
        {"startupItems", CALL(startupItems()), "GET", "/guard/startup", "", none},
        {"keepStartupItem", CALL(keepStartupItem(QStringLiteral("com.dropbox.launch"))), "POST",
         "/guard/startup/keep", "", QByteArray(R"({"id":"com.dropbox.launch"})")},
        {"removeStartupItem", CALL(removeStartupItem(QStringLiteral("com.update.helper"))), "POST",
         "/guard/startup/remove", "", QByteArray(R"({"id":"com.update.helper"})")},
        {"weeklyReport", CALL(weeklyReport()), "GET", "/reports/weekly", "", none, 30s},
        // Junk, file finder, recycling and shredding.
        {"speedJunk", CALL(speedJunk(QStringLiteral("quick"))), "GET", "/speed/junk", "mode=quick", none,
         120s},
        {"speedJunkProgress", CALL(speedJunkProgress()), "GET", "/speed/junk/progress", "", none, 5s},
        {"cleanJunk without parts",
         [](EngineClient &c) -> QCoro::Task<> {
             // An empty `parts` object must leave the key out of the body altogether, not send it
             // as an empty map; the next row covers the case where it is present.
             const QStringList keys{QStringLiteral("temp")};
             (void)co_await c.cleanJunk(keys, QJsonObject());
         },
         "POST", "/speed/clean", "", QByteArray(R"({"keys":["temp"]})"), 600s},
        {"cleanJunk with parts",
         [](EngineClient &c) -> QCoro::Task<> {
             // The counterpart of the row above: with one entry in `parts` the body gains a second
             // key beside `keys`.
             const QStringList keys{QStringLiteral("browser")};
             QJsonObject parts;
             // Maps a junk key to the list of its parts to clean, so the value is an array even
             // for a single part.
             parts.insert(QStringLiteral("browser"), QJsonArray{QStringLiteral("chrome")});
             (void)co_await c.cleanJunk(keys, parts);
         },
         "POST", "/speed/clean", "", QByteArray(R"({"keys":["browser"],"parts":{"browser":["chrome"]}})"),
         600s},
        {"cancelClean", CALL(cancelClean()), "POST", "/speed/clean/cancel", "", empty},
        {"diskSearch", CALL(diskSearch(QStringLiteral("large"))), "GET", "/speed/disk/large", "", none},
        {"startDiskSearch", CALL(startDiskSearch(QStringLiteral("duplicates"))), "POST",
         "/speed/disk/duplicates", "", empty},
        {"recycleFiles",
         [](EngineClient &c) -> QCoro::Task<> {
             const QStringList paths{QStringLiteral("/Users/sam/Desktop/IMG_2041.HEIC")};
             (void)co_await c.recycleFiles(paths);
         },
         "POST", "/speed/recycle", "", QByteArray(R"({"paths":["/Users/sam/Desktop/IMG_2041.HEIC"]})"), 300s},
        {"shred",
         [](EngineClient &c) -> QCoro::Task<> {
             const QStringList paths{QStringLiteral("/Users/sam/old.key")};
             (void)co_await c.shred(paths);
         },
         "POST", "/shred", "", QByteArray(R"({"paths":["/Users/sam/old.key"]})"), 1800s},
        // Programs.
        {"programs", CALL(programs()), "GET", "/speed/programs", "", none, 60s},
        {"uninstallProgram", CALL(uninstallProgram(QStringLiteral("org.videolan.vlc"))), "POST",
         "/speed/programs/uninstall", "", QByteArray(R"({"id":"org.videolan.vlc"})")},
        {"leftovers encodes the id", CALL(leftovers(QStringLiteral("a b&c=d+e%"))), "GET",
         "/speed/programs/leftovers", "id=a+b%26c%3Dd%2Be%25", none},
        {"removeLeftovers",
         [](EngineClient &c) -> QCoro::Task<> {
             const QStringList paths{QStringLiteral("/Users/sam/Library/Caches/x")};
             (void)co_await c.removeLeftovers(QStringLiteral("x"), paths);
         },
         "POST", "/speed/programs/leftovers", "",
         QByteArray(R"({"id":"x","paths":["/Users/sam/Library/Caches/x"]})")},
        {"openRemovalTool", CALL(openRemovalTool(QStringLiteral("https://vendor.example/remove"))), "POST",
         "/speed/programs/removal-tool", "", QByteArray(R"({"url":"https://vendor.example/remove"})")},
        {"removeBloatware",
         [](EngineClient &c) -> QCoro::Task<> {
             const QStringList packages{QStringLiteral("com.vendor.trialsuite")};
             (void)co_await c.removeBloatware(packages);
         },
         "POST", "/speed/bloatware", "", QByteArray(R"({"packages":["com.vendor.trialsuite"]})"), 360s},
        // Health, speed, startup apps, drives and power.
        {"speedHealth", CALL(speedHealth()), "GET", "/speed/health", "", none, 120s},
        {"optimizeNow", CALL(optimizeNow()), "POST", "/speed/optimize", "", empty, 600s},
        {"cancelOptimize", CALL(cancelOptimize()), "POST", "/speed/optimize/cancel", "", empty},
        {"quickBoost", CALL(quickBoost()), "POST", "/speed/boost", "", empty, 180s},
        {"cancelBoost", CALL(cancelBoost()), "POST", "/speed/boost/cancel", "", empty},
        {"speedOverview", CALL(speedOverview()), "GET", "/speed/overview", "", none},
        {"startupApps", CALL(startupApps()), "GET", "/speed/startup", "", none},
        {"setStartupApp replaces enabled",
         [](EngineClient &c) -> QCoro::Task<> {
             // The object goes in with `enabled` true while the second argument says false. The
             // expected body holds false once, which shows that the argument overwrites the
             // object's own value and that the other keys are passed along.
             QJsonObject app;
             app.insert(QStringLiteral("name"), QStringLiteral("com.dropbox.launch"));
             app.insert(QStringLiteral("label"), QStringLiteral("Dropbox"));
             // Deliberately the opposite of the argument below; with false here the row could not
             // tell an overwritten value from one merely copied.
             app.insert(QStringLiteral("enabled"), true);
             (void)co_await c.setStartupApp(app, false);
         },
         "POST", "/speed/startup", "",
         QByteArray(R"({"enabled":false,"label":"Dropbox","name":"com.dropbox.launch"})")},
        {"drives", CALL(drives()), "GET", "/speed/drives", "", none},
        {"unmountedDrives", CALL(unmountedDrives()), "GET", "/speed/drives/unmounted", "", none},
        {"mountVolume", CALL(mountVolume(4, 2)), "POST", "/speed/drives/mount", "",
         QByteArray(R"({"disk_number":4,"partition_number":2})")},
        {"powerPlans", CALL(powerPlans()), "GET", "/speed/power", "", none},
        {"setPowerPlan", CALL(setPowerPlan(QStringLiteral("low-power"))), "POST", "/speed/power", "",
         QByteArray(R"({"guid":"low-power"})")},
        // App updates.
        {"appUpdates", CALL(appUpdates()), "GET", "/apps/updates", "", none, 240s},
        {"appUpdates refreshed", CALL(appUpdates(true)), "GET", "/apps/updates", "refresh=true", none, 240s},
        {"updateApp", CALL(updateApp(QStringLiteral("org.mozilla.firefox"))), "POST",
         "/apps/updates/org.mozilla.firefox", "", empty},
        // Recovery.
        {"recoveryDrives", CALL(recoveryDrives()), "GET", "/recovery/drives", "", none, 30s},
        {"recoveryStatus", CALL(recoveryStatus(QStringLiteral("versions-restore"))), "GET",
         "/recovery/versions-restore", "", none},
        {"cancelRecovery", CALL(cancelRecovery(QStringLiteral("scan"))), "POST", "/recovery/scan/cancel", "",
         empty},
        {"startRecoveryScan", CALL(startRecoveryScan(QStringLiteral("/"), true)), "POST", "/recovery/scan",
         "", QByteArray(R"({"drive":"/","deep":true})"), 180s},
        {"recoveryItems", CALL(recoveryItems()), "GET", "/recovery/scan/items", "", none, 60s},
        {"restoreRecovered sends whole numbers",
         [](EngineClient &c) -> QCoro::Task<> {
             // Ids are strings in the client's interface but must leave as JSON numbers: `"3"` and
             // `"12"` become `[3,12]`. The order `ids` then `dest` is fixed too, although a
             // `QJsonObject` would sort `dest` first. The answer here is 400, with no recovery
             // scan run beforehand in this test; the request is still compared in full, and
             // `longJobsRunToDone()` covers the same call succeeding after a scan.
             const QStringList ids{QStringLiteral("3"), QStringLiteral("12")};
             (void)co_await c.restoreRecovered(ids, QStringLiteral("/Users/sam/Recovered"));
         },
         "POST", "/recovery/restore", "", QByteArray(R"({"ids":[3,12],"dest":"/Users/sam/Recovered"})"), 180s,
         400},
        {"startEarlierVersions", CALL(startEarlierVersions(QStringLiteral("/Users/sam/Documents"))), "POST",
         "/recovery/versions", "", QByteArray(R"({"folder":"/Users/sam/Documents"})"), 180s},
        {"earlierVersions", CALL(earlierVersions()), "GET", "/recovery/versions/items", "", none, 60s},
        {"restoreEarlierVersions sends whole numbers",
         [](EngineClient &c) -> QCoro::Task<> {
             // Same rule for a single id: it stays a list with one number, `[2]`. As with
             // recovered files, a 400 is the expected answer and the request is checked all the
             // same.
             const QStringList ids{QStringLiteral("2")};
             (void)co_await c.restoreEarlierVersions(ids, QStringLiteral("/Users/sam/Restored"));
         },
         "POST", "/recovery/versions/restore", "", QByteArray(R"({"ids":[2],"dest":"/Users/sam/Restored"})"),
         180s, 400},
        {"enableEarlierVersions", CALL(enableEarlierVersions(QStringLiteral("/Volumes/Backup"))), "POST",
         "/recovery/versions/enable", "", QByteArray(R"({"drive":"/Volumes/Backup"})")},
        {"startDriveCheck", CALL(startDriveCheck(QStringLiteral("/"))), "POST", "/recovery/repair", "",
         QByteArray(R"({"drive":"/"})"), 180s},
        {"checkUsbVirus", CALL(checkUsbVirus(QStringLiteral("/Volumes/SANDISK"))), "POST",
         "/recovery/usb-virus/check", "", QByteArray(R"({"drive":"/Volumes/SANDISK"})"), 120s},
        {"fixUsbVirus", CALL(fixUsbVirus(QStringLiteral("/Volumes/SANDISK"))), "POST",
         "/recovery/usb-virus/fix", "", QByteArray(R"({"drive":"/Volumes/SANDISK"})"), 300s},
        {"repairFile", CALL(repairFile(QStringLiteral("/Users/sam/report.docx"))), "POST",
         "/recovery/file-repair", "", QByteArray(R"({"path":"/Users/sam/report.docx"})"), 120s},
        // Firewall, connections, Wi-Fi and DNS.
        {"firewall", CALL(firewall()), "GET", "/network/firewall", "", none},
        {"setFirewallSetting", CALL(setFirewallSetting(QStringLiteral("stealth"), true)), "POST",
         "/network/firewall/setting", "", QByteArray(R"({"setting":"stealth","on":true})"), 120s},
        {"setFirewallApp", CALL(setFirewallApp(QStringLiteral("/usr/local/bin/node"), true)), "POST",
         "/network/firewall/app", "", QByteArray(R"({"path":"/usr/local/bin/node","allow":true})"), 120s},
        {"enableFirewall", CALL(enableFirewall()), "POST", "/network/firewall/enable", "", none, 120s},
        {"vantelFirewallRules", CALL(vantelFirewallRules()), "GET", "/network/firewall/vantel/rules", "",
         none},
        {"setVantelFirewall", CALL(setVantelFirewall(true)), "POST", "/network/firewall/vantel", "",
         QByteArray(R"({"on":true})"), 120s},
        {"createVantelFirewall", CALL(createVantelFirewall()), "POST", "/network/firewall/vantel/create", "",
         none, 120s},
        {"deleteVantelFirewall", CALL(deleteVantelFirewall()), "POST", "/network/firewall/vantel/delete", "",
         none, 120s},
        {"addVantelRule keeps its key order",
         [](EngineClient &c) -> QCoro::Task<> {
             // The expected body runs name, direction, action, protocol, port, program. A
             // `QJsonObject` keeps its keys sorted and would put `action` first, so a body
             // serialised from one would fail this row. The port travels as text, and the unset
             // program as an empty string rather than being left out or sent as null.
             const VantelRule rule{.name = QStringLiteral("Block SMB"),
                                   .direction = QStringLiteral("in"),
                                   .action = QStringLiteral("block"),
                                   .protocol = QStringLiteral("tcp"),
                                   .port = QStringLiteral("445"),
                                   .program = QString()};
             (void)co_await c.addVantelRule(rule);
         },
         "POST", "/network/firewall/vantel/rules", "",
         QByteArray(
             R"({"name":"Block SMB","direction":"in","action":"block","protocol":"tcp","port":"445","program":""})"),
         120s},
        {"setVantelRuleEnabled", CALL(setVantelRuleEnabled(QStringLiteral("Block Telnet"), false)), "POST",
         "/network/firewall/vantel/rules/toggle", "", QByteArray(R"({"name":"Block Telnet","on":false})"),
         120s},
        {"removeVantelRule", CALL(removeVantelRule(QStringLiteral("Block Telnet"))), "POST",
         "/network/firewall/vantel/rules/delete", "", QByteArray(R"({"name":"Block Telnet"})"), 120s},
        {"connections", CALL(connections()), "GET", "/network/connections", "", none},
        {"wifi", CALL(wifi()), "GET", "/network/wifi", "", none},
        {"dnsStatus", CALL(dnsStatus()), "GET", "/network/dns", "", none},
        {"setDns", CALL(setDns(true)), "POST", "/network/dns", "", QByteArray(R"({"on":true})"), 300s},
        // Web protection, browser extension and password check.
        {"webEvents", CALL(webEvents()), "GET", "/web/events", "", none},
        {"checkUrl", CALL(checkUrl(QStringLiteral("https://login-verify.example/a"))), "POST", "/web/check",
         "", QByteArray(R"({"url":"https://login-verify.example/a"})")},
        {"allowSite", CALL(allowSite(QStringLiteral("example.com"))), "POST", "/web/allow", "",
         QByteArray(R"({"domain":"example.com"})")},
        {"extensionSetup", CALL(extensionSetup()), "GET", "/web/extension", "", none},
        {"startExtensionSetup", CALL(startExtensionSetup(QStringLiteral("chrome"))), "POST",
         "/web/extension/setup", "", QByteArray(R"({"browser":"chrome"})")},
        {"passwordTimesSeen", CALL(passwordTimesSeen(QStringLiteral("letmein"))), "POST",
         "/privacy/password-check", "", QByteArray(R"({"password":"letmein"})")},
        // Home network.
        {"homeWifi", CALL(homeWifi()), "GET", "/home/wifi", "", none},
        {"homeNetworks", CALL(homeNetworks()), "GET", "/home/networks", "", none},
        {"homeDevices of the current network", CALL(homeDevices()), "GET", "/home/devices", "", none},
        {"homeDevices encodes the network", CALL(homeDevices(QStringLiteral("net home"))), "GET",
         "/home/devices", "network=net+home", none},
        {"homeScan", CALL(homeScan()), "POST", "/home/scan", "", empty, 90s},
        {"approveHomeNetwork", CALL(approveHomeNetwork(QStringLiteral("net-cafe"))), "POST",
         "/home/networks/approve", "", QByteArray(R"({"id":"net-cafe"})")},
        {"forgetHomeNetwork", CALL(forgetHomeNetwork(QStringLiteral("net-cafe"))), "POST",
         "/home/networks/forget", "", QByteArray(R"({"id":"net-cafe"})")},
        // Privacy.
        {"remoteTools", CALL(remoteTools()), "GET", "/guard/remote", "", none},
        {"endRemoteTool", CALL(endRemoteTool(4410)), "POST", "/guard/remote/4410/end", "", empty},
        {"deviceUse", CALL(deviceUse()), "GET", "/guard/privacy", "", none},
        {"browserExtensions", CALL(browserExtensions()), "GET", "/guard/extensions", "", none},
        {"openExtension",
         CALL(openExtension(QStringLiteral("chrome"), QStringLiteral("cjpalhdlnbpafiamejdnhcphjbkeiagm"))),
         "POST", "/guard/extensions/open", "",
         QByteArray(R"({"browser":"chrome","id":"cjpalhdlnbpafiamejdnhcphjbkeiagm"})")},
        {"dataLeaks", CALL(dataLeaks()), "GET", "/privacy/leaks", "", none},
        {"checkDataLeaks", CALL(checkDataLeaks(QStringLiteral("sam@example.com"))), "POST", "/privacy/leaks",
         "", QByteArray(R"({"email":"sam@example.com"})"), 45s},
        {"forgetDataLeaks", CALL(forgetDataLeaks(QStringLiteral("sam@example.com"))), "POST",
         "/privacy/leaks/forget", "", QByteArray(R"({"email":"sam@example.com"})")},
        {"checkMessage", CALL(checkMessage(QStringLiteral("URGENT: claim your prize"))), "POST",
         "/guard/scam", "", QByteArray(R"({"text":"URGENT: claim your prize"})")},
        {"trust", CALL(trust()), "GET", "/trust", "", none},
        // Settings, start at login, do-not-disturb, exclusions and permissions.
        {"settings", CALL(settings()), "GET", "/settings", "", none},
        {"saveSettings",
         [](EngineClient &c) -> QCoro::Task<> {
             // Only the changed key may go out; the body must not carry the rest of the settings
             // document.
             QJsonObject changes;
             changes.insert(QStringLiteral("scan_archives"), false);
             (void)co_await c.saveSettings(changes);
         },
         "PUT", "/settings", "", QByteArray(R"({"scan_archives":false})")},
        {"autostart", CALL(autostart()), "GET", "/autostart", "", none},
        {"setAutostart", CALL(setAutostart(false)), "PUT", "/autostart", "",
         QByteArray(R"({"enabled":false})")},
        {"setDoNotDisturb", CALL(setDoNotDisturb(QStringLiteral("1h"))), "POST", "/alerts/dnd", "",
         QByteArray(R"({"choice":"1h"})")},
        {"exclusions", CALL(exclusions()), "GET", "/exclusions", "", none},
        {"addExclusion", CALL(addExclusion(QStringLiteral("path"), QStringLiteral("/tmp/x"))), "POST",
         "/exclusions", "", QByteArray(R"({"type":"path","value":"/tmp/x","scope":"all"})")},
        {"removeExclusion of a rule without scope",
         [](EngineClient &c) -> QCoro::Task<> {
             // Two things are tested at once. The keys go in as value then type, yet must come out
             // as type, value, scope; and the scope, which this rule lacks, must be sent as an
             // explicit null instead of being dropped.
             QJsonObject rule;
             rule.insert(QStringLiteral("value"), QStringLiteral("/tmp/x"));
             rule.insert(QStringLiteral("type"), QStringLiteral("path"));
             (void)co_await c.removeExclusion(rule);
         },
         "POST", "/exclusions/remove", "", QByteArray(R"({"type":"path","value":"/tmp/x","scope":null})")},
        {"permissions", CALL(permissions()), "GET", "/permissions", "", none},
        {"askPermission", CALL(askPermission(QStringLiteral("notifications"))), "POST",
         "/permissions/notifications/ask", "", empty},
    };
    // Handed out by reference to the static table, so callers may keep references to single rows.
    return table;
}

// Runs a call to its end; the failure, if any.
std::optional<EngineException> run(EngineClient &client, const Call &call)
{
    // The closure behind `call` has to outlive the task it returns, because a lambda coroutine
    // reaches its captures through the closure object and does not copy them into its frame. Here
    // it is held by the caller until `failureOf` has returned.
    return failureOf(call(client));
}

} // namespace

// Qt Test runs every private slot as a test, except those ending in `_data`, which supply the rows
// for the slot of the same name. Each test builds its own `EngineFixture`, so no engine state
// passes from one test or data row to the next, and the tests do not depend on their order.
class EngineCallsTest : public QObject
{
    Q_OBJECT

private slots:
    void request_data();
    void request();
    void refusesSegmentsThatLeaveThePath_data();
    void refusesSegmentsThatLeaveThePath();
    void answersOfTheWrongKind_data();
    void answersOfTheWrongKind();
    void readsCountsAndSwitches();
    void queryValuesArriveWhole();
    void scanAdvancesAndFinishes();
    void stoppingAScanStopsIt();
    void longJobsRunToDone();
    void fixingAThreatMovesItToQuarantine();
    void settingsAndSwitchesAreKept();
};

void EngineCallsTest::request_data()
{
    // Only the position in `rows()` is passed along, not the row itself. This keeps the
    // `std::function` and the optional body out of the test data, and `request()` looks the row up
    // again.
    QTest::addColumn<int>("index");
    // Rows are created in table order, each tagged with its own name, so a single call can be
    // picked out on the command line by that name.
    for (int i = 0; i < rows().size(); ++i)
        QTest::newRow(rows().at(i).name) << i;
}

// Runs one row of the table against a fresh engine and checks the same request from two sides:
// what the client's observer reported and what the engine logged. Comparing both catches a
// difference that arises between building the request and receiving it.
void EngineCallsTest::request()
{
    QFETCH(int, index);
    const Row &row = rows().at(index);
    testing::EngineFixture f;
    // No `step()` follows in this test, so a job that a row starts is not moved on while the
    // request is being examined.
    f.engine->setPace(0);
    // Filled through the observer below, which holds it by reference and stays installed until the
    // end of the test. The closing `status()` call therefore appears here as well, which is why
    // the counts are checked before that call.
    QList<EngineClient::SentRequest> sent;
    f.client->setRequestObserver([&sent](const EngineClient::SentRequest &r) { sent.append(r); });

    // Errors are captured instead of thrown, so rows that expect a failure go through the same
    // request checks as those that succeed.
    const std::optional<EngineException> failure = run(*f.client, row.call);
    // A row with status 404 fails both when the call succeeds and when it fails without an HTTP
    // status, since each of these gives an empty optional to compare with 404. For status 0 the
    // failure's own message is printed.
    if (row.status == 0)
        QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");
    else
        QCOMPARE(failure ? failure->statusCode() : std::nullopt, std::optional<int>(row.status));

    // One request, as the client sent it and as the engine received it.
    QCOMPARE(sent.size(), 1);
    // Both counts have to hold before `first()` is used below; `QCOMPARE` leaves the function when
    // it fails, so an empty list is never read. They also show that a call does not quietly send a
    // second request.
    QCOMPARE(f.engine->requestLog().size(), 1);
    // A reference into `sent`, valid only until the list grows. The `status()` call at the end
    // appends to it, so `out` must not be used after that.
    const EngineClient::SentRequest &out = sent.first();
    const standin::LoggedRequest in = f.engine->requestLog().first();
    QCOMPARE(out.verb, row.verb);
    QCOMPARE(in.verb, row.verb);
    // The raw form matters for ids with reserved characters. `a/b?c d#e` must arrive as the one
    // segment `a%2Fb%3Fc%20d%23e`; once decoded, its slash could not be told from a separator.
    QCOMPARE(in.rawPath, row.path);
    // Compared raw for the same reason: `a+b%26c%3Dd%2Be%25` and a wrongly escaped variant might
    // decode to similar text.
    QCOMPARE(in.rawQuery, row.query);
    // Asked for in fully encoded form because `QUrl::path()` decodes by default, which would not
    // match the encoded paths in the table.
    QCOMPARE(out.url.path(QUrl::FullyEncoded), row.path);
    // Compares optionals, so this is the check that tells a missing body from an empty one.
    QCOMPARE(out.body, row.body);
    // On the receiving side there is just a byte array, so an absent body is expected as an empty
    // one.
    QCOMPARE(in.body, row.body.value_or(QByteArray()));
    // Checked on the client's record alone, as the time-out is how long the client waits and not
    // part of the request's verb, path or body.
    QCOMPARE(out.timeout, row.timeout);

    // Whatever the call changed, the status document still reads.
    await(f.client->status());
}

// The three segments that would change a path instead of naming something in it. Dot segments are
// removed when a URL is normalised: `..` as the permission name would turn `/permissions/../ask`
// into `/ask`. An empty one would leave nothing between or after the slashes.
void EngineCallsTest::refusesSegmentsThatLeaveThePath_data()
{
    QTest::addColumn<QString>("segment");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
}

// These segments contain no character that percent-encoding would change, so escaping alone cannot
// help and the client has to refuse them before sending.
void EngineCallsTest::refusesSegmentsThatLeaveThePath()
{
    QFETCH(QString, segment);
    testing::EngineFixture f;
    // Covers the places a segment can take: last in the path for a GET and a DELETE, the action
    // after a valid id, and in the middle before `/ask`. The lambdas capture by value, and the
    // captures live in this list, so it must stay alive while the calls run.
    const QList<Call> calls{
        [segment](EngineClient &c) -> QCoro::Task<> { (void)co_await c.scan(segment); },
        [segment](EngineClient &c) -> QCoro::Task<> { (void)co_await c.deleteQuarantined(segment); },
        [segment](EngineClient &c) -> QCoro::Task<> {
            (void)co_await c.handleThreat(QStringLiteral("t1"), segment);
        },
        [segment](EngineClient &c) -> QCoro::Task<> { (void)co_await c.askPermission(segment); },
    };
    for (const Call &call : calls) {
        // The same client serves all the calls, so one refusal must not stop the next call from
        // being refused in turn.
        const auto failure = run(*f.client, call);
        // Must come before the message check, which would otherwise dereference an empty optional
        // when a call unexpectedly succeeds.
        QVERIFY(failure);
        QCOMPARE(failure->message(), engine_messages::notUnderstood);
    }
    // The real proof that the refusal happens in the client: the engine has seen no request from
    // any of the calls above. An error answer from the engine would have left an entry in the log.
    QVERIFY(f.engine->requestLog().isEmpty());

    // Ids for a restore that are not whole numbers are refused the same way.
    const auto failure = run(*f.client, [](EngineClient &c) -> QCoro::Task<> {
        // The first id is valid and the second is not, so the whole list has to be refused;
        // sending just `7` would restore less than was asked for without saying so.
        const QStringList ids{QStringLiteral("7"), QStringLiteral("seven")};
        (void)co_await c.restoreRecovered(ids, QStringLiteral("/tmp"));
    });
    QVERIFY(failure);
    QCOMPARE(failure->message(), engine_messages::notUnderstood);
    // Still empty after the restore attempt, so the ids are checked before anything is sent.
    QVERIFY(f.engine->requestLog().isEmpty());
}

// Each row pairs an engine answer with the call that must reject it. The answers are well-formed
// JSON, so what is tested is the check on the kind of each value and not the parser.
void EngineCallsTest::answersOfTheWrongKind_data()
{
    // Verbs and answers are wrapped in `QByteArray` because Qt Test turns a bare string literal
    // into a `QString`, which would not match the type of these columns. The path column is a
    // `QString`, so plain literals work there.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");
    // Position in the `calls` list of `answersOfTheWrongKind()`, from 0 for `clearThreatHistory`
    // to 10 for `status`. The two lists have to be changed together.
    QTest::addColumn<int>("call");

    // Each answer breaks what the call must read out of it.
    QTest::newRow("cleared as text") << QByteArray("DELETE") << "/threats/history"
                                     << QByteArray(R"({"cleared":"3"})") << 0;
    // A fraction is refused for this count, while `clearGuards` accepts one and cuts it off;
    // `readsCountsAndSwitches()` holds that other half.
    QTest::newRow("cleared with a fraction")
        << QByteArray("DELETE") << "/threats/history" << QByteArray(R"({"cleared":2.5})") << 0;
    // Here a missing count is an error, whereas `clearThreatHistory` reads a missing count as 0.
    // The two calls have opposite rules for absent and fractional values, so they cannot share one
    // reader as they stand.
    QTest::newRow("guards cleared missing") << QByteArray("POST") << "/guards/clear" << QByteArray("{}") << 1;
    QTest::newRow("guards cleared as text")
        << QByteArray("POST") << "/guards/clear" << QByteArray(R"({"cleared":"3"})") << 1;
    QTest::newRow("pick as a number")
        << QByteArray("POST") << "/web/extension/setup" << QByteArray(R"({"pick":5})") << 2;
    QTest::newRow("times_seen missing")
        << QByteArray("POST") << "/privacy/password-check" << QByteArray("{}") << 3;
    QTest::newRow("times_seen with a fraction")
        << QByteArray("POST") << "/privacy/password-check" << QByteArray(R"({"times_seen":1.5})") << 3;
    // The key being present with the wrong kind is what fails; without the key the call gives an
    // empty list.
    QTest::newRow("tools not a list")
        << QByteArray("GET") << "/guard/remote" << QByteArray(R"({"tools":"x"})") << 4;
    // An empty map is not taken for an empty list.
    QTest::newRow("uses not a list") << QByteArray("GET") << "/guard/privacy" << QByteArray(R"({"uses":{}})")
                                     << 5;
    // The first entry is a map and the second a number, so one bad entry must fail the whole
    // answer instead of being skipped.
    QTest::newRow("drive entry not a map")
        << QByteArray("GET") << "/recovery/drives" << QByteArray(R"([{},3])") << 6;
    QTest::newRow("permission entry not a map")
        << QByteArray("GET") << "/permissions" << QByteArray(R"(["x"])") << 7;
    // The list itself is of the wrong kind here, which is an error. A bad entry inside a proper
    // list is merely skipped for exclusions.
    QTest::newRow("rules not a list")
        << QByteArray("GET") << "/exclusions" << QByteArray(R"({"rules":5})") << 8;
    // The entry is a map with a text id but none of the other scan fields; it must fail the whole
    // history and not yield a half-filled record.
    QTest::newRow("one bad scan in the history")
        << QByteArray("GET") << "/scans" << QByteArray(R"([{"id":"1"}])") << 9;
    QTest::newRow("status without version")
        << QByteArray("GET") << "/status" << QByteArray(R"({"signatures":1})") << 10;
}

// Replaces the engine's answer for one verb and path, then makes the matching call. Every row must
// end in the same message, with no status code, whatever part of the answer was wrong.
void EngineCallsTest::answersOfTheWrongKind()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(int, call);
    // Indexed by the `call` column, so a new entry belongs at the end; inserting one earlier would
    // shift the numbers in the data rows.
    const QList<Call> calls{
        CALL(clearThreatHistory()),
        CALL(clearGuards()),
        CALL(startExtensionSetup(QStringLiteral("chrome"))),
        CALL(passwordTimesSeen(QStringLiteral("x"))),
        CALL(remoteTools()),
        CALL(deviceUse()),
        CALL(recoveryDrives()),
        CALL(permissions()),
        CALL(exclusions()),
        CALL(history()),
        CALL(status()),
    };
    testing::EngineFixture f;
    standin::Reply reply;
    reply.body = answer;
    // Verb and path have to be exactly what the chosen call sends, as listed in `rows()`. With a
    // mismatch the prepared answer would not be used and the call would read the engine's ordinary
    // one.
    f.engine->setHook(verb, path, standin::Hook{0, reply, -1});
    const auto failure = run(*f.client, calls.at(call));
    QVERIFY(failure);
    QCOMPARE(failure->message(), engine_messages::notUnderstood);
    // No status code means that the failure comes from reading the answer, not from an HTTP error
    // such as the 404 of an unknown scan.
    QCOMPARE(failure->statusCode(), std::nullopt);
}

// The lenient side of reading answers: values that are absent or slightly off but still give a
// result. Together with `answersOfTheWrongKind()` it fixes where each call draws the line, so
// loosening or tightening a reader should fail in one of the two.
void EngineCallsTest::readsCountsAndSwitches()
{
    testing::EngineFixture f;
    // Prepares the answer for one verb and path. It is called right before each call that reads
    // it, and holds the fixture by reference, so it may not outlive this test.
    const auto answer = [&f](const QByteArray &verb, const QString &path, const QByteArray &body) {
        standin::Reply reply;
        reply.body = body;
        f.engine->setHook(verb, path, standin::Hook{0, reply, 1});
    };
    answer("DELETE", "/threats/history", "{}");
    // A missing count reads as 0 here, where a count of the wrong kind would be an error.
    QCOMPARE(await(f.client->clearThreatHistory()), 0);
    answer("POST", "/guards/clear", R"({"cleared":3.7})");
    // The fraction is cut off, not rounded: 3.7 gives 3 and not 4.
    QCOMPARE(await(f.client->clearGuards()), 3);
    answer("GET", "/autostart", R"({"enabled":"true"})");
    // The text `"true"` is not the JSON value true, so the switch reads as off instead of failing.
    QCOMPARE(await(f.client->autostart()), false);
    answer("GET", "/guard/remote", "{}");
    // Without a `tools` key the result is an empty list; `"x"` under that key is refused.
    QVERIFY(await(f.client->remoteTools()).isEmpty());
    answer("POST", "/privacy/password-check", R"({"times_seen":9659365})");
    QCOMPARE(await(f.client->passwordTimesSeen(QStringLiteral("password"))), 9659365);
    answer("GET", "/exclusions", R"({"rules":[{"type":"path"},7]})");
    // Of the two entries, the map is kept and the number 7 is dropped, leaving 1. Drives and
    // permissions are stricter and fail on such an entry.
    QCOMPARE(await(f.client->exclusions()).size(), 1);
}

// The request table checks how a query value is written; this test checks that the engine gets the
// same text back after decoding it.
void EngineCallsTest::queryValuesArriveWhole()
{
    testing::EngineFixture f;
    // Chosen for the characters that break a query value: a bare `&` would end it, a bare `+`
    // would be read as a space, and a bare `%` would start an escape. By the rule in the request
    // table it travels as `My+App+%26+Co%2B1%25`.
    const QString id = QStringLiteral("My App & Co+1%");
    const QJsonObject answer = await(f.client->leftovers(id));
    const QJsonArray found = answer.value(QStringLiteral("leftovers")).toArray();
    // Guards the `first()` below against an empty list.
    QVERIFY(!found.isEmpty());
    QVERIFY(
        found.first().toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1Char('/') + id));
    QCOMPARE(await(f.client->homeDevices(QStringLiteral("net-parents"))).value(QStringLiteral("stored")),
             QJsonValue(true));
}

// Follows one scan from start to end and checks at each stage that the scan record and the status
// document tell the same story.
void EngineCallsTest::scanAdvancesAndFinishes()
{
    testing::EngineFixture f;
    // With the pace at 0 the test moves the scan on itself through `step()`, so the checks at each
    // stage do not depend on timing.
    f.engine->setPace(0);
    // Taken before the scan because the fixture already holds open threats; the final check is on
    // the increase and not on a fixed number.
    const qint64 openBefore = await(f.client->status()).threatsOpen();

    const ScanRecord started = await(f.client->startScan(QStringLiteral("quick"), QStringList()));
    QVERIFY(started.running());
    QCOMPARE(started.filesScanned(), 0);
    // Compares the whole list, so it also shows that no other scan is running.
    QCOMPARE(await(f.client->status()).runningScans(), QStringList{started.id()});

    // Three steps leave the scan partway and the twenty below carry it past its end. If the length
    // of a scan in steps changes, both numbers have to be looked at again.
    f.engine->step(3);
    const ScanRecord partway = await(f.client->scan(started.id()));
    QVERIFY(partway.running());
    QVERIFY(partway.filesScanned() > 0);
    // A missing percentage counts as 0 and so fails here, which means a running scan has to report
    // one.
    QVERIFY(partway.percent().value_or(0) > 0);
    QVERIFY(partway.currentFile().has_value());

    f.engine->step(20);
    const ScanRecord finished = await(f.client->scan(started.id()));
    QCOMPARE(finished.status(), QStringLiteral("completed"));
    QVERIFY(finished.finishedAt().has_value());
    // One threat found is what raises the open count by exactly 1 below.
    QCOMPARE(finished.threatsFound(), 1);
    QCOMPARE(finished.threats().size(), 1);

    const EngineStatus status = await(f.client->status());
    QVERIFY(status.runningScans().isEmpty());
    // The finished scan moves from the running list to the last scan, under the same id it was
    // given at the start.
    QCOMPARE(status.lastScan()->id(), started.id());
    QCOMPARE(status.threatsOpen(), openBefore + 1);
    // Also fixes the order of the history: the latest scan comes first.
    QCOMPARE(await(f.client->history()).first().id(), started.id());
}

// Shows that cancelling freezes the scan and does more than change its label.
void EngineCallsTest::stoppingAScanStopsIt()
{
    testing::EngineFixture f;
    f.engine->setPace(0);
    const ScanRecord started = await(f.client->startScan(QStringLiteral("full"), QStringList()));
    // Two steps put the scan under way before it is cancelled, so there is a file count that could
    // go on growing.
    f.engine->step(2);
    await(f.client->cancelScan(started.id()));
    // Read after the cancel, not before it, so whatever was counted up to that moment is included
    // and any later growth would show.
    const qint64 files = await(f.client->scan(started.id())).filesScanned();
    // As many steps as finish the quick scan in the test above; a scan that was still alive would
    // have moved on by now.
    f.engine->step(20);
    const ScanRecord stopped = await(f.client->scan(started.id()));
    QCOMPARE(stopped.status(), QStringLiteral("cancelled"));
    QCOMPARE(stopped.filesScanned(), files);
    QVERIFY(await(f.client->status()).runningScans().isEmpty());
}

// Takes four kinds of background job through the same life: running when started, still running
// after one step, done after twenty more.
void EngineCallsTest::longJobsRunToDone()
{
    testing::EngineFixture f;
    f.engine->setPace(0);
    using Read = std::function<QCoro::Task<QJsonObject>(EngineClient &)>;
    // Each pair is the call that starts a job and the call that reads its state. The lambdas
    // return the client's task directly. The recovery jobs share one reading call and differ by
    // job name, and the names do not follow the starting call: earlier versions are read as
    // `versions`, the drive check as `repair`.
    const QList<QPair<Read, Read>> jobs{
        {[](EngineClient &c) { return c.startDiskSearch(QStringLiteral("large")); },
         [](EngineClient &c) { return c.diskSearch(QStringLiteral("large")); }},
        {[](EngineClient &c) { return c.startRecoveryScan(QStringLiteral("/Volumes/SANDISK"), false); },
         [](EngineClient &c) { return c.recoveryStatus(QStringLiteral("scan")); }},
        {[](EngineClient &c) { return c.startEarlierVersions(QStringLiteral("/Users/sam/Documents")); },
         [](EngineClient &c) { return c.recoveryStatus(QStringLiteral("versions")); }},
        {[](EngineClient &c) { return c.startDriveCheck(QStringLiteral("/")); },
         [](EngineClient &c) { return c.recoveryStatus(QStringLiteral("repair")); }},
    };
    // All jobs run on one engine, each brought to its end before the next starts. The results of
    // the recovery scan are still there after the loop, where the restore uses them.
    for (const auto &[start, read] : jobs) {
        QCOMPARE(await(start(*f.client)).value(QStringLiteral("state")).toString(),
                 QStringLiteral("running"));
        // A single step proves that there is an observable running state between start and end,
        // not just in the answer to the start call.
        f.engine->step();
        QCOMPARE(await(read(*f.client)).value(QStringLiteral("state")).toString(), QStringLiteral("running"));
        f.engine->step(20);
        QCOMPARE(await(read(*f.client)).value(QStringLiteral("state")).toString(), QStringLiteral("done"));
    }
    // What the searches found can be restored, by their whole-number ids.
    const QJsonArray items = await(f.client->recoveryItems()).value(QStringLiteral("items")).toArray();
    QVERIFY(!items.isEmpty());
    // The engine gives the id as a number, the client takes strings and sends numbers again, so an
    // id of 3 goes through `"3"` and back to 3.
    const QStringList ids{QString::number(items.first().toObject().value(QStringLiteral("id")).toInt())};
    QCOMPARE(await(f.client->restoreRecovered(ids, QStringLiteral("/Users/sam/Recovered")))
                 .value(QStringLiteral("state")),
             QJsonValue(QStringLiteral("running")));
    // The restore is a background job too: the call above just reports that it is running, and the
    // outcome has to be read separately.
    f.engine->step(20);
    const QJsonObject restore = await(f.client->recoveryStatus(QStringLiteral("restore")));
    QCOMPARE(restore.value(QStringLiteral("state")).toString(), QStringLiteral("done"));
    // One id was asked for, so one item must be counted as restored.
    QCOMPARE(restore.value(QStringLiteral("restored")).toInt(), 1);
}

// Moves a threat through the engine's lists and checks after each change that the lists and the
// counts in the status document agree.
void EngineCallsTest::fixingAThreatMovesItToQuarantine()
{
    testing::EngineFixture f;
    const QList<QJsonObject> threats = await(f.client->threats());
    QVERIFY(!threats.isEmpty());
    // Id and path are saved first, since the threat is gone from the open list once it has been
    // handled.
    const QString id = threats.first().value(QStringLiteral("id")).toString();
    const QString path = threats.first().value(QStringLiteral("path")).toString();
    // The fixture starts with items in quarantine, so later checks compare with this size.
    const qsizetype inQuarantine = await(f.client->quarantine()).size();

    await(f.client->handleThreat(id, QStringLiteral("quarantine")));
    const QList<QJsonObject> left = await(f.client->threats());
    QCOMPARE(left.size(), threats.size() - 1);
    const QList<QuarantineItem> items = await(f.client->quarantine());
    QCOMPARE(items.size(), inQuarantine + 1);
    // A new item is added at the end of the list, which is what lets the test find it again
    // through `last()`.
    QCOMPARE(items.last().originalPath(), path);
    EngineStatus status = await(f.client->status());
    // The status document has its own count, so it is compared with the length of the list just
    // read.
    QCOMPARE(status.threatsOpen(), qint64(left.size()));
    QCOMPARE(status.quarantineCount(), qint64(items.size()));
    // The latest event stands first in the threat history, while quarantine adds at the end.
    QCOMPARE(await(f.client->threatHistory()).first().value(QStringLiteral("status")).toString(),
             QStringLiteral("quarantined"));
    // The same threat cannot be dealt with twice.
    QCOMPARE(failureOf(f.client->handleThreat(id, QStringLiteral("delete")))->statusCode(),
             std::optional<int>(404));

    // Restoring one item and deleting another shorten the list.
    await(f.client->restore(items.last().id()));
    // Takes the first item while the restore took the last, so the two calls need two different
    // items. The fixture's own items and the one just added provide them, and the list ends two
    // shorter.
    await(f.client->deleteQuarantined(items.first().id()));
    const QList<QuarantineItem> after = await(f.client->quarantine());
    QCOMPARE(after.size(), items.size() - 2);
    QCOMPARE(await(f.client->status()).quarantineCount(), qint64(after.size()));
}

// Writes a value through one call and reads it back through another, so a change that is only
// echoed in the answer and not kept would be noticed.
void EngineCallsTest::settingsAndSwitchesAreKept()
{
    testing::EngineFixture f;
    QJsonObject changes;
    changes.insert(QStringLiteral("usb_autoscan"), false);
    changes.insert(QStringLiteral("heuristic_threshold"), 55);
    // The answer to saving is read as a settings document itself, then a second key is checked
    // through a separate read.
    const QJsonObject saved = await(f.client->saveSettings(changes));
    QCOMPARE(saved.value(QStringLiteral("heuristic_threshold")).toInt(), 55);
    QCOMPARE(await(f.client->settings()).value(QStringLiteral("usb_autoscan")), QJsonValue(false));

    // A value of the wrong kind changes nothing.
    QJsonObject wrong;
    wrong.insert(QStringLiteral("heuristic_threshold"), QStringLiteral("high"));
    QCOMPARE(failureOf(f.client->saveSettings(wrong))->statusCode(), std::optional<int>(400));
    // Still the 55 saved above: the refused value has neither replaced it nor reset it to a
    // default.
    QCOMPARE(await(f.client->settings()).value(QStringLiteral("heuristic_threshold")).toInt(), 55);

    await(f.client->setRealtime(false));
    await(f.client->pause(15));
    await(f.client->setDoNotDisturb(QStringLiteral("always")));
    // One read has to show the switch, the pause and the do-not-disturb choice together, so none
    // of these calls may undo another.
    EngineStatus status = await(f.client->status());
    QVERIFY(!status.usbAutoscan());
    QVERIFY(!status.realtimeRunning());
    QVERIFY(status.paused());
    // Set because the pause was given a length of 15 minutes.
    QVERIFY(status.pausedUntil().has_value());
    QCOMPARE(status.dnd().value(QStringLiteral("always")), QJsonValue(true));
    // Resuming ends the pause, while real-time protection was switched off by a call of its own
    // and is switched on again by its own call.
    await(f.client->resume());
    await(f.client->setRealtime(true));
    status = await(f.client->status());
    QVERIFY(status.realtimeRunning());
    QVERIFY(!status.paused());

    // Measured first, as the fixture may bring rules of its own; adding and removing must end at
    // this same number.
    const qsizetype rules = await(f.client->exclusions()).size();
    QCOMPARE(await(f.client->addExclusion(QStringLiteral("path"), QStringLiteral("/Users/sam/VMs"))).size(),
             rules + 1);
    // Built without a scope, although adding a path rule sends the scope `all`. The rule is then
    // removed with a null scope and must still be found by its type and value.
    QJsonObject rule;
    rule.insert(QStringLiteral("type"), QStringLiteral("path"));
    rule.insert(QStringLiteral("value"), QStringLiteral("/Users/sam/VMs"));
    QCOMPARE(await(f.client->removeExclusion(rule)).size(), rules);

    // The call gives the resulting state and not whether it worked, so false is the expected value
    // after switching it off.
    QVERIFY(!await(f.client->setAutostart(false)));
    QVERIFY(!await(f.client->autostart()));
}

// Supplies a `main` with a core application and no GUI, enough for the event loop that the awaited
// calls need. The generated moc file has to be included below because the class with `Q_OBJECT` is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EngineCallsTest)
#include "tst_engine_calls.moc"
