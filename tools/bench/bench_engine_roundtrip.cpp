// One authorised GET round trip through EngineClient against the stand-in engine, next to the same request made
// by a bare QNetworkAccessManager whose answer is read as a JSON document too. Prints the mean time of each and the
// client's overhead. With a mode ("client" or "bare") it runs that side alone, for instruction counts:
//   valgrind --tool=callgrind build/tools/bench/bench_engine_roundtrip 400 client   (and 100, and bare)

#include "core/engine/engine_client.h"
#include "standin_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

QCoro::Task<qint64> throughClient(vantel::EngineClient &client, int rounds)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        co_await client.statusJson();
    co_return t.nsecsElapsed();
}

QCoro::Task<qint64> throughBareManager(QNetworkAccessManager &http, QUrl url, QByteArray token, int rounds)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setRawHeader("Content-Type", "application/json");
        QNetworkReply *reply = http.get(request);
        co_await reply;
        // The answer read as the client reads it: as a JSON document.
        QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
    }
    co_return t.nsecsElapsed();
}

template <class T> T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    T result{};
    auto wrapper = [&]() -> QCoro::Task<> {
        result = co_await std::move(task);
        loop.quit();
    };
    auto running = wrapper();
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    // "client" or "bare" runs only that side, for instruction counts under callgrind.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir home;
    qputenv("VANTEL_HOME", home.path().toLocal8Bit());
    standin::Engine engine(home.path());
    engine.start();
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(engine.port()));

    vantel::EngineClient client(base);
    QNetworkAccessManager http;
    http.setProxy(QNetworkProxy::NoProxy);
    const QUrl status = base.resolved(QUrl(QStringLiteral("/status")));

    if (!only.isEmpty()) {
        run(only == "client" ? throughClient(client, rounds) : throughBareManager(http, status, engine.token(), rounds));
        return 0;
    }
    // Warm both up (connections, token read), then alternate rounds so drift hits both alike.
    run(throughClient(client, 200));
    run(throughBareManager(http, status, engine.token(), 200));
    // The best pass of each side: load elsewhere on the machine only ever makes a pass slower.
    constexpr int kPasses = 15;
    const int perPass = std::max(1, rounds / kPasses);
    qint64 clientNs = std::numeric_limits<qint64>::max(), bareNs = std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < kPasses; ++pass) {
        clientNs = std::min(clientNs, run(throughClient(client, perPass)));
        bareNs = std::min(bareNs, run(throughBareManager(http, status, engine.token(), perPass)));
    }
    const double clientUs = clientNs / 1000.0 / perPass;
    const double bareUs = bareNs / 1000.0 / perPass;
    std::printf("rounds: %d (best of 15 passes)\nEngineClient GET /status: %.1f us\nbare QNetworkAccessManager: %.1f us\n"
                "overhead: %+.1f %%\n",
                rounds, clientUs, bareUs, (clientUs / bareUs - 1.0) * 100.0);
    return 0;
}
