#pragma once
// A stand-in for the account web service of the product's web site: answers every account action over
// loopback HTTP from in-memory accounts and sessions. Nothing leaves this process; e-mails are not sent, the
// codes they would carry are kept for the tests to read.

#include "standin_engine.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace standin {

class AccountSite : public QAbstractHttpServer
{
    Q_OBJECT
public:
    struct Device
    {
        QString id;
        QString name;
        QString platform;
    };

    explicit AccountSite(QObject *parent = nullptr);
    ~AccountSite() override;

    // Starts listening (port 0: a free one). Returns the port, 0 on failure.
    quint16 start(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    // Stops listening and drops open connections.
    void goDown();
    quint16 port() const { return m_port; }
    // The site's address as the interface is given it.
    QUrl url() const;

    // Accounts and sessions.
    void addAccount(const QString &email, const QString &password, const QString &name = {},
                    bool verified = true);
    bool hasAccount(const QString &email) const;
    bool isVerified(const QString &email) const;
    QString passwordOf(const QString &email) const;
    // The code last sent to the address ("" when none), and making it too old.
    QString codeFor(const QString &email) const;
    void expireCode(const QString &email);
    // A session as a sign-in would open it; ending every session of an account, as a password change does.
    QString openSession(const QString &email);
    void endSessions(const QString &email);
    bool sessionValid(const QString &token) const;
    QList<Device> devicesOf(const QString &email) const;
    void setName(const QString &email, const QString &name);
    // Sees every code the service would e-mail (the program prints them).
    void setCodeObserver(std::function<void(const QString &email, const QString &code)> observer)
    {
        m_codeObserver = std::move(observer);
    }

    // Test hooks, by action name ("login", "sync", ...) or "*" for every action.
    void setHook(const QString &action, Hook hook);
    void clearHooks();
    QList<LoggedRequest> requestLog() const { return m_log; }
    QList<LoggedRequest> requestsFor(const QString &action) const;
    int count(const QString &action) const { return requestsFor(action).size(); }
    void clearLog() { m_log.clear(); }

    // An error answer in the service's shape: {"error": {"message": ..., "code": ...}}.
    static Reply failure(int status, const QString &code, const QString &message);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Account
    {
        QString email;
        QString password;
        QString name;
        bool verified = false;
        QString code;
        bool codeExpired = false;
        QList<Device> devices;
    };

    Reply answer(const QString &action, const QByteArray &session, const QByteArray &body);
    Reply signedIn(Account &account);
    QString issueCode(Account &account);
    Account *find(const QString &email);
    const Account *find(const QString &email) const;
    Account *accountOfSession(const QByteArray &token);
    void writeReply(QTcpSocket *socket, const Reply &reply);

    quint16 m_port = 0;
    QPointer<QTcpServer> m_server;
    QHash<QString, Account> m_accounts; // by lower-case e-mail
    QHash<QString, QString> m_sessions; // token to lower-case e-mail
    QList<QPair<QString, Hook>> m_hooks;
    QList<LoggedRequest> m_log;
    std::function<void(const QString &, const QString &)> m_codeObserver;
};

} // namespace standin
