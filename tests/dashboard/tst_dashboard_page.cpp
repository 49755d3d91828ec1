// The Protection page against the stand-in engine over loopback HTTP: what each action sends, what the page
// shows with and without a status, the hero's primary button and the tile grid's columns.

#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/permissions_panel.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/vantel_toast.h"
#include "kit/page/card_kit.h"
#include "features/dashboard/dashboard_blocks.h"
#include "features/dashboard/dashboard_page.h"
#include "features/dashboard/dashboard_runner.h"
#include "features/dashboard/dashboard_text.h"
#include "features/dashboard/feature_tiles.h"
#include "features/dashboard/advisor_card.h"
#include "features/dashboard/guards_card.h"
#include "features/dashboard/shield_alert_card.h"
#include "features/dashboard/startup_card.h"
#include "features/dashboard/weekly_report_card.h"
#include "features/dashboard/status_hero.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>

using namespace vantel;
using namespace std::chrono_literals;

namespace {

QString isoIn(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
}

// value() and toObject() give copies, so the changed part has to be inserted again or the document
// would stay as it was. A part that is absent becomes a new object with this one key.
void setPart(standin::Engine &engine, const QString &part, const QString &key, const QJsonValue &value)
{
    QJsonObject sub = engine.status().value(part).toObject();
    sub.insert(key, value);
    engine.status().insert(part, sub);
}

// No open threats: the stand-in starts with the threats of an earlier scan.
void calm(standin::Engine &engine)
{
    engine.status().insert("threats_open", 0);
    QJsonObject last = engine.status().value("last_scan").toObject();
    // A document without a last scan is left so, since filling in the two fields would make up a
    // scan that did not happen.
    if (!last.isEmpty()) {
        last.insert("threats", QJsonArray{});
        last.insert("threats_found", 0);
        engine.status().insert("last_scan", last);
    }
}

// A page over a stand-in engine and a status controller that does not poll.
struct Dash
{
    // Members are destroyed from last to first: the page goes before the lists its callbacks write
    // to, then the controller, then the fixture with the client.
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    QStringList scans;
    QList<int> opened;
    int internet = 0;
    std::unique_ptr<DashboardPage> page;

    // The page's three callbacks only record what was asked for: the kind of scan, a request for
    // the internet check and the index of a page to open. They capture this, so a Dash must stay
    // where it was created. A test may drop the page and call this again, as oneActionAtATime()
    // does.
    void make()
    {
        page = std::make_unique<DashboardPage>(
            &controller, [this](const QString &kind) { scans << kind; }, [this] { ++internet; },
            [this](int index) { opened << index; });
        page->resize(996, 716);
        page->show();
    }
    // Reads the stand-in's status into the controller, then makes the page.
    void makeWithStatus()
    {
        // The status is read before the page exists, so the page is built with its status blocks
        // already filled.
        testing::await(controller.refresh());
        QVERIFY(controller.status().has_value());
        make();
        // Forgets the read above, so that statusReads() starts from 0 and counts just what the
        // test's own action causes.
        f.engine->clearLog();
    }
    // Leaves out GETs, because the page's cards load their own data at times of their own. What
    // remains is what the actions sent, in order of arrival.
    QStringList changes() const
    {
        QStringList out;
        for (const standin::LoggedRequest &r : f.engine->requestLog())
            if (r.verb == "POST" || r.verb == "PUT")
                out << QString::fromLatin1(r.verb) + QLatin1Char(' ') + r.rawPath;
        return out;
    }
    // Parses the body and writes it out again in compact form, so that spacing does not matter in
    // a comparison. It takes the first request to the path that is not a GET, and gives an empty
    // array if there is none.
    QByteArray bodyOf(const QString &path) const
    {
        for (const standin::LoggedRequest &r : f.engine->requestLog())
            if (r.rawPath == path && r.verb != "GET")
                return QJsonDocument::fromJson(r.body).toJson(QJsonDocument::Compact);
        return {};
    }
    int statusReads() const { return f.engine->count("GET", QStringLiteral("/status")); }
    // Gives an empty string when no toast is on show, so a comparison fails with a readable
    // message.
    QString toast() const
    {
        ToastCard *card = ToastHost::of(page.get())->current();
        return card ? card->message() : QString();
    }
    // Call this only while a toast is on show: unlike toast(), it uses the current card without a
    // test for null.
    ToastKind toastKind() const { return ToastHost::of(page.get())->current()->kind(); }
};

} // namespace

class TestDashboardPage : public QObject
{
    Q_OBJECT

private slots:
    // A first launch: the engine answers only after the page was made. The startup items and the missing
    // permissions show within one status poll of the engine answering, not at their own slow polls.
    void firstLoadsWaitForTheEngine()
    {
        Dash d;
        const quint16 port = d.f.engine->port();
        d.f.engine->goDown();
        // The starter reports failure, so the engine stays down until the test starts it again by
        // hand.
        d.controller.setEngineStarter([]() -> QCoro::Task<bool> { co_return false; });
        // Polls come every 60 ms, while the watchdog and the restart spacing are an hour away and
        // play no part.
        d.controller.setIntervals(60ms, 1h, 1h);
        d.make();
        // With the card's own poll an hour away, it can show up in time only if the engine's first
        // answer makes it load.
        d.page->startupCard()->setPollInterval(1h);
        testing::await(d.controller.boot());
        QVERIFY(d.controller.error());
        // Long enough for two polls of 60 ms to fail, so the checks below are made after repeated
        // failures and not before the first one.
        QTest::qWait(150);
        QVERIFY(!d.page->permissions()->rows());
        QVERIFY(!d.page->startupCard()->present());

        // The same port as before, since the client's address does not change.
        QCOMPARE(d.f.engine->start(port), port);
        QTRY_VERIFY_WITH_TIMEOUT(d.controller.status(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(d.page->permissions()->rows().has_value(), 1000);
        QVERIFY(!d.page->permissions()->shownRows().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(d.page->startupCard()->present(), 1000);
        QVERIFY(d.page->startupCard()->isVisibleTo(d.page.get()));
    }

    // Runs before each test function and each data row. The timings belong to the toast host as a
    // whole, so setting them here keeps one test from depending on what another left.
    void init() { ToastHost::setTimings(4000, 10); }

    // Fix-all sends only what the status shows off, in order, and refreshes the status once.
    void fixAllSendsWhatIsOff_data()
    {
        QTest::addColumn<bool>("realtime");
        QTest::addColumn<bool>("shield");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QStringList>("sent");
        // The first two columns say what is running, the third what is wrong. Here both guards run
        // and the database is stale, so the update is the one request to send.
        QTest::newRow("database only") << true << true << true << QStringList{"POST /updates"};
        QTest::newRow("real-time only") << false << true << false << QStringList{"POST /realtime/start"};
        QTest::newRow("both off") << false << false << false
                                  << QStringList{"POST /realtime/start", "POST /shield/start"};
        QTest::newRow("everything") << false << false << true
                                    << QStringList{"POST /realtime/start", "POST /shield/start",
                                                   "POST /updates"};
    }
    void fixAllSendsWhatIsOff()
    {
        QFETCH(bool, realtime);
        QFETCH(bool, shield);
        QFETCH(bool, stale);
        QFETCH(QStringList, sent);
        Dash d;
        setPart(*d.f.engine, "realtime", "running", realtime);
        setPart(*d.f.engine, "ransomware_shield", "running", shield);
        d.f.engine->status().insert("database_stale", stale);
        d.makeWithStatus();
        QVERIFY(DashboardPage::somethingOff(*d.controller.status()));
        GradientButton *fix = d.page->hero()->fixButton();
        QVERIFY(fix->isVisibleTo(d.page.get()));
        QCOMPARE(fix->label(), QStringLiteral("Fix issues"));

        QVERIFY(testing::await(d.page->fixAll(*d.controller.status())));
        QCOMPARE(d.changes(), sent);
        // One read after the whole series, whether it sent one request or three.
        QCOMPARE(d.statusReads(), 1);
        QCOMPARE(d.toast(), QStringLiteral("All protection is on."));
        QVERIFY(!d.page->busy());
        // The new status shows everything on: no fix button any more.
        QVERIFY(!d.page->hero()->fixButton()->isVisibleTo(d.page.get()));
    }

    // The first failing request ends fix-all; its message is the toast, and the status is still refreshed
    // once.
    void fixAllStopsAtFirstFailure()
    {
        Dash d;
        setPart(*d.f.engine, "realtime", "running", false);
        setPart(*d.f.engine, "ransomware_shield", "running", false);
        d.makeWithStatus();
        d.f.engine->setHook(
            "POST", "/realtime/start",
            {0, standin::Reply::error(500, QStringLiteral("Real-time protection would not start.")), 1});
        // True means that the action ran, not that it succeeded. False is kept for an action that
        // was refused because another was running, so a failure has to be read from the toast.
        QVERIFY(testing::await(d.page->fixAll(*d.controller.status())));
        // The shield is off too, but its request must not follow once the first has failed.
        QCOMPARE(d.changes(), QStringList{"POST /realtime/start"});
        QCOMPARE(d.toastKind(), ToastKind::Error);
        QVERIFY(d.toast().startsWith(QStringLiteral("Real-time protection would not start.")));
        QCOMPARE(d.statusReads(), 1);
        QVERIFY(!d.page->busy());
    }

    // The pause menu's entries send their minutes (null for "until resumed") and say so in the toast.
    void pauseMenuBodies_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("15 minutes") << 0 << QByteArray(R"({"minutes":15})")
                                    << QStringLiteral("Protection is paused for 15 minutes.");
        QTest::newRow("1 hour") << 1 << QByteArray(R"({"minutes":60})")
                                << QStringLiteral("Protection is paused for 1 hour.");
        // "Until resumed" sends the key with null and does not leave it out, which the comparison
        // of bodies would notice.
        QTest::newRow("until resumed") << 2 << QByteArray(R"({"minutes":null})")
                                       << QStringLiteral("Protection is paused until you resume it.");
    }
    void pauseMenuBodies()
    {
        QFETCH(int, entry);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        Dash d;
        d.makeWithStatus();
        PauseButton *button = d.page->hero()->pauseButton();
        QVERIFY(button->isVisibleTo(d.page.get()));
        QCOMPARE(button->toolTip(), QStringLiteral("Pause protection"));
        QMenu *menu = button->openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions().at(entry)->text(), PauseButton::entries().at(entry).first);
        // Created after the status was loaded, so its count of 1 is the refresh that follows the
        // pause.
        QSignalSpy refreshed(&d.controller, &StatusController::changed);
        menu->actions().at(entry)->trigger();
        // trigger() starts the action before it returns, so the page is busy at once, with no wait
        // for the answer.
        QVERIFY(d.page->busy());
        // The refresh comes after the pause request and its answer. Once it has been signalled,
        // the log, the toast and the hero can be compared without further waits.
        QTRY_COMPARE(refreshed.count(), 1);
        QVERIFY(!d.page->busy());
        QCOMPARE(d.statusReads(), 1);
        QCOMPARE(d.changes(), QStringList{"POST /protection/pause"});
        QCOMPARE(d.bodyOf("/protection/pause"), body);
        QCOMPARE(d.toast(), text);
        // Paused now: the hero offers "Resume protection" and no pause menu.
        QCOMPARE(d.page->hero()->primaryKind(), PrimaryChoice::Kind::Resume);
        QVERIFY(!button->isVisibleTo(d.page.get()));
        QCOMPARE(d.page->hero()->stateLabel()->text(), QStringLiteral("PAUSED"));
        QCOMPARE(d.page->hero()->headlineLabel()->text(), QStringLiteral("Protection is paused"));
        // The engine reports real-time protection and the shield as not running while paused, so the chips agree.
        QVERIFY(!d.controller.status()->realtimeRunning());
        QVERIFY(!d.controller.status()->shieldRunning());
    }

    // While one action runs no other starts, not even from a page made anew; each refreshes the status once.
    void oneActionAtATime()
    {
        Dash d;
        d.makeWithStatus();
        // The 300 ms delay keeps the action running while the page is dropped, made again and
        // asked for other actions.
        d.f.engine->setHook("POST", "/protection/resume", {300, std::nullopt, 1});
        auto first = d.page->resume();
        QVERIFY(d.page->busy());
        // The page is shown again while the action runs: it sees the action and offers nothing beside it.
        d.page.reset();
        d.make();
        QVERIFY(d.page->busy());
        QVERIFY(!d.page->hero()->pauseButton()->isVisibleTo(d.page.get()));
        QVERIFY(!d.page->tiles()->tiles().at(0)->toggle()->hasAction());
        // The refused actions finish with false and send nothing; the single entry in changes()
        // below confirms it.
        QVERIFY(!testing::await(d.page->pause(15)));
        QVERIFY(!testing::await(d.page->setRealtime(false)));
        // The first action still ends with true and refreshes the status, although the page that
        // started it no longer exists.
        QVERIFY(testing::await(std::move(first)));
        QCOMPARE(d.changes(), QStringList{"POST /protection/resume"});
        QCOMPARE(d.statusReads(), 1);
        QVERIFY(!d.page->busy());
        // The new page gets its switches back when the action ends, without being made again.
        QVERIFY(d.page->tiles()->tiles().at(0)->toggle()->hasAction());
    }

    // Nothing restored is reported as a failure, not as success.
    void restoreWithNothingRestored_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("zero") << QJsonObject{{"restored", 0}}
                              << QStringLiteral("No damaged files needed restoring.")
                              << int(ToastKind::Error);
        // An answer without "restored" is treated as 0, so it gives the same error toast as an
        // explicit zero.
        QTest::newRow("missing") << QJsonObject{} << QStringLiteral("No damaged files needed restoring.")
                                 << int(ToastKind::Error);
        QTest::newRow("three") << QJsonObject{{"restored", 3}}
                               << QStringLiteral(
                                      "Your files are back. Damaged copies were kept as .encrypted files.")
                               << int(ToastKind::Success);
    }
    void restoreWithNothingRestored()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, text);
        QFETCH(int, kind);
        Dash d;
        d.makeWithStatus();
        d.f.engine->setHook("POST", "/protection/rollback/restore", {0, standin::Reply::json(answer), 1});
        // The action counts as run even when nothing was restored; the difference shows in the
        // toast's kind.
        QVERIFY(testing::await(d.page->restoreFiles()));
        QCOMPARE(d.toast(), text);
        QCOMPARE(int(d.toastKind()), kind);
        QCOMPARE(d.statusReads(), 1);
    }

    // Every remote-access tool in session is ended, in the status's order; a tool with no peers is left
    // alone.
    void endRemoteEndsEverySession()
    {
        Dash d;
        // The pids are not in rising order, so a list sorted by pid would give 77 before 4410 and
        // fail. The middle entry has an empty list of peers and must be skipped without ending the
        // series.
        QJsonArray tools{
            QJsonObject{{"pid", 4410}, {"name", "AnyDesk"}, {"peers", QJsonArray{"203.0.113.9"}}},
            QJsonObject{{"pid", 512}, {"name", "Idle Tool"}, {"peers", QJsonArray{}}},
            QJsonObject{{"pid", 77}, {"name", "TeamViewer"}, {"peers", QJsonArray{"198.51.100.4"}}}};
        setPart(*d.f.engine, "remote_access", "tools", tools);
        d.makeWithStatus();
        QVERIFY(testing::await(d.page->endRemote(*d.controller.status())));
        QCOMPARE(d.changes(), (QStringList{"POST /guard/remote/4410/end", "POST /guard/remote/77/end"}));
        // Two sessions ended, one refresh: the status is read after the loop and not for each
        // tool.
        QCOMPARE(d.statusReads(), 1);
    }

    // With no status the page shows only the permissions panel, the startup-item card and the hero.
    void viewWithoutStatus()
    {
        Dash d;
        // Made without a refresh or a boot, so the controller has neither a status nor an error
        // yet.
        d.make();
        // A controller that has not booted yet says it is starting.
        StatusHero *hero = d.page->hero();
        QCOMPARE(hero->headlineLabel()->text(), QStringLiteral("Starting protection"));
        QCOMPARE(hero->detailLabel()->text(), QStringLiteral("Starting protection..."));
        QCOMPARE(hero->primaryKind(), PrimaryChoice::Kind::Start);
        // The button is of kind Start already but cannot be pressed while the start is still under
        // way. It gets its action when boot has ended in an error.
        QVERIFY(!hero->primaryButton()->hasAction());

        // The engine is down: boot ends with the engine's error; the hero says the engine cannot be reached (not
        // that protection is off, which nobody reported), and "Try again" can be pressed.
        d.f.engine->goDown();
        d.controller.setEngineStarter([]() -> QCoro::Task<bool> { co_return false; });
        // With hour-long intervals nothing polls or restarts in the background, so the error from
        // boot() stays while the page is examined.
        d.controller.setIntervals(1h, 1h, 1h);
        testing::await(d.controller.boot());
        QVERIFY(!d.controller.status());
        // The same hero object is asked again: it follows the controller's change in place, and
        // the page was not made anew.
        QCOMPARE(hero->detailLabel()->text(), QStringLiteral("The Vantel engine is not running."));
        QCOMPARE(hero->headlineLabel()->text(), QStringLiteral("The Vantel engine cannot be reached"));
        QCOMPARE(hero->primaryButton()->label(), QStringLiteral("Try again"));
        QCOMPARE(hero->primaryKind(), PrimaryChoice::Kind::Start);
        QVERIFY(hero->primaryButton()->hasAction());
        // With no status there is nothing to say about either guard, so the chips are hidden and
        // not shown as off.
        for (CheckChip *chip : hero->chips())
            QVERIFY(!chip->isVisibleTo(d.page.get()));
        QVERIFY(!hero->fixButton()->isVisibleTo(d.page.get()));
        QVERIFY(!hero->fullScanButton()->isVisibleTo(d.page.get()));
        QVERIFY(!hero->pauseButton()->isVisibleTo(d.page.get()));
        QVERIFY(!d.page->showsBanner());
        QVERIFY(!d.page->showsAlerts());
        QVERIFY(!d.page->showsStatusBlocks());
        QVERIFY(d.page->permissions()->isVisibleTo(d.page.get()));
        QVERIFY(d.page->startupCard()->isVisibleTo(d.page.get()));
    }

    // The hero's primary button as the situation picks it, and what pressing it does.
    void primaryButton_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        // Holds one of two forms: a verb and path for a request the engine must receive, or "scan"
        // and a kind for a call of the page's scan callback.
        QTest::addColumn<QString>("sends");
        QTest::newRow("remote session over open threats")
            << QString("remote") << int(PrimaryChoice::Kind::EndRemote) << QString("End remote session")
            << QString("POST /guard/remote/4410/end");
        QTest::newRow("threat with restore")
            << QString("attack") << int(PrimaryChoice::Kind::Restore) << QString("Restore my files")
            << QString("POST /protection/rollback/restore");
        // The same past attack as in the row above, but with a shield alert still open. The scan
        // is offered in place of restoring files.
        QTest::newRow("threat with open shield alerts")
            << QString("alerts") << int(PrimaryChoice::Kind::SmartScan) << QString("Run Smart Scan")
            << QString("scan quick");
        QTest::newRow("paused") << QString("paused") << int(PrimaryChoice::Kind::Resume)
                                << QString("Resume protection") << QString("POST /protection/resume");
        QTest::newRow("otherwise") << QString("protected") << int(PrimaryChoice::Kind::SmartScan)
                                   << QString("Run Smart Scan") << QString("scan quick");
    }
    void primaryButton()
    {
        QFETCH(QString, situation);
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, sends);
        Dash d;
        standin::Engine &e = *d.f.engine;
        const QJsonArray alert{
            QJsonObject{{"id", "a1"}, {"path", "/Users/sam/Documents/x.docx"}, {"at", isoIn(-60)}}};
        if (situation == "remote") {
            // Threats and a past attack are set as well, each of which leads to another button
            // when it stands alone. The remote session has to win over both.
            e.status().insert("threats_open", 2);
            setPart(e, "rollback", "last_attack", isoIn(-3600));
            setPart(e, "remote_access", "tools",
                    QJsonArray{QJsonObject{
                        {"pid", 4410}, {"name", "AnyDesk"}, {"peers", QJsonArray{"203.0.113.9"}}}});
        } else if (situation == "attack") {
            e.status().insert("threats_open", 1);
            // The attack lies an hour back. Together with an open threat and no shield alerts it
            // makes the hero offer to restore files.
            setPart(e, "rollback", "last_attack", isoIn(-3600));
        } else if (situation == "alerts") {
            setPart(e, "rollback", "last_attack", isoIn(-3600));
            setPart(e, "ransomware_shield", "alerts", alert);
        } else if (situation == "paused") {
            calm(e);
            setPart(e, "pause", "paused", true);
        } else {
            calm(e);
        }
        d.makeWithStatus();
        if (situation == "protected")
            QCOMPARE(d.controller.state(), ProtectionState::Protected);
        GradientButton *primary = d.page->hero()->primaryButton();
        QCOMPARE(int(d.page->hero()->primaryKind()), kind);
        QCOMPARE(primary->label(), label);
        QVERIFY(primary->hasAction());
        QSignalSpy refreshed(&d.controller, &StatusController::changed);
        primary->click();
        if (sends.startsWith("scan ")) {
            // mid(5) cuts off "scan " and leaves the kind, "quick". A scan goes through the
            // callback, so the engine must not receive a change from the page.
            QCOMPARE(d.scans, QStringList{sends.mid(5)});
            QVERIFY(d.changes().isEmpty());
        } else {
            // The click returns before the request is answered, so the wait is for the refresh
            // that ends the action.
            QTRY_COMPARE(refreshed.count(), 1);
            QCOMPARE(d.statusReads(), 1);
            QCOMPARE(d.changes(), QStringList{sends});
            QVERIFY(d.scans.isEmpty());
        }
    }

    // Banner, alert card and facts follow the status.
    void blocksFollowTheStatus()
    {
        Dash d;
        // An open threat brings out the banner, and the quarantine count appears in the facts
        // strip. No shield alert is added, so the alert card stays away.
        d.f.engine->status().insert("threats_open", 1);
        d.f.engine->status().insert("quarantine_count", 4);
        d.makeWithStatus();
        QVERIFY(d.page->showsBanner());
        QVERIFY(!d.page->showsAlerts());
        QCOMPARE(d.page->banner()->titleLabel()->text(), QStringLiteral("1 threat needs your decision"));
        d.page->banner()->reviewButton()->click();
        // The banner does not open the page itself but hands its index to the callback given to
        // the page.
        QCOMPARE(d.opened, QList<int>{7});
        QCOMPARE(d.page->facts()->valueText(2), QStringLiteral("4 items"));
        QCOMPARE(d.page->facts()->secondText(1), QStringLiteral("Up to date"));
        QCOMPARE(d.page->tiles()->tiles().size(), 12);
        // The entrance fades leave each panel its own shadow effect (a theme switch repaints it).
        QList<QWidget *> panels{d.page->hero(), d.page->banner(), d.page->facts()};
        for (FeatureTile *tile : d.page->tiles()->tiles())
            panels << tile;
        // The cast gives null for a missing effect and for one of another class, so an opacity
        // effect left behind by a fade would fail here.
        for (QWidget *panel : panels)
            QVERIFY(qobject_cast<kit::ShapeShadowEffect *>(panel->graphicsEffect()));

        d.f.engine->status().insert("threats_open", 0);
        // The page stays the same object: a refresh of the controller is enough to take the banner
        // away.
        testing::await(d.controller.refresh());
        QVERIFY(!d.page->showsBanner());
        QCOMPARE(ThreatsBanner::titleFor(3), QStringLiteral("3 threats need your decision"));
    }

    // While an update runs the database tile says so and the switches are disabled; the links still work.
    void tilesWhileUpdating()
    {
        Dash d;
        d.makeWithStatus();
        // The answer is held back for 300 ms, which gives the checks below a time in which the
        // update is still running.
        d.f.engine->setHook("POST", "/updates", {300, std::nullopt, 1});
        // The task starts at once and is kept without being awaited, so the tiles can be looked at
        // in the middle of the action.
        auto running = d.page->update();
        const QList<FeatureTile *> &tiles = d.page->tiles()->tiles();
        FeatureTile *database = tiles.at(4);
        QCOMPARE(database->button()->label(), QStringLiteral("Updating…"));
        QVERIFY(database->spinner()->isVisibleTo(database));
        QVERIFY(!database->button()->actionable());
        // These four tiles carry switches. A switch loses its action while the update runs, so a
        // press could not start a second change.
        for (int i : {0, 1, 3, 7})
            QVERIFY(!tiles.at(i)->toggle()->hasAction());
        QVERIFY(tiles.at(5)->button()->actionable()); // Full scan
        tiles.at(8)->button()->click();               // Wi-Fi & firewall: Check
        QCOMPARE(d.internet, 1);
        // Waiting here lets the update finish. The tile pointers taken earlier are used again
        // afterwards, so the refresh must update the tiles and not replace them.
        QVERIFY(testing::await(std::move(running)));
        QCOMPARE(database->button()->label(), QStringLiteral("Update now"));
        QVERIFY(!database->spinner()->isVisibleTo(database));
        QCOMPARE(d.toast(), QStringLiteral("Virus database updated."));
        QCOMPARE(d.statusReads(), 1);

        // A tile switch sends its one-key settings map.
        QSignalSpy refreshed(&d.controller, &StatusController::changed);
        // A real mouse click on the switch, so its own event handling is tested along with the
        // request it leads to.
        QTest::mouseClick(tiles.at(3)->toggle(), Qt::LeftButton);
        QTRY_COMPARE(refreshed.count(), 1);
        // The second read since the log was cleared: one belonged to the update, one to this
        // switch.
        QCOMPARE(d.statusReads(), 2);
        QVERIFY(!tiles.at(3)->toggle()->value());
        QCOMPARE(d.changes().last(), QStringLiteral("PUT /settings"));
        QCOMPARE(d.bodyOf("/settings"), QByteArray(R"({"usb_autoscan":false})"));
        QCOMPARE(d.toast(), QStringLiteral("USB auto-scan off."));
    }

    // The grid's columns at each width where they change, and the lone-tile rule.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        // The columns change at 560, 860 and 1400, and the rows test the last pixel before and the
        // first pixel at each. Twelve tiles divide evenly into 1, 2, 3 or 4 columns, so the
        // lone-tile rule does not interfere.
        QTest::newRow("559") << 559 << 12 << 1;
        QTest::newRow("560") << 560 << 12 << 2;
        QTest::newRow("859") << 859 << 12 << 2;
        QTest::newRow("860") << 860 << 12 << 3;
        QTest::newRow("1399") << 1399 << 12 << 3;
        QTest::newRow("1400") << 1400 << 12 << 4;
        // Four columns would leave one tile alone in the last row (13 = 3 x 4 + 1), so one column
        // is taken away. This happens once: three columns also leave one over (13 = 4 x 3 + 1),
        // yet the answer stays 3. At 860 the same step leads from 3 to 2.
        QTest::newRow("13 tiles at 1400") << 1400 << 13 << 3;
        QTest::newRow("13 tiles at 860") << 860 << 13 << 2;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, columns);
        QCOMPARE(TileGrid::columnsFor(width, count), columns);
        // The grid below is built with twelve tiles, so the rows for thirteen end after the
        // calculation.
        if (count != 12)
            return;
        // A grid of the twelve tiles laid out at that width.
        TileGrid grid;
        TileContent about;
        about.icon = QStringLiteral("usb");
        about.title = QStringLiteral("Tile");
        about.text = QStringLiteral("Text");
        QList<TileContent> contents(12, about);
        grid.setTiles(contents);
        // The height follows from the width, so the grid is asked for it before the resize.
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QCOMPARE(grid.columns(), columns);
        // Measures the widget around the tile, as that is what takes up the width of the column.
        const int tileWidth = grid.tiles().at(0)->parentWidget()->width();
        // The gaps lie between columns, one fewer than there are columns, and the rest is shared
        // equally. One pixel of difference is allowed for rounding when the width does not divide
        // evenly.
        QVERIFY(std::abs(tileWidth - (width - TileGrid::kGap * (columns - 1)) / columns) <= 1);
    }

    // The hero stacks the shield over centred texts below 640 px of content.
    void heroNarrowForm()
    {
        StatusHero hero;
        hero.resize(900, 400);
        hero.show();
        QVERIFY(hero.wide());
        QCOMPARE(hero.guard()->sceneSize(), 210.0);
        QCOMPARE(hero.guard()->sides(), GuardSides::Around);
        // The same hero is made narrower, so the change of form has to come from the resize and
        // not from how it was built.
        hero.resize(600, 600);
        QVERIFY(!hero.wide());
        QCOMPARE(hero.guard()->sceneSize(), 160.0);
        QCOMPARE(hero.guard()->sides(), GuardSides::Both);
    }

    // Tab goes through the blocks in the order they stand, also through buttons the cards made later.
    void tabOrderFollowsBlocks()
    {
        Dash d;
        d.makeWithStatus();
        // The three cards load on their own and stay hidden until they have something to show. A
        // hidden button is passed over in the walk below, so starting too early would test less.
        QTRY_VERIFY(d.page->startupCard()->present() && d.page->advisorCard()->present() &&
                    d.page->weeklyCard()->present());
        // The expected order from top to bottom. The walk compares positions in this list, so a
        // block that moves on the page has to move here too.
        QList<QWidget *> blocks;
        blocks << d.page->permissions() << d.page->startupCard() << d.page->hero() << d.page->banner()
               << d.page->alertCard() << d.page->facts() << d.page->guardsCard() << d.page->weeklyCard()
               << d.page->advisorCard() << d.page->tiles();
        QTRY_VERIFY(!d.page->startupCard()->findChildren<cards::ActionButton *>().isEmpty());
        // Gives the event loop time to put the late buttons into the tab order.
        QTest::qWait(20);
        int last = 0;
        int seen = 0;
        QWidget *w = d.page.get();
        // Qt's focus chain is a ring, so the walk starts at the page and ends when it comes back
        // to it.
        while ((w = w->nextInFocusChain()) != d.page.get()) {
            // The chain also holds widgets that Tab does not stop at and widgets that are hidden;
            // neither says anything about the order.
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(d.page.get()))
                continue;
            // Finds the block that is the widget itself or one of its ancestors. A stop outside
            // the listed blocks is passed over.
            const auto block = std::find_if(blocks.begin(), blocks.end(),
                                            [w](QWidget *b) { return b == w || b->isAncestorOf(w); });
            if (block == blocks.end())
                continue;
            const int index = int(block - blocks.begin());
            // Staying in a block or moving down is allowed, also past a block without stops: after
            // index 2 both 2 and 4 pass, while 1 fails. The widget's accessible name tells which
            // stop was out of order.
            QVERIFY2(index >= last, qPrintable(w->accessibleName()));
            last = index;
            ++seen;
        }
        // The tiles are the last block, and reaching them shows that the walk went down the whole
        // page. The count below guards against a chain with hardly any stops, which would pass the
        // order check without proving much.
        QCOMPARE(last, int(blocks.size()) - 1);
        QVERIFY(seen > 20);
    }

    // The hero's sentence in each situation, first case first.
    void heroSentence_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("fixing");
        // The situation is a key that the test turns into changes to the status. Its words can be
        // combined: "stale realtime" sets the database and real-time protection at once.
        QTest::addColumn<QString>("sentence");
        // While fixing, the sentence tells what is being done and no longer what is wrong. A stale
        // database has its own text because that step takes longest.
        QTest::newRow("fixing a stale database")
            << QString("stale") << true
            << QString("Fixing: getting the newest virus database. This can take a minute.");
        QTest::newRow("fixing switches") << QString("off") << true << QString("Fixing: turning protection back on…");
        QTest::newRow("paused until resumed")
            << QString("paused") << false
            << QString("Real-time protection, the ransomware shield, USB scanning and web blocking are off. They stay "
                       "off until you resume them.");
        QTest::newRow("remote session")
            << QString("remote") << false
            << QString("AnyDesk is letting someone control this Mac right now. If a caller asked you to install it, it "
                       "is a scam: end the session.");
        QTest::newRow("one threat") << QString("threat") << false
                                    << QString("Vantel found 1 threat that needs your decision. Open Threats to see "
                                               "each one and fix them.");
        QTest::newRow("attention") << QString("stale realtime") << false
                                   << QString("Real-time protection is off. The virus database is out of date.");
        QTest::newRow("off") << QString("off") << false
                             << QString("Real-time protection and the ransomware shield are both switched off.");
    }
    void heroSentence()
    {
        QFETCH(QString, situation);
        QFETCH(bool, fixing);
        QFETCH(QString, sentence);
        testing::EngineFixture f;
        standin::Engine &e = *f.engine;
        calm(e);
        if (situation.contains("stale"))
            e.status().insert("database_stale", true);
        // "off" is compared as a whole and switches off both guards, here and in the next test of
        // the situation.
        if (situation.contains("realtime") || situation == "off")
            setPart(e, "realtime", "running", false);
        if (situation == "off")
            setPart(e, "ransomware_shield", "running", false);
        if (situation == "paused")
            setPart(e, "pause", "paused", true);
        if (situation == "remote")
            setPart(e, "remote_access", "tools",
                    QJsonArray{QJsonObject{{"pid", 4410}, {"name", "AnyDesk"}, {"peers", QJsonArray{"203.0.113.9"}}}});
        if (situation == "threat")
            e.status().insert("threats_open", 1);
        HeroInputs in;
        // The document is read directly, with no request and no page: the sentence depends only on
        // the inputs gathered here.
        in.status = EngineStatus::fromJson(e.status());
        // The state is worked out from the same status, so the two inputs cannot contradict each
        // other.
        in.state = protection::of(in.status);
        in.fixing = fixing;
        QCOMPARE(StatusHero::detail(in), sentence);
    }

    void texts()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Text that is not a date is given back unchanged, so the user still sees what the engine
        // sent.
        QCOMPARE(dashboard::shortTime(QStringLiteral("soon"), now), QStringLiteral("soon"));
        QVERIFY(dashboard::shortTime(now.toString(Qt::ISODate), now).startsWith(QStringLiteral("today ")));
        // A fixed day in a year other than the present one, so that it can never be today. 2021
        // takes over when the clock says 2020. The expected text puts the day before the month: 5
        // March at 15:07 becomes "5/3 3:07 PM".
        const QDateTime march(QDate(now.date().year() == 2020 ? 2021 : 2020, 3, 5), QTime(15, 7));
        QCOMPARE(dashboard::shortTime(march.toString(Qt::ISODate), now), QStringLiteral("5/3 3:07 PM"));
        QCOMPARE(groupedDigits(1000), QStringLiteral("1,000"));
        // Three digits are the most that go without a comma; 1000 is the first number to get one.
        QCOMPARE(groupedDigits(999), QStringLiteral("999"));
        QCOMPARE(groupedDigits(8421337), QStringLiteral("8,421,337"));
        // The unit is chosen before rounding. One byte short of a megabyte is still counted in KB,
        // 1048575 / 1024 = 1023.999, which rounds to 1024. The next line shows the same at the
        // edge of a gigabyte, and from exactly 2^30 bytes the text is in GB with one decimal.
        QCOMPARE(dashboard::sizeText(1048575), QStringLiteral("1024 KB"));
        QCOMPARE(dashboard::sizeText(1073741823), QStringLiteral("1024 MB"));
        QCOMPARE(dashboard::sizeText(1073741824), QStringLiteral("1.0 GB"));
    }

    // The facts strip's last scan: grouped file count, one threat in the singular.
    void lastScanFact_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("threats");
        QTest::addColumn<QString>("second");
        // No threats gives the word "clean" and not "0 threats". The three rows cover none, one
        // and several, and file counts with no comma, one and two.
        QTest::newRow("clean") << 14400 << 0 << QStringLiteral("14,400 files, clean");
        QTest::newRow("one") << 999 << 1 << QStringLiteral("999 files, 1 threat");
        QTest::newRow("several") << 1234567 << 3 << QStringLiteral("1,234,567 files, 3 threats");
    }
    void lastScanFact()
    {
        QFETCH(int, files);
        QFETCH(int, threats);
        QFETCH(QString, second);
        testing::EngineFixture f;
        QJsonObject last = f.engine->status().value("last_scan").toObject();
        last.insert("files_scanned", files);
        last.insert("threats_found", threats);
        f.engine->status().insert("last_scan", last);
        const EngineStatus status = EngineStatus::fromJson(f.engine->status());
        // value(0) gives an empty fact when the list has none, so a missing entry shows as a
        // failed comparison and not as a crash.
        QCOMPARE(FactsStrip::factsOf(status).value(0).second, second);
    }
};

QTEST_MAIN(TestDashboardPage)
#include "tst_dashboard_page.moc"
