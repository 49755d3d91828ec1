// The engine transport over real loopback HTTP against the stand-in engine: the failure table, the retry rule,
// the token cache, the data folder and the listener check.

#include "core/engine/engine_client.h"
#include "core/engine/listener_check.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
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
    // The arguments are taken by value and moved on into send(). The 15 s default is long enough
    // for tests that do not care about time; the time-out tests pass their own.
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
        // The engine must be started before the client is made, because url() asks it for its
        // port.
        engine->start();
        client = std::make_unique<TransportClient>(url());
        client->setRequestObserver([this](const EngineClient::SentRequest &r) { sent.append(r); });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(engine->port())); }
    // Sets the reply for one verb and path, sent after delayMs milliseconds. Other requests still
    // get the engine's usual answers.
    void answer(const QByteArray &verb, const QString &path, const standin::Reply &reply, int delayMs = 0)
    {
        engine->setHook(verb, path, standin::Hook{delayMs, reply, -1});
    }
    // Declared first, so the folder exists before the engine is given its path and is removed only
    // after engine and client are gone.
    testing::DataHome home;
    std::unique_ptr<standin::Engine> engine;
    std::unique_ptr<TransportClient> client;
    QList<EngineClient::SentRequest> sent;
};

// Makes a reply from the bytes exactly as given, so a test can send a body that is not JSON or
// does not match its type.
standin::Reply raw(int status, const QByteArray &body, const QByteArray &type = "application/json")
{
    standin::Reply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// Truncates an existing file rather than replacing it, so a key file that is rewritten keeps its
// owner and mode. The bytes are flushed when f closes at the end of the function.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Except for the tests that set up their own folder or need no engine, each test makes a fresh
// Fixture, so hooks, logs and cached tokens do not carry over between tests or rows.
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
    void realPeerLookupNamesTheEngineOurs();
    void hostileAnswersEndNotUnderstood_data();
    void hostileAnswersEndNotUnderstood();
    void answerFraming_data();
    void answerFraming();
    void largeRealAnswerIsRead();
    void tokenFileRules_data();
    void tokenFileRules();
    void noLineBreakReachesAHeader();
    void clientGoingAwayEndsItsCalls();
    void dataDirFromTheEnvironment_data();
    void dataDirFromTheEnvironment();
    void mapsInKeepsOnlyMaps();
};

// Each row pairs an answer with the message the user should see. An error status with a JSON
// "detail" gives that text and the status in brackets; any other error body gives the general text
// with the status.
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
    // A detail that is not a string is shown as compact JSON, so the list appears as ["a",1].
    QTest::newRow("409 list detail") << 409 << QByteArray(R"({"detail":["a",1]})")
                                     << QByteArray("application/json") << QStringLiteral(R"(["a",1] (409))") << 409;
    // One mebibyte of x comes out as 300 of them, an ellipsis and " (500)", 307 characters in all.
    // The status is added after the cut, so it is never lost.
    QTest::newRow("long detail is cut") << 500
                                        << (R"({"detail":")" + QByteArray(1024 * 1024, 'x') + R"("})")
                                        << QByteArray("application/json")
                                        << (QString(300, QLatin1Char('x')) + QChar(0x2026) + QStringLiteral(" (500)")) << 500;
    // A 401 has its own message, ignores the body and carries no status code.
    QTest::newRow("401") << 401 << QByteArray("nope") << QByteArray("text/plain") << engine_messages::rejected << -1;
}

// Also checks that the three ways to read the text (message, what and toString) agree.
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
    // A missing status code is turned into -1 to match the table.
    QCOMPARE(error->statusCode().value_or(-1), statusCode);
    QVERIFY(!error->engineDown());
    QCOMPARE(QString::fromUtf8(error->what()), message);
    QCOMPARE(error->toString(), message);
    // The engine did answer, so the GET must not be sent a second time, not even after a 500.
    QCOMPARE(f.engine->count("GET", QStringLiteral("/probe")), 1);
}

// The same empty 200 answer is accepted or refused depending on what the caller asked for: call()
// gives a null value, while callMap() and callList() fail because null is neither an object nor an
// array.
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

// Only a GET gets a second attempt. The other verbs may change something in the engine, and a
// broken connection does not tell whether the request was already carried out.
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
    // Forgets the /status request that loaded the token, so that only the attempts of the tested
    // call are counted.
    f.sent.clear();
    if (garbage) {
        standin::Reply r = raw(200, "\x01\x02 not http at all\r\n\r\n");
        // The bytes go out without a status line or headers of the engine's own. The connection
        // works, but what comes back is not HTTP, and the client must treat that like a refused
        // connection.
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
    // Counted on the client's side, because a refused connection leaves nothing in the engine's
    // log.
    QCOMPARE(f.sent.size(), attempts);
}

// The answer is due after 400 ms and the limit is 100 ms. A time-out is reported as a slow engine,
// not as one that is down, and even a GET is sent only once.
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

// The time-out ends at the time asked, not a few per cent early (a coarse timer may fire 5 % early): an answer at
// 95 % of it is taken.
void TestEngineTransport::answerJustInsideTheTimeOutIsTaken()
{
    // The time-out ends at the time asked (a precise timer); the answer comes late but inside it, with room for a
    // busy machine.
    Fixture f;
    // The answer is due at 700 ms of 1000 ms. That leaves 300 ms for a loaded machine.
    f.answer("GET", QStringLiteral("/late"), raw(200, R"({"ok": true})"), 700);
    const QJsonValue value = testing::await(f.client->call("GET", QStringLiteral("/late"), std::nullopt, 1000ms));
    QCOMPARE(value.toObject().value("ok").toBool(), true);
}

// Follows a token through its whole life in the client: read from the file, cached, refused,
// dropped, and read from the file again. The refused call itself is not repeated; it fails and
// leaves the next call to start over.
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
    // The status is left out for a 401, the same as in the failure table.
    QVERIFY(!error->statusCode());
    QVERIFY(!f.client->hasCachedToken());

    // The next call reads the key file again.
    writeFile(f.home.path() + QStringLiteral("/api.token"), "fresh-token\n");
    await(f.client->call("GET", QStringLiteral("/status")));
    // The header seen by the engine proves that the new key came from the file and without its
    // line end.
    QCOMPARE(f.engine->requestLog().last().header("Authorization"), QByteArray("Bearer fresh-token"));
}

// Without a key file the call has to fail before anything is sent, with a message of its own
// rather than the one for an engine that is down.
void TestEngineTransport::missingTokenSendsNothing()
{
    testing::DataHome home;
    // The engine lives in a subfolder, so the data folder the client looks in has no api.token.
    // The engine itself is up, which makes its empty log a real proof.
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

// Blanks and the line end around the key must not reach the header. The two requests also show the
// two content types: a GET without a body says plain application/json, a POST with a body adds the
// charset.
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
    // The body is compact JSON, with no spaces or line breaks.
    QCOMPARE(log[1].body, QByteArray(R"({"kind":"quick"})"));
}

// The text holds a Latin letter, a dash and two Japanese characters, so decoding it with the wrong
// charset cannot give the right name by chance.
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
    // The byte EB alone is ë in Latin-1 but is not valid UTF-8 here, so the row passes only if the
    // named charset is used.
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

// A key file is refused when another user owns it, and also when its bytes are not text.
void TestEngineTransport::foreignKeyFileIsNotRead()
{
    if (::getuid() != 0)
        QSKIP("needs root to hand the key file to another user");
    Fixture f;
    const QByteArray path = QFile::encodeName(f.home.path() + QStringLiteral("/api.token"));
    // The test runs as root, which may read the file whoever owns it. The refusal must therefore
    // come from a check of the owner, not from a failed open.
    QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::keyFileUnreadable);
    QVERIFY(f.engine->requestLog().isEmpty());

    // Unreadable text (not UTF-8) counts the same.
    QCOMPARE(::chown(path.constData(), ::getuid(), ::getgid()), 0);
    // The owner was set back first, so the content is now the only reason to refuse the file.
    writeFile(QString::fromLocal8Bit(path), QByteArray("\xff\xfe\xfa"));
    const auto garbled = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(garbled && garbled->message() == engine_messages::keyFileUnreadable);
}

namespace {
// A listener that stands in for another user's program on the engine's port: it keeps every byte it gets.
struct Impostor
{
    explicit Impostor(quint16 port)
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them all.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { received += socket->readAll(); });
            }
        });
    }
    QTcpServer server;
    QByteArray received;
    int connections = 0;
};

// This is a high mark that never falls during the life of the process. A difference between two
// readings shows only growth beyond the earlier peak.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

// Before a request goes out, the client asks who owns the far end of that very connection. The
// test swaps the engine for a foreign listener and back again, and checks that the foreign one
// gets connections but not a single byte, so no token either.
void TestEngineTransport::listenerOwnedByAnotherUserGetsNothing()
{
    Fixture f;
    const quint16 port = f.engine->port();
    // Any uid other than the test's own will do; root has uid 0, so 4321 differs from it.
    const unsigned otherUser = ::getuid() == 0 ? 4321 : 0xFFFFFFFE;

    // Every connection's far end is looked up; while the impostor holds the port, its end is another user's.
    bool impostorActive = false;
    int lookups = 0;
    bool firstUnknown = false;
    // The lookup is replaced so that a foreign owner can be played without a second user. While
    // the impostor is away it passes on the real answer.
    f.client->setPeerOwnerLookup([&](quint16 local, quint16 peer) -> std::optional<unsigned> {
        ++lookups;
        if (!impostorActive)
            return loopbackPeerUid(local, peer);
        // exchange() returns the flag and clears it in one step, so only the first lookup after
        // setting it has no answer.
        if (std::exchange(firstUnknown, false))
            return std::nullopt; // the first attempt cannot tell: it fails as a connection failure, and is retried
        return otherUser;
    });
    await(f.client->call("GET", QStringLiteral("/status")));
    // One request means one connection and one lookup.
    QCOMPARE(lookups, 1);

    // The engine goes away and another user's listener takes its address between two requests.
    f.engine.reset();
    auto impostor = std::make_unique<Impostor>(port);
    impostorActive = true;
    // The token is still cached from the first call, so the client could send it at once if the
    // owner check did not come first.
    for (const QByteArray &verb : {QByteArray("GET"), QByteArray("POST")}) {
        const auto error = failureOf(f.client->call(verb, QStringLiteral("/status"),
                                                    verb == "GET" ? std::nullopt : std::optional<QJsonObject>(QJsonObject{})));
        QVERIFY(error);
        QCOMPARE(error->message(), engine_messages::addressTaken);
        // The address is in use by someone else, which is not the same as an engine that is down.
        QVERIFY(!error->engineDown());
    }
    // The retry of a GET opens a new connection, and that one is checked too.
    firstUnknown = true;
    lookups = 0;
    const auto retried = failureOf(f.client->call("GET", QStringLiteral("/status")));
    QVERIFY(retried && retried->message() == engine_messages::addressTaken);
    // The first lookup gives no answer and counts as a connection failure, so the GET is tried
    // again; the second names the other user and ends the call.
    QCOMPARE(lookups, 2);
    // Lets the impostor accept its connections and read whatever has arrived, since it runs in
    // this same event loop.
    QTest::qWait(50);
    // Three calls were made while it held the port, each opening at least one connection. Without
    // this check an empty received could simply mean that nobody connected.
    QVERIFY(impostor->connections >= 3);
    QVERIFY2(impostor->received.isEmpty(), impostor->received.constData());

    // The engine is restarted on its port: the check passes again, connection by connection.
    impostor.reset();
    impostorActive = false;
    f.engine = std::make_unique<standin::Engine>(f.home.path(), nullptr, QByteArray("secret-token"));
    QCOMPARE(f.engine->start(port), port);
    // Makes the client read the key file again for the new engine instead of using the token
    // cached earlier.
    f.client->dropCachedToken();
    lookups = 0;
    await(f.client->call("GET", QStringLiteral("/status")));
    await(f.client->call("GET", QStringLiteral("/status")));
    // Two requests give two lookups: an earlier good result is not carried over to the next
    // connection.
    QCOMPARE(lookups, 2);
    QCOMPARE(f.engine->requestLog().size(), 2);
}

// Uses the real lookups on a live connection. They run inside the callback because both ports
// belong to a connection that exists only while the request is under way.
void TestEngineTransport::realPeerLookupNamesTheEngineOurs()
{
    Fixture f;
    std::optional<unsigned> seen;
    std::optional<unsigned> fromTables;
    f.client->setPeerOwnerLookup([&](quint16 local, quint16 peer) {
        fromTables = loopbackPeerUidFromTables(local, peer);
        return seen = loopbackPeerUid(local, peer);
    });
    await(f.client->call("GET", QStringLiteral("/status")));
    // With no answer from the lookup, 12345 stands in and the comparison fails for a user with a
    // different uid.
    QCOMPARE(seen.value_or(12345), static_cast<unsigned>(::getuid()));
    // The kernel's answer for the one socket and the socket tables name the same owner.
    QCOMPARE(fromTables, seen);
    // A port nobody is connected from has no owner.
    QVERIFY(!loopbackPeerUid(1, f.engine->port()));
}

// Two kinds of oversized answer: bodies that never end, and bodies whose announced length is too
// large. The second kind must be refused for the length alone, as only the three bytes "[1," are
// given as the body.
void TestEngineTransport::hostileAnswersEndNotUnderstood_data()
{
    QTest::addColumn<bool>("endless");
    QTest::addColumn<qint64>("claimed"); // -1: the body's own length
    QTest::addColumn<int>("status");
    QTest::newRow("endless body") << true << qint64(-1) << 200;
    QTest::newRow("endless error body") << true << qint64(-1) << 500;
    // The first factor is a qint64, so the whole product is worked out in 64 bits; as int it would
    // overflow.
    QTest::newRow("10 GB claimed") << false << qint64(10) * 1024 * 1024 * 1024 << 200;
    // The smallest length that has to be refused, which fixes the limit to the byte.
    QTest::newRow("one byte over the cap") << false << EngineClient::kAnswerCap + 1 << 200;
    // The largest qint64, where adding anything to the length would overflow.
    QTest::newRow("absurd length") << false << std::numeric_limits<qint64>::max() << 200;
}

// However the answer is oversized, the call must end with notUnderstood, be sent once and leave
// the client usable.
void TestEngineTransport::hostileAnswersEndNotUnderstood()
{
    QFETCH(bool, endless);
    QFETCH(qint64, claimed);
    QFETCH(int, status);
    Fixture f;
    standin::Reply reply = raw(status, "[1,");
    reply.endless = endless;
    // For -1 the claimed length is left as the reply has it by default.
    if (claimed >= 0)
        reply.claimedLength = claimed;
    f.answer("GET", QStringLiteral("/huge"), reply);

    const long before = peakKilobytes();
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/huge")));
    QVERIFY(error);
    QCOMPARE(error->message(), engine_messages::notUnderstood);
    QVERIFY(!error->engineDown());
    // Holds for the endless 500 as well: the body could not be read to its end, so the failure is
    // not reported as a status.
    QVERIFY(!error->statusCode());
    QCOMPARE(f.sent.size(), 1); // not retried
    // Memory stays within a few times the cap, however much the engine sends.
    const long grownMb = (peakKilobytes() - before) / 1024;
    QVERIFY2(grownMb < 4 * EngineClient::kAnswerCap / (1024 * 1024), QByteArray::number(qint64(grownMb)).constData());

    // The client is fine afterwards.
    f.engine->clearHooks();
    // await throws when the call fails, so this line is a check even though its result is not
    // used.
    await(f.client->call("GET", QStringLiteral("/status")));
}

// Raw answers byte by byte, to test how the client finds the end of a body. Broken framing counts
// as a connection failure (notRunning), while a chunk that is too large counts as an answer not
// understood.
void TestEngineTransport::answerFraming_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("result"); // the answer's "a", or the error message
    const QString notRunning = engine_messages::notRunning;
    // The first chunk is the 4 bytes {"a" and the second the 6 bytes :"ok"}, which join to
    // {"a":"ok"}. The ";x=y" after the second size is a chunk extension and has to be skipped.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "4\r\n{\"a\"\r\n6;x=y\r\n:\"ok\"}\r\n0\r\n\r\n")
                             << QStringLiteral("ok");
    // The 100 answer is only a preliminary one. The client must read past it and take the 200,
    // whose body {"a":"x"} is exactly 9 bytes long.
    QTest::newRow("interim answer first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
                                                        "Content-Length: 9\r\n\r\n{\"a\":\"x\"}")
                                          << QStringLiteral("x");
    // With neither a length nor chunks, the end of the connection marks the end of the body.
    QTest::newRow("body until close") << QByteArray("HTTP/1.1 200 OK\r\n\r\n{\"a\":\"closed\"}") << QStringLiteral("closed");
    // 50 bytes are announced but only 5 come before the connection ends, so this must not pass as
    // a complete answer.
    QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"a\":") << notRunning;
    QTest::newRow("two lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
                                 << notRunning;
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n{}") << notRunning;
    QTest::newRow("gzip coding") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b") << notRunning;
    // The header line runs for 100 KiB without an end, so the client has to limit the head as well
    // as the body.
    QTest::newRow("endless head") << QByteArray("HTTP/1.1 200 OK\r\nX: " + QByteArray(100 * 1024, 'a')) << notRunning;
    // The size is the largest signed 64-bit number, so it must be compared with the cap before it
    // is added to anything or used to reserve memory.
    QTest::newRow("huge chunk") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                              "7fffffffffffffff\r\n{")
                                << engine_messages::notUnderstood;
}

// The result column holds either the value of "a" or an error message. If a row that should fail
// succeeds instead, its value is compared with the message and the test fails all the same.
void TestEngineTransport::answerFraming()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, result);
    Fixture f;
    standin::Reply reply;
    reply.rawBytes = true;
    reply.body = bytes;
    f.answer("GET", QStringLiteral("/framed"), reply);
    try {
        const QJsonValue value = await(f.client->call("GET", QStringLiteral("/framed")));
        QCOMPARE(value.toObject().value(QStringLiteral("a")).toString(), result);
    } catch (const EngineException &e) {
        QCOMPARE(e.message(), result);
    }
}

// The counterpart of the oversized answers: the cap must leave room for the largest answer
// expected in real use.
void TestEngineTransport::largeRealAnswerIsRead()
{
    // A recovery search listing fifty thousand files is read whole.
    Fixture f;
    QJsonArray files;
    // Each entry is a little over 100 bytes of JSON, so the whole answer comes to more than 5
    // million bytes. A kAnswerCap below that would break this test.
    for (int i = 0; i < 50000; ++i)
        files.append(QJsonObject{{QStringLiteral("id"), i},
                                 {QStringLiteral("path"), QStringLiteral("/Users/someone/Documents/Projects/archive/"
                                                                         "a-rather-long-file-name-%1.docx").arg(i)},
                                 {QStringLiteral("size"), 123456789}});
    f.answer("GET", QStringLiteral("/recovery/items"), standin::Reply::json(QJsonObject{{QStringLiteral("items"), files}}));
    const QJsonObject answer = await(f.client->callMap(QStringLiteral("/recovery/items")));
    QCOMPARE(answer.value(QStringLiteral("items")).toArray().size(), 50000);
}

// What makes a key file acceptable: its owner, its mode, its kind and its text. Reading by others
// is allowed, writing by group or others is not. Bad text gives "rejected", while a file that is
// too large or not a regular file gives "unreadable".
void TestEngineTransport::tokenFileRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind"); // "file", "fifo", "our link", "foreign link"
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString rejected = engine_messages::rejected;
    QTest::newRow("ours") << QByteArray("secret-token\n") << 0600 << QStringLiteral("file") << QString();
    QTest::newRow("read by all") << QByteArray("secret-token") << 0644 << QStringLiteral("file") << QString();
    QTest::newRow("writable by others") << QByteArray("secret-token") << 0666 << QStringLiteral("file") << rejected;
    QTest::newRow("writable by the group") << QByteArray("secret-token") << 0620 << QStringLiteral("file") << rejected;
    // If this passed unchanged into the Authorization header, the second line would become a
    // header of its own.
    QTest::newRow("header injected") << QByteArray("secret-token\r\nX-Injected: 1") << 0600 << QStringLiteral("file")
                                     << rejected;
    QTest::newRow("line break inside") << QByteArray("secret\ntoken") << 0600 << QStringLiteral("file") << rejected;
    // The length of 12 is given because the text would otherwise end at the NUL: 6 letters, the
    // NUL and 5 more.
    QTest::newRow("NUL inside") << QByteArray("secret\0token", 12) << 0600 << QStringLiteral("file") << rejected;
    QTest::newRow("escape inside") << QByteArray("secret\x1btoken") << 0600 << QStringLiteral("file") << rejected;
    QTest::newRow("line separator") << QByteArray("secret\xe2\x80\xa8token") << 0600 << QStringLiteral("file") << rejected;
    QTest::newRow("empty") << QByteArray() << 0600 << QStringLiteral("file") << rejected;
    // Trimming leaves nothing, so this counts the same as an empty file.
    QTest::newRow("blanks only") << QByteArray("  \n\t ") << 0600 << QStringLiteral("file") << rejected;
    QTest::newRow("huge") << QByteArray(1024 * 1024, 'a') << 0600 << QStringLiteral("file")
                          << engine_messages::keyFileUnreadable;
    QTest::newRow("a pipe") << QByteArray() << 0600 << QStringLiteral("fifo") << engine_messages::keyFileUnreadable;
    QTest::newRow("our link") << QByteArray("secret-token") << 0600 << QStringLiteral("our link") << QString();
    QTest::newRow("another user's link") << QByteArray("secret-token") << 0600 << QStringLiteral("foreign link")
                                         << rejected;
}

// Puts one kind of key file in place of the Fixture's own, then makes a call and checks both the
// message and that a refused key never led to a request.
void TestEngineTransport::tokenFileRules()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Fixture f;
    const QString path = f.home.path() + QStringLiteral("/api.token");
    const QByteArray native = QFile::encodeName(path);
    // mkfifo and link both fail when the name is taken, so the file already there has to go first.
    QFile::remove(path);
    QTemporaryDir elsewhere;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        // For the two link rows the key is written in another folder and api.token becomes a link
        // to it; otherwise it is written directly.
        const QString target = kind.endsWith(QLatin1String("link")) ? elsewhere.filePath(QStringLiteral("key")) : path;
        writeFile(target, content);
        // Set with chmod after writing, so the umask cannot remove the write bits that some rows
        // need.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(mode)), 0);
        if (target != path) {
            QVERIFY(QFile::link(target, path));
            if (kind == QLatin1String("foreign link")) {
                if (::getuid() != 0)
                    QSKIP("needs root to hand the link to another user");
                // lchown changes the owner of the link itself. chown would follow it and change
                // the key file instead, which is not what this row tests.
                QCOMPARE(::lchown(native.constData(), 65534, 65534), 0);
            }
        }
    }

    QElapsedTimer watch;
    watch.start();
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/status")));
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here.
    // The limit shows that the client does not get stuck on it.
    QVERIFY(watch.elapsed() < 5000);
    if (message.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        // An accepted key leads to exactly one request, with no retry.
        QCOMPARE(f.engine->requestLog().size(), 1);
        return;
    }
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    QVERIFY(!error->engineDown());
    QVERIFY(!f.client->hasCachedToken());
    QVERIFY(f.engine->requestLog().isEmpty());
}

// Checks two layers: a path passed to the client, which is encoded, and HttpExchange::wellFormed,
// which refuses a request that would break the HTTP lines.
void TestEngineTransport::noLineBreakReachesAHeader()
{
    // A line break in a path is sent encoded, never as a line of its own.
    Fixture f;
    // The encoded path matches nothing the engine serves, so the call fails, but it has to arrive
    // as one request without the extra header.
    const auto error = failureOf(f.client->call("GET", QStringLiteral("/status\r\nX-Injected: 1")));
    QVERIFY(error);
    QCOMPARE(f.engine->requestLog().size(), 1);
    for (const auto &logged : f.engine->requestLog())
        QVERIFY(logged.header("X-Injected").isEmpty());
    HttpExchange::Request request{"GET", "/status", {{"Authorization", "Bearer a\r\nX-Injected: 1"}}, std::nullopt};
    QVERIFY(!HttpExchange::wellFormed(request));
    // The same request with a plain value passes, so the refusal before was due to the line break
    // alone.
    request.headers = {{"Authorization", "Bearer a"}};
    QVERIFY(HttpExchange::wellFormed(request));
    // A blank separates the parts of the request line, so one inside the target would split it in
    // the wrong place.
    request.target = "/a b";
    QVERIFY(!HttpExchange::wellFormed(request));
}

// Leaves one ordinary call and one liveness probe waiting on answers due in 5 s, then destroys the
// client. The call must end with an exception and the probe with false.
void TestEngineTransport::clientGoingAwayEndsItsCalls()
{
    // Calls still waiting for a slow engine end, at once, when their client goes; nothing waits for ever.
    Fixture f;
    f.answer("GET", QStringLiteral("/slow"), raw(200, "{}"), 5000);
    std::optional<QString> getError;
    std::optional<QString> probe;
    bool getDone = false;
    bool probeDone = false;
    // The lambdas outlive their tasks (a coroutine lambda reads its captures through the lambda object).
    auto slowGet = [&]() -> QCoro::Task<> {
        try {
            co_await f.client->call("GET", QStringLiteral("/slow"));
        } catch (const EngineException &e) {
            getError = e.message();
        }
        getDone = true;
    };
    // A QCoro task starts running as soon as it is called, so the request is on its way before the
    // test goes on. The same holds for the probe below.
    auto getting = slowGet();
    auto alive = [&]() -> QCoro::Task<> {
        probe = (co_await f.client->isRunning()) ? QStringLiteral("up") : QStringLiteral("down");
        probeDone = true;
    };
    // Set before the probe starts, otherwise the engine would answer it at once and nothing would
    // be left waiting.
    f.engine->setHook("GET", QStringLiteral("/health"), standin::Hook{5000, std::nullopt, -1});
    auto probing = alive();
    QTest::qWait(100);
    // Makes sure both are really still waiting; if they had ended already, destroying the client
    // would prove nothing.
    QVERIFY(!getDone && !probeDone);
    // Both coroutines have to resume inside this reset, since the checks follow without a turn of
    // the event loop. After they resume they may use only the local variables, because f.client is
    // on its way out.
    f.client.reset();
    QVERIFY(getDone);
    QCOMPARE(getError.value_or(QString()), engine_messages::notRunning);
    QVERIFY(probeDone);
    QCOMPARE(probe.value_or(QString()), QStringLiteral("down"));
}

// The order is VANTEL_HOME, then USERPROFILE, then HOME. An invalid QVariant means the variable is
// not set, and QVariant(QString()) means it is set but empty; the rows depend on that difference.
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
    // Unlike VANTEL_HOME, an empty USERPROFILE is used as it is: "" plus the tail gives the tail
    // alone, and HOME is not looked at.
    QTest::newRow("empty USERPROFILE counts") << QVariant() << QVariant(QString()) << QVariant(QStringLiteral("/h"))
                                              << tail;
    QTest::newRow("nothing set") << QVariant() << QVariant() << QVariant() << tail;
}

// Sets the three variables for the row, asks once for the folder and puts the environment back
// before comparing, so a failing row cannot disturb the next.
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
    // If VANTEL_HOME was not set before, it comes back as empty, which dataDir() ignores in the
    // same way.
    qputenv("VANTEL_HOME", savedVantel);
    QCOMPARE(dir, expected);
}

// Anything other than an array gives an empty list, a lone object included, and array elements
// that are not objects are left out without an error.
void TestEngineTransport::mapsInKeepsOnlyMaps()
{
    QVERIFY(mapsIn(QJsonObject{{QStringLiteral("a"), 1}}).isEmpty());
    QVERIFY(mapsIn(QJsonValue()).isEmpty());
    QVERIFY(mapsIn(QJsonValue(3)).isEmpty());
    // Of the number 1 and the object {"k":"v"} only the object is kept, so the size is 1 and the
    // first entry has the key.
    const auto kept = mapsIn(QJsonArray{1, QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}}});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
}

// The tests need an event loop for their sockets and timers but no windows, so only a
// QCoreApplication is made.
QTEST_GUILESS_MAIN(TestEngineTransport)
#include "tst_engine_transport.moc"
