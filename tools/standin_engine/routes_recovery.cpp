// File recovery: drives, the deleted-file search, restores, earlier versions, the drive check, the USB virus
// check and file repair. Each kind of job exists once and runs through "running" to "done"; restores and
// repairs are reported, never carried out.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>

#include <memory>

namespace standin {

namespace {
using namespace util;

// One object of this type is made by fixture() and shared by the routes and the tick handler. A
// start route fills in a job and its onDone callback, the ticks advance the job, and for the two
// searches the callback puts the results into items or versions. The restore routes then check
// requested ids against those lists.
struct RecoveryState
{
    QList<QJsonObject> drives;
    // All five names are put in at the start, and the routes use contains() on this table to tell
    // a known job from an unknown one. Using operator[] with an unchecked name would add an entry
    // and make that name valid.
    QHash<QString, Job> jobs; // "scan", "restore", "repair", "versions", "versions-restore"
    QJsonArray items;         // what the last search found
    // The drive the found items belong to. It is kept apart from the scan job because a test can
    // set the items without running a search.
    QString itemsDrive;
    QString itemsFs; // empty: the drive's own
    // A separate flag, since the string above cannot tell "answer null" from "nothing set". It
    // wins over both the set text and the drive's own value.
    bool itemsFsNull = false;
    QJsonArray versions;
    QString versionsFolder;
    // Keeps its value while timeMachine is false; the items answer shows 0 for that time instead.
    int snapshots = 3;
    // When false, a search for earlier versions still runs to its end but finds nothing.
    bool timeMachine = true;
    // Job documents a test set, answered as they stand (they do not advance) until the job is started again.
    QHash<QString, QJsonObject> scripted;
    // What the USB virus check finds on each drive: "clean", "hidden" (hidden files only) or "infected".
    QHash<QString, QString> usb;
};

// Fills several fields from one argument: name and label are the same, root repeats the id, and
// system and kind follow from internal. Without an explicit media the type follows internal too,
// so the main disk gets "SSD", SANDISK gets "USB" and CAMERA keeps its "SD card".
QJsonObject drive(const char *id, const char *label, const char *fs, qint64 size, bool internal,
                  const char *media = nullptr)
{
    return QJsonObject{{QStringLiteral("drive"), QLatin1String(id)},
                       {QStringLiteral("name"), QLatin1String(label)},
                       {QStringLiteral("label"), QLatin1String(label)},
                       {QStringLiteral("fs"), QLatin1String(fs)},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("internal"), internal},
                       {QStringLiteral("system"), internal},
                       {QStringLiteral("kind"), internal ? QStringLiteral("fixed") : QStringLiteral("removable")},
                       {QStringLiteral("media"), media ? QLatin1String(media)
                                                 : internal ? QLatin1String("SSD")
                                                            : QLatin1String("USB")},
                       {QStringLiteral("root"), QLatin1String(id)},
                       {QStringLiteral("can_search"), true}};
}

// The answer of the USB virus check on a drive in one of the three fixture states.
QJsonObject usbFindings(const QString &id, const QString &state)
{
    const bool infected = state == QLatin1String("infected");
    // An infected drive also counts as one with hidden files, so infected has to be tested first
    // in the choices below. A state other than "infected" or "hidden" gets the clean answer: 212
    // files checked and empty lists.
    const bool hidden = infected || state == QLatin1String("hidden");
    return QJsonObject{
        {QStringLiteral("drive"), id},
        {QStringLiteral("infected"), infected},
        {QStringLiteral("checked"), infected ? 148 : hidden ? 96 : 212},
        {QStringLiteral("shortcuts"),
         infected ? QJsonArray{QStringLiteral("Photos.lnk"), QStringLiteral("Work.lnk")} : QJsonArray{}},
        {QStringLiteral("payloads"), infected ? QJsonArray{QStringLiteral("RECYCLER/x.vbs")} : QJsonArray{}},
        {QStringLiteral("hidden"),
         infected ? QJsonArray{QStringLiteral("Photos"), QStringLiteral("Work")}
         : hidden ? QJsonArray{QStringLiteral("DCIM"), QStringLiteral("Holiday 2026"), QStringLiteral("notes.txt")}
                  : QJsonArray{}},
        {QStringLiteral("autorun"),
         infected ? QJsonValue(QStringLiteral("autorun.inf")) : QJsonValue(QJsonValue::Null)}};
}

// The modified time is set to twelve days before the call, so files built by separate calls can
// differ slightly in it.
QJsonObject lostFile(int id, const char *name, const char *folder, qint64 size, const char *kind,
                     const char *chance, bool deep)
{
    QJsonObject f{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("folder"), QLatin1String(folder)},
                  {QStringLiteral("size"), size},
                  {QStringLiteral("kind"), QLatin1String(kind)},
                  {QStringLiteral("chance"), QLatin1String(chance)},
                  {QStringLiteral("modified"), double(QDateTime::currentSecsSinceEpoch() - 12 * 86400)}};
    // Ordinary files have no "source" key at all, rather than one with an empty value.
    if (deep)
        f.insert(QStringLiteral("source"), QStringLiteral("deep"));
    return f;
}

// What a search finds: files of every kind and chance; a deep search adds numbered files found by their
// contents. limit >= 0 keeps only the first ones (a search stopped early).
QJsonArray foundFiles(bool deep, int limit)
{
    // The ids run from 1 in list order. Because a limit cuts from the end, a shortened list holds
    // the lowest ids without gaps, and an id keeps naming the same file in short and full lists.
    QJsonArray items{
        lostFile(1, "Budget 2026.xlsx", "Users/sam/Documents", 48128, "document", "good", false),
        lostFile(2, "IMG_3390.HEIC", "Users/sam/Pictures", 2936012, "photo", "good", false),
        lostFile(3, "interview.m4a", "Users/sam/Music", 18350080, "audio", "partial", false),
        lostFile(4, "Holiday in Lisbon.mov", "Users/sam/Movies", 734003200, "video", "good", false),
        lostFile(5, "Thesis final v3.docx", "Users/sam/Documents/University", 1258291, "document", "good", false),
        lostFile(6, "IMG_3391.HEIC", "Users/sam/Pictures", 3040870, "photo", "partial", false),
        lostFile(7, "Project backup.zip", "Users/sam/Desktop", 52428800, "archive", "partial", false),
        lostFile(8, "Tax return 2025.pdf", "Users/sam/Documents/Taxes", 389120, "document", "good", false),
        lostFile(9, "voice memo 14.m4a", "Users/sam/Music/Memos", 2202009, "audio", "poor", false),
        lostFile(10, "notes.txt", "Users/sam/Desktop", 2048, "other", "good", false),
        lostFile(11, "IMG_2088.JPG", "Users/sam/Pictures/2025", 4404019, "photo", "poor", false),
        lostFile(12, "Invoice 0441.pdf", "Users/sam/Downloads", 96256, "document", "partial", false)};
    // The deep entries go after the twelve ordinary ones, so a full deep search gives 15 files and
    // a search stopped early loses the deep ones first.
    if (deep) {
        items.append(lostFile(13, "file0042.jpg", "", 1048576, "photo", "poor", true));
        items.append(lostFile(14, "file0043.jpg", "", 2097152, "photo", "good", true));
        items.append(lostFile(15, "file0107.mp4", "", 157286400, "video", "partial", true));
    }
    // A negative limit keeps the whole list. A limit of 6 keeps ids 1 to 6, and one above the list
    // size changes nothing.
    if (limit >= 0)
        while (items.size() > limit)
            items.removeLast();
    return items;
}

// count found files for a test, every kind and chance in turn, with names that can be searched for.
QJsonArray generatedFiles(int count)
{
    static const char *kinds[] = {"photo", "document", "video", "audio", "archive", "other"};
    static const char *chances[] = {"good", "partial", "poor"};
    // Runs parallel to kinds: both are read with the same index, so an entry added or moved in one
    // needs the same change in the other, and the modulus below has to match their length.
    static const char *names[] = {"IMG_%1.JPG", "Report %1.docx", "Clip %1.mov", "Song %1.mp3", "Backup %1.zip",
                                  "data %1.bin"};
    QJsonArray items;
    // A count of zero or less gives an empty list. The values depend on the index alone, so the
    // same count gives the same files on each call.
    for (int i = 0; i < count; ++i) {
        const int k = i % 6;
        // The number is padded with zeros to five digits. For i = 7, k is 1 and the name is
        // "Report 00008.docx"; from 100000 on the numbers simply get longer.
        const QString name = QString::fromLatin1(names[k]).arg(i + 1, 5, 10, QLatin1Char('0'));
        // The chance moves on after each full turn of the six kinds, so 18 files in a row cover
        // every pairing of kind and chance. For i = 7 this gives id 8, "Folder 7", 8192 bytes, a
        // document with a "partial" chance. The time starts from a fixed base, not from now, which
        // keeps the list repeatable.
        QJsonObject f{{QStringLiteral("id"), i + 1},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("folder"), QStringLiteral("Users/sam/Folder %1").arg(i % 40)},
                      {QStringLiteral("size"), double(1024 * (i % 997 + 1))},
                      {QStringLiteral("kind"), QLatin1String(kinds[k])},
                      {QStringLiteral("chance"), QLatin1String(chances[(i / 6) % 3])},
                      {QStringLiteral("modified"), 1.7e9 + i * 60.0}};
        items.append(f);
    }
    return items;
}

std::shared_ptr<RecoveryState> fixture()
{
    auto s = std::make_shared<RecoveryState>();
    // The id is the mount path, and it is what requests send back as "drive" and what the usb
    // table uses as its key.
    s->drives << drive("/", "Macintosh HD", "APFS", 494384795648LL, true)
              << drive("/Volumes/SANDISK", "SANDISK", "ExFAT", 32015679488LL, false)
              << drive("/Volumes/KINGSTON", "KINGSTON", "MS-DOS (FAT32)", 15502147584LL, false)
              << drive("/Volumes/CAMERA", "CAMERA", "ExFAT", 63864569856LL, false, "SD card");
    // Drives without an entry, here KINGSTON and the main disk, count as "clean" because the
    // routes look them up with that default.
    s->usb.insert(QStringLiteral("/Volumes/SANDISK"), QStringLiteral("infected"));
    s->usb.insert(QStringLiteral("/Volumes/CAMERA"), QStringLiteral("hidden"));
    // Puts in a fresh job for each name, so that asking about or cancelling a job that was never
    // started finds an entry.
    for (const char *name : {"scan", "restore", "repair", "versions", "versions-restore"})
        s->jobs.insert(QLatin1String(name), Job{});
    return s;
}

// Tries the name, then the label, and falls back to the id. The fallbacks matter because a test
// can replace the drives with objects that lack these keys; an id that is not listed is also
// returned as it is.
QString driveName(const RecoveryState &s, const QString &id)
{
    const qsizetype i = indexOf(s.drives, QStringLiteral("drive"), id);
    if (i < 0)
        return id;
    const QJsonObject &d = s.drives.at(i);
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("label")})
        if (!d.value(key).toString().isEmpty())
            return d.value(key).toString();
    return id;
}

// Works on a copy of the job's document and adds progress fields while the job runs. They are
// computed from the step and not stored, so they cannot overwrite the final values that onDone
// writes into job.extra.
QJsonObject jobDocument(const QString &name, const Job &job)
{
    QJsonObject doc = job.document();
    if (job.state == QLatin1String("running")) {
        // The first step waits for the administrator password.
        if (name == QLatin1String("scan")) {
            // Three files per step: step 2 shows 6. The cancel route uses the same factor when it
            // decides how many files to keep.
            doc.insert(QStringLiteral("found"), job.step * 3);
            // Hides the stored "quick" or "deep" in this answer only. job.extra keeps the real
            // phase, which the cancel route needs to read later.
            if (job.step == 0)
                doc.insert(QStringLiteral("phase"), QStringLiteral("starting"));
        }
        if (name == QLatin1String("versions")) {
            // Step 0 is "starting", step 1 "snapshots", and from step 2 on it is "comparing".
            doc.insert(QStringLiteral("phase"), job.step == 0  ? QStringLiteral("starting")
                                                : job.step < 2 ? QStringLiteral("snapshots")
                                                               : QStringLiteral("comparing"));
            // Whole-number division, so the count rises on every second step: steps 2 and 3 show
            // 1, steps 4 and 5 show 2.
            doc.insert(QStringLiteral("found"), job.step / 2);
        }
        if (name == QLatin1String("restore") || name == QLatin1String("versions-restore"))
            doc.insert(QStringLiteral("found"), job.step);
    }
    return doc;
}

// The ids of a restore: every one a JSON integer that names a found item.
std::optional<QList<int>> restoreIds(const QJsonValue &value, const QJsonArray &known)
{
    // An empty list is refused like a missing one, so a restore has at least one file.
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    QList<int> ids;
    for (const QJsonValue &v : value.toArray()) {
        const double d = v.toDouble(-1);
        // Text such as "3" fails isDouble(). A fraction fails the round trip: 2.5 becomes 2, which
        // is not equal to it. JSON does not tell 2 from 2.0, so both pass.
        if (!v.isDouble() || d != double(int(d)))
            return std::nullopt;
        bool found = false;
        // Looks through the whole list of known items for this id. One id that is not there
        // refuses the whole request instead of being skipped.
        for (const QJsonValue &item : known)
            found = found || item.toObject().value(QStringLiteral("id")).toInt() == int(d);
        if (!found)
            return std::nullopt;
        ids << int(d);
    }
    return ids;
}

// Serves both restore routes; they differ in the job they use and the list they accept ids from.
// Ids, folder and running job are checked before anything is changed, so a refused request leaves
// the job as it was.
Reply startRestore(RecoveryState &s, const QString &jobName, const Request &r, const QJsonArray &known)
{
    const QJsonObject body = r.json();
    const auto ids = restoreIds(body.value(QStringLiteral("ids")), known);
    if (!ids)
        return badRequest(QStringLiteral("Choose files that were found."));
    const QString dest = body.value(QStringLiteral("dest")).toString();
    // The target has to be an absolute path. A missing or non-text value reads as an empty string
    // and is refused here too.
    if (!dest.startsWith(QLatin1Char('/')))
        return badRequest(QStringLiteral("Choose a folder to restore to."));
    // The name has to be one of those put in by fixture(). The reference stays valid because
    // nothing below adds an entry to the table.
    Job &job = s.jobs[jobName];
    // Each restore has a job of its own, so a running file restore does not block a restore of
    // earlier versions.
    if (job.state == QLatin1String("running"))
        return Reply::error(409, QStringLiteral("A restore is already running."));
    qint64 bytes = 0;
    // Goes through the known items, as the sizes are stored there. Ids 1 and 10 of a search give
    // 48128 + 2048 = 50176 bytes.
    for (const QJsonValue &item : known)
        if (ids->contains(item.toObject().value(QStringLiteral("id")).toInt()))
            bytes += item.toObject().value(QStringLiteral("size")).toInteger();
    // Two steps more than there are ids, so even a single file takes three steps and the running
    // state can be seen.
    job.start(int(ids->size()) + 2, {{QStringLiteral("folder"), dest}});
    // Drops a document set by a test, which would otherwise hide the job just started.
    s.scripted.remove(jobName);
    const int count = int(ids->size());
    // Takes plain numbers by value. The callback runs on a later tick, when a new search may
    // already have replaced the list that known refers to.
    job.onDone = [count, bytes](Job &done) {
        done.extra.insert(QStringLiteral("restored"), count);
        done.extra.insert(QStringLiteral("bytes"), bytes);
        done.extra.insert(QStringLiteral("damaged"), QJsonArray{});
        done.extra.insert(QStringLiteral("failed"), QJsonArray{});
    };
    return Reply::json(job.document());
}
} // namespace

// The handlers and the tick callback hold the shared pointer, which keeps the state alive after
// this function returns.
void installRecoveryRoutes(Engine &engine)
{
    auto s = fixture();
    engine.onTick([s] {
        // Advancing a job can run its onDone callback in the middle of this loop. The callbacks
        // set here write to the result lists and to the job itself; one that added or removed a
        // job would break the iterator.
        for (auto it = s->jobs.begin(); it != s->jobs.end(); ++it)
            it.value().advance();
    });

    engine.route("GET", QStringLiteral("/recovery/drives"),
                 [s](const Request &) { return Reply::json(arrayOf(s->drives)); });
    engine.route("GET", QStringLiteral("/recovery/scan/items"), [s](const Request &) {
        // The drive may be unset or no longer listed; the index is then negative and the file
        // system falls back to null.
        const qsizetype i = indexOf(s->drives, QStringLiteral("drive"), s->itemsDrive);
        QJsonValue fs = i < 0 ? QJsonValue(QJsonValue::Null) : s->drives.at(i).value(QStringLiteral("fs"));
        // The order is the null flag, then the text set by a test, then the drive's own value.
        // With nothing set, items of SANDISK answer "ExFAT".
        if (s->itemsFsNull)
            fs = QJsonValue(QJsonValue::Null);
        else if (!s->itemsFs.isEmpty())
            fs = s->itemsFs;
        return Reply::json(QJsonObject{
            {QStringLiteral("items"), s->items}, {QStringLiteral("drive"), s->itemsDrive}, {QStringLiteral("fs"), fs}});
    });
    engine.route("GET", QStringLiteral("/recovery/versions/items"), [s](const Request &) {
        // Without a backup disk there are no snapshots to report, whatever number is stored.
        return Reply::json(QJsonObject{{QStringLiteral("items"), s->versions},
                                       {QStringLiteral("folder"), s->versionsFolder},
                                       {QStringLiteral("snapshots"), s->timeMachine ? s->snapshots : 0}});
    });
    engine.route("GET", QStringLiteral("/recovery/{job}"), [s](const Request &r) {
        const QString name = r.args.at(0);
        if (!s->jobs.contains(name))
            return notFound(QStringLiteral("Unknown job: ") + name);
        // Checked before the real job, so a scripted document hides it completely. It goes out
        // untouched, without the progress fields or the "configured" flag added below.
        if (s->scripted.contains(name))
            return Reply::json(s->scripted.value(name));
        QJsonObject doc = jobDocument(name, s->jobs.value(name));
        // Tells a search that found nothing apart from one that had no backup disk to look at.
        if (name == QLatin1String("versions"))
            doc.insert(QStringLiteral("configured"), s->timeMachine);
        return Reply::json(doc);
    });
    engine.route("POST", QStringLiteral("/recovery/{job}/cancel"), [s](const Request &r) {
        const QString name = r.args.at(0);
        if (!s->jobs.contains(name))
            return notFound(QStringLiteral("Unknown job: ") + name);
        if (s->scripted.contains(name)) {
            // A reference into the table, so the change is kept and later requests also see
            // "cancelled". A scripted state other than "running" is left as it is. The real job
            // behind the script is not touched on this path.
            QJsonObject &doc = s->scripted[name];
            if (doc.value(QStringLiteral("state")).toString() == QLatin1String("running"))
                doc.insert(QStringLiteral("state"), QStringLiteral("cancelled"));
            return ok({{QStringLiteral("state"), doc.value(QStringLiteral("state"))}});
        }
        Job &job = s->jobs[name];
        // Read before cancel(), since the state afterwards no longer tells whether there was a
        // running search to keep results from.
        const bool wasRunning = job.state == QLatin1String("running");
        job.cancel();
        // A search stopped early keeps what it found so far.
        if (wasRunning && name == QLatin1String("scan")) {
            const bool deep = job.extra.value(QStringLiteral("phase")).toString() == QLatin1String("deep");
            // Keeps three files per step done and at least one, so a search stopped at step 0
            // still gives one file. Stopped at step 2 it keeps six; a deep one reaches its extra
            // files only at step 5, where the limit is 15.
            s->items = foundFiles(deep, std::max(1, job.step * 3));
            // Takes the length of the list actually kept, because three per step can be more than
            // there are files: a quick search at step 5 asks for 15 and has 12.
            job.extra.insert(QStringLiteral("found"), int(s->items.size()));
        }
        return ok({{QStringLiteral("state"), job.state}});
    });

    engine.route("POST", QStringLiteral("/recovery/scan"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const QString id = body.value(QStringLiteral("drive")).toString();
        // Checked against the current list, which a test can replace, so a drive from the fixture
        // can be refused here later.
        if (indexOf(s->drives, QStringLiteral("drive"), id) < 0)
            return notFound(QStringLiteral("That drive is not connected."));
        const bool deep = body.value(QStringLiteral("deep")).toBool();
        Job &job = s->jobs[QStringLiteral("scan")];
        // A deep search takes twice as many steps as a quick one. The phase stored here is what
        // the cancel route reads to rebuild the right list.
        job.start(deep ? 16 : 8,
                  {{QStringLiteral("drive"), id},
                   {QStringLiteral("name"), driveName(*s, id)},
                   {QStringLiteral("phase"), deep ? QStringLiteral("deep") : QStringLiteral("quick")}});
        // A shared pointer in here would make the state own itself through its job table and never
        // be freed. The id and the deep flag are copied because the request is over by the time
        // this runs.
        job.onDone = [s = s.get(), id, deep](Job &done) { // the job lives in s: no owning capture
            // No limit at the normal end: 12 files for a quick search, 15 for a deep one.
            s->items = foundFiles(deep, -1);
            // Set again because the items hook can have changed the drive while the search was
            // running.
            s->itemsDrive = id;
            done.extra.insert(QStringLiteral("found"), int(s->items.size()));
        };
        s->scripted.remove(QStringLiteral("scan"));
        // Empties the list at once, so while the search runs the items answer does not show the
        // last result and a restore finds no old ids to accept.
        s->items = QJsonArray{};
        s->itemsDrive = id;
        return Reply::json(jobDocument(QStringLiteral("scan"), job));
    });
    // Passes the current search result as the list of valid ids, so a restore before the first
    // search is refused.
    engine.route("POST", QStringLiteral("/recovery/restore"),
                 [s](const Request &r) { return startRestore(*s, QStringLiteral("restore"), r, s->items); });

    engine.route("POST", QStringLiteral("/recovery/versions"), [s](const Request &r) {
        const QString folder = r.json().value(QStringLiteral("folder")).toString();
        // Any non-empty text will do; unlike a restore target, the folder need not start with "/".
        if (folder.isEmpty())
            return badRequest(QStringLiteral("Choose a folder."));
        Job &job = s->jobs[QStringLiteral("versions")];
        job.start(6, {{QStringLiteral("folder"), folder}, {QStringLiteral("snapshots"), s->snapshots}});
        s->scripted.remove(QStringLiteral("versions"));
        // The old result goes at the start, so it cannot be restored from or shown under the new
        // folder name.
        s->versions = QJsonArray{};
        s->versionsFolder = folder;
        job.onDone = [s = s.get(), folder](Job &done) { // the job lives in s: no owning capture
            // Read when the job ends, not when it starts, so enabling the backup or changing the
            // flag while the search runs still counts.
            if (!s->timeMachine) {
                s->versions = QJsonArray{};
                done.extra.insert(QStringLiteral("found"), 0);
                return;
            }
            // Folders are given without their leading "/".
            const QString rel = folder.startsWith(QLatin1Char('/')) ? folder.mid(1) : folder;
            const double day = 86400;
            const double now = double(QDateTime::currentSecsSinceEpoch());
            // The ids have to differ from each other, since a restore picks its files by them. The
            // snapshot times are counted back from the end of the job and are not in order of age:
            // 2, 5, 1 and 9 days.
            s->versions =
                QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                       {QStringLiteral("name"), QStringLiteral("Thesis draft.docx")},
                                       {QStringLiteral("folder"), rel},
                                       {QStringLiteral("snapshot"), now - 2 * day},
                                       {QStringLiteral("status"), QStringLiteral("changed")},
                                       {QStringLiteral("size"), 1253376}},
                           QJsonObject{{QStringLiteral("id"), 2},
                                       {QStringLiteral("name"), QStringLiteral("notes.txt")},
                                       {QStringLiteral("folder"), rel},
                                       {QStringLiteral("snapshot"), now - 5 * day},
                                       {QStringLiteral("status"), QStringLiteral("deleted")},
                                       {QStringLiteral("size"), 2048}},
                           QJsonObject{{QStringLiteral("id"), 3},
                                       {QStringLiteral("name"), QStringLiteral("Budget 2026.xlsx")},
                                       {QStringLiteral("folder"), rel},
                                       {QStringLiteral("snapshot"), now - 1 * day},
                                       {QStringLiteral("status"), QStringLiteral("changed")},
                                       {QStringLiteral("size"), 48128}},
                           QJsonObject{{QStringLiteral("id"), 4},
                                       {QStringLiteral("name"), QStringLiteral("Wedding photos.zip")},
                                       {QStringLiteral("folder"), rel},
                                       {QStringLiteral("snapshot"), now - 9 * day},
                                       {QStringLiteral("status"), QStringLiteral("deleted")},
                                       {QStringLiteral("size"), 412090368}}};
            done.extra.insert(QStringLiteral("found"), int(s->versions.size()));
        };
        return Reply::json(jobDocument(QStringLiteral("versions"), job));
    });
    engine.route("POST", QStringLiteral("/recovery/versions/restore"), [s](const Request &r) {
        // The ids of versions and of found files both start at 1, so the list passed here decides
        // which file an id means.
        return startRestore(*s, QStringLiteral("versions-restore"), r, s->versions);
    });
    engine.route("POST", QStringLiteral("/recovery/versions/enable"), [s](const Request &) {
        // Sets the flag and nothing more; a versions search that ended without a backup disk has
        // to be started again to find something.
        s->timeMachine = true;
        return ok({{QStringLiteral("configured"), true}});
    });

    engine.route("POST", QStringLiteral("/recovery/repair"), [s](const Request &r) {
        const QString id = r.json().value(QStringLiteral("drive")).toString();
        if (indexOf(s->drives, QStringLiteral("drive"), id) < 0)
            return notFound(QStringLiteral("That drive is not connected."));
        Job &job = s->jobs[QStringLiteral("repair")];
        // Checked before start(), so a second request cannot reset a check that is under way.
        if (job.state == QLatin1String("running"))
            return Reply::error(409, QStringLiteral("A drive check is already running."));
        // About four seconds at the usual pace.
        const QString name = driveName(*s, id);
        job.start(16, {{QStringLiteral("drive"), id}, {QStringLiteral("name"), name}});
        // The outcome is "ok" for whichever drive is checked. The name is copied, so the log keeps
        // the name the drive had at the start even if the list is replaced meanwhile.
        job.onDone = [name](Job &done) {
            done.extra.insert(QStringLiteral("outcome"), QStringLiteral("ok"));
            done.extra.insert(QStringLiteral("summary"), QStringLiteral("appears to be OK."));
            done.extra.insert(QStringLiteral("log"),
                              QJsonArray{QStringLiteral("Started file system verification on ") + name,
                                         QStringLiteral("Checking file system and repairing if necessary."),
                                         QStringLiteral("Checking the container superblock."),
                                         QStringLiteral("Checking the object map."),
                                         QStringLiteral("Checking the catalog file."),
                                         QStringLiteral("The volume ") + name +
                                             QStringLiteral(" appears to be OK."),
                                         QStringLiteral("File system check exit code is 0.")});
        };
        return Reply::json(jobDocument(QStringLiteral("repair"), job));
    });

    engine.route("POST", QStringLiteral("/recovery/usb-virus/check"), [s](const Request &r) {
        const QString id = r.json().value(QStringLiteral("drive")).toString();
        if (indexOf(s->drives, QStringLiteral("drive"), id) < 0)
            return notFound(QStringLiteral("That drive is not connected."));
        // Looking changes nothing, so a repeated check gives the same answer until the drive is
        // fixed or a test sets another state.
        return Reply::json(usbFindings(id, s->usb.value(id, QStringLiteral("clean"))));
    });
    // Cleaning is only pretended: the drive reads as clean afterwards, nothing on the host changes.
    engine.route("POST", QStringLiteral("/recovery/usb-virus/fix"), [s](const Request &r) {
        const QString id = r.json().value(QStringLiteral("drive")).toString();
        if (indexOf(s->drives, QStringLiteral("drive"), id) < 0)
            return notFound(QStringLiteral("That drive is not connected."));
        // Taken before the state becomes "clean" on the next line, because the answer counts what
        // was there. SANDISK gives 2 unhidden, 1 quarantined and 2 shortcuts removed, CAMERA gives
        // 3, 0 and 0; a second fix gives zeros.
        const QJsonObject found = usbFindings(id, s->usb.value(id, QStringLiteral("clean")));
        s->usb.insert(id, QStringLiteral("clean"));
        return Reply::json(
            QJsonObject{{QStringLiteral("unhidden"), found.value(QStringLiteral("hidden")).toArray().size()},
                        {QStringLiteral("quarantined"), found.value(QStringLiteral("payloads")).toArray().size()},
                        {QStringLiteral("shortcuts_removed"), found.value(QStringLiteral("shortcuts")).toArray().size()},
                        {QStringLiteral("failed"), QJsonArray{}}});
    });
    // Test hook: the drives the engine lists from now on, and optionally what the USB check finds on them
    // ({"drives": [...], "usb": {"<drive>": "clean" | "hidden" | "infected"}}).
    engine.route("PUT", QStringLiteral("/standin/recovery/drives"), [s](const Request &r) {
        const QJsonObject body = r.json();
        // Tested before the list is cleared, so a bad request leaves the drives as they were. An
        // empty list is accepted and stands for no drives at all.
        if (!body.value(QStringLiteral("drives")).isArray())
            return badRequest(QStringLiteral("Send the drives as a list."));
        s->drives.clear();
        for (const QJsonValue &d : body.value(QStringLiteral("drives")).toArray())
            if (d.isObject())
                s->drives.append(d.toObject());
        const QJsonObject usb = body.value(QStringLiteral("usb")).toObject();
        // Merged into the table, while the drives are replaced: states of drives not named here
        // remain and apply again if such a drive comes back.
        for (auto it = usb.begin(); it != usb.end(); ++it)
            s->usb.insert(it.key(), it.value().toString());
        return ok({{QStringLiteral("drives"), arrayOf(s->drives)}});
    });
    // Test hook: a job document answered as it stands from now on (it does not advance; a stop turns "running"
    // into "cancelled"), until the job is started again. An empty body ends the script.
    engine.route("PUT", QStringLiteral("/standin/recovery/jobs/{job}"), [s](const Request &r) {
        const QString name = r.args.at(0);
        if (!s->jobs.contains(name))
            return notFound(QStringLiteral("Unknown job: ") + name);
        const QJsonObject doc = r.json();
        // Removing the script brings the real job back into view as it is now; its ticks went on
        // behind the script.
        if (doc.isEmpty())
            s->scripted.remove(name);
        else
            s->scripted.insert(name, doc);
        return ok();
    });
    // Test hook: what the items answers hold. For "scan": {"items": [...]} or {"generate": n}, with optional
    // "drive" and "fs" (null: the file list could not be read); for "versions": {"items", "folder",
    // "snapshots"}. Also {"time_machine": false} for "versions": no backup disk set up.
    engine.route("PUT", QStringLiteral("/standin/recovery/items/{job}"), [s](const Request &r) {
        const QString name = r.args.at(0);
        const QJsonObject body = r.json();
        if (name == QLatin1String("scan")) {
            // "generate" wins if both keys are sent. With neither, the list becomes empty.
            s->items = body.contains(QStringLiteral("generate"))
                           ? generatedFiles(body.value(QStringLiteral("generate")).toInt())
                           : body.value(QStringLiteral("items")).toArray();
            if (body.contains(QStringLiteral("drive")))
                s->itemsDrive = body.value(QStringLiteral("drive")).toString();
            // An explicit null differs from a missing key: null sets the flag, while a missing key
            // leaves it false so that the drive's own value is used.
            s->itemsFsNull = body.contains(QStringLiteral("fs")) && body.value(QStringLiteral("fs")).isNull();
            // Assigned even when the key is missing, which clears a text set by an earlier call.
            s->itemsFs = body.value(QStringLiteral("fs")).toString();
            return ok({{QStringLiteral("count"), s->items.size()}});
        }
        if (name == QLatin1String("versions")) {
            // Replaced on every call, so a body with just "time_machine" also empties the list.
            // The keys below change their value only when they are sent.
            s->versions = body.value(QStringLiteral("items")).toArray();
            if (body.contains(QStringLiteral("folder")))
                s->versionsFolder = body.value(QStringLiteral("folder")).toString();
            if (body.contains(QStringLiteral("snapshots")))
                s->snapshots = body.value(QStringLiteral("snapshots")).toInt();
            if (body.contains(QStringLiteral("time_machine")))
                s->timeMachine = body.value(QStringLiteral("time_machine")).toBool();
            return ok({{QStringLiteral("count"), s->versions.size()}});
        }
        return notFound(QStringLiteral("Unknown list: ") + name);
    });
    engine.route("POST", QStringLiteral("/recovery/file-repair"), [](const Request &r) {
        const QString path = r.json().value(QStringLiteral("path")).toString();
        // Needs an absolute path, which also guarantees that the search for the last slash below
        // finds one.
        if (!path.startsWith(QLatin1Char('/')))
            return badRequest(QStringLiteral("Choose a file to repair."));
        // "report.docx" gives "report (repaired).docx" beside it; nothing is written.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // The dot has to be inside the file name and not its first character. "/tmp/report.docx"
        // has its slash at 4 and its dot at 11 and is split there. In "/a.b/file" the dot belongs
        // to the folder, and in "/a/.zshrc" it starts the name, so both get the suffix at the end.
        // With two dots the last one counts: "x.tar.gz" becomes "x.tar (repaired).gz".
        const QString output = dot > slash + 1 ? path.left(dot) + QStringLiteral(" (repaired)") + path.mid(dot)
                                               : path + QStringLiteral(" (repaired)");
        return Reply::json(QJsonObject{
            {QStringLiteral("output"), output},
            {QStringLiteral("note"), QStringLiteral("A repaired copy was saved next to the original.")}});
    });
}

} // namespace standin
