// The Performance page against the stand-in engine over loopback HTTP: its column of cards, where the health
// card's fixes lead (the clean-up page with a focus, or a card of this page), and the page in the shell.

#include "../dashboard/card_test_kit.h"
#include "app/app_shell.h"
#include "app/destinations.h"
#include "core/engine/status_controller.h"
#include "fake_keychain.h"
#include "features/account/account_service.h"
#include "features/performance/app_updater_card.h"
#include "features/performance/drives_card.h"
#include "features/performance/health_card.h"
#include "features/performance/performance_page.h"
#include "features/performance/power_card.h"
#include "features/performance/speed_cards.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/motion.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace vantel;
using cards::ActionButton;
using namespace std::chrono_literals;

namespace {

// Holds what one test needs, in an order that matters: the controller borrows the fixture's
// client, and the page borrows the controller and writes into opened. Members are destroyed in
// reverse order, so the page goes before all that it uses. The callback keeps this, so a Page has
// to stay where it was built.
struct Page
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    QStringList opened;
    std::unique_ptr<PerformancePage> page;
    // Building the page is a separate step so that a test can set its hooks on the engine before
    // the cards load. The default size is narrow enough for a single column and low enough for the
    // column to need scrolling.
    void makeAndLoad(QSize size = QSize(756, 576))
    {
        page =
            std::make_unique<PerformancePage>(&controller, [this](const QString &focus) { opened << focus; });
        page->resize(size);
        page->show();
        // Each card loads on its own, so all five have to be ready before positions or buttons are
        // looked at. When the time runs out the macro returns from this function only, and the
        // caller goes on to its own checks.
        QTRY_VERIFY_WITH_TIMEOUT(!page->healthCard()->loadingShown() && !page->speedCards()->loadingShown() &&
                                     page->updaterCard()->document() && page->powerCard()->document() &&
                                     page->drivesCard()->drives(),
                                 5000);
    }
};

// Finds the button by its fixKey property, not by its label or row number, so the order of the
// issues doesn't matter. Rows without a button are passed over; no match gives nullptr, which the
// caller has to check.
ActionButton *fixButton(HealthCard *card, const QString &key)
{
    for (QWidget *row : card->issueRows())
        if (auto *b = row->findChild<ActionButton *>("fixButton");
            b && b->property("fixKey").toString() == key)
            return b;
    return nullptr;
}

} // namespace

class TestPerformancePage : public QObject
{
    Q_OBJECT

private slots:
    void init() { forceReduceMotion(true); }
    // Runs after each test function and each data row, also after a failure, so a test that
    // changes the setting can't affect the next.
    void cleanup() { forceReduceMotion(std::nullopt); }

    void columnOfCards()
    {
        Page p;
        p.makeAndLoad();
        QCOMPARE(cardtest::texts(p.page.get(), "performanceIntro"),
                 QStringList{"Start faster, run smoother, and keep your apps up to date."});
        // One client for every card.
        QCOMPARE(p.page->client(), p.f.client.get());
        // The drives and power cards share a row on a wide page, one below the other on a narrow one.
        QCOMPARE(p.page->grid()->cards(), (QList<QWidget *>{p.page->drivesCard(), p.page->powerCard()}));
        QCOMPARE(p.page->grid()->columns(), 1);
        p.page->resize(996, 716);
        QTRY_COMPARE(p.page->grid()->columns(), 2);
        QVERIFY(p.page->healthCard()->mapTo(p.page.get(), QPoint()).y() <
                p.page->speedCards()->mapTo(p.page.get(), QPoint()).y());
        QVERIFY(p.page->speedCards()->mapTo(p.page.get(), QPoint()).y() <
                p.page->drivesCard()->mapTo(p.page.get(), QPoint()).y());
        QTRY_COMPARE(p.page->drivesCard()->mapTo(p.page.get(), QPoint()).y(),
                     p.page->powerCard()->mapTo(p.page.get(), QPoint()).y());
        QVERIFY(p.page->powerCard()->mapTo(p.page.get(), QPoint()).y() <
                p.page->updaterCard()->mapTo(p.page.get(), QPoint()).y());
        QVERIFY(cardtest::allPlain(p.page.get()));
    }

    // Each row fills either opened or anchor and leaves the other empty: a fix goes to the
    // clean-up page or scrolls this one, not both.
    void fixRouting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("disk") << "disk"
                              << "disk" << QString();
        QTest::newRow("uninstall") << "uninstall"
                                   << "uninstall" << QString();
        QTest::newRow("power") << "power" << QString() << "powerCard";
        QTest::newRow("updates") << "updates" << QString() << "appUpdaterCard";
        QTest::newRow("startup") << "startup" << QString() << "speedCards";
        QTest::newRow("heavy") << "heavy" << QString() << "speedCards";
        // A key the page has no route for falls back to the speed cards.
        QTest::newRow("unknown") << "defrag" << QString() << "speedCards";
    }
    void fixRouting()
    {
        QFETCH(QString, key);
        Page p;
        // The stand-in reports issues for clean, startup, disk, updates, uninstall and restart; the others
        // come from a report of the test's own.
        QJsonArray issues;
        for (const QString &fix : {QStringLiteral("power"), QStringLiteral("heavy"), QStringLiteral("defrag"),
                                   QStringLiteral("disk"), QStringLiteral("uninstall"),
                                   QStringLiteral("updates"), QStringLiteral("startup")})
            issues.append(QJsonObject{{"severity", "warning"}, {"fix", fix}, {"title", fix}, {"detail", ""}});
        // The hook has to be in place before makeAndLoad, as the health card reads the report on
        // its first load.
        p.f.engine->setHook("GET", "/speed/health",
                            {0, standin::Reply::json(QJsonObject{{"score", 70}, {"issues", issues}})});
        p.makeAndLoad();
        ActionButton *fix = fixButton(p.page->healthCard(), key);
        QVERIFY(fix);
        fix->click();
        QFETCH(QString, opened);
        // The list is compared whole, so a second call of the callback, or any call for a fix that
        // stays on this page, fails here.
        QCOMPARE(p.opened, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QFETCH(QString, anchor);
        if (anchor.isEmpty()) {
            QVERIFY(!p.page->scrollAnchor());
            QCOMPARE(p.page->scrollArea()->verticalScrollBar()->value(), 0);
            return;
        }
        QVERIFY(p.page->scrollAnchor());
        QCOMPARE(p.page->scrollAnchor()->objectName(), anchor);
        QVERIFY(p.page->scrollGoal() > 0);
        // No waiting: with reduced motion the bar has to be at its goal as soon as the click
        // returns.
        QCOMPARE(p.page->scrollArea()->verticalScrollBar()->value(), p.page->scrollGoal());
    }

    void scrollAnimatesOverHalfASecond()
    {
        forceReduceMotion(false);
        Page p;
        p.makeAndLoad();
        p.page->openFix(QStringLiteral("updates"));
        QVERIFY(p.page->scrollGoal() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(p.page->scrollArea()->verticalScrollBar()->value(), p.page->scrollGoal(),
                                  2000);
    }

    void shellRoutesFixesToTheCleanupPage()
    {
        testing::DataHome home;
        standin::Engine engine(home.path());
        engine.setPace(0);
        const quint16 port = engine.start();
        ThemeController theme(home.path() + QStringLiteral("/ui.json"), ThemeMode::Light, false);
        testing::FakeKeychain keychain;
        auto account =
            testing::await(AccountService::load(&keychain, QUrl(QStringLiteral("http://127.0.0.1:9"))));
        AppShell::Options options;
        options.engineAddress = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        options.boot = false;
        // The shell gets plain pointers to the theme and the account, so both are declared before
        // it and outlive it.
        AppShell shell(&theme, account.get(), nullptr, options);
        shell.resize(1240, 800);
        shell.show();
        for (const QString &focus : {QStringLiteral("disk"), QStringLiteral("uninstall")}) {
            // openFix leaves the shell on the clean-up page, so each pass goes back to Performance
            // and asks for the page afresh.
            shell.open(pages::kPerformance);
            auto *page = qobject_cast<PerformancePage *>(shell.page());
            QVERIFY(page);
            page->openFix(focus);
            QCOMPARE(shell.pageIndex(), pages::kCleanup);
            QCOMPARE(shell.cleanupFocus().value_or(QString()), focus);
        }
    }
};

QTEST_MAIN(TestPerformancePage)
#include "tst_performance_page.moc"
