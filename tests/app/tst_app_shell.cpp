// The application shell and its sidebar against the stand-in engine: the start page, the threat badge, the
// profile card, the busy marks while a scan runs, a scan already running at start, and an engine that is down
// at start and comes back.

#include "app/app_shell.h"
#include "app/destinations.h"
#include "app/licenses.h"
#include "app/sidebar.h"
#include "core/engine/status_controller.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/command_header.h"
#include "kit/scenes/mongoose_patrol.h"
#include "features/account/account_service.h"
#include "features/cleanup/cleanup_page.h"
#include "features/scan/scan_controller.h"
#include "features/scan/scan_page.h"
#include "fake_keychain.h"
#include "test_support.h"

#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantel;
using testing::await;

namespace {

struct Shell
{
    explicit Shell(std::optional<QByteArray> startPage = std::nullopt, bool engineUp = true,
                   std::optional<QString> signedInAs = std::nullopt)
    {
        // The variable belongs to the whole process and must be in place before AppShell is
        // constructed. The optional keeps "not set" apart from "set but empty".
        if (startPage)
            qputenv("VANTEL_START_PAGE", *startPage);
        else
            qunsetenv("VANTEL_START_PAGE");
        engine = std::make_unique<standin::Engine>(home.path());
        engine->setPace(0);
        // With the engine down, the shell still gets a definite address. The engine object exists
        // unstarted, so a test can later start it on this same port.
        port = engineUp ? engine->start() : testing::freePort();
        theme = std::make_unique<ThemeController>(home.path() + QStringLiteral("/ui.json"), ThemeMode::Dark, true);
        // The session has to be in the keychain before the load below, since that is how the
        // service comes up signed in without a dialog.
        if (signedInAs)
            keychain.items.insert(QString::fromLatin1(AccountService::kKeychainKey),
                                  QStringLiteral(R"({"token":"session-1","email":"%1","name":"Ada"})").arg(*signedInAs));
        account = await(AccountService::load(&keychain, QUrl(QStringLiteral("http://127.0.0.1:9"))));
        AppShell::Options options;
        options.engineAddress = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        // Tests boot by hand, so they can check the state before the first status arrives and
        // alter the engine's document first.
        options.boot = false;
        shell = std::make_unique<AppShell>(theme.get(), account.get(), nullptr, options);
        shell->resize(1240, 800);
        // Short intervals let a changed status document reach the widgets well within the default
        // five-second wait of the QTRY macros.
        shell->statusController()->setIntervals(40ms, 40ms, 30s);
        shell->scanController()->setPollInterval(30ms);
        shell->client()->setStartTiming(200ms, 50ms);
        // Cleared once the shell is built, so that the start page of one test does not carry over
        // into later code in the process.
        qunsetenv("VANTEL_START_PAGE");
    }
    void boot() { testing::await(shell->statusController()->boot()); }
    Sidebar *sidebar() const { return shell->sidebar(); }

    // Members are destroyed in reverse order: the shell goes first, then the account and theme it
    // points to, then the keychain, the engine and the home directory. Keep this order when adding
    // a member.
    testing::DataHome home;
    std::unique_ptr<standin::Engine> engine;
    quint16 port = 0;
    testing::FakeKeychain keychain;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<AccountService> account;
    std::unique_ptr<AppShell> shell;
};

// Gives -1 when no item is selected, as for page 99, which has no sidebar item. If several were
// selected, the last would win, so this does not prove that the selection is unique.
int selectedItem(const Sidebar *sidebar)
{
    int selected = -1;
    for (int i = 0; i < destinations().size(); ++i)
        if (sidebar->item(i)->selected())
            selected = i;
    return selected;
}

} // namespace

class TestAppShell : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // for each row.
    void startPage_data();
    void startPage();
    void sidebarChoiceClearsTheCleanupFocus();
    void pressingTheShownPageKeepsIt();
    void threatBadgeFollowsTheStatus();
    void profileCard_data();
    void profileCard();
    void busyMarksWhileAScanRuns();
    void scanRunningAtStartIsFollowed();
    void engineDownAtStartThenBack();
    void attributionIsRegistered();
};

// Text that is not a number falls back to page 0, while any number is kept as the page index even
// if no page has it: "42" gives index 42, no selected item, no highlight and an empty title.
void TestAppShell::startPage_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected"); // -1: no item
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<QString>("title");
    QTest::newRow("unset") << QVariant() << 0 << 0 << true << QStringLiteral("Protection");
    QTest::newRow("empty") << QVariant(QByteArray()) << 0 << 0 << true << QStringLiteral("Protection");
    QTest::newRow("not a number") << QVariant(QByteArray("threats")) << 0 << 0 << true << QStringLiteral("Protection");
    QTest::newRow("7") << QVariant(QByteArray("7")) << 7 << 7 << true << QStringLiteral("Threats");
    QTest::newRow("99") << QVariant(QByteArray("99")) << 99 << -1 << false << QStringLiteral("Account");
    QTest::newRow("42") << QVariant(QByteArray("42")) << 42 << -1 << false << QString();
    QTest::newRow("-1") << QVariant(QByteArray("-1")) << -1 << -1 << false << QString();
}

void TestAppShell::startPage()
{
    QFETCH(QVariant, value);
    QFETCH(int, index);
    QFETCH(int, selected);
    QFETCH(bool, highlight);
    QFETCH(QString, title);
    // An invalid variant means the variable is unset; a valid one holding an empty array means it
    // is set to nothing. Testing the bytes alone would merge the two rows.
    Shell s(value.isValid() ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt);
    QCOMPARE(s.shell->pageIndex(), index);
    QCOMPARE(selectedItem(s.sidebar()), selected);
    QCOMPARE(s.sidebar()->highlightShown(), highlight);
    QCOMPARE(s.shell->header()->title(), title);
    if (title.isEmpty())
        QVERIFY(s.shell->header()->subtitle().isEmpty());
    QCOMPARE(s.sidebar()->profileCard()->selected(), index == 99);
}

void TestAppShell::sidebarChoiceClearsTheCleanupFocus()
{
    Shell s;
    s.shell->openCleanup(QStringLiteral("uninstall"));
    QCOMPARE(s.shell->pageIndex(), pages::kCleanup);
    QCOMPARE(s.shell->cleanupFocus().value_or(QString()), QStringLiteral("uninstall"));
    // The Cleanup page is made with the focus.
    auto *cleanup = qobject_cast<CleanupPage *>(s.shell->page());
    QVERIFY(cleanup);
    QCOMPARE(cleanup->focus().value_or(QString()), QStringLiteral("uninstall"));
    s.shell->open(pages::kPerformance);
    QVERIFY(s.shell->cleanupFocus()); // opening a page from a page keeps it
    // Unlike open(), a click in the sidebar drops the focus, so the user gets the plain Cleanup
    // page.
    QTest::mouseClick(s.sidebar()->item(pages::kCleanup), Qt::LeftButton);
    QCOMPARE(s.shell->pageIndex(), pages::kCleanup);
    QVERIFY(!s.shell->cleanupFocus());
    // The page has to be fetched again: pages are made anew on a change, so the earlier pointer no
    // longer stands for the one on show.
    cleanup = qobject_cast<CleanupPage *>(s.shell->page());
    QVERIFY(cleanup);
    QVERIFY(!cleanup->focus());
    // The profile card opens the account page.
    QTest::mouseClick(s.sidebar()->profileCard(), Qt::LeftButton);
    QCOMPARE(s.shell->pageIndex(), pages::kAccount);
}

void TestAppShell::pressingTheShownPageKeepsIt()
{
    Shell s;
    s.boot();
    // Needed for the isVisible() check below, which is false for a child of a window that was
    // never shown.
    s.shell->show();
    QTest::mouseClick(s.sidebar()->item(pages::kScan), Qt::LeftButton);
    // QPointer turns null when the widget is destroyed, which is how the test later sees that the
    // old page is gone.
    QPointer<QWidget> page = s.shell->page();
    auto *scan = qobject_cast<ScanPage *>(page.data());
    QVERIFY(scan);
    // The typed path marks this instance: it survives a press on the same item, and an empty field
    // at the end proves a new page.
    QTest::keyClicks(scan->pathField(), QStringLiteral("/Users/ada/Downloads"));
    QTest::mouseClick(s.sidebar()->item(pages::kScan), Qt::LeftButton);
    QCOMPARE(s.shell->page(), page.data());
    QCOMPARE(scan->pathField()->text(), QStringLiteral("/Users/ada/Downloads"));
    QVERIFY(scan->isVisible());
    // Another page is made anew, and so is the page when it is chosen again after it.
    QTest::mouseClick(s.sidebar()->item(pages::kThreats), Qt::LeftButton);
    QCOMPARE(s.shell->pageIndex(), pages::kThreats);
    QTRY_VERIFY(!page);
    QTest::mouseClick(s.sidebar()->item(pages::kScan), Qt::LeftButton);
    QVERIFY(s.shell->page() != nullptr);
    QVERIFY(qobject_cast<ScanPage *>(s.shell->page())->pathField()->text().isEmpty());
}

void TestAppShell::threatBadgeFollowsTheStatus()
{
    Shell s;
    QCOMPARE(s.sidebar()->item(pages::kThreats)->badge(), 0); // no status document yet
    // Set before boot, so the first status the shell fetches already counts three open threats.
    s.engine->status()[QStringLiteral("threats_open")] = 3;
    s.boot();
    QTRY_COMPARE(s.sidebar()->item(pages::kThreats)->badge(), 3);
    for (int i = 0; i < destinations().size(); ++i)
        if (i != pages::kThreats)
            QCOMPARE(s.sidebar()->item(i)->badge(), 0);
    // No second boot here: the change has to arrive through the regular polling.
    s.engine->status()[QStringLiteral("threats_open")] = 0;
    QTRY_COMPARE(s.sidebar()->item(pages::kThreats)->badge(), 0);
}

void TestAppShell::profileCard_data()
{
    QTest::addColumn<QVariant>("email");
    QTest::addColumn<QString>("name");
    QTest::newRow("signed out") << QVariant() << QStringLiteral("My account");
    QTest::newRow("signed in") << QVariant(QStringLiteral("ada@example.com")) << QStringLiteral("ada@example.com");
}

void TestAppShell::profileCard()
{
    QFETCH(QVariant, email);
    QFETCH(QString, name);
    Shell s(std::nullopt, true, email.isValid() ? std::optional<QString>(email.toString()) : std::nullopt);
    QCOMPARE(s.sidebar()->profileCard()->nameLine(), name);
    // Before boot there is no status document, so the card says this whether or not someone is
    // signed in.
    QCOMPARE(s.sidebar()->profileCard()->stateLine(), QStringLiteral("Checking"));
    s.engine->status()[QStringLiteral("pause")] = QJsonObject{{QStringLiteral("paused"), true}};
    s.boot();
    QTRY_COMPARE(s.sidebar()->profileCard()->stateLine(), QStringLiteral("Protection paused"));
}

void TestAppShell::busyMarksWhileAScanRuns()
{
    Shell s;
    s.boot();
    QVERIFY(!s.sidebar()->item(pages::kScan)->busy());
    QVERIFY(!s.shell->header()->busy());
    s.shell->startScan(QStringLiteral("quick"));
    QCOMPARE(s.shell->pageIndex(), pages::kScan); // at once, before the engine answers
    QTRY_VERIFY(s.shell->scanController()->running());
    // These checks do not wait, so the marks must already be set by the time running() turns true.
    QVERIFY(s.sidebar()->item(pages::kScan)->busy());
    QVERIFY(s.shell->header()->busy());
    QVERIFY(s.shell->patrol()->walking());
    QCOMPARE(s.shell->patrol()->figureToolTip(), QStringLiteral("Scanning your computer…"));
    // The busy mark stays whatever page is on show; a second start only shows the Scan page.
    s.shell->select(pages::kSettings);
    QVERIFY(s.sidebar()->item(pages::kScan)->busy());
    s.shell->startScan(QStringLiteral("full"));
    QCOMPARE(s.shell->pageIndex(), pages::kScan);
    // Still one request, from the "quick" start; the "full" start during a running scan must not
    // send another.
    QCOMPARE(s.engine->count("POST", QStringLiteral("/scans")), 1);

    // The fixture set the engine's pace to 0, and the test moves the scan to its end by hand here,
    // after the busy checks are done.
    s.engine->step(1000);
    QTRY_VERIFY(!s.shell->scanController()->running());
    QVERIFY(!s.sidebar()->item(pages::kScan)->busy());
    QVERIFY(!s.shell->header()->busy());
}

void TestAppShell::scanRunningAtStartIsFollowed()
{
    Shell s;
    // Another window started a scan before this one opened.
    ScanController elsewhere(s.shell->client());
    await(elsewhere.start(QStringLiteral("full")));
    // Copied out before dispose(), to be compared with the record that the shell's own controller
    // finds at boot.
    const QString id = elsewhere.record()->id();
    elsewhere.dispose();
    s.boot();
    QTRY_VERIFY(s.shell->scanController()->record());
    // The same id shows that the shell took up the running scan and did not start one of its own.
    QCOMPARE(s.shell->scanController()->record()->id(), id);
    QVERIFY(s.sidebar()->item(pages::kScan)->busy());
}

void TestAppShell::engineDownAtStartThenBack()
{
    Shell s(std::nullopt, false);
    QCOMPARE(s.shell->statusController()->state(), ProtectionState::Checking);
    QCOMPARE(s.shell->header()->state(), ProtectionState::Checking);
    s.boot();
    QTRY_COMPARE(s.shell->header()->state(), ProtectionState::Off);
    QCOMPARE(s.sidebar()->profileCard()->stateLine(), QStringLiteral("Protection off"));
    // The shell's engine address was fixed at construction, so the engine must come back on
    // exactly that port.
    QCOMPARE(s.engine->start(s.port), s.port);
    QTRY_VERIFY(s.shell->statusController()->status());
    const ProtectionState state = protection::of(s.shell->statusController()->status());
    // The header still shows Off from the outage, so if the expected state were Off too, the wait
    // below would pass without any update.
    QVERIFY(state != ProtectionState::Off && state != ProtectionState::Checking);
    QTRY_COMPARE(s.shell->header()->state(), state);
    QCOMPARE(s.sidebar()->profileCard()->stateLine(), protection::label(state));
}

// Checks only the start and end of the text; what stands between the parentheses is left open.
void TestAppShell::attributionIsRegistered()
{
    const LicenseEntry entry = stalkerwareAttribution();
    QCOMPARE(entry.packages, QStringList{QStringLiteral("Stalkerware Indicators (Echap)")});
    QVERIFY(entry.text.startsWith(
        QStringLiteral("Vantel's list of known stalkerware apps comes from the Stalkerware Indicators project by Echap (")));
    QVERIFY(entry.text.endsWith(QStringLiteral("). Only package and app names are used.")));
}

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
