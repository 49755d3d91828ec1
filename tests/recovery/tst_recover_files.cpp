// The deleted-files card against the stand-in engine over loopback HTTP: how often it asks, what it says in
// each phase of a search, its list (order, counts, the overwritten filter, the search), where a restore may
// go, the toasts of a restore, and a search that was stopped.

#include "../dashboard/card_test_kit.h"
#include "core/engine/status_controller.h"
#include "core/platform/volumes.h"
#include "features/recovery/earlier_versions_card.h"
#include "features/recovery/found_files_model.h"
#include "features/recovery/recover_files_card.h"
#include "features/recovery/recovery_page.h"
#include "kit/page/job_follower.h"
#include "kit/page/pick_list.h"
#include "kit/page/progress_line.h"
#include "kit/page/search_field.h"
#include "kit/page/tag_pill.h"
#include "kit/widgets/motion.h"

#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vantel;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// Stands in for the system's file and folder choosers. Both methods note the options and call done
// before they return, so a test sets answer first and recover() gets its folder without a dialog
// to click through.
class FakeFiles : public host::FileSelection
{
public:
    // What the next choice returns. An empty list plays the user who closes the chooser without
    // picking, as the end of restoreRequestFails does.
    QStringList answer;
    // The options of each request, oldest first. destinationRefusal reads the last one to check
    // the label on the confirm button.
    QList<Options> asked;
    void openFiles(QWidget *, const Options &options, bool, Done done) override
    {
        asked << options;
        done(answer);
    }
    void chooseFolder(QWidget *, const Options &options, Done done) override
    {
        asked << options;
        done(answer);
    }
};

// A client that can also script the stand-in.
struct ScriptClient : EngineClient
{
    using EngineClient::EngineClient;
    // Replaces the state document of the job called name ("scan" or "restore" here). Nothing is
    // pushed to the card, which learns of the change when it next polls.
    QCoro::Task<QJsonValue> job(QString name, QJsonObject doc)
    {
        return send("PUT", QStringLiteral("/standin/recovery/jobs/") + name, doc);
    }
    // Sets the list of found files that goes with a job. The body carries items, the drive they
    // came from and, in most tests, fs.
    QCoro::Task<QJsonValue> items(QString name, QJsonObject body)
    {
        return send("PUT", QStringLiteral("/standin/recovery/items/") + name, body);
    }
};

// Builds a drive as the engine describes it, a removable USB stick with ExFAT by default. The keys
// of more go in last and insert() replaces a key that is already there, so {{"fs", "RAW"}} turns
// the same stick into an unreadable one.
QJsonObject drive(const QString &id, const QString &name, const QString &root, QJsonObject more = {})
{
    QJsonObject d{{"drive", id},    {"name", name},  {"kind", "removable"},
                  {"media", "USB"}, {"fs", "ExFAT"}, {"root", root}};
    for (auto it = more.begin(); it != more.end(); ++it)
        d.insert(it.key(), it.value());
    return d;
}

// Builds one found file as the engine lists it. The size is in bytes: 3000 is shown as "3 KB" in
// the list.
QJsonObject file(int id, const QString &name, const QString &folder, const QString &kind,
                 const QString &chance, double size)
{
    return QJsonObject{{"id", id},     {"name", name},     {"folder", folder},
                       {"kind", kind}, {"chance", chance}, {"size", size}};
}

// Good, partial and poor files of a few kinds, in no order.
QJsonArray mixedFiles()
{
    // By chance this makes two good files (3, 5), two partial (2, 7), two poor (1, 6) and one with
    // an unknown word (4). Many expected texts below are counted from this list, so a changed
    // size, kind or folder changes them too.
    QJsonArray list{file(1, "old.jpg", "Pics", "photo", "poor", 1000),
                    file(2, "Budget.xlsx", "Users/sam/Docs", "document", "partial", 2000),
                    file(3, "beach.jpg", "Pics/Summer", "photo", "good", 3000),
                    file(4, "song.mp3", "Music", "audio", "weird", 4000),
                    file(5, "Budget old.xlsx", "Users/sam/Docs", "document", "good", 5000),
                    file(6, "scan.jpg", "Pics", "photo", "poor", 6000),
                    file(7, "report.pdf", "Users/sam/Budget", "document", "partial", 7000)};
    // An entry that is not an object has to be skipped without upsetting the rest: the list has
    // eight entries, yet the tests expect a total of 7.
    list.append(QStringLiteral("not a map"));
    return list;
}

// One engine, one window and one card for a test. Members are destroyed in reverse order, so the
// toast recorder and the window with its card go before files and the engine fixture, whose
// pointers the card was given. Keep f and files declared above window.
struct Rig
{
    testing::EngineFixture f;
    FakeFiles files;
    std::unique_ptr<QWidget> window;
    // Owned by window through Qt's parent link, and null until make() has run. Don't delete it
    // here.
    RecoverFilesCard *card = nullptr;
    std::unique_ptr<cardtest::Toasts> toasts;

    // Scripts a job through a client of its own, apart from the card's. Called before make() it
    // decides what the card's first round reads; called later it shows up at the next poll.
    void script(const QString &job, const QJsonObject &doc)
    {
        ScriptClient client(f.url());
        testing::await(client.job(job, doc));
    }
    void items(const QJsonObject &body)
    {
        ScriptClient client(f.url());
        testing::await(client.items(QStringLiteral("scan"), body));
    }
    // Makes the card (given a drive and the list of drives) and waits for its first poll round.
    void make(const ChosenDrive &chosen = std::nullopt, const QList<DriveMap> &all = {},
              bool waitForRound = true)
    {
        // The order matters: the card gets the list of drives and the chosen drive before it is
        // shown, so its first round is already read against them. The helpers that use QVERIFY
        // return void, because the macro leaves the function with a plain return.
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        card = new RecoverFilesCard(f.client.get(), &files, window.get());
        card->resize(860, 860);
        card->setDrives(all);
        card->setDrive(chosen);
        toasts = std::make_unique<cardtest::Toasts>(window.get());
        QSignalSpy updated(card->follower(), &cards::JobFollower::updated);
        window->show();
        // engineDownRetriesUntilAnswer passes false, since with the engine down there is no
        // answered round to wait for.
        if (waitForRound)
            QVERIFY(updated.wait(5000));
    }
    // One poll round now.
    void round()
    {
        QSignalSpy updated(card->follower(), &cards::JobFollower::updated);
        card->follower()->follow();
        QVERIFY(updated.wait(5000));
    }
    QString status() const { return card->statusText()->text(); }
    // The times at which the engine was asked for the search job, in the order of the log. The
    // path is compared whole, so reads of /recovery/scan/items are left out, and the verb check
    // leaves out the POST that starts a search.
    QList<qint64> scanTimes() const
    {
        QList<qint64> out;
        for (const standin::LoggedRequest &r : f.engine->requestLog())
            if (r.verb == "GET" && r.rawPath == QLatin1String("/recovery/scan"))
                out << r.atMs;
        return out;
    }
    int gets(const QString &path) const { return f.engine->count("GET", path); }
};

// Goes through all(), which ignores the filters, so hidden files are included: seven ranks for
// mixedFiles() while five rows are on show.
QList<int> ranks(const FoundFilesModel &model)
{
    QList<int> out;
    for (const FoundFile &f : model.all())
        out << f.rank;
    return out;
}

// The names in list order after the kind, overwritten and search filters, in contrast to ranks(),
// which sees all files.
QStringList visibleNames(const FoundFilesModel &model)
{
    QStringList out;
    for (int i = 0; i < model.visibleCount(); ++i)
        out << model.visibleAt(i).name;
    return out;
}

// The labels of the pills on show, with a star after the chosen one, so that one comparison covers
// the counts, the order and the choice. Hidden pills are skipped. isVisibleTo() asks about
// visibility within the card and does not depend on the window being on screen.
QStringList pillLabels(const RecoverFilesCard &card)
{
    QStringList out;
    for (cards::TagPill *pill : card.kindPills())
        if (pill->isVisibleTo(const_cast<RecoverFilesCard *>(&card)))
            out << pill->text() + (pill->chosen() ? QStringLiteral("*") : QString());
    return out;
}

// A folder whose volume differs from the one of path, or empty when the machine has none.
QString folderOnAnotherVolume(const QString &path)
{
    // volumeOf() may have no answer, so the result is an optional that is checked before use.
    const std::optional<quint64> volume = volumeOf(path);
    for (const QString &candidate :
         {QStringLiteral("/dev/shm"), QStringLiteral("/run"), QStringLiteral("/dev"), QStringLiteral("/proc"),
          QStringLiteral("/sys"), QDir::tempPath(), QDir::homePath(), QStringLiteral("/")}) {
        const std::optional<quint64> other = volumeOf(candidate);
        // Both volumes must be known and different. An unknown one on either side rules the
        // candidate out, so the folder returned has been shown to lie elsewhere.
        if (other && volume && *other != *volume && QFileInfo(candidate).isDir())
            return candidate;
    }
    return {};
}

// A folder on the volume of path that is not under it, or empty.
QString folderOnSameVolumeOutside(const QString &path)
{
    const std::optional<quint64> volume = volumeOf(path);
    for (const QString &candidate : {QDir::tempPath(), QDir::homePath(), QStringLiteral("/usr"),
                                     QStringLiteral("/etc"), QStringLiteral("/var"), QStringLiteral("/")}) {
        // The added slash keeps a neighbour from counting as a child: for /tmp/a, the folder
        // /tmp/a/b is skipped but /tmp/ab is not. A parent passes as well, so for a temporary
        // folder /tmp/x the answer is usually /tmp itself, if both are on one volume.
        if (candidate == path || candidate.startsWith(path + QLatin1Char('/')))
            continue;
        if (volumeOf(candidate) == volume && QFileInfo(candidate).isDir())
            return candidate;
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared and takes the rows of a test from
// the slot of the same name ending in _data. Each test function builds its own engine and card, so
// none depends on what another left behind.
class TestRecoverFiles : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. With motion reduced, the checks can read heights and
    // visibility straight after a click without waiting for an animation to end.
    void initTestCase() { forceReduceMotion(true); }

    // 1 s while a job runs, 3 s after a failed round, nothing while idle: read from the engine's request log
    // (with short intervals put in their place).
    void pollCadence()
    {
        Rig r;
        // With the pace at 0 the jobs move when the test calls step(), so the search stays running
        // for as long as the polls are being counted.
        r.f.engine->setPace(0);
        const QJsonObject stick = drive("/Volumes/SANDISK", "SANDISK", "/Volumes/SANDISK");
        r.make(stick, {stick});
        // The real intervals are checked here, before the test replaces them with short ones
        // further down.
        QCOMPARE(r.card->follower()->interval(), 1000ms);
        QCOMPARE(r.card->follower()->retryInterval(), 3000ms);
        // The first round: the search job, then the restore job; nothing runs, so nothing more.
        QCOMPARE(r.gets("/recovery/scan"), 1);
        QCOMPARE(r.gets("/recovery/restore"), 1);
        QTest::qWait(250);
        QCOMPARE(r.gets("/recovery/scan"), 1);
        // The quarter second waited above is shorter than the 1 s interval, so an unchanged count
        // alone would not prove that polling has stopped. scheduled() does, by showing that no
        // further round is planned.
        QVERIFY(!r.card->follower()->scheduled());

        // Both intervals shrink but keep their ratio of one to three, so a retry can still be told
        // from a normal poll by its gap.
        r.card->follower()->setInterval(60ms);
        r.card->follower()->setRetryInterval(180ms);
        // A quick search starts without a question; start(true) would open a dialog first, as
        // stoppedSearch shows. The result is true once the engine has accepted the request.
        QVERIFY(testing::await(r.card->start(false)));
        // Checked straight after the await, while the POST is still the last request in the log;
        // the polls of the running search follow it.
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/scan {\"drive\":\"/Volumes/SANDISK\",\"deep\":false}"));
        // Five entries give three gaps to measure: entry 0 is the round from make(), entry 1 the
        // first one after the start.
        QTRY_VERIFY_WITH_TIMEOUT(r.scanTimes().size() >= 5, 5000);
        QList<qint64> times = r.scanTimes();
        // Starts at 2 because the gap between entries 0 and 1 holds the 250 ms wait and the start
        // of the search, not a timer. Just a lower bound is checked, since a busy machine can
        // stretch a gap: 60 ms less 5 % is 57, and 55 leaves a little room below that.
        for (qsizetype i = 2; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 55,
                     qPrintable(QString::number(times.at(i) - times.at(i - 1))));

        // Two failed rounds: each retried after the longer interval.
        const qsizetype before = r.scanTimes().size();
        // The next two reads of the job fail with a 503 and the third gets through. Those are the
        // entries at before, before + 1 and before + 2, which is why three more are waited for.
        r.f.engine->setHook("GET", "/recovery/scan", {0, standin::Reply::error(503, "Busy"), 2});
        QTRY_VERIFY_WITH_TIMEOUT(r.scanTimes().size() >= before + 3, 5000);
        // Read again, because times is a copy taken before the failures. The bound below follows
        // from the retry interval: 180 ms less 5 % is 171, and 165 leaves some slack.
        times = r.scanTimes();
        // The follower's timers are coarse: they may fire up to 5 % early.
        QVERIFY(times.at(before + 1) - times.at(before) >= 165);
        QVERIFY(times.at(before + 2) - times.at(before + 1) >= 165);
        // A failed poll stays quiet, as it is retried anyway; toasts are kept for things the user
        // asked for.
        QVERIFY(r.toasts->log().isEmpty());

        // The search ends: its files are loaded once, and the card falls silent.
        r.f.engine->step(20);
        QTRY_COMPARE_WITH_TIMEOUT(recovery::jobState(r.card->scanJob()), QString("done"), 5000);
        QCOMPARE(r.gets("/recovery/scan/items"), 1);
        // Counts from here to see whether a finished job is still polled. The 300 ms that follow
        // are five intervals of 60 ms, so a poll that went on would show up in the log.
        const qsizetype done = r.scanTimes().size();
        QTest::qWait(300);
        QCOMPARE(r.scanTimes().size(), done);
        QVERIFY(!r.card->follower()->scheduled());
        QCOMPARE(r.card->model()->total(), 12);
        // Ten rows on show (the overwritten ones hidden): the list stops growing at 440 and scrolls.
        QCOMPARE(r.card->model()->visibleCount(), 10);
        // At 58 a row, the height listSortCountsFilterSearch expects, ten rows would need 580, so
        // the limit of 440 applies and about seven and a half rows are in view.
        QCOMPARE(r.card->list()->height(), 440);
    }

    // With the engine down, the card asks again after every failed round (quietly) until one succeeds.
    void engineDownRetriesUntilAnswer()
    {
        Rig r;
        // Taken down before the card exists, so its very first round already fails.
        r.f.engine->goDown();
        r.make(std::nullopt, {}, false);
        r.card->follower()->setRetryInterval(60ms);
        // reads() counts rounds that were tried, not rounds that were answered: it reaches 3 here
        // while the engine is still down.
        QTRY_VERIFY_WITH_TIMEOUT(r.card->follower()->reads() >= 3, 5000);
        // Without an answer the card stays at its idle text and shows no error.
        QCOMPARE(r.status(), QString("Not searched yet"));
        QVERIFY(r.toasts->log().isEmpty());
        // Started on the same port, because the client goes on using the address it was made with.
        r.f.engine->start(r.f.engine->port());
        // A round asks for the search job first and the restore job second, so a logged restore
        // read means that a round got past its first request.
        QTRY_VERIFY_WITH_TIMEOUT(r.gets("/recovery/restore") >= 1, 5000);
        // Waits for the round under way to end before the count is taken; the comparison after it
        // needs a settled starting point.
        QTRY_VERIFY(!r.card->follower()->reading());
        const int reads = r.card->follower()->reads();
        // More than four retry intervals of 60 ms, enough for a retry that should no longer happen
        // to raise the count.
        QTest::qWait(250);
        QCOMPARE(r.card->follower()->reads(), reads);
    }

    // The status line and its dot for each phase (a fresh card per row, so a finished search's files load).
    void phaseTexts_data()
    {
        QTest::addColumn<QJsonObject>("scan");
        QTest::addColumn<QJsonObject>("restore");
        QTest::addColumn<QJsonObject>("items");
        QTest::addColumn<QJsonObject>("chosen");
        QTest::addColumn<QString>("status");
        // Held as an int: the rows stream int(Ink::…), and the test converts the card's ink in the
        // same way before it compares.
        QTest::addColumn<int>("ink");
        QTest::addColumn<bool>("progress");

        const QJsonObject none;
        const QJsonObject stick = drive("/Volumes/S", "STICK", "/Volumes/S");
        // Three files, two of them good and one poor. The rows with a finished search take their
        // "3 files found" and "2 with a good chance" from here; the poor one counts towards the 3
        // although the list hides it at first.
        const QJsonObject someFiles{{"items", QJsonArray{file(1, "a.jpg", "", "photo", "good", 1),
                                                         file(2, "b.jpg", "", "photo", "poor", 1),
                                                         file(3, "c.jpg", "", "photo", "good", 1)}},
                                    {"drive", "/Volumes/S"},
                                    {"fs", "ExFAT"}};
        // A search in its "starting" phase is waiting for the password, so the line names no drive
        // and no count, but the progress line is already on.
        QTest::newRow("password") << QJsonObject{{"state", "running"}, {"phase", "starting"}} << none << none
                                  << stick << "Waiting for your Mac's password…" << int(Ink::Muted) << true;
        // 0.125 is 12.5 %, which has to appear as 13: the percentage is rounded, not cut off.
        QTest::newRow("deep") << QJsonObject{{"state", "running"},
                                             {"phase", "deep"},
                                             {"name", "STICK"},
                                             {"progress", 0.125},
                                             {"found", 12}}
                              << none << none << stick
                              << "Searching the whole of STICK for files… 13% · 12 found" << int(Ink::Muted)
                              << true;
        // Missing progress and found read as 0. Without a name the text falls back to the job's
        // drive with a colon after it, "disk3:", and not to the chosen STICK, since the job may
        // concern another drive.
        QTest::newRow("deep, no progress yet")
            << QJsonObject{{"state", "running"}, {"phase", "deep"}, {"drive", "disk3"}} << none << none
            << stick << "Searching the whole of disk3: for files… 0% · 0 found" << int(Ink::Muted) << true;
        // Reading the file list gives no percentage, just the number found so far.
        QTest::newRow("file list")
            << QJsonObject{{"state", "running"}, {"phase", "quick"}, {"name", "STICK"}, {"found", 7}} << none
            << none << stick << "Reading STICK's list of files… 7 deleted files found" << int(Ink::Muted)
            << true;
        // A running restore takes over the line from the finished search, which would otherwise
        // report its three files.
        QTest::newRow("restoring") << QJsonObject{{"state", "done"}}
                                   << QJsonObject{{"state", "running"}, {"found", 4}} << someFiles << stick
                                   << "Recovering files… 4 saved" << int(Ink::Success) << true;
        QTest::newRow("done") << QJsonObject{{"state", "done"}, {"name", "STICK"}} << none << someFiles
                              << stick << "3 files found on STICK, 2 with a good chance of coming back"
                              << int(Ink::Success) << false;
        // The files came from /Volumes/S, but the system drive is now the chosen and the sole
        // listed one. The line must name the searched drive, which it gets from the job, and not
        // "Macintosh HD".
        QTest::newRow("done, another drive chosen")
            << QJsonObject{{"state", "done"}, {"name", "Job name"}} << none << someFiles
            << drive("/", "Macintosh HD", "/")
            << "3 files found on Job name, 2 with a good chance of coming back" << int(Ink::Success) << false;
        // A cancelled search counts as a finished one: its files are loaded and counted, and the
        // note in brackets is the difference. The job has no name here, so the name comes from the
        // drive.
        QTest::newRow("stopped early")
            << QJsonObject{{"state", "cancelled"}} << none << someFiles << stick
            << "3 files found on STICK, 2 with a good chance of coming back (search stopped early)"
            << int(Ink::Success) << false;
        // An empty list with a known file system means that the search worked and found nothing.
        QTest::newRow("nothing found")
            << QJsonObject{{"state", "done"}} << none
            << QJsonObject{{"items", QJsonArray{}}, {"drive", "/Volumes/S"}, {"fs", "ExFAT"}} << stick
            << "No deleted files found on STICK. Try Deep search to look for files by their contents."
            << int(Ink::Muted) << false;
        // Differs from the row above in having no array of items and a null fs. The card must not
        // report that as "no files found", because the file list was never read.
        QTest::newRow("file list unreadable")
            << QJsonObject{{"state", "done"}} << none
            << QJsonObject{{"items", "garbage"}, {"drive", "/Volumes/S"}, {"fs", QJsonValue::Null}} << stick
            << "Vantel can't read this drive's file list. Try Deep search." << int(Ink::Muted) << false;
        // The engine's own message is shown as it came; the next row covers the fallback for a
        // failure without one.
        QTest::newRow("failed") << QJsonObject{{"state", "failed"}, {"message", "The drive went away."}}
                                << none << none << stick << "The drive went away." << int(Ink::Danger)
                                << false;
        QTest::newRow("failed, no message") << QJsonObject{{"state", "failed"}} << none << none << stick
                                            << "The search stopped." << int(Ink::Danger) << false;
        // No job has run, so the text comes from the drive alone: a RAW file system turns the idle
        // line into a warning that points to Deep search.
        QTest::newRow("raw drive") << none << none << none << drive("/Volumes/R", "RAW", "", {{"fs", "RAW"}})
                                   << "macOS can't read this drive. Deep search can still find its files."
                                   << int(Ink::Warning) << false;
        // The line stays short and leaves out the reason; the drive's note goes into the card's
        // separate note text, which buttonsAndNotes checks.
        QTest::newRow("can't be searched")
            << none << none << none
            << drive("/", "Macintosh HD", "/", {{"can_search", false}, {"note", "Why not"}})
            << "Can't be searched" << int(Ink::Muted) << false;
        QTest::newRow("idle") << none << none << none << stick << "Not searched yet" << int(Ink::Muted)
                              << false;
    }
    void phaseTexts()
    {
        QFETCH(QJsonObject, scan);
        QFETCH(QJsonObject, restore);
        QFETCH(QJsonObject, items);
        QFETCH(QJsonObject, chosen);
        QFETCH(QString, status);
        QFETCH(int, ink);
        QFETCH(bool, progress);
        Rig r;
        // All scripting happens before make(), so the one round that make() waits for already
        // brings the state under test.
        if (!scan.isEmpty())
            r.script("scan", scan);
        if (!restore.isEmpty())
            r.script("restore", restore);
        if (!items.isEmpty())
            r.items(items);
        r.make(chosen, {chosen});
        // Rows with a running job would go on polling each second. The checks concern the first
        // round, and ten seconds is far longer than they take.
        r.card->follower()->setInterval(10s);
        QCOMPARE(r.status(), status);
        QCOMPARE(int(r.card->statusInk()), ink);
        // The bar is on while a search or a restore runs and off for idle, finished and failed
        // states.
        QCOMPARE(r.card->progress()->isVisibleTo(r.card), progress);
        QVERIFY(cardtest::allPlain(r.card));
    }

    // The buttons for a raw drive, a drive that can't be searched, and an SSD with no files.
    void buttonsAndNotes()
    {
        Rig r;
        const QJsonObject raw = drive("/Volumes/R", "RAW", "", {{"fs", "RAW"}});
        r.make(raw, {raw});
        // A quick search reads the drive's file list, which a RAW drive doesn't offer; a deep one
        // looks at contents, so its button stays on.
        QVERIFY(!r.card->searchButton()->isEnabled());
        QVERIFY(r.card->deepButton()->isEnabled());
        QVERIFY(!r.card->stopButton()->isVisibleTo(r.card));
        QVERIFY(!r.card->recoverButton()->isVisibleTo(r.card));

        const QJsonObject locked =
            drive("/", "Macintosh HD", "/", {{"can_search", false}, {"note", "<b>SIP</b>"}});
        // The drive is swapped on the same card without a new poll: buttons and note have to
        // follow setDrive() at once.
        r.card->setDrive(locked);
        QVERIFY(!r.card->searchButton()->isEnabled());
        QVERIFY(!r.card->deepButton()->isEnabled());
        // The note comes from the engine and is kept letter for letter, tags included, not read as
        // markup.
        QCOMPARE(r.card->noteText(), QString("<b>SIP</b>"));

        const QJsonObject ssd = drive("/", "Macintosh HD", "/", {{"media", "SSD"}});
        r.card->setDrive(ssd);
        // This drive has no note of its own; the card adds one because its media is SSD. It is
        // advice and doesn't turn the search off.
        QVERIFY(r.card->noteText().startsWith("This is an SSD."));
        QVERIFY(r.card->searchButton()->isEnabled());
        // With no drive chosen both searches are off, and the note about the SSD must not be left
        // standing.
        r.card->setDrive(std::nullopt);
        QVERIFY(!r.card->searchButton()->isEnabled());
        QVERIFY(!r.card->deepButton()->isEnabled());
        QVERIFY(r.card->noteText().isEmpty());
    }

    // Sorted by chance; pill counts; the overwritten files hidden at first; the search in names and folders;
    // "Choose all"; a picked file filtered out still counts.
    void listSortCountsFilterSearch()
    {
        Rig r;
        const QJsonObject stick = drive("/Volumes/S", "STICK", "/Volumes/S");
        r.script("scan", {{"state", "done"}});
        r.items({{"items", mixedFiles()}, {"drive", "/Volumes/S"}, {"fs", "ExFAT"}});
        r.make(stick, {stick});
        FoundFilesModel *m = r.card->model();
        // Good is 0, partial 1, poor 2, and the unknown word "weird" comes last as 3. Seven ranks
        // from eight entries also show that the one that is no object was dropped.
        QCOMPARE(ranks(*m), (QList<int>{0, 0, 1, 1, 2, 2, 3}));
        QCOMPARE(m->total(), 7);
        QVERIFY(r.card->resultsShown());
        // The pills count the hidden files too: "Photos 3" includes old.jpg and scan.jpg, which
        // are not on show yet. Kinds without files have no visible pill.
        QCOMPARE(pillLabels(*r.card), (QStringList{"All 7*", "Photos 3", "Documents 3", "Music 1"}));
        QVERIFY(r.card->hidePoorPill()->isVisibleTo(r.card));
        QCOMPARE(r.card->hidePoorPill()->text(), QString("Show 2 overwritten"));
        QVERIFY(!r.card->hidePoorPill()->chosen());
        QCOMPARE(visibleNames(*m),
                 (QStringList{"beach.jpg", "Budget old.xlsx", "Budget.xlsx", "report.pdf", "song.mp3"}));
        // Unlike the pills, this button counts what is on show: 7 files less the 2 hidden ones.
        QCOMPARE(r.card->chooseAllButton()->shownLabel(), QString("Choose all 5"));
        QCOMPARE(r.card->list()->model()->rowCount(), 5);
        // Five rows come to 290, below the limit of 440, so the list is exactly as tall as its
        // rows.
        QCOMPARE(r.card->list()->height(), 5 * 58);
        // A row as the delegate paints it.
        const QModelIndex first = r.card->list()->model()->index(0, 0);
        // The drive's root and the file's folder joined, which is where the file used to be.
        QCOMPARE(first.data(cards::SubtitleRole).toString(), QString("/Volumes/S/Pics/Summer"));
        QCOMPARE(first.data(cards::BadgeRole).toString(), QString("Good chance"));
        QCOMPARE(first.data(cards::TrailingRole).toString(), QString("3 KB"));
        // Row 4 is song.mp3 with its unknown chance. It wears the same badge as a poor file but is
        // neither hidden nor counted by the overwritten filter, which covers the two poor ones.
        QCOMPARE(r.card->list()->model()->index(4, 0).data(cards::BadgeRole).toString(),
                 QString("Overwritten"));
        QCOMPARE(r.card->list()->model()->index(2, 0).data(cards::BadgeRole).toString(),
                 QString("Partly overwritten"));

        QTest::mouseClick(r.card->hidePoorPill(), Qt::LeftButton);
        QCOMPARE(r.card->hidePoorPill()->text(), QString("Hide overwritten"));
        QCOMPARE(m->visibleCount(), 7);
        // Pill 0 is "All" and pill 1 is "Photos". The overwritten files are let in by now, so all
        // three photos show.
        QTest::mouseClick(r.card->kindPills().at(1), Qt::LeftButton);
        QCOMPARE(pillLabels(*r.card), (QStringList{"All 7", "Photos 3*", "Documents 3", "Music 1"}));
        QCOMPARE(visibleNames(*m), (QStringList{"beach.jpg", "old.jpg", "scan.jpg"}));
        // Back to all kinds, or the search below would look through the photos alone.
        QTest::mouseClick(r.card->kindPills().at(0), Qt::LeftButton);

        // Typed words match the name or the folder, whatever their case, with blanks around ignored.
        QTest::keyClicks(r.card->searchField()->edit(), "  BUDGET ");
        // Two files match by name, while report.pdf matches by its folder, Users/sam/Budget.
        QCOMPARE(visibleNames(*m), (QStringList{"Budget old.xlsx", "Budget.xlsx", "report.pdf"}));
        QCOMPARE(r.card->chooseAllButton()->shownLabel(), QString("Choose all 3"));
        QTest::mouseClick(r.card->chooseAllButton(), Qt::LeftButton);
        // "Choose all" takes the rows on show in their list order: the good file 5, then the
        // partial ones 2 and 7.
        QCOMPARE(m->picked().inOrder(), (QList<qint64>{5, 2, 7}));
        // With each row on show picked, the same button offers the opposite.
        QCOMPARE(r.card->chooseAllButton()->shownLabel(), QString("Clear"));
        // 5000 + 2000 + 7000 bytes make the 14 KB.
        QCOMPARE(r.card->recoverButton()->shownLabel(), QString("Recover 3 · 14 KB"));
        // Filtered out, still picked and counted.
        r.card->searchField()->edit()->setText("beach");
        // None of the picked files is on show now; the picks are held by id and don't depend on
        // the rows.
        QCOMPARE(visibleNames(*m), QStringList{"beach.jpg"});
        QCOMPARE(r.card->recoverButton()->shownLabel(), QString("Recover 3 · 14 KB"));
        // A press on the row ticks it; Space on the current row unticks it.
        QTest::mouseClick(r.card->list()->viewport(), Qt::LeftButton, {},
                          r.card->list()->visualRect(r.card->list()->model()->index(0, 0)).center());
        // A new pick goes to the end. beach.jpg, id 3, stands first in the sorted list but is last
        // here, so inOrder() is the order of picking. Its 3000 bytes bring the sum to 17 KB.
        QCOMPARE(m->picked().inOrder(), (QList<qint64>{5, 2, 7, 3}));
        QCOMPARE(r.card->recoverButton()->shownLabel(), QString("Recover 4 · 17 KB"));
        r.card->list()->setFocus();
        // The click made this row the current one, so the key acts on it. Taking the pick back
        // leaves the others in their order.
        QTest::keyClick(r.card->list(), Qt::Key_Space);
        QCOMPARE(m->picked().inOrder(), (QList<qint64>{5, 2, 7}));

        r.card->searchField()->edit()->setText("nothing like it");
        // Without a match a message takes the place of the list, and "Choose all" is off because
        // it has no rows to act on, even though three files are still picked.
        QVERIFY(r.card->nothingMatchesShown());
        QVERIFY(!r.card->list()->isVisibleTo(r.card));
        QVERIFY(!r.card->chooseAllButton()->isEnabled());
        QCOMPARE(r.card->chooseAllButton()->shownLabel(), QString("Choose all 0"));
        r.card->searchField()->edit()->clear();
        // The search is empty and the overwritten files are still let in, so this picks all seven,
        // adding to the three picked before. The next click on the same button clears them.
        QTest::mouseClick(r.card->chooseAllButton(), Qt::LeftButton);
        QCOMPARE(m->picked().size(), 7);
        QTest::mouseClick(r.card->chooseAllButton(), Qt::LeftButton);
        QVERIFY(m->picked().isEmpty());
        // With nothing picked the button to recover is hidden, not just disabled.
        QVERIFY(!r.card->recoverButton()->isVisibleTo(r.card));
    }

    // Only overwritten files: nothing shows until they are let in; "All" counts them.
    void onlyOverwritten()
    {
        Rig r;
        const QJsonObject stick = drive("/Volumes/S", "STICK", "/Volumes/S");
        r.script("scan", {{"state", "done"}});
        r.items({{"items",
                  QJsonArray{file(1, "a", "", "photo", "poor", 1), file(2, "b", "", "video", "poor", 1)}},
                 {"drive", "/Volumes/S"}});
        r.make(stick, {stick});
        // Files were found but the filter hides them both, so the card says that nothing matches.
        QVERIFY(r.card->nothingMatchesShown());
        // The pills still count the hidden files, which tells the user that there is something to
        // let in.
        QCOMPARE(pillLabels(*r.card), (QStringList{"All 2*", "Photos 1", "Videos 1"}));
        QTest::mouseClick(r.card->hidePoorPill(), Qt::LeftButton);
        QVERIFY(!r.card->nothingMatchesShown());
        QCOMPARE(r.card->model()->visibleCount(), 2);
    }

    // Where a restore may go: never onto the volume the files were found on, whatever the path reads like.
    void destinationRefusal_data()
    {
        QTest::addColumn<QString>("searched"); // which drive the files came from: "stick", "system" or "gone"
        QTest::addColumn<QString>("chosen");   // which drive is chosen now
        QTest::addColumn<QString>("dest");     // "root", "under", "beside", "other", "system"
        QTest::addColumn<bool>("refused");
        // Each row names a case by keywords that destinationRefusal turns into drives and folders
        // of the machine it runs on, so no fixed paths are needed here.
        QTest::newRow("the searched root") << "stick"
                                           << "stick"
                                           << "root" << true;
        QTest::newRow("a folder under it") << "stick"
                                           << "stick"
                                           << "under" << true;
        // The folder isn't under the searched root, so a comparison of paths would let it through;
        // the volume gives it away.
        QTest::newRow("same volume, another path") << "stick"
                                                   << "stick"
                                                   << "beside" << true;
        QTest::newRow("another volume") << "stick"
                                        << "stick"
                                        << "other" << false;
        // What counts is where the files came from, not which drive is chosen at the moment.
        QTest::newRow("another drive chosen since") << "stick"
                                                    << "system"
                                                    << "under" << true;
        // Every absolute path begins with "/", so a comparison of paths would refuse all folders
        // once the system drive was searched. This row and the next show that the volume decides:
        // one folder is refused, the other allowed.
        QTest::newRow("\"/\" searched, a folder on it") << "system"
                                                        << "system"
                                                        << "system" << true;
        QTest::newRow("\"/\" searched, another volume") << "system"
                                                        << "system"
                                                        << "otherThanRoot" << false;
        // The card never saw this drive in its list, so it has no root to compare with and raises
        // no objection.
        QTest::newRow("searched drive gone") << "gone"
                                             << "system"
                                             << "under" << false;
        // The card knew the drive's root while it was listed and has to keep it: the folder is
        // refused although the drive has since left the list.
        QTest::newRow("searched drive no longer listed") << "unlisted"
                                                         << "system"
                                                         << "under" << true;
    }
    void destinationRefusal()
    {
        QFETCH(QString, searched);
        QFETCH(QString, chosen);
        QFETCH(QString, dest);
        QFETCH(bool, refused);
        QTemporaryDir stickRoot;
        // The folder has to exist, as its volume is looked up.
        QVERIFY(QDir(stickRoot.path()).mkpath("DCIM/100"));
        const QString other = folderOnAnotherVolume(stickRoot.path());
        const QString beside = folderOnSameVolumeOutside(stickRoot.path());
        const QString otherThanRoot = folderOnAnotherVolume(QStringLiteral("/"));
        QString onRoot = QStringLiteral("/");
        // Takes the first of the three that shares a volume with "/"; the check on onRoot stops
        // later ones from replacing it. One on a partition of its own is passed over, and if none
        // fits, "/" itself is used.
        for (const QString &candidate :
             {QStringLiteral("/usr"), QStringLiteral("/etc"), QStringLiteral("/var")})
            if (onRoot == QLatin1String("/") && volumeOf(candidate) == volumeOf(QStringLiteral("/")))
                onRoot = candidate;
        const QMap<QString, QString> dests{
            {"root", stickRoot.path()}, {"under", stickRoot.path() + "/DCIM/100"},
            {"beside", beside},         {"other", other},
            {"system", onRoot},         {"otherThanRoot", otherThanRoot}};
        // The two helpers return an empty path when the machine has no fitting folder, for
        // instance when it has a single volume. Such a row is skipped, not failed.
        if (dests.value(dest).isEmpty())
            QSKIP("This machine has no such folder");

        const QJsonObject stick = drive("STICK-ID", "STICK", stickRoot.path());
        const QJsonObject system = drive("SYS-ID", "Macintosh HD", "/", {{"system", true}});
        // "unlisted" begins as the stick and is taken off the list later. "gone" gets an id that
        // none of the listed drives has.
        const QString searchedId = searched == "stick" || searched == "unlisted" ? "STICK-ID"
                                   : searched == "system"                        ? "SYS-ID"
                                                                                 : "GONE-ID";
        Rig r;
        r.script("scan", {{"state", "done"}, {"name", "Name of the job"}});
        r.items({{"items", mixedFiles()}, {"drive", searchedId}, {"fs", "APFS"}});
        // The system drive is always listed. The stick joins it unless the row is about "gone" or
        // the system alone.
        QList<DriveMap> listed{system};
        if (searched == "stick" || searched == "unlisted" || chosen == "stick")
            listed.prepend(stick);
        r.make(chosen == "stick" ? stick : system, listed);
        QCOMPARE(r.card->model()->total(), 7);
        // Done after the files have loaded, so the card has seen the stick with its root before it
        // disappears from the list.
        if (searched == "unlisted") {
            // The engine stops listing the stick; it is still mounted where it was.
            r.card->setDrives({system});
            r.card->setDrive(system);
        }

        // A reason for the refusal, or no value when the folder may be used.
        const std::optional<QString> why = r.card->refusal(dests.value(dest));
        QCOMPARE(why.has_value(), refused);
        if (refused) {
            // The drive's own name is used when the searched drive is still the chosen one. In the
            // other refused rows, stick or unlisted against system, it is the name given by the
            // job.
            const QString name = searched == chosen ? (searched == "stick" ? "STICK" : "Macintosh HD")
                                                    : QStringLiteral("Name of the job");
            QCOMPARE(*why, "Choose a folder on another drive. Saving to " + name +
                               " could overwrite the very files you are recovering.");
        }

        // The same through the button: a refused folder is a toast and nothing is sent.
        r.card->model()->setPicked(3, true);
        r.card->model()->setPicked(2, true);
        // recover() asks the chooser for a folder and gets this one. The log is cleared next, so a
        // restore request found in it can only come from that call.
        r.files.answer = {dests.value(dest)};
        r.f.engine->clearLog();
        const bool sent = testing::await(r.card->recover());
        QCOMPARE(r.files.asked.last().confirmLabel, QString("Save here"));
        // recover() gives true when the request went out and was accepted, false for a refused
        // folder.
        QCOMPARE(sent, !refused);
        if (refused) {
            QVERIFY(cardtest::requests(*r.f.engine).filter("/recovery/restore").isEmpty());
            QCOMPARE(r.toasts->log().size(), 1);
            QCOMPARE(r.toasts->log().first().kind, ToastKind::Error);
            QCOMPARE(r.toasts->log().first().message, *why);
        } else {
            // The ids go out in the order they were picked, 3 and then 2, in one request.
            QCOMPARE(
                cardtest::requests(*r.f.engine).filter("/recovery/restore"),
                QStringList{"POST /recovery/restore {\"ids\":[3,2],\"dest\":\"" + dests.value(dest) + "\"}"});
            QVERIFY(r.card->restoring());
        }
    }

    // The toast at the end of a restore, by how it ended; the picks go only after one that did not fail.
    void restoreToasts_data()
    {
        QTest::addColumn<QJsonObject>("outcome");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("picksKept");
        QTest::addColumn<bool>("openShown");
        QTest::newRow("all saved") << QJsonObject{{"state", "done"},
                                                  {"restored", 2},
                                                  {"bytes", 2048000},
                                                  {"folder", "/Volumes/Backup/Found"},
                                                  {"failed", QJsonArray{}},
                                                  {"damaged", QJsonArray{}}}
                                   << int(ToastKind::Success) << "Files recovered"
                                   << "2 files (2 MB) saved in /Volumes/Backup/Found." << false << true;
        // The sentences are added one after another: saved, not saved, incomplete, drive full. A
        // missing bytes reads as 0 KB. The toast is an error because files are missing or
        // incomplete, though the title still says that files were recovered.
        QTest::newRow("some not saved, some incomplete, full")
            << QJsonObject{{"state", "done"},
                           {"restored", 1},
                           {"folder", "/x"},
                           {"failed", QJsonArray{"a"}},
                           {"damaged", QJsonArray{"b", "c"}},
                           {"no_space", true}}
            << int(ToastKind::Error) << "Files recovered"
            << "1 files (0 KB) saved in /x. 1 couldn't be saved. 2 came back incomplete, because parts of "
               "the drive "
               "couldn't be read. The drive you are saving to is full."
            << false << true;
        // A full drive with no failed or incomplete files keeps the toast a success. The job was
        // cancelled, and the button to open the folder shows just for the two "done" rows.
        QTest::newRow("full only") << QJsonObject{{"state", "cancelled"},
                                                  {"restored", 3},
                                                  {"bytes", 0},
                                                  {"folder", "/x"},
                                                  {"no_space", true}}
                                   << int(ToastKind::Success) << "Files recovered"
                                   << "3 files (0 KB) saved in /x. The drive you are saving to is full."
                                   << false << false;
        // After a failure the picks stay, so the user can try again without choosing the files
        // anew.
        QTest::newRow("failed") << QJsonObject{{"state", "failed"}, {"message", "The folder went away."}}
                                << int(ToastKind::Error) << "Something went wrong"
                                << "The folder went away." << true << false;
    }
    void restoreToasts()
    {
        QFETCH(QJsonObject, outcome);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, picksKept);
        QFETCH(bool, openShown);
        QTemporaryDir root;
        // The restore must go to another volume than the searched root, or the card would refuse
        // it before anything is sent.
        const QString elsewhere = folderOnAnotherVolume(root.path());
        if (elsewhere.isEmpty())
            QSKIP("This machine has a single volume");
        Rig r;
        // Keeps the restore from advancing by itself, so it is still running when its outcome is
        // scripted.
        r.f.engine->setPace(0);
        const QJsonObject stick = drive("/Volumes/S", "STICK", root.path());
        r.script("scan", {{"state", "done"}});
        r.items({{"items", mixedFiles()}, {"drive", "/Volumes/S"}});
        r.make(stick, {stick});
        r.card->follower()->setInterval(40ms);
        r.card->model()->setPicked(5, true);
        // File 1 is overwritten and hidden at this point. The model takes the pick all the same,
        // since picks don't depend on what is on show.
        r.card->model()->setPicked(1, true);
        r.files.answer = {elsewhere};
        QVERIFY(testing::await(r.card->recover()));
        // The card counts as restoring as soon as the request is accepted, before a poll has
        // reported any progress, hence "0 saved" on the line.
        QVERIFY(r.card->restoring());
        QCOMPARE(r.status(), QString("Recovering files… 0 saved"));
        QVERIFY(r.card->stopRestoreButton()->isVisibleTo(r.card));
        QVERIFY(!r.card->recoverButton()->isVisibleTo(r.card));
        // A new search can't be started while files are being restored.
        QVERIFY(!r.card->searchButton()->isEnabled());
        // Swaps the running job for a finished one. The card notices at its next poll, within
        // about 40 ms, and that step from running to ended is what brings the toast.
        r.script("restore", outcome);
        QTRY_COMPARE_WITH_TIMEOUT(r.toasts->log().size(), 1, 5000);
        QCOMPARE(int(r.toasts->log().first().kind), kind);
        QCOMPARE(r.toasts->log().first().title, title);
        QCOMPARE(r.toasts->log().first().message, text);
        QCOMPARE(r.card->model()->picked().size(), picksKept ? 2 : 0);
        QCOMPARE(r.card->openButton()->isVisibleTo(r.card), openShown);
        // The restore was the last job running, so the polling has to end with it.
        QVERIFY(!r.card->follower()->scheduled());
    }

    // An engine error of the restore request is a toast, and the card is free again.
    void restoreRequestFails()
    {
        QTemporaryDir root;
        const QString elsewhere = folderOnAnotherVolume(root.path());
        if (elsewhere.isEmpty())
            QSKIP("This machine has a single volume");
        Rig r;
        const QJsonObject stick = drive("/Volumes/S", "STICK", root.path());
        r.script("scan", {{"state", "done"}});
        r.items({{"items", mixedFiles()}, {"drive", "/Volumes/S"}});
        r.make(stick, {stick});
        r.card->model()->setPicked(5, true);
        r.files.answer = {elsewhere};
        // One refusal by the engine, after the card itself has accepted the folder. The status
        // code is added to the message in the toast.
        r.f.engine->setHook("POST", "/recovery/restore",
                            {0, standin::Reply::error(409, "A restore is running."), 1});
        QVERIFY(!testing::await(r.card->recover()));
        QCOMPARE(r.toasts->messages(), QStringList{"A restore is running. (409)"});
        // The card must let go after the error, with the file still picked, so that the button can
        // be used again.
        QVERIFY(!r.card->busy());
        QVERIFY(r.card->recoverButton()->isEnabled());
        // No folder chosen: nothing happens.
        r.files.answer = {};
        // The chooser comes back empty: recover() gives false, and the toast count stays at the
        // one from before because cancelling is no error.
        QVERIFY(!testing::await(r.card->recover()));
        QCOMPARE(r.toasts->log().size(), 1);
    }

    // A deep search asks first; stopping it keeps what was found so far and says so.
    void stoppedSearch()
    {
        Rig r;
        r.f.engine->setPace(0);
        const QJsonObject stick = drive("/Volumes/SANDISK", "SANDISK", "/Volumes/SANDISK");
        r.make(stick, {stick});
        r.card->follower()->setInterval(40ms);

        // The task is kept because it can't finish until the dialog is answered; it is awaited
        // further down, after the click.
        auto asking = r.card->start(true);
        cards::ConfirmDialog *dialog = cardtest::openDialog(r.card);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QString("Deep search?"));
        // Just the closing part is compared, so the text before it may change without breaking
        // this test.
        QVERIFY(dialog->text().endsWith(
            "\n\nIt can take from a few minutes to an hour on a big drive. You can stop "
            "it at any time and keep what was found."));
        QCOMPARE(dialog->actionButton()->label(), QString("Search"));
        dialog->cancelButton()->click();
        QVERIFY(!testing::await(std::move(asking)));
        // Turning the question down must leave the engine alone: not a single POST may have gone
        // out.
        QVERIFY(cardtest::requests(*r.f.engine).filter("POST").isEmpty());

        auto starting = r.card->start(true);
        dialog = cardtest::openDialog(r.card);
        QVERIFY(dialog);
        dialog->actionButton()->click();
        QVERIFY(testing::await(std::move(starting)));
        // The search has been accepted but not stepped yet, so it is still in its starting phase.
        QCOMPARE(r.status(), QString("Waiting for your Mac's password…"));
        QVERIFY(r.card->stopButton()->isVisibleTo(r.card));
        QVERIFY(!r.card->searchButton()->isVisibleTo(r.card));
        r.f.engine->step(2);
        QTRY_COMPARE_WITH_TIMEOUT(r.status(),
                                  QString("Searching the whole of SANDISK for files… 13% · 6 found"), 5000);

        // A stop that fails is a toast; the search goes on.
        r.f.engine->setHook("POST", "/recovery/scan/cancel",
                            {0, standin::Reply::error(500, "Can't stop now"), 1});
        QVERIFY(!testing::await(r.card->cancel("scan")));
        QCOMPARE(r.toasts->messages(), QStringList{"Can't stop now (500)"});
        QVERIFY(r.card->searching());

        QTest::mouseClick(r.card->stopButton(), Qt::LeftButton);
        // The click doesn't wait for an answer, so the end of the job is seen through the polls.
        QTRY_COMPARE_WITH_TIMEOUT(recovery::jobState(r.card->scanJob()), QString("cancelled"), 5000);
        // The six files found before the stop are loaded just like those of a finished search.
        QCOMPARE(r.card->model()->total(), 6);
        QCOMPARE(r.status(),
                 QString("6 files found on SANDISK, 4 with a good chance of coming back (search stopped "
                         "early)"));
        QCOMPARE(int(r.card->statusInk()), int(Ink::Success));
        QVERIFY(r.card->resultsShown());
        QVERIFY(!r.card->stopButton()->isVisibleTo(r.card));
    }

    // On the page: the card sits under the drive tools and is handed the chosen drive and the list.
    void onThePage()
    {
        // No Rig here, as the page makes its own card. The page is declared last and so is
        // destroyed first, before the controller and the chooser it was given.
        testing::EngineFixture f;
        StatusController controller(f.client.get());
        FakeFiles files;
        RecoveryPage page(&controller, &files);
        page.resize(1000, 700);
        QSignalSpy loaded(&page, &RecoveryPage::drivesLoaded);
        page.show();
        QVERIFY(loaded.wait(5000));
        RecoverFilesCard *card = page.recoverFilesCard();
        QVERIFY(card);
        // The card and its slot share a parent, which shows that the card was put into the page's
        // layout and is no window of its own.
        QCOMPARE(card->parentWidget(), page.recoverFilesSlot()->parentWidget());
        QVERIFY(page.earlierVersionsCard());
        QCOMPARE(page.earlierVersionsCard()->parentWidget(), page.earlierVersionsSlot()->parentWidget());
        // Nothing has been chosen by hand yet, so the button can be on only if the page handed the
        // card a drive that can be searched.
        QVERIFY(card->searchButton()->isEnabled());
        // Choosing on the page must reach the card: the request below has to carry this drive's
        // id.
        page.choose("/Volumes/SANDISK");
        QVERIFY(testing::await(card->start(false)));
        QCOMPARE(cardtest::requests(*f.engine).last(),
                 QString("POST /recovery/scan {\"drive\":\"/Volumes/SANDISK\",\"deep\":false}"));
    }
};

// Supplies main() with a Qt application and runs the tests of this class. The .moc below has to be
// included because the class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_MAIN(TestRecoverFiles)
#include "tst_recover_files.moc"
