#include "core/engine/engine_client.h"

#include "core/engine/json_value.h"
#include "core/engine/listener_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotimer.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vantel {

namespace {
constexpr auto kLaunchLabel = "com.korvane.antivirus";
constexpr auto kExecutableName = "vantelw";
constexpr int kSearchLimit = 10;

bool ownedByUsOrRoot(const QFileInfo &info)
{
    const uint owner = info.ownerId();
    return owner == 0 || owner == static_cast<uint>(::getuid());
}

// An engine executable we are willing to start: a regular executable file that only its owner (this user or
// root) can change.
bool safeToStart(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
        return false;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return false;
    return st.st_uid == 0 || st.st_uid == ::getuid();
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
    : QObject(parent), m_base(std::move(base)), m_http(new QNetworkAccessManager(this))
{
    // Straight to the engine: no proxy, no redirects.
    m_http->setProxy(QNetworkProxy::NoProxy);
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

EngineClient::~EngineClient() = default;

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
    const QString path = dataDir() + QStringLiteral("/api.token");
    QFileInfo info(path);
    if (!info.exists())
        throw EngineException(engine_messages::notStartedYet);
    // A key file that another user could have planted is not read.
    if (!ownedByUsOrRoot(info))
        throw EngineException(engine_messages::keyFileUnreadable);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineException(engine_messages::keyFileUnreadable);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EngineException(engine_messages::keyFileUnreadable);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw EngineException(engine_messages::keyFileUnreadable);
    // A fresh token: make sure again that the engine's address is the engine's before it is sent anywhere.
    m_listenerChecked = false;
    m_token = text.trimmed();
    return *m_token;
}

void EngineClient::checkListener()
{
    if (m_listenerChecked)
        return;
    const quint16 port = static_cast<quint16>(m_base.port(80));
    if (loopbackListenerIsForeign(port, m_socketTables))
        throw EngineException(engine_messages::addressTaken);
    // Checked only once someone listens; until then the connection fails on its own.
    m_listenerChecked = !loopbackListenerUids(port, m_socketTables).isEmpty();
}

QCoro::Task<EngineClient::Answer> EngineClient::exchange(Build build, Ms timeout, bool retry)
{
    for (;;) {
        QNetworkReply *reply = build(*m_http);
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        // A coarse timer may fire up to 5 % early: a 15 s limit would give up at 14.25 s.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
            timedOut = true;
            reply->abort();
        });
        timer.start(timeout);
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
        timer.stop();
        reply->deleteLater();

        if (timedOut)
            throw EngineException(engine_messages::tooSlow);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            Answer answer;
            answer.status = status.toInt();
            answer.contentType = reply->rawHeader("Content-Type");
            answer.body = reply->readAll();
            co_return answer;
        }
        // No answer at all: the connection failed, or the HTTP client could not complete the request.
        m_listenerChecked = false;
        if (retry) {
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
    checkListener();

    const QUrl url = m_base.resolved(QUrl(path));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type",
                         body ? QByteArrayLiteral("application/json; charset=utf-8") : QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    const bool isGet = method == "GET";
    Build build = [request, method, body, timeout, this](QNetworkAccessManager &http) {
        if (m_observer)
            m_observer(SentRequest{method, request.url(), body, timeout});
        if (body)
            return http.sendCustomRequest(request, method, *body);
        return http.sendCustomRequest(request, method);
    };
    const Answer answer = co_await exchange(std::move(build), timeout, isGet);

    QJsonValue decoded = QJsonValue::Null;
    if (!answer.body.isEmpty()) {
        const std::optional<QJsonValue> value = json::decode(utf8Text(answer.body, answer.contentType));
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
        message = json::textOf(decoded.toObject().value(QStringLiteral("detail")));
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
    QNetworkRequest request(m_base.resolved(QUrl(QStringLiteral("/health"))));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    Build build = [request, this](QNetworkAccessManager &http) {
        if (m_observer)
            m_observer(SentRequest{"GET", request.url(), std::nullopt, 2s});
        return http.get(request);
    };
    try {
        const Answer answer = co_await exchange(std::move(build), 2s, true);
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
    const QString bundled = contents.absoluteFilePath(QStringLiteral("Resources/engine/") + kExecutableName);
    if (QFileInfo::exists(bundled))
        return QDir::cleanPath(bundled);
    for (int i = 0; i < kSearchLimit; ++i) {
        const QString candidate = folder.absoluteFilePath(QStringLiteral(".venv/bin/") + kExecutableName);
        if (QFileInfo::exists(candidate))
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
    if (co_await isRunning())
        co_return true;
    const std::optional<QString> executable =
        m_programPath.isEmpty() ? engineExecutable() : engineExecutable(m_programPath);
    if (!executable || !safeToStart(*executable))
        co_return false;
    if (!co_await startThroughLaunchd(*executable)) {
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
        if (co_await isRunning())
            break;
    }
    // A started engine writes a new key.
    m_token.reset();
    co_return true;
}

QCoro::Task<bool> EngineClient::endStuckEngine()
{
    co_return false;
}

} // namespace vantel
