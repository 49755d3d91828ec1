// The progress dialog against stand-in jobs: plain tasks that end on a hand-driven clock, so the row timer, the
// done delay and the jobs all run on one clock the test moves forward.

#include "core/activity_monitor.h"
#include "core/crash_log.h"
#include "core/engine/engine_exception.h"
#include "kit/scenes/mongoose_flight.h"
#include "kit/widgets/rocket_progress.h"
#include "test_support.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <coroutine>
#include <map>
#include <stdexcept>

using namespace vantel;
using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

namespace {

// A clock moved by hand: sleepers wake, in time order, when the test advances past their time.
class ManualClock
{
public:
    // The coroutine body starts running at the call, so the wake time counts from the clock's time
    // at that moment: a 500 ms sleep begun at 200 is due at 700.
    QCoro::Task<> sleep(Ms wait) { co_await Wake{this, m_now + wait.count()}; }

    // Moves time forward in hops, one per due sleeper, and sets the clock to the sleeper's own
    // time before resuming it. A follow-up sleep therefore counts from the exact due time: a
    // coroutine woken at 900 that sleeps 900 ms more is due at 1800, and a single advanceTo(2000)
    // runs both.
    void advanceTo(qint64 t)
    {
        // begin() is read afresh in each round because a resumed coroutine may add sleepers that
        // are themselves due before t.
        while (!m_sleepers.empty() && m_sleepers.begin()->first <= t) {
            const auto first = m_sleepers.begin();
            m_now = first->first;
            // The handle is copied and the entry erased before the resume: the coroutine may
            // change the map while it runs, and an entry left behind would be resumed a second
            // time.
            const std::coroutine_handle<> sleeper = first->second;
            m_sleepers.erase(first);
            sleeper.resume();
        }
        // The maximum keeps the clock from running backwards when t lies before the current time.
        m_now = std::max(m_now, t);
    }
    qint64 now() const { return m_now; }

    // Replaces the sleep function and leaves the other timings at their defaults, so the tests
    // check the dialog's own durations. The lambda holds `this`, so the clock must live as long as
    // something may still sleep on it.
    RocketTimings timings()
    {
        RocketTimings t;
        t.sleep = [this](Ms wait) { return sleep(wait); };
        return t;
    }

private:
    // The awaiter behind sleep(): it parks the suspended coroutine in the map under its absolute
    // wake time.
    struct Wake
    {
        ManualClock *clock;
        qint64 at;
        // Even a wait of 0 ms suspends, so a sleeper goes on only from inside advanceTo().
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { clock->m_sleepers.emplace(at, h); }
        void await_resume() const noexcept {}
    };
    // Several coroutines can be due at the same millisecond, hence a multimap. Equal keys keep
    // their insertion order, so the one that went to sleep first wakes first.
    std::multimap<qint64, std::coroutine_handle<>> m_sleepers;
    qint64 m_now = 0;
};

// The two failures differ in exception type, the engine's own and a plain standard one; the dialog
// has to show the message of either.
enum class Ending { Succeeds, EngineFails, OtherFails };

// A stand-in for an engine job: ends after `after` on the clock.
QCoro::Task<int> standInJob(ManualClock &clock, Ms after, Ending ending)
{
    // Sleeping first puts the ending inside advanceTo(), at exactly `after` if the job starts at
    // 0. The clock is held by reference across this suspension and must outlive the job.
    co_await clock.sleep(after);
    if (ending == Ending::EngineFails)
        throw EngineException(QStringLiteral("The engine couldn't remove these files."), 500);
    if (ending == Ending::OtherFails)
        throw std::runtime_error("disk is read-only");
    co_return 42;
}

// The index is part of both texts, so a check on a row's text also proves that it is the right
// row.
QList<RocketStep> stepsOf(int n)
{
    QList<RocketStep> steps;
    for (int i = 0; i < n; ++i)
        steps << RocketStep{QStringLiteral("Step %1…").arg(i), QStringLiteral("Step %1 done").arg(i)};
    return steps;
}

// Running includes the time after the job has ended while the dialog still holds the outcome back.
enum class Shows { Running, Done, Failed };

// What the dialog must show at one absolute clock time. `current` is also the number of finished
// rows, so it equals the step count in the done state: 3 of 3 at 2300 ms.
struct Checkpoint
{
    qint64 at;
    int current;
    Shows shows;
};

// The lambdas made in open() hold `this`, so a Scenario has to stay where it was built while its
// job, dialog or cancel may still run.
struct Scenario
{
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    ManualClock clock;
    int cancels = 0;
    Ms cancelTakes = 300ms;
    std::optional<QCoro::Task<std::optional<int>>> pending;

    // Opens the dialog and waits for it to start. That wait runs on the real event loop while the
    // manual clock stays at 0, which is why the times in the tests count from 0. Returns null if
    // there is no dialog or it hasn't started within two seconds.
    RocketProgressDialog *open(int steps, Ms jobTakes, Ending ending, bool cancelFails = false)
    {
        host->resize(800, 600);
        host->show();
        // The task is kept because the caller's result arrives only once the dialog has closed;
        // result() collects it.
        pending.emplace(showRocketProgress(
            host.get(), QStringLiteral("Cleaning your Mac"), stepsOf(steps),
            [this, jobTakes, ending] { return standInJob(clock, jobTakes, ending); },
            [](const int &freed) { return QStringLiteral("%1 files removed").arg(freed); },
            [this, cancelFails]() -> QCoro::Task<> { return cancel(cancelFails); }, clock.timings()));
        auto *dialog = host->findChild<RocketProgressDialog *>();
        if (dialog && !QTest::qWaitFor([dialog] { return dialog->hasStarted(); }, 2000))
            return nullptr;
        return dialog;
    }

    // The count goes up before the sleep, so a test can read it right after the click. The failure
    // is thrown when the wait is over: with 300 ms, a press at 1000 ends at 1300 either way.
    QCoro::Task<> cancel(bool fails)
    {
        ++cancels;
        co_await clock.sleep(cancelTakes);
        if (fails)
            throw EngineException(QStringLiteral("The engine is busy."));
    }

    // Moves the task out, so call it once per open().
    std::optional<int> result() { return testing::await(std::move(*pending)); }
};

// A log that can't be opened reads as empty, which fails the tests that expect an entry and
// satisfies the one that expects none.
QString logText()
{
    QFile file(CrashLog::logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestRocketProgress : public QObject
{
    Q_OBJECT

private:
    testing::DataHome m_home;

private slots:
    void initTestCase() { CrashLog::forgetLast(); }

    // The expected times follow from three rules: a new row starts every 900 ms, success shows 500
    // ms after both the job has ended and the last row has started, and failure shows without that
    // delay but waits for the last row to start.
    void rowsAdvanceByTime_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("jobMs");
        QTest::addColumn<int>("ending");
        QTest::addColumn<QList<Checkpoint>>("checkpoints");
        QTest::addColumn<QString>("error");

        // With no rows, the job's end alone counts: 200 + 500 = 700.
        QTest::newRow("no steps") << 0 << 200 << int(Ending::Succeeds)
                                  << QList<Checkpoint>{{0, 0, Shows::Running}, {699, 0, Shows::Running},
                                                       {700, 0, Shows::Done}}
                                  << QString();
        QTest::newRow("one step") << 1 << 1000 << int(Ending::Succeeds)
                                  << QList<Checkpoint>{{0, 0, Shows::Running}, {1499, 0, Shows::Running},
                                                       {1500, 1, Shows::Done}}
                                  << QString();
        // The last of three rows starts at 2 × 900 = 1800, long after the job's end at 200, so the
        // done state comes at 1800 + 500 = 2300.
        QTest::newRow("three steps, quick job")
            << 3 << 200 << int(Ending::Succeeds)
            << QList<Checkpoint>{{0, 0, Shows::Running},    {899, 0, Shows::Running},  {900, 1, Shows::Running},
                                 {1799, 1, Shows::Running}, {1800, 2, Shows::Running}, {2299, 2, Shows::Running},
                                 {2300, 3, Shows::Done}}
            << QString();
        // Here the job is the later one: 3000 + 500 = 3500, with the second row running since 900.
        QTest::newRow("two steps, slow job")
            << 2 << 3000 << int(Ending::Succeeds)
            << QList<Checkpoint>{{900, 1, Shows::Running}, {3499, 1, Shows::Running}, {3500, 2, Shows::Done}}
            << QString();
        // The failure at 500 is held back until the fourth row starts at 3 × 900 = 2700.
        QTest::newRow("four steps, engine failure at 0.5 s")
            << 4 << 500 << int(Ending::EngineFails)
            << QList<Checkpoint>{{500, 0, Shows::Running},  {900, 1, Shows::Running}, {2699, 2, Shows::Running},
                                 {2700, 3, Shows::Failed}}
            << QStringLiteral("The engine couldn't remove these files.");
        // The second and last row started at 900, so the failure shows at once, at 1200.
        QTest::newRow("other failure after the last row started")
            << 2 << 1200 << int(Ending::OtherFails)
            << QList<Checkpoint>{{1199, 1, Shows::Running}, {1200, 1, Shows::Failed}}
            << QStringLiteral("disk is read-only");
    }

    void rowsAdvanceByTime()
    {
        QFETCH(int, steps);
        QFETCH(int, jobMs);
        QFETCH(int, ending);
        QFETCH(QList<Checkpoint>, checkpoints);
        QFETCH(QString, error);

        // The monitor is shared by the whole process, so counts are compared with the value found
        // at the start.
        const int activity = ActivityMonitor::instance().count();
        Scenario s;
        RocketProgressDialog *dialog = s.open(steps, Ms(jobMs), Ending(ending));
        QVERIFY(dialog);
        QCOMPARE(ActivityMonitor::instance().count(), activity + 1);

        for (const Checkpoint &c : checkpoints) {
            s.clock.advanceTo(c.at);
            const QString where = QStringLiteral("at %1 ms").arg(c.at);
            QVERIFY2(dialog->current() == c.current, qPrintable(where));
            QVERIFY2(dialog->isDone() == (c.shows == Shows::Done), qPrintable(where));
            QVERIFY2(dialog->error().has_value() == (c.shows == Shows::Failed), qPrintable(where));
            switch (c.shows) {
            case Shows::Running:
                QCOMPARE(dialog->heading(), QStringLiteral("Cleaning your Mac"));
                QCOMPARE(dialog->button()->text(), QStringLiteral("Cancel"));
                // With no steps, `current` is 0 and there is no row 0 to ask for.
                if (c.current < steps) {
                    QCOMPARE(dialog->row(c.current).mark, RocketProgressDialog::Mark::Running);
                    QCOMPARE(dialog->row(c.current).weight, 600);
                }
                break;
            case Shows::Done:
                QCOMPARE(dialog->heading(), QStringLiteral("All done"));
                QCOMPARE(dialog->summaryText(), QStringLiteral("42 files removed"));
                QCOMPARE(dialog->button()->text(), QStringLiteral("Done"));
                QVERIFY(dialog->scene()->done()); // the scene lands
                break;
            case Shows::Failed:
                QCOMPARE(dialog->heading(), QStringLiteral("Something went wrong"));
                QCOMPARE(*dialog->error(), error);
                QCOMPARE(dialog->summaryText(), QString());
                QCOMPARE(dialog->button()->text(), QStringLiteral("Done"));
                QVERIFY(!dialog->scene()->done()); // the scene keeps flying
                break;
            }
            // Rows before `current` are finished and rows after it wait. In the done state
            // `current` equals `steps`, so the first branch covers the whole list.
            for (int i = 0; i < steps; ++i) {
                const RocketProgressDialog::Row row = dialog->row(i);
                if (i < c.current) {
                    QCOMPARE(row.mark, RocketProgressDialog::Mark::Finished);
                    QCOMPARE(row.text, QStringLiteral("Step %1 done").arg(i));
                    QCOMPARE(row.opacity, 1.0);
                } else if (i > c.current) {
                    QCOMPARE(row.mark, RocketProgressDialog::Mark::Waiting);
                    QCOMPARE(row.text, QStringLiteral("Step %1…").arg(i));
                    QCOMPARE(row.opacity, 0.35);
                } else if (c.shows == Shows::Failed) {
                    // The row that was running when the job failed: an empty circle at full strength.
                    QCOMPARE(row.mark, RocketProgressDialog::Mark::Waiting);
                    QCOMPARE(row.opacity, 1.0);
                }
            }
        }
        // The job has ended by the last checkpoint, so it is no longer counted although the dialog
        // is still open.
        QCOMPARE(ActivityMonitor::instance().count(), activity);

        // The outcome reaches the caller only after this press; a failure arrives as an empty
        // result.
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        const std::optional<int> result = s.result();
        if (error.isEmpty())
            QCOMPARE(result, std::optional<int>(42));
        else
            QCOMPARE(result, std::optional<int>());
    }

    void cancelClosesWithNothingAndTheJobRunsOn()
    {
        CrashLog::forgetLast();
        const int activity = ActivityMonitor::instance().count();
        Scenario s;
        RocketProgressDialog *dialog = s.open(3, 5000ms, Ending::EngineFails);
        QVERIFY(dialog);
        // Closing and deletion are separate steps: isClosed() is still asked on the dialog below,
        // and this pointer shows later that it has been deleted.
        QPointer<RocketProgressDialog> watched(dialog);
        s.clock.advanceTo(1000);

        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(dialog->button()->text(), QStringLiteral("Cancelling…"));
        QVERIFY(!dialog->button()->isEnabled());
        QTest::mouseClick(dialog->button(), Qt::LeftButton); // a second press does nothing
        QCOMPARE(s.cancels, 1);
        QVERIFY(dialog->isVisible());

        // Rows go on while the engine is being asked to stop.
        s.clock.advanceTo(1299);
        QCOMPARE(dialog->current(), 1);
        QVERIFY(dialog->isVisible());
        // The cancel pressed at 1000 takes 300 ms.
        s.clock.advanceTo(1300);
        QVERIFY(dialog->isClosed());
        QCOMPARE(s.result(), std::optional<int>());

        // The job is still counted until the engine ends it; its late failure changes nothing on screen but is
        // written to the error log.
        QCOMPARE(ActivityMonitor::instance().count(), activity + 1);
        // Past the job's own end at 5000.
        s.clock.advanceTo(6000);
        QCOMPARE(ActivityMonitor::instance().count(), activity);
        QVERIFY2(logText().contains(QStringLiteral("progress dialog: The engine couldn't remove these files.")),
                 qPrintable(logText()));
        // Retries while the event loop runs, since the deletion may come some time after the
        // close.
        QTRY_VERIFY(!watched);
    }

    void cancelAfterSuccessBeforeTheDoneState()
    {
        Scenario s;
        RocketProgressDialog *dialog = s.open(1, 100ms, Ending::Succeeds, /*cancelFails=*/true);
        QVERIFY(dialog);
        s.clock.advanceTo(300); // the job has succeeded; the done state is 500 ms after it
        QVERIFY(!dialog->isDone());
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(s.cancels, 1);

        // The done state arrives while the engine is asked to stop: it shows with its "Done" button until the
        // cancel ends (a failed cancel closes all the same), and the caller receives nothing.
        s.clock.advanceTo(600);
        QVERIFY(dialog->isDone());
        QCOMPARE(dialog->button()->text(), QStringLiteral("Done"));
        QVERIFY(dialog->button()->isEnabled());
        s.clock.advanceTo(650);
        QVERIFY(dialog->isClosed());
        QCOMPARE(s.result(), std::optional<int>());
    }

    void doneDuringCancellingKeepsTheResult()
    {
        Scenario s;
        // cancel() reads this when the button is pressed, so it must be set before the click.
        s.cancelTakes = 500ms;
        RocketProgressDialog *dialog = s.open(1, 100ms, Ending::Succeeds);
        QVERIFY(dialog);
        s.clock.advanceTo(300);
        QTest::mouseClick(dialog->button(), Qt::LeftButton); // the engine is asked to stop, until 800 ms
        s.clock.advanceTo(600);
        QVERIFY(dialog->isDone());
        QTest::mouseClick(dialog->button(), Qt::LeftButton); // "Done" before the cancel ends
        QVERIFY(dialog->isClosed());
        s.clock.advanceTo(1000); // the cancel ends after the dialog closed: nothing changes
        QCOMPARE(s.result(), std::optional<int>(42));
    }

    void onlyItsButtonsCloseIt()
    {
        Scenario s;
        RocketProgressDialog *dialog = s.open(2, 100ms, Ending::Succeeds);
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QTest::mouseClick(s.host.get(), Qt::LeftButton, {}, QPoint(5, 5)); // a click outside
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isClosed());
        // Two rows and a quick job: 900 + 500 = 1400.
        s.clock.advanceTo(1400);
        QVERIFY(dialog->isDone());
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(s.result(), std::optional<int>(42));
    }

    void failureShownIsNotLoggedAgain()
    {
        CrashLog::forgetLast();
        // The log file outlives a single test, so it is removed to keep older entries with the
        // same message out of the last check.
        QFile::remove(CrashLog::logPath());
        Scenario s;
        RocketProgressDialog *dialog = s.open(1, 100ms, Ending::OtherFails);
        QVERIFY(dialog);
        s.clock.advanceTo(100);
        QCOMPARE(dialog->error(), std::optional<QString>(QStringLiteral("disk is read-only")));
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(s.result(), std::optional<int>());
        QVERIFY(!logText().contains(QStringLiteral("disk is read-only")));
    }

    void dialogGoneWithItsWindow()
    {
        // The window under the dialog closes for good: the caller receives nothing and the job's late failure
        // is logged.
        CrashLog::forgetLast();
        const int activity = ActivityMonitor::instance().count();
        Scenario s;
        // Only checked for null and not kept, as the dialog dies with its window on the next line.
        QVERIFY(s.open(2, 2000ms, Ending::OtherFails));
        s.host.reset();
        QCOMPARE(s.result(), std::optional<int>());
        QCOMPARE(ActivityMonitor::instance().count(), activity + 1);
        s.clock.advanceTo(2000);
        QCOMPARE(ActivityMonitor::instance().count(), activity);
        QVERIFY(logText().contains(QStringLiteral("progress dialog: disk is read-only")));
    }
};

// The test class is declared in this .cpp, so the moc output included below has to supply its
// meta-object; without it the test slots can't be found.
QTEST_MAIN(TestRocketProgress)
#include "tst_rocket_progress.moc"
