/*
 * Answers HTTP requests from a table of in-memory routes and lets callers delay, replace or break
 * those answers. The constructor registers the routes and starts the tick timer, and start() then
 * opens the loopback port and writes the token file. A request passes the down check and the key
 * check, is logged, then gets its reply from a hook or from dispatch(), and writeReply() sends it
 * now or later. Apart from requests, step() runs the registered tick callbacks, driven by the
 * timer or called directly, which is how long jobs move on.
 */
#include "standin_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace standin {

namespace {
// Header names ignore case, as HTTP requires, and the first match wins. A missing header and an
// empty one both come back empty.
QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// These spellings are what route() and setHook() are matched against, so register verbs in
// capitals. HEAD is not turned into GET and needs a route of its own.
QByteArray verbOf(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}
} // namespace

QByteArray Request::header(const QByteArray &name) const { return findHeader(headers, name); }
QByteArray LoggedRequest::header(const QByteArray &name) const { return findHeader(headers, name); }

QJsonObject Request::json() const
{
    // Text that does not parse gives a null document, whose object() is empty. The body is parsed
    // again on each call, so keep the result when reading several fields.
    return QJsonDocument::fromJson(body).object();
}

QString Request::queryItem(const QString &key) const
{
    // Percent codes are decoded, but a plus sign stays a plus: "a%20b+c" gives "a b+c".
    return QUrlQuery(rawQuery).queryItemValue(key, QUrl::FullyDecoded);
}

Reply Reply::json(const QJsonValue &value, int status)
{
    Reply r;
    r.status = status;
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A scalar at the top: write it through a one-element array.
        QByteArray a = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the two brackets: the string hi is written as ["hi"], and the middle four bytes
        // "hi", quotes included, are left.
        r.body = a.mid(1, a.size() - 2);
    }
    return r;
}

Reply Reply::empty(int status)
{
    Reply r;
    r.status = status;
    return r;
}

Reply Reply::error(int status, const QString &detail)
{
    return json(QJsonObject{{QStringLiteral("detail"), detail}}, status);
}

Reply Reply::deferred(std::function<void(Respond respond)> start)
{
    Reply r;
    // Only the delay of this outer reply is used; status and body come from the reply later handed
    // to respond.
    r.later = std::move(start);
    return r;
}

Engine::Engine(QString dataDir, QObject *parent, QByteArray token)
    : QAbstractHttpServer(parent), m_dataDir(std::move(dataDir)), m_token(std::move(token))
{
    if (m_token.isEmpty()) {
        QByteArray raw(24, Qt::Uninitialized);
        // fillRange() counts in 32-bit words, so the 24 bytes are filled as 6 words. Keep the size
        // a multiple of 4, or the last bytes stay uninitialized. In base64 they make 32
        // characters.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
        m_token = raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }
    installRoutes();
}

Engine::~Engine() = default;

quint16 Engine::start(quint16 port)
{
    // Coming back up only clears the flag, because the server never stopped listening. The token
    // file is not written again.
    if (m_server && m_down && (port == 0 || port == m_port)) {
        m_down = false;
        return m_port;
    }
    if (m_server)
        return m_port;
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        // m_server is still null at this point, so a later start() can try again.
        delete server;
        return 0;
    }
    // Read back from the server, since a request for port 0 lets the system choose.
    m_port = server->serverPort();
    m_server = server;
    bind(server);
    // Comes after listening has succeeded, so a failed start leaves an existing token file alone.
    writeTokenFile();
    return m_port;
}

void Engine::goDown()
{
    // Down, the engine drops every connection at once, as a stopped program would; it keeps listening, though,
    // so that no other program (another test running beside this one) can take its port before it comes back.
    if (!m_server || m_down)
        return;
    m_down = true;
    // Accepted sockets are children of the QTcpServer, which is how open connections are found.
    // Later requests are dropped in handleRequest() while the flag is set.
    for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
        socket->abort();
}

void Engine::setToken(const QByteArray &token, bool writeFile)
{
    // Takes effect with the next request. With writeFile false the file keeps the old key, so a
    // client that reads it gets 401.
    m_token = token;
    if (writeFile)
        writeTokenFile();
}

void Engine::writeTokenFile()
{
    QDir().mkpath(m_dataDir);
    QFile::setPermissions(m_dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(m_dataDir + QStringLiteral("/api.token"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Access is narrowed before the token is written, so the order of these two lines matters.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(m_token + '\n');
    }
}

void Engine::route(const QByteArray &verb, const QString &pattern, Handler handler)
{
    // The leading slash yields an empty first segment: "/scans/{id}" becomes "", "scans", "{id}".
    // Request paths are split the same way, so the two line up.
    m_routes.append({verb, pattern.split(QLatin1Char('/')), std::move(handler)});
}

void Engine::setHook(const QByteArray &verb, const QString &path, Hook hook)
{
    for (auto &h : m_hooks)
        if (h.first.first == verb && h.first.second == path) {
            // Replacing keeps the hook's place in the list. The first hook that fits is used, so a
            // "*" hook set earlier goes before a specific one set later.
            h.second = std::move(hook);
            return;
        }
    m_hooks.append({{verb, path}, std::move(hook)});
}

void Engine::clearHooks() { m_hooks.clear(); }

int Engine::count(const QByteArray &verb, const QString &rawPath) const
{
    int n = 0;
    // Paths compare as sent, percent-encoding included and without the query. Requests refused
    // with 401 are not in the log and so are not counted.
    for (const auto &r : m_log)
        if (r.verb == verb && r.rawPath == rawPath)
            ++n;
    return n;
}

Reply Engine::dispatch(Request &request)
{

    const QStringList segments = request.rawPath.split(QLatin1Char('/'));
    // Routes are tried in the order they were registered, and the first match answers.
    for (const Route &route : m_routes) {
        if (route.verb != request.verb || route.segments.size() != segments.size())
            continue;
        QStringList args;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            const QString &want = route.segments.at(i);
            // Decoding comes after the split, so "a%2Fb" stays one segment and reaches the handler
            // as "a/b". Fixed segments are compared still encoded.
            if (want.startsWith(QLatin1Char('{')) && want.endsWith(QLatin1Char('}')))
                args << QUrl::fromPercentEncoding(segments.at(i).toUtf8());
            else
                match = want == segments.at(i);
        }
        if (!match)
            continue;
        request.args = args;
        return route.handler(request);
    }
    // A known path with the wrong verb ends here too, as 404.
    return Reply::error(404, QStringLiteral("Not Found"));
}

bool Engine::handleRequest(const QHttpServerRequest &incoming, QTcpSocket *socket)
{
    Request request;
    request.verb = verbOf(incoming.method());
    request.rawPath = incoming.url().path(QUrl::FullyEncoded);
    request.rawQuery = incoming.url().query(QUrl::FullyEncoded);
    request.headers = incoming.headers();
    request.body = incoming.body();
    if (m_down) {
        socket->abort();
        return true;
    }
    // A request without this engine's key is refused before anything else: it is neither logged nor given to a
    // hook. (Tests run side by side; a client of another test may still be knocking on a port this engine now has.)
    if (request.rawPath != QLatin1String("/health") &&
        request.header("Authorization") != QByteArray("Bearer ") + m_token) {
        writeReply(socket, Reply::error(401, QStringLiteral("Unauthorized")));
        return true;
    }
    // Logged before hooks are looked at, so requests that a hook answers or drops are counted as
    // well.
    m_log.append({request.verb, request.rawPath, request.rawQuery, request.headers, request.body,
                  QDateTime::currentMSecsSinceEpoch()});

    // A hook for this route, or for every route.
    int delay = 0;
    bool hooked = false;
    std::optional<Reply> forced;
    for (auto &h : m_hooks) {
        const bool hit = (h.first.first == request.verb || h.first.first == "*") &&
                         (h.first.second == request.rawPath || h.first.second == QLatin1String("*"));
        if (!hit || h.second.times == 0)
            continue;
        // With times at 2, two requests bring it to 0 and the third falls through to the next
        // fitting hook or the route. A negative count is never lowered.
        if (h.second.times > 0)
            --h.second.times;
        delay = h.second.delayMs;
        forced = h.second.reply;
        hooked = true;
        break;
    }
    // A forced reply keeps the route's handler from running, so the state does not change. A hook
    // without a reply only sets the delay.
    const Reply reply = forced ? *forced : dispatch(request);
    if (!hooked)
        delay = reply.delayMs;
    // Now or after the delay, straight away or once a deferred route has its answer.
    QPointer<QTcpSocket> guard(socket);
    // The client may leave, or the engine be destroyed, before a delayed or deferred answer is
    // ready. Both pointers turn null then, and the answer is dropped.
    QPointer<Engine> self(this);
    auto deliver = [self, guard, delay](const Reply &answer) {
        if (!self || !guard)
            return;
        if (delay <= 0) {
            self->writeReply(guard, answer);
            return;
        }
        // The delay starts once the answer exists: a deferred job that takes 300 ms with a delay
        // of 200 ms answers after about 500.
        QTimer::singleShot(delay, Qt::PreciseTimer, self, [self, guard, answer] {
            if (self && guard)
                self->writeReply(guard, answer);
        });
    };
    if (reply.later)
        reply.later(deliver);
    else
        deliver(reply);
    return true;
}

void Engine::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeReply(socket, Reply::error(404, QStringLiteral("Not Found")));
}

void Engine::writeReply(QTcpSocket *socket, const Reply &reply)
{
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    // The body must hold everything the client is to see, status line included.
    // disconnectFromHost() lets the queued bytes go out before closing.
    if (reply.rawBytes) {
        socket->write(reply.body);
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.body.isEmpty() && !reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.endless) {
        // With no length given, the closing of the connection is what would end the body. The
        // fallback "[" keeps the piece from being empty.
        writeEndless(socket, out + "Connection: close\r\n\r\n", reply.body.isEmpty() ? QByteArray("[") : reply.body);
        return;
    }
    // A claimed length of 100 over a 10-byte body leaves the client waiting for 90 more bytes.
    out += "Content-Length: " + QByteArray::number(reply.claimedLength.value_or(reply.body.size())) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

void Engine::writeEndless(QTcpSocket *socket, const QByteArray &head, const QByteArray &piece)
{
    // Keeps about a megabyte queued: the body goes on for as long as the client reads.
    QByteArray block;
    // The piece must not be empty, or this loop would not end. Large blocks keep the number of
    // writes low when the piece is a single byte.
    while (block.size() < 256 * 1024)
        block += piece;
    socket->write(head);
    auto topUp = [socket, block] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024)
            socket->write(block);
    };
    // Each time bytes leave, the queue is filled up again. The socket is also the context object,
    // so the connection ends with it.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

void Engine::installRoutes()
{
    route("GET", QStringLiteral("/health"), [](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    installCoreRoutes(*this);
    installScanRoutes(*this);
    installProtectionRoutes(*this);
    installCareRoutes(*this);
    installCleanupRoutes(*this);
    installPerformanceRoutes(*this);
    installRecoveryRoutes(*this);
    installHomeRoutes(*this);
    installInternetRoutes(*this);
    installPrivacyRoutes(*this);
    installSettingsRoutes(*this);

    m_paceTimer = new QTimer(this);
    connect(m_paceTimer, &QTimer::timeout, this, [this] { step(); });
    // Must follow the creation of the timer, which setPace() uses. At the default of 250 ms there
    // are four ticks a second.
    setPace(m_paceMs);
}

void Engine::setPace(int tickMs)
{
    m_paceMs = tickMs;
    if (tickMs > 0)
        m_paceTimer->start(tickMs);
    else
        m_paceTimer->stop();
}

void Engine::step(int ticks)
{
    // One tick runs every callback once, in order of registration, before the next tick begins. A
    // callback must not call onTick(), since appending could move the list being walked.
    for (int i = 0; i < ticks; ++i)
        for (const auto &advance : m_tickers)
            advance();
}

} // namespace standin
