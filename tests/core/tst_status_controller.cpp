// The status controller against the stand-in engine over loopback: polling, change detection, errors, the
// engine restarts and the watchdog.

#include "core/engine/status_controller.h"
#include "core/animation_wake.h"
#include "test_support.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

using namespace vantel;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(vantel::ProtectionState)

namespace {

// Lets the test decide when a start that the controller waits for ends.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool opened = false;
    void open()
    {
        // The flag is set before the signal goes out, so a waitFor() that begins later returns at
        // once and does not wait for a signal that has passed.
        opened = true;
        emit opens();
    }
signals:
    void opens();
};

QCoro::Task<bool> waitFor(Gate *gate)
{
    if (!gate->opened)
        co_await qCoro(gate, &Gate::opens);
    co_return true;
}

// A calm document: both guards on, nothing waiting, the database fresh.
QJsonObject calmStatus()
{
    return QJsonObject{
        {"version", "4.2.0"},
        {"signatures", 8421337},
        {"yara_enabled", true},
        {"realtime", QJsonObject{{"running", true}, {"paths", QJsonArray{"~/Downloads"}}}},
        {"ransomware_shield", QJsonObject{{"running", true}}},
        {"quarantine_count", 0},
        {"threats_open", 0},
        {"database_stale", false},
    };
}

QCoro::Task<bool> startedAlready()
{
    co_return true;
}

// A real client whose status request gives up sooner, so that a time-out needs no long wait.
class QuickClient : public EngineClient
{
public:
    using EngineClient::EngineClient;
    // Calls map() directly so that the limit can be given: 100 ms, against the 400 ms delay that
    // timeOutAloneRestartsNothing() puts on the answer.
    QCoro::Task<QJsonObject> quickStatus() { return map(QByteArrayLiteral("GET"), QStringLiteral("/status"), std::nullopt, 100ms); }
};

} // namespace

class StatusControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::EngineFixture> f;
    std::unique_ptr<StatusController> c;
    QList<Ms> m_starts; // the fake clock's time at every start the controller asked for after boot
    Ms m_now{0};
    int m_starterCalls = 0;

    int statusRequests() const { return f->engine->count("GET", QStringLiteral("/status")); }
    int healthProbes() const { return f->engine->count("GET", QStringLiteral("/health")); }

    // The defaults poll quickly and put the watchdog an hour away, so probes stay out of tests
    // that don't ask for them. A test that passes a poll of 1h has the status requests in its own
    // hands after boot: only its calls of refresh() send more. The 30s is the least time between
    // two restarts, measured on the fake clock.
    void makeController(Ms poll = 20ms, Ms watchdog = 1h)
    {
        c = std::make_unique<StatusController>(f->client.get());
        c->setIntervals(poll, watchdog, 30s);
        c->setClock([this] { return m_now; });
        c->setEngineStarter([this] {
            // The first start is the one of boot; the others are restarts.
            if (m_starterCalls++ > 0)
                m_starts << m_now;
            return startedAlready();
        });
    }

    void boot() { testing::await(c->boot()); }

    // Waits until the controller has handled one more failed poll (every failure notifies).
    void waitForFailedPolls(QSignalSpy &spy, int polls)
    {
        // The target counts from the present total, so failures recorded earlier do not satisfy
        // the wait.
        const int target = spy.count() + polls;
        QTRY_VERIFY(spy.count() >= target);
    }

private slots:
    void init()
    {
        f = std::make_unique<testing::EngineFixture>();
        m_starts.clear();
        m_now = 0ms;
        m_starterCalls = 0;
        f->engine->status() = calmStatus();
    }
    void cleanup()
    {
        // The controller goes first because it was built on a raw pointer to the client that the
        // fixture owns.
        c.reset();
        f.reset();
    }

    void identicalDocumentsNotifyOnceAndAChangeWithinOnePoll()
    {
        makeController();
        // Both spies must exist before boot(), or the notices sent during boot would be missed and
        // the counts below would be too low.
        QSignalSpy changed(c.get(), &StatusController::changed);
        QSignalSpy woken(&animationWake(), &AnimationWake::changed);
        QCOMPARE(c->state(), ProtectionState::Checking);
        boot();
        QCOMPARE(changed.count(), 2); // boot, then the first document
        QCOMPARE(woken.count(), 1);
        QVERIFY(!c->booting());
        QCOMPARE(c->state(), ProtectionState::Protected);

        // The same document again and again: nothing to tell.
        const int before = statusRequests();
        // The engine counts a request when it arrives, so the third may still be unanswered here.
        // At least two repeated documents have been handled by then, which is enough to show that
        // they caused no notice.
        QTRY_VERIFY(statusRequests() >= before + 3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(woken.count(), 1);

        // A new count is told by the very next poll.
        f->engine->status()["threats_open"] = 1;
        const int atChange = statusRequests();
        int requestsAtNotice = -1;
        // Notes the request count at the moment of the notice. Read after the wait below, the
        // count could already include a later poll. The -1 it starts from matches no real count.
        connect(c.get(), &StatusController::changed, this, [&] { requestsAtNotice = statusRequests(); });
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(requestsAtNotice, atChange + 1);
        QCOMPARE(c->status()->threatsOpen(), 1);
        QCOMPARE(c->state(), ProtectionState::Threat);
        QCOMPARE(woken.count(), 2);
    }

    void errorsShowUntilTheNextGoodAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The engine's own detail becomes the message, with the HTTP status behind it in brackets.
        // The next row has status 200 but a body without the needed fields, so it gets a fixed
        // sentence and no number.
        QTest::newRow("engine error") << 503 << QByteArray(R"({"detail":"Busy updating"})")
                                      << "Busy updating (503)";
        QTest::newRow("document it cannot read") << 200 << QByteArray(R"({"version":"4.2.0"})")
                                                 << "Vantel couldn't understand the engine's answer. Restart Vantel and try again.";
    }
    void errorsShowUntilTheNextGoodAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        makeController(1h);
        QSignalSpy changed(c.get(), &StatusController::changed);
        boot();
        // A copy, because status() is empty while the error lasts and the value is needed again
        // afterwards.
        const EngineStatus first = *c->status();

        standin::Reply bad;
        bad.status = status;
        bad.body = body;
        f->engine->setHook("GET", QStringLiteral("/status"), standin::Hook{0, bad, 1});
        testing::await(c->refresh());
        QCOMPARE(c->error(), std::optional(error));
        QVERIFY(!c->status());
        QCOMPARE(c->state(), ProtectionState::Off);
        QCOMPARE(changed.count(), 3);

        // The same document as before the error is taken again.
        testing::await(c->refresh());
        QCOMPARE(c->error(), std::nullopt);
        QCOMPARE(*c->status(), first);
        // Boot gave two notices, the error the third and the recovery the fourth. An equal
        // document is passed over in silence only when no error came in between; otherwise the
        // error would stay on show.
        QCOMPARE(changed.count(), 4);
        QVERIFY(m_starts.isEmpty()); // only an engine that is down is started again
    }

    void timeOutAloneRestartsNothing()
    {
        QuickClient quick(f->url());
        makeController(1h);
        c->setStatusSource([&quick] { return quick.quickStatus(); });
        boot();
        // Set after boot, so that the first read succeeds and the time-out is the sole failure in
        // this test.
        f->engine->setHook("GET", QStringLiteral("/status"), standin::Hook{400, std::nullopt, 1});
        testing::await(c->refresh());
        QCOMPARE(c->error(), std::optional(QStringLiteral("The Vantel engine took too long to answer.")));
        QVERIFY(m_starts.isEmpty());
    }

    void engineDownThenBack()
    {
        makeController();
        // The client keeps the address it was made with, so the engine has to come back on the
        // same port. It is read before goDown(), while the engine still listens.
        const quint16 port = f->engine->port();
        f->engine->goDown();
        boot();
        QVERIFY(!c->booting());
        QCOMPARE(c->error(), std::optional(QStringLiteral("The Vantel engine is not running.")));
        QCOMPARE(c->state(), ProtectionState::Off);

        QCOMPARE(f->engine->start(port), port);
        QTRY_COMPARE(c->state(), ProtectionState::Protected);
        QCOMPARE(c->error(), std::nullopt);
    }

    void restartsAreSpacedThirtySecondsApart()
    {
        makeController();
        QSignalSpy changed(c.get(), &StatusController::changed);
        f->engine->goDown();
        boot();
        // The start made by boot itself is not recorded. This entry is the restart that the first
        // failed status read asked for, with the fake clock still at 0.
        QCOMPARE(m_starts, QList<Ms>{0ms});

        waitForFailedPolls(changed, 3);
        // One millisecond short of the 30 s spacing: polls go on failing, but no second restart
        // may follow.
        m_now = 29999ms;
        waitForFailedPolls(changed, 2);
        QCOMPARE(m_starts.size(), 1);

        // Two minutes of an engine that stays down, polled every 5 s of the fake clock.
        for (m_now = 30s; m_now <= 150s; m_now += 5s)
            waitForFailedPolls(changed, 1);
        QCOMPARE(m_starts, (QList<Ms>{0ms, 30s, 60s, 90s, 120s, 150s}));
    }

    void unexpectedFirstFailureStillStartsThePoll()
    {
        makeController();
        int calls = 0;
        EngineClient *client = f->client.get();
        // The lambda has no co_await or co_return, so it is a plain function and the exception
        // leaves the call itself, not a task. Boot passes it on to its caller, yet the poll must
        // have been set going, since the second call is what brings the state to Protected.
        c->setStatusSource([&calls, client]() -> QCoro::Task<QJsonObject> {
            if (calls++ == 0)
                throw std::runtime_error("out of memory");
            return client->statusJson();
        });
        bool thrown = false;
        try {
            testing::await(c->boot());
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QTRY_COMPARE(c->state(), ProtectionState::Protected);
    }

    void olderAnswerNeverOverwritesANewerOne()
    {
        makeController(1h);
        QSignalSpy changed(c.get(), &StatusController::changed);
        f->engine->setHook("GET", QStringLiteral("/status"), standin::Hook{300, std::nullopt, 1});
        bool slowDone = false;
        // The pointers are parameters and not captures because the lambda object is gone after
        // this statement. Parameters are copied into the coroutine's frame and live as long as it
        // does.
        auto slow = [](StatusController *sc, bool *done) -> QCoro::Task<> {
            co_await sc->refresh();
            *done = true;
        }(c.get(), &slowDone);
        QTRY_COMPARE(statusRequests(), 1); // answered from the document as it stands now, 300 ms late

        f->engine->status()["threats_open"] = 2;
        testing::await(c->refresh());
        QCOMPARE(c->status()->threatsOpen(), 2);
        QTRY_VERIFY(slowDone);
        QCOMPARE(c->status()->threatsOpen(), 2);
        // boot() is not called here, so the single notice is that of the newer answer; the late
        // one was dropped without a notice.
        QCOMPARE(changed.count(), 1);
    }

    void slowEngineGetsOnePollAtATime()
    {
        makeController(10ms);
        boot();
        f->engine->setHook("GET", QStringLiteral("/status"), standin::Hook{600, std::nullopt, -1});
        const int before = statusRequests();
        QTRY_COMPARE(statusRequests(), before + 1);
        // At a poll of 10 ms, about 25 more requests would fit into this wait if a poll did not
        // wait for the one before it. The answer takes 600 ms, so it is still outstanding at the
        // end.
        QTest::qWait(250);
        QCOMPARE(statusRequests(), before + 1);
        f->engine->clearHooks();
        QTRY_VERIFY(statusRequests() >= before + 3);
    }

    void watchdogProbesOnlyWhileBootingOrFailing()
    {
        makeController(20ms, 10ms);
        Gate gate;
        // Replaces the starter from makeController(), so boot() hangs until the gate opens. The
        // task runs as far as its first wait as soon as it is called, which is why booting() is
        // true right below.
        c->setEngineStarter([&gate] { return waitFor(&gate); });
        bool booted = false;
        auto booting = [](StatusController *sc, bool *done) -> QCoro::Task<> {
            co_await sc->boot();
            *done = true;
        }(c.get(), &booted);
        QVERIFY(c->booting());
        QTRY_VERIFY(healthProbes() >= 2);

        gate.open();
        QTRY_VERIFY(booted);
        QCOMPARE(c->state(), ProtectionState::Protected);
        // Let a probe that was under way settle, then none while all is well.
        int polls = statusRequests();
        QTRY_VERIFY(statusRequests() >= polls + 2);
        const int probes = healthProbes();
        polls = statusRequests();
        // Five polls of 20 ms take about 100 ms, time for some ten probes at 10 ms if the watchdog
        // were still at work.
        QTRY_VERIFY(statusRequests() >= polls + 5);
        QCOMPARE(healthProbes(), probes);

        // An error brings the probes back.
        f->engine->setHook("GET", QStringLiteral("/status"), standin::Hook{0, standin::Reply::error(500, "Broken"), -1});
        QTRY_VERIFY(c->error().has_value());
        QTRY_VERIFY(healthProbes() >= probes + 2);
    }

    void missedProbesCountAgainAfterEighteen()
    {
        makeController(1h, 5ms);
        const quint16 port = f->engine->port();
        f->engine->goDown();
        boot();
        QVERIFY(c->error().has_value());
        // The count climbs towards 18 and then starts again from nothing.
        QTRY_VERIFY(c->missedProbes() >= 12);
        // The wait looks at the count from time to time and could miss an exact value, so the test
        // uses ranges: at least 12 on the way up, then below 6 after the wrap.
        QTRY_VERIFY(c->missedProbes() < 6);
        QVERIFY(c->error().has_value());

        QCOMPARE(f->engine->start(port), port);
        QTRY_COMPARE(c->missedProbes(), 0);
        // The next poll is an hour away, so the test reads the status itself to clear the error.
        testing::await(c->refresh());
        QCOMPARE(c->error(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(StatusControllerTest)
#include "tst_status_controller.moc"
