#include "features/account/account_service.h"

#include "core/signal_wait.h"

#include "core/engine/engine_client.h"
#include "core/engine/json_value.h"
#include "platform/host_services.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#ifndef VANTEL_SITE_URL
#define VANTEL_SITE_URL "https://vantel.example"
#endif

namespace vantel {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoLimit{-1};

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

AccountAnswer unreachable()
{
    return AccountAnswer{text(account_messages::unreachable), QString()};
}

// One JSON value as compact text (Qt writes only documents, so the value goes through a one-element list).
QByteArray jsonValueText(const QJsonValue &value)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// A JSON object with its keys in the given order (QJsonObject would sort them).
QByteArray orderedJson(const QList<std::pair<QString, QJsonValue>> &fields)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += jsonValueText(fields.at(i).first);
        out += ':';
        out += jsonValueText(fields.at(i).second);
    }
    out += '}';
    return out;
}

QJsonValue optionalText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Starts a host service's operation and hands back its completion as a future. When the service drops the
// callback without calling it, the future ends with no result.
template <class T, class Start> QFuture<T> startHost(const Start &start)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    start([promise](T value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(value));
        promise->finish();
    });
    return future;
}

// Waits for a host service's completion. Nothing when the limit passed first or no result came.
template <class T> QCoro::Task<std::optional<T>> waitForHost(QFuture<T> future, milliseconds limit)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future);
        const auto done = co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
        if (!done && !future.isFinished())
            co_return std::nullopt;
    }
    if (future.resultCount() == 0)
        co_return std::nullopt;
    co_return future.result();
}

struct ReadResult
{
    host::KeychainStorage::Outcome outcome = host::KeychainStorage::Outcome::Failed;
    QString value;
};

// A random identifier for this run only, when none can be kept on disk nor derived from the machine.
QString runIdentifier()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

} // namespace

const AccountAnswer &AccountAnswer::success()
{
    static const AccountAnswer answer;
    return answer;
}

AccountField AccountAnswer::field() const
{
    using namespace account_codes;
    if (code == QLatin1String(invalidEmail) || code == QLatin1String(emailTaken))
        return AccountField::Email;
    if (code == QLatin1String(invalidCredentials) || code == QLatin1String(weakPassword))
        return AccountField::Password;
    if (code == QLatin1String(codeInvalid) || code == QLatin1String(codeExpired))
        return AccountField::Code;
    return AccountField::General;
}

AccountService::AccountService(QUrl site, host::KeychainStorage *keychain, Timing timing, QObject *parent)
    : QObject(parent), m_site(std::move(site)), m_keychain(keychain), m_timing(timing),
      m_http(new QNetworkAccessManager(this))
{
    // Answers come from the site itself: a redirect is an answer like any other, never followed with the
    // session header attached.
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (!siteAllowed())
        qDebug() << "account: the web site address is not an HTTPS address; account requests are off";
}

AccountService::~AccountService() = default;

QUrl AccountService::siteUrl()
{
    return QUrl(QString::fromUtf8(VANTEL_SITE_URL));
}

QCoro::Task<std::unique_ptr<AccountService>> AccountService::load(host::KeychainStorage *keychain, QUrl site,
                                                                  Timing timing)
{
    auto service = std::make_unique<AccountService>(std::move(site), keychain, timing);
    co_await service->restore();
    co_return service;
}

bool AccountService::siteAllowed() const
{
    if (!m_site.isValid() || m_site.host().isEmpty())
        return false;
    const QString scheme = m_site.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Plain HTTP only to this computer (the stand-in service of the tests and the run script).
    const QString host = m_site.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void AccountService::startChecks()
{
    if (m_syncTimer) {
        m_syncTimer->stop();
        m_syncTimer->deleteLater();
    }
    m_syncTimer = new QTimer(this);
    m_syncTimer->setInterval(m_timing.syncInterval);
    connect(m_syncTimer, &QTimer::timeout, this, [this] { auto running = sync(); });
    m_syncTimer->start();
    // Runs on by itself; nobody waits for it.
    auto running = sync();
}

void AccountService::dispose()
{
    if (m_syncTimer) {
        m_syncTimer->stop();
        m_syncTimer->deleteLater();
        m_syncTimer = nullptr;
    }
}

QMap<QByteArray, QByteArray> AccountService::sessionHeaders() const
{
    QMap<QByteArray, QByteArray> headers;
    if (m_token)
        headers.insert(kSessionHeader, m_token->toUtf8());
    return headers;
}

void AccountService::setSession(std::optional<QString> token)
{
    m_token = std::move(token);
    ++m_session;
}

// ---- Requests ----

QCoro::Task<AccountService::Reply> AccountService::post(QString action, Fields fields)
{
    return exchange(std::move(action), orderedJson(fields), sessionHeaders(), m_timing.request);
}

QCoro::Task<AccountService::Reply> AccountService::exchange(QString action, QByteArray body,
                                                            QMap<QByteArray, QByteArray> headers,
                                                            std::chrono::milliseconds timeout)
{
    if (!siteAllowed())
        co_return Reply{};

    QUrl url = m_site;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QString::fromLatin1("/api/account/") + action);
    url.setQuery(QString());
    url.setFragment(QString());

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = m_http->post(request, body);
    const QPointer<AccountService> self(this);
    const QPointer<QNetworkReply> guard(reply);
    bool finished = reply->isFinished();
    if (!finished) {
        // Ends early when the reply goes with this service: nothing is left waiting.
        const SignalOutcome outcome = co_await waitForSignal(reply, &QNetworkReply::finished, timeout);
        if (!self || !guard)
            co_return Reply{};
        finished = outcome == SignalOutcome::Signalled;
    }
    if (!finished) {
        // Too slow: the whole exchange is bounded.
        reply->abort();
        reply->deleteLater();
        co_return Reply{};
    }
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Reply{};
    const std::optional<QJsonValue> decoded = json::decode(reply->readAll());
    if (!decoded)
        co_return Reply{};
    Reply answer;
    answer.status = status.toInt();
    if (decoded->isObject())
        answer.body = decoded->toObject();
    co_return answer;
}

AccountAnswer AccountService::failed(const std::optional<QJsonObject> &body)
{
    if (!body)
        return unreachable();
    const QJsonValue error = body->value(QString::fromLatin1("error"));
    if (!error.isObject())
        return unreachable();
    const QJsonObject object = error.toObject();
    // Only a text is a message or a code; null, numbers and the like count as missing.
    const QJsonValue message = object.value(QString::fromLatin1("message"));
    const QJsonValue code = object.value(QString::fromLatin1("code"));
    AccountAnswer answer = unreachable();
    if (message.isString() && !message.toString().trimmed().isEmpty())
        answer.message = message.toString();
    if (code.isString())
        answer.code = code.toString();
    return answer;
}

void AccountService::readUser(const QJsonValue &user)
{
    if (!user.isObject())
        return;
    const QJsonObject object = user.toObject();
    const QJsonValue email = object.value(QString::fromLatin1("email"));
    const QJsonValue name = object.value(QString::fromLatin1("name"));
    if (email.isString())
        m_email = email.toString();
    if (name.isString())
        m_name = name.toString();
}

QCoro::Task<AccountAnswer> AccountService::simple(QString action, Fields fields)
{
    const Reply reply = co_await post(std::move(action), std::move(fields));
    if (reply.status == 200)
        co_return AccountAnswer::success();
    co_return failed(reply.body);
}

QCoro::Task<AccountAnswer> AccountService::signingIn(QString action, Fields fields)
{
    QPointer<AccountService> self(this);
    const Reply reply = co_await post(std::move(action), std::move(fields));
    if (!self)
        co_return unreachable();
    const QJsonValue token = reply.body ? reply.body->value(QString::fromLatin1("token")) : QJsonValue();
    // An empty token is no session.
    if (reply.status != 200 || !token.isString() || token.toString().isEmpty())
        co_return failed(reply.body);

    setSession(token.toString());
    readUser(reply.body->value(QString::fromLatin1("user")));
    m_notice.reset();
    co_await save();
    if (!self)
        co_return AccountAnswer::success();
    emit changed();
    // The dialog stays busy until this computer is registered; whatever the sync meets, the sign-in stands.
    co_await sync();
    co_return AccountAnswer::success();
}

QCoro::Task<AccountAnswer> AccountService::signIn(QString email, QString password)
{
    return signingIn(QString::fromLatin1("login"), {{QString::fromLatin1("email"), email.trimmed()},
                                                    {QString::fromLatin1("password"), password}});
}

QCoro::Task<AccountAnswer> AccountService::registerAccount(QString email, QString password, QString name)
{
    return simple(QString::fromLatin1("register"), {{QString::fromLatin1("email"), email.trimmed()},
                                                    {QString::fromLatin1("password"), password},
                                                    {QString::fromLatin1("name"), name.trimmed()}});
}

QCoro::Task<AccountAnswer> AccountService::confirmEmail(QString email, QString code)
{
    return signingIn(QString::fromLatin1("verify"), {{QString::fromLatin1("email"), email.trimmed()},
                                                     {QString::fromLatin1("code"), code.trimmed()}});
}

QCoro::Task<AccountAnswer> AccountService::resendCode(QString email)
{
    return simple(QString::fromLatin1("resend"), {{QString::fromLatin1("email"), email.trimmed()}});
}

QCoro::Task<AccountAnswer> AccountService::forgotPassword(QString email)
{
    return simple(QString::fromLatin1("forgot"), {{QString::fromLatin1("email"), email.trimmed()}});
}

QCoro::Task<AccountAnswer> AccountService::resetPassword(QString email, QString code, QString newPassword)
{
    return simple(QString::fromLatin1("reset"), {{QString::fromLatin1("email"), email.trimmed()},
                                                 {QString::fromLatin1("code"), code.trimmed()},
                                                 {QString::fromLatin1("password"), newPassword}});
}

QCoro::Task<AccountAnswer> AccountService::deleteAccount(QString password)
{
    QPointer<AccountService> self(this);
    const quint64 session = m_session;
    Fields fields{{QString::fromLatin1("password"), password}};
    QString action = QString::fromLatin1("delete");
    const Reply reply = co_await post(std::move(action), std::move(fields));
    if (!self)
        co_return unreachable();
    // What the answer says about the session it was sent with; a session begun since then is left alone.
    const bool sameSession = m_session == session;
    if (reply.status == 200) {
        if (sameSession) {
            co_await forget();
            if (!self)
                co_return AccountAnswer::success();
            m_notice.reset();
            emit changed();
        }
        co_return AccountAnswer::success();
    }
    const AccountAnswer answer = failed(reply.body);
    if (answer.code == QLatin1String(account_codes::invalidSession) && sameSession) {
        co_await forget();
        if (self)
            emit changed();
    }
    co_return answer;
}

QCoro::Task<> AccountService::signOut()
{
    QPointer<AccountService> self(this);
    const QMap<QByteArray, QByteArray> headers = sessionHeaders();
    co_await forget();
    if (!self)
        co_return;
    m_notice.reset();
    emit changed();
    // Signed out here whatever the web service answers, so its answer is not read.
    QString action = QString::fromLatin1("signout");
    QByteArray body("{}");
    co_await exchange(std::move(action), std::move(body), headers, m_timing.signOut);
}

QCoro::Task<> AccountService::sync()
{
    if (!m_token)
        co_return;
    QPointer<AccountService> self(this);
    const quint64 session = m_session;
    Fields fields{{QString::fromLatin1("device_id"), deviceId()},
                  {QString::fromLatin1("device_name"), QSysInfo::machineHostName()},
                  {QString::fromLatin1("platform"), QString::fromLatin1("macos")}};
    QString action = QString::fromLatin1("sync");
    const Reply reply = co_await post(std::move(action), std::move(fields));
    // An answer for a session that has ended (signed out, or signed in again) since the request left is
    // dropped.
    if (!self || m_session != session)
        co_return;
    if (reply.status == 401) {
        co_await forget();
        if (!self)
            co_return;
        m_notice = text(account_messages::signedOutByService);
        emit changed();
        co_return;
    }
    if (reply.status == 200 && reply.body) {
        readUser(reply.body->value(QString::fromLatin1("user")));
        co_await save();
        if (self)
            emit changed();
    }
}

// ---- The keychain item ----

QCoro::Task<> AccountService::save()
{
    if (!m_keychain)
        co_return;
    const QByteArray value = orderedJson({{QString::fromLatin1("token"), optionalText(m_token)},
                                          {QString::fromLatin1("email"), optionalText(m_email)},
                                          {QString::fromLatin1("name"), optionalText(m_name)}});
    host::KeychainStorage *keychain = m_keychain;
    const QFuture<bool> written = startHost<bool>([keychain, &value](std::function<void(bool)> done) {
        keychain->write(QString::fromLatin1(kKeychainKey), QString::fromUtf8(value), std::move(done));
    });
    const std::optional<bool> ok = co_await waitForHost(written, kNoLimit);
    if (!ok || !*ok)
        qDebug().noquote() << "account: could not save the session: the keychain refused the write";
}

QCoro::Task<> AccountService::forget()
{
    setSession(std::nullopt);
    m_email.reset();
    m_name.reset();
    if (!m_keychain)
        co_return;
    host::KeychainStorage *keychain = m_keychain;
    const QFuture<bool> removed = startHost<bool>([keychain](std::function<void(bool)> done) {
        keychain->remove(QString::fromLatin1(kKeychainKey), std::move(done));
    });
    const std::optional<bool> ok = co_await waitForHost(removed, kNoLimit);
    if (!ok || !*ok)
        qDebug().noquote() << "account: could not clear the session: the keychain refused the removal";
}

QCoro::Task<> AccountService::restore()
{
    if (!m_keychain)
        co_return;
    host::KeychainStorage *keychain = m_keychain;
    // A keyring that asks for its password must not hold up the window: after the limit the item counts as
    // not stored, and it is left as it is.
    const QFuture<ReadResult> reading =
        startHost<ReadResult>([keychain](std::function<void(ReadResult)> done) {
            keychain->read(
                QString::fromLatin1(kKeychainKey),
                [done = std::move(done)](host::KeychainStorage::Outcome outcome, const QString &value) {
                    done(ReadResult{outcome, value});
                });
        });
    const std::optional<ReadResult> read = co_await waitForHost(reading, m_timing.keychainRead);
    if (!read || read->outcome != host::KeychainStorage::Outcome::Found)
        co_return;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read->value.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return;
    const QJsonObject session = doc.object();
    const QJsonValue token = session.value(QString::fromLatin1("token"));
    const QJsonValue email = session.value(QString::fromLatin1("email"));
    const QJsonValue name = session.value(QString::fromLatin1("name"));
    auto textOrNone = [](const QJsonValue &v) { return v.isString() || v.isNull() || v.isUndefined(); };
    if (!token.isString() || token.toString().isEmpty() || !textOrNone(email) || !textOrNone(name))
        co_return;
    setSession(token.toString());
    m_email = email.isString() ? std::optional<QString>(email.toString()) : std::nullopt;
    m_name = name.isString() ? std::optional<QString>(name.toString()) : std::nullopt;
}

// ---- This installation ----

QString AccountService::deviceId()
{
    const QString path = EngineClient::dataDir() + QString::fromLatin1("/device-id");
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QUuid id = QUuid::fromString(QString::fromUtf8(existing.read(64)).trimmed());
        if (!id.isNull())
            return id.toString(QUuid::WithoutBraces);
    }
    // First sync of this installation (or an unreadable file): make a new identifier and keep it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EngineClient::ensureDataDir();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(id.toUtf8() + '\n');
        if (file.commit())
            return id;
    }
    // Nowhere to keep it: derive one from the machine, so it still stays the same between runs.
    const QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        return runIdentifier();
    const QByteArray hash =
        QCryptographicHash::hash("vantel-account-device:" + machine, QCryptographicHash::Sha256).left(16);
    return QUuid::fromRfc4122(hash).toString(QUuid::WithoutBraces);
}

} // namespace vantel
