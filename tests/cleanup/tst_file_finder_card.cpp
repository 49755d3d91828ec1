// The big and duplicate files card against the stand-in engine over loopback HTTP: searches picked up and
// followed, the status per mode, picking the extra copies, moving to the Trash, and shredding after a
// question with what the engine refused left in the list.

#include "cleanup_test_kit.h"

#include "core/format/format.h"
#include "features/cleanup/file_finder_card.h"
#include "kit/page/job_follower.h"
#include "kit/page/segmented_choice.h"
#include "kit/widgets/feature_card.h"

#include <QSignalSpy>

using namespace vantel;
using namespace cleanuptest;
using cards::ActionButton;
using cards::Ink;

namespace {

// The mode names do three jobs: key in the seeded state, argument to setMode() and search(), and
// last part of the engine's path, as in /speed/disk/large.
const QString kLarge = QStringLiteral("large");
const QString kDuplicates = QStringLiteral("duplicates");

// One card on an engine of its own. Each test, and each data row, builds a fresh Rig, so hooks,
// ticks and toasts do not carry over from one to the next.
struct Rig
{
    testing::EngineFixture f;
    std::unique_ptr<FileFinderCard> card;
    std::unique_ptr<cardtest::Toasts> toasts;

    explicit Rig(const QJsonObject &state = {})
    {
        f.engine->setPace(0);
        // Seeded before the card exists, so the card's first reads already find this state. An
        // empty state is not sent at all, which leaves the engine as it starts.
        if (!state.isEmpty())
            seed(f.url(), state);
        // Drops the seeding PUT from the log, so the request lists compared below hold only what
        // the card sent.
        f.engine->clearLog();
        card = std::make_unique<FileFinderCard>(f.client.get());
        // Short polls let a followed search reach its end well inside the 3 second limits, and
        // give the 200 ms quiet check below room for about five polls.
        card->setPollInterval(std::chrono::milliseconds(40));
        card->resize(760, 700);
        toasts = std::make_unique<cardtest::Toasts>(card.get());
        card->show();
        // Both first reads are answered.
        if (!QTest::qWaitFor([this] { return card->search(kLarge) && card->search(kDuplicates); }, 5000))
            qWarning("the searches were not read");
    }
    // The card goes first, while the engine and client it uses are still alive. The short wait
    // then lets events still queued run before the fixture is taken down.
    ~Rig()
    {
        card.reset();
        QTest::qWait(30);
    }
    // Ticks the given rows by clicking their boxes.
    void tick(const QStringList &paths)
    {
        // A click toggles, so ticking a ticked path takes the tick away. The path must have a row
        // in the mode now shown, since the result of tickOf() is used without a check.
        for (const QString &path : paths)
            card->tickOf(path)->click();
    }
};

// Numbered paths from 0: paths("b", 3) gives /Users/sam/b0.bin, b1.bin and b2.bin. The same prefix
// gives the same paths again, so paths("b", 1).first() names the first of those three.
QStringList paths(const QString &prefix, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("/Users/sam/%1%2.bin").arg(prefix).arg(i);
    return out;
}

} // namespace

class TestFileFinderCard : public QObject
{
    Q_OBJECT

private slots:
    // Each row seeds one mode's document and names the status, its ink and the button label
    // expected for it. An empty document stands for a mode the engine knows nothing about.
    void statusPerMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<QString>("button");

        const int muted = int(Ink::Muted);
        QTest::newRow("never searched")
            << kLarge << QJsonObject{} << "Not searched yet" << muted << "Search my files";
        QTest::newRow("failed") << kLarge << QJsonObject{{"state", "failed"}}
                                << "The search stopped. Try again." << muted << "Search again";
        // A state the card does not know reads as not searched, yet the button says "Search again"
        // because a document exists. Only a mode without a document offers "Search my files".
        QTest::newRow("unknown state") << kDuplicates << QJsonObject{{"state", "paused"}}
                                       << "Not searched yet" << muted << "Search again";
        QTest::newRow("no big files")
            << kLarge << done({}) << "No files over 100 MB" << muted << "Search again";
        QTest::newRow("no copies") << kDuplicates << done({}) << "No duplicate files found" << muted
                                   << "Search again";
        // A count of one keeps the plural.
        QTest::newRow("one big file") << kLarge << done({bigFile("/Users/sam/a.iso", 200 << 20)})
                                      << "1 big files found" << int(Ink::Accent) << "Search again";
        // Every copy but one counts as wasted: three copies of 3 MB waste 6 MB and two of 1 MB
        // waste 1 MB, together 7 MB.
        QTest::newRow("two sets") << kDuplicates
                                  << done({copies({"/a/x.jpg", "/b/x.jpg", "/c/x.jpg"}, 3 << 20),
                                           copies({"/a/y.pdf", "/b/y.pdf"}, 1 << 20)})
                                  << "2 sets of duplicates, 7 MB wasted" << int(Ink::Accent)
                                  << "Search again";
        // The test never calls step(), so with 50 steps to go the search is still running when the
        // status is read.
        QTest::newRow("running") << kLarge << QJsonObject{{"state", "running"}, {"steps", 50}}
                                 << "Looking through 130 files…" << muted << "Searching…";
    }
    void statusPerMode()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, doc);
        QFETCH(QString, status);
        QFETCH(int, ink);
        QFETCH(QString, button);
        // The document goes in under the mode's own key. The empty one becomes an empty state, for
        // which Rig skips the seeding.
        Rig rig(doc.isEmpty() ? QJsonObject{} : QJsonObject{{mode, doc}});
        rig.card->setMode(mode);
        QCOMPARE(rig.card->statusText(), status);
        // The status is checked twice, as the card computes it and as the label shows it, so a
        // label that was not refreshed fails here.
        QCOMPARE(rig.card->card()->statusText()->text(), status);
        QCOMPARE(int(rig.card->statusInk()), ink);
        QCOMPARE(rig.card->searchButton()->shownLabel(), button);
        QCOMPARE(rig.card->searchButton()->busy(), button == QStringLiteral("Searching…"));
        // The other mode shows its own document.
        rig.card->setMode(mode == kLarge ? kDuplicates : kLarge);
        // Only one mode was seeded, so anything else here would mean that one mode's document had
        // leaked into the other.
        QCOMPARE(rig.card->statusText(), QStringLiteral("Not searched yet"));
    }

    // A search that runs at the engine when the card opens is shown at once and followed to its end.
    void runningSearchPickedUpAndFollowed()
    {
        // Three steps are left: one is taken below to see the count move, then two more to finish.
        Rig rig({{kLarge, QJsonObject{{"state", "running"}, {"steps", 3}}}});
        QVERIFY(rig.card->statusText().startsWith(QStringLiteral("Looking through ")));
        QVERIFY(rig.card->searchButton()->busy());
        QVERIFY(!rig.card->searchButton()->isEnabled());
        QVERIFY(rig.card->follower(kLarge)->following());
        rig.f.engine->step();
        QTRY_COMPARE_WITH_TIMEOUT(rig.card->statusText(), QStringLiteral("Looking through 2530 files…"),
                                  3000);
        rig.f.engine->step(2);
        QTRY_COMPARE_WITH_TIMEOUT(rig.card->statusText(), QStringLiteral("5 big files found"), 3000);
        QCOMPARE(rig.card->searchButton()->shownLabel(), QStringLiteral("Search again"));
        QVERIFY(!rig.card->follower(kLarge)->following());
        QCOMPARE(rig.card->rowPaths().size(), 5);
        // Once done, it is read no more.
        const int reads = rig.f.engine->count("GET", QStringLiteral("/speed/disk/large"));
        // Five poll intervals pass here. A follower that had not stopped would raise the count of
        // reads.
        QTest::qWait(200);
        QCOMPARE(rig.f.engine->count("GET", QStringLiteral("/speed/disk/large")), reads);
    }

    // Both modes running: each is followed on its own, and a failed read does not end the following.
    void eachModeFollowedThroughFailedReads()
    {
        Rig rig({{kLarge, QJsonObject{{"state", "running"}, {"steps", 2}}},
                 {kDuplicates, QJsonObject{{"state", "running"}, {"steps", 2}}}});
        // Set after Rig has waited for both first reads, so the errors hit the follower's polls
        // and not the opening read. Only the next three reads fail.
        rig.f.engine->setHook("GET", QStringLiteral("/speed/disk/duplicates"),
                              standin::Hook{0, standin::Reply::error(500, QStringLiteral("Busy.")), 3});
        // Attached before any waiting, because the count at the end must include the first
        // failure.
        QSignalSpy failed(rig.card->follower(kDuplicates), &cards::JobFollower::failed);
        QVERIFY(failed.wait(3000));
        // One call moves both searches on, and both needed two steps, so each can finish while the
        // duplicates reads may still be failing.
        rig.f.engine->step(2);
        QTRY_COMPARE_WITH_TIMEOUT(rig.card->search(kLarge)->value("state").toString(), QStringLiteral("done"),
                                  3000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.card->search(kDuplicates)->value("state").toString(),
                                  QStringLiteral("done"), 3000);
        // Exactly three: the follower outlived every failing read in a row, and the first good one
        // after them brought the result.
        QCOMPARE(failed.count(), 3);
        rig.card->setMode(kDuplicates);
        QCOMPARE(rig.card->statusText(), QStringLiteral("3 sets of duplicates, 1.8 GB wasted"));
        QVERIFY(rig.card->searchButton()->isEnabled());
    }

    void startSearchFollowsIt()
    {
        // "search_steps" sets how long a search started by the card runs, unlike "steps", which
        // belongs to a search already running in the seed.
        Rig rig({{kLarge, done({bigFile("/Users/sam/a.iso", 300 << 20)})}, {"search_steps", 2}});
        // The tick is there to be lost: a started search clears the choice, as the old list is
        // about to be replaced.
        rig.tick({"/Users/sam/a.iso"});
        QCOMPARE(rig.card->chosen().size(), 1);
        rig.card->searchButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.card->follower(kLarge)->following(), 3000);
        // The card's GET reads do not show up in this list, so the single POST with an empty body
        // is all that is expected.
        QCOMPARE(cardtest::requests(*rig.f.engine), QStringList{"POST /speed/disk/large {}"});
        QVERIFY(rig.card->chosen().isEmpty());
        QVERIFY(rig.card->searchButton()->busy());
        rig.f.engine->step(2);
        QTRY_COMPARE_WITH_TIMEOUT(rig.card->statusText(), QStringLiteral("5 big files found"), 3000);

        // A refused start tells why and changes nothing.
        rig.f.engine->setHook(
            "POST", QStringLiteral("/speed/disk/large"),
            standin::Hook{0, standin::Reply::error(409, QStringLiteral("A search runs.")), 1});
        // The engine answers this click with the 409, so no search starts. The toast joins the
        // engine's text and the status code, and the earlier result stays on show.
        rig.card->searchButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages(), QStringList{"A search runs. (409)"}, 3000);
        QCOMPARE(rig.card->statusText(), QStringLiteral("5 big files found"));
    }

    // Sets of 2, 3 and 2 copies: the extra copies are 4 files, none of them the oldest.
    void pickExtraCopies()
    {
        // The sizes 1, 2 and 4 MB differ from set to set, so the byte total further down also
        // tells which sets the ticked files came from.
        Rig rig({{kDuplicates, done({copies(paths("a", 2), 1 << 20), copies(paths("b", 3), 2 << 20),
                                     copies(paths("c", 2), 4 << 20)})}});
        QVERIFY(!rig.card->pickButton()->isVisibleTo(rig.card.get()));
        rig.card->modeChoice()->segment(kDuplicates)->click();
        QCOMPARE(rig.card->mode(), kDuplicates);
        // All copies carry the same modified time, so the oldest of a set is the first path in its
        // list.
        QCOMPARE(rig.card->oldestPaths(),
                 (QStringList{paths("a", 1).first(), paths("b", 1).first(), paths("c", 1).first()}));
        QVERIFY(!rig.card->moveButton()->isVisibleTo(rig.card.get()));
        rig.tick({paths("a", 1).first()}); // ticks made before stay
        // Picking adds to the choice: the oldest copy ticked by hand plus 1 + 2 + 1 extra copies
        // makes five.
        rig.card->pickButton()->click();
        QCOMPARE(rig.card->chosen().size(), 5);
        // The second click on the same box unticks the oldest copy, which leaves just the four
        // extras.
        rig.tick({paths("a", 1).first()});
        const QSet<QString> extra = rig.card->chosen();
        QCOMPARE(extra.size(), 4);
        for (const QString &oldest : rig.card->oldestPaths())
            QVERIFY(!extra.contains(oldest));
        // One copy's size for each ticked file of a set.
        QCOMPARE(rig.card->chosenBytes(), qint64((1 + 2 * 2 + 4) << 20));
        // One file of 1 MB, two of 2 MB and one of 4 MB make the 9 MB on the button.
        QCOMPARE(rig.card->moveButton()->shownLabel(), QStringLiteral("Move 4 to Trash · 9 MB"));
        QVERIFY(rig.card->shredButton()->isVisibleTo(rig.card.get()));
        // Another mode: the ticks go, and the buttons with them.
        rig.card->modeChoice()->segment(kLarge)->click();
        QVERIFY(rig.card->chosen().isEmpty());
        QVERIFY(!rig.card->moveButton()->isVisibleTo(rig.card.get()));
        QVERIFY(!rig.card->pickButton()->isVisibleTo(rig.card.get()));
    }

    // Moving one copy of a set of two drops the set; one of three leaves a set of two.
    void moveToTrashUpdatesTheList()
    {
        const QStringList two = paths("two", 2);
        const QStringList three = paths("three", 3);
        Rig rig({{kDuplicates, done({copies(two, 3 << 20), copies(three, 1 << 20)})}});
        rig.card->setMode(kDuplicates);
        // The last copy of each set is ticked, 3 MB and 1 MB, which gives the 4 MB in the toast.
        rig.tick({two.at(1), three.at(2)});
        QSignalSpy changed(rig.card.get(), &FileFinderCard::changed);
        rig.card->moveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages().size(), 1, 3000);
        const cardtest::ShownToast toast = rig.toasts->log().first();
        QCOMPARE(toast.title, QStringLiteral("Files removed"));
        QCOMPARE(toast.message,
                 QStringLiteral("Moved 2 files to the Trash, freeing 4 MB. Empty the Trash to get "
                                "the space back."));
        // The paths go out in the order of the rows. Sorting them would put "three" ahead of
        // "two".
        QCOMPARE(cardtest::requests(*rig.f.engine),
                 QStringList{QStringLiteral("POST /speed/recycle {\"paths\":[\"%1\",\"%2\"]}")
                                 .arg(two.at(1), three.at(2))});
        // A file with one copy left is no duplicate, so the first set goes whole, including the
        // copy still on disk. The second keeps two copies of 1 MB, so 1 MB is still wasted.
        QCOMPARE(rig.card->rowPaths(), (QStringList{three.at(0), three.at(1)}));
        QCOMPARE(rig.card->statusText(), QStringLiteral("1 sets of duplicates, 1 MB wasted"));
        QVERIFY(rig.card->chosen().isEmpty());

        // A failed move leaves the list and the ticks.
        rig.f.engine->setHook(
            "POST", QStringLiteral("/speed/recycle"),
            standin::Hook{0, standin::Reply::error(500, QStringLiteral("Trash is full.")), 1});
        // The move before cleared the ticks, so this one is the whole choice.
        rig.tick({three.at(1)});
        rig.card->moveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages().size(), 2, 3000);
        QCOMPARE(rig.toasts->log().last().kind, ToastKind::Error);
        // The tick survives the error and the button is enabled again, so the user can retry
        // without choosing anew.
        QCOMPARE(rig.card->chosen(), QSet<QString>{three.at(1)});
        QCOMPARE(rig.card->rowPaths().size(), 2);
        QVERIFY(rig.card->moveButton()->isEnabled());
    }

    void shredQuestion_data()
    {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << 1 << "Shred 1 file?";
        QTest::newRow("two") << 2 << "Shred 2 files?";
        QTest::newRow("three") << 3 << "Shred 3 files?";
    }
    void shredQuestion()
    {
        QFETCH(int, ticked);
        QFETCH(QString, title);
        const QStringList files = paths("f", 3);
        Rig rig({{kLarge, done({bigFile(files.at(0), 200 << 20), bigFile(files.at(1), 300 << 20),
                                bigFile(files.at(2), 400 << 20)})}});
        // Ticks the first one, two or three rows, as the data row says.
        rig.tick(files.mid(0, ticked));
        rig.card->shredButton()->click();
        cards::ConfirmDialog *dialog = cardtest::openDialog(rig.card.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->text(),
                 QStringLiteral("Each file is overwritten, then deleted. It skips the Trash and cannot "
                                "be recovered, by Vantel or anyone else. Use this only for files you "
                                "never want back, like ones with sensitive data."));
        QCOMPARE(dialog->actionButton()->label(), QStringLiteral("Shred permanently"));
        QCOMPARE(dialog->actionButton()->iconName(), QStringLiteral("local_fire_department"));
        dialog->cancelButton()->click();
        // Gives a request sent by mistake time to reach the engine before its log is checked for
        // being empty.
        QTest::qWait(50);
        QVERIFY(cardtest::requests(*rig.f.engine).isEmpty());
        QCOMPARE(rig.card->chosen().size(), ticked);
    }

    // What the engine refused or failed stays listed and ticked, and the toast says how many were left alone.
    void shredReportsWhatTheEngineDid_data()
    {
        // "refused" and "failing" are two ways for the engine to leave a file alone. The card
        // treats them alike and adds them up in one count.
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("left");
        const QStringList none;
        // The files are 200, 300 and 400 MB, and only those really shredded count as freed: 900
        // for all, 600 without f1, 300 for f1 alone. Success needs every file gone; a single one
        // left makes the toast an error.
        QTest::newRow("all shredded") << none << none << int(ToastKind::Success)
                                      << "Shredded 3 files, freeing 900 MB. They cannot be recovered." << 0;
        QTest::newRow("one refused")
            << QStringList{"/Users/sam/f1.bin"} << none << int(ToastKind::Error)
            << "Shredded 2 files, freeing 600 MB. 1 file could not be shredded and was left as it is." << 1;
        QTest::newRow("one refused, one failed")
            << QStringList{"/Users/sam/f0.bin"} << QStringList{"/Users/sam/f2.bin"} << int(ToastKind::Error)
            << "Shredded 1 files, freeing 300 MB. 2 files could not be shredded and were left as they are."
            << 2;
        // With nothing shredded the message drops its first sentence and names only the files
        // left.
        QTest::newRow("none shredded")
            << QStringList{"/Users/sam/f0.bin", "/Users/sam/f1.bin"} << QStringList{"/Users/sam/f2.bin"}
            << int(ToastKind::Error) << "3 files could not be shredded and were left as they are." << 3;
    }
    void shredReportsWhatTheEngineDid()
    {
        QFETCH(QStringList, refused);
        QFETCH(QStringList, failing);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, left);
        const QStringList files = paths("f", 3);
        Rig rig({{kLarge, done({bigFile(files.at(0), 200 << 20), bigFile(files.at(1), 300 << 20),
                                bigFile(files.at(2), 400 << 20)})},
                 {"refused", QJsonArray::fromStringList(refused)},
                 {"failing", QJsonArray::fromStringList(failing)}});
        rig.tick(files);
        rig.card->shredButton()->click();
        cards::ConfirmDialog *dialog = cardtest::openDialog(rig.card.get());
        QVERIFY(dialog);
        dialog->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages().size(), 1, 3000);
        QCOMPARE(int(rig.toasts->log().first().kind), kind);
        QCOMPARE(rig.toasts->log().first().message, message);
        if (kind == int(ToastKind::Success))
            QCOMPARE(rig.toasts->log().first().title, QStringLiteral("Files shredded"));
        // All three ticked files are sent, whichever will be refused, so it is the engine's answer
        // that decides what stays in the list.
        QCOMPARE(cardtest::requests(*rig.f.engine),
                 QStringList{QStringLiteral("POST /shred {\"paths\":[\"%1\",\"%2\",\"%3\"]}")
                                 .arg(files.at(0), files.at(1), files.at(2))});
        // Rows keep the order f0, f1, f2, while joining the two lists may not, so the expected
        // paths are sorted to match.
        QStringList kept = refused + failing;
        std::sort(kept.begin(), kept.end());
        QCOMPARE(rig.card->rowPaths(), kept);
        QCOMPARE(rig.card->chosen(), QSet<QString>(kept.begin(), kept.end()));
        QCOMPARE(rig.card->rowPaths().size(), left);
        // With no file left there is nothing to shred, so the button's state matters only when
        // some remain.
        QVERIFY(rig.card->shredButton()->isEnabled() || left == 0);
    }

    void rowsShowFilesAsPlainText()
    {
        // Both the folder and the name hold markup. The tags have no closing form, as its slash
        // would split the path in another place.
        const QString odd = QStringLiteral("/Users/sam/<b>odd<b> folder/<i>x&amp;.mov");
        Rig rig({{kLarge, done({bigFile(odd, 150 << 20, 1767225600)})}});
        // The name is what follows the last slash, with the tag and the entity shown letter by
        // letter.
        QCOMPARE(cardtest::texts(rig.card.get(), QStringLiteral("finderName")), QStringList{"<i>x&amp;.mov"});
        const QStringList where = cardtest::texts(rig.card.get(), QStringLiteral("finderWhere"));
        QCOMPARE(where.size(), 1);
        // Only the folder part is compared; what follows the dot is left open.
        QVERIFY(where.first().startsWith(QStringLiteral("/Users/sam/<b>odd<b> folder/ · ")));
        QCOMPARE(cardtest::texts(rig.card.get(), QStringLiteral("finderSize")), QStringList{"150 MB"});
        QVERIFY(cardtest::allPlain(rig.card.get()));
    }
};

// Supplies main() with a Qt application, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFileFinderCard)
#include "tst_file_finder_card.moc"
