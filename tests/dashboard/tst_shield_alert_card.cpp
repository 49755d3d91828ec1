// The ransomware alert card against the stand-in engine over loopback HTTP.

#include "card_test_kit.h"
#include "core/engine/status_controller.h"
#include "core/platform/open_links.h"
#include "features/dashboard/shield_alert_card.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <ctime>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;

namespace {

QJsonObject decoyAlert(const QString &id, const QString &at, const QString &path, QJsonArray suspects = {},
                       const QString &stopped = {})
{
    QJsonObject a{{"id", id}, {"at", at}, {"path", path}, {"reason", "protected decoy file modified"}};
    if (!suspects.isEmpty())
        a.insert("suspects", suspects);
    if (!stopped.isEmpty())
        a.insert("stopped", QJsonObject{{"name", stopped}});
    return a;
}

// Unlike a decoy alert this one has no id, and it carries the suspects key even when the list is
// empty.
QJsonObject renameAlert(const QString &at, const QString &path, QJsonArray suspects = {})
{
    return {{"at", at}, {"path", path}, {"reason", "120 files renamed in 10 s"}, {"suspects", suspects}};
}

// The rate is in plain bytes per second. An empty exe leaves the key out, so the card gets a
// program without a path.
QJsonObject suspect(const QString &name, int pid, double rate, const QString &exe = {})
{
    QJsonObject s{{"name", name}, {"pid", pid}, {"bytes_per_sec", rate}};
    if (!exe.isEmpty())
        s.insert("exe", exe);
    return s;
}

// One engine, controller and card per test, so hooks, logs and alerts don't carry over. The member
// order matters: the controller is built from the fixture's client and the card from the
// controller, and destruction runs the other way round, card first.
struct Card
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    int scans = 0;
    std::unique_ptr<ShieldAlertCard> card;

    void setAlerts(const QJsonArray &alerts)
    {
        // toObject() gives a copy, so the changed object has to be put back. Working from the copy
        // keeps the shield's other keys and replaces the alerts alone.
        QJsonObject shield = f.engine->status().value("ransomware_shield").toObject();
        shield.insert("alerts", alerts);
        f.engine->status().insert("ransomware_shield", shield);
        // Waits until the controller has fetched the new status, so a card built next starts with
        // these alerts and an existing one is told of them.
        testing::await(controller.refresh());
    }
    // With waitForCount the card returns with its number of restorable files known; pass false to
    // look at it before that. A QVERIFY that fails in here leaves this helper only, and the
    // calling test goes on.
    void make(const QJsonArray &alerts, bool waitForCount = true)
    {
        setAlerts(alerts);
        card = std::make_unique<ShieldAlertCard>(&controller, [this] { ++scans; });
        card->resize(700, 600);
        card->show();
        // Once the count is in, no further signal need come, and waiting for one would use up the
        // five seconds and fail.
        if (waitForCount && !card->restorable()) {
            QSignalSpy counted(card.get(), &ShieldAlertCard::counted);
            QVERIFY(counted.wait(5000));
        }
    }
    // Lists the labels of the buttons on offer in the fixed order scan, restore, clear.
    // isVisibleTo() asks whether a button is hidden within the card, so the result doesn't depend
    // on the window itself being on screen.
    QStringList mainButtons() const
    {
        QStringList out;
        for (ActionButton *b : {card->scanButton(), card->restoreButton(), card->dismissButton()})
            if (b->isVisibleTo(card.get()))
                out << b->shownLabel();
        return out;
    }
    // Clicks a button, answers the dialog that opens and returns its title and text.
    QStringList answer(ActionButton *button, bool yes)
    {
        button->click();
        cards::ConfirmDialog *dialog = cardtest::openDialog(card.get());
        // An empty list makes the caller's comparison fail with a readable message, where using a
        // null dialog would crash the test.
        if (!dialog)
            return {};
        // The texts are read before the click, since the dialog may not outlive its answer.
        const QStringList seen{dialog->title(), dialog->text(), dialog->actionButton()->shownLabel()};
        (yes ? dialog->actionButton() : dialog->cancelButton())->click();
        return seen;
    }
};

} // namespace

class TestShieldAlertCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Engine times carry their own offset; the card shows them in this zone.
        qputenv("TZ", "IST-5:30");
        // In a POSIX zone string the sign is reversed, so -5:30 means five and a half hours ahead
        // of UTC: 08:37Z becomes 14:07, shown as 2:07 PM. tzset() makes the C library take up the
        // changed variable, and Qt runs initTestCase before the other tests, so no expected time
        // is formed in the machine's own zone.
        tzset();
    }

    void alertsToCard_data()
    {
        QTest::addColumn<QJsonArray>("alerts");
        // A number is sent as the engine's count of restorable files; a string makes the rollback
        // query fail with a 500 instead.
        QTest::addColumn<QJsonValue>("restorable");
        // Titles, programs and programInks are listed as the card shows them, the last alert of
        // the array first.
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("programs");
        // Inks are kept as int here and cast back from the enum when compared.
        QTest::addColumn<QList<int>>("programInks");
        QTest::addColumn<int>("verdictInk");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QStringList>("buttons");

        const QString harmless = "No program was writing files at the time and none of your files were "
                                 "damaged, so this was most likely "
                                 "harmless: a sync app such as OneDrive, or another antivirus, opening the "
                                 "decoy file. Run a scan to be "
                                 "sure, then clear the alert.";
        // With no suspects and a count of 0 the verdict is the calm one in the Success ink, and
        // there is no restore button.
        QTest::newRow("decoy, nothing written, nothing damaged")
            << QJsonArray{decoyAlert("1", "2025-03-05T08:37:00Z", "/Users/me/Documents/.decoy.docx")}
            << QJsonValue(0) << QStringList{"A decoy file in Documents was modified at 2:07 PM"}
            << QStringList{"No program was writing files at the time."} << QList<int>{int(Ink::Muted)}
            << int(Ink::Success) << harmless << QStringList{"Scan my Mac", "Nothing is wrong, clear it"};
        // A time that can't be parsed drops the "at ..." part of the title, and the folder name is
        // found in a path with backslashes too. The failed query must end in the same verdict as a
        // count of 0, not leave the card checking for good.
        QTest::newRow("rollback query fails: counts as none")
            << QJsonArray{decoyAlert("1", "not a time", "C:\\Users\\me\\Pictures\\.decoy")}
            << QJsonValue("fail") << QStringList{"A decoy file in Pictures was modified"}
            << QStringList{"No program was writing files at the time."} << QList<int>{int(Ink::Muted)}
            << int(Ink::Success) << harmless << QStringList{"Scan my Mac", "Nothing is wrong, clear it"};
        // 10:00+02:00 is 08:00Z, thus 1:30 PM, earlier than the decoy's 08:37Z although its digits
        // look later. The bare name report.docx has no folder, so the title says "a folder". The
        // program listed under two process numbers is named once, its markup shown as typed, and a
        // stopped program gets the Danger ink. A count of 1 needs the singular in both verdict and
        // button.
        QTest::newRow("two alerts, the latest leads, one file")
            << QJsonArray{renameAlert("2025-03-05T10:00:00+02:00", "report.docx",
                                      {suspect("<b>sync</b>", 4, 10), suspect("zip", 5, 20),
                                       suspect("<b>sync</b>", 6, 1)}),
                          decoyAlert("2", "2025-03-05T08:37:00Z", "/a/b/.decoy", {}, "evil")}
            << QJsonValue(1)
            << QStringList{"A decoy file in b was modified at 2:07 PM",
                           "Many files in a folder were renamed at once at 1:30 PM"}
            << QStringList{"Vantel stopped evil.", "Busiest programs at the time: <b>sync</b>, zip. That "
                                                   "alone doesn't make them the cause."}
            << QList<int>{int(Ink::Danger), int(Ink::Muted)} << int(Ink::Warning)
            << "1 of your files changed after the alert. If they no longer open, restore them from Vantel's "
               "safe "
               "copies. Then run a scan."
            << QStringList{"Scan my Mac", "Restore 1 file", "Nothing is wrong, clear it"};
        // A busy program alone is enough to move the verdict from Success to Warning, even with
        // nothing to restore.
        QTest::newRow("programs were writing, nothing damaged")
            << QJsonArray{renameAlert("2025-03-05T08:37:00Z", "/x/.y", {suspect("zip", 5, 20)})}
            << QJsonValue(0) << QStringList{"Many files in x were renamed at once at 2:07 PM"}
            << QStringList{"Busiest programs at the time: zip. That alone doesn't make them the cause."}
            << QList<int>{int(Ink::Muted)} << int(Ink::Warning)
            << "A program was writing a lot of files at the time. Run a scan; if your files open normally, "
               "clear the "
               "alert."
            << QStringList{"Scan my Mac", "Nothing is wrong, clear it"};
        // Changed files outweigh the absence of a busy program: the verdict is a Warning, and the
        // plural is used.
        QTest::newRow("three files") << QJsonArray{decoyAlert("1", "2025-03-05T08:37:00Z", "/d/.decoy")}
                                     << QJsonValue(3)
                                     << QStringList{"A decoy file in d was modified at 2:07 PM"}
                                     << QStringList{"No program was writing files at the time."}
                                     << QList<int>{int(Ink::Muted)} << int(Ink::Warning)
                                     << "3 of your files changed after the alert. If they no longer open, "
                                        "restore them from Vantel's safe "
                                        "copies. Then run a scan."
                                     << QStringList{"Scan my Mac", "Restore 3 files",
                                                    "Nothing is wrong, clear it"};
    }
    void alertsToCard()
    {
        QFETCH(QJsonArray, alerts);
        QFETCH(QJsonValue, restorable);
        Card c;
        // Set before make(), because the card asks for the count as soon as it is made and shown.
        c.f.engine->setHook("GET", "/protection/rollback",
                            {0, restorable.isString()
                                    ? standin::Reply::error(500, "no")
                                    : standin::Reply::json(QJsonObject{{"restorable", restorable}})});
        c.make(alerts);
        QTRY_VERIFY(c.card->findChild<GlassPanel *>()->isVisible());
        QTEST(cardtest::texts(c.card.get(), "alertTitle"), "titles");
        QTEST(cardtest::texts(c.card.get(), "alertProgram"), "programs");
        QList<int> inks;
        // alerts() keeps the engine's order while the card shows the last one on top, so
        // prepending turns the inks into display order to match the titles.
        for (const QJsonObject &a : c.card->alerts())
            inks.prepend(int(ShieldAlertCard::programInkOf(a)));
        QTEST(inks, "programInks");
        QTEST(int(c.card->verdictInk()), "verdictInk");
        // value(0) gives an empty string if there is no verdict label, so the comparison fails
        // without reading past the end.
        QTEST(cardtest::texts(c.card.get(), "verdictText").value(0), "verdict");
        QTEST(c.mainButtons(), "buttons");
        // Program names come from outside and may hold markup, as "<b>sync</b>" does, so labels
        // must not render them as rich text.
        QVERIFY(cardtest::allPlain(c.card.get()));
        c.card->scanButton()->click();
        QCOMPARE(c.scans, 1);
    }

    void checkingWhileTheCountIsOut()
    {
        Card c;
        c.f.engine->setHook("GET", "/protection/rollback", {300, std::nullopt, 1});
        c.make({decoyAlert("1", "2025-03-05T08:37:00Z", "/d/.decoy")}, false);
        QCOMPARE(c.card->verdict(), "Checking your files…");
        QCOMPARE(c.card->verdictInk(), Ink::Warning);
        QVERIFY(!c.card->restoreButton()->isVisibleTo(c.card.get()));
        // The checks above don't run the event loop, so the delayed answer can't slip in before
        // the spy listens.
        QSignalSpy counted(c.card.get(), &ShieldAlertCard::counted);
        QVERIFY(counted.wait(5000));
        QCOMPARE(c.mainButtons(),
                 (QStringList{"Scan my Mac", "Restore 3 files", "Nothing is wrong, clear it"}));
    }

    void detailsOfAnAlert()
    {
        Card c;
        // 1572864 bytes is 1.5 × 1024 × 1024, hence "1.5 MB/s" further down. The second program
        // has a rate of 0 and no exe: it still gets its line and stop button, but no path line.
        c.make({decoyAlert("7", "2025-03-05T08:37:00Z", "/Users/me/Documents/.decoy",
                           {suspect("zip", 42, 1572864, "/usr/bin/zip"), suspect("cp", 9, 0)})});
        // The details don't exist as a widget until they are opened, so the test looks for the
        // object itself and not for a hidden one.
        QVERIFY(!c.card->findChild<QWidget *>("alertDetails"));
        c.card->findChild<ActionButton *>("detailsButton")->click();
        QTRY_VERIFY(c.card->findChild<QWidget *>("alertDetails") &&
                    c.card->findChild<QWidget *>("alertDetails")->isVisible());
        QCOMPARE(c.card->open(), QSet<QString>{"7"});
        QCOMPARE(cardtest::texts(c.card.get(), "detailFile"), QStringList{"/Users/me/Documents/.decoy"});
        QCOMPARE(cardtest::texts(c.card.get(), "detailReason"), QStringList{"protected decoy file modified"});
        // Day before month: this is 5 March.
        QCOMPARE(cardtest::texts(c.card.get(), "detailWhen"), QStringList{"5/3/2025 at 2:07 PM"});
        QCOMPARE(cardtest::texts(c.card.get(), "detailProgram"),
                 (QStringList{"zip (process 42), writing 1.5 MB/s", "cp (process 9), writing 0.0 MB/s"}));
        QCOMPARE(cardtest::texts(c.card.get(), "detailExe"), QStringList{"/usr/bin/zip"});
        QCOMPARE(cardtest::buttonLabels(c.card.get(), "stopButton"), (QStringList{"Stop zip", "Stop cp"}));
        QCOMPARE(cardtest::buttonLabels(c.card.get(), "detailsButton"), QStringList{"Hide details"});

        QStringList revealed;
        // Takes the place of the real launcher, so the click records its arguments and opens no
        // file manager on the test machine.
        setLinkLauncher([&revealed](QString, QStringList arguments) -> QCoro::Task<> {
            revealed << arguments;
            co_return;
        });
        c.card->findChild<ActionButton *>("revealButton")->click();
        QTRY_VERIFY(!revealed.isEmpty());
        setLinkLauncher({});
        // last() is a single string, so this is a substring match and holds whether the argument
        // names the folder or the decoy inside it.
        QVERIFY(revealed.last().contains("/Users/me/Documents"));
    }

    void confirmedActionsSendTheirRequests()
    {
        Card c;
        c.make({decoyAlert("1", "2025-03-05T08:37:00Z", "/d/.decoy", {suspect("evil", 1, 10)})});
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();

        // Cancelling any dialog asks the engine nothing.
        QCOMPARE(c.answer(c.card->dismissButton(), false).value(0), "Nothing is wrong?");
        QCOMPARE(c.answer(c.card->restoreButton(), false).value(0), "Restore 3 files?");
        // Gives a request sent by mistake time to reach the log before the log is found empty.
        QTest::qWait(50);
        QVERIFY(c.f.engine->requestLog().isEmpty());

        c.card->findChild<ActionButton *>("detailsButton")->click();
        QTRY_VERIFY(!c.card->stopButtons().isEmpty());
        QCOMPARE(c.answer(c.card->stopButtons().first(), true),
                 (QStringList{
                     "Stop evil?",
                     "Every window of it closes, and anything unsaved in it is lost. Do this if you don't "
                     "recognise it or your files are being damaged.",
                     "Stop it"}));
        // Waiting for the status request as well as for the end of busy() fixes the order in the
        // log; otherwise this refresh could land after the restore request and break the
        // comparison at the end.
        QTRY_VERIFY(!c.card->busy() && c.f.engine->count("GET", "/status") == 1);

        // While the restore runs every button is disabled and the restore button shows its spinner.
        c.f.engine->setHook("POST", "/protection/rollback/restore", {300, std::nullopt, 1});
        QCOMPARE(c.answer(c.card->restoreButton(), true),
                 (QStringList{
                     "Restore 3 files?",
                     "Each file goes back to its last safe copy from before the alert. The current version "
                     "is kept beside it as a .encrypted file, so nothing is lost.",
                     "Restore"}));
        QTRY_VERIFY(c.card->busy());
        QCOMPARE(c.card->restoreButton()->shownLabel(), "Restoring…");
        QVERIFY(!c.card->scanButton()->isEnabled());
        QVERIFY(!c.card->dismissButton()->actionable());
        QTRY_VERIFY(!c.card->busy());
        // After a restore the count is asked again, so no stale restore button stays.
        QTRY_VERIFY(!c.card->restoreButton()->isVisibleTo(c.card.get()));
        QCOMPARE(*c.card->restorable(), 0);

        QCOMPARE(c.answer(c.card->dismissButton(), true).value(2), "Yes, clear the alert");
        // Clearing doesn't hide the card directly in the test's eyes: it is gone once the
        // refreshed status lists no alerts.
        QTRY_VERIFY(!c.card->present());

        // Each confirmed action is one POST followed by a status refresh, and the restore alone
        // also asks for the count again. Programs are stopped by name, not by process number.
        QCOMPARE(
            cardtest::requests(*c.f.engine, true),
            (QStringList{"POST /speed/close {\"name\":\"evil\"}", "GET /status",
                         "POST /protection/rollback/restore {}", "GET /status", "GET /protection/rollback",
                         "POST /protection/alerts/dismiss {}", "GET /status"}));
        QCOMPARE(toasts.messages(), (QStringList{"evil was stopped.", "Your files are back.",
                                                 "Alert cleared. The shield keeps watching."}));
    }

    void aRestoreOfNothingIsAnError()
    {
        Card c;
        c.make({decoyAlert("1", "2025-03-05T08:37:00Z", "/d/.decoy")});
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        // The engine answers with success but gives no number of restored files. The card must
        // treat that as nothing restored and show an error, not "Your files are back."
        c.f.engine->setHook("POST", "/protection/rollback/restore",
                            {0, standin::Reply::json(QJsonObject{}), 1});
        c.answer(c.card->restoreButton(), true);
        QTRY_COMPARE(toasts.log().size(), 1);
        QCOMPARE(toasts.log().first().kind, ToastKind::Error);
        QCOMPARE(toasts.log().first().message, "No damaged files needed restoring.");
        QTRY_VERIFY(!c.card->busy());
        // The status is not refreshed after a failure.
        QCOMPARE(cardtest::requests(*c.f.engine, true), QStringList{"POST /protection/rollback/restore {}"});
    }

    void countIsAskedAgainOnlyWhenTheNumberOfAlertsChanges()
    {
        Card c;
        c.make({decoyAlert("1", "2025-03-05T08:37:00Z", "/d/.decoy")});
        QCOMPARE(c.f.engine->count("GET", "/protection/rollback"), 1);
        // One alert replaced by another leaves the number at 1: the title changes, but the count
        // isn't asked again. Going from 1 to 2 below brings the second query.
        c.setAlerts({decoyAlert("2", "2025-03-05T09:00:00Z", "/e/.decoy")});
        QTRY_COMPARE(cardtest::texts(c.card.get(), "alertTitle"), QStringList{"A decoy file in e was modified at 2:30 PM"});
        QTest::qWait(50);
        QCOMPARE(c.f.engine->count("GET", "/protection/rollback"), 1);
        QSignalSpy counted(c.card.get(), &ShieldAlertCard::counted);
        c.setAlerts(
            {decoyAlert("2", "2025-03-05T09:00:00Z", "/e/.decoy"), decoyAlert("3", "x", "/f/.decoy")});
        QVERIFY(counted.wait(5000));
        QCOMPARE(c.f.engine->count("GET", "/protection/rollback"), 2);
    }
};

QTEST_MAIN(TestShieldAlertCard)
#include "tst_shield_alert_card.moc"
