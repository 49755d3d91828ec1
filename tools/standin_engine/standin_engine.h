#pragma once
// A stand-in for the local engine: answers the interface's calls over loopback HTTP from in-memory state. It
// never touches the host: nothing is deleted, moved, restored or reconfigured for real.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <optional>

namespace standin {

struct Request
{
    QByteArray verb;
    QString rawPath;   // as sent, percent-encoding kept
    QString rawQuery;  // as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QStringList args;  // the decoded values of the route's {placeholders}

    QByteArray header(const QByteArray &name) const;
    QJsonObject json() const;  // the body as an object (empty when it is not one)
    QString queryItem(const QString &key) const;
};

struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool dropConnection = false;  // close the socket without answering
    bool rawBytes = false;        // write the body alone, no HTTP framing
    int delayMs = 0;              // how long the route takes to answer (a hook's delay replaces it)
    // An answer given later: the route keeps `respond` and calls it once, when the work is done (a long job
    // that answers at its end). Calling it after the client has gone does nothing.
    using Respond = std::function<void(const Reply &)>;
    std::function<void(Respond respond)> later;
    // Hostile answers: a body that repeats without end (no length given) until the client hangs up; a
    // Content-Length header of this value whatever the body holds.
    bool endless = false;
    std::optional<qint64> claimedLength;

    static Reply json(const QJsonValue &value, int status = 200);
    static Reply empty(int status = 200);
    static Reply error(int status, const QString &detail);
    static Reply deferred(std::function<void(Respond respond)> start);
};

// What the tests can do to one route (or to every route with path "*").
struct Hook
{
    int delayMs = 0;
    std::optional<Reply> reply;  // answer this instead of the route
    int times = -1;              // how many requests it applies to; -1: until cleared
};

struct LoggedRequest
{
    QByteArray verb;
    QString rawPath;
    QString rawQuery;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 atMs = 0; // when it arrived, milliseconds since the epoch
    QByteArray header(const QByteArray &name) const;
};

class Engine : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<Reply(const Request &)>;

    // dataDir: where "api.token" is written. The token is random unless given.
    explicit Engine(QString dataDir, QObject *parent = nullptr, QByteArray token = {});
    ~Engine() override;

    // Starts listening on 127.0.0.1 (port 0: a free one) and writes the token file. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    // Goes down: drops open connections and every new one, until start() brings it back on the same port.
    void goDown();
    quint16 port() const { return m_port; }
    QByteArray token() const { return m_token; }
    void setToken(const QByteArray &token, bool writeFile = true);
    QString dataDir() const { return m_dataDir; }

    // Routes. Placeholders such as "/scans/{id}" match one path segment.
    void route(const QByteArray &verb, const QString &pattern, Handler handler);

    // Test hooks.
    void setHook(const QByteArray &verb, const QString &path, Hook hook);
    void clearHooks();
    QList<LoggedRequest> requestLog() const { return m_log; }
    void clearLog() { m_log.clear(); }
    int count(const QByteArray &verb, const QString &rawPath) const;

    // The state every area of the engine shares.
    QJsonObject &status() { return m_status; }

    // Pace of long jobs (scans, searches, restores...): they advance one step per tick. 0 stops the clock, and
    // jobs then advance only through step().
    void setPace(int tickMs);
    int pace() const { return m_paceMs; }
    void step(int ticks = 1);
    // Answers that take the engine seconds in real life (switching DNS) take them here too: on in the program,
    // off by default so that tests wait only where they ask for it (with a hook's delay).
    void setSlowAnswers(bool slow) { m_slowAnswers = slow; }
    bool slowAnswers() const { return m_slowAnswers; }
    // Areas register what a tick advances.
    void onTick(std::function<void()> advance) { m_tickers.append(std::move(advance)); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray verb;
        QStringList segments;
        Handler handler;
    };
    Reply dispatch(Request &request);
    void writeReply(QTcpSocket *socket, const Reply &reply);
    static void writeEndless(QTcpSocket *socket, const QByteArray &head, const QByteArray &piece);
    void writeTokenFile();
    void installRoutes();

    QString m_dataDir;
    QByteArray m_token;
    quint16 m_port = 0;
    bool m_down = false; // gone down: every connection is dropped
    QPointer<QTcpServer> m_server;
    QList<Route> m_routes;
    QList<QPair<QPair<QByteArray, QString>, Hook>> m_hooks;
    QList<LoggedRequest> m_log;
    QJsonObject m_status;
    QTimer *m_paceTimer = nullptr;
    int m_paceMs = 250;
    bool m_slowAnswers = false;
    QList<std::function<void()>> m_tickers;
};

// Each area of the engine adds its routes and state here.
void installCoreRoutes(Engine &engine);
void installScanRoutes(Engine &engine);
void installProtectionRoutes(Engine &engine);
void installCareRoutes(Engine &engine);
void installCleanupRoutes(Engine &engine);
void installPerformanceRoutes(Engine &engine);
void installRecoveryRoutes(Engine &engine);
void installInternetRoutes(Engine &engine);
void installPrivacyRoutes(Engine &engine);
void installSettingsRoutes(Engine &engine);
void installHomeRoutes(Engine &engine);

} // namespace standin
