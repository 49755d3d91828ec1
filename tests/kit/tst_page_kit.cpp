// The page kit's action runner, job follower and dialog wait, against the stand-in engine over loopback HTTP.

#include "../dashboard/card_test_kit.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "kit/page/action_runner.h"
#include "kit/page/dialog_wait.h"
#include "kit/page/job_follower.h"

#include <QDialog>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <stdexcept>

using namespace vantel;
using cards::ActionButton;
using cards::ActionOptions;
using cards::ActionRunner;
using cards::JobFollower;

namespace {

const QString kKeep = QStringLiteral("/guard/startup/keep");
const QString kJob = QStringLiteral("/recovery/job1");

standin::Hook answer(const QJsonObject &body, int delayMs = 0)
{
    standin::Hook hook;
    hook.reply = standin::Reply::json(body);
    hook.delayMs = delayMs;
    return hook;
}

standin::Hook refusal(const QString &detail, int delayMs = 0)
{
    standin::Hook hook;
    hook.reply = standin::Reply::error(409, detail);
    hook.delayMs = delayMs;
    return hook;
}

QJsonObject job(const QString &state, int progress)
{
    return {{"state", state}, {"progress", progress}};
}

// A window with one card in it: the card owns the runner and the follower, toasts go to the window.
struct Page
{
    testing::EngineFixture f;
    StatusController status{f.client.get()};
    QWidget window;
    QPointer<QWidget> card = new QWidget(&window);
    QPointer<ActionButton> button = new ActionButton(
        QStringLiteral("Keep"), QStringLiteral("check"), ActionButton::Style::Filled, [] {}, card);
    Page()
    {
        window.resize(600, 400);
        card->resize(300, 200);
        window.show();
    }
    int count(const QByteArray &verb, const QString &path) const { return f.engine->count(verb, path); }
    // "Keep" with its busy label, a success toast, one status refresh and a reload that counts.
    ActionOptions keepOptions(int &reloads) const
    {
        ActionOptions options;
        options.doneText = QStringLiteral("Kept.");
        options.button = button;
        options.busyLabel = QStringLiteral("Keeping…");
        options.refreshStatus = true;
        options.reload = [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        return options;
    }
};

} // namespace

class TestPageKit : public QObject
{
    Q_OBJECT

private slots:
    // -- The action runner
    // --------------------------------------------------------------------------------------

    // Success, the engine's refusal, a partial success told through the outcome: the busy look while it runs,
    // the toast, one reload and one status refresh in every case.
    void actionEnds_data()
    {
        QTest::addColumn<int>("how"); // 0 success, 1 engine refusal, 2 outcome with an error text
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("toastKind");
        QTest::addColumn<QString>("toast");
        QTest::newRow("success") << 0 << true << int(ToastKind::Success) << "Kept.";
        QTest::newRow("engine refusal") << 1 << false << int(ToastKind::Error) << "The item is gone. (409)";
        QTest::newRow("part done") << 2 << false << int(ToastKind::Error) << "Two of three kept.";
    }
    void actionEnds()
    {
        QFETCH(int, how);
        QFETCH(bool, result);
        QFETCH(int, toastKind);
        QFETCH(QString, toast);
        Page p;
        cardtest::Toasts toasts(&p.window);
        p.f.engine->setHook("POST", kKeep,
                            how == 1 ? refusal(QStringLiteral("The item is gone."), 150) : answer({}, 150));
        ActionRunner runner(p.card, &p.status);
        QSignalSpy changed(&runner, &ActionRunner::changed);
        int reloads = 0;
        ActionOptions options = p.keepOptions(reloads);
        options.key = QStringLiteral("keep");
        EngineClient *client = p.f.client.get();
        auto task = runner.runWithOutcome(
            [client, how]() -> QCoro::Task<ActionRunner::Outcome> {
                co_await client->keepStartupItem(QStringLiteral("a"));
                ActionRunner::Outcome outcome;
                if (how == 2)
                    outcome.errorText = QStringLiteral("Two of three kept.");
                co_return outcome;
            },
            options);
        // Busy while the engine works: the spinner and the busy label, the key marked.
        QVERIFY(runner.busy());
        QVERIFY(runner.busy(QStringLiteral("keep")));
        QVERIFY(p.button->busy());
        QCOMPARE(p.button->shownLabel(), QStringLiteral("Keeping…"));
        QCOMPARE(changed.count(), 1);

        QCOMPARE(testing::await(std::move(task)), result);
        QVERIFY(!runner.busy());
        QVERIFY(!p.button->busy());
        QCOMPARE(p.button->shownLabel(), QStringLiteral("Keep"));
        QCOMPARE(changed.count(), 2);
        QTRY_COMPARE(toasts.log().size(), 1);
        QCOMPARE(int(toasts.log().first().kind), toastKind);
        QCOMPARE(toasts.log().first().message, toast);
        QCOMPARE(reloads, 1);
        QCOMPARE(p.count("POST", kKeep), 1);
        QCOMPARE(p.count("GET", QStringLiteral("/status")), 1);
    }

    // A failure other than the engine's passes on once the busy mark is cleared; no toast, no reload.
    void otherFailurePassesOn()
    {
        Page p;
        cardtest::Toasts toasts(&p.window);
        ActionRunner runner(p.card);
        int reloads = 0;
        ActionOptions options;
        options.button = p.button;
        options.doneText = QStringLiteral("Kept.");
        options.reload = [&]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        EngineClient *client = p.f.client.get();
        bool threw = false;
        try {
            testing::await(runner.run(
                [client]() -> QCoro::Task<> {
                    co_await client->keepStartupItem(QStringLiteral("a"));
                    throw std::runtime_error("broken");
                },
                options));
        } catch (const std::runtime_error &) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!runner.busy());
        QVERIFY(!p.button->busy());
        QCOMPARE(reloads, 0);
        QTest::qWait(50);
        QVERIFY(toasts.log().isEmpty());
    }

    // One action at a time unless told otherwise; never the same key twice.
    void busyRefusesAnother()
    {
        Page p;
        p.f.engine->setHook("POST", kKeep, answer({}, 150));
        ActionRunner runner(p.card);
        EngineClient *client = p.f.client.get();
        const auto keep = [client]() -> QCoro::Task<> {
            co_await client->keepStartupItem(QStringLiteral("a"));
        };
        ActionOptions first;
        first.key = QStringLiteral("a");
        auto running = runner.run(keep, first);
        ActionOptions second;
        second.key = QStringLiteral("b");
        QCOMPARE(testing::await(runner.run(keep, second)), false);
        second.exclusive = false;
        ActionOptions same = first;
        same.exclusive = false;
        QCOMPARE(testing::await(runner.run(keep, same)), false);
        QCOMPARE(testing::await(runner.run(keep, second)), true);
        QCOMPARE(testing::await(std::move(running)), true);
        QCOMPARE(p.count("POST", kKeep), 2);
    }

    // The card closes while the engine works: the toast still shows on the window, the status is refreshed
    // once, nothing of the card is touched.
    void cardClosedMidAction()
    {
        Page p;
        cardtest::Toasts toasts(&p.window);
        p.f.engine->setHook("POST", kKeep, answer({}, 200));
        auto *runner = new ActionRunner(p.card, &p.status);
        QPointer<ActionRunner> alive(runner);
        int reloads = 0;
        const ActionOptions options = p.keepOptions(reloads);
        EngineClient *client = p.f.client.get();
        runner->start([client]() -> QCoro::Task<> { co_await client->keepStartupItem(QStringLiteral("a")); },
                      options);
        QVERIFY(p.button->busy());
        delete p.card.data();
        QVERIFY(!alive);
        QTRY_COMPARE(p.count("GET", QStringLiteral("/status")), 1);
        QTRY_COMPARE(toasts.messages(), QStringList{"Kept."});
        QCOMPARE(reloads, 0);
        QTest::qWait(50);
        QCOMPARE(p.count("GET", QStringLiteral("/status")), 1);
    }

    // -- The job follower
    // ---------------------------------------------------------------------------------------

    // Follows a running job until it is done, then reads no more.
    void followsToDone()
    {
        Page p;
        p.f.engine->setHook("GET", kJob, answer(job("running", 10)));
        EngineClient *client = p.f.client.get();
        JobFollower follower(p.card, std::chrono::milliseconds(20),
                             [client] { return client->recoveryStatus(QStringLiteral("job1")); });
        QSignalSpy updated(&follower, &JobFollower::updated);
        QSignalSpy finished(&follower, &JobFollower::finished);
        follower.follow();
        QTRY_VERIFY(updated.count() >= 3);
        QVERIFY(follower.running());
        p.f.engine->setHook("GET", kJob, answer(job("done", 100)));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(follower.last().value("state").toString(), QStringLiteral("done"));
        QVERIFY(!follower.following());
        const int reads = p.count("GET", kJob);
        QTest::qWait(100);
        QCOMPARE(p.count("GET", kJob), reads);
        QCOMPARE(finished.count(), 1);
    }

    // A failed read while the job was running: it goes on reading; one while nothing ran: it stops.
    void failedRead()
    {
        Page p;
        EngineClient *client = p.f.client.get();
        JobFollower follower(p.card, std::chrono::milliseconds(20),
                             [client] { return client->recoveryStatus(QStringLiteral("job1")); });
        follower.setRetryInterval(std::chrono::milliseconds(30));
        QSignalSpy failed(&follower, &JobFollower::failed);
        QSignalSpy finished(&follower, &JobFollower::finished);

        p.f.engine->setHook("GET", kJob, refusal(QStringLiteral("No such job.")));
        follower.follow();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("No such job. (409)"));
        QVERIFY(!follower.following());
        QTest::qWait(80);
        QCOMPARE(p.count("GET", kJob), 1);

        follower.take(job("running", 5));
        QTRY_VERIFY(failed.count() >= 3);
        QVERIFY(follower.following());
        p.f.engine->setHook("GET", kJob, answer(job("done", 100)));
        QTRY_COMPARE(finished.count(), 1);
    }

    // A hidden card reads nothing; shown again, it goes on.
    void hiddenCardStops()
    {
        Page p;
        p.f.engine->setHook("GET", kJob, answer(job("running", 10)));
        EngineClient *client = p.f.client.get();
        JobFollower follower(p.card, std::chrono::milliseconds(20),
                             [client] { return client->recoveryStatus(QStringLiteral("job1")); });
        follower.follow();
        QTRY_VERIFY(p.count("GET", kJob) >= 2);
        p.window.hide();
        QTRY_VERIFY(!follower.reading());
        const int reads = p.count("GET", kJob);
        QTest::qWait(150);
        QVERIFY(p.count("GET", kJob) <= reads + 1); // at most the one that was coming due
        const int hidden = p.count("GET", kJob);
        QTest::qWait(100);
        QCOMPARE(p.count("GET", kJob), hidden);
        p.window.show();
        QTRY_VERIFY(p.count("GET", kJob) >= hidden + 2);
    }

    // A read slower than the interval is never doubled, also when follow() is asked again meanwhile.
    void slowReadNeverOverlapped()
    {
        Page p;
        p.f.engine->setHook("GET", kJob, answer(job("running", 10), 120));
        EngineClient *client = p.f.client.get();
        int out = 0;
        int most = 0;
        JobFollower follower(
            p.card, std::chrono::milliseconds(5), [client, &out, &most]() -> QCoro::Task<QJsonObject> {
                most = std::max(most, ++out);
                try {
                    const QJsonObject answer = co_await client->recoveryStatus(QStringLiteral("job1"));
                    --out;
                    co_return answer;
                } catch (...) {
                    --out;
                    throw;
                }
            });
        QSignalSpy updated(&follower, &JobFollower::updated);
        follower.follow();
        follower.follow();
        QTRY_VERIFY(updated.count() >= 3);
        follower.follow();
        follower.stop();
        follower.follow(); // the answer still out is dropped, and only then is the job read again
        QTRY_VERIFY(updated.count() >= 5);
        QCOMPARE(most, 1);
        QTRY_COMPARE(p.count("GET", kJob), follower.reads());
    }

    // An answer older than a state taken meanwhile is dropped; following goes on.
    void olderAnswerDropped()
    {
        Page p;
        p.f.engine->setHook("GET", kJob, answer(job("running", 10), 150));
        EngineClient *client = p.f.client.get();
        JobFollower follower(p.card, std::chrono::milliseconds(20),
                             [client] { return client->recoveryStatus(QStringLiteral("job1")); });
        QList<int> seen;
        connect(&follower, &JobFollower::updated, &follower,
                [&seen](const QJsonObject &j) { seen << j.value("progress").toInt(); });
        follower.follow();
        QVERIFY(follower.reading());
        follower.take(job("running", 50));
        QCOMPARE(follower.last().value("progress").toInt(), 50);
        // The engine has moved on by the next read; the answer of the read that was out says 10.
        p.f.engine->setHook("GET", kJob, answer(job("running", 60)));
        QTRY_COMPARE(follower.last().value("progress").toInt(), 60);
        QCOMPARE(seen.first(), 50);
        QVERIFY(!seen.contains(10));
        QVERIFY(follower.following());
    }

    // -- The dialog wait
    // ----------------------------------------------------------------------------------------

    void dialogWait_data()
    {
        QTest::addColumn<int>("how"); // 0 accept, 1 reject, 2 done(7), 3 destroyed, 4 closed
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << 0 << int(QDialog::Accepted);
        QTest::newRow("rejected") << 1 << int(QDialog::Rejected);
        QTest::newRow("own code") << 2 << 7;
        QTest::newRow("destroyed") << 3 << int(QDialog::Rejected);
        QTest::newRow("window closed") << 4 << int(QDialog::Rejected);
    }
    void dialogWait()
    {
        QFETCH(int, how);
        QFETCH(int, result);
        QWidget window;
        window.show();
        QPointer<QDialog> dialog = new QDialog(&window);
        QTimer::singleShot(30, &window, [dialog, how] {
            QVERIFY(dialog && dialog->isVisible());
            switch (how) {
            case 0:
                dialog->accept();
                break;
            case 1:
                dialog->reject();
                break;
            case 2:
                dialog->done(7);
                break;
            case 3:
                delete dialog.data();
                break;
            default:
                dialog->close();
                break;
            }
        });
        QCOMPARE(testing::await(cards::waitForDialog(dialog)), result);
        QCOMPARE(bool(dialog), how != 3); // not deleted by the wait
        if (dialog)
            QVERIFY(!dialog->isVisible());
        delete dialog.data();
    }
};

QTEST_MAIN(TestPageKit)
#include "tst_page_kit.moc"
