// One run of the notifier against fake platform layers with short timings: the mode chosen, the report made
// once, the post and its click, and the end of the run.

#include "notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vantel::notifier;

namespace {

// Answers go out through zero timers, so a callback runs on a later turn of the event loop and
// never inside the call that asked for it. The center is the context of those timers, which drops
// an answer still due when the center is destroyed.
class FakeCenter final : public NotificationCenter
{
public:
    bool granted = true;
    bool added = true;
    bool reportsClicks = false;
    NotificationPermission permission = NotificationPermission::Authorized;
    int authorizationRequests = 0;
    QList<NotificationContent> posts;

    void requestAuthorization(std::function<void(bool)> done) override
    {
        // The request is counted at once, but granted is read when the answer is delivered, so a
        // test can set it at any time before the event loop turns.
        ++authorizationRequests;
        QTimer::singleShot(0, this, [this, done] { done(granted); });
    }
    void currentPermission(std::function<void(NotificationPermission)> done) override
    {
        QTimer::singleShot(0, this, [this, done] { done(permission); });
    }
    void add(const NotificationContent &content, std::function<void(bool, bool)> done) override
    {
        // The content is recorded before the answer goes out, so it stays in posts even when added
        // is false.
        posts.append(content);
        QTimer::singleShot(0, this, [this, done] { done(added, reportsClicks); });
    }
    void click() { emit clicked(); }
    void close() { emit closed(); }
};

class FakeLocation final : public LocationManager
{
public:
    LocationStatus current = LocationStatus::AuthorizedAlways;
    // With false, start() sends no signal, and a report can then come only from the notifier's
    // timer unless the test calls change().
    bool tellsAtStart = true;
    int starts = 0;
    int requests = 0;

    void start() override
    {
        ++starts;
        if (tellsAtStart)
            QTimer::singleShot(0, this, &LocationManager::authorizationChanged);
    }
    LocationStatus status() const override { return current; }
    void requestWhenInUseAuthorization() override { ++requests; }
    bool servicesEnabled() const override { return false; }
    void change(LocationStatus s)
    {
        // The status is stored before the signal goes out, because a slot that calls status() must
        // already read the new value.
        current = s;
        emit authorizationChanged();
    }
};

class FakeWifi final : public WifiClient
{
public:
    WifiSnapshot state;
    // Holds one entry per snapshot with its argument. Comparing it with {false} therefore checks
    // two things: one snapshot was taken, and it was asked to leave the networks out.
    QList<bool> calls;
    WifiSnapshot snapshot(bool withNetworks) override
    {
        calls.append(withNetworks);
        return state;
    }
};

// Milliseconds: the report moment 60, the longer one when asking 150, the quit delay 20, the bare
// start 80 and the longest wait for a click 200. Tests put 5000 in a place whose timer must not be
// what ends the run.
constexpr Timings kShort{60, 150, 20, 80, 200};

// Members are destroyed from the last to the first, so the spy and the notifier go before the
// fakes, printed and opened, which the platform handed to the notifier points into. Keep the
// notifier declared below them.
struct Run
{
    FakeCenter center;
    FakeLocation location;
    FakeWifi wifi;
    QList<QByteArray> printed;
    int opened = 0;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<QSignalSpy> finished;

    void start(const QStringList &options, Timings timings = kShort)
    {
        Platform p{&center, &location, &wifi, [this] { ++opened; },
                   [this](const QByteArray &b) { printed.append(b); }};
        notifier = std::make_unique<Notifier>(p, timings);
        // The spy is attached before start(), so an early finished signal would be counted too.
        finished = std::make_unique<QSignalSpy>(notifier.get(), &Notifier::finished);
        notifier->start(QStringList{QStringLiteral("vantel_notifier")} + options);
    }
    // When nothing was printed, value(0) gives an empty array and the result is an empty object
    // instead of an index error. Later prints are ignored here, so tests check printed.size()
    // separately.
    QJsonObject report() const { return QJsonDocument::fromJson(printed.value(0)).object(); }
};

} // namespace

class TestNotifierRun : public QObject
{
    Q_OBJECT
private slots:
    void permissionModeReportsWithoutScanAndPostsNothing();
    void reportModeReportsAsSoonAsLocationIsSettled();
    void reportModeReportsAtItsLatestMomentWithoutAnAnswer();
    void askingRequestsLocationOnceAndWaitsForTheAnswer();
    void askingUnansweredReportsAtTheLongerMoment();
    void timerAndCallbackBothFiringGiveOneReport();
    void scanSectionOnlyWithScan();
    void reportIsAlsoWrittenToOut();
    void refusedPostEndsWithNothingPosted();
    void postWithoutClicksEndsAfterTheAdd();
    void postWaitsForTheClickThatOpensTheMainProgram();
    void postEndsOnCloseOrAfterItsLongestWait();
    void bareStartEndsAfterItsTime();
};

// Every other mode's options are given as well, to show that --ask-notifications outranks them:
// the permission is requested once, nothing is posted, and location is read but not requested.
void TestNotifierRun::permissionModeReportsWithoutScanAndPostsNothing()
{
    Run run;
    run.location.current = LocationStatus::NotDetermined;
    run.start({"--scan", "--title", "t", "--message", "m", "--ask-notifications"});
    QTRY_COMPARE(run.finished->size(), 1);
    QCOMPARE(run.printed.size(), 1);
    // The whole object is compared, which also proves that no "scan" key appears although --scan
    // was given.
    QCOMPARE(
        run.report(),
        QJsonObject(
            {{"ssid", ""}, {"location", "not_asked"}, {"services_on", false}, {"notifications", "allowed"}}));
    QCOMPARE(run.center.authorizationRequests, 1);
    QVERIFY(run.center.posts.isEmpty());
    QCOMPARE(run.location.requests, 0);
}

void TestNotifierRun::reportModeReportsAsSoonAsLocationIsSettled()
{
    const QList<std::pair<LocationStatus, QString>> cases = {
        {LocationStatus::Denied, "denied"},
        {LocationStatus::Restricted, "restricted"},
        {LocationStatus::AuthorizedWhenInUse, "allowed"}};
    // The three statuses count as settled, so the signal sent at start is enough to trigger the
    // report. The timings outside the quit delay are 5000 ms.
    for (const auto &[status, text] : cases) {
        Run run;
        run.location.current = status;
        run.center.permission = NotificationPermission::Denied;
        run.wifi.state.hasInterface = true;
        run.wifi.state.ssid = "home";
        // Asking changes nothing once the status is settled.
        run.start({"--ask-location"}, Timings{5000, 5000, 20, 5000, 5000});
        // QTRY_COMPARE gives up after 5000 ms by default. A report made by the 5000 ms timer, plus
        // the 20 ms quit delay, would come too late, so passing means the location signal caused
        // it.
        QTRY_COMPARE(run.finished->size(), 1);
        QCOMPARE(run.location.requests, 0);
        QCOMPARE(run.report().value("location").toString(), text);
        QCOMPARE(run.report().value("ssid").toString(), "home");
        QCOMPARE(run.report().value("notifications").toString(), "denied");
        QVERIFY(!run.report().contains("scan"));
        QCOMPARE(run.wifi.calls, QList<bool>{false});
    }
}

void TestNotifierRun::reportModeReportsAtItsLatestMomentWithoutAnAnswer()
{
    Run run;
    // No signal comes, so the report has to wait for the 60 ms moment. At 20 ms nothing may be
    // printed yet.
    run.location.tellsAtStart = false;
    run.location.current = LocationStatus::NotDetermined;
    run.start({"--wifi"});
    QTest::qWait(20);
    QVERIFY(run.printed.isEmpty());
    QTRY_COMPARE(run.printed.size(), 1);
    QCOMPARE(run.report().value("location").toString(), "not_asked");
    QTRY_COMPARE(run.finished->size(), 1);
}

void TestNotifierRun::askingRequestsLocationOnceAndWaitsForTheAnswer()
{
    Run run;
    run.location.current = LocationStatus::NotDetermined;
    run.start({"--ask-location"}, Timings{20, 5000, 20, 20, 20});
    QTRY_COMPARE(run.location.requests, 1);
    // A signal that repeats the undecided status must neither ask a second time nor count as an
    // answer.
    run.location.change(LocationStatus::NotDetermined);
    QTest::qWait(60); // longer than the short report moment: asking waits for the longer one
    QCOMPARE(run.location.requests, 1);
    QVERIFY(run.printed.isEmpty());
    // The answer comes long before the 5000 ms moment, so the end that follows is due to the
    // answer and not to the timer.
    run.location.change(LocationStatus::AuthorizedWhenInUse);
    QTRY_COMPARE(run.finished->size(), 1);
    QCOMPARE(run.printed.size(), 1);
    QCOMPARE(run.report().value("location").toString(), "allowed");
}

void TestNotifierRun::askingUnansweredReportsAtTheLongerMoment()
{
    Run run;
    run.location.current = LocationStatus::NotDetermined;
    // The status stays undecided after the request, so the report comes at 150 ms and still says
    // "not_asked".
    run.start({"--ask-location"});
    QTRY_COMPARE(run.printed.size(), 1);
    QCOMPARE(run.location.requests, 1);
    QCOMPARE(run.report().value("location").toString(), "not_asked");
}

void TestNotifierRun::timerAndCallbackBothFiringGiveOneReport()
{
    Run run;
    run.location.tellsAtStart = false;
    run.start({"--wifi"});
    QTRY_COMPARE(run.printed.size(), 1);
    // The report was already made by the timer. Two settled statuses now arrive before or around
    // the 20 ms quit delay, and neither may print again or finish the run twice.
    run.location.change(LocationStatus::Denied);
    run.location.change(LocationStatus::AuthorizedAlways);
    QTRY_COMPARE(run.finished->size(), 1);
    // Waits longer than twice the quit delay, so a late second report or end would show up in the
    // counts.
    QTest::qWait(50);
    QCOMPARE(run.printed.size(), 1);
    QCOMPARE(run.finished->size(), 1);
    QCOMPARE(run.report().value("location").toString(), "allowed");
}

void TestNotifierRun::scanSectionOnlyWithScan()
{
    Run none;
    none.start({"--scan"});
    QTRY_COMPARE(none.finished->size(), 1);
    QCOMPARE(none.report().value("scan").toObject(), QJsonObject());
    // toObject() gives an empty object for a missing key as well, so contains() is needed to prove
    // that the section is there without an interface.
    QVERIFY(none.report().contains("scan"));
    QCOMPARE(none.wifi.calls, QList<bool>{true});

    Run joined;
    joined.wifi.state.hasInterface = true;
    joined.wifi.state.ssid = "home";
    // The last value is the radio mode: 4 becomes "802.11n" in the report.
    joined.wifi.state.link = WifiLink{"home", "b", -40, -95, 6.5, 1, ChannelBand::Band2GHz, 20, 4};
    joined.wifi.state.networks = QList<WifiNetwork>{};
    joined.start({"--scan"});
    QTRY_COMPARE(joined.finished->size(), 1);
    const QJsonObject scan = joined.report().value("scan").toObject();
    QCOMPARE(scan.value("current").toObject().value("radio").toString(), "802.11n");
    QCOMPARE(scan.value("networks").toArray().size(), 0);
}

void TestNotifierRun::reportIsAlsoWrittenToOut()
{
    // Declared before the run, so the folder is removed only after the notifier is gone.
    QTemporaryDir dir;
    Run run;
    run.start({"--wifi", "--out", dir.filePath("r.json")});
    QTRY_COMPARE(run.finished->size(), 1);
    QFile f(dir.filePath("r.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), run.printed.value(0));
}

void TestNotifierRun::refusedPostEndsWithNothingPosted()
{
    Run run;
    // The refusal arrives before add() would be called, so the run ends with no post and no
    // report.
    run.center.granted = false;
    run.start({"--title", "t", "--message", "m"});
    QTRY_COMPARE(run.finished->size(), 1);
    QVERIFY(run.center.posts.isEmpty());
    QVERIFY(run.printed.isEmpty());
}

void TestNotifierRun::postWithoutClicksEndsAfterTheAdd()
{
    // Without click reports there is nothing to wait for, so the run ends whether the add
    // succeeded or failed. The markup in the message must reach the center unchanged.
    for (bool added : {true, false}) {
        Run run;
        run.center.added = added;
        run.start({"--title", "Threat found", "--message", "<b>x</b>", "--kind", "threat"});
        QTRY_COMPARE(run.finished->size(), 1);
        QCOMPARE(run.center.posts.size(), 1);
        QCOMPARE(run.center.posts.first().title, "Threat found");
        QCOMPARE(run.center.posts.first().body, "<b>x</b>");
        QCOMPARE(run.center.posts.first().style, (NotificationStyle{true, true}));
        QVERIFY(run.printed.isEmpty());
        QCOMPARE(run.opened, 0);
    }
}

void TestNotifierRun::postWaitsForTheClickThatOpensTheMainProgram()
{
    Run run;
    run.center.reportsClicks = true;
    run.start({"--title", "t", "--message", "m", "--kind", "warning"}, Timings{20, 20, 20, 20, 5000});
    QTRY_COMPARE(run.center.posts.size(), 1);
    // Three times the 20 ms timings pass without an end, which shows that the notifier is waiting
    // for the click.
    QTest::qWait(60);
    QCOMPARE(run.finished->size(), 0);
    run.center.click();
    run.center.close(); // servers close a clicked notification
    // Checked without a wait: the main program must be opened while click() is still emitting, and
    // the close right after it must not open it again.
    QCOMPARE(run.opened, 1);
    QTRY_COMPARE(run.finished->size(), 1);
    QTest::qWait(40);
    QCOMPARE(run.finished->size(), 1);
}

void TestNotifierRun::postEndsOnCloseOrAfterItsLongestWait()
{
    Run closed;
    closed.center.reportsClicks = true;
    closed.start({"--title", "t", "--message", "m"}, Timings{20, 20, 20, 20, 5000});
    QTRY_COMPARE(closed.center.posts.size(), 1);
    // With a 5000 ms click wait, the end has to come from the close, which opens nothing.
    closed.center.close();
    QTRY_COMPARE(closed.finished->size(), 1);
    QCOMPARE(closed.opened, 0);

    Run ignored;
    ignored.center.reportsClicks = true;
    // Neither click nor close comes here, so the 200 ms wait ends the run.
    ignored.start({"--title", "t", "--message", "m"});
    QTRY_COMPARE(ignored.finished->size(), 1);
    QCOMPARE(ignored.opened, 0);
}

void TestNotifierRun::bareStartEndsAfterItsTime()
{
    Run run;
    // A title without a message is not a post, so the notifier falls back to the bare start. It is
    // still running after 20 ms, ends after its 80 ms, and touches neither the center nor the
    // location manager.
    run.start({"--title", "t"});
    QTest::qWait(20);
    QCOMPARE(run.finished->size(), 0);
    QTRY_COMPARE(run.finished->size(), 1);
    QVERIFY(run.printed.isEmpty());
    QVERIFY(run.center.posts.isEmpty());
    QCOMPARE(run.center.authorizationRequests, 0);
    QCOMPARE(run.location.starts, 0);
}

// The timers need an event loop but no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestNotifierRun)
#include "tst_notifier_run.moc"
