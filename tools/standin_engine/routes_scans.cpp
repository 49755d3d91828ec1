// Scans, external drives, threats, trusted files and quarantine. A scan advances one step per tick of the
// engine's pace, reports the file it is on, finds the fixture's sample detections and finishes; every change
// is reflected in the status document (threats_open, quarantine_count, running_scans, last_scan).

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace standin {

namespace {
using namespace util;

// A scan completes on its twelfth tick. Progress is step * 100 / 12 and the sample detection turns
// up at step 12 / 2 = 6, so changing this value moves both.
constexpr int kScanSteps = 12;

// The members are plain pointers to string literals, which live as long as the program, so a
// Sample can be passed by reference without ownership. The text is read through QLatin1String and
// must stay within Latin-1.
struct Sample
{
    // Besides being shown as the threat's name, this text is what openThreat turns into the sha256
    // value, so renaming a sample also changes the key under which it is trusted.
    const char *name;
    const char *verdict;
    // Only the last part of the path; advance joins it to the folder being scanned.
    const char *file;
    const char *sentence;
};

// What scans "find": names of the engine's test detections, never real files.
const Sample kSamples[] = {
    {"EICAR-Test-File", "malicious", "eicar_test.com", "This is the standard antivirus test file."},
    {"PUA.Adware.Bundler", "suspicious", "FreeConverterSetup.pkg",
     "Installs extra programs you did not ask for."},
};

// Used when a scan was started without paths. advance picks entry step % 5, so step 1 reports
// Downloads and step 5 wraps round to Documents. Step 6, where the sample is found, gives 6 % 5 =
// 1, Downloads again, so reordering the list moves the detection to another folder.
const char *const kFolders[] = {"/Users/sam/Documents", "/Users/sam/Downloads",
                                "/Applications/Notes.app/Contents", "/Library/Fonts",
                                "/Users/sam/Pictures/2026"};

// One instance is shared by the tick handler and the routes, which all change it in place. The
// records are kept as JSON objects, so most can be sent as they are; scans go through sent()
// first.
struct ScanState
{
    // New scans go at the end. sync depends on that order to choose last_scan, and the list route
    // walks it backwards to answer newest first.
    QList<QJsonObject> scans; // oldest first
    QList<QJsonObject> threats;
    QList<QJsonObject> history;
    QList<QJsonObject> trusted;
    QList<QJsonObject> quarantine;
    QList<QJsonObject> drives;
    // The counters start just after the ids in the fixture (scans 101 to 103, threats t1 and t2,
    // items q1 and q2). They only go up, so an id from a counter is not handed out twice.
    int nextScan = 104;
    int nextThreat = 3;
    int nextItem = 3;
};

// foundAgo is an age counted back from now, so 3600 means an hour ago and 0 means just found. It
// is negated because isoIn takes an offset.
QJsonObject openThreat(const QString &id, const QString &path, const Sample &sample, const QString &source,
                       qint64 foundAgo)
{
    // The sha256 field is built from the sample's name, not from file contents: the name in hex,
    // filled with zeros to 64 characters and cut there. "EICAR-Test-File" has 15 characters,
    // giving 30 hex digits and 34 zeros. The same sample therefore has the same value at whatever
    // path it is found, and that value is the key of the trusted list.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("path"), path},
        {QStringLiteral("verdict"), QLatin1String(sample.verdict)},
        {QStringLiteral("name"), QLatin1String(sample.name)},
        {QStringLiteral("sha256"),
         QString::fromLatin1(QByteArray(sample.name).toHex().leftJustified(64, '0').left(64))},
        {QStringLiteral("found_at"), isoIn(-foundAgo)},
        {QStringLiteral("source"), source},
        {QStringLiteral("result"),
         QJsonObject{{QStringLiteral("explanation"),
                      QJsonObject{{QStringLiteral("sentence"), QLatin1String(sample.sentence)}}},
                     {QStringLiteral("detections"),
                      QJsonArray{QJsonObject{{QStringLiteral("engine"), QStringLiteral("signatures")},
                                             {QStringLiteral("name"), QLatin1String(sample.name)},
                                             {QStringLiteral("detail"), QStringLiteral("Known pattern")}}}}}},
    };
}

// Builds a scan that is already over, with no findings. Both times are ages, so startedAgo must be
// the larger: 3 * 86400 and 3 * 86400 - 1900 describe a scan that took 1900 seconds.
QJsonObject scanRecord(const QString &id, const QString &kind, const QString &status, int files,
                       qint64 startedAgo, qint64 finishedAgo)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("status"), status},
        {QStringLiteral("files_scanned"), files},
        {QStringLiteral("threats_found"), 0},
        {QStringLiteral("started_at"), isoIn(-startedAgo)},
        {QStringLiteral("finished_at"), isoIn(-finishedAgo)},
        {QStringLiteral("threats"), QJsonArray{}},
        {QStringLiteral("usual_seconds"), 180},
    };
}

// Times are worked out relative to the moment of the call, so the sample data keeps the same
// apparent age whenever the engine starts.
std::shared_ptr<ScanState> fixture()
{
    auto s = std::make_shared<ScanState>();
    s->scans << scanRecord(QStringLiteral("101"), QStringLiteral("full"), QStringLiteral("completed"), 412733,
                           3 * 86400, 3 * 86400 - 1900)
             << scanRecord(QStringLiteral("102"), QStringLiteral("quick"), QStringLiteral("cancelled"), 5120,
                           2 * 86400, 2 * 86400 - 40);
    // scanRecord leaves the findings empty, so this scan is built apart and its two threat fields
    // are replaced before it joins the list. The count and the array have to agree.
    QJsonObject quick = scanRecord(QStringLiteral("103"), QStringLiteral("quick"),
                                   QStringLiteral("completed"), 38211, 86400, 86400 - 160);
    // The same path goes into the scan's finding and into open threat t1. markQuarantined matches
    // by path, so quarantining t1 also marks the finding in scan 103.
    const QString found = QStringLiteral("/Users/sam/Downloads/FreeConverterSetup.pkg");
    quick.insert(QStringLiteral("threats_found"), 1);
    quick.insert(QStringLiteral("threats"),
                 QJsonArray{QJsonObject{
                     {QStringLiteral("path"), found},
                     {QStringLiteral("verdict"), QStringLiteral("suspicious")},
                     {QStringLiteral("threat_name"), QLatin1String(kSamples[1].name)},
                     {QStringLiteral("explanation"),
                      QJsonObject{{QStringLiteral("sentence"), QLatin1String(kSamples[1].sentence)}}}}});
    s->scans << quick;

    // t1 is dated 120 seconds into scan 103, which ran for 160. t2 comes from realtime protection
    // and appears in no scan's findings, so quarantining it leaves the seeded scans unchanged.
    s->threats << openThreat(QStringLiteral("t1"), found, kSamples[1], QStringLiteral("quick"), 86400 - 120)
               << openThreat(QStringLiteral("t2"), QStringLiteral("/Users/sam/Desktop/invoice_0425.zip"),
                             kSamples[0], QStringLiteral("realtime"), 3600);

    // The first item pairs with the first history entry below: same path, same name, and a
    // quarantine time equal to that entry's handled_at.
    s->quarantine << QJsonObject{{QStringLiteral("id"), QStringLiteral("q1")},
                                 {QStringLiteral("original_path"),
                                  QStringLiteral("/Users/sam/Downloads/crack_tool.dmg")},
                                 {QStringLiteral("threat_name"), QStringLiteral("OSX.Trojan.Shlayer")},
                                 {QStringLiteral("quarantined_at"), isoIn(-5 * 86400)},
                                 {QStringLiteral("size"), 18874368}}
                  << QJsonObject{{QStringLiteral("id"), QStringLiteral("q2")},
                                 {QStringLiteral("original_path"),
                                  QStringLiteral("/Users/sam/Library/LaunchAgents/com.update.helper.plist")},
                                 {QStringLiteral("threat_name"), QStringLiteral("OSX.Adware.Pirrit")},
                                 {QStringLiteral("quarantined_at"), isoIn(-9 * 86400)},
                                 {QStringLiteral("size"), 1422}};

    // The first entry was found 30 seconds before it was handled. The ignored one carries no
    // handled_at, unlike the entries that handled() writes.
    s->history << QJsonObject{{QStringLiteral("status"), QStringLiteral("quarantined")},
                              {QStringLiteral("path"), QStringLiteral("/Users/sam/Downloads/crack_tool.dmg")},
                              {QStringLiteral("name"), QStringLiteral("OSX.Trojan.Shlayer")},
                              {QStringLiteral("found_at"), isoIn(-5 * 86400 - 30)},
                              {QStringLiteral("handled_at"), isoIn(-5 * 86400)}}
               << QJsonObject{
                      {QStringLiteral("status"), QStringLiteral("ignored")},
                      {QStringLiteral("path"), QStringLiteral("/Users/sam/Projects/tools/keygen_demo.py")},
                      {QStringLiteral("name"), QStringLiteral("Heuristic.Suspicious.Script")},
                      {QStringLiteral("found_at"), isoIn(-7 * 86400)}};

    // The sha256 value serves as the entry's id: the delete route looks entries up by it.
    s->trusted << QJsonObject{
        {QStringLiteral("sha256"),
         QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
        {QStringLiteral("name"), QStringLiteral("Heuristic.Packed.Binary")},
        {QStringLiteral("paths"),
         QJsonArray{QStringLiteral("/Applications/LabTool.app/Contents/MacOS/LabTool")}},
        {QStringLiteral("added_at"), isoIn(-20 * 86400)}};

    // The drive path is the key that the eject route looks up. The sizes do not fit in 32 bits,
    // and the LL suffix gives them the 64-bit type that QJsonValue accepts without ambiguity.
    s->drives << QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/SANDISK")},
                             {QStringLiteral("label"), QStringLiteral("SANDISK")},
                             {QStringLiteral("kind"), QStringLiteral("usb")},
                             {QStringLiteral("fs"), QStringLiteral("ExFAT")},
                             {QStringLiteral("size"), 32015679488LL},
                             {QStringLiteral("free"), 20971520000LL}}
              << QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/Backup")},
                             {QStringLiteral("label"), QStringLiteral("Backup")},
                             {QStringLiteral("kind"), QStringLiteral("disk")},
                             {QStringLiteral("fs"), QStringLiteral("APFS")},
                             {QStringLiteral("size"), 1000204886016LL},
                             {QStringLiteral("free"), 412316860416LL}};
    return s;
}

// The status text alone decides whether a scan is live: advance moves only running scans, cancel
// changes only running scans, and sync treats every other status as finished.
bool running(const QJsonObject &scan)
{
    return scan.value(QStringLiteral("status")).toString() == QLatin1String("running");
}

// The scan record as sent: the paths it was started with and its step count are bookkeeping only.
QJsonObject sent(QJsonObject scan)
{
    // The parameter is a copy, so the stored record keeps both fields, which advance needs on the
    // next tick. Removing a key that is absent, as in the fixture's scans, does nothing.
    scan.remove(QStringLiteral("paths"));
    scan.remove(QStringLiteral("_step"));
    return scan;
}

// Call this after any change to the threats, the quarantine or a scan's status, or the status
// document goes stale. History, trusted files and drives are not part of it, so routes that touch
// only those skip the call.
void sync(Engine &engine, const ScanState &s)
{
    // A reference, so the inserts below change the engine's own document rather than a copy.
    QJsonObject &status = engine.status();
    status.insert(QStringLiteral("threats_open"), int(s.threats.size()));
    status.insert(QStringLiteral("quarantine_count"), int(s.quarantine.size()));
    QJsonArray runningScans;
    std::optional<QJsonObject> last;
    // One pass splits the scans in two. last is overwritten on each scan that is not running, so
    // it ends as the latest started of those, by place in the list and not by finish time. With
    // the fixture alone that is scan 103.
    for (const QJsonObject &scan : s.scans) {
        if (running(scan))
            runningScans.append(QJsonObject{{QStringLiteral("id"), scan.value(QStringLiteral("id"))},
                                            {QStringLiteral("kind"), scan.value(QStringLiteral("kind"))}});
        else
            last = scan;
    }
    // Written even when empty, so a client sees the list become empty after the last scan ends.
    status.insert(QStringLiteral("running_scans"), runningScans);
    // With no finished scan the key is taken out, so its absence means there is none.
    if (last)
        status.insert(QStringLiteral("last_scan"), sent(*last));
    else
        status.remove(QStringLiteral("last_scan"));
}

// Marks the scan findings of a path as in quarantine.
void markQuarantined(ScanState &s, const QString &path, const QString &itemId)
{
    // Every scan is searched, because several scans may have found the same path and each keeps
    // its own copy of the finding.
    for (QJsonObject &scan : s.scans) {
        QJsonArray threats = scan.value(QStringLiteral("threats")).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < threats.size(); ++i) {
            // toObject and toArray return copies, so an edited finding must be put back into the
            // array, and the array back into the scan, for the change to last.
            QJsonObject t = threats.at(i).toObject();
            if (t.value(QStringLiteral("path")).toString() == path) {
                t.insert(QStringLiteral("quarantine_id"), itemId);
                threats[i] = t;
                changed = true;
            }
        }
        if (changed)
            scan.insert(QStringLiteral("threats"), threats);
    }
}

// Runs once per engine tick and moves every running scan on by one step. When none is running,
// nothing is touched and sync is skipped.
void advance(Engine &engine, ScanState &s)
{
    bool changed = false;
    for (QJsonObject &scan : s.scans) {
        if (!running(scan))
            continue;
        changed = true;
        // A new scan has no _step, which reads as 0, so its first tick is step 1. The count stops
        // at 12 because the scan is then no longer running.
        const int step = scan.value(QStringLiteral("_step")).toInt() + 1;
        scan.insert(QStringLiteral("_step"), step);
        const QString kind = scan.value(QStringLiteral("kind")).toString();
        // Over twelve steps a full scan reports 12 * 9000 = 108000 files and any other kind 12 *
        // 1200 = 14400.
        const int perStep = kind == QLatin1String("full") ? 9000 : 1200;
        scan.insert(QStringLiteral("files_scanned"),
                    scan.value(QStringLiteral("files_scanned")).toInt() + perStep);
        // Whole-number division rounds down: step 1 gives 8, step 5 gives 41 and step 12 exactly
        // 100.
        scan.insert(QStringLiteral("percent"), step * 100 / kScanSteps);
        // With a pace of zero or less the estimate falls back to 250 ms a step, so it still counts
        // down. At that pace step 1 leaves 11 * 250 / 1000 = 2 seconds, rounded down.
        const int paceMs = engine.pace() > 0 ? engine.pace() : 250;
        scan.insert(QStringLiteral("seconds_left"), (kScanSteps - step) * paceMs / 1000);

        const QJsonArray roots = scan.value(QStringLiteral("paths")).toArray();
        // Only the first requested path is used, for every step. Without paths the folder changes
        // from step to step.
        const QString root =
            roots.isEmpty() ? QLatin1String(kFolders[step % std::size(kFolders)]) : roots.at(0).toString();
        // The file number grows with progress: step 3 of a quick scan without paths reports
        // /Library/Fonts/file_3600.dat.
        scan.insert(QStringLiteral("current_file"),
                    root + QStringLiteral("/file_%1.dat").arg(step * perStep));

        // Halfway through, a quick, full or drive scan comes across the test file.
        if (step == kScanSteps / 2 && kind != QLatin1String("custom")) {
            // The step is compared for equality, so this happens once per scan. Without paths the
            // result is /Users/sam/Downloads/eicar_test.com.
            const Sample &sample = kSamples[0];
            const QString path = root + QLatin1Char('/') + QLatin1String(sample.file);
            QJsonArray found = scan.value(QStringLiteral("threats")).toArray();
            found.append(
                QJsonObject{{QStringLiteral("path"), path},
                            {QStringLiteral("verdict"), QLatin1String(sample.verdict)},
                            {QStringLiteral("threat_name"), QLatin1String(sample.name)},
                            {QStringLiteral("explanation"),
                             QJsonObject{{QStringLiteral("sentence"), QLatin1String(sample.sentence)}}}});
            scan.insert(QStringLiteral("threats"), found);
            // Taken from the array's size, so the count cannot drift from the findings.
            scan.insert(QStringLiteral("threats_found"), int(found.size()));
            // The scan keeps its finding in any case, but a path has at most one open threat from
            // here. Once that threat has been handled, a later scan opens a new one under a fresh
            // id.
            if (indexOf(s.threats, QStringLiteral("path"), path) < 0)
                s.threats << openThreat(QStringLiteral("t%1").arg(s.nextThreat++), path, sample, kind, 0);
        }
        if (step >= kScanSteps) {
            // From here running() is false, so later ticks skip the scan and the sync below moves
            // it from running_scans to the finished ones.
            scan.insert(QStringLiteral("status"), QStringLiteral("completed"));
            scan.insert(QStringLiteral("finished_at"), isoIn());
            scan.insert(QStringLiteral("percent"), 100);
            scan.insert(QStringLiteral("seconds_left"), 0);
            scan.remove(QStringLiteral("current_file"));
        }
    }
    if (changed)
        sync(engine, s);
}

// Turns an open threat into a history entry, stamped with the present time. Only path, name and
// found_at are carried over; the id, verdict and sha256 are dropped.
QJsonObject handled(const QJsonObject &threat, const QString &status)
{
    return QJsonObject{{QStringLiteral("status"), status},
                       {QStringLiteral("path"), threat.value(QStringLiteral("path"))},
                       {QStringLiteral("name"), threat.value(QStringLiteral("name"))},
                       {QStringLiteral("found_at"), threat.value(QStringLiteral("found_at"))},
                       {QStringLiteral("handled_at"), isoIn()}};
}
} // namespace

// The handlers keep a reference to engine, so none may run after it is destroyed. Each also holds
// a share of the state, which keeps it alive after this function returns.
void installScanRoutes(Engine &engine)
{
    auto s = fixture();
    // Fills the status document from the fixture before any request or tick has changed something.
    sync(engine, *s);
    engine.onTick([&engine, s] { advance(engine, *s); });

    // ---- Scans ----
    engine.route("POST", QStringLiteral("/scans"), [&engine, s](const Request &r) {
        const QJsonObject body = r.json();
        const QJsonValue kind = body.value(QStringLiteral("kind"));
        const QJsonValue paths = body.value(QStringLiteral("paths"));
        // Any non-empty text is accepted as a kind. Only "full" and "custom" are treated specially
        // later: the first for its file count, the second because it finds nothing.
        if (!kind.isString() || kind.toString().isEmpty())
            return badRequest(QStringLiteral("Choose what to scan."));
        // Leaving paths out is allowed and gives an empty list below. An explicit null is neither
        // undefined nor an array, so it is refused.
        if (!paths.isUndefined() && !paths.isArray())
            return badRequest(QStringLiteral("The paths must be a list."));
        QJsonObject scan{
            {QStringLiteral("id"), QString::number(s->nextScan++)},
            {QStringLiteral("kind"), kind.toString()},
            {QStringLiteral("status"), QStringLiteral("running")},
            {QStringLiteral("files_scanned"), 0},
            {QStringLiteral("threats_found"), 0},
            {QStringLiteral("started_at"), isoIn()},
            {QStringLiteral("threats"), QJsonArray{}},
            {QStringLiteral("percent"), 0},
            {QStringLiteral("usual_seconds"), 180},
            {QStringLiteral("paths"), paths.toArray()},
        };
        // The list stores its own copy. Progress shows up there from the next tick, while the
        // reply describes the scan at 0 percent.
        s->scans << scan;
        sync(engine, *s);
        return Reply::json(sent(scan));
    });
    engine.route("GET", QStringLiteral("/scans/{id}"), [s](const Request &r) {
        const qsizetype i = indexOf(s->scans, QStringLiteral("id"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("Scan not found"));
        return Reply::json(sent(s->scans.at(i)));
    });
    // Cancelling a scan that is already over is not an error: nothing changes and the reply gives
    // its actual status, such as "completed".
    engine.route("POST", QStringLiteral("/scans/{id}/cancel"), [&engine, s](const Request &r) {
        const qsizetype i = indexOf(s->scans, QStringLiteral("id"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("Scan not found"));
        QJsonObject &scan = s->scans[i];
        if (running(scan)) {
            scan.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
            scan.insert(QStringLiteral("finished_at"), isoIn());
            // The fields that describe work in progress go, while percent and files_scanned stay
            // to show how far the scan got.
            scan.remove(QStringLiteral("current_file"));
            scan.remove(QStringLiteral("seconds_left"));
            sync(engine, *s);
        }
        return ok({{QStringLiteral("status"), scan.value(QStringLiteral("status"))}});
    });
    engine.route("GET", QStringLiteral("/scans"), [s](const Request &) {
        QJsonArray out;
        for (auto it = s->scans.crbegin(); it != s->scans.crend(); ++it)
            out.append(sent(*it));
        return Reply::json(out);
    });

    // ---- External drives ----
    engine.route("GET", QStringLiteral("/devices/external"),
                 [s](const Request &) { return Reply::json(arrayOf(s->drives)); });
    // Drives are not in the status document, so no sync is needed. A second eject of the same
    // drive finds nothing and gets the not-found reply.
    engine.route("POST", QStringLiteral("/devices/eject"), [s](const Request &r) {
        const qsizetype i =
            indexOf(s->drives, QStringLiteral("drive"), r.json().value(QStringLiteral("drive")).toString());
        if (i < 0)
            return notFound(QStringLiteral("That drive is no longer connected."));
        s->drives.removeAt(i);
        return ok();
    });

    // ---- Threats ----
    engine.route("GET", QStringLiteral("/threats"),
                 [s](const Request &) { return Reply::json(arrayOf(s->threats)); });
    engine.route("GET", QStringLiteral("/threats/history"), [s](const Request &) {
        QJsonArray out;
        for (auto it = s->history.crbegin(); it != s->history.crend(); ++it)
            out.append(*it);
        return Reply::json(out);
    });
    engine.route("DELETE", QStringLiteral("/threats/history"), [s](const Request &) {
        // The count has to be read before the list is cleared.
        const int cleared = int(s->history.size());
        s->history.clear();
        return Reply::json(QJsonObject{{QStringLiteral("cleared"), cleared}});
    });
    engine.route("POST", QStringLiteral("/threats/recheck"), [&engine, s](const Request &r) {
        const QJsonValue ids = r.json().value(QStringLiteral("ids"));
        if (!ids.isArray())
            return badRequest(QStringLiteral("The ids must be a list."));
        int resolved = 0;
        int still = 0;
        // Each id is looked up afresh because a removal shifts the positions after it: once t1 is
        // gone, t2 moves from index 1 to 0. Unknown ids are skipped and count in neither total.
        // Sending t1 and t2 against the fixture gives one resolved and one still a threat.
        for (const QJsonValue &id : ids.toArray()) {
            const qsizetype i = indexOf(s->threats, QStringLiteral("id"), id.toString());
            if (i < 0)
                continue;
            // Newer signatures clear the suspicious finds; the malicious ones stay.
            if (s->threats.at(i).value(QStringLiteral("verdict")).toString() == QLatin1String("malicious")) {
                ++still;
            } else {
                // The history entry is made first, since it reads the threat that the next line
                // removes.
                s->history << handled(s->threats.at(i), QStringLiteral("resolved"));
                s->threats.removeAt(i);
                ++resolved;
            }
        }
        sync(engine, *s);
        return Reply::json(
            QJsonObject{{QStringLiteral("resolved"), resolved}, {QStringLiteral("still_threats"), still}});
    });
    // The id is checked before the action, so an unknown id gets the not-found reply whatever the
    // action is.
    engine.route("POST", QStringLiteral("/threats/{id}/{action}"), [&engine, s](const Request &r) {
        const qsizetype i = indexOf(s->threats, QStringLiteral("id"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("That threat has already been dealt with."));
        const QString action = r.args.at(1);
        const QJsonObject threat = s->threats.at(i);
        const QString path = threat.value(QStringLiteral("path")).toString();
        QString outcome;
        if (action == QLatin1String("quarantine")) {
            // The same id goes into the quarantine item and, through markQuarantined, into the
            // matching scan findings, which links the two.
            const QString itemId = QStringLiteral("q%1").arg(s->nextItem++);
            // The size is invented from the path's length, so it is repeatable: a path of 35
            // characters gives 68 + 1024 * 35 = 35908.
            s->quarantine << QJsonObject{
                {QStringLiteral("id"), itemId},
                {QStringLiteral("original_path"), path},
                {QStringLiteral("threat_name"), threat.value(QStringLiteral("name"))},
                {QStringLiteral("quarantined_at"), isoIn()},
                {QStringLiteral("size"), 68 + 1024 * int(path.size())}};
            markQuarantined(*s, path, itemId);
            outcome = QStringLiteral("quarantined");
        } else if (action == QLatin1String("ignore")) {
            outcome = QStringLiteral("ignored");
        } else if (action == QLatin1String("allow")) {
            // An entry is added only if this sha256 is not yet listed. As the value comes from the
            // sample's name, allowing the same detection at a second path leaves the existing
            // entry as it is.
            const QString sha = threat.value(QStringLiteral("sha256")).toString();
            if (indexOf(s->trusted, QStringLiteral("sha256"), sha) < 0)
                s->trusted << QJsonObject{{QStringLiteral("sha256"), sha},
                                          {QStringLiteral("name"), threat.value(QStringLiteral("name"))},
                                          {QStringLiteral("paths"), QJsonArray{path}},
                                          {QStringLiteral("added_at"), isoIn()}};
            outcome = QStringLiteral("allowed");
        } else if (action == QLatin1String("delete")) {
            outcome = QStringLiteral("deleted");
        } else {
            // Returning here skips the shared steps below, so the threat stays open and no history
            // is written.
            return badRequest(QStringLiteral("Unknown action: ") + action);
        }
        // All four actions end the same way: an entry in history, removal from the open list, and
        // a sync so that threats_open drops.
        s->history << handled(threat, outcome);
        s->threats.removeAt(i);
        sync(engine, *s);
        return ok({{QStringLiteral("status"), outcome}});
    });

    // ---- Trusted files ----
    engine.route("GET", QStringLiteral("/trusted"),
                 [s](const Request &) { return Reply::json(arrayOf(s->trusted)); });
    // The id in the route is the sha256 value of the trusted entry.
    engine.route("DELETE", QStringLiteral("/trusted/{id}"), [s](const Request &r) {
        const qsizetype i = indexOf(s->trusted, QStringLiteral("sha256"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("That file is not trusted."));
        s->trusted.removeAt(i);
        return ok();
    });

    // ---- Stand-in only: tests and screen renders set the lists ----
    // Each list present in the body replaces the stand-in's own (history oldest first, as it is kept).
    engine.route("PUT", QStringLiteral("/standin/threats"), [&engine, s](const Request &r) {
        const QJsonObject body = r.json();
        // Pairs each key in the body with the list it replaces. Scans and drives are not offered
        // here.
        const std::pair<const char *, QList<QJsonObject> *> lists[] = {
            {"threats", &s->threats}, {"history", &s->history}, {"trusted", &s->trusted},
            {"quarantine", &s->quarantine}};
        for (const auto &[key, list] : lists) {
            // A key that is missing or not an array leaves its list alone, while an empty array
            // empties it.
            const QJsonValue value = body.value(QLatin1String(key));
            if (!value.isArray())
                continue;
            list->clear();
            for (const QJsonValue &entry : value.toArray())
                list->append(entry.toObject());
        }
        // One sync after all the lists are in place, so the counts reflect the whole request.
        sync(engine, *s);
        return ok();
    });

    // ---- Quarantine ----
    engine.route("GET", QStringLiteral("/quarantine"),
                 [s](const Request &) { return Reply::json(arrayOf(s->quarantine)); });
    engine.route("POST", QStringLiteral("/quarantine/{id}/restore"), [&engine, s](const Request &r) {
        const qsizetype i = indexOf(s->quarantine, QStringLiteral("id"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("That file is no longer in quarantine."));
        // takeAt removes the item and hands it back, because the reply still needs its original
        // path.
        const QJsonObject item = s->quarantine.takeAt(i);
        sync(engine, *s);
        return ok({{QStringLiteral("path"), item.value(QStringLiteral("original_path"))}});
    });
    engine.route("DELETE", QStringLiteral("/quarantine/{id}"), [&engine, s](const Request &r) {
        const qsizetype i = indexOf(s->quarantine, QStringLiteral("id"), r.args.at(0));
        if (i < 0)
            return notFound(QStringLiteral("That file is no longer in quarantine."));
        // Unlike restore, nothing from the item is needed afterwards, so it is dropped and the
        // reply carries no path.
        s->quarantine.removeAt(i);
        sync(engine, *s);
        return ok();
    });
}

} // namespace standin
