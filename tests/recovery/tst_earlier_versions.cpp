// The earlier-versions card against the stand-in engine over loopback HTTP: first use, a search from folder
// to versions, picking and restoring them, no backups and the set-up, and what a cancelled or failed search
// shows.

#include "../dashboard/card_test_kit.h"
#include "features/recovery/drive_tool.h"
#include "features/recovery/earlier_versions_card.h"
#include "features/recovery/versions_model.h"
#include "kit/page/job_follower.h"
#include "kit/page/pick_list.h"
#include "kit/page/progress_line.h"
#include "kit/widgets/motion.h"
#include "platform/host_services.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// Replaces the system's file chooser, so no dialog opens. Both methods record the options they
// were given, then call done with the prepared answer before they return. An empty answer plays
// the part of a user who dismisses the chooser.
class FakeFiles : public host::FileSelection
{
public:
    // Stays in force until a test changes it, so each chooser in between gets the same answer.
    // Tests set it before they call search() or recover().
    QStringList answer;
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

struct ScriptClient : EngineClient
{
    using EngineClient::EngineClient;
    // The name completes the path: "versions" sets the state of the search job and
    // "versions-restore" that of the restore job.
    QCoro::Task<QJsonValue> job(QString name, QJsonObject doc)
    {
        return send("PUT", QStringLiteral("/standin/recovery/jobs/") + name, doc);
    }
    // Sets what the engine holds about the versions: the found items with their folder and
    // snapshot count, or just whether Time Machine is set up.
    QCoro::Task<QJsonValue> items(QJsonObject body)
    {
        return send("PUT", QStringLiteral("/standin/recovery/items/versions"), body);
    }
};

// The order of use matters: set up the engine through f, script() and items(), then call make(),
// which shows the card and waits for its first update. Nothing is built in a constructor, so a
// test can prepare a state that the card finds when it opens. Members go in reverse order, so the
// window and its card are destroyed before the file chooser and the client whose pointers the card
// was given.
struct Rig
{
    testing::EngineFixture f;
    FakeFiles files;
    std::unique_ptr<QWidget> window;
    // Owned by window as its child widget, so it must not be deleted here. It is null until make()
    // has run.
    EarlierVersionsCard *card = nullptr;
    std::unique_ptr<cardtest::Toasts> toasts;

    // Waits for the engine's answer, so the state is in place when this returns and the
    // short-lived client is no longer needed.
    void script(const QString &job, const QJsonObject &doc)
    {
        ScriptClient client(f.url());
        testing::await(client.job(job, doc));
    }
    void items(const QJsonObject &body)
    {
        ScriptClient client(f.url());
        testing::await(client.items(body));
    }
    void make()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        card = new EarlierVersionsCard(f.client.get(), &files, window.get());
        card->resize(860, 860);
        toasts = std::make_unique<cardtest::Toasts>(window.get());
        // Created before show(), so that the first update cannot slip by before anyone listens.
        QSignalSpy updated(card->follower(), &cards::JobFollower::updated);
        window->show();
        QVERIFY(updated.wait(5000));
        // Shortens the polling from the usual second so that the tests see changes quickly. A test
        // that wants a calm card sets a longer interval after make().
        card->follower()->setInterval(40ms);
    }
    QString status() const { return card->statusText()->text(); }
};

} // namespace

// Each test builds its own Rig, so neither engine state nor picks carry over. Some tests set the
// pace to 0 and move the search on with step(), others script a finished state; in both cases the
// card learns of it by polling, so the tests wait with QTRY checks where a change has still to
// arrive.
class TestEarlierVersions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { forceReduceMotion(true); }

    // First use, a search through its phases, the versions it found, and a restore of two of them.
    void searchPickAndRestore()
    {
        Rig r;
        r.f.engine->setPace(0);
        // The choosers below are expected to start in Documents under this folder, so it is set
        // before the card exists.
        qputenv("HOME", "/home/sam");
        r.make();
        QCOMPARE(r.card->follower()->interval(), 40ms);
        // The constant is checked apart from the follower, whose interval make() has already
        // changed to 40 ms. The retry interval keeps its own value, as the next check shows.
        QCOMPARE(EarlierVersionsCard::kPollInterval, 1000ms);
        QCOMPARE(r.card->follower()->retryInterval(), 3000ms);
        QCOMPARE(r.status(), QString("Choose a folder you lost files from"));
        QCOMPARE(int(r.card->statusInk()), int(Ink::Muted));
        QCOMPARE(cardtest::buttonLabels(r.card), QStringList{"Choose a folder"});

        // Nothing chosen: nothing sent.
        QVERIFY(!testing::await(r.card->search()));
        QCOMPARE(r.files.asked.last().confirmLabel, QString("Search this folder"));
        QCOMPARE(r.files.asked.last().initialDirectory, QString("/home/sam/Documents"));
        QVERIFY(cardtest::requests(*r.f.engine).isEmpty());

        r.files.answer = {"/Users/sam/Thesis"};
        QVERIFY(testing::await(r.card->search()));
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/versions {\"folder\":\"/Users/sam/Thesis\"}"));
        // The engine has not been stepped yet, so the job is still at its very start when this is
        // read.
        QCOMPARE(r.status(), QString("Starting…"));
        QCOMPARE(cardtest::buttonLabels(r.card), QStringList{"Stop"});
        QVERIFY(r.card->progress()->isVisibleTo(r.card));
        // Each group of steps brings the job to the next text checked. The card shows it only
        // after its next poll, which is why the comparison retries for up to five seconds.
        r.f.engine->step(1);
        QTRY_COMPARE_WITH_TIMEOUT(
            r.status(),
            QString("Looking for Time Machine backups… enter your Mac's password if it asks, "
                    "to include the snapshots kept on this Mac"),
            5000);
        r.f.engine->step(3);
        QTRY_COMPARE_WITH_TIMEOUT(r.status(), QString("Comparing 3 snapshots with your files… 2 found"),
                                  5000);
        r.f.engine->step(5);
        QTRY_COMPARE_WITH_TIMEOUT(r.status(), QString("4 earlier versions found in 3 Time Machine backups"),
                                  5000);
        QCOMPARE(int(r.card->statusInk()), int(Ink::Success));
        QVERIFY(r.card->listShown());
        // Four rows of 58 pixels make 232: the list is as high as its content. A changed row
        // height has to be changed here too.
        QCOMPARE(r.card->list()->height(), 4 * 58);
        QCOMPARE(r.card->folder(), QString("/Users/sam/Thesis"));
        QCOMPARE(r.card->snapshots(), 3);
        QStringList labels = cardtest::buttonLabels(r.card);
        // Sorted because only the set of visible buttons matters here, not their order in the
        // card.
        labels.sort();
        QCOMPARE(labels, (QStringList{"Choose all 4", "Search another folder"}));

        // The rows: engine order, the date of the kept version and its folder, the badge and the size.
        QAbstractItemModel *rows = r.card->list()->model();
        QCOMPARE(rows->index(0, 0).data().toString(), QString("Thesis draft.docx"));
        // Taken from the model, so the expected subtitle fits whatever time the engine gave. The
        // date format itself is pinned by dates().
        const double snapshot = r.card->model()->at(0).snapshot;
        QCOMPARE(rows->index(0, 0).data(cards::SubtitleRole).toString(),
                 "Version from " + VersionsModel::date(snapshot) + " · /Users/sam/Thesis");
        QCOMPARE(rows->index(0, 0).data(cards::BadgeRole).toString(), QString("Changed since"));
        QCOMPARE(rows->index(0, 0).data(cards::BadgeInkRole).toInt(), int(Ink::Accent));
        QCOMPARE(rows->index(1, 0).data(cards::BadgeRole).toString(), QString("Deleted since"));
        QCOMPARE(rows->index(1, 0).data(cards::BadgeInkRole).toInt(), int(Ink::Danger));
        QCOMPARE(rows->index(0, 0).data(cards::TrailingRole).toString(), QString("1 MB"));

        // Row 3 is picked before row 1 on purpose. The rows hold ids 4 and 2, and the picks must
        // come back as 4, 2, in the order of picking and not of the list; the restore request
        // further down sends them in that same order.
        r.card->list()->toggle(rows->index(3, 0));
        r.card->list()->toggle(rows->index(1, 0));
        QCOMPARE(r.card->model()->picked().inOrder(), (QList<qint64>{4, 2}));
        QCOMPARE(r.card->recoverButton()->shownLabel(), QString("Recover 2 · 393 MB"));
        // With two of four picked, the first click picks the rest and turns the label into
        // "Clear"; the second click empties the picks, which also hides the recover button.
        QTest::mouseClick(r.card->chooseAllButton(), Qt::LeftButton);
        QCOMPARE(r.card->chooseAllButton()->shownLabel(), QString("Clear"));
        QTest::mouseClick(r.card->chooseAllButton(), Qt::LeftButton);
        QVERIFY(r.card->model()->picked().isEmpty());
        QVERIFY(!r.card->recoverButton()->isVisibleTo(r.card));
        // The picks were just cleared, so they are made again in the same order for the restore
        // below.
        r.card->list()->toggle(rows->index(3, 0));
        r.card->list()->toggle(rows->index(1, 0));

        // Restore: the chooser starts in Documents; no folder is refused here.
        r.files.answer = {"/Users/sam/Thesis"};
        QVERIFY(testing::await(r.card->recover()));
        QCOMPARE(r.files.asked.last().confirmLabel, QString("Save here"));
        QCOMPARE(r.files.asked.last().initialDirectory, QString("/home/sam/Documents"));
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/versions/restore {\"ids\":[4,2],\"dest\":\"/Users/sam/Thesis\"}"));
        // Read before the engine is stepped, so nothing has been saved yet.
        QCOMPARE(r.status(), QString("Recovering files… 0 saved"));
        QVERIFY(r.card->stopRestoreButton()->isVisibleTo(r.card));
        // A new search cannot be started while a restore is running.
        QVERIFY(!r.card->searchButton()->isEnabled());
        r.f.engine->step(4);
        // A size of exactly one also proves that nothing before this point raised a toast.
        QTRY_COMPARE_WITH_TIMEOUT(r.toasts->log().size(), 1, 5000);
        QCOMPARE(r.toasts->log().first().kind, ToastKind::Success);
        QCOMPARE(r.toasts->log().first().title, QString("Earlier versions recovered"));
        QCOMPARE(
            r.toasts->log().first().message,
            QString("2 files saved in /Users/sam/Thesis, in a folder named after the date of each version."));
        // A finished restore drops the picks but keeps the found versions, so the status goes back
        // to the search result.
        QVERIFY(r.card->model()->picked().isEmpty());
        QVERIFY(r.card->openButton()->isVisibleTo(r.card));
        QCOMPARE(r.status(), QString("4 earlier versions found in 3 Time Machine backups"));

        // The next search starts where the last one was.
        r.files.answer = {};
        // The empty answer ends the search at the chooser; only the folder it opened in is of
        // interest.
        QVERIFY(!testing::await(r.card->search()));
        QCOMPARE(r.files.asked.last().initialDirectory, QString("/Users/sam/Thesis"));
        QVERIFY(cardtest::allPlain(r.card));
    }

    // A restore with versions that could not be saved is an error toast that says how many; a failed one
    // shows the engine's message and keeps the picks.
    void restoreOutcomes_data()
    {
        QTest::addColumn<QJsonObject>("outcome");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // How many picks are left afterwards. The test picks one version, so 1 means it was kept
        // for another try and 0 that it was dropped.
        QTest::addColumn<int>("picked");
        // One file restored and one entry in "failed": the title stays that of a success, but the
        // kind is an error and the message ends with the number not saved. The picks are cleared
        // even so.
        QTest::newRow("some not saved")
            << QJsonObject{{"state", "done"}, {"restored", 1}, {"folder", "/f"}, {"failed", QJsonArray{"x"}}}
            << int(ToastKind::Error) << "Earlier versions recovered"
            << "1 files saved in /f, in a folder named after the date of each version. 1 couldn't be saved."
            << 0;
        QTest::newRow("failed") << QJsonObject{{"state", "failed"}, {"message", "No room."}}
                                << int(ToastKind::Error) << "Something went wrong"
                                << "No room." << 1;
    }
    void restoreOutcomes()
    {
        QFETCH(QJsonObject, outcome);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, picked);
        Rig r;
        r.f.engine->setPace(0);
        // Scripted before make(), so the card finds a finished search at its first poll and loads
        // the versions without a search of its own.
        r.script("versions", {{"state", "done"}});
        r.items({{"items", QJsonArray{QJsonObject{{"id", 7},
                                                  {"name", "a.txt"},
                                                  {"folder", "f"},
                                                  {"snapshot", 0},
                                                  {"status", "deleted"},
                                                  {"size", 10}}}},
                 {"folder", "/f"},
                 {"snapshots", 2}});
        r.make();
        QCOMPARE(r.card->model()->total(), 1);
        QCOMPARE(r.status(), QString("1 earlier versions found in 2 Time Machine backups"));
        // Picks by id, not by row; 7 is the id given to the one item above.
        r.card->model()->setPicked(7, true);
        r.files.answer = {"/f"};
        QVERIFY(testing::await(r.card->recover()));
        // Must come after recover(), which starts the restore job. The script then puts that job
        // into its outcome, and the card picks this up while it is following the restore.
        r.script("versions-restore", outcome);
        QTRY_COMPARE_WITH_TIMEOUT(r.toasts->log().size(), 1, 5000);
        QCOMPARE(int(r.toasts->log().first().kind), kind);
        QCOMPARE(r.toasts->log().first().title, title);
        QCOMPARE(r.toasts->log().first().message, text);
        QCOMPARE(int(r.card->model()->picked().size()), picked);
    }

    // No backups: the status depends on whether Time Machine has a disk; set-up is offered only when it has
    // none.
    void noBackupsAndSetUp()
    {
        Rig r;
        r.f.engine->setPace(0);
        // Set before the search, because the text at its end depends on it.
        r.items({{"time_machine", false}});
        r.make();
        r.files.answer = {"/Users/sam"};
        QVERIFY(testing::await(r.card->search()));
        // The successful search in the first test was finished after 1 + 3 + 5 = 9 steps, so ten
        // in one go pass over the stages between.
        r.f.engine->step(10);
        QTRY_COMPARE_WITH_TIMEOUT(
            r.status(),
            QString("Time Machine isn't set up, so this Mac keeps no earlier versions. Set it up "
                    "so files can be brought back next time."),
            5000);
        QCOMPARE(int(r.card->statusInk()), int(Ink::Warning));
        QVERIFY(r.card->setUpButton()->isVisibleTo(r.card));
        QVERIFY(!r.card->listShown());

        QVERIFY(testing::await(r.card->turnOn()));
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/versions/enable {\"drive\":\"mac\"}"));
        QCOMPARE(r.toasts->log().size(), 1);
        QCOMPARE(r.toasts->log().first().title, QString("Set up Time Machine"));
        // Only the opening sentence is pinned, so the rest of the message may change freely.
        QVERIFY(
            r.toasts->log().first().message.startsWith("Choose a backup disk in Time Machine's settings."));
        // From here the card replaces the warning with a muted explanation and takes the set-up
        // button away, though the engine has found no backups since.
        QVERIFY(r.card->turnedOn());
        QCOMPARE(r.status(),
                 QString("Once Time Machine has a backup disk, it backs up your Mac every hour."));
        QCOMPARE(int(r.card->statusInk()), int(Ink::Muted));
        QVERIFY(!r.card->setUpButton()->isVisibleTo(r.card));
    }

    // What the card says of a finished, failed or other search (fresh card per row, as if the page just
    // opened).
    void searchStates_data()
    {
        QTest::addColumn<QJsonObject>("job");
        QTest::addColumn<QJsonObject>("items");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<bool>("setUp");
        // This and the next object differ only in the number of snapshots. With 0 the folder has
        // no backups here, which is a warning; with 5 there were backups to compare and nothing
        // differed, which is shown in the muted ink.
        const QJsonObject none{{"items", QJsonArray{}}, {"folder", "/Users/sam/Work"}, {"snapshots", 0}};
        const QJsonObject nothingChanged{
            {"items", QJsonArray{}}, {"folder", "/Users/sam/Work"}, {"snapshots", 5}};
        QTest::newRow("no backups, disk set up")
            << QJsonObject{{"state", "done"}, {"configured", true}} << none
            << "Time Machine has no backups of this folder here. Connect your Time Machine disk and search "
               "again."
            << int(Ink::Warning) << false;
        QTest::newRow("nothing changed")
            << QJsonObject{{"state", "done"}, {"configured", true}} << nothingChanged
            << "Nothing in /Users/sam/Work was deleted or changed since Time Machine's 5 backups."
            << int(Ink::Muted) << false;
        QTest::newRow("failed") << QJsonObject{{"state", "failed"}, {"message", "Full Disk Access is off."}}
                                << QJsonObject{} << "Full Disk Access is off." << int(Ink::Danger) << false;
        // Without a message from the engine the card falls back on a sentence of its own, still in
        // the danger ink.
        QTest::newRow("failed, no message") << QJsonObject{{"state", "failed"}} << QJsonObject{}
                                            << "The search stopped." << int(Ink::Danger) << false;
        // A state the card does not know reads like first use and not like an error.
        QTest::newRow("unknown state") << QJsonObject{{"state", "paused"}} << QJsonObject{}
                                       << "Choose a folder you lost files from" << int(Ink::Muted) << false;
        // The two spaces are intended: an unknown snapshot count leaves its place blank, while a
        // missing number of finds reads as 0.
        QTest::newRow("comparing, count unknown")
            << QJsonObject{{"state", "running"}, {"phase", "compare"}} << QJsonObject{}
            << "Comparing  snapshots with your files… 0 found" << int(Ink::Muted) << false;
    }
    void searchStates()
    {
        QFETCH(QJsonObject, job);
        QFETCH(QJsonObject, items);
        QFETCH(QString, status);
        QFETCH(int, ink);
        QFETCH(bool, setUp);
        Rig r;
        r.script("versions", job);
        if (!items.isEmpty())
            r.items(items);
        r.make();
        // The first update has arrived in make(), so the long interval keeps further polls from
        // changing the card while it is checked.
        r.card->follower()->setInterval(10s);
        QCOMPARE(r.status(), status);
        QCOMPARE(int(r.card->statusInk()), ink);
        QCOMPARE(r.card->setUpButton()->isVisibleTo(r.card), setUp);
    }

    // A search started here and then stopped shows no versions: they went when it started, and only a search
    // that ends "done" loads new ones. A failed stop shows nothing.
    void cancelledSearchShowsNothing()
    {
        Rig r;
        r.f.engine->setPace(0);
        // The card opens on a finished search with one version, so there is something that the new
        // search has to remove.
        r.script("versions", {{"state", "done"}});
        r.items({{"items", QJsonArray{QJsonObject{{"id", 1}, {"name", "old.txt"}, {"folder", "x"}}}},
                 {"folder", "/x"},
                 {"snapshots", 1}});
        r.make();
        QCOMPARE(r.card->model()->total(), 1);
        r.files.answer = {"/y"};
        QVERIFY(testing::await(r.card->search()));
        // Checked as soon as search() returns, with no step in between: the old versions go when
        // the search starts, not when it ends.
        QCOMPARE(r.card->model()->total(), 0);
        QVERIFY(!r.card->listShown());

        // Refuses the first cancel only, so the second click on the same button gets through.
        r.f.engine->setHook("POST", "/recovery/versions/cancel", {0, standin::Reply::error(500, "No"), 1});
        QTest::mouseClick(r.card->stopButton(), Qt::LeftButton);
        QTRY_VERIFY(r.f.engine->count("POST", "/recovery/versions/cancel") == 1);
        // The count rises when the request reaches the engine, so this leaves time for the refusal
        // to come back and for a toast to appear. It also spans at least one 40 ms poll, after
        // which the card must still be searching.
        QTest::qWait(100);
        QVERIFY(r.toasts->log().isEmpty());
        QVERIFY(r.card->searching());
        QTest::mouseClick(r.card->stopButton(), Qt::LeftButton);
        // Waits for the engine's own word on the job, as the card last read it, instead of
        // trusting the click.
        QTRY_COMPARE_WITH_TIMEOUT(recovery::jobState(r.card->versionsJob()), QString("cancelled"), 5000);
        QCOMPARE(r.card->model()->total(), 0);
        QCOMPARE(r.status(), QString("Choose a folder you lost files from"));
        // The status is that of first use, but the button still speaks of another folder, because
        // one has been searched.
        QCOMPARE(cardtest::buttonLabels(r.card), QStringList{"Search another folder"});
        QVERIFY(r.toasts->log().isEmpty());
    }

    // The date of a kept version.
    void dates()
    {
        // Built in local time and turned into seconds, so the result is the same in any time zone
        // and no zone has to be set.
        const QDateTime at(QDate(2026, 3, 7), QTime(9, 5));
        // Day first without leading zeros, then a 24-hour time with them.
        QCOMPARE(VersionsModel::date(double(at.toSecsSinceEpoch())), QString("7/3/2026 09:05"));
        const QDateTime late(QDate(2025, 12, 31), QTime(23, 59));
        // Snapshots are doubles and may carry a fraction; 23:59:00.75 must still show as 23:59.
        QCOMPARE(VersionsModel::date(double(late.toSecsSinceEpoch()) + 0.75), QString("31/12/2025 23:59"));
    }
};

QTEST_MAIN(TestEarlierVersions)
#include "tst_earlier_versions.moc"
