// Clean-up: the big and duplicate file finder, moving to the Trash, shredding, the installed programs, their
// leftovers and the preinstalled apps. Everything is bookkeeping in memory: no file is looked at, moved,
// overwritten or removed, no program is uninstalled and no page is opened.

#include "standin_engine.h"
#include "standin_util.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <memory>

namespace standin {

namespace {
using namespace util;

// A search takes this many ticks of the engine's clock (a few seconds at the usual pace).
constexpr int kSearchSteps = 16;

// job holds the run and what it last reported; found is the supply a new run copies from. Removing
// a file has to touch both, which dropFound does.
struct Search
{
    Job job;
    QJsonArray found; // what the search finds when it ends
};

// One instance is shared by the tick and the routes below, so an uninstall or a shredding made
// through one route shows in the later answers of another.
struct CleanupState
{
    Search large;
    Search duplicates;
    QList<QJsonObject> programs;
    QList<QJsonObject> bloatware;
    QHash<QString, QJsonArray> leftovers; // per program id; the usual pair when absent
    QSet<QString> refused;                // paths the shredder refuses
    QSet<QString> failing;                // paths the shredder fails on
    int searchSteps = kSearchSteps;
};

// Ages are counted back from now at 86400 seconds a day, so 90 days is 7776000 seconds ago. The
// fixture is built when the routes are installed, and its ages count from then.
qint64 secondsAgo(qint64 days)
{
    return QDateTime::currentSecsSinceEpoch() - days * 86400;
}

QJsonObject bigFile(const char *path, qint64 bytes, qint64 days)
{
    return QJsonObject{{QStringLiteral("path"), QLatin1String(path)},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("modified"), secondsAgo(days)}};
}

QJsonArray largeFiles()
{
    return QJsonArray{bigFile("/Users/sam/Downloads/ubuntu-24.04-desktop.iso", 6012954214LL, 90),
                      bigFile("/Users/sam/Movies/holiday_2025.mov", 4294967296LL, 200),
                      bigFile("/Users/sam/Documents/Archive/photos_backup.zip", 1288490188LL, 400),
                      bigFile("/Users/sam/Library/Containers/VirtualBox/win11.vdi", 21474836480LL, 30),
                      bigFile("/Users/sam/Music/Live at the Roundhouse (FLAC).zip", 734003200LL, 610)};
}

QJsonObject copy(const char *path, qint64 days)
{
    return QJsonObject{{QStringLiteral("path"), QLatin1String(path)},
                       {QStringLiteral("modified"), secondsAgo(days)}};
}

// One copy is worth keeping, so the others are the waste: three files of 3145728 bytes waste
// 6291456. The list must not be empty, or the result turns negative.
QJsonObject copies(QJsonArray files, qint64 bytes)
{
    const qint64 wasted = bytes * (files.size() - 1);
    return QJsonObject{{QStringLiteral("files"), files},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("wasted"), wasted}};
}

QJsonArray duplicateSets()
{
    return QJsonArray{copies(QJsonArray{copy("/Users/sam/Pictures/IMG_2041.HEIC", 300),
                                        copy("/Users/sam/Desktop/IMG_2041.HEIC", 20),
                                        copy("/Users/sam/Downloads/IMG_2041 (1).HEIC", 19)},
                             3145728),
                      copies(QJsonArray{copy("/Users/sam/Documents/Tax 2025.pdf", 250),
                                        copy("/Users/sam/Downloads/Tax 2025.pdf", 249)},
                             884736),
                      copies(QJsonArray{copy("/Users/sam/Movies/Wedding edit v3.mp4", 500),
                                        copy("/Users/sam/Desktop/Old Mac/Wedding edit v3.mp4", 120)},
                             1932735283LL)};
}

// A negative days means the install date is unknown: the key is then left out instead of holding a
// false date.
QJsonObject program(const char *id, const char *name, const char *publisher, qint64 bytes, qint64 days)
{
    QJsonObject p{{QStringLiteral("id"), QLatin1String(id)},
                  {QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("publisher"), QLatin1String(publisher)},
                  {QStringLiteral("bytes"), bytes},
                  {QStringLiteral("trialware"), false}};
    if (days >= 0)
        p.insert(QStringLiteral("installed"),
                 QDateTime::fromSecsSinceEpoch(secondsAgo(days)).date().toString(Qt::ISODate));
    return p;
}

// Between them the entries show the cases a client has to handle: an unwanted program with a
// reason, trial versions, removal that needs the vendor's page, and a last one with no publisher,
// size or date.
QList<QJsonObject> programs()
{
    QJsonObject keeper = program("com.mackeeper.MacKeeper", "MacKeeper", "Kromtech", 157286400, 40);
    keeper.insert(QStringLiteral("pup"), QStringLiteral("nags you to buy a cleaner you do not need"));
    keeper.insert(
        QStringLiteral("protected_removal"),
        QJsonObject{{QStringLiteral("vendor"), QStringLiteral("Kromtech")},
                    {QStringLiteral("url"), QStringLiteral("https://support.kromtech.example/remove")}});
    QJsonObject office = program("com.vendor.officetrial", "Office Suite Trial", "PC Maker", 943718400, 700);
    office.insert(QStringLiteral("trialware"), true);
    QJsonObject avTrial =
        program("com.vendor.guardtrial", "Guard Antivirus Trial", "Guard Labs", 367001600, 700);
    avTrial.insert(QStringLiteral("trialware"), true);
    avTrial.insert(
        QStringLiteral("protected_removal"),
        QJsonObject{{QStringLiteral("vendor"), QStringLiteral("Guard Labs")},
                    {QStringLiteral("url"), QStringLiteral("https://guardlabs.example/tools/remover")}});
    return {program("com.spotify.client", "Spotify", "Spotify AB", 412090368, 120),
            keeper,
            program("org.videolan.vlc", "VLC", "VideoLAN", 188743680, 300),
            office,
            program("com.microsoft.VSCode", "Visual Studio Code", "Microsoft Corporation", 633339904, 15),
            program("org.mozilla.firefox", "Firefox", "Mozilla", 398458880, 60),
            avTrial,
            program("com.getdropbox.dropbox", "Dropbox", "Dropbox, Inc.", 524288000, 410),
            program("org.gimp.gimp", "GIMP", "The GIMP Team", 1073741824, 90),
            program("com.tinyspeck.slackmacgap", "Slack", "Slack Technologies", 566231040, 33),
            program("com.blender.blender", "Blender", "Blender Foundation", 1395864371, 5),
            program("com.example.oldtool", "Old Tool", "", 0, -1)};
}

// Returns a pointer into the shared state, so the routes change the search itself. An unknown mode
// gives null, which both finder routes turn into a 404.
Search *searchOf(CleanupState &s, const QString &mode)
{
    if (mode == QLatin1String("large"))
        return &s.large;
    if (mode == QLatin1String("duplicates"))
        return &s.duplicates;
    return nullptr;
}

QJsonObject searchDocument(const Job &job)
{
    QJsonObject doc = job.document();
    // Invented progress while a search runs: step 3 gives 7330. With the usual 16 steps the figure
    // does not pass 38530, which is under the 48211 reported at the end.
    if (job.state == QLatin1String("running"))
        doc.insert(QStringLiteral("scanned"), 2400 * job.step + 130);
    return doc;
}

void startSearch(Search &search, int steps)
{
    search.job.start(steps);
    // The list is copied into the callback when the search starts. The callback puts that copy and
    // the final count in extra, where document readers and dropFound look for them.
    search.job.onDone = [found = search.found](Job &job) {
        job.extra.insert(QStringLiteral("result"), found);
        job.extra.insert(QStringLiteral("scanned"), 48211);
    };
}

// Takes the named files out of what the searches found (and will find); returns the bytes they held.
qint64 dropFound(CleanupState &s, const QSet<QString> &paths)
{
    qint64 freed = 0;
    // count is true for the reported results and false for the found lists: the same file can sit
    // in both, and adding its size twice would double the freed bytes.
    const auto dropLarge = [&](const QJsonArray &in, bool count) {
        QJsonArray out;
        for (const QJsonValue &v : in) {
            if (paths.contains(v.toObject().value(QStringLiteral("path")).toString())) {
                // toInteger and not toInt, which gives 0 for sizes beyond 32 bits such as
                // 6012954214.
                if (count)
                    freed += v.toObject().value(QStringLiteral("bytes")).toInteger();
            } else {
                out.append(v);
            }
        }
        return out;
    };
    const auto dropCopies = [&](const QJsonArray &in, bool count) {
        QJsonArray out;
        for (const QJsonValue &v : in) {
            QJsonObject set = v.toObject();
            const qint64 size = set.value(QStringLiteral("bytes")).toInteger();
            QJsonArray files;
            for (const QJsonValue &f : set.value(QStringLiteral("files")).toArray()) {
                if (paths.contains(f.toObject().value(QStringLiteral("path")).toString())) {
                    if (count)
                        freed += size;
                } else {
                    files.append(f);
                }
            }
            // A single file is no duplicate, so a set needs two to stay. From three copies with
            // 6291456 bytes wasted, removing one leaves 3145728 wasted; removing two drops the
            // set, although its last file is still there.
            if (files.size() > 1) {
                set.insert(QStringLiteral("files"), files);
                set.insert(QStringLiteral("wasted"), size * (files.size() - 1));
                out.append(set);
            }
        }
        return out;
    };
    const QString result = QStringLiteral("result");
    // Without this test, insert would add an empty result to a search that has not reported one.
    if (s.large.job.extra.contains(result))
        s.large.job.extra.insert(result, dropLarge(s.large.job.extra.value(result).toArray(), true));
    if (s.duplicates.job.extra.contains(result))
        s.duplicates.job.extra.insert(result,
                                      dropCopies(s.duplicates.job.extra.value(result).toArray(), true));
    // The supply is trimmed too, or the next search would find the removed files again.
    s.large.found = dropLarge(s.large.found, false);
    s.duplicates.found = dropCopies(s.duplicates.found, false);
    return freed;
}

// Used for a program with no list of its own in leftovers. The id becomes part of the paths:
// "org.gimp.gimp" gives "~/Library/Caches/org.gimp.gimp". The three entries add up to 32518144
// bytes.
QJsonArray usualLeftovers(const QString &id)
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("path"), QStringLiteral("~/Library/Application Support/") + id},
                    {QStringLiteral("bytes"), 24117248}},
        QJsonObject{{QStringLiteral("path"), QStringLiteral("~/Library/Caches/") + id},
                    {QStringLiteral("bytes"), 8388608}},
        QJsonObject{{QStringLiteral("path"),
                     QStringLiteral("~/Library/Preferences/") + id + QStringLiteral(".plist")},
                    {QStringLiteral("bytes"), 12288}}};
}

// Two preinstalled apps as a Windows engine would report them (tests and screens set them).
QJsonArray sampleBloatware()
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Candy Crush Saga")},
                    {QStringLiteral("package"), QStringLiteral("king.com.CandyCrushSaga")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Xbox Game Bar")},
                    {QStringLiteral("package"), QStringLiteral("Microsoft.XboxGamingOverlay")}}};
}

// Sets what the searches will find, not a result: until one has run or been seeded, there is
// nothing for dropFound to count.
std::shared_ptr<CleanupState> fixture()
{
    auto s = std::make_shared<CleanupState>();
    s->large.found = largeFiles();
    s->duplicates.found = duplicateSets();
    s->programs = programs();
    // Preinstalled apps are a Windows matter: this engine reports none unless told to.
    return s;
}

// Sets one search from a test's document: "state", and what it reports ("result", "scanned"); "steps" is how
// many ticks a running one still takes, "found" what it will find.
void seedSearch(Search &search, const QJsonObject &doc)
{
    // Comes first because startSearch copies found into its callback.
    if (doc.value(QStringLiteral("found")).isArray())
        search.found = doc.value(QStringLiteral("found")).toArray();
    // No state means idle, so a document with just "found" resets the search and changes what its
    // next run will report.
    const QString state = doc.value(QStringLiteral("state")).toString(QStringLiteral("idle"));
    if (state == QLatin1String("running")) {
        startSearch(search, doc.value(QStringLiteral("steps")).toInt(kSearchSteps));
        return;
    }
    // A fresh Job drops the step count, callback and extra of the earlier search, so none of it
    // mixes with the seeded state.
    search.job = Job{};
    search.job.state = state;
    // What is left after taking out the three keys that steer this function is kept as it stands.
    // A document with a "result" thus looks like a search that has reported, without waiting for a
    // tick.
    QJsonObject extra = doc;
    extra.remove(QStringLiteral("state"));
    extra.remove(QStringLiteral("found"));
    extra.remove(QStringLiteral("steps"));
    search.job.extra = extra;
}
} // namespace

// Builds one state and ties the routes to it. The callbacks hold the shared_ptr by value, so the
// state outlives this function and lasts as long as they do; a second call would build a state of
// its own.
void installCleanupRoutes(Engine &engine)
{
    auto s = fixture();
    engine.onTick([s] {
        s->large.job.advance();
        s->duplicates.job.advance();
    });

    // ---- File finder ----
    engine.route("GET", QStringLiteral("/speed/disk/{mode}"), [s](const Request &r) {
        Search *search = searchOf(*s, r.args.at(0));
        if (!search)
            return notFound(QStringLiteral("Unknown search: ") + r.args.at(0));
        return Reply::json(searchDocument(search->job));
    });
    engine.route("POST", QStringLiteral("/speed/disk/{mode}"), [s](const Request &r) {
        Search *search = searchOf(*s, r.args.at(0));
        if (!search)
            return notFound(QStringLiteral("Unknown search: ") + r.args.at(0));
        // Asking again during a run does not restart it, but answers with the present progress.
        // Otherwise a new run starts from the current found list.
        if (search->job.state != QLatin1String("running"))
            startSearch(*search, s->searchSteps);
        return Reply::json(searchDocument(search->job));
    });

    // ---- Trash and shredder ----
    engine.route("POST", QStringLiteral("/speed/recycle"), [s](const Request &r) {
        if (!r.json().value(QStringLiteral("paths")).isArray())
            return badRequest(QStringLiteral("The paths must be a list."));
        const QStringList paths = texts(r.json().value(QStringLiteral("paths")));
        const qint64 freed = dropFound(*s, QSet<QString>(paths.begin(), paths.end()));
        // moved counts the paths sent, while freed_bytes covers just those in a reported result.
        // Sending the Ubuntu image and an unknown path after a large search gives 2 and
        // 6012954214.
        return Reply::json(QJsonObject{{QStringLiteral("moved"), int(paths.size())},
                                       {QStringLiteral("freed_bytes"), freed}});
    });
    engine.route("POST", QStringLiteral("/shred"), [s](const Request &r) {
        if (!r.json().value(QStringLiteral("paths")).isArray())
            return badRequest(QStringLiteral("The paths must be a list."));
        QStringList shredded;
        QJsonArray refused;
        QJsonArray failed;
        // Each path lands in one of three lists, and refusal is tested first: "/System/in-use" is
        // refused, not failed.
        for (const QString &path : texts(r.json().value(QStringLiteral("paths")))) {
            // The engine refuses system places and anything that is not a full path, and leaves files that a
            // program holds open (here: any path that says "in-use", or one a test named) alone.
            if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/") ||
                path.startsWith(QLatin1String("/System")) || s->refused.contains(path))
                refused.append(path);
            else if (path.contains(QLatin1String("in-use")) || s->failing.contains(path))
                failed.append(path);
            else
                shredded << path;
        }
        // Just the shredded paths are taken out, so refused and failed files stay in the search
        // results.
        const qint64 bytes = dropFound(*s, QSet<QString>(shredded.begin(), shredded.end()));
        return Reply::json(QJsonObject{{QStringLiteral("shredded"), int(shredded.size())},
                                       {QStringLiteral("bytes"), bytes},
                                       {QStringLiteral("failed"), failed},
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
        // A repeated uninstall ends here, because the first one took the id out of the list. From
        // then on the leftovers route reports what stayed behind.
        if (i < 0)
            return notFound(QStringLiteral("That program is not installed."));
        s->programs.removeAt(i);
        return ok();
    });
    engine.route("GET", QStringLiteral("/speed/programs/leftovers"), [s](const Request &r) {
        const QString id = queryValue(r, QStringLiteral("id"));
        if (id.isEmpty())
            return badRequest(QStringLiteral("Name the program."));
        // While the program is installed the list stays empty and still_installed tells why. An id
        // that was never in the list is treated like an uninstalled one and gets the usual
        // leftovers.
        const bool installed = indexOf(s->programs, QStringLiteral("id"), id) >= 0;
        QJsonArray found;
        if (!installed)
            found = s->leftovers.contains(id) ? s->leftovers.value(id) : usualLeftovers(id);
        return Reply::json(QJsonObject{{QStringLiteral("still_installed"), installed},
                                       {QStringLiteral("leftovers"), found}});
    });
    engine.route("POST", QStringLiteral("/speed/programs/leftovers"), [s](const Request &r) {
        const QJsonObject body = r.json();
        if (!body.value(QStringLiteral("paths")).isArray())
            return badRequest(QStringLiteral("The paths must be a list."));
        const QString id = body.value(QStringLiteral("id")).toString();
        const QStringList paths = texts(body.value(QStringLiteral("paths")));
        // What was chosen is gone; the rest stays behind.
        QJsonArray left;
        // contains() tells an empty stored list from no list. After all leftovers have been moved
        // the stored list is empty and must stay so; going by emptiness would bring the usual ones
        // back.
        const QJsonArray had = s->leftovers.contains(id) ? s->leftovers.value(id) : usualLeftovers(id);
        for (const QJsonValue &v : had)
            if (!paths.contains(v.toObject().value(QStringLiteral("path")).toString()))
                left.append(v);
        // Stored even when the usual list was used, since this program's remainder now differs
        // from it. Moving the Caches folder, for example, leaves two entries of 24129536 bytes
        // together.
        s->leftovers.insert(id, left);
        return Reply::json(QJsonObject{{QStringLiteral("moved"), int(paths.size())}});
    });
    // The engine would open the page in the browser; the stand-in only says it did.
    engine.route("POST", QStringLiteral("/speed/programs/removal-tool"), [](const Request &r) {
        if (!r.json().value(QStringLiteral("url")).toString().startsWith(QLatin1String("https://")))
            return badRequest(QStringLiteral("Only secure removal pages can be opened."));
        return ok();
    });
    engine.route("POST", QStringLiteral("/speed/bloatware"), [s](const Request &r) {
        int removed = 0;
        for (const QString &package : texts(r.json().value(QStringLiteral("packages")))) {
            const qsizetype i = indexOf(s->bloatware, QStringLiteral("package"), package);
            // A package that is not in the list is passed over without an error, so removed may be
            // smaller than the number asked for.
            if (i >= 0) {
                s->bloatware.removeAt(i);
                ++removed;
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("removed"), removed}});
    });

    // ---- Stand-in only: tests and screen renders set the state ----
    // "programs" and "bloatware" replace the lists; "large" and "duplicates" set a search (see seedSearch);
    // "sample_bloatware" true sets two preinstalled apps; "leftovers" maps program ids to what their removal
    // leaves; "refused" and "failing" are paths the shredder will not or cannot shred; "search_steps" is how
    // long a new search runs.
    engine.route("PUT", QStringLiteral("/standin/cleanup"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const std::pair<const char *, QList<QJsonObject> *> lists[] = {{"programs", &s->programs},
                                                                       {"bloatware", &s->bloatware}};
        for (const auto &[key, list] : lists) {
            const QJsonValue value = body.value(QLatin1String(key));
            // A key that is absent or no array leaves its list as it is; an empty array clears it.
            if (!value.isArray())
                continue;
            list->clear();
            for (const QJsonValue &entry : value.toArray())
                list->append(entry.toObject());
        }
        if (body.value(QStringLiteral("large")).isObject())
            seedSearch(s->large, body.value(QStringLiteral("large")).toObject());
        if (body.value(QStringLiteral("duplicates")).isObject())
            seedSearch(s->duplicates, body.value(QStringLiteral("duplicates")).toObject());
        // Without the key this is an empty object and the loop does nothing. Given ids replace
        // their own entry; others keep theirs.
        const QJsonObject leftovers = body.value(QStringLiteral("leftovers")).toObject();
        for (auto it = leftovers.begin(); it != leftovers.end(); ++it)
            s->leftovers.insert(it.key(), it.value().toArray());
        // These add to the sets, so paths from an earlier call stay refused or failing.
        for (const QString &path : texts(body.value(QStringLiteral("refused"))))
            s->refused.insert(path);
        for (const QString &path : texts(body.value(QStringLiteral("failing"))))
            s->failing.insert(path);
        // Only the JSON value true counts, not 1 or "true". It is handled after "bloatware", so
        // the samples win when both are sent.
        if (body.value(QStringLiteral("sample_bloatware")) == QJsonValue(true)) {
            s->bloatware.clear();
            for (const QJsonValue &entry : sampleBloatware())
                s->bloatware.append(entry.toObject());
        }
        // At least 1, so 0 or a negative number becomes one step. It applies to searches started
        // by POST afterwards; a seeded running search takes its own "steps".
        if (body.value(QStringLiteral("search_steps")).isDouble())
            s->searchSteps = qMax(1, body.value(QStringLiteral("search_steps")).toInt());
        return ok();
    });
}

} // namespace standin
