/*
 * Answers account actions such as sign-in, registration and password reset. handleRequest logs a
 * request, lets the first matching hook set a delay or a ready reply, and otherwise passes the
 * action to answer; writeReply then puts the result on the socket. Accounts and sessions sit in
 * two hashes joined by the lower-case e-mail that key() makes, so a token leads to an e-mail and
 * that to an account. issueCode stores the code that verify and reset later use up. start() must
 * succeed before url() gives a usable address.
 */
#include "standin_account.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace standin {

namespace {
constexpr auto kPrefix = "/api/account/";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray verbOf(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    default:
        return "OTHER";
    }
}

// Takes the one path segment after the prefix: "/api/account/login" gives "login". A path outside
// the prefix, one with a further slash such as "/api/account/a/b", and the bare prefix give an
// empty string, which handleRequest answers with 404.
QString actionOf(const QString &rawPath)
{
    const QString prefix = QString::fromLatin1(kPrefix);
    if (!rawPath.startsWith(prefix))
        return {};
    const QString action = rawPath.mid(prefix.size());
    return action.contains(QLatin1Char('/')) ? QString() : action;
}

QString key(const QString &email)
{
    return email.trimmed().toLower();
}

bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && email.indexOf(QLatin1Char('.'), at) > at + 1 && !email.endsWith(QLatin1Char('.')) &&
           !email.contains(QLatin1Char(' '));
}

Reply ok(const QJsonObject &body = {{QStringLiteral("ok"), true}})
{
    return Reply::json(body);
}

// A missing field, or one that is not text, gives an empty string; the actions cannot tell it from
// "".
QString textField(const QJsonObject &body, const char *name)
{
    return body.value(QLatin1String(name)).toString();
}
} // namespace

AccountSite::AccountSite(QObject *parent) : QAbstractHttpServer(parent) {}

AccountSite::~AccountSite() = default;

quint16 AccountSite::start(quint16 port, const QHostAddress &address)
{
    if (m_server)
        return m_port;
    auto *server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    m_port = server->serverPort();
    m_server = server;
    bind(server);
    return m_port;
}

void AccountSite::goDown()
{
    if (!m_server)
        return;
    m_server->close();
    // m_server is a QPointer and turns null here, which lets start() listen again. m_port keeps
    // its value, so url() goes on naming the old address.
    delete m_server;
}

QUrl AccountSite::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

Reply AccountSite::failure(int status, const QString &code, const QString &message)
{
    return Reply::json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                                         {QStringLiteral("code"), code}}}},
                       status);
}

// ---- State ----

AccountSite::Account *AccountSite::find(const QString &email)
{
    // The pointer leads into the hash itself, so callers change the account in place; it is good
    // only until m_accounts gains or loses an entry.
    auto it = m_accounts.find(key(email));
    return it == m_accounts.end() ? nullptr : &it.value();
}

const AccountSite::Account *AccountSite::find(const QString &email) const
{
    auto it = m_accounts.constFind(key(email));
    return it == m_accounts.cend() ? nullptr : &it.value();
}

// Goes from token to e-mail to account. Null covers an empty token, an unknown one, and a session
// whose account no longer exists.
AccountSite::Account *AccountSite::accountOfSession(const QByteArray &token)
{
    if (token.isEmpty())
        return nullptr;
    const auto it = m_sessions.constFind(QString::fromUtf8(token));
    return it == m_sessions.cend() ? nullptr : find(it.value());
}

void AccountSite::addAccount(const QString &email, const QString &password, const QString &name,
                             bool verified)
{
    Account account;
    account.email = email.trimmed();
    account.password = password;
    account.name = name;
    account.verified = verified;
    // insert replaces an account stored under the same key, so its old code and devices go with
    // it; open sessions are left alone.
    m_accounts.insert(key(email), account);
}

bool AccountSite::hasAccount(const QString &email) const
{
    return find(email) != nullptr;
}

bool AccountSite::isVerified(const QString &email) const
{
    const Account *a = find(email);
    return a && a->verified;
}

QString AccountSite::passwordOf(const QString &email) const
{
    const Account *a = find(email);
    return a ? a->password : QString();
}

QString AccountSite::codeFor(const QString &email) const
{
    const Account *a = find(email);
    return a ? a->code : QString();
}

void AccountSite::expireCode(const QString &email)
{
    if (Account *a = find(email))
        a->codeExpired = true;
}

QString AccountSite::openSession(const QString &email)
{
    // The 24 random bytes are filled as 6 numbers of 4 bytes and give 32 Base64 characters; the
    // URL-safe alphabet needs no escaping.
    QByteArray raw(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QString token =
        QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_sessions.insert(token, key(email));
    return token;
}

void AccountSite::endSessions(const QString &email)
{
    const QString k = key(email);
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it.value() == k ? m_sessions.erase(it) : std::next(it);
}

bool AccountSite::sessionValid(const QString &token) const
{
    return m_sessions.contains(token);
}

QList<AccountSite::Device> AccountSite::devicesOf(const QString &email) const
{
    const Account *a = find(email);
    return a ? a->devices : QList<Device>{};
}

void AccountSite::setName(const QString &email, const QString &name)
{
    if (Account *a = find(email))
        a->name = name;
}

QString AccountSite::issueCode(Account &account)
{
    // The upper bound is exclusive, so the code runs from 100000 to 999999: six digits, no leading
    // zero. It replaces an earlier code, and resetting the flag below undoes an expireCode.
    account.code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    account.codeExpired = false;
    if (m_codeObserver)
        m_codeObserver(account.email, account.code);
    return account.code;
}

Reply AccountSite::signedIn(Account &account)
{
    const QString token = openSession(account.email);
    return ok(QJsonObject{{QStringLiteral("token"), token},
                          {QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), account.email},
                                                               {QStringLiteral("name"), account.name}}}});
}

// ---- Hooks and log ----

void AccountSite::setHook(const QString &action, Hook hook)
{
    // A hook for the same action is replaced where it stands. The order matters because
    // handleRequest uses the first match: a "*" set before "login" wins over it while it has uses
    // left.
    for (auto &h : m_hooks)
        if (h.first == action) {
            h.second = std::move(hook);
            return;
        }
    m_hooks.append({action, std::move(hook)});
}

void AccountSite::clearHooks()
{
    m_hooks.clear();
}

QList<LoggedRequest> AccountSite::requestsFor(const QString &action) const
{
    QList<LoggedRequest> out;
    for (const LoggedRequest &r : m_log)
        if (actionOf(r.rawPath) == action)
            out << r;
    return out;
}

// ---- The actions ----

Reply AccountSite::answer(const QString &action, const QByteArray &session, const QByteArray &raw)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    // Applies to all actions, even signout, which reads nothing from the body: an empty body is
    // refused with 400, while "{}" is enough.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return failure(400, QStringLiteral("bad_request"), QStringLiteral("The request is not understood."));
    const QJsonObject body = doc.object();
    const QString email = textField(body, "email");
    const QString password = textField(body, "password");
    const QString code = textField(body, "code");

    const Reply badCode =
        failure(400, QStringLiteral("code_invalid"), QStringLiteral("That code is not right."));
    const Reply oldCode = failure(400, QStringLiteral("code_expired"),
                                  QStringLiteral("That code has expired. Ask for a new one."));
    const Reply weak =
        failure(400, QStringLiteral("weak_password"), QStringLiteral("Use at least 8 characters."));
    const Reply noSession = failure(401, QStringLiteral("invalid_session"),
                                    QStringLiteral("Your session has ended. Sign in again."));

    if (action == QLatin1String("login")) {
        Account *account = find(email);
        if (!account || account->password != password)
            return failure(401, QStringLiteral("invalid_credentials"),
                           QStringLiteral("The email or password is not right."));
        if (!account->verified) {
            issueCode(*account);
            return failure(403, QStringLiteral("email_not_verified"),
                           QStringLiteral("Confirm your email first. We sent you a new code."));
        }
        return signedIn(*account);
    }
    if (action == QLatin1String("register")) {
        if (!plausibleEmail(email))
            return failure(400, QStringLiteral("invalid_email"),
                           QStringLiteral("That email address does not look right."));
        if (password.size() < 8)
            return weak;
        // An unverified account does not block the address: registering again overwrites it with
        // the new password and a new code.
        Account *existing = find(email);
        if (existing && existing->verified)
            return failure(409, QStringLiteral("email_taken"),
                           QStringLiteral("An account with this email already exists."));
        addAccount(email, password, textField(body, "name"), false);
        issueCode(*find(email));
        return ok();
    }
    if (action == QLatin1String("verify")) {
        Account *account = find(email);
        // The empty check is needed because a used-up code is "" and a request without a code also
        // reads as "". A wrong code is reported before an expired one, so code_expired appears
        // just for the right code.
        if (!account || account->code.isEmpty() || account->code != code)
            return badCode;
        if (account->codeExpired)
            return oldCode;
        account->verified = true;
        account->code.clear();
        return signedIn(*account);
    }
    if (action == QLatin1String("resend") || action == QLatin1String("forgot")) {
        // The same answer whether or not the address has an account.
        if (Account *account = find(email))
            issueCode(*account);
        return ok();
    }
    if (action == QLatin1String("reset")) {
        Account *account = find(email);
        if (!account || account->code.isEmpty() || account->code != code)
            return badCode;
        if (account->codeExpired)
            return oldCode;
        // Checked before anything changes, so after a weak password the same code can be tried
        // again.
        if (password.size() < 8)
            return weak;
        account->password = password;
        account->verified = true;
        account->code.clear();
        endSessions(account->email);
        return ok();
    }
    if (action == QLatin1String("delete")) {
        Account *account = accountOfSession(session);
        if (!account)
            return noSession;
        if (account->password != password)
            return failure(401, QStringLiteral("invalid_credentials"),
                           QStringLiteral("That password is not right."));
        // Taken first, since account points into m_accounts and is dead after the remove.
        const QString k = key(account->email);
        endSessions(k);
        m_accounts.remove(k);
        return ok();
    }
    if (action == QLatin1String("sync")) {
        Account *account = accountOfSession(session);
        if (!account)
            return noSession;
        const Device device{textField(body, "device_id"), textField(body, "device_name"),
                            textField(body, "platform")};
        bool known = false;
        // Devices are told apart by id alone: a second sync with the same id updates name and
        // platform and leaves the count as it is.
        for (Device &d : account->devices)
            if (d.id == device.id) {
                d = device;
                known = true;
            }
        if (!known)
            account->devices << device;
        return ok(QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), account->email},
                                                                   {QStringLiteral("name"), account->name}}},
                              {QStringLiteral("devices"), static_cast<int>(account->devices.size())}});
    }
    if (action == QLatin1String("signout")) {
        m_sessions.remove(QString::fromUtf8(session));
        return ok();
    }
    return failure(404, QStringLiteral("not_found"), QStringLiteral("There is no such page."));
}

bool AccountSite::handleRequest(const QHttpServerRequest &incoming, QTcpSocket *socket)
{
    LoggedRequest logged{verbOf(incoming.method()), incoming.url().path(QUrl::FullyEncoded),
                         incoming.url().query(QUrl::FullyEncoded), incoming.headers(), incoming.body()};
    m_log.append(logged);
    const QString action = actionOf(logged.rawPath);

    int delay = 0;
    std::optional<Reply> forced;
    for (auto &h : m_hooks) {
        // times counts down to 0, after which the hook is passed over: with 2 it serves two
        // requests, and the third goes to a later hook or the normal answer. A negative value is
        // not counted down and so does not run out.
        if ((h.first != action && h.first != QLatin1String("*")) || h.second.times == 0)
            continue;
        if (h.second.times > 0)
            --h.second.times;
        delay = h.second.delayMs;
        forced = h.second.reply;
        break;
    }

    Reply reply;
    // A forced reply skips answer(), so accounts and sessions stay untouched. A hook with just a
    // delay still runs answer() at once: the change is made now and the reply comes later.
    if (forced)
        reply = *forced;
    else if (action.isEmpty())
        reply = failure(404, QStringLiteral("not_found"), QStringLiteral("There is no such page."));
    else if (logged.verb != "POST")
        reply = failure(405, QStringLiteral("method_not_allowed"), QStringLiteral("Use POST."));
    else
        reply = answer(action, logged.header("X-Vantel-Session"), logged.body);

    if (delay <= 0) {
        writeReply(socket, reply);
    } else {
        // The client may hang up during the delay; once the socket is deleted the QPointer is null
        // and nothing is written.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delay, this, [this, guard, reply] {
            if (guard)
                writeReply(guard, reply);
        });
    }
    return true;
}

void AccountSite::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeReply(socket, failure(404, QStringLiteral("not_found"), QStringLiteral("There is no such page.")));
}

void AccountSite::writeReply(QTcpSocket *socket, const Reply &reply)
{
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    // The body goes out as it stands, with no status line or headers added. disconnectFromHost
    // waits until the bytes are written before it closes.
    if (reply.rawBytes) {
        socket->write(reply.body);
        socket->disconnectFromHost();
        return;
    }
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.body.isEmpty() && !reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    // Sent even when it is 0: the connection stays open, so the length is how the client knows
    // where the reply ends.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

} // namespace standin
