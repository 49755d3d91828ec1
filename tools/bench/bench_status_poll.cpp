// What one status poll costs the interface once the answer is in: an unchanged document (encoded and compared,
// nothing parsed, nobody told) next to a changed one (parsed, stored, listeners told). The answers come from
// memory, so the figures leave the network out. Prints the mean time per poll of each.

#include "core/engine/status_controller.h"
#include "standin_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QCoro::Task<QJsonObject> ready(QJsonObject document)
{
    co_return document;
}

QCoro::Task<bool> noStart()
{
    co_return true;
}

QCoro::Task<qint64> polls(vantel::StatusController &controller, int rounds)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        co_await controller.refresh();
    co_return t.nsecsElapsed();
}

qint64 run(QCoro::Task<qint64> task)
{
    QEventLoop loop;
    qint64 result = 0;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        result = co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done)
        loop.exec();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QTemporaryDir home;
    qputenv("VANTEL_HOME", home.path().toLocal8Bit());

    // The stand-in's own status document, as a real engine would send it.
    standin::Engine engine(home.path());
    const QJsonObject document = engine.status();
    QJsonObject other = document;

    vantel::EngineClient client;
    vantel::StatusController controller(&client);
    controller.setEngineStarter([] { return noStart(); });
    int tells = 0;
    QObject::connect(&controller, &vantel::StatusController::changed, [&tells] { ++tells; });

    controller.setStatusSource([&document] { return ready(document); });
    run(polls(controller, 100));
    const int tellsBefore = tells;
    const qint64 unchangedNs = run(polls(controller, rounds));
    const int unchangedTells = tells - tellsBefore;

    // Every answer differs from the one before.
    int n = 0;
    controller.setStatusSource([&other, &n] {
        other[QStringLiteral("threats_open")] = n++ % 2;
        return ready(other);
    });
    const qint64 changedNs = run(polls(controller, rounds));

    std::printf("status poll, answer unchanged: %.2f us per poll (%d listener calls in %d polls)\n",
                unchangedNs / 1000.0 / rounds, unchangedTells, rounds);
    std::printf("status poll, answer changed:   %.2f us per poll\n", changedNs / 1000.0 / rounds);
    return 0;
}
