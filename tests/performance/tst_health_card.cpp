// The health card against the stand-in engine over loopback HTTP: its colours and texts at the thresholds,
// the fix buttons, the first load that fails, the weekly auto-clean switch and the optimise and boost jobs.

#include "../dashboard/card_test_kit.h"
#include "features/performance/health_card.h"
#include "kit/widgets/rocket_progress.h"
#include "kit/widgets/vantel_switch.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// Title and detail are built from the fix key, so a test can predict a row's text: issue("disk")
// shows "Detail disk".
QJsonObject issue(const QString &fix, const QString &severity = QStringLiteral("warning"))
{
    return {{"severity", severity}, {"fix", fix}, {"title", "Title " + fix}, {"detail", "Detail " + fix}};
}

// The score is a QJsonValue so that tests can also send fractions such as 59.9 or a value that is
// no number at all.
QJsonObject health(const QJsonValue &score, const QJsonArray &issues, double junk = 0)
{
    return {{"score", score}, {"issues", issues}, {"junk_bytes", junk}};
}

// The card keeps the client pointer and a callback that writes to fixes through this. It is
// therefore declared last, to be destroyed first, and the struct must stay where it was created.
struct Card
{
    testing::EngineFixture f;
    QStringList fixes;
    std::unique_ptr<HealthCard> card;
    void make(std::optional<QJsonObject> answer = std::nullopt)
    {
        if (answer)
            f.engine->setHook("GET", "/speed/health", {0, standin::Reply::json(*answer)});
        card = std::make_unique<HealthCard>(f.client.get(), [this](const QString &key) { fixes << key; });
        card->setRetryDelay(60ms);
        RocketTimings fast;
        fast.stepInterval = 20ms;
        fast.doneDelay = 20ms;
        card->setRocketTimings(fast);
        card->resize(760, 700);
        card->show();
    }
    // Waits for the loading face to go, which needs a report with a numeric score. A test that
    // expects the card to stay loading has to call make() instead.
    void makeAndLoad(std::optional<QJsonObject> answer = std::nullopt)
    {
        make(answer);
        QTRY_VERIFY_WITH_TIMEOUT(!card->loadingShown(), 5000);
    }
    // The dialog may appear only after the event loop has run, so this polls for up to 3 s. The
    // QTRY macros can't be used in a function that returns a value, so a timeout yields null and
    // callers check for it.
    RocketProgressDialog *dialog() const
    {
        RocketProgressDialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = card->findChild<RocketProgressDialog *>();
                return found != nullptr;
            },
            3000);
        return found;
    }
};

} // namespace

class TestHealthCard : public QObject
{
    Q_OBJECT

private slots:
    void looks_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("ink");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("optimise");
        QTest::addColumn<int>("ring");

        // Having no issues beats a low score: 30 would otherwise be Danger. With no junk the
        // button names no size.
        QTest::newRow("no issues, low score")
            << health(30, {}) << int(Ink::Success) << "Your Mac is in great shape"
            << "Optimise now" << 30;
        // 59.9 is cut to 59 on the ring, not rounded up to 60, and lies below the Warning
        // threshold. 1073741824 bytes of junk appear on the button as 1.0 GB.
        QTest::newRow("59 with an issue")
            << health(59.9, {issue("clean")}, 1073741824) << int(Ink::Danger) << "1 thing to look at"
            << "Optimise now · 1.0 GB" << 59;
        // Exactly 60 is already Warning rather than Danger, and two issues switch the headline to
        // the plural.
        QTest::newRow("60 with two issues")
            << health(60, {issue("clean"), issue("disk")}) << int(Ink::Warning) << "2 things to look at"
            << "Optimise now" << 60;
        // The number and the string in the list are not objects and are skipped, so the headline
        // counts one issue. Even a score of 90 stays at Warning while an issue remains.
        QTest::newRow("non-map issues dropped")
            << health(90, {issue("x"), 3, "text"}) << int(Ink::Warning) << "1 thing to look at"
            << "Optimise now" << 90;
    }
    void looks()
    {
        QFETCH(QJsonObject, answer);
        Card c;
        c.makeAndLoad(answer);
        QTEST(int(c.card->stateInk()), "ink");
        QTEST(c.card->headline(), "headline");
        QCOMPARE(c.card->healthLabel(), QStringLiteral("MAC HEALTH"));
        QTEST(c.card->optimizeButton()->label(), "optimise");
        QTEST(c.card->ring()->score(), "ring");
        // The ring takes a finished colour, not an ink, so the state ink is resolved for this card
        // before comparing.
        QCOMPARE(c.card->ring()->color(), cards::inkColor(c.card.get(), c.card->stateInk()));
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    void notANumberStaysLoading()
    {
        Card c;
        c.make(health("high", {}));
        // The load itself succeeds, so the test waits for the signal; the loading face would never
        // go away. Creating the spy after make() is early enough, as the answer needs the event
        // loop.
        QSignalSpy loaded(c.card.get(), &HealthCard::loaded);
        QVERIFY(loaded.wait(5000));
        QVERIFY(c.card->loadingShown());
        QCOMPARE(c.card->loadingText(), QStringLiteral("Checking your Mac's health…"));
    }

    void issueRowsAndTheirFixes()
    {
        Card c;
        c.makeAndLoad(health(70, {issue("clean"), issue("restart", "info"), issue("startup", "danger"),
                                  issue("disk"), issue("power"), issue("heavy"), issue("updates"),
                                  issue("uninstall"), issue("mystery")}));
        QStringList labels;
        QList<int> inks;
        for (QWidget *row : c.card->issueRows()) {
            // A "restart" issue has no button, so the lookup gives null and the label list gets
            // "-". An unknown key such as "mystery" still gets a button, labelled "Fix".
            auto *fix = row->findChild<ActionButton *>("fixButton");
            labels << (fix ? fix->label() : QStringLiteral("-"));
            inks << int(row->findChild<cards::IconTile *>("issueTile")->ink());
        }
        QCOMPARE(labels, (QStringList{"Clean", "-", "Choose apps", "Free up space", "Change plan", "See apps",
                                      "Update apps", "Remove", "Fix"}));
        // Severity picks the tile's ink: warning, info and danger give Warning, Accent and Danger.
        QCOMPARE(inks.mid(0, 3), (QList<int>{int(Ink::Warning), int(Ink::Accent), int(Ink::Danger)}));
        QCOMPARE(cardtest::texts(c.card->issueRows().at(3), "issueDetail"), QStringList{"Detail disk"});
        // Clean is passed over and restart has no button, so nine issues leave seven clicks. The
        // callback must receive the raw key, "startup" for instance, and not the label "Choose
        // apps".
        for (QWidget *row : c.card->issueRows())
            if (auto *fix = row->findChild<ActionButton *>("fixButton"); fix && fix->label() != "Clean")
                fix->click();
        QCOMPARE(c.fixes,
                 (QStringList{"startup", "disk", "power", "heavy", "updates", "uninstall", "mystery"}));
    }

    void firstLoadFailsThenRetries()
    {
        Card c;
        // The settings answer; the health report fails twice.
        c.f.engine->setHook("GET", "/speed/health", {0, standin::Reply::error(500, "Busy counting."), 2});
        c.make();
        QTRY_COMPARE(c.card->loadingText(), QStringLiteral("Busy counting. (500) Trying again…"));
        QVERIFY(c.card->loadingShown());
        QTRY_VERIFY_WITH_TIMEOUT(!c.card->loadingShown(), 5000);
        // Two failures and the success that ended the loading face.
        QCOMPARE(c.f.engine->count("GET", "/speed/health"), 3);
        QVERIFY(!c.card->errorText());

        // A failed reload keeps the report on show and does not retry.
        c.f.engine->setHook("GET", "/settings", {0, standin::Reply::error(500, "No settings."), 1});
        // A load needs both the settings and the health report, so failing the settings alone is
        // enough to make it fail.
        QSignalSpy loadFailed(c.card.get(), &HealthCard::loadFailed);
        c.card->checkButton()->click();
        QVERIFY(loadFailed.wait(5000));
        QVERIFY(!c.card->loadingShown());
        QTest::qWait(150);
        // The health report was still requested once, 3 + 1 = 4. The 150 ms pause covers two retry
        // delays of 60 ms, so a retry would have raised the count.
        QCOMPARE(c.f.engine->count("GET", "/speed/health"), 4);
    }

    void autoCleanSwitch()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        // The stand-in's settings say false.
        QCOMPARE(c.card->autoClean(), std::optional<bool>(false));
        QVERIFY(!c.card->autoCleanSwitch()->value());
        c.f.engine->clearLog();
        QTest::mouseClick(c.card->autoCleanSwitch(), Qt::LeftButton);
        QVERIFY(c.card->autoCleanSwitch()->value()); // at once
        QTRY_COMPARE(cardtest::requests(*c.f.engine), QStringList{"PUT /settings {\"auto_clean\":true}"});
        // Gives the engine's answer time to arrive; a successful save must neither flip the switch
        // back nor raise a toast.
        QTest::qWait(50);
        QVERIFY(c.card->autoCleanSwitch()->value());
        QVERIFY(toasts.log().isEmpty());

        // A failed save puts the switch back and says why.
        c.f.engine->setHook("PUT", "/settings", {0, standin::Reply::error(500, "Settings are locked."), 1});
        // The switch is on after the first half, so this click turns it off at once, and the
        // failed save has to bring it back to on.
        QTest::mouseClick(c.card->autoCleanSwitch(), Qt::LeftButton);
        QVERIFY(!c.card->autoCleanSwitch()->value());
        QTRY_COMPARE(toasts.messages(), QStringList{"Settings are locked. (500)"});
        QVERIFY(c.card->autoCleanSwitch()->value());
    }

    void missingAutoCleanShowsOff()
    {
        Card c;
        // The settings answer normally but lack auto_clean. The card must then hold a definite
        // false, not an empty optional.
        c.f.engine->setHook("GET", "/settings", {0, standin::Reply::json(QJsonObject{{"quiet_mode", true}})});
        c.makeAndLoad();
        QCOMPARE(c.card->autoClean(), std::optional<bool>(false));
        QVERIFY(!c.card->autoCleanSwitch()->value());
    }

    void optimiseRunsInTheProgressDialog()
    {
        Card c;
        c.makeAndLoad();
        c.f.engine->clearLog();
        // The checks that follow run before the engine can answer, so the busy state must be set
        // within the click itself.
        c.card->optimizeButton()->click();
        QVERIFY(c.card->busy());
        QVERIFY(c.card->optimizeButton()->busy());
        QCOMPARE(c.card->optimizeButton()->shownLabel(), QStringLiteral("Optimising…"));
        QVERIFY(!c.card->boostButton()->isEnabled());
        // Clean in the issue list and a second job are refused meanwhile; "Check again" stays.
        auto *clean = c.card->issueRows().first()->findChild<ActionButton *>("fixButton");
        QCOMPARE(clean->label(), QStringLiteral("Clean"));
        QVERIFY(!clean->isEnabled());
        QVERIFY(c.card->checkButton()->actionable());
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->heading(), QStringLiteral("Optimising your Mac"));
        QCOMPARE(dialog->rowCount(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isDone(), 5000);
        QCOMPARE(dialog->summaryText(), QStringLiteral("Freed 1.6 GB by removing 1843 junk files."));
        // Closing the finished dialog is what starts the reload, so the spy has to be listening
        // before the button is pressed.
        QSignalSpy loaded(c.card.get(), &HealthCard::loaded);
        dialog->button()->click();
        QVERIFY(loaded.wait(5000));
        QVERIFY(!c.card->busy());
        QCOMPARE(c.card->optimizeButton()->label(), QStringLiteral("Optimise now"));
        QCOMPARE(cardtest::requests(*c.f.engine), QStringList{"POST /speed/optimize {}"});
    }

    void boostFailureShowsInTheDialog()
    {
        Card c;
        c.makeAndLoad();
        // A single failure, which belongs in the dialog: its text gets the status code appended as
        // on the card, and the dialog's button must still release the card.
        c.f.engine->setHook("POST", "/speed/boost", {0, standin::Reply::error(500, "Nothing to boost."), 1});
        c.card->boostButton()->click();
        QVERIFY(c.card->busy());
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->error().has_value(), 5000);
        QCOMPARE(*dialog->error(), QStringLiteral("Nothing to boost. (500)"));
        QCOMPARE(dialog->rowCount(), 2);
        dialog->button()->click();
        QTRY_VERIFY(!c.card->busy());
    }

    void boostSummary()
    {
        Card c;
        c.makeAndLoad();
        c.card->boostButton()->click();
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isDone(), 5000);
        QCOMPARE(dialog->summaryText(), QStringLiteral("Freed 393 MB of junk. Memory in use is now 62%."));
        dialog->button()->click();
        QTRY_VERIFY(!c.card->busy());
    }
};

// Defines main(), so this test is built as a program of its own, apart from the drives and power
// tests.
QTEST_MAIN(TestHealthCard)
#include "tst_health_card.moc"
