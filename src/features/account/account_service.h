#pragma once
// The optional Vantel account: the signed-in session, kept in the keychain between runs, the requests to the
// account web service on the product's web site, and the six-hourly registration of this computer.

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace vantel {

namespace host {
class KeychainStorage;
}

// The error codes of the account web service that this front end acts on.
namespace account_codes {
inline constexpr const char *invalidEmail = "invalid_email";
inline constexpr const char *emailTaken = "email_taken";
inline constexpr const char *invalidCredentials = "invalid_credentials";
inline constexpr const char *weakPassword = "weak_password";
inline constexpr const char *codeInvalid = "code_invalid";
inline constexpr const char *codeExpired = "code_expired";
inline constexpr const char *emailNotVerified = "email_not_verified";
inline constexpr const char *invalidSession = "invalid_session";
} // namespace account_codes

// Where a form shows an answer's message.
enum class AccountField
{
    General,
    Email,
    Password,
    Code
};

// The result of every account request. No message means success; otherwise the message is the text to show
// and the code (empty when there is none) says which field it concerns.
struct AccountAnswer
{
    std::optional<QString> message;
    QString code;

    bool succeeded() const { return !message.has_value(); }
    // The field the message belongs under: e-mail, password or code for their codes, else the general note.
    AccountField field() const;
    static const AccountAnswer &success();

    friend bool operator==(const AccountAnswer &, const AccountAnswer &) = default;
};

namespace account_messages {
inline constexpr const char *unreachable = "Could not reach Vantel. Check your connection and try again.";
inline constexpr const char *signedOutByService =
    "You were signed out, perhaps after a password change. Sign in again to connect this device.";
} // namespace account_messages

// How long the account service's steps may take. Tests shorten them.
struct AccountTiming
{
    std::chrono::milliseconds keychainRead = std::chrono::seconds(3);
    std::chrono::milliseconds request = std::chrono::seconds(30);
    std::chrono::milliseconds signOut = std::chrono::seconds(15);
    std::chrono::milliseconds syncInterval = std::chrono::hours(6);
};

class AccountService : public QObject
{
    Q_OBJECT
public:
    using Timing = AccountTiming;

    static constexpr const char *kKeychainKey = "vantel.account.session";
    static constexpr const char *kSessionHeader = "X-Vantel-Session";

    // keychain may be null (no secret store): the session then lives only for this run.
    AccountService(QUrl site, host::KeychainStorage *keychain, Timing timing = {}, QObject *parent = nullptr);
    ~AccountService() override;

    // The product's web site this build talks to.
    static QUrl siteUrl();

    // Makes the service and restores the saved session. Never fails; a missing, unreadable or slow keychain
    // item leaves it signed out.
    static QCoro::Task<std::unique_ptr<AccountService>> load(host::KeychainStorage *keychain,
                                                             QUrl site = siteUrl(), Timing timing = {});

    // Replaces any running sync timer with one that syncs every six hours, and syncs once at once.
    void startChecks();
    // Stops the sync timer for good.
    void dispose();

    // The account requests. None of them throws.
    QCoro::Task<AccountAnswer> signIn(QString email, QString password);
    QCoro::Task<AccountAnswer> registerAccount(QString email, QString password, QString name);
    QCoro::Task<AccountAnswer> confirmEmail(QString email, QString code);
    QCoro::Task<AccountAnswer> resendCode(QString email);
    QCoro::Task<AccountAnswer> forgotPassword(QString email);
    QCoro::Task<AccountAnswer> resetPassword(QString email, QString code, QString newPassword);
    QCoro::Task<AccountAnswer> deleteAccount(QString password);
    QCoro::Task<> signOut();
    QCoro::Task<> sync();

    // Empty while signed out; else the session header with the token.
    QMap<QByteArray, QByteArray> sessionHeaders() const;

    bool signedIn() const { return m_token.has_value(); }
    const std::optional<QString> &email() const { return m_email; }
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QString> &notice() const { return m_notice; }
    QUrl site() const { return m_site; }
    bool checksRunning() const { return m_syncTimer && m_syncTimer->isActive(); }

    // The identifier of this installation sent with every sync; made once and kept in the data folder.
    static QString deviceId();

signals:
    void changed();

private:
    struct Reply
    {
        int status = 0;
        std::optional<QJsonObject> body;
    };
    using Fields = QList<std::pair<QString, QJsonValue>>;

    QCoro::Task<Reply> post(QString action, Fields fields);
    QCoro::Task<Reply> exchange(QString action, QByteArray body, QMap<QByteArray, QByteArray> headers,
                                std::chrono::milliseconds timeout);
    QCoro::Task<AccountAnswer> simple(QString action, Fields fields);
    QCoro::Task<AccountAnswer> signingIn(QString action, Fields fields);
    static AccountAnswer failed(const std::optional<QJsonObject> &body);
    void readUser(const QJsonValue &user);
    QCoro::Task<> save();
    QCoro::Task<> forget();
    QCoro::Task<> restore();
    void setSession(std::optional<QString> token);
    bool siteAllowed() const;

    QUrl m_site;
    host::KeychainStorage *m_keychain = nullptr;
    Timing m_timing;
    QNetworkAccessManager *m_http = nullptr;
    QTimer *m_syncTimer = nullptr;
    std::optional<QString> m_token;
    std::optional<QString> m_email;
    std::optional<QString> m_name;
    std::optional<QString> m_notice;
    // Counts session changes, so that an answer started for one session is never applied to another.
    quint64 m_session = 0;
};

} // namespace vantel
