/*
 * Carries one HTTP/1.1 request over its own TCP socket and gathers the answer in m_outcome.
 * start() arms the timer and connects, onConnected() checks the peer and writes the request, and
 * onReadyRead() feeds the bytes to parse(), which reads the head first and then the body in the
 * form the head announced. The parse functions return false once the exchange has ended and true
 * when more bytes are needed. Endings go through finish(), where the first one wins, and a waiting
 * coroutine is then resumed.
 */
#include "core/engine/http_exchange.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace vantel {

namespace {
constexpr qint64 kHeadLimit = 64 * 1024; // status line and headers together
// Serves both as the size of one read and as the socket's own buffer limit.
constexpr qint64 kReadPiece = 256 * 1024;

bool hasControl(const QByteArray &text)
{
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

// A decimal length; none for anything else (sign, blanks inside, or too many digits to be a size).
std::optional<qint64> lengthOf(const QByteArray &text)
{
    // Eighteen digits reach at most 10^18 - 1, which fits a qint64, so the multiplication below
    // cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

HttpExchange::HttpExchange(QString host, quint16 port, Request request, std::chrono::milliseconds timeout, qint64 cap,
                           PeerCheck peerCheck)
    : m_host(std::move(host)), m_port(port), m_request(std::move(request)), m_timeout(timeout), m_cap(cap),
      m_peerCheck(std::move(peerCheck))
{
}

HttpExchange::~HttpExchange()
{
    if (m_socket) {
        // Signals are cut before abort(), which may emit disconnected() and would call onClosed()
        // on an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Keeps the request from changing shape on the wire. The request line is split at blanks and
// headers end at a line break, so a header value such as "a\r\nX: 1" would become two headers and
// is refused. Blanks inside a header value are allowed.
bool HttpExchange::wellFormed(const Request &request)
{
    if (request.verb.isEmpty() || hasControl(request.verb) || request.verb.contains(' '))
        return false;
    if (!request.target.startsWith('/') || hasControl(request.target) || request.target.contains(' '))
        return false;
    for (const auto &[name, value] : request.headers)
        if (name.isEmpty() || hasControl(name) || name.contains(':') || name.contains(' ') || hasControl(value))
            return false;
    return true;
}

void HttpExchange::start()
{
    // Tested before the timer and socket are made, so a malformed request never opens a
    // connection.
    if (!wellFormed(m_request)) {
        finish(HttpOutcome::Kind::ConnectionFailed);
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a 15 s limit would give up at 14.25 s.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(HttpOutcome::Kind::TimedOut); });
    // Started before connecting, so the one limit covers connecting, sending and receiving
    // together.
    m_timer->start(m_timeout);

    m_socket = new QTcpSocket(this);
    // Without this the socket would follow the application's proxy settings.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Bounds what the socket holds ahead of the parser; unread data then waits with the sender.
    m_socket->setReadBufferSize(kReadPiece);
    connect(m_socket, &QTcpSocket::connected, this, &HttpExchange::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
    // A close by the server can be the proper end of an answer, so onClosed() judges it; other
    // socket errors are failures.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();
        else
            finish(HttpOutcome::Kind::ConnectionFailed);
    });
    m_socket->connectToHost(m_host, m_port);
}

void HttpExchange::onConnected()
{
    if (m_done)
        return;
    // The far end of this connection, not whoever listened a moment ago.
    if (m_peerCheck) {
        // The check runs before the first write, so neither headers nor body reach a peer that
        // fails it. Both ports are passed, which pins the question to this very connection.
        const PeerVerdict verdict = m_peerCheck(m_socket->localPort(), m_socket->peerPort());
        if (verdict == PeerVerdict::Foreign) {
            finish(HttpOutcome::Kind::ForeignPeer);
            return;
        }
        if (verdict == PeerVerdict::Unknown) {
            finish(HttpOutcome::Kind::ConnectionFailed);
            return;
        }
    }
    QByteArray head = m_request.verb + ' ' + m_request.target + " HTTP/1.1\r\n";
    head += "Host: " + m_host.toLatin1() + ':' + QByteArray::number(m_port) + "\r\n";
    for (const auto &[name, value] : m_request.headers)
        head += name + ": " + value + "\r\n";
    // Tests whether a body is present, not its size: an empty body still sends "Content-Length:
    // 0".
    if (m_request.body)
        head += "Content-Length: " + QByteArray::number(m_request.body->size()) + "\r\n";
    // Asks the server to close after its answer, which is also what ends a body sent without a
    // length.
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);
    if (m_request.body)
        m_socket->write(*m_request.body);
}

void HttpExchange::onReadyRead()
{
    // m_done is tested on each round because parse() may end the exchange, and finish() then
    // aborts the socket.
    while (!m_done && m_socket && m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->read(kReadPiece);
        if (!parse())
            return;
    }
}

void HttpExchange::onClosed()
{
    if (m_done)
        return;
    // Bytes may have arrived together with the close, so they are parsed before the ending is
    // judged.
    onReadyRead();
    if (m_done)
        return;
    // Only a body without a stated length may end by closing. With "Content-Length: 100" and 60
    // bytes received, the answer is cut short and counts as failed.
    if (m_headDone && m_bodyKind == Body::UntilClose)
        finish(HttpOutcome::Kind::Answered);
    else
        finish(HttpOutcome::Kind::ConnectionFailed);
}

bool HttpExchange::parse()
{
    // parseHead() returns true in three cases: the head is done, an interim answer was removed, or
    // the head is incomplete. Only the last leaves the buffer size unchanged, which tells it from
    // an interim answer whose successor may already be in the buffer.
    while (!m_headDone) {
        const qsizetype before = m_buffer.size();
        if (!parseHead())
            return false;
        if (!m_headDone && m_buffer.size() == before)
            return true; // the head is not whole yet
    }
    switch (m_bodyKind) {
    case Body::None:
        finish(HttpOutcome::Kind::Answered);
        return false;
    case Body::Length: {
        // Takes no more than the announced length; surplus bytes stay in m_buffer and are dropped
        // by finish().
        const qint64 take = std::min<qint64>(m_remaining, m_buffer.size());
        if (!appendBody(m_buffer.constData(), take))
            return false;
        m_remaining -= take;
        m_buffer.remove(0, take);
        if (m_remaining == 0) {
            finish(HttpOutcome::Kind::Answered);
            return false;
        }
        return true;
    }
    case Body::UntilClose: {
        if (!appendBody(m_buffer.constData(), m_buffer.size()))
            return false;
        m_buffer.clear();
        return true;
    }
    case Body::Chunked:
        return parseChunks();
    }
    return true;
}

bool HttpExchange::parseHead()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > kHeadLimit) {
            finish(HttpOutcome::Kind::ConnectionFailed);
            return false;
        }
        return true;
    }
    // A single read can bring up to 256 KiB, so a head over 64 KiB may arrive whole and slip past
    // the test above.
    if (end > kHeadLimit) {
        finish(HttpOutcome::Kind::ConnectionFailed);
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    // Removes the head and its blank line, so the buffer now starts with the body or the next
    // head.
    m_buffer.remove(0, end + 4);

    // "HTTP/1.x NNN reason"
    const QByteArray statusLine = lines.first().trimmed();
    // The shortest accepted line is "HTTP/1.1 200", 12 characters with the blank at index 8 and
    // the code at 9 to 11.
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ') {
        finish(HttpOutcome::Kind::ConnectionFailed);
        return false;
    }
    bool ok = false;
    const int status = statusLine.mid(9, 3).toInt(&ok);
    // The character after the code must be a blank, so "HTTP/1.1 2000" is refused instead of read
    // as 200.
    if (!ok || status < 100 || status > 999 || (statusLine.size() > 12 && statusLine.at(12) != ' ')) {
        finish(HttpOutcome::Kind::ConnectionFailed);
        return false;
    }
    if (status >= 100 && status < 200)
        return true; // an interim answer: the real one follows

    std::optional<qint64> length;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            finish(HttpOutcome::Kind::ConnectionFailed);
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const bool digits =
                !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            // Tested apart from lengthOf(), which returns none for both overlong and malformed
            // text: a 19-digit length is reported as TooLarge, "12a" as a failed connection.
            if (digits && value.size() > 18) {
                finish(HttpOutcome::Kind::TooLarge); // more digits than any size we would read
                return false;
            }
            const std::optional<qint64> n = lengthOf(value);
            // Repeated lengths must agree: 5 and 5 pass, 5 and 6 fail, since the body's end would
            // be ambiguous.
            if (!n || (length && *length != *n)) {
                finish(HttpOutcome::Kind::ConnectionFailed);
                return false;
            }
            length = n;
        } else if (name == "transfer-encoding") {
            // Chunked is the only encoding parse() can undo, so a value such as "gzip, chunked" is
            // refused too.
            if (value.toLower() != "chunked") {
                finish(HttpOutcome::Kind::ConnectionFailed);
                return false;
            }
            chunked = true;
        } else if (name == "content-type") {
            m_outcome.contentType = value;
        }
    }
    m_outcome.status = status;
    m_headDone = true;
    // These two statuses never carry a body, whatever the headers say. After them chunked outranks
    // a stated length, which is then ignored.
    if (status == 204 || status == 304) {
        m_bodyKind = Body::None;
    } else if (chunked) {
        m_bodyKind = Body::Chunked;
    } else if (length) {
        // Refuses an oversized answer by its announced length, before any of its body is stored.
        if (*length > m_cap) {
            finish(HttpOutcome::Kind::TooLarge);
            return false;
        }
        m_bodyKind = *length == 0 ? Body::None : Body::Length;
        m_remaining = *length;
    } else {
        m_bodyKind = Body::UntilClose;
    }
    return true;
}

// Works through as many chunks as the buffer holds. m_inChunkData and m_remaining keep the
// position between calls, so a chunk may be split over reads at any byte. The size line "1a;x" has
// its extension cut off and announces 26 bytes.
bool HttpExchange::parseChunks()
{
    for (;;) {
        if (m_inChunkData) {
            const qint64 take = std::min<qint64>(m_remaining, m_buffer.size());
            if (!appendBody(m_buffer.constData(), take))
                return false;
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return true;
            // m_inChunkData stays true while the closing line break is missing; the next call
            // takes 0 bytes and returns to this test.
            if (m_buffer.size() < 2)
                return true;
            if (!m_buffer.startsWith("\r\n")) {
                finish(HttpOutcome::Kind::ConnectionFailed);
                return false;
            }
            m_buffer.remove(0, 2);
            m_inChunkData = false;
        }
        const qsizetype eol = m_buffer.indexOf("\r\n");
        if (eol < 0) {
            if (m_buffer.size() > kHeadLimit) {
                finish(HttpOutcome::Kind::ConnectionFailed);
                return false;
            }
            return true;
        }
        QByteArray sizeText = m_buffer.left(eol);
        const qsizetype semicolon = sizeText.indexOf(';');
        if (semicolon >= 0)
            sizeText.truncate(semicolon);
        sizeText = sizeText.trimmed();
        // Fifteen hex digits are 60 bits, so the conversion below cannot overflow a qint64.
        if (sizeText.size() > 15) {
            finish(HttpOutcome::Kind::TooLarge);
            return false;
        }
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok, 16);
        if (!ok || size < 0) {
            finish(HttpOutcome::Kind::ConnectionFailed);
            return false;
        }
        // The search starts at the size line's own line break, so "0\r\n\r\n" without trailers
        // matches at once. Until the empty line arrives the size line stays in the buffer and is
        // read again on the next call.
        if (size == 0) {
            // The last chunk; trailers, if any, end with an empty line.
            if (m_buffer.indexOf("\r\n\r\n", eol) < 0)
                return true;
            finish(HttpOutcome::Kind::Answered);
            return false;
        }
        // Judged from the announced size, before the chunk's data arrives: with a cap of 1000 and
        // 900 bytes stored, a chunk of 80 hex (128) is refused.
        if (m_outcome.body.size() + size > m_cap) {
            finish(HttpOutcome::Kind::TooLarge);
            return false;
        }
        m_buffer.remove(0, eol + 2);
        m_remaining = size;
        m_inChunkData = true;
    }
}

bool HttpExchange::appendBody(const char *data, qint64 size)
{
    // The only cap on a body that runs until the close, since it announces no size. A body of
    // exactly m_cap bytes still passes.
    if (m_outcome.body.size() + size > m_cap) {
        finish(HttpOutcome::Kind::TooLarge);
        return false;
    }
    m_outcome.body.append(data, size);
    return true;
}

void HttpExchange::abandon()
{
    if (m_done) {
        // Ended already, its waiter not resumed yet: that resumption would die with this exchange.
        if (m_waiter) {
            // Replaces the finished result, even an Answered one, so the waiter sees Abandoned and
            // no leftover body.
            m_outcome = HttpOutcome{};
            m_outcome.kind = HttpOutcome::Kind::Abandoned;
            resumeWaiter(); // `this` may be gone from here on
        }
        return;
    }
    finish(HttpOutcome::Kind::Abandoned, true);
}

void HttpExchange::resumeWaiter()
{
    if (!m_waiter)
        return;
    // The handle is cleared before resuming, so a resumption still queued by finish() finds
    // nothing to do. It is held in a local because the resumed coroutine may destroy this
    // exchange; touch no member after resume().
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    waiter.resume();
}

// Settles the outcome and releases timer, socket and buffer. By default the waiter resumes later
// through the event loop; only abandon() passes resumeNow, and its caller must expect the exchange
// to be gone afterwards.
void HttpExchange::finish(HttpOutcome::Kind kind, bool resumeNow)
{
    if (m_done)
        return;
    // Set before the socket is touched, so handlers that still run return early.
    m_done = true;
    m_outcome.kind = kind;
    if (kind != HttpOutcome::Kind::Answered) {
        m_outcome.status = 0;
        m_outcome.body = QByteArray(); // give the memory back now, not when the exchange goes
    }
    m_buffer = QByteArray();
    if (m_timer)
        m_timer->stop();
    if (m_socket) {
        // Cut off first, so that abort() cannot call back into onClosed().
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // With nobody waiting there is nothing to resume; the result stays in m_outcome.
    if (!m_waiter)
        return;
    if (resumeNow) {
        resumeWaiter(); // `this` may be gone from here on
        return;
    }
    // Resume from the event loop, never from inside a socket's signal.
    QTimer::singleShot(0, this, [this] { resumeWaiter(); });
}

} // namespace vantel
