#include "core/engine/engine_client.h"

#include "core/engine/json_value.h"
#include "core/engine/listener_check.h"
#include "core/platform/small_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotimer.h>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantel {

namespace {
constexpr auto kLaunchLabel = "com.korvane.antivirus";
constexpr auto kExecutableName = "vantelw";
constexpr int kSearchLimit = 10;

constexpr qint64 kTokenFileLimit = 4096;
constexpr qsizetype kDetailShown = 300;

// The engine's sentence for the user, cut to what a toast or a line can show (an engine that sends a book is
// not read out in full).
QString shownDetail(const QString &detail)
{
    if (detail.size() <= kDetailShown)
        return detail;
    qsizetype cut = kDetailShown;
    if (detail.at(cut - 1).isHighSurrogate())
        --cut;
    return detail.left(cut).trimmed() + QChar(0x2026);
}

bool oursOrRoot(uid_t owner)
{
    return owner == 0 || owner == ::getuid();
}

// A key we put into a header: no control characters (a line break would end the header and start another).
bool usableToken(const QString &token)
{
    if (token.isEmpty())
        return false;
    for (QChar c : token)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Closes a descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Another user could change what is there: it is not ours (or root's), or its group or everyone may write it.
bool othersMayChange(const struct stat &st)
{
    return !oursOrRoot(st.st_uid) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// An engine executable we are willing to start: a regular executable file, not a link, that only its owner (this
// user or root) can change.
bool safeToStart(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0 && !othersMayChange(st);
}

// A folder that only its owner (this user or root) can change. A link is followed once it is found to be ours.
bool folderOnlyOurs(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        if (!oursOrRoot(st.st_uid) || ::stat(native.constData(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && !othersMayChange(st);
}

// A place the engine may be started from: the file itself is safe to start, and neither its folder nor any
// folder above it up to `top` (the application folder, or the folder that holds ".venv") can be changed by
// another user, who could otherwise swap in a program of their own.
bool trustedCandidate(const QString &file, const QString &top)
{
    if (!safeToStart(file))
        return false;
    const QString stop = QDir::cleanPath(top);
    QString folder = QFileInfo(file).absolutePath();
    for (int depth = 0; depth < 64; ++depth) {
        if (!folderOnlyOurs(folder))
            return false;
        if (QDir::cleanPath(folder) == stop)
            return true;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return false;
        folder = parent;
    }
    return false;
}

// The answer's text as UTF-8 bytes, decoded from the character set its content type names.
QByteArray utf8Text(const QByteArray &bytes, const QByteArray &contentType)
{
    // The charset parameter of the content type; JSON without one is UTF-8.
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    const QByteArray name = charset.toLower();
    if (!charset.isEmpty() && name != "utf-8" && name != "utf8") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return QString(decoder.decode(bytes)).toUtf8();
    }
    return bytes;
}
} // namespace

QList<QJsonObject> mapsIn(const QJsonValue &value)
{
    QList<QJsonObject> out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &v : value.toArray())
        if (v.isObject())
            out << v.toObject();
    return out;
}

namespace detail {
QList<QJsonObject> rulesOf(const QJsonObject &answer)
{
    const QJsonValue rules = answer.value(QStringLiteral("rules"));
    if (rules.isUndefined())
        return {};
    if (!rules.isArray())
        throw EngineException(engine_messages::notUnderstood);
    return mapsIn(rules);
}
} // namespace detail

EngineClient::EngineClient(QUrl base, QObject *parent)
    : QObject(parent), m_base(std::move(base))
{
}

EngineClient::~EngineClient()
{
    // Calls in flight end now, with the engine error, rather than waiting for ever for a client that is gone. Their
    // callers run while this client is still whole; whatever they ask of it meanwhile fails at once.
    m_closing = true;
    QList<QPointer<HttpExchange>> inFlight;
    for (HttpExchange *exchange : findChildren<HttpExchange *>(Qt::FindDirectChildrenOnly))
        inFlight << exchange;
    for (const QPointer<HttpExchange> &exchange : inFlight)
        if (exchange)
            exchange->abandon();
}

QUrl EngineClient::baseUri()
{
    return QUrl(QStringLiteral("http://127.0.0.1:47321"));
}

QString EngineClient::dataDir()
{
    const QByteArray home = qgetenv("VANTEL_HOME");
    if (!home.isEmpty())
        return QString::fromLocal8Bit(home);
    QString root;
    if (qEnvironmentVariableIsSet("USERPROFILE"))
        root = qEnvironmentVariable("USERPROFILE");
    else
        root = qEnvironmentVariable("HOME");
    return root + QStringLiteral("/Library/Application Support/VantelAntivirus");
}

QString EngineClient::ensureDataDir()
{
    const QString dir = dataDir();
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir;
}

QString EngineClient::readToken()
{
    if (m_token)
        return *m_token;
    const QByteArray path = QFile::encodeName(dataDir() + QStringLiteral("/api.token"));
    struct stat link {};
    if (::lstat(path.constData(), &link) != 0) {
        if (errno == ENOENT)
            throw EngineException(engine_messages::notStartedYet);
        throw EngineException(engine_messages::keyFileUnreadable);
    }
    // A link another user made could hand us a key of their choosing.
    if (S_ISLNK(link.st_mode) && !oursOrRoot(link.st_uid))
        throw EngineException(engine_messages::rejected);

    // Not blocking: a pipe in the key file's place must not hold the window up.
    Descriptor file{::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ENOENT)
            throw EngineException(engine_messages::notStartedYet);
        throw EngineException(engine_messages::keyFileUnreadable);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kTokenFileLimit)
        throw EngineException(engine_messages::keyFileUnreadable);
    // A key file that another user planted is not read; one that another user could change is not trusted.
    if (!oursOrRoot(st.st_uid))
        throw EngineException(engine_messages::keyFileUnreadable);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw EngineException(engine_messages::rejected);

    const std::optional<QByteArray> bytes = readAtMost(file.fd, kTokenFileLimit);
    if (!bytes)
        throw EngineException(engine_messages::keyFileUnreadable);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        throw EngineException(engine_messages::keyFileUnreadable);
    const QString token = text.trimmed();
    if (!usableToken(token))
        throw EngineException(engine_messages::rejected);
    m_token = token;
    return *m_token;
}

PeerVerdict EngineClient::peerVerdict(quint16 localPort, quint16 peerPort) const
{
    const std::optional<unsigned> owner =
        m_peerOwner ? m_peerOwner(localPort, peerPort) : loopbackPeerUid(localPort, peerPort);
    if (!owner)
        return PeerVerdict::Unknown;
    return oursOrRoot(static_cast<uid_t>(*owner)) ? PeerVerdict::Allowed : PeerVerdict::Foreign;
}

QCoro::Task<EngineClient::Answer> EngineClient::exchange(Build build, Ms timeout, bool retry, bool checkPeer)
{
    const QPointer<EngineClient> self(this);
    const QString host = m_base.host();
    const quint16 port = static_cast<quint16>(m_base.port(80));
    for (;;) {
        PeerCheck check;
        if (checkPeer)
            check = [self](quint16 localPort, quint16 peerPort) {
                return self ? self->peerVerdict(localPort, peerPort) : PeerVerdict::Unknown;
            };
        if (m_closing)
            throw EngineException(engine_messages::notRunning);
        // Every attempt has a connection of its own, checked before anything is written to it.
        const auto attempt = std::make_unique<HttpExchange>(host, port, build(), timeout, kAnswerCap, std::move(check));
        attempt->setParent(this);
        attempt->start();
        co_await attempt->finished();
        HttpOutcome outcome = attempt->takeOutcome();
        switch (outcome.kind) {
        case HttpOutcome::Kind::Abandoned:
            // The client is going away: nothing of it is touched any more.
            throw EngineException(engine_messages::notRunning);
        case HttpOutcome::Kind::Answered:
            co_return Answer{outcome.status, std::move(outcome.contentType), std::move(outcome.body)};
        case HttpOutcome::Kind::TimedOut:
            throw EngineException(engine_messages::tooSlow);
        case HttpOutcome::Kind::TooLarge:
            throw EngineException(engine_messages::notUnderstood);
        case HttpOutcome::Kind::ForeignPeer:
            throw EngineException(engine_messages::addressTaken);
        case HttpOutcome::Kind::ConnectionFailed:
            break;
        }
        // No answer at all: the connection failed, or what came back was not an HTTP answer.
        if (retry && self) {
            retry = false;
            continue;
        }
        throw EngineException(engine_messages::notRunning, std::nullopt, true);
    }
}

QCoro::Task<QJsonValue> EngineClient::send(QByteArray method, QString path, std::optional<QJsonObject> body,
                                           Ms timeout)
{
    std::optional<QByteArray> raw;
    if (body)
        raw = json::encode(*body);
    co_return co_await sendRaw(std::move(method), std::move(path), std::move(raw), timeout);
}

QCoro::Task<QJsonValue> EngineClient::sendRaw(QByteArray method, QString path, std::optional<QByteArray> body,
                                              Ms timeout)
{
    const QString token = readToken();

    const QUrl url = m_base.resolved(QUrl(path));
    HttpExchange::Request request;
    request.verb = method;
    request.target = url.path(QUrl::FullyEncoded).toLatin1();
    if (request.target.isEmpty())
        request.target = "/";
    if (url.hasQuery())
        request.target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()},
                       {"Content-Type", body ? QByteArrayLiteral("application/json; charset=utf-8")
                                             : QByteArrayLiteral("application/json")}};
    request.body = body;
    // Nothing with a line break or another control character goes out.
    if (!HttpExchange::wellFormed(request))
        throw EngineException(engine_messages::notUnderstood);

    const bool isGet = method == "GET";
    Build build = [request, url, timeout, this] {
        if (m_observer)
            m_observer(SentRequest{request.verb, url, request.body, timeout});
        return request;
    };
    const QPointer<EngineClient> self(this);
    Answer answer = co_await exchange(std::move(build), timeout, isGet);
    if (!self)
        throw EngineException(engine_messages::notRunning, std::nullopt, true);

    QJsonValue decoded = QJsonValue::Null;
    if (!answer.body.isEmpty()) {
        std::optional<QJsonValue> value = json::decode(utf8Text(answer.body, answer.contentType));
        answer.body = QByteArray(); // the text is decoded: give its memory back
        if (value)
            decoded = *value;
        else if (answer.status < 400)
            throw EngineException(engine_messages::notUnderstood);
    }

    if (answer.status == 401) {
        m_token.reset();
        throw EngineException(engine_messages::rejected);
    }
    if (answer.status < 400)
        co_return decoded;
    QString message = QStringLiteral("Request failed");
    if (decoded.isObject() && decoded.toObject().contains(QStringLiteral("detail")))
        message = shownDetail(json::textOf(decoded.toObject().value(QStringLiteral("detail"))));
    message += QStringLiteral(" (") + QString::number(answer.status) + QLatin1Char(')');
    throw EngineException(message, answer.status, false);
}

QCoro::Task<QJsonObject> EngineClient::map(QByteArray method, QString path, std::optional<QJsonObject> body,
                                           Ms timeout)
{
    const QJsonValue value = co_await send(std::move(method), std::move(path), std::move(body), timeout);
    if (!value.isObject())
        throw EngineException(engine_messages::notUnderstood);
    co_return value.toObject();
}

QCoro::Task<QJsonArray> EngineClient::list(QString path, Ms timeout)
{
    const QJsonValue value = co_await send(QByteArrayLiteral("GET"), std::move(path), std::nullopt, timeout);
    if (!value.isArray())
        throw EngineException(engine_messages::notUnderstood);
    co_return value.toArray();
}

QCoro::Task<QJsonObject> EngineClient::statusJson()
{
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/status"));
}

// ---- Liveness and start ----

QCoro::Task<bool> EngineClient::isRunning()
{
    const QUrl url = m_base.resolved(QUrl(QStringLiteral("/health")));
    Build build = [url, this] {
        if (m_observer)
            m_observer(SentRequest{"GET", url, std::nullopt, 2s});
        return HttpExchange::Request{"GET", "/health", {}, std::nullopt};
    };
    try {
        // The probe carries no key: any listener may answer it.
        const Answer answer = co_await exchange(std::move(build), 2s, true, false);
        co_return answer.status == 200;
    } catch (...) {
        co_return false;
    }
}

std::optional<QString> EngineClient::engineExecutable()
{
    return engineExecutable(QCoreApplication::applicationFilePath());
}

std::optional<QString> EngineClient::engineExecutable(const QString &programPath)
{
    QFileInfo program(programPath);
    const QString resolved = program.canonicalFilePath().isEmpty() ? program.absoluteFilePath()
                                                                   : program.canonicalFilePath();
    QDir folder = QFileInfo(resolved).absoluteDir();
    QDir contents = folder;
    contents.cdUp();
    // A candidate that another user could have placed or changed is passed over.
    const QString bundled = contents.absoluteFilePath(QStringLiteral("Resources/engine/") + kExecutableName);
    if (QFileInfo::exists(bundled) && trustedCandidate(bundled, contents.absolutePath()))
        return QDir::cleanPath(bundled);
    for (int i = 0; i < kSearchLimit; ++i) {
        const QString candidate = folder.absoluteFilePath(QStringLiteral(".venv/bin/") + kExecutableName);
        if (QFileInfo::exists(candidate) && trustedCandidate(candidate, folder.absolutePath()))
            return QDir::cleanPath(candidate);
        if (folder.isRoot() || !folder.cdUp())
            break;
    }
    return std::nullopt;
}

QCoro::Task<bool> EngineClient::startThroughLaunchd(QString executable)
{
    try {
        const QString agent = qEnvironmentVariable("HOME") + QStringLiteral("/Library/LaunchAgents/") + kLaunchLabel +
                              QStringLiteral(".plist");
        QFile file(agent);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return false;
        const QString text = QString::fromUtf8(file.readAll());
        if (!text.contains(QStringLiteral("<string>") + executable + QStringLiteral("</string>")))
            co_return false;

        // Both programs start straight away or not at all (a missing one fails at exec), so the start itself
        // is waited for in place; only their run is awaited.
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-u")});
        if (!id.waitForStarted(5000))
            co_return false;
        co_await qCoro(id).waitForFinished(5s);
        const QString uid = QString::fromUtf8(id.readAllStandardOutput()).trimmed();

        QProcess launchctl;
        launchctl.start(QStringLiteral("launchctl"),
                        {QStringLiteral("kickstart"), QStringLiteral("gui/") + uid + QLatin1Char('/') + kLaunchLabel});
        if (!launchctl.waitForStarted(5000))
            co_return false;
        if (!co_await qCoro(launchctl).waitForFinished(15s) || launchctl.exitStatus() != QProcess::NormalExit)
            co_return false;
        co_return launchctl.exitCode() == 0;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> EngineClient::ensureRunning()
{
    const QPointer<EngineClient> self(this);
    if (co_await isRunning())
        co_return true;
    if (!self || m_closing)
        co_return false;
    const std::optional<QString> executable =
        m_programPath.isEmpty() ? engineExecutable() : engineExecutable(m_programPath);
    if (!executable || !safeToStart(*executable))
        co_return false;
    const bool kickstarted = co_await startThroughLaunchd(*executable);
    if (!self || m_closing)
        co_return false;
    if (!kickstarted) {
        QProcess process;
        process.setProgram(*executable);
        process.setArguments({QStringLiteral("agent")});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!process.startDetached())
            co_return false;
    }
    QElapsedTimer watch;
    watch.start();
    for (;;) {
        if (watch.elapsed() >= m_startLimit.count())
            co_return false;
        co_await QCoro::sleepFor(m_probeSpacing);
        if (!self || m_closing)
            co_return false;
        if (co_await isRunning())
            break;
        if (!self || m_closing)
            co_return false;
    }
    // A started engine writes a new key.
    if (!self)
        co_return true;
    m_token.reset();
    co_return true;
}

QCoro::Task<bool> EngineClient::endStuckEngine()
{
    co_return false;
}

} // namespace vantel
