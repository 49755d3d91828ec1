// The live progress of a junk scan: what an answer shows, the 250 ms poll against the stand-in engine, and
// the junk palette and category icons.

#include "core/crash_log.h"
#include "features/cleanup/junk_palette.h"
#include "features/cleanup/junk_scan_progress.h"
#include "junk_test_kit.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/page/job_follower.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/theme/system_appearance.h"
#include "kit/widgets/motion.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantel;
using namespace junktest;

namespace {

// The tests feed progress answers to the scan view and compare the texts, ring, bar and icon it
// derives from them. scanning() builds such an answer with a fixed category name and 5 MB found.
// Tests of the display alone create the view without a client and hand it the answer through
// take(); tests of the polling use View, which connects it to a held engine. There the follower
// asks, the engine or a hook answers, and the view either takes the values or keeps its old ones.
// The remaining tests cover the layout, the animation clock and the tables of colours and icons.
QJsonObject scanning(int step, int steps, const QString &path = {}, const QString &key = {})
{
    return {{"scanning", true}, {"steps", steps}, {"step", step},        {"category", "Browser cache"},
            {"key", key},       {"path", path},   {"found", 5 * 1048576}};
}

// The view is declared after the engine and so destroyed first, while the client it polls with
// still exists.
struct View
{
    junktest::Engine e;
    std::unique_ptr<junk::JunkScanProgress> view;
    View()
    {
        // Held, so a scan stays at the step a test moves it to and the poll has time to see it.
        e.setPace(-1);
        view = std::make_unique<junk::JunkScanProgress>(e.f.client.get(), &junk::iconFor);
        view->resize(700, 220);
        view->show();
    }
    // Waits until the view has asked n more times.
    void asks(int n)
    {
        // Counts from the reads made so far and also waits until none is under way, so the last
        // answer has been dealt with on return. A timeout leaves only this function; the caller
        // runs on with the failure recorded.
        const int target = view->follower()->reads() + n;
        QTRY_VERIFY_WITH_TIMEOUT(view->follower()->reads() >= target && !view->follower()->reading(), 5000);
    }
};

} // namespace

class TestJunkScanProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { forceReduceMotion(true); }

    // The percentage stands at the middle of the current step: (step - 0.5) / steps. Step 1 of 4
    // gives 12.5 and shows 13%, step 2 of 4 gives 37.5 and shows 38%, step 1 of 2 gives 25%.
    void shows_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("icon");
        // Without a step count there is no bar and the ring stays at 0%. A missing path shows as a
        // single space, not as an empty text.
        QTest::newRow("getting ready") << QJsonObject{{"scanning", true}} << "Getting ready"
                                       << "Finding what to look at"
                                       << "starting"
                                       << "0%" << false << " "
                                       << "insert_drive_file";
        QTest::newRow("step 1 of 4") << scanning(1, 4, "/tmp/x", "browser") << "Step 1 of 4"
                                     << "Checking Browser cache"
                                     << "scanned"
                                     << "13%" << true << "/tmp/x"
                                     << "public";
        // Only the fraction is limited, to 100%; the pill repeats the engine's numbers unchanged.
        QTest::newRow("step above steps is clamped") << scanning(9, 4) << "Step 9 of 4"
                                                     << "Checking Browser cache"
                                                     << "scanned"
                                                     << "100%" << true << " "
                                                     << "insert_drive_file";
        // 11 + 89 = 100 characters, over the limit of 72. The view keeps 35 from the front and 36
        // from the end, and the ellipsis makes 72.
        const QString longPath = QStringLiteral("/Users/sam/") + QString(89, QLatin1Char('a'));
        QTest::newRow("a long path keeps both ends")
            << scanning(2, 4, longPath, "xcode") << "Step 2 of 4"
            << "Checking Browser cache"
            << "scanned"
            << "38%" << true << longPath.left(35) + "…" + longPath.right(36) << "developer_mode";
        QTest::newRow("an unknown key gets the file icon") << scanning(1, 2, {}, "no_such") << "Step 1 of 2"
                                                           << "Checking Browser cache"
                                                           << "scanned"
                                                           << "25%" << true << " "
                                                           << "insert_drive_file";
    }

    void shows()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, pill);
        QFETCH(QString, headline);
        QFETCH(QString, caption);
        QFETCH(QString, percent);
        QFETCH(bool, bar);
        QFETCH(QString, path);
        QFETCH(QString, icon);
        // No client is needed, since the answer goes in through take().
        junk::JunkScanProgress view(nullptr, &junk::iconFor);
        view.take(answer);
        QCOMPARE(view.pill()->text(), pill);
        QCOMPARE(view.headline()->text(), headline);
        QCOMPARE(view.ring()->caption(), caption);
        QCOMPARE(view.ring()->percentText(), percent);
        // The view is never shown here, so isVisible() would be false in any case. isVisibleTo()
        // tells whether the bar would appear together with the view.
        QCOMPARE(view.stepBar()->parentWidget()->isVisibleTo(&view), bar);
        QCOMPARE(view.pathLine()->text(), path);
        QCOMPARE(view.ring()->icon(), icon);
        QCOMPARE(junk::middle(path).size() <= 72, true);
    }

    // Segments count from 1. At step 2 of 4 the first is done, the second is current, and the
    // third and fourth are still to come.
    void stepBarSegments()
    {
        junk::JunkScanProgress view(nullptr, &junk::iconFor);
        view.take(scanning(2, 4));
        junk::StepBar *bar = view.stepBar();
        const ShieldColors &c = ShieldColors::of(bar);
        QCOMPARE(bar->segmentColour(1, 0), c.brand); // done: the blend from 0
        QCOMPARE(bar->segmentColour(3), c.hairline); // to come
        QCOMPARE(bar->segmentColour(4), c.hairline);
        view.setPhase(0.75); // w = 0: the current one at 35 %
        // The colour is compared by its alpha with a small tolerance, as the stored value is
        // rounded.
        QVERIFY(std::abs(bar->segmentColour(2).alphaF() - c.accent.alphaF() * 0.35) < 0.01);
    }

    // The scan runs in a background coroutine because the engine holds it. That lambda takes the
    // client as a parameter and captures nothing: parameters live on in the coroutine's frame,
    // while captures would go with the temporary lambda.
    void beforeAnyAnswerAndDuringAScan()
    {
        View v;
        // Before the engine said it scans: the start texts, 0 found.
        QCOMPARE(v.view->pill()->text(), QStringLiteral("Getting ready"));
        QCOMPARE(v.view->foundValue()->text(), QStringLiteral("0 KB"));
        v.asks(1); // the stand-in is not scanning: nothing taken
        QCOMPARE(v.view->pill()->text(), QStringLiteral("Getting ready"));
        // A held quick scan of the fixture at its second step.
        runInBackground(
            [](EngineClient *client) -> QCoro::Task<> {
                (void)co_await client->speedJunk("quick");
            }(v.e.f.client.get()),
            QStringLiteral("test"));
        // The scan must have reached the engine before it can be moved to its second step.
        QTRY_VERIFY(v.e.count("GET", "/speed/junk") == 1);
        v.e.step(2);
        QTRY_COMPARE_WITH_TIMEOUT(v.view->pill()->text(), QStringLiteral("Step 2 of 6"), 5000);
        QCOMPARE(v.view->headline()->text(), QStringLiteral("Checking Browser cache"));
        QVERIFY(v.view->foundValue()->bytes() > 0);
        // Releases the remaining steps, so that the held request can be answered before the
        // fixture goes away.
        v.e.step(30); // the scan ends
    }

    // After a good answer, none of these three may change the display. The first row carries steps
    // of its own, which would show as "Step 9 of 9" if they were taken in spite of "scanning"
    // being false.
    void answersThatLeaveTheValues_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not scanning") << 200 << QByteArray(R"({"scanning":false,"steps":9,"step":9})");
        QTest::newRow("engine error") << 500 << QByteArray(R"({"detail":"Busy"})");
        QTest::newRow("not understood") << 200 << QByteArray("[1,2]");
    }

    void answersThatLeaveTheValues()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        View v;
        // Answers a single poll, which gives the view values it could lose.
        v.e.f.engine->setHook("GET", "/speed/junk/progress",
                              standin::Hook{0, standin::Reply::json(scanning(3, 5, "/tmp/a", "logs")), 1});
        QTRY_COMPARE_WITH_TIMEOUT(v.view->pill()->text(), QStringLiteral("Step 3 of 5"), 5000);
        standin::Reply reply;
        reply.status = status;
        reply.body = body;
        // A count of -1 keeps the hook in place for the polls that follow.
        v.e.f.engine->setHook("GET", "/speed/junk/progress", standin::Hook{0, reply, -1});
        // Two reads, because one already under way when the hook changed could count as the first.
        v.asks(2);
        QCOMPARE(v.view->pill()->text(), QStringLiteral("Step 3 of 5"));
        // (3 - 0.5) / 5 = 0.5, still from the first answer.
        QCOMPARE(v.view->ring()->targetFraction(), 0.5);
        QCOMPARE(v.view->ring()->icon(), QStringLiteral("receipt_long"));
    }

    void aSlowAnswerIsNotDoubled()
    {
        // While an answer is out, the ticks that fall due ask nothing more; polling goes on afterwards.
        View v;
        v.e.f.engine->setHook("GET", "/speed/junk/progress",
                              standin::Hook{700, standin::Reply::json(scanning(1, 5)), 1});
        // An answer that takes 700 ms spans more than two intervals of 250 ms, so a poll that did
        // not wait for it would have raised the count above 1 by now.
        QTest::qWait(900);
        QCOMPARE(v.e.count("GET", "/speed/junk/progress"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(v.view->pill()->text(), QStringLiteral("Step 1 of 5"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(v.e.count("GET", "/speed/junk/progress") >= 2, 3000);
    }

    // The same view is resized across the limit: at 700 the parts stand side by side, at 500 they
    // do not.
    void layoutFollowsTheWidth()
    {
        junk::JunkScanProgress view(nullptr, &junk::iconFor);
        view.resize(700, 220);
        view.show();
        QTRY_VERIFY(view.besideLayout());
        view.resize(500, 420);
        QTRY_VERIFY(!view.besideLayout());
        // Reduced motion: the clock stands.
        QVERIFY(!view.clockRunning());
    }

    void clockFollowsReducedMotion()
    {
        // Lifts the value forced in initTestCase(), so that the platform setting decides. The
        // setting is then applied by hand, which keeps the test independent of the desktop it runs
        // on.
        forceReduceMotion(std::nullopt);
        SystemAppearance &appearance = SystemAppearance::instance();
        const QString ns = QStringLiteral("org.gnome.desktop.interface");
        const QString key = QStringLiteral("enable-animations");
        appearance.applySetting(ns, key, true);
        junk::JunkScanProgress view(nullptr, &junk::iconFor);
        view.show();
        QVERIFY(view.clockRunning());
        appearance.applySetting(ns, key, false); // the platform asks for less motion
        // Checked without waiting: the clock has to stop within the call that applies the setting.
        QVERIFY(!view.clockRunning());
        appearance.applySetting(ns, key, true); // and no longer does
        QVERIFY(view.clockRunning());
        // Hiding stops the clock even though motion is allowed, so a view nobody sees does not
        // keep ticking.
        view.hide();
        QVERIFY(!view.clockRunning());
        // Back to the forced value that the other tests of this class count on.
        forceReduceMotion(true);
    }

    void paletteAndIcons()
    {
        const ShieldColors &c = ShieldColors::light();
        const QList<QColor> palette = junk::junkPalette(c);
        QCOMPARE(palette.size(), 7);
        QCOMPARE(palette.at(0), c.brand);
        QCOMPARE(palette.at(1), c.accent);
        QCOMPARE(palette.at(2), QColor::fromRgba(0xFF8B5CF6u));
        QCOMPARE(palette.at(3), c.warning);
        QCOMPARE(palette.at(4), c.success);
        QCOMPARE(palette.at(5), QColor::fromRgba(0xFFEC4899u));
        QCOMPARE(palette.at(6), withOpacity(c.muted, 0.55));
        // An index past the end stays on the last colour. Wrapping round would give 9 - 7 = 2 and
        // with it the third one.
        QCOMPARE(junk::colourAt(c, 9), palette.at(6));
        QCOMPARE(junk::quickCategories().size(), 6);
        QCOMPARE(junk::deepCategories().size(), 20);
        QCOMPARE(junk::iconFor("temp"), QStringLiteral("folder_delete"));
        QCOMPARE(junk::iconFor("installers"), QStringLiteral("install_desktop"));
        QCOMPARE(junk::iconFor("whatever"), QStringLiteral("insert_drive_file"));
        // An icon is stored by name, so a misspelt one would compile and simply have no glyph. The
        // failure message prints the name.
        for (const auto *table : {&junk::quickCategories(), &junk::deepCategories()})
            for (const junk::CategoryInfo &row : *table)
                QVERIFY2(!AppTheme::iconGlyph(row.icon).isEmpty(), qPrintable(row.icon));
    }
};

QTEST_MAIN(TestJunkScanProgress)
#include "tst_junk_scan_progress.moc"
