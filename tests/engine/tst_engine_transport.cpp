// The engine transport over real loopback HTTP against the stand-in engine: the failure table, the retry rule,
// the token cache, the data folder and the listener check.

#include "core/engine/engine_client.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace vantel;
using testing::await;
using testing::failureOf;

namespace {

// Opens the transport to the test.
class TransportClient : public EngineClient
{
public:
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> call(QByteArray verb, QString path, std::optional<QJsonObject> body = std::nullopt,
                                 Ms timeout = 15s)
    {
        return send(std::move(verb), std::move(path), std::move(body), timeout);
    }
    QCoro::Task<QJsonObject> callMap(QString path) { return map("GET", std::move(path)); }
    QCoro::Task<QJsonArray> callList(QString path) { return list(std::move(path)); }
};

struct Fixture
{
    Fixture()
    {
        engine = std::make_unique<standin::Engine>(home.path(), nullptr, QByteArray("secret-token"));
        engine->start();
        client = std::make_unique<TransportClient>(url());
        client->setRequestObserver([this](const EngineClient::SentRequest &r) { sent.append(r); });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(engine->port())); }
    void answer(const QByteArray &verb, const QString &path, const standin::Reply &reply, int delayMs = 0)
    {
        engine->setHook(verb, path, standin::Hook{delayMs, reply, -1});
    }
    testing::DataHome home;
    std::unique_ptr<standin::Engine> engine;
    std::unique_ptr<TransportClient> client;
    QList<EngineClient::SentRequest> sent;
};

standin::Reply raw(int status, const QByteArray &body, const QByteArray &type = "application/json")
{
    standin::Reply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestEngineTransport : public QObject
{
    Q_OBJECT
private slots:
    void failureTable_data();
    void failureTable();
    void emptyBodyIsNothingButNotAMapOrList();
    void connectionFailureRetriesGetOnly_data();
    void connectionFailureRetriesGetOnly();
    void timeOutIsNotRetried();
    void answerJustInsideTheTimeOutIsTaken();
    void unauthorisedDropsTheCachedToken();
    void missingTokenSendsNothing();
    void tokenIsTrimmedAndHeadersAreSent();
    void answerTextFollowsItsCharset_data();
    void answerTextFollowsItsCharset();
    void foreignKeyFileIsNotRead();
    void listenerOwnedByAnotherUserGetsNothing();
    void dataDirFromTheEnvironment_data();
    void dataDirFromTheEnvironment();
    void mapsInKeepsOnlyMaps();
};

void TestEngineTransport::failureTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("statusCode"); // -1: none

    const QString notUnderstood = engine_messages::notUnderstood;
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>hi</html>") << QByteArray("text/html") << notUnderstood << -1;
    QTest::newRow("500 detail") << 500 << QByteArray(R"({"detail":"Disk is full"})") << QByteArray("application/json")
                                << QStringLiteral("Disk is full (500)") << 500;
    QTest::newRow("500 web page") << 500 << QByteArray("<html>oops</html>") << QByteArray("text/html")
                                  << QStringLiteral("Request failed (500)") << 500;
    QTest::newRow("404 array") << 404 << QByteArray("[1,2]") << QByteArray("application/json")
                               << QStringLiteral("Request failed (404)") << 404;
    QTest::newRow("400 number detail") << 400 << QByteArray(R"({"detail":42})") << QByteArray("application/json")
                                       << QStringLiteral("42 (400)") << 400;
    QTest::newRow("409 list detail") << 409 << QByteArray(R"({"detail":["a",1]})")
                                     << QByteArray("application/json") << QStringLiteral(R"(["a",1] (409))") << 409;
    QTest::newRow("401") << 401 << QByteArray("nope") << QByteArray("text/plain") << engine_messages::rejected << -1;
}

void TestEngineTransport::failureTable()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, message);
    QFETCH(int, statusCode);

    Fixture f;
    f.answer("GET", QStringLiteral("/probe"), raw(status, body, contentType));
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/probe")));
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    QCOMPARE(error->statusCode().value_or(-1), statusCode);
    QVERIFY(!error->engineDown());
    QCOMPARE(QString::fromUtf8(error->what()), message);
    QCOMPARE(error->toString(), message);
    QCOMPARE(f.engine->count("GET", QStringLiteral("/probe")), 1);
}

void TestEngineTransport::emptyBodyIsNothingButNotAMapOrList()
{
    Fixture f;
    f.answer("GET", QStringLiteral("/empty"), raw(200, {}));
    QVERIFY(await(f.client->call("GET", QStringLiteral("/empty"))).isNull());
    const auto asMap = failureOf(f.client->callMap(QStringLiteral("/empty")));
    QVERIFY(asMap && asMap->message() == engine_messages::notUnderstood);
    const auto asList = failureOf(f.client->callList(QStringLiteral("/empty")));
    QVERIFY(asList && asList->message() == engine_messages::notUnderstood);

    // A scalar at the top is a value of its own.
    f.answer("GET", QStringLiteral("/scalar"), raw(200, "7"));
    QCOMPARE(await(f.client->call("GET", QStringLiteral("/scalar"))).toInt(), 7);
}

void TestEngineTransport::connectionFailureRetriesGetOnly_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("garbage"); // an answer that is not HTTP, rather than a refused connection
    QTest::addColumn<int>("attempts");
    QTest::newRow("GET refused") << QByteArray("GET") << false << 2;
    QTest::newRow("POST refused") << QByteArray("POST") << false << 1;
    QTest::newRow("PUT refused") << QByteArray("PUT") << false << 1;
    QTest::newRow("DELETE refused") << QByteArray("DELETE") << false << 1;
    QTest::newRow("GET garbage") << QByteArray("GET") << true << 2;
    QTest::newRow("POST garbage") << QByteArray("POST") << true << 1;
}

void TestEngineTransport::connectionFailureRetriesGetOnly()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, garbage);
    QFETCH(int, attempts);

    Fixture f;
    // Read the token while the engine is still there, then take it away.
    await(f.client->call("GET", QStringLiteral("/status")));
    f.sent.clear();
    if (garbage) {
        standin::Reply r = raw(200, "\x01\x02 not http at all\r\n\r\n");
        r.rawBytes = true;
        f.answer("*", QStringLiteral("*"), r);
    } else {
        f.engine->goDown();
    }
    const auto error = failureOf(f.client->call(verb, QStringLiteral("/anything"),
                                                verb == "GET" ? std::nullopt : std::optional<QJsonObject>(QJsonObject{})));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::notRunning);
    QVERIFY(error->engineDown());
    QVERIFY(!error->statusCode());
    QCOMPARE(f.sent.size(), attempts);
}

void TestEngineTransport::timeOutIsNotRetried()
{
    Fixture f;
    f.answer("GET", QStringLiteral("/slow"), raw(200, "{}"), 400);
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/slow"), std::nullopt, 100ms));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::tooSlow);
    QVERIFY(!error->engineDown());
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent.first().timeout, Ms(100));
}

// The time-out ends at the time asked, not a few per cent early: an answer at 97.5 % of it is taken (15 s and
// 14.6 s, scaled down).
void TestEngineTransport::answerJustInsideTheTimeOutIsTaken()
{
    Fixture f;
    f.answer("GET", QStringLiteral("/late"), raw(200, R"({"ok": true})"), 780);
    const QJsonValue value = testing::await(f.client->call("GET", QStringLiteral("/late"), std::nullopt, 800ms));
    QCOMPARE(value.toObject().value("ok").toBool(), true);
}

void TestEngineTransport::unauthorisedDropsTheCachedToken()
{
    Fixture f;
    await(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(f.client->hasCachedToken());

    // The engine now holds another key: the cached one is refused, and dropped.
    f.engine->setToken("fresh-token", false);
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::rejected);
    QVERIFY(!error->statusCode());
    QVERIFY(!f.client->hasCachedToken());

    // The next call reads the key file again.
    writeFile(f.home.path() + QStringLiteral("/api.token"), "fresh-token\n");
    await(f.client->call("GET", QStringLiteral("/status")));
    QCOMPARE(f.engine->requestLog().last().header("Authorization"), QByteArray("Bearer fresh-token"));
}

void TestEngineTransport::missingTokenSendsNothing()
{
    testing::DataHome home;
    standin::Engine engine(home.path() + QStringLiteral("/elsewhere"));
    engine.start();
    TransportClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(engine.port())));
    const auto error = failureOf(client.call("GET", QStringLiteral("/status")));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::notStartedYet);
    QVERIFY(!error->engineDown());
    QVERIFY(engine.requestLog().isEmpty());
    QVERIFY(!client.hasCachedToken());
}

void TestEngineTransport::tokenIsTrimmedAndHeadersAreSent()
{
    Fixture f;
    writeFile(f.home.path() + QStringLiteral("/api.token"), "  secret-token \n");
    f.answer("POST", QStringLiteral("/echo"), raw(200, "{}"));
    await(f.client->call("GET", QStringLiteral("/status")));
    await(f.client->call("POST", QStringLiteral("/echo"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("quick")}}));
    const auto log = f.engine->requestLog();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].header("Authorization"), QByteArray("Bearer secret-token"));
    QCOMPARE(log[0].header("Content-Type"), QByteArray("application/json"));
    QVERIFY(log[0].body.isEmpty());
    QCOMPARE(log[1].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(log[1].body, QByteArray(R"({"kind":"quick"})"));
}

void TestEngineTransport::answerTextFollowsItsCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    const QString zoe = QStringLiteral("Zo\u00EB \u2014 \u65E5\u672C");
    QTest::newRow("no charset is UTF-8") << QByteArray("application/json") << (R"({"name":")" + zoe.toUtf8() + R"("})")
                                         << zoe;
    QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8")
                           << (R"({"name":")" + zoe.toUtf8() + R"("})") << zoe;
    QTest::newRow("latin-1 named") << QByteArray("application/json; charset=ISO-8859-1")
                                   << QByteArray("{\"name\":\"Zo\xEB\"}") << QStringLiteral("Zo\u00EB");
}

void TestEngineTransport::answerTextFollowsItsCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    Fixture f;
    f.answer("GET", QStringLiteral("/named"), raw(200, body, contentType));
    QCOMPARE(await(f.client->callMap(QStringLiteral("/named"))).value(QStringLiteral("name")).toString(), name);
}

void TestEngineTransport::foreignKeyFileIsNotRead()
{
    if (::getuid() != 0)
        QSKIP("needs root to hand the key file to another user");
    Fixture f;
    const QByteArray path = QFile::encodeName(f.home.path() + QStringLiteral("/api.token"));
    QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::keyFileUnreadable);
    QVERIFY(f.engine->requestLog().isEmpty());

    // Unreadable text (not UTF-8) counts the same.
    QCOMPARE(::chown(path.constData(), ::getuid(), ::getgid()), 0);
    writeFile(QString::fromLocal8Bit(path), QByteArray("\xff\xfe\xfa"));
    const auto garbled = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(garbled && garbled->message() == engine_messages::keyFileUnreadable);
}

void TestEngineTransport::listenerOwnedByAnotherUserGetsNothing()
{
    Fixture f;
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("tcp"));
    auto tableWithOwner = [&](uint uid) {
        const QByteArray port = QByteArray::number(f.engine->port(), 16).toUpper().rightJustified(4, '0');
        writeFile(table, "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                         "   0: 0100007F:" + port + " 00000000:0000 0A 00000000:00000000 00:00000000 00000000 " +
                             QByteArray::number(uid) + "        0 4242 1 0000000000000000 100 0 0 10 0\n");
    };
    f.client->setSocketTables({table});

    tableWithOwner(::getuid() == 0 ? 4321 : 0xFFFFFFFE);
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::addressTaken);
    QVERIFY(!error->engineDown());
    QVERIFY(f.engine->requestLog().isEmpty());

    // Once the listener is ours, the call goes through.
    tableWithOwner(::getuid());
    await(f.client->call("GET", QStringLiteral("/status")));
    QCOMPARE(f.engine->requestLog().size(), 1);

    // And the real tables of this machine name the stand-in as ours.
    f.client->setSocketTables({QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")});
    f.client->dropCachedToken();
    await(f.client->call("GET", QStringLiteral("/status")));
    QCOMPARE(f.engine->requestLog().size(), 2);
}

void TestEngineTransport::dataDirFromTheEnvironment_data()
{
    QTest::addColumn<QVariant>("vantelHome");
    QTest::addColumn<QVariant>("userProfile");
    QTest::addColumn<QVariant>("home");
    QTest::addColumn<QString>("expected");
    const QString tail = QStringLiteral("/Library/Application Support/VantelAntivirus");
    QTest::newRow("VANTEL_HOME wins") << QVariant(QStringLiteral("/data/v")) << QVariant(QStringLiteral("/u"))
                                      << QVariant(QStringLiteral("/h")) << QStringLiteral("/data/v");
    QTest::newRow("empty VANTEL_HOME ignored") << QVariant(QString()) << QVariant() << QVariant(QStringLiteral("/h"))
                                               << QStringLiteral("/h") + tail;
    QTest::newRow("USERPROFILE before HOME") << QVariant() << QVariant(QStringLiteral("/u"))
                                             << QVariant(QStringLiteral("/h")) << QStringLiteral("/u") + tail;
    QTest::newRow("empty USERPROFILE counts") << QVariant() << QVariant(QString()) << QVariant(QStringLiteral("/h"))
                                              << tail;
    QTest::newRow("nothing set") << QVariant() << QVariant() << QVariant() << tail;
}

void TestEngineTransport::dataDirFromTheEnvironment()
{
    QFETCH(QVariant, vantelHome);
    QFETCH(QVariant, userProfile);
    QFETCH(QVariant, home);
    QFETCH(QString, expected);
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedVantel = qgetenv("VANTEL_HOME");
    auto set = [](const char *name, const QVariant &v) {
        if (!v.isValid())
            qunsetenv(name);
        else
            qputenv(name, v.toString().toLocal8Bit());
    };
    set("VANTEL_HOME", vantelHome);
    set("USERPROFILE", userProfile);
    set("HOME", home);
    const QString dir = EngineClient::dataDir();
    qputenv("HOME", savedHome);
    qunsetenv("USERPROFILE");
    qputenv("VANTEL_HOME", savedVantel);
    QCOMPARE(dir, expected);
}

void TestEngineTransport::mapsInKeepsOnlyMaps()
{
    QVERIFY(mapsIn(QJsonObject{{QStringLiteral("a"), 1}}).isEmpty());
    QVERIFY(mapsIn(QJsonValue()).isEmpty());
    QVERIFY(mapsIn(QJsonValue(3)).isEmpty());
    const auto kept = mapsIn(QJsonArray{1, QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}}});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
}

QTEST_GUILESS_MAIN(TestEngineTransport)
#include "tst_engine_transport.moc"
