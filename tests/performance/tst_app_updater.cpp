// The app updater card against the stand-in engine over loopback HTTP: its statuses, the rows, the security
// fixes, the sequential updates and the job watch with its toasts.

#include "../dashboard/card_test_kit.h"
#include "core/crash_log.h"
#include "features/performance/app_updater_card.h"
#include "kit/page/job_follower.h"
#include "kit/widgets/feature_card.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// The versions are fixed, so a row's version line reads "1.0 → 2.0". An empty source leaves out
// the "from" part of that line.
QJsonObject app(const QString &id, bool security = false, const QString &source = QStringLiteral("Homebrew"))
{
    return {{"id", id},           {"name", "App " + id}, {"version", "1.0"},
            {"available", "2.0"}, {"source", source},    {"security", security}};
}

// The jobs object is keyed by app id, which is how a job finds its row. A job without a message
// carries an empty one.
QJsonObject doc(const QList<QJsonObject> &apps, const QJsonObject &jobs = {})
{
    QJsonArray list;
    for (const QJsonObject &a : apps)
        list.append(a);
    return {{"supported", true}, {"apps", list}, {"jobs", jobs}};
}

QJsonObject job(const QString &state, const QString &message = {})
{
    return {{"state", state}, {"message", message}};
}

// The engine fixture is declared first and so destroyed last: the card holds the fixture's client
// and must be gone before it.
struct Card
{
    testing::EngineFixture f;
    std::unique_ptr<AppUpdaterCard> card;
    void make(std::optional<QJsonObject> answer = std::nullopt)
    {
        // The hook is set before the card exists, so the first load already gets this answer.
        // Without an answer the engine serves its own list of apps. A hook without a count stays
        // in force for later requests too.
        if (answer)
            f.engine->setHook("GET", "/apps/updates", {0, standin::Reply::json(*answer)});
        card = std::make_unique<AppUpdaterCard>(f.client.get());
        // Both delays are shortened for the tests and set before the event loop runs again, so the
        // first retry or poll already uses them. The real job interval is 3000 ms.
        card->setRetryDelay(50ms);
        card->setJobInterval(60ms);
        card->resize(720, 700);
        card->show();
    }
    void makeAndLoad(std::optional<QJsonObject> answer = std::nullopt)
    {
        make(answer);
        // The document appears with the first successful load. Tests that read rows or buttons
        // have to wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(card->document().has_value(), 5000);
    }
    QStringList posts() const
    {
        // Keeps the update requests in the order they were sent, each as method, path and body, so
        // tests can check order, encoding and number in one comparison.
        QStringList out;
        for (const QString &line : cardtest::requests(*f.engine))
            if (line.startsWith("POST /apps/updates/"))
                out << line;
        return out;
    }
    ActionButton *rowButton(const QString &id) const
    {
        QWidget *row = card->rowOf(id);
        // Gives null for an app without a row and also for a row without an update button, so
        // callers must know that the row offers one.
        return row ? row->findChild<ActionButton *>("updateButton") : nullptr;
    }
};

} // namespace

class TestAppUpdater : public QObject
{
    Q_OBJECT

private slots:
    void statuses_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("status");
        // The ink is stored as int, which spares a meta-type declaration for the enum; statuses()
        // casts the card's value in the same way.
        QTest::addColumn<int>("ink");
        QTest::addColumn<bool>("warningTile");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("rows");

        // An empty list is the good case, with the success ink, and still offers another check.
        QTest::newRow("no apps") << doc({}) << "All your apps are up to date" << int(Ink::Success) << false
                                 << QStringList{"Check again"} << 0;
        QTest::newRow("two, no security")
            << doc({app("a"), app("b")}) << "2 updates available" << int(Ink::Accent) << false
            << QStringList{"Update", "Update", "Check again"} << 2;
        // As soon as one update is a security fix, the status counts those and not the whole list:
        // two apps, one fix. The tile and the ink change to warning.
        QTest::newRow("one security")
            << doc({app("a", true), app("b")}) << "1 update fixes security holes" << int(Ink::Warning) << true
            << QStringList{"Update", "Update", "Update all security fixes (1)", "Check again"} << 2;
        // An app that updates itself counts as a security update but is not part of the security fixes
        // button.
        QTest::newRow("security fixes skip apps that update themselves")
            << doc({app("app--self", true), app("b", true), app("c", true)}) << "3 updates fix security holes"
            << int(Ink::Warning) << true
            << QStringList{"Open to update", "Update", "Update", "Update all security fixes (2)",
                           "Check again"}
            << 3;
        // With no fix the card could send, the button for all security fixes is missing, although
        // the status still warns.
        QTest::newRow("only self-updating security")
            << doc({app("app--self", true)}) << "1 update fixes security holes" << int(Ink::Warning) << true
            << QStringList{"Open to update", "Check again"} << 1;
        // The engine's own error text becomes the status, and no button is offered, not even for
        // another check.
        QTest::newRow("unsupported with its error")
            << QJsonObject{{"supported", false}, {"error", "Homebrew is not installed."}}
            << "Homebrew is not installed." << int(Ink::Muted) << false << QStringList{} << 0;
        // The list is ignored when the system is unsupported: one app is sent and no row is shown.
        QTest::newRow("unsupported without error")
            << QJsonObject{{"supported", false}, {"apps", QJsonArray{app("a")}}}
            << "Not available on this system" << int(Ink::Muted) << false << QStringList{} << 0;
        QTest::newRow("supported missing counts as supported")
            << QJsonObject{{"apps", QJsonArray{app("a")}}} << "1 updates available" << int(Ink::Accent)
            << false << QStringList{"Update", "Check again"} << 1;
        // Of the four rows only the failed one has a button, now called Retry. Running and
        // finished rows offer none, yet they still count towards the four updates.
        QTest::newRow("job states on the rows")
            << doc({app("r"), app("d"), app("f"), app("app--o")},
                   {{"r", job("running")},
                    {"d", job("done", "d is up to date.")},
                    {"f", job("failed", "Disk full.")},
                    {"app--o", job("done", "Opened so it can update itself.")}})
            << "4 updates available" << int(Ink::Accent) << false << QStringList{"Retry", "Check again"} << 4;
    }
    void statuses()
    {
        QFETCH(QJsonObject, answer);
        Card c;
        c.makeAndLoad(answer);
        QTEST(c.card->statusText(), "status");
        QTEST(int(c.card->statusInk()), "ink");
        QTEST(c.card->warningTile(), "warningTile");
        QTEST(cardtest::buttonLabels(c.card.get()), "buttons");
        QTEST(int(c.card->rows().size()), "rows");
        // The progress display belongs to the first load and must be gone once any answer has
        // arrived, including an unsupported one.
        QVERIFY(!c.card->progressShown());
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    void rowTexts()
    {
        Card c;
        // The empty source and the reason are set on the same app, so one row shows both the short
        // version line and the warning text.
        QJsonObject withWhy = app("w", true, "");
        withWhy.insert("why", "Closes a hole.");
        c.makeAndLoad(
            doc({withWhy, app("f"), app("app--o")},
                {{"f", job("failed", "Disk full.")}, {"app--o", job("done", "Opened it for you.")}}));
        QCOMPARE(cardtest::texts(c.card->rowOf("w"), "appVersion"), QStringList{"1.0 → 2.0"});
        QCOMPARE(cardtest::texts(c.card->rowOf("f"), "appVersion"), QStringList{"1.0 → 2.0 · from Homebrew"});
        QCOMPARE(cardtest::texts(c.card->rowOf("w"), "appWhy"), QStringList{"Closes a hole."});
        QCOMPARE(c.card->rowOf("w")->findChild<cards::Text *>("appWhy")->ink(), Ink::Warning);
        // The message of a job goes to a different place by its state: a failed one fills the
        // failure text, a finished one the note next to the done mark.
        QCOMPARE(cardtest::texts(c.card->rowOf("f"), "appFailure"), QStringList{"Disk full."});
        QCOMPARE(cardtest::texts(c.card->rowOf("app--o"), "appNote"), QStringList{"Opened it for you."});
        QVERIFY(c.card->rowOf("app--o")->findChild<QWidget *>("appDone"));
    }

    void eightRowsThenShowAll_data()
    {
        QTest::addColumn<int>("apps");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("more");
        // The limit itself: eight apps fit without a button, and the ninth brings one that names
        // the full count, not the number of hidden rows.
        QTest::newRow("8") << 8 << 8 << QString();
        QTest::newRow("9") << 9 << 8 << "Show all 9";
    }
    void eightRowsThenShowAll()
    {
        QFETCH(int, apps);
        QList<QJsonObject> list;
        for (int i = 0; i < apps; ++i)
            list << app(QString::number(i));
        Card c;
        c.makeAndLoad(doc(list));
        QTEST(int(c.card->rows().size()), "rows");
        QFETCH(QString, more);
        // isVisibleTo() asks whether the button would be visible if the card were, so the result
        // does not depend on the window really being on screen.
        QCOMPARE(c.card->moreButton()->isVisibleTo(c.card.get()), !more.isEmpty());
        if (more.isEmpty())
            return;
        QCOMPARE(c.card->moreButton()->label(), more);
        // The full list opens in place, and the same button then offers the way back.
        c.card->moreButton()->click();
        QCOMPARE(int(c.card->rows().size()), apps);
        QCOMPARE(c.card->moreButton()->label(), QStringLiteral("Show fewer"));
    }

    void firstLoadFailsThenRetries()
    {
        Card c;
        // The last number limits the hook to two requests. The third gets the engine's own list,
        // which ends the retries.
        c.f.engine->setHook("GET", "/apps/updates", {0, standin::Reply::error(503, "Starting up."), 2});
        c.make();
        QTRY_COMPARE(c.card->statusText(), QStringLiteral("Starting up. (503) Trying again…"));
        QCOMPARE(c.card->statusInk(), Ink::Warning);
        QVERIFY(!c.card->progressShown());
        QTRY_VERIFY_WITH_TIMEOUT(c.card->document().has_value(), 5000);
        QCOMPARE(c.card->statusText(), QStringLiteral("3 updates fix security holes"));
        // Two failed loads and the one that succeeded.
        QCOMPARE(c.f.engine->count("GET", "/apps/updates"), 3);

        // A failed refresh keeps the list.
        c.f.engine->setHook("GET", "/apps/updates", {0, standin::Reply::error(500, "Broken."), 1});
        // The spy is created before the click, so the failure cannot slip past between the click
        // and the wait.
        QSignalSpy failed(c.card.get(), &AppUpdaterCard::loadFailed);
        c.card->checkButton()->click();
        // The button turns busy within the click itself, before any answer can arrive.
        QVERIFY(c.card->checkButton()->busy());
        QCOMPARE(c.card->checkButton()->shownLabel(), QStringLiteral("Checking…"));
        QVERIFY(failed.wait(5000));
        QCOMPARE(int(c.card->rows().size()), 6);
        QVERIFY(!c.card->checkButton()->busy());
        // Three times the 50 ms retry delay, enough for a retry to show up in the count below.
        QTest::qWait(150);
        QCOMPARE(c.f.engine->count("GET", "/apps/updates"), 4); // no retry once there is a document
    }

    void checkAgainAsksForARefresh()
    {
        Card c;
        c.makeAndLoad();
        QSignalSpy loaded(c.card.get(), &AppUpdaterCard::loaded);
        // A click asks the engine to look for updates afresh, and the request it sends carries
        // that in its query.
        c.card->checkButton()->click();
        QVERIFY(loaded.wait(5000));
        const auto log = c.f.engine->requestLog();
        QCOMPARE(log.last().rawQuery, QStringLiteral("refresh=true"));
    }

    void securityFixesSendOnlyFixableInOrder()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        // Forgets the requests of the first load, so the log holds what the button causes.
        c.f.engine->clearLog();
        // The stand-in's security updates: Firefox, Chrome (updates itself) and VLC.
        QCOMPARE(c.card->securityButton()->label(), QStringLiteral("Update all security fixes (2)"));
        // The delays keep two stages open long enough to look at: 150 ms for the first update
        // request and 300 ms for the list that is read after the requests.
        c.f.engine->setHook("POST", "/apps/updates/org.mozilla.firefox", {150, std::nullopt, 1});
        c.f.engine->setHook("GET", "/apps/updates", {300, std::nullopt, 1});
        c.card->securityButton()->click();
        // Not again while its requests are on their way.
        QVERIFY(c.card->securityButton()->busy());
        c.card->securityButton()->click();
        // The requests follow the order of the list, without the app that updates itself. The
        // second click adds none, or there would be four.
        QTRY_COMPARE(c.posts(), (QStringList{"POST /apps/updates/org.mozilla.firefox {}",
                                             "POST /apps/updates/org.videolan.vlc {}"}));
        QTRY_COMPARE(toasts.messages(), QStringList{"Updating 2 apps, one after another."});
        // Nor while the list is read again after them.
        QVERIFY(!c.card->securityButton()->actionable());
        // The jobs run: the button stays disabled until they end; other rows' buttons stay enabled.
        QTRY_VERIFY(AppUpdaterCard::anyRunning(*c.card->document()));
        QVERIFY(!c.card->securityButton()->isEnabled());
        QVERIFY(c.rowButton("com.apple.Keynote")->isEnabled());
        QVERIFY(c.card->rowOf("org.mozilla.firefox")->findChild<QWidget *>("appUpdating"));
    }

    void sequenceStopsAtTheFirstError()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        // The second of three requests is refused. The third must not be sent, while the first has
        // already started its job and cannot be taken back.
        c.f.engine->setHook("POST", "/apps/updates/com.apple.Keynote",
                            {0, standin::Reply::error(409, "Keynote is busy."), 1});
        testing::await(c.card->update({"com.microsoft.VSCode", "com.apple.Keynote", "org.videolan.vlc"}));
        QCOMPARE(c.posts(), (QStringList{"POST /apps/updates/com.microsoft.VSCode {}",
                                         "POST /apps/updates/com.apple.Keynote {}"}));
        // The error replaces the toast about the started updates, so the failure is the one
        // message shown.
        QCOMPARE(toasts.messages(), QStringList{"Keynote is busy. (409)"});
        QCOMPARE(toasts.log().first().kind, ToastKind::Error);
        // The list is read again, so the job the first request started is followed.
        QTRY_VERIFY(c.card->rowOf("com.microsoft.VSCode")->findChild<QWidget *>("appUpdating"));
    }

    void rowButtonBusyWhileItsRequestRuns()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        // The reply is held back for 200 ms, so the row can be examined and clicked again while
        // its request is under way.
        c.f.engine->setHook("POST", "/apps/updates/com.apple.Keynote", {200, std::nullopt, 1});
        ActionButton *keynote = c.rowButton("com.apple.Keynote");
        keynote->click();
        QVERIFY(keynote->busy());
        QVERIFY(!keynote->actionable());
        keynote->click();
        // Busy is a state of the single row: another app can still be updated meanwhile.
        QVERIFY(c.rowButton("org.videolan.vlc")->actionable());
        QTRY_COMPARE(toasts.messages(), QStringList{"Updating com.apple.Keynote."});
        // The second click on the busy button sent nothing.
        QCOMPARE(c.posts().size(), 1);
    }

    void idsGoOutAsOneSegmentAndEmptyIsRefused()
    {
        Card c;
        // One id contains characters with a meaning in a URL, the other is empty. Both get a row.
        c.makeAndLoad(doc({app("a/b c?d"), app("")}));
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        QVERIFY(!c.rowButton("")->isEnabled());
        testing::await(c.card->update({"a/b c?d"}));
        // Encoded, the id stays one path segment. As plain text its slash would start a new
        // segment and its question mark a query, and the request would name another app.
        QCOMPARE(c.posts(), QStringList{"POST /apps/updates/a%2Fb%20c%3Fd {}"});
        // Cleared again, so the check below sees requests for the empty id and not the one just
        // sent.
        c.f.engine->clearLog();
        // With an empty id the path would end right after the slash, so the card sends nothing and
        // shows an error instead.
        testing::await(c.card->update({""}));
        QVERIFY(c.posts().isEmpty());
        QCOMPARE(toasts.log().last().kind, ToastKind::Error);
    }

    void jobWatchToastsWhenJobsEnd()
    {
        QCOMPARE(AppUpdaterCard::kJobInterval, std::chrono::milliseconds(3000));
        Card c;
        c.f.engine->setPace(0); // the jobs advance only when the test steps the engine's clock
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        testing::await(c.card->update({"org.mozilla.firefox", "com.spotify.client"}));
        // The watch begins once the list read after the requests shows a running job, which takes
        // a moment after update() returns.
        QTRY_VERIFY(c.card->follower()->following());
        QVERIFY(AppUpdaterCard::anyRunning(*c.card->document()));
        QCOMPARE(toasts.messages(), QStringList{"Updating 2 apps, one after another."});
        QSignalSpy polled(c.card.get(), &AppUpdaterCard::polled);
        QVERIFY(polled.wait(2000)); // the watch polls while the jobs run
        // A poll that finds the jobs still running adds no toast; the one present is from the
        // start.
        QCOMPARE(toasts.log().size(), 1);
        c.f.engine->step(12);
        // One toast from the start and one for each of the two jobs that ended.
        QTRY_COMPARE(toasts.log().size(), 3);
        QList<QPair<QString, QString>> endings;
        // Leaves out the start toast. The endings are then sorted, so the test does not depend on
        // which job is reported first.
        for (const cardtest::ShownToast &t : toasts.log().mid(1))
            endings << qMakePair(t.title, t.message);
        std::sort(endings.begin(), endings.end());
        QCOMPARE(endings, (QList<QPair<QString, QString>>{
                              {"Update failed", "Spotify is open. Quit it, then try again."},
                              {"Updated", "org.mozilla.firefox is up to date."}}));
        // The watch stops with the last running job; the failed row offers Retry with the message.
        QTRY_VERIFY(!c.card->follower()->following());
        QCOMPARE(c.rowButton("com.spotify.client")->label(), QStringLiteral("Retry"));
        QCOMPARE(cardtest::texts(c.card->rowOf("com.spotify.client"), "appFailure"),
                 QStringList{"Spotify is open. Quit it, then try again."});
        // The count is taken after the watch has stopped. In 200 ms more than three polls would
        // fit at 60 ms each, so an unchanged count shows that polling has ended.
        const int polls = c.f.engine->count("GET", "/apps/updates");
        QTest::qWait(200);
        QCOMPARE(c.f.engine->count("GET", "/apps/updates"), polls);
    }

    void jobsEndedBeforeFirstSeenRaiseNoToast()
    {
        Card c;
        // Both jobs are already over in the first list. A toast belongs to a job the card has seen
        // running, so opening the page does not announce old results again.
        c.makeAndLoad(doc({app("a"), app("b")}, {{"a", job("done")}, {"b", job("failed", "No.")}}));
        cardtest::Toasts toasts(c.card.get());
        QTest::qWait(200);
        QVERIFY(toasts.log().isEmpty());
        QVERIFY(!c.card->follower()->following());
    }

    void pollErrorsAreSilentAndTheWatchGoesOn()
    {
        Card c;
        c.f.engine->setPace(0);
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        testing::await(c.card->update({"com.apple.Keynote"}));
        QTRY_VERIFY(c.card->follower()->following());
        // Fails the next two polls and then lets the engine answer again.
        c.f.engine->setHook("GET", "/apps/updates", {0, standin::Reply::error(500, "Hiccup."), 2});
        const int before = c.f.engine->count("GET", "/apps/updates");
        // Three more requests than before means polling went on past both errors.
        QTRY_VERIFY(c.f.engine->count("GET", "/apps/updates") >= before + 3);
        c.f.engine->step(12);
        // The start and the end of the update. A toast for either failed poll would make it more.
        QTRY_COMPARE(toasts.log().size(), 2);
        QCOMPARE(toasts.log().last().message, QStringLiteral("com.apple.Keynote is up to date."));
    }

    void leavingWhileAJobRunsShowsNoToastLater()
    {
        Card c;
        c.f.engine->setPace(0);
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        testing::await(c.card->update({"com.apple.Keynote"}));
        QTRY_VERIFY(c.card->follower()->following());
        QWidget other;
        cardtest::Toasts later(&other);
        // Destroying the card is how the page is left. Its watch has to end with it, because the
        // job is still running at this moment.
        c.card.reset();
        c.f.engine->step(12);
        // Time for several polls after the job has ended in the engine; the log must still hold
        // just the start toast.
        QTest::qWait(200);
        QCOMPARE(toasts.log().size(), 1);
    }
};

// The card is a widget, so a full application with GUI support is needed here.
QTEST_MAIN(TestAppUpdater)
#include "tst_app_updater.moc"
