/*
 * Checks how the shared FrameClock and the FrameTicker create, pause and drop their timers, and
 * what one tick does when a callback changes the registrations under it. Clock entries are keyed
 * by an address: a test adds with a key, drives the clock by hand through tickNow() and removes
 * the same key at the end. Both clocks are process-wide, so cleanup() runs after each test to
 * unmute them and to catch an entry left behind.
 */
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/paced_loop.h"

#include <QTest>

using namespace vantel;

class TestFrameClock : public QObject
{
    Q_OBJECT

    // The clock's timers: exactly one while something is registered, none otherwise.
    static int clockTimers()
    {
        const QTimer *timer = FrameClock::timer();
        if (!timer)
            return 0;
        int count = 0;
        for (const QTimer *t : timer->parent()->findChildren<QTimer *>())
            count += t->interval() == FrameClock::kIntervalMs ? 1 : 0;
        return count;
    }

private slots:
    void cleanup()
    {
        // Unmute before the check: a failing QCOMPARE returns at once, and a mute left on would
        // stop the timers of later tests.
        FrameTicker::instance().setMuted(false);
        QCOMPARE(FrameClock::count(), 0);
    }

    void oneTimerWhilePacedLoopsRun()
    {
        QCOMPARE(clockTimers(), 0);
        PacedLoop first([] { return 1000; }, [](double) {});
        PacedLoop second([] { return 2000; }, [](double) {});
        first.run(true);
        QCOMPARE(clockTimers(), 1);
        QCOMPARE(FrameClock::timer()->interval(), 83);
        QVERIFY(FrameClock::timer()->isActive());
        second.run(true);
        const QTimer *shared = FrameClock::timer();
        QCOMPARE(clockTimers(), 1);
        first.stop();
        QCOMPARE(FrameClock::timer(), shared); // the other loop still runs on it
        second.stop();
        QCOMPARE(clockTimers(), 0);
        QVERIFY(!FrameClock::timer());
        first.run(true);
        QCOMPARE(clockTimers(), 1);
        first.stop();
    }

    void theSameCallbackTwiceIsOneEntry()
    {
        int calls = 0;
        FrameClock::add(this, [&] { ++calls; });
        // The first callback wins. Were it replaced, calls would be 100 after one tick; were both
        // kept, 101.
        FrameClock::add(this, [&] { calls += 100; });
        QCOMPARE(FrameClock::count(), 1);
        FrameClock::tickNow();
        QCOMPARE(calls, 1);
        FrameClock::remove(this);
        QCOMPARE(FrameClock::count(), 0);
        QVERIFY(!FrameClock::timer());
    }

    void aCallbackRemovedDuringATickIsNotCalled()
    {
        int a = 0, b = 0, c = 0;
        int keyA = 0, keyB = 0, keyC = 0;
        QStringList order;
        FrameClock::add(&keyA, [&] {
            ++a;
            order << "a";
            FrameClock::remove(&keyB);
            // On the second tick keyC is already registered, so this add changes nothing and c
            // still runs once.
            FrameClock::add(&keyC, [&] { ++c; order << "c"; });
        });
        FrameClock::add(&keyB, [&] { ++b; order << "b"; });
        FrameClock::tickNow();
        QCOMPARE(order, QStringList{"a"}); // b was removed and c added during the tick
        FrameClock::tickNow();
        QCOMPARE(order, (QStringList{"a", "a", "c"}));
        QCOMPARE(b, 0);
        FrameClock::remove(&keyA);
        FrameClock::remove(&keyC);
    }

    void removedAndAddedAgainDuringATickWaitsForTheNextTick()
    {
        int keyA = 0, keyB = 0;
        QStringList order;
        FrameClock::add(&keyA, [&] {
            order << "a";
            if (order.size() > 1)
                return;
            // Done on the first tick only. Repeated on every tick, it would put b2 off each time
            // and b2 would never run.
            FrameClock::remove(&keyB);
            FrameClock::add(&keyB, [&] { order << "b2"; });
        });
        FrameClock::add(&keyB, [&] { order << "b1"; });
        FrameClock::tickNow();
        QCOMPARE(order, QStringList{"a"});
        FrameClock::tickNow();
        QCOMPARE(order, (QStringList{"a", "a", "b2"}));
        FrameClock::remove(&keyA);
        FrameClock::remove(&keyB);
    }

    void mutedAnimationsStandStill()
    {
        int key = 0;
        FrameClock::add(&key, [] {});
        const int id = FrameTicker::instance().add([](qint64) {});
        QVERIFY(FrameClock::timer()->isActive());
        QVERIFY(FrameTicker::instance().isTicking());
        // One mute pauses both clocks but keeps their entries, so unmuting starts the timers again
        // without a new add().
        FrameTicker::instance().setMuted(true);
        QVERIFY(!FrameClock::timer()->isActive());
        QVERIFY(!FrameTicker::instance().isTicking());
        FrameTicker::instance().setMuted(false);
        QVERIFY(FrameClock::timer()->isActive());
        QVERIFY(FrameTicker::instance().isTicking());
        FrameClock::remove(&key);
        FrameTicker::instance().remove(id);
        QVERIFY(!FrameTicker::instance().timer());
    }

    void theFrameTickerCallsWithTimeSinceItsStart()
    {
        QList<qint64> seen;
        int id = 0;
        id = FrameTicker::instance().add([&](qint64 elapsed) {
            seen << elapsed;
            // id is captured by reference because add() returns it only after the lambda is built;
            // by the third call it holds the real value. Removing itself from inside its own call
            // must work too.
            if (seen.size() == 3)
                FrameTicker::instance().remove(id);
        });
        QTRY_COMPARE(seen.size(), 3);
        QVERIFY(seen[0] <= seen[1] && seen[1] <= seen[2]);
        QVERIFY(!FrameTicker::instance().timer());
    }
};

QTEST_MAIN(TestFrameClock)
#include "tst_frame_clock.moc"
