// The page kit's two bars, and the action runner with actions whose captures need destroying.

#include "core/engine/status_controller.h"
#include "kit/page/action_runner.h"
#include "kit/page/bars.h"
#include "kit/widgets/motion.h"
#include "test_support.h"

#include <QtTest>

using namespace vantel;
using cards::Ink;

class TestPageBars : public QObject
{
    Q_OBJECT

private slots:
    void fillBarClampsAndGrows()
    {
        // The growth checked below needs motion, so the setting is forced instead of taken from
        // the machine; nullopt at the end drops the forced value again.
        forceReduceMotion(false);
        cards::FillBar bar(8, Ink::Warning);
        bar.setFraction(1.7);
        QCOMPARE(bar.fraction(), 1.0);
        bar.setFraction(-0.2);
        QCOMPARE(bar.fraction(), 0.0);
        bar.setFraction(0.5);
        QCOMPARE(bar.shownFraction(), 0.5); // no growing asked for
        bar.setGrowOnShow(100);
        // fraction() is the target and shownFraction() what is drawn: asking for growth puts the
        // drawn value back to 0 while the target stays 0.5.
        QCOMPARE(bar.shownFraction(), 0.0); // grows when it first shows
        bar.resize(200, 8);
        bar.show();
        QTRY_COMPARE(bar.shownFraction(), 0.5);
        QCOMPARE(bar.ink(), Ink::Warning);
        forceReduceMotion(std::nullopt);
    }

    void fillBarStillWhenMotionIsReduced()
    {
        forceReduceMotion(true);
        cards::FillBar bar(6, Ink::Brand);
        bar.setFraction(0.8);
        bar.setGrowOnShow(900);
        bar.show();
        // Read straight after show(), with no turn of the event loop, so the bar has to start at
        // its target.
        QCOMPARE(bar.shownFraction(), 0.8);
        forceReduceMotion(std::nullopt);
    }

    void sweepBarSweepsWhileShown()
    {
        forceReduceMotion(false);
        QWidget host;
        auto *bar = new cards::SweepBar(4, &host);
        QCOMPARE(bar->height(), 4);
        host.show();
        QVERIFY(bar->sweeping());
        bar->hide();
        QVERIFY(!bar->sweeping());
        forceReduceMotion(std::nullopt);
    }

    // A plain action's captures (a QPointer, a list) outlive the run and are destroyed once.
    void runnerActionsWithCaptures()
    {
        testing::EngineFixture f;
        QWidget card;
        cards::ActionRunner runner(&card);
        QPointer<EngineClient> client = f.client.get();
        const QStringList ids{QStringLiteral("a"), QStringLiteral("b")};
        int runs = 0;
        for (int i = 0; i < 3; ++i) {
            cards::ActionOptions options;
            options.key = QString::number(i);
            const bool ok = testing::await(runner.run(
                [client, ids, &runs]() -> QCoro::Task<> {
                    // A lambda coroutine reads its captures from the closure, not from its own
                    // frame. The runner must keep the closure alive until the task ends, because
                    // ids and runs are read after this wait.
                    co_await client->appUpdates();
                    runs += int(ids.size());
                },
                options));
            QVERIFY(ok);
        }
        // Three runs each add the two ids: 3 x 2 = 6.
        QCOMPARE(runs, 6);
        // The captured lists shared their data with this one, so destroying them must leave both
        // entries here.
        QCOMPARE(ids.size(), 2);
    }
};

QTEST_MAIN(TestPageBars)
#include "tst_page_bars.moc"
