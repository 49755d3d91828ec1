// The Recovery page and its drive tools against the stand-in engine over loopback HTTP.

#include "../dashboard/card_test_kit.h"
#include "app/destinations.h"
#include "app/page_factory.h"
#include "core/engine/status_controller.h"
#include "core/platform/open_links.h"
#include "features/recovery/drive_check_card.h"
#include "features/recovery/file_repair_card.h"
#include "features/recovery/recovery_page.h"
#include "features/recovery/usb_virus_card.h"
#include "kit/page/job_follower.h"
#include "kit/page/progress_line.h"
#include "kit/widgets/motion.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// A file selection that answers with what the test set, and remembers how it was asked.
class FakeFiles : public host::FileSelection
{
public:
    // An empty list stands for a cancelled chooser, which is also the starting state.
    QStringList answer;
    QList<Options> asked;
    // The answer is delivered before this call returns, so a test needs no open panel and no
    // waiting.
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

// A client that can also set the stand-in's drive list.
struct DriveClient : EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> setDrives(QJsonArray drives, QJsonObject usb = {})
    {
        return send("PUT", QStringLiteral("/standin/recovery/drives"),
                    QJsonObject{{QStringLiteral("drives"), drives}, {QStringLiteral("usb"), usb}});
    }
};

// The id also serves as the root, which makes the drive count as mounted. A test that needs an
// unmounted drive removes "root" from the result.
QJsonObject usbDrive(const QString &id, const QString &name)
{
    return QJsonObject{{"drive", id}, {"name", name}, {"kind", "removable"}, {"media", "USB"},
                       {"size", 8000000000.0}, {"root", id}, {"fs", "ExFAT"}};
}

// Members are destroyed in reverse order, so the toast recorder goes first, then the page, and
// only then the file selection, the controller and the engine that the page was built on. Keep
// that order when adding members.
struct Rig
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    FakeFiles files;
    std::unique_ptr<RecoveryPage> page;
    std::unique_ptr<cardtest::Toasts> toasts;

    // The toast recorder and the signal spy are set up before show(), so neither can miss what the
    // first request brings. Pass false when no drive answer can come, or the wait would run its
    // full 5 seconds and fail.
    void make(bool waitForDrives = true)
    {
        page = std::make_unique<RecoveryPage>(&controller, &files);
        page->resize(1000, 700);
        toasts = std::make_unique<cardtest::Toasts>(page.get());
        QSignalSpy loaded(page.get(), &RecoveryPage::drivesLoaded);
        page->show();
        if (waitForDrives)
            QVERIFY(loaded.wait(5000));
    }
    // Changes only what the engine will answer. A page that already exists shows the new list
    // after its next load, so follow this with poll().
    void setDrives(const QJsonArray &drives, const QJsonObject &usb = {})
    {
        DriveClient client(f.url());
        testing::await(client.setDrives(drives, usb));
    }
    // Runs one load to its end at once instead of waiting for the page's 3 second timer.
    void poll()
    {
        testing::await(page->load());
    }
    QString usbStatus() const { return page->usbCard()->statusText()->text(); }
    QString checkStatus() const { return page->driveCheckCard()->statusText()->text(); }
};

// Marks the chosen drive with a star, as in "SANDISK*", so one comparison checks the titles, their
// order and which single drive is chosen.
QStringList choiceTitles(const RecoveryPage &page)
{
    QStringList out;
    for (const DriveChoice *c : page.choices())
        out << c->title() + (c->chosen() ? QStringLiteral("*") : QString());
    return out;
}

} // namespace

// Each test builds its own Rig, so drive lists, hooks and answers set in one do not carry over to
// the next.
class TestRecoveryPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { forceReduceMotion(true); }

    // The stand-in's own list: every drive a choice, the first one chosen and handed to the tools.
    void firstAnswerChoosesTheFirstDrive()
    {
        Rig r;
        r.make();
        QCOMPARE(choiceTitles(*r.page), (QStringList{"Macintosh HD*", "SANDISK", "KINGSTON", "CAMERA"}));
        QCOMPARE(r.page->chosen(), QString("/"));
        QVERIFY(!r.page->emptyShown());
        QCOMPARE(r.page->pollInterval(), 3000ms);
        QVERIFY(r.page->polling());
        QCOMPARE(r.page->choices().at(0)->subtitle(), QString("Built in · SSD · 460.4 GB"));
        QCOMPARE(r.page->choices().at(3)->subtitle(), QString("External · SD card · 59.5 GB"));
        // The built-in drive is not for the USB check.
        QCOMPARE(r.usbStatus(),
                 QString("For USB sticks, memory cards and USB disks. Choose one above to check it."));
        // With a built-in drive chosen the button must be off as well; the text alone would not
        // stop a press.
        QVERIFY(!r.page->usbCard()->checkButton()->isEnabled());
        // The label follows the chosen drive: the system's own drive offers only "Check", a
        // removable one "Check and repair".
        QCOMPARE(r.page->driveCheckCard()->checkButton()->shownLabel(), QString("Check"));
        QVERIFY(cardtest::allPlain(r.page.get()));

        // A press on a choice moves the choice.
        QTest::mouseClick(r.page->choices().at(1), Qt::LeftButton);
        QCOMPARE(r.page->chosen(), QString("/Volumes/SANDISK"));
        QCOMPARE(choiceTitles(*r.page), (QStringList{"Macintosh HD", "SANDISK*", "KINGSTON", "CAMERA"}));
        QCOMPARE(r.page->driveCheckCard()->checkButton()->shownLabel(), QString("Check and repair"));
        QVERIFY(r.page->usbCard()->checkButton()->isEnabled());
        // And from the keyboard.
        QTest::keyClick(r.page->choices().at(2), Qt::Key_Return);
        QCOMPARE(r.page->chosen(), QString("/Volumes/KINGSTON"));
        QTest::keyClick(r.page->choices().at(3), Qt::Key_Space);
        QCOMPARE(r.page->chosen(), QString("/Volumes/CAMERA"));
    }

    // [A, B] -> [B] -> []: the chosen drive unplugged moves the choice, then the no-drives text shows. A drive
    // plugged in later is listed but does not take the choice.
    void drivesComeAndGo()
    {
        Rig r;
        const QJsonObject a = usbDrive("/Volumes/A", "ALPHA");
        const QJsonObject b = usbDrive("/Volumes/B", "BRAVO");
        // Set before the page is made, so its very first answer already holds these two drives.
        r.setDrives({a, b});
        r.make();
        QCOMPARE(choiceTitles(*r.page), (QStringList{"ALPHA*", "BRAVO"}));

        r.setDrives({b});
        r.poll();
        QCOMPARE(choiceTitles(*r.page), (QStringList{"BRAVO*"}));
        QCOMPARE(r.page->chosenDrive()->value("name").toString(), QString("BRAVO"));

        // ALPHA held the choice earlier, yet its return does not win it back from BRAVO.
        r.setDrives({b, a});
        r.poll();
        QCOMPARE(choiceTitles(*r.page), (QStringList{"BRAVO*", "ALPHA"}));

        r.setDrives({});
        r.poll();
        QVERIFY(r.page->choices().isEmpty());
        // No drive is an empty optional, not an empty string, so callers have to test it before
        // use.
        QCOMPARE(r.page->chosen(), std::nullopt);
        QVERIFY(r.page->emptyShown());
        QCOMPARE(r.page->emptyText(), QString("No drives were found. Plug in a USB stick, memory card or USB disk. "
                                              "You can still repair a damaged file below."));
        // Without a drive both drive tools fall back to their idle state with the button off. File
        // repair works on a picked file, so its button stays on.
        QCOMPARE(r.usbStatus(), QString("Not checked yet"));
        QVERIFY(!r.page->usbCard()->checkButton()->isEnabled());
        QVERIFY(!r.page->driveCheckCard()->checkButton()->isEnabled());
        QVERIFY(r.page->fileRepairCard()->chooseButton()->isEnabled());
    }

    // With the engine down from the start the page keeps looking, asking again on every tick; the tools that
    // need no drive still show.
    void engineDownKeepsLooking()
    {
        Rig r;
        // The engine goes down before the page is made, so even the first request fails.
        // make(false) then skips the wait for a drive answer that cannot come.
        r.f.engine->goDown();
        r.make(false);
        QCOMPARE(r.page->pollInterval(), 3000ms);
        // Shortens the 3 second interval so that four requests fit in the time limit. More than
        // one request shows that a failure does not end the polling.
        r.page->setPollInterval(60ms);
        QTRY_VERIFY_WITH_TIMEOUT(r.page->requests() >= 4, 5000);
        QVERIFY(!r.page->loaded());
        QVERIFY(r.page->emptyShown());
        // "Looking for drives…" differs from the text for an empty list: no answer has arrived
        // yet, so the page must not claim that there are no drives.
        QCOMPARE(r.page->emptyText(), QString("Looking for drives…"));
        QVERIFY(r.page->fileRepairCard()->isVisible());
        QVERIFY(r.page->earlierVersionsSlot()->parentWidget()->isVisible());
        // Failed polls stay silent; with a request on every tick a toast for each would pile up.
        QVERIFY(r.toasts->log().isEmpty());

        // The same port is used again because the client still holds the address it was given at
        // the start.
        r.f.engine->start(r.f.engine->port());
        QTRY_VERIFY_WITH_TIMEOUT(r.page->loaded(), 5000);
        QVERIFY(!r.page->emptyShown());
        QCOMPARE(r.page->chosen(), QString("/"));
    }

    // A tick while the last request is still out sends nothing, so a late answer never overtakes a newer one.
    void tickSkippedWhileARequestIsOut()
    {
        Rig r;
        r.make();
        r.page->setPollInterval(40ms);
        // Counted before the slow answer is set up, so the comparison below covers just the
        // requests sent from here on.
        const int before = r.page->requests();
        // Holds one otherwise normal answer back for 700 ms, long enough to stay open through the
        // whole wait below.
        r.f.engine->setHook("GET", "/recovery/drives", {700, std::nullopt, 1});
        QTRY_VERIFY_WITH_TIMEOUT(r.page->loading(), 2000);
        // About ten ticks of 40 ms fall into these 400 ms, all while the answer is still held
        // back, so the count may grow by one and no more.
        QTest::qWait(400);
        QCOMPARE(r.page->requests(), before + 1);
        r.page->setPollInterval(3000ms);
    }

    // The three USB fixtures: the exact status lines, the findings and the button.
    void usbFixtures_data()
    {
        // The id picks the fixture, and an empty fixLabel means that no fix button is expected.
        // The ink travels as an int, so the test has to cast statusInk() to int before comparing.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<QStringList>("findings");
        QTest::addColumn<QString>("fixLabel");
        QTest::addColumn<QString>("toast");
        QTest::newRow("clean") << "/Volumes/KINGSTON" << "No sign of a USB virus. 212 items checked."
                               << int(Ink::Success) << QStringList{} << QString() << QString();
        QTest::newRow("hidden files only")
            << "/Volumes/CAMERA" << "3 hidden items found, but no virus" << int(Ink::Warning)
            << QStringList{"3 of your files and folders hidden"} << "Show files" << "3 hidden items are back.";
        // The findings are compared as a whole list, so their order counts too. The toast leaves
        // out the fake shortcuts, which appear in the status line instead.
        QTest::newRow("infected") << "/Volumes/SANDISK" << "A USB virus has hidden files on this drive"
                                  << int(Ink::Danger)
                                  << QStringList{"2 fake shortcuts that run the virus", "1 virus files",
                                                 "An autorun.inf that starts it", "2 of your files and folders hidden"}
                                  << "Remove virus and show files"
                                  << "2 hidden items are back and 1 virus files are in quarantine.";
    }
    void usbFixtures()
    {
        QFETCH(QString, id);
        Rig r;
        r.make();
        r.page->choose(id);
        UsbVirusCard *card = r.page->usbCard();
        // Choosing a drive does not start a check by itself.
        QCOMPARE(r.usbStatus(), QString("Not checked yet"));
        QVERIFY(testing::await(card->check()));
        QTEST(r.usbStatus(), "status");
        QTEST(int(card->statusInk()), "ink");
        QTEST(card->findings(), "findings");
        QFETCH(QString, fixLabel);
        // isVisibleTo(card) asks whether the button is shown within its card, whatever the state
        // of the window around it.
        QCOMPARE(card->fixButton()->isVisibleTo(card), !fixLabel.isEmpty());
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/usb-virus/check {\"drive\":\"%1\"}").arg(id));
        // A clean drive has nothing to fix, so its row ends here and its empty toast column is not
        // read.
        if (fixLabel.isEmpty())
            return;
        QCOMPARE(card->fixButton()->shownLabel(), fixLabel);
        QVERIFY(testing::await(card->fix()));
        QFETCH(QString, toast);
        // The toast may appear after the fix has returned, so the comparison is retried instead of
        // made once.
        QTRY_COMPARE(r.toasts->messages(), QStringList{toast});
        QCOMPARE(r.toasts->log().first().title, QString("USB drive cleaned"));
        QCOMPARE(r.toasts->log().first().kind, ToastKind::Success);
        // Only the start and the end are compared because the counts between them differ from
        // fixture to fixture.
        QVERIFY(r.usbStatus().startsWith("Cleaned: "));
        QVERIFY(r.usbStatus().endsWith(" fake shortcuts removed. Scan the drive on the Scan page to be sure."));
        // The findings described the drive before the fix, so they and the fix button go away with
        // it.
        QVERIFY(card->findings().isEmpty());
        QVERIFY(!card->fixButton()->isVisibleTo(card));
        // The stand-in now finds it clean.
        QVERIFY(testing::await(card->check()));
        QVERIFY(r.usbStatus().startsWith("No sign of a USB virus."));
    }

    // A fix that could not change some items ends in an error toast naming their number; a drive that is not
    // mounted cannot be checked; another chosen drive drops the answers.
    void usbEdges()
    {
        Rig r;
        // A drive without a root is one that macOS lists but has not mounted, which the card must
        // refuse to check.
        QJsonObject unmounted = usbDrive("/Volumes/U", "UNMOUNTED");
        unmounted.remove("root");
        r.setDrives({usbDrive("/Volumes/SANDISK", "SANDISK"), unmounted}, {{"/Volumes/SANDISK", "infected"}});
        r.make();
        UsbVirusCard *card = r.page->usbCard();
        QVERIFY(testing::await(card->check()));
        // Answers the next fix with a partial result: one item shown again, nothing quarantined,
        // two shortcuts removed and two items that could not be changed.
        r.f.engine->setHook("POST", "/recovery/usb-virus/fix",
                            {0, standin::Reply::json(QJsonObject{{"unhidden", 1},
                                                                 {"quarantined", 0},
                                                                 {"shortcuts_removed", 2},
                                                                 {"failed", QJsonArray{"a", "b"}}}),
                             1});
        // Any failed item makes the fix count as unsuccessful, even though others were changed.
        // The toast leaves out the zero quarantined files and adds the two failures, while the
        // status line still reports what was done.
        QVERIFY(!testing::await(card->fix()));
        QTRY_COMPARE(r.toasts->messages(), QStringList{"1 hidden items are back. 2 items couldn't be changed."});
        QCOMPARE(r.toasts->log().first().kind, ToastKind::Error);
        QCOMPARE(r.toasts->log().first().title, QString("USB drive cleaned"));
        QCOMPARE(r.usbStatus(), QString("Cleaned: 1 items shown again, 2 fake shortcuts removed. Scan the drive on "
                                        "the Scan page to be sure."));

        r.page->choose("/Volumes/U");
        QCOMPARE(r.usbStatus(),
                 QString("macOS hasn't opened this drive. Check and repair it first, or recover its files."));
        QCOMPARE(int(card->statusInk()), int(Ink::Warning));
        QVERIFY(!card->checkButton()->isEnabled());
        // The call itself refuses as well, not just the button, so code that skips the button gets
        // false too.
        QVERIFY(!testing::await(card->check()));
        // The result of the SANDISK fix must not linger beside another drive.
        QVERIFY(!card->lastFix());

        // An engine error is a toast; the earlier answers stay.
        r.page->choose("/Volumes/SANDISK");
        // The choice has changed since the last check, which dropped its answers. A fresh check
        // puts one in place for the failing check below to leave untouched.
        QVERIFY(testing::await(card->check()));
        r.f.engine->setHook("POST", "/recovery/usb-virus/check",
                            {0, standin::Reply::error(500, "The drive went away"), 1});
        QVERIFY(!testing::await(card->check()));
        // The toast is the engine's message followed by the HTTP status in brackets. The earlier
        // fix toast is still in the list, so this looks for the message instead of comparing
        // everything.
        QTRY_VERIFY(r.toasts->messages().contains("The drive went away (500)"));
        QCOMPARE(r.usbStatus(), QString("A USB virus has hidden files on this drive"));
    }

    // The drive check from running to done, then its log; a failed poll while it runs does not stop the poll.
    void driveCheckRunsToDone()
    {
        Rig r;
        r.f.engine->setPace(0);
        r.make();
        r.page->choose("/Volumes/SANDISK");
        DriveCheckCard *card = r.page->driveCheckCard();
        // Both the normal interval and the one used after a failed read are shortened, since the
        // test goes through both.
        card->follower()->setInterval(50ms);
        card->follower()->setRetryInterval(50ms);
        QCOMPARE(r.checkStatus(), QString("Not checked yet"));
        QCOMPARE(card->checkButton()->shownLabel(), QString("Check and repair"));

        // "Cancel" sends nothing.
        auto cancelled = card->start();
        // start() stops at the question and waits for an answer. Its task is therefore kept, the
        // dialog is worked by hand, and only then is the task awaited; awaiting it first would
        // wait for a click that never comes.
        cards::ConfirmDialog *dialog = cardtest::openDialog(r.page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QString("Check and repair SANDISK?"));
        QVERIFY(dialog->text().endsWith("If you want to recover deleted files from this drive, do that first: a "
                                        "repair can tidy away what is left of them."));
        QCOMPARE(dialog->actionButton()->label(), QString("Check and repair"));
        dialog->cancelButton()->click();
        // The task can only be moved, not copied, so it is handed over and not used again.
        QVERIFY(!testing::await(std::move(cancelled)));
        // Looks through all requests so far, so even a repair sent before the dialog closed would
        // be noticed.
        QVERIFY(cardtest::requests(*r.f.engine).filter("/recovery/repair").isEmpty());

        auto started = card->start();
        dialog = cardtest::openDialog(r.page.get());
        QVERIFY(dialog);
        dialog->actionButton()->click();
        QVERIFY(testing::await(std::move(started)));
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/repair {\"drive\":\"/Volumes/SANDISK\"}"));
        // The job is named in the status as soon as the start is accepted, and the button is off
        // so that a second check cannot be started on top of it.
        QCOMPARE(r.checkStatus(), QString("Checking SANDISK … this can take a while on big drives"));
        QCOMPARE(int(card->statusInk()), int(Ink::Accent));
        QCOMPARE(card->checkButton()->shownLabel(), QString("Checking…"));
        QVERIFY(!card->checkButton()->isEnabled());
        QVERIFY(card->progress()->isVisibleTo(card));

        // Another drive chosen while it runs keeps the running status and the disabled button.
        r.page->choose("/");
        // The running job belongs to SANDISK, not to the choice, so the card keeps naming SANDISK
        // although "/" is now chosen.
        QCOMPARE(r.checkStatus(), QString("Checking SANDISK … this can take a while on big drives"));
        QVERIFY(!card->checkButton()->isEnabled());

        // A failed poll while running: the card keeps asking.
        r.f.engine->setHook("GET", "/recovery/repair", {0, standin::Reply::error(503, "Busy"), 2});
        // Two reads are answered with an error, so three more reads can be counted only if polling
        // went on past both failures.
        const int reads = card->follower()->reads();
        QTRY_VERIFY_WITH_TIMEOUT(card->follower()->reads() >= reads + 3, 5000);
        QVERIFY(card->running());
        // Moves the held job forward to its end; the next read then brings the result.
        r.f.engine->step(16);
        QTRY_COMPARE_WITH_TIMEOUT(r.checkStatus(), QString("SANDISK appears to be OK."), 5000);
        QCOMPARE(int(card->statusInk()), int(Ink::Success));
        QVERIFY(!card->progress()->isVisibleTo(card));
        // The status still speaks of SANDISK, but the button already follows the present choice
        // "/", so it returns as "Check" and not as "Check and repair".
        QCOMPARE(card->checkButton()->shownLabel(), QString("Check"));
        QVERIFY(card->checkButton()->isEnabled());

        QVERIFY(card->detailsButton()->isVisibleTo(card));
        QCOMPARE(card->detailsButton()->shownLabel(), QString("Details"));
        // The log stays folded until it is asked for, and the same button folds it again.
        QVERIFY(!card->logView()->isVisibleTo(card));
        card->detailsButton()->click();
        QCOMPARE(card->detailsButton()->shownLabel(), QString("Hide details"));
        QVERIFY(card->logView()->isVisibleTo(card));
        QCOMPARE(card->logView()->toPlainText().split('\n').first(),
                 QString("Started file system verification on SANDISK"));
        QCOMPARE(card->logView()->toPlainText().split('\n').size(), 7);
        card->detailsButton()->click();
        QVERIFY(!card->logView()->isVisibleTo(card));
        // Neither the two failed reads nor the finished check may raise a toast; the card tells it
        // all itself.
        QVERIFY(r.toasts->log().isEmpty());
    }

    // What the card shows of a job document, first rule that applies.
    void driveCheckStates_data()
    {
        // A failed state wins and shows its message, or "The check stopped." without one. For a
        // finished job the outcome sets the ink: scheduled gives Accent, failed gives Danger,
        // anything else here Success.
        QTest::addColumn<QJsonObject>("job");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<bool>("details");
        QTest::addColumn<QString>("found");
        // The name holds markup so that the rows built from it also show that the status line
        // keeps it as plain text.
        const QJsonObject base{{"state", "done"}, {"name", "<i>Stick</i>"}, {"summary", "was repaired."}};
        QJsonObject scheduled = base;
        scheduled["outcome"] = "scheduled";
        QJsonObject failedOutcome = base;
        failedOutcome["outcome"] = "failed";
        // A log that is not a list counts as no log, so the Details button stays hidden. The found
        // folder row below has a list of one line, which is enough to show it.
        failedOutcome["log"] = "not a list";
        QJsonObject found = base;
        found["found_folder"] = "/Volumes/Stick/FOUND.000";
        found["log"] = QJsonArray{"one"};
        QTest::newRow("idle") << QJsonObject{} << "Not checked yet" << int(Ink::Muted) << false << QString();
        // Without a name the drive value stands in with a colon, so "disk4" and "ok" become
        // "disk4: ok".
        QTest::newRow("done, good, no name") << QJsonObject{{"state", "done"}, {"drive", "disk4"}, {"summary", "ok"}}
                                            << "disk4: ok" << int(Ink::Success) << false << QString();
        QTest::newRow("scheduled") << scheduled << "<i>Stick</i> was repaired." << int(Ink::Accent) << false
                                   << QString();
        QTest::newRow("failed outcome") << failedOutcome << "<i>Stick</i> was repaired." << int(Ink::Danger)
                                        << false << QString();
        QTest::newRow("failed job") << QJsonObject{{"state", "failed"}} << "The check stopped." << int(Ink::Danger)
                                    << false << QString();
        QTest::newRow("failed job with message")
            << QJsonObject{{"state", "failed"}, {"message", "diskutil quit"}} << "diskutil quit" << int(Ink::Danger)
            << false << QString();
        QTest::newRow("found folder")
            << found << "<i>Stick</i> was repaired." << int(Ink::Success) << true
            << "Pieces of lost files were saved in /Volumes/Stick/FOUND.000. Files there are named FILE0000.CHK; "
               "rename one to .jpg, .docx or .pdf to try opening it.";
    }
    void driveCheckStates()
    {
        QFETCH(QJsonObject, job);
        Rig r;
        // Set before the page exists, so the card's first read already gets this job.
        r.f.engine->setHook("GET", "/recovery/repair", {0, standin::Reply::json(job)});
        r.make();
        DriveCheckCard *card = r.page->driveCheckCard();
        // Waits until a read has been counted and is no longer under way; counting alone could let
        // the checks run before the answer is applied.
        QTRY_VERIFY(card->follower()->reads() >= 1 && !card->follower()->reading());
        QTEST(r.checkStatus(), "status");
        QTEST(int(card->statusInk()), "ink");
        QTEST(card->detailsButton()->isVisibleTo(card), "details");
        QFETCH(QString, found);
        // The note belongs to the found folder alone, so in the other rows it has to be hidden and
        // its text is not compared.
        QCOMPARE(card->foundNote()->isVisibleTo(card), !found.isEmpty());
        if (!found.isEmpty())
            QCOMPARE(card->foundNote()->text(), found);
        QVERIFY(cardtest::allPlain(card));
    }

    // The system's own drive: "Check" and the question that names macOS Recovery; a raw drive cannot start.
    void driveCheckSystemAndRaw()
    {
        Rig r;
        QJsonObject raw = usbDrive("/Volumes/R", "RAWSTICK");
        // The root stays in place, so it is the unreadable file system that stops this drive, not
        // a missing mount.
        raw["fs"] = "RAW";
        r.setDrives({QJsonObject{{"drive", "/"}, {"name", "Macintosh HD"}, {"system", true}, {"internal", true},
                                 {"root", "/"}},
                     raw});
        r.make();
        DriveCheckCard *card = r.page->driveCheckCard();
        QCOMPARE(card->checkButton()->shownLabel(), QString("Check"));
        auto asked = card->start();
        cards::ConfirmDialog *dialog = cardtest::openDialog(r.page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QString("Check this Mac's drive?"));
        QVERIFY(dialog->text().contains("macOS Recovery"));
        QCOMPARE(dialog->actionButton()->label(), QString("Check"));
        // Dismissing the dialog without pressing a button counts as "no", the same as Cancel.
        dialog->reject();
        QVERIFY(!testing::await(std::move(asked)));

        r.page->choose("/Volumes/R");
        QCOMPARE(r.checkStatus(), QString("macOS can't read this drive's file system, so it can't be repaired in "
                                          "place. Recover its files below first."));
        QCOMPARE(int(card->statusInk()), int(Ink::Warning));
        QVERIFY(!card->checkButton()->isEnabled());
        // Returns false without asking. If a question did open here, nobody would answer it and
        // this line would not come back.
        QVERIFY(!testing::await(card->start()));
    }

    // File repair through the file chooser: the copy's name, the note, and the copy shown only when it exists.
    void fileRepair()
    {
        Rig r;
        r.make();
        FileRepairCard *card = r.page->fileRepairCard();
        QCOMPARE(card->statusText()->text(),
                 QString("Works with Word, Excel, PowerPoint, OpenDocument, zip, JPEG and PNG files"));
        QVERIFY(!card->revealButton()->isVisibleTo(card));

        // Cancelling the chooser changes nothing.
        QVERIFY(!testing::await(card->pick()));
        // The chooser was opened once even though it gave nothing back, and its options are what
        // the desktop's panel would receive.
        QCOMPARE(r.files.asked.size(), 1);
        QCOMPARE(r.files.asked.first().confirmLabel, QString("Repair"));
        QCOMPARE(r.files.asked.first().filterLabel, QString("Documents, zips and pictures"));
        QCOMPARE(r.files.asked.first().extensions.size(), 14);
        QVERIFY(cardtest::requests(*r.f.engine).filter("file-repair").isEmpty());

        // This path need not exist here: the card passes it on to the engine and does not open the
        // file itself.
        r.files.answer = {"/Users/sam/Documents/report.docx"};
        QVERIFY(testing::await(card->pick()));
        QCOMPARE(cardtest::requests(*r.f.engine).last(),
                 QString("POST /recovery/file-repair {\"path\":\"/Users/sam/Documents/report.docx\"}"));
        // The status shows only the last part of the output path from the answer, not the whole
        // path.
        QCOMPARE(card->statusText()->text(), QString("Saved report (repaired).docx"));
        QCOMPARE(card->noteText()->text(), QString("A repaired copy was saved next to the original."));
        QVERIFY(card->revealButton()->isVisibleTo(card));

        // The stand-in's copy does not exist here: it is not handed to the desktop.
        QStringList launched;
        setLinkLauncher([&launched](QString, QStringList arguments) -> QCoro::Task<> {
            launched << arguments;
            co_return;
        });
        QVERIFY(!testing::await(card->showCopy()));
        QVERIFY(launched.isEmpty());
        QTRY_COMPARE(r.toasts->messages(),
                     QStringList{"The repaired copy can't be shown. It may have been moved or deleted."});

        // A copy that exists is shown; a Windows path shows its last part.
        QTemporaryDir dir;
        // A real file, because showing the copy checks the disk first.
        const QString copy = dir.filePath("photo (repaired).jpg");
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The chooser still answers report.docx, but the card must go by the output the engine
        // reports, which is the photo.
        r.f.engine->setHook("POST", "/recovery/file-repair",
                            {0, standin::Reply::json(QJsonObject{{"output", copy}, {"note", "<b>Fixed</b> 2 parts"}}),
                             1});
        QVERIFY(testing::await(card->pick()));
        QCOMPARE(card->noteText()->text(), QString("<b>Fixed</b> 2 parts"));
        QVERIFY(testing::await(card->showCopy()));
        // Showing the copy opens the folder that holds it, so the launcher gets the folder's
        // address and not the file's.
        QCOMPARE(launched, QStringList{QUrl::fromLocalFile(dir.path()).toString(QUrl::FullyEncoded)});
        setLinkLauncher({});

        // Backslashes do not separate folders on macOS, so the card has to split on them itself to
        // get the file name. The answer also has no note.
        r.f.engine->setHook("POST", "/recovery/file-repair",
                            {0, standin::Reply::json(QJsonObject{{"output", "C:\\Users\\sam\\photo (repaired).jpg"}}),
                             1});
        QVERIFY(testing::await(card->pick()));
        QCOMPARE(card->statusText()->text(), QString("Saved photo (repaired).jpg"));

        // An engine error removes the last result and its reveal button.
        r.f.engine->setHook("POST", "/recovery/file-repair", {0, standin::Reply::error(422, "Not a zip file"), 1});
        QVERIFY(!testing::await(card->pick()));
        QTRY_VERIFY(r.toasts->messages().contains("Not a zip file (422)"));
        // Unlike the USB check, which keeps its earlier answers after an error, a failed repair
        // clears the last result, so the reveal button cannot point to the copy of another file.
        QVERIFY(!card->result());
        QVERIFY(!card->revealButton()->isVisibleTo(card));
        QCOMPARE(card->statusText()->text(),
                 QString("Works with Word, Excel, PowerPoint, OpenDocument, zip, JPEG and PNG files"));
        QVERIFY(cardtest::allPlain(card));
    }

    // The shell makes the page as page 9 and hands it the host's open panels.
    void shellMakesPageNine()
    {
        // Only the engine, the controller and the file selection of the rig are used; make() is
        // not called because the page comes from the factory.
        Rig r;
        PageContext context;
        context.status = &r.controller;
        context.client = r.f.client.get();
        context.files = &r.files;
        std::unique_ptr<QWidget> made(makePage(pages::kRecovery, context));
        // The factory returns a plain widget, and the cast gives null if page 9 were any other
        // kind of page.
        auto *page = qobject_cast<RecoveryPage *>(made.get());
        QVERIFY(page);
        // Compared by address: the page has to use the very objects from the context, not others
        // of the same type. The rig is declared first and so outlives the page.
        QCOMPARE(page->fileSelection(), &r.files);
        QCOMPARE(page->client(), r.f.client.get());
    }

    // The slots for the cards built later, and a tool added there receives the chosen drive.
    void slotsTakeDriveTools()
    {
        // A tool is a widget for the layout and a DriveTool for the news about drives. This one
        // keeps each drive it is told of, so the test can count the calls as well as read the last
        // one.
        struct Tool : QWidget, DriveTool
        {
            QList<ChosenDrive> seen;
            void setDrive(const ChosenDrive &drive) override { seen << drive; }
        };
        Rig r;
        r.make();
        auto *tool = new Tool;
        r.page->recoverFilesSlot()->addWidget(tool);
        // Placing the widget in the slot does not connect it; this call does. It also passes on
        // the present drive at once, which is why one entry is there before any new choice.
        r.page->addDriveTool(tool);
        QCOMPARE(tool->seen.size(), 1);
        QCOMPARE(driveLetter(*tool->seen.last()), QString("/"));
        r.page->choose("/Volumes/KINGSTON");
        QCOMPARE(driveLetter(*tool->seen.last()), QString("/Volumes/KINGSTON"));
        QVERIFY(r.page->earlierVersionsSlot());

        // A poll that brings the same drives back changes nothing: no tool is told again, no choice repaints.
        struct Paints : QObject
        {
            int count = 0;
            // Returns false so that the events still reach the choice; it only counts the paints.
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::Paint;
                return false;
            }
        } paints;
        QTest::qWait(300); // the new choice's fill has run and been painted
        for (DriveChoice *choice : r.page->choices())
            choice->installEventFilter(&paints);
        // Taken after the choice has settled, so any growth from here on comes from the poll.
        const qsizetype told = tool->seen.size();
        QSignalSpy loaded(r.page.get(), &RecoveryPage::drivesLoaded);
        r.poll();
        // Shows that the poll did bring an answer; without it, unchanged counts would prove
        // nothing.
        QCOMPARE(loaded.size(), 1);
        // A repaint request is queued, not run at once. The queue is emptied first, so that a
        // paint caused by the poll is counted before the check.
        QCoreApplication::processEvents();
        QCOMPARE(tool->seen.size(), told);
        QCOMPARE(paints.count, 0);
        QCOMPARE(r.page->chosen(), QString("/Volumes/KINGSTON"));
    }
};

QTEST_MAIN(TestRecoveryPage)
#include "tst_recovery_page.moc"
