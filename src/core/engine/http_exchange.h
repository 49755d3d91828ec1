#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <coroutine>
#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;

namespace vantel {

// What one exchange with the engine ended in.
struct HttpOutcome
{
    enum class Kind {
        Answered,         // a whole answer arrived
        TimedOut,         // the time-out ran out before the answer was whole
        ConnectionFailed, // no connection, a broken one, or bytes that are not an HTTP answer
        TooLarge,         // the answer is larger than the cap: it was not read
        ForeignPeer,      // the far end of the connection belongs to another user: nothing was sent
        Abandoned,        // its owner went away: whoever waits is resumed at once and must not touch the owner
    };
    Kind kind = Kind::ConnectionFailed;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Whether the far end of a loopback connection (our local port, its port) may receive the request.
enum class PeerVerdict { Allowed, Foreign, Unknown };
using PeerCheck = std::function<PeerVerdict(quint16 localPort, quint16 peerPort)>;

// One HTTP/1.1 request on a connection of its own ("Connection: close"). The request is written only after the
// far end of that very connection has passed the peer check, so a listener that took the engine's address gets
// nothing. The answer is read up to a cap: a larger Content-Length is refused before the body is read, and a
// body that grows past the cap is dropped as it crosses it.
class HttpExchange : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray verb;
        QByteArray target; // path and query, already encoded
        QList<QPair<QByteArray, QByteArray>> headers;
        std::optional<QByteArray> body;
    };

    HttpExchange(QString host, quint16 port, Request request, std::chrono::milliseconds timeout, qint64 cap,
                 PeerCheck peerCheck);
    ~HttpExchange() override;

    // False when a header, the verb or the target holds a line break or another control character: such a
    // request is never sent.
    static bool wellFormed(const Request &request);

    void start();
    // Ends the exchange now and resumes whoever waits for it before returning; the exchange itself may be gone
    // when this returns.
    void abandon();
    bool isDone() const { return m_done; }
    const HttpOutcome &outcome() const { return m_outcome; }
    HttpOutcome takeOutcome() { return std::move(m_outcome); }

    // co_await exchange.finished(): resumes once the outcome is known.
    struct Awaiter
    {
        HttpExchange *exchange;
        bool await_ready() const noexcept { return exchange->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { exchange->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Awaiter finished() { return Awaiter{this}; }

private:
    void onConnected();
    void onReadyRead();
    void onClosed();
    void finish(HttpOutcome::Kind kind, bool resumeNow = false);
    void resumeWaiter();
    // Parses what has arrived; false once the exchange is finished.
    bool parse();
    bool parseHead();
    bool parseChunks();
    bool appendBody(const char *data, qint64 size);

    QString m_host;
    quint16 m_port;
    Request m_request;
    std::chrono::milliseconds m_timeout;
    qint64 m_cap;
    PeerCheck m_peerCheck;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;

    enum class Body { Length, Chunked, UntilClose, None };
    QByteArray m_buffer; // bytes received and not parsed yet
    bool m_headDone = false;
    Body m_bodyKind = Body::UntilClose;
    qint64 m_remaining = 0;     // Length: bytes still to come; Chunked: bytes left in the current chunk
    bool m_inChunkData = false;
    bool m_done = false;
    HttpOutcome m_outcome;
    std::coroutine_handle<> m_waiter;
};

} // namespace vantel
