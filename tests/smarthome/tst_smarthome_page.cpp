// The Smart Home page against the stand-in engine over loopback: the first load and its retry, the poll while
// the engine looks for devices, the question for a network that is not yet yours, approving, scanning,
// forgetting after a question, the monitor switch, the Wi-Fi rescan, a late answer for an earlier choice, and
// the risky services with their steps and the settings address of a device.

#include "../threats/threat_test_kit.h"

#include "core/engine/status_controller.h"
#include "core/platform/open_links.h"
#include "features/smarthome/network_picker.h"
#include "features/smarthome/smarthome_page.h"
#include "features/smarthome/wifi_analyzer.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/permissions_panel.h"
#include "kit/widgets/vantel_switch.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTest>

using namespace vantel;
using namespace vantel::smarthome;
using testing::await;

namespace {

struct HomeSeeder : EngineClient
{
    using EngineClient::EngineClient;
    // Sends the object as it stands to the engine's test route; the page sees the change when it
    // next asks the engine.
    QCoro::Task<QJsonValue> put(QJsonObject state)
    {
        return send("PUT", QStringLiteral("/standin/home"), state);
    }
    QCoro::Task<QJsonObject> settingsNow() { return settings(); }
};

// Filled by recordLaunch() and emptied by init() before each test function, so entries of one test
// do not leak into the next.
QStringList g_launches;

// Takes its arguments by value because a coroutine keeps such copies in its own frame. The program
// name is left out, as only the address handed to it matters to the tests.
QCoro::Task<> recordLaunch(QString, QStringList arguments)
{
    g_launches << arguments;
    co_return;
}

// A page over its own stand-in engine, shown at the small page size.
struct Fixture
{
    testing::EngineFixture f;
    std::unique_ptr<StatusController> status;
    std::unique_ptr<QWidget> window;
    SmartHomePage *page = nullptr;
    std::unique_ptr<kit_test::ToastLog> toasts;

    // The order matters: the state has to be put before goDown(), while the engine can still
    // answer, and both come before the page exists. With down set, the page therefore meets a
    // stopped engine from its first request.
    explicit Fixture(QJsonObject state = {}, bool down = false)
    {
        f.engine->setPace(0);
        if (!state.isEmpty())
            put(state);
        if (down)
            f.engine->goDown();
        status = std::make_unique<StatusController>(f.client.get());
        window = std::make_unique<QWidget>();
        window->resize(760, 580);
        page = new SmartHomePage(status.get(), window.get());
        // Short intervals keep the tests quick. The waits that prove silence, 250 and 350 ms, are
        // more than twice as long as either 100 or 60, so a repeat still going would show up.
        page->setIntervals(100, 60);
        page->resize(760, 580);
        toasts = std::make_unique<kit_test::ToastLog>(page);
        window->show();
    }
    // Members are destroyed in reverse order, which would end toasts before the page it listens
    // to. Resetting window first deletes the page as its child while toasts, status and the engine
    // still exist.
    ~Fixture() { window.reset(); }
    void put(const QJsonObject &state)
    {
        HomeSeeder seeder(f.url());
        await(seeder.put(state));
    }
    bool loaded() const { return !page->loadingShown(); }
    // Gives a null string before the first toast, since last() on an empty list is not allowed;
    // polling checks can therefore call it at any time.
    QString lastMessage() const
    {
        return toasts->toasts.isEmpty() ? QString() : toasts->toasts.last().message;
    }
    int count(const char *verb, const char *path) const { return f.engine->count(verb, QLatin1String(path)); }
};

} // namespace

class SmartHomePageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        forceReduceMotion(true);
        // The launcher is global, so it is set once here and taken out again in cleanupTestCase().
        setLinkLauncher(recordLaunch);
    }
    void cleanupTestCase() { setLinkLauncher(nullptr); }
    void init() { g_launches.clear(); }

    // Rows sit on both sides of the unit changes. Whole units are cut, not rounded: 3599 s is 59
    // min, 86399 s is 23 h and 86400 s is the first day. A time in the future counts as just now.
    void ago_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-300) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("1 min") << qint64(60) << "1 min ago";
        QTest::newRow("59 min") << qint64(3599) << "59 min ago";
        QTest::newRow("1 h") << qint64(3600) << "1 h ago";
        QTest::newRow("23 h") << qint64(86399) << "23 h ago";
        QTest::newRow("1 day stays plural") << qint64(86400) << "1 days ago";
        QTest::newRow("3 days") << qint64(3 * 86400 + 5) << "3 days ago";
    }
    void ago()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // One value serves both arguments, so a clock tick between two calls cannot push 59 s over
        // to 60.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(SmartHomePage::ago(now.addSecs(-secondsAgo), now), text);
        QCOMPARE(SmartHomePage::ago(std::nullopt, now), QString());
    }

    void settingsAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http with host") << "http://192.168.1.1/" << true;
        QTest::newRow("https with host") << "HTTPS://router.local:8443/admin" << true;
        QTest::newRow("no host") << "http:///admin" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:a@b.example" << false;
        QTest::newRow("bare host") << "192.168.1.1" << false;
        QTest::newRow("option") << "--help" << false;
        QTest::newRow("empty") << "" << false;
    }
    void settingsAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(SmartHomePage::openableSettingsUrl(url), opens);
    }

    void engineDownRetriesUntilTheFirstLoad()
    {
        Fixture x({}, true);
        QTRY_COMPARE_WITH_TIMEOUT(x.page->loadingText(),
                                  QStringLiteral("The Vantel engine is not running. Trying again…"), 5000);
        QVERIFY(x.page->loadingShown());
        // The switch does not exist before the first load, so callers must expect a null pointer.
        QVERIFY(!x.page->monitorSwitch());
        x.f.engine->start();
        QTRY_VERIFY_WITH_TIMEOUT(x.loaded(), 5000);
        const int loads = x.count("GET", "/home/wifi");
        QTest::qWait(350);
        QCOMPARE(x.count("GET", "/home/wifi"), loads); // no retry once loaded
        QVERIFY(x.page->monitorSwitch());
    }

    void liveCardOfTheHomeNetwork()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        QCOMPARE(x.page->selectedId(), std::optional<QString>(QStringLiteral("net-home")));
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Live);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("2 devices have a risky service open"));
        QCOMPARE(x.page->newChipText(), QStringLiteral("1 new"));
        QCOMPARE(x.page->lastScanText(), QStringLiteral("Last scan 2 h ago"));
        QCOMPARE(x.page->deviceNames().first(), QStringLiteral("Home router"));
        QVERIFY(x.page->monitorSwitch()->value());
        QCOMPARE(x.page->picker()->buttonText(), QStringLiteral("Sam's Home"));
        QVERIFY(x.page->picker()->moreButton()->isEnabled());
        QCOMPARE(x.page->analyzer()->variant(), WifiAnalyzer::Variant::Analysis);
        QVERIFY(!x.page->locationPanel());
        // A saved network of the user's: its stored devices, no scan button.
        await(x.page->select(QStringLiteral("net-parents")));
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Stored);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("2 devices · last seen 3 days ago"));
        QCOMPARE(x.page->monitorDescription(),
                 QStringLiteral("Devices seen on Parents' Wi-Fi last time. Connect to it to scan it again."));
        QVERIFY(!x.page->scanButton());
        // A network that is not the user's, seen earlier and not the current one: its devices as they were.
        x.put({{"devices", QJsonObject{{"net-cafe", QJsonArray{QJsonObject{{"name", "Till"},
                                                                           {"ip", "10.1.0.5"},
                                                                           {"kind", "printer"},
                                                                           {"issues", QJsonArray{}}}}}}},
               {"scanned_at", QJsonObject{{"net-cafe", QDateTime::currentDateTimeUtc().addSecs(-600).toString(
                                                           Qt::ISODate)}}}});
        // Selecting makes the page ask for the devices, so the state just put is seen. The 600
        // seconds since the scan read as "10 min ago".
        await(x.page->select(QStringLiteral("net-cafe")));
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Stored);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("1 devices · last seen 10 min ago"));
        QCOMPARE(x.page->deviceNames(), QStringList{"Till"});
        // Nothing picked that exists: the plain card and picker text.
        await(x.page->select(QStringLiteral("gone")));
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::NoNetwork);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("This Mac is not connected to a network"));
        QCOMPARE(x.page->picker()->buttonText(), QStringLiteral("Not connected to a network"));
        QVERIFY(!x.page->picker()->moreButton()->isEnabled());
    }

    void pollsWhileTheEngineLooksForDevices()
    {
        // Null devices mean that no scan result exists yet, and 1000 ticks keep the engine looking
        // for as long as the test needs.
        Fixture x({{"devices", QJsonObject{{"net-home", QJsonValue::Null}}}, {"looking_ticks", 1000}});
        QTRY_VERIFY(x.loaded());
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("Scanning your home network…"));
        QVERIFY(x.page->scanButton()->busy());
        QCOMPARE(x.page->scanButton()->shownLabel(), QStringLiteral("Scanning…"));
        const int first = x.count("GET", "/home/devices");
        // Two more requests are needed, as a single one could belong to the first load and would
        // prove no repetition.
        QTRY_VERIFY(x.count("GET", "/home/devices") >= first + 2);
        // Leaves one tick of looking, which step(1) then uses up, so a following poll gets the
        // devices.
        x.put({{"looking_ticks", 1}});
        x.f.engine->step(1);
        QTRY_COMPARE(x.page->monitorStatus(), QStringLiteral("2 devices have a risky service open"));
        QVERIFY(!x.page->scanButton()->busy());
        const int settled = x.count("GET", "/home/devices");
        QTest::qWait(250);
        QCOMPARE(x.count("GET", "/home/devices"), settled);
    }

    void approvingTheNetworkThisMacIsOnScansIt()
    {
        Fixture x({{"current", "net-cafe"}});
        QTRY_VERIFY(x.loaded());
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Consent);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("Waiting for your answer"));
        QCOMPARE(x.page->consentHeading(), QStringLiteral("Is Corner Cafe your network?"));
        QVERIFY(!x.page->picker()->moreButton()->isEnabled());
        // Since net-cafe is the network in use, the click leads to two requests in turn, approve
        // and then scan. The toast reports the scan's result, so both requests have been counted
        // by the time it shows.
        x.page->approveButton()->click();
        QTRY_VERIFY(x.toasts->messages().contains(QStringLiteral("Found 2 devices on your home network.")));
        QCOMPARE(x.count("POST", "/home/networks/approve"), 1);
        QCOMPARE(x.count("POST", "/home/scan"), 1);
        QTRY_COMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Live);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("2 devices · secure Wi-Fi"));
        QVERIFY(x.page->picker()->moreButton()->isEnabled());
    }

    void approvingASavedNetworkOnlyMarksIt()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        await(x.page->select(QStringLiteral("net-hotel")));
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Consent);
        QCOMPARE(x.page->monitorStatus(), QStringLiteral("Not connected"));
        // The Mac is still on net-home and only the choice moved to net-hotel, which is why
        // approving sends no scan.
        await(x.page->approve());
        QTRY_VERIFY(!x.toasts->toasts.isEmpty());
        QCOMPARE(x.toasts->toasts.last().title, QStringLiteral("Hotel Lobby is marked as your network"));
        QCOMPARE(x.toasts->toasts.last().message,
                 QStringLiteral("Vantel will check its devices next time you connect to it."));
        QCOMPARE(x.count("POST", "/home/scan"), 0);
    }

    void scanShowsBusyAndReports()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        // Fifteen ticks at the 20 ms pace set next make 300 ms, long enough to catch the busy
        // state.
        x.put({{"scan_ticks", 15}});
        x.f.engine->setPace(20); // the scan answers 300 ms later
        x.page->scanButton()->click();
        QTRY_VERIFY(x.page->scanning());
        QVERIFY(x.page->scanButton()->busy());
        QCOMPARE(x.page->scanButton()->shownLabel(), QStringLiteral("Scanning…"));
        QVERIFY(!x.page->scanButton()->actionable());
        QTRY_VERIFY_WITH_TIMEOUT(
            x.toasts->messages().contains(QStringLiteral("Found 7 devices on your home network.")), 5000);
        QTRY_VERIFY(!x.page->scanning());
        QVERIFY(!x.page->scanButton()->busy());
        QCOMPARE(x.page->lastScanText(), QStringLiteral("Last scan just now"));
    }

    void forgetAsksFirst()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        // Runs up to the question and stops there. Awaiting it at once would block this function
        // before it could answer, so the answer is given first and the task awaited after.
        auto no = x.page->forget();
        const auto shown = kit_test::answer(x.page, kit_test::Answer::Cancel);
        QCOMPARE(shown.first, QStringLiteral("Stop watching Sam's Home?"));
        QCOMPARE(shown.second,
                 QStringLiteral("Vantel will stop looking for devices on this network and forget the "
                                "ones it has seen. You can turn it back on any time."));
        await(std::move(no));
        QCOMPARE(x.count("POST", "/home/networks/forget"), 0);

        auto yes = x.page->forget();
        kit_test::answer(x.page, kit_test::Answer::Yes);
        await(std::move(yes));
        QCOMPARE(x.count("POST", "/home/networks/forget"), 1);
        QCOMPARE(x.count("POST", "/home/scan"), 1); // it was the network this Mac is on
        QTRY_COMPARE(x.lastMessage(), QStringLiteral("Vantel no longer watches Sam's Home."));
        // The network is still the current one but no longer the user's, so the page asks about it
        // again.
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Consent);
    }

    void aLateAnswerForAnEarlierChoiceIsDropped()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        // The first devices answer (for the parents' network) comes late; the hotel's comes at once.
        x.f.engine->setHook("GET", QStringLiteral("/home/devices"), standin::Hook{300, std::nullopt, 1});
        // The hook holds this request back for 300 ms and is then used up, so the next select()
        // overtakes it.
        auto earlier = x.page->select(QStringLiteral("net-parents"));
        await(x.page->select(QStringLiteral("net-hotel")));
        // Waits for the late answer to arrive; checking earlier would pass without testing
        // anything.
        await(std::move(earlier));
        QCOMPARE(x.page->selectedId(), std::optional<QString>(QStringLiteral("net-hotel")));
        QVERIFY(x.page->devices());
        QVERIFY(!x.page->devices()->contains(QStringLiteral("result"))); // the hotel has no devices
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Consent);

        // A reload that began before a choice does not take the choice back.
        x.f.engine->setHook("GET", QStringLiteral("/home/devices"), standin::Hook{300, std::nullopt, 1});
        auto reload = x.page->load();
        // The reload must have sent its devices request before the choice changes. The count is
        // above zero since the earlier loads, so the last log entry is what shows it.
        QTRY_VERIFY(x.count("GET", "/home/devices") > 0 &&
                    x.f.engine->requestLog().last().rawPath == QLatin1String("/home/devices"));
        await(x.page->select(QStringLiteral("net-parents")));
        await(std::move(reload));
        QCOMPARE(x.page->selectedId(), std::optional<QString>(QStringLiteral("net-parents")));
        QCOMPARE(x.page->monitorCardKind(), SmartHomePage::MonitorCard::Stored);
    }

    void riskyServicesWithStepsAndSettings()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        auto labels = [&] {
            QStringList out;
            for (auto *b : x.page->issueButtons())
                out << b->objectName() + QLatin1Char('=') + b->label();
            return out;
        };
        // The order is by device: the router's toggle, its settings button, then the camera's
        // toggle. The clicks below rely on these positions 0, 1 and 2.
        QCOMPARE(labels(), (QStringList{"issueToggle=How to fix", "issueSettings=Open router settings",
                                        "issueToggle=How to fix"}));
        x.page->issueButtons().at(0)->click();
        QCOMPARE(x.page->expandedIssues(), QSet<QString>{QStringLiteral("192.168.1.1:23")});
        QCOMPARE(x.page->shownSteps().size(), 3);
        QCOMPARE(labels().first(), QStringLiteral("issueToggle=Hide steps"));
        x.page->issueButtons().at(2)->click(); // the camera's, on its own
        QCOMPARE(x.page->expandedIssues().size(), 2);
        x.page->issueButtons().at(1)->click();
        // The click starts a task, so the launch is polled for. The address must be the sole
        // argument.
        QTRY_COMPARE(g_launches, QStringList{QStringLiteral("http://192.168.1.1/")});
        x.page->toggleIssue(QStringLiteral("192.168.1.1:23"));
        // The router's three steps go and the camera's two stay: 5 - 3 = 2.
        QCOMPARE(x.page->shownSteps().size(), 2);

        // Names and addresses come from devices on the network: plain text, and only web addresses open.
        const QString name = QStringLiteral("<img src=x onerror=alert(1)>Cam");
        // Of the three addresses only the https one may open. The labels below therefore show
        // three toggles and one settings button, right after the second toggle.
        const QJsonArray devices{
            QJsonObject{{"name", name},
                        {"ip", "10.0.0.9"},
                        {"kind", "camera"},
                        {"router", false},
                        {"issues", QJsonArray{QJsonObject{{"service", "<b>Web</b>"},
                                                          {"why", "x"},
                                                          {"port", 80},
                                                          {"admin_url", "file:///etc/passwd"}},
                                              QJsonObject{{"service", "Web"},
                                                          {"why", "y"},
                                                          {"port", 443},
                                                          {"admin_url", "https://cam.local/setup"}},
                                              QJsonObject{{"service", "Web"},
                                                          {"why", "z"},
                                                          {"port", 8080},
                                                          {"admin_url", "javascript:alert(1)"}}}}}};
        x.put({{"devices", QJsonObject{{"net-home", devices}}}});
        await(x.page->load());
        QCOMPARE(labels(), (QStringList{"issueToggle=How to fix", "issueToggle=How to fix",
                                        "issueSettings=Open its settings", "issueToggle=How to fix"}));
        bool sawName = false;
        QCoreApplication::processEvents(); // the new card shows
        for (auto *label : x.page->findChildren<cards::Text *>()) {
            if (!label->isVisibleTo(x.page))
                continue; // a card being replaced
            if (label->objectName() == QLatin1String("homeDeviceName")) {
                QCOMPARE(label->text(), name);
                QCOMPARE(label->textFormat(), Qt::PlainText);
                // Qt may render a tool tip as rich text, unlike the label set to plain text, so
                // the name has to be escaped there.
                QVERIFY(label->toolTip().contains(QStringLiteral("&lt;img src=x")));
                sawName = true;
            }
            // The other two sentences begin with "Web", so this picks out the first service, whose
            // markup must show as typed.
            if (label->objectName() == QLatin1String("homeIssueSentence") && label->text().startsWith('<'))
                QCOMPARE(label->text(), QStringLiteral("<b>Web</b> is open: x."));
        }
        // Without this the test would pass even if the loop never met a device name.
        QVERIFY(sawName);
    }

    void monitorSwitch()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        VantelSwitch *toggle = x.page->monitorSwitch();
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(x.page->homeMonitor(), std::optional<bool>(false));
        QTRY_COMPARE(x.lastMessage(), QStringLiteral("Home network monitor off."));
        QVERIFY(!x.page->monitorSwitch()->value());
        // Asks the engine itself, since the page could show the switch as off without having saved
        // it.
        HomeSeeder seeder(x.f.url());
        QCOMPARE(await(seeder.settingsNow()).value(QStringLiteral("home_monitor")), QJsonValue(false));

        // Fails the next settings request only; the second setMonitor(true) below then gets
        // through.
        x.f.engine->setHook(
            "PUT", QStringLiteral("/settings"),
            standin::Hook{0, standin::Reply::error(500, QStringLiteral("Settings are locked")), 1});
        await(x.page->setMonitor(true));
        QTRY_COMPARE(x.lastMessage(), QStringLiteral("Settings are locked (500)"));
        QCOMPARE(x.toasts->toasts.last().kind, ToastKind::Error);
        // After a refusal the page keeps the value the engine still has, off, instead of the one
        // asked for.
        QCOMPARE(x.page->homeMonitor(), std::optional<bool>(false));
        QVERIFY(!x.page->monitorSwitch()->value());
        await(x.page->setMonitor(true));
        QTRY_COMPARE(x.lastMessage(),
                     QStringLiteral("Home network monitor on. You will hear about new devices."));
        QVERIFY(x.page->monitorSwitch()->value());
    }

    void wifiRescanShowsBusy()
    {
        Fixture x;
        QTRY_VERIFY(x.loaded());
        // Delays the answer by 250 ms so that the busy state lasts long enough to be seen.
        x.f.engine->setHook("GET", QStringLiteral("/home/wifi"), standin::Hook{250, std::nullopt, 1});
        x.page->analyzer()->rescanButton()->click();
        QTRY_VERIFY(x.page->rescanningWifi());
        QCOMPARE(x.page->analyzer()->rescanButton()->shownLabel(), QStringLiteral("Scanning…"));
        QTRY_VERIFY(!x.page->rescanningWifi());
        QVERIFY(!x.page->analyzer()->rescanButton()->busy());
        QCOMPARE(x.count("GET", "/home/networks"), 1); // nothing else reloads
    }

    void locationRowWhenTheNameIsWithheld()
    {
        // Connected but without a readable name: the state in which the page asks for the location
        // permission.
        Fixture x({{"wifi_name", QJsonObject{{"withheld", true}}},
                   {"wifi", QJsonObject{{"connected", true}, {"needs_location", true}}}});
        QTRY_VERIFY(x.loaded());
        QVERIFY(x.page->needsLocation());
        QVERIFY(x.page->locationPanel());
        // The analyzer asks for the same permission, through the page's engine client.
        QCOMPARE(x.page->analyzer()->variant(), WifiAnalyzer::Variant::Location);
        QVERIFY(x.page->analyzer()->permissions());
        // The rows have no value until an answer has arrived, so they are polled for.
        QTRY_VERIFY(x.page->analyzer()->permissions()->rows().has_value());
    }
};

QTEST_MAIN(SmartHomePageTest)
#include "tst_smarthome_page.moc"
