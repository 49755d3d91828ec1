// The scan controller against the stand-in engine: following a scan to its end, the engine forgetting it,
// the engine going away and coming back, polls that never overlap, adopting and the one-scan-at-a-time rule.

#include "features/scan/scan_controller.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vantel;
using testing::await;

namespace {
struct Fixture
{
    Fixture()
    {
        f.engine->setPace(0); // scans move only when the test steps them
        controller = std::make_unique<ScanController>(f.client.get());
        controller->setPollInterval(30ms);
    }
    int polls() const { return f.engine->count("GET", QStringLiteral("/scans/") + controller->record()->id()); }
    testing::EngineFixture f;
    std::unique_ptr<ScanController> controller;
};
} // namespace

class TestScanController : public QObject
{
    Q_OBJECT
private slots:
    void followsAScanToItsEnd();
    void forgottenScanEndsWithTheRestartMessage();
    void engineDownShowsFromTheFifthFailure();
    void slowPollIsNeverOverlapped();
    void secondStartWhileRunningStartsNothing();
    void failedStartKeepsTheFinishedRecord();
    void adoptsAScanStartedElsewhere();
    void cancelAndClear();
};

void TestScanController::followsAScanToItsEnd()
{
    Fixture x;
    QSignalSpy changed(x.controller.get(), &ScanController::changed);
    await(x.controller->start(QStringLiteral("quick")));
    QCOMPARE(changed.size(), 1);
    QVERIFY(x.controller->running());
    QVERIFY(x.controller->polling());
    const auto log = x.f.engine->requestLog();
    QCOMPARE(log.last().body, QByteArray(R"({"kind":"quick","paths":[]})"));

    x.f.engine->step(1000);
    QTRY_VERIFY(!x.controller->running());
    QVERIFY(!x.controller->polling());
    QVERIFY(x.controller->record());
    QCOMPARE(x.controller->record()->status(), QStringLiteral("completed"));
    QVERIFY(!x.controller->error());
}

void TestScanController::forgottenScanEndsWithTheRestartMessage()
{
    Fixture x;
    await(x.controller->start(QStringLiteral("full")));
    const QString id = x.controller->record()->id();
    x.f.engine->setHook("GET", QStringLiteral("/scans/") + id,
                        standin::Hook{0, standin::Reply::error(404, QStringLiteral("Unknown scan")), -1});
    QTRY_VERIFY(!x.controller->record());
    QCOMPARE(x.controller->error().value_or(QString()), ScanController::restartedMessage());
    QVERIFY(!x.controller->polling());
}

void TestScanController::engineDownShowsFromTheFifthFailure()
{
    Fixture x;
    await(x.controller->start(QStringLiteral("quick")));
    const quint16 port = x.f.engine->port();
    QSignalSpy changed(x.controller.get(), &ScanController::changed);
    // What each change shows, taken as it happens (the polls may be quicker than the test's look).
    QList<bool> errorShown;
    QList<bool> running;
    connect(x.controller.get(), &ScanController::changed, this, [&] {
        errorShown << x.controller->error().has_value();
        running << x.controller->running();
    });
    x.f.engine->goDown();
    QTRY_VERIFY(changed.size() >= 5);
    QCOMPARE(errorShown.mid(0, 5), (QList<bool>{false, false, false, false, true}));
    QCOMPARE(running.mid(0, 4), (QList<bool>{true, true, true, true}));
    QCOMPARE(x.controller->error().value_or(QString()), engine_messages::notRunning);
    QVERIFY(x.controller->polling());

    // Back with the scan still known: the first good poll takes the message away.
    QCOMPARE(x.f.engine->start(port), port);
    QTRY_VERIFY(!x.controller->error());
    QVERIFY(x.controller->running());
}

void TestScanController::slowPollIsNeverOverlapped()
{
    Fixture x;
    await(x.controller->start(QStringLiteral("quick")));
    const QString path = QStringLiteral("/scans/") + x.controller->record()->id();
    x.f.engine->setHook("GET", path, standin::Hook{400, std::nullopt, -1});
    QTest::qWait(300); // ten ticks while the first poll is still out
    QCOMPARE(x.polls(), 1);
}

void TestScanController::secondStartWhileRunningStartsNothing()
{
    Fixture x;
    await(x.controller->start(QStringLiteral("quick")));
    const QString first = x.controller->record()->id();
    await(x.controller->start(QStringLiteral("full")));
    QCOMPARE(x.controller->record()->id(), first);
    QCOMPARE(x.f.engine->count("POST", QStringLiteral("/scans")), 1);
}

void TestScanController::failedStartKeepsTheFinishedRecord()
{
    Fixture x;
    await(x.controller->start(QStringLiteral("quick")));
    x.f.engine->step(1000);
    QTRY_VERIFY(!x.controller->running());
    const QString finished = x.controller->record()->id();
    x.f.engine->setHook("POST", QStringLiteral("/scans"),
                        standin::Hook{0, standin::Reply::error(409, QStringLiteral("A scan is already running")), -1});
    await(x.controller->start(QStringLiteral("full")));
    QCOMPARE(x.controller->record()->id(), finished);
    QCOMPARE(x.controller->error().value_or(QString()), QStringLiteral("A scan is already running (409)"));
    QVERIFY(!x.controller->polling());
}

void TestScanController::adoptsAScanStartedElsewhere()
{
    Fixture x;
    // Nothing to adopt, or an id the engine does not know: nothing changes, nobody is told.
    QSignalSpy changed(x.controller.get(), &ScanController::changed);
    await(x.controller->adopt({}));
    await(x.controller->adopt({QStringLiteral("no-such-scan")}));
    QCOMPARE(changed.size(), 0);
    QVERIFY(!x.controller->record());
    QVERIFY(!x.controller->error());

    // Another window starts a scan; the status lists it; this controller follows it.
    ScanController elsewhere(x.f.client.get());
    await(elsewhere.start(QStringLiteral("full")));
    const QString id = elsewhere.record()->id();
    elsewhere.dispose();
    await(x.controller->adopt({id, QStringLiteral("ignored")}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(x.controller->record()->id(), id);
    QVERIFY(x.controller->polling());
    // While it runs, further adopts do nothing.
    await(x.controller->adopt({QStringLiteral("other")}));
    QCOMPARE(x.controller->record()->id(), id);
}

void TestScanController::cancelAndClear()
{
    Fixture x;
    await(x.controller->start(QStringLiteral("quick")));
    x.controller->clear(); // a running scan is not forgotten
    QVERIFY(x.controller->record());
    QSignalSpy changed(x.controller.get(), &ScanController::changed);
    auto first = x.controller->cancel();
    QVERIFY(x.controller->cancelling());
    await(x.controller->cancel()); // the second one does nothing while the first is out
    await(std::move(first));
    QCOMPARE(x.f.engine->count("POST", QStringLiteral("/scans/") + x.controller->record()->id() + QStringLiteral("/cancel")), 1);
    QTRY_VERIFY(!x.controller->running());
    QVERIFY(!x.controller->cancelling());
    x.controller->clear();
    QVERIFY(!x.controller->record());
    QVERIFY(changed.size() >= 2);
}

QTEST_GUILESS_MAIN(TestScanController)
#include "tst_scan_controller.moc"
