// The Cleanup page against the stand-in engine: its column, and the one scroll after the first frame to the
// card its focus names; the shell hands the focus from the performance page and clears it on a sidebar
// choice.

#include "cleanup_test_kit.h"

#include "core/engine/status_controller.h"
#include "features/cleanup/cleanup_page.h"
#include "features/cleanup/file_finder_card.h"
#include "features/cleanup/junk_card.h"
#include "features/cleanup/uninstaller_card.h"
#include "kit/widgets/motion.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVariantAnimation>

using namespace vantel;

namespace {

struct Rig
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    std::unique_ptr<CleanupPage> page;

    explicit Rig(std::optional<QString> focus, bool waitForList = true)
    {
        f.engine->setPace(0);
        if (!waitForList)
            f.engine->setHook("GET", QStringLiteral("/speed/programs"), standin::Hook{1500, {}, 1});
        page = std::make_unique<CleanupPage>(&controller, std::move(focus));
        page->resize(756, 576);
        // The uninstaller's list (the page's tallest part) is in before the first frame.
        if (waitForList && !QTest::qWaitFor([this] { return page->uninstallerCard()->loaded(); }, 5000))
            qWarning("the programs did not arrive");
    }
    ~Rig()
    {
        page.reset();
        QTest::qWait(30);
    }
    // The top of a card in the visible part of the page, in viewport pixels.
    int topInView(QWidget *card) const
    {
        return card->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y();
    }
};

} // namespace

class TestCleanupPage : public QObject
{
    Q_OBJECT

private slots:
    void column()
    {
        Rig rig(std::nullopt);
        QCOMPARE(cardtest::texts(rig.page.get(), "cleanupIntro"),
                 QStringList{"Find what is quietly filling your drive, and clear it safely."});
        QVERIFY(rig.page->junkCard());
        QCOMPARE(rig.page->junkCard()->objectName(), QStringLiteral("junkCard"));
        // Junk, finder, uninstaller, one below the other.
        QWidget *content = rig.page->scrollArea()->widget();
        const int junk = rig.page->junkCard()->mapTo(content, QPoint()).y();
        const int finder = rig.page->finderCard()->mapTo(content, QPoint()).y();
        const int uninstaller = rig.page->uninstallerCard()->mapTo(content, QPoint()).y();
        QVERIFY(junk < finder && finder < uninstaller);
        QCOMPARE(rig.page->finderCard()->width(), rig.page->uninstallerCard()->width());
    }

    void focus_data()
    {
        QTest::addColumn<std::optional<QString>>("focus");
        QTest::addColumn<QString>("card");
        QTest::newRow("uninstall") << std::optional<QString>(QStringLiteral("uninstall")) << "uninstaller";
        QTest::newRow("disk") << std::optional<QString>(QStringLiteral("disk")) << "finder";
        QTest::newRow("any other text") << std::optional<QString>(QStringLiteral("power")) << "finder";
        QTest::newRow("none") << std::optional<QString>() << "";
    }
    void focus()
    {
        QFETCH(std::optional<QString>, focus);
        QFETCH(QString, card);
        forceReduceMotion(false);
        Rig rig(focus);
        QSignalSpy scrolled(rig.page.get(), &CleanupPage::scrolledToFocus);
        QScrollBar *bar = rig.page->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        rig.page->show();
        if (card.isEmpty()) {
            QTest::qWait(700);
            QCOMPARE(scrolled.count(), 0);
            QVERIFY(!rig.page->scrolled());
            QCOMPARE(bar->value(), 0);
            QVERIFY(!rig.page->focusCard());
            return;
        }
        QWidget *target = card == QLatin1String("uninstaller")
                              ? static_cast<QWidget *>(rig.page->uninstallerCard())
                              : rig.page->finderCard();
        QCOMPARE(rig.page->focusCard(), target);
        QVERIFY(scrolled.wait(3000));
        // It animated over 500 ms with an ease-out curve, and ended with the card's top in view.
        QVERIFY(rig.page->scrollAnimation());
        QCOMPARE(rig.page->scrollAnimation()->duration(), 500);
        QVERIFY(bar->value() > 0);
        const int top = rig.topInView(target);
        QVERIFY2(top >= 0 && top < rig.page->scrollArea()->viewport()->height() / 2,
                 qPrintable(QString::number(top)));
        if (bar->value() < bar->maximum())
            QCOMPARE(top, 0);
        // Once only: later changes leave the user's scrolling alone.
        bar->setValue(0);
        QTest::qWait(100);
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(bar->value(), 0);
    }

    // The first frame comes before the uninstaller's list: the view keeps the card at the top as the page
    // grows, until the user scrolls.
    void focusBeforeTheListArrives()
    {
        forceReduceMotion(false);
        Rig rig(QStringLiteral("uninstall"), false);
        QSignalSpy scrolled(rig.page.get(), &CleanupPage::scrolledToFocus);
        rig.page->show();
        QVERIFY(scrolled.wait(3000));
        QVERIFY(!rig.page->uninstallerCard()->loaded());
        QVERIFY(rig.page->pinned());
        QTRY_VERIFY_WITH_TIMEOUT(rig.page->uninstallerCard()->loaded(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.topInView(rig.page->uninstallerCard()), 0, 3000);
        QVERIFY(rig.page->pinned());
        // The user's own scrolling is left alone.
        QScrollBar *bar = rig.page->scrollArea()->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(!rig.page->pinned());
        rig.page->uninstallerCard()->setExpanded(true);
        QTest::qWait(50);
        QCOMPARE(bar->value(), 0);
    }

    // With animations muted the page jumps to the card.
    void reducedMotionJumps()
    {
        forceReduceMotion(true);
        Rig rig(QStringLiteral("uninstall"));
        QSignalSpy scrolled(rig.page.get(), &CleanupPage::scrolledToFocus);
        rig.page->show();
        QVERIFY(scrolled.wait(3000));
        QVERIFY(!rig.page->scrollAnimation());
        QVERIFY(rig.page->scrollArea()->verticalScrollBar()->value() > 0);
        forceReduceMotion(std::nullopt);
    }
};

QTEST_MAIN(TestCleanupPage)
#include "tst_cleanup_page.moc"
