/*
 * Checks the rule that mutes the shared frame ticker while a window is out of sight or has been
 * without focus for a while, and the reading of the value that switches the rule off. Rows name
 * their steps as text; play() turns each step into a window event, an application state, a wake
 * notice or the end of the wake window. The outcome is read from the pause object and from the
 * FrameTicker singleton. That ticker and animationWake() outlive a single test, so the pause
 * objects are locals whose end has to lift the mute.
 */
#include "core/animation_wake.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/pause_when_hidden.h"
#include "fake_windows.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantel;
using Event = host::WindowManager::Event;

Q_DECLARE_METATYPE(QList<QString>)

namespace {

// Plays one step of a row on the pause rule.
void play(PauseWhenHidden &pause, fakes::Windows &windows, const QString &step)
{
    // Step names must match the rows letter for letter. An unknown one fails the row instead of
    // being skipped, so a misspelt step can't pass unnoticed.
    if (step == QLatin1String("focus"))
        windows.report(Event::Focus);
    else if (step == QLatin1String("blur"))
        windows.report(Event::Blur);
    else if (step == QLatin1String("minimise"))
        windows.report(Event::Minimize);
    else if (step == QLatin1String("restore"))
        windows.report(Event::Restore);
    else if (step == QLatin1String("hide window"))
        windows.report(Event::Hide);
    else if (step == QLatin1String("show window"))
        windows.report(Event::Show);
    else if (step == QLatin1String("app hidden"))
        pause.applicationStateChanged(Qt::ApplicationHidden);
    else if (step == QLatin1String("app suspended"))
        pause.applicationStateChanged(Qt::ApplicationSuspended);
    else if (step == QLatin1String("app inactive"))
        pause.applicationStateChanged(Qt::ApplicationInactive);
    else if (step == QLatin1String("app active"))
        pause.applicationStateChanged(Qt::ApplicationActive);
    else if (step == QLatin1String("status"))
        animationWake().notify();
    else if (step == QLatin1String("wake ends"))
        pause.wakeEnded();
    else
        QFAIL(qPrintable("unknown step " + step));
}

} // namespace

class TestPauseWhenHidden : public QObject
{
    Q_OBJECT

private slots:
    void followsTheRule_data()
    {
        QTest::addColumn<bool>("focusedAtStart");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("on");
        // Values are streamed in the order the columns were added; a new column needs a new
        // parameter in the same place.
        const auto row = [](const char *name, bool focused, bool keep, QStringList steps, bool on) {
            QTest::newRow(name) << focused << keep << steps << on;
        };
        row("focused", true, false, {"wake ends"}, true);
        // Construction itself opens a wake window, so the tickers run without focus and without
        // any step.
        row("at start, unfocused: the wake window runs", false, false, {}, true);
        row("at start, unfocused: then stops", false, false, {"wake ends"}, false);
        // The window opened at construction is still running here, and it outweighs the lost
        // focus.
        row("loses focus inside the wake window", true, false, {"blur"}, true);
        row("loses focus", true, false, {"wake ends", "blur"}, false);
        row("new status while unfocused", true, false, {"wake ends", "blur", "status"}, true);
        row("new status while unfocused, window over", true, false, {"wake ends", "blur", "status", "wake ends"}, false);
        // No "wake ends" comes first: being minimised stops the tickers even with the wake window
        // open.
        row("minimised", true, false, {"minimise"}, false);
        // A new status opens a wake window but doesn't lift the minimised state.
        row("minimised with a new status", true, false, {"wake ends", "minimise", "status"}, false);
        row("restored", true, false, {"wake ends", "minimise", "restore"}, true);
        // No restore event arrives in this row; gaining focus is enough to show that the window is
        // back.
        row("focus clears minimised", true, false, {"wake ends", "minimise", "blur", "focus"}, true);
        row("application hidden", true, false, {"app hidden"}, false);
        row("application suspended", true, false, {"app suspended"}, false);
        row("application inactive counts as visible", true, false, {"wake ends", "app hidden", "app inactive"}, true);
        row("window hidden", true, false, {"hide window"}, false);
        row("window shown again", true, false, {"hide window", "show window"}, true);
        // With keep set, neither lost focus nor, in the next two rows, a minimised or hidden
        // window stops the tickers.
        row("keep animating: unfocused", false, true, {"wake ends", "blur"}, true);
        row("keep animating: minimised", true, true, {"minimise"}, true);
        row("keep animating: hidden", true, true, {"app hidden", "hide window"}, true);
    }

    void followsTheRule()
    {
        QFETCH(bool, focusedAtStart);
        QFETCH(bool, keep);
        QFETCH(QStringList, steps);
        QFETCH(bool, on);
        fakes::Windows windows;
        windows.focused = focusedAtStart;
        // The steps run without a turn of the event loop, so the timer can't fire in between: the
        // window ends just where a row says "wake ends".
        PauseWhenHidden pause(&windows, new QWidget, PauseWhenHidden::Options{1500, keep});
        for (const QString &step : steps)
            play(pause, windows, step);
        QCOMPARE(pause.tickersOn(), on);
        QCOMPARE(FrameTicker::instance().muted(), !on);
    }

    void theWakeWindowLastsFifteenHundredMillisecondsAndStartsAgain()
    {
        fakes::Windows windows;
        windows.focused = false;
        PauseWhenHidden pause(&windows, new QWidget);
        QCOMPARE(pause.wakeTimer().interval(), 1500);
        QVERIFY(pause.wakeTimer().isSingleShot());
        QVERIFY(pause.isWaking());
        animationWake().notify();
        QVERIFY(pause.isWaking());
        QCOMPARE(pause.wakeTimer().remainingTime() > 1400, true);
    }

    void theWakeWindowEndsByItself()
    {
        fakes::Windows windows;
        windows.focused = false;
        // A short window, so the real timer ends it while the spy's wait runs the event loop.
        PauseWhenHidden pause(&windows, new QWidget, PauseWhenHidden::Options{40, false});
        QSignalSpy spy(&pause, &PauseWhenHidden::tickersChanged);
        QVERIFY(pause.tickersOn());
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
        QVERIFY(FrameTicker::instance().muted());
    }

    void stopsListeningWhenGone()
    {
        fakes::Windows windows;
        {
            PauseWhenHidden pause(&windows, new QWidget);
            QCOMPARE(windows.listeners.size(), size_t(1));
            windows.report(Event::Minimize);
            QVERIFY(FrameTicker::instance().muted());
        }
        QVERIFY(windows.listeners.empty());
        // The object went away while minimised. Its mute has to go with it, or the shared ticker
        // would stay silent for other users.
        QVERIFY(!FrameTicker::instance().muted());
        windows.report(Event::Focus); // nobody left to tell
        animationWake().notify();
    }

    void readsTheEnvironmentVariableExactly_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("keep");
        // Exactly "1" counts: no trimming, and no other word for yes.
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("padded") << QByteArray(" 1") << false;
    }

    void readsTheEnvironmentVariableExactly()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, keep);
        QCOMPARE(PauseWhenHidden::keepAnimatingFrom(value), keep);
    }
};

QTEST_MAIN(TestPauseWhenHidden)
#include "tst_pause_when_hidden.moc"
