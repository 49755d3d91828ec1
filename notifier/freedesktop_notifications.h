#pragma once
// Notifications through the desktop's notification server (org.freedesktop.Notifications on the session bus).

#include "platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

#include <optional>

namespace vantel::notifier {

class FreedesktopNotificationCenter final : public NotificationCenter
{
    Q_OBJECT
public:
    // Every call to the server gives up after `callTimeoutMs`.
    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                           int callTimeoutMs = 3000, QObject *parent = nullptr);

    void requestAuthorization(std::function<void(bool granted)> done) override;
    void currentPermission(std::function<void(NotificationPermission)> done) override;
    void add(const NotificationContent &content,
             std::function<void(bool added, bool reportsClicks)> done) override;

    // The arguments of the Notify call for this content, given the server's capabilities.
    static QVariantList notifyArguments(const NotificationContent &content, const QStringList &capabilities);

private slots:
    void onActionInvoked(uint id, const QString &actionKey, const QDBusMessage &message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message);

private:
    struct Server
    {
        QString uniqueName; // the server's own connection on the bus
        QStringList capabilities;
    };
    // Asks the server for its capabilities once; none when there is no bus or no server.
    void probe(std::function<void(const std::optional<Server> &)> done);
    void listenTo(const QString &uniqueName);
    bool isOwn(uint id, const QDBusMessage &message) const;

    QDBusConnection m_bus;
    int m_timeoutMs;
    std::optional<std::optional<Server>> m_server; // probed yet, and what was found
    QString m_listening;
    std::optional<uint> m_posted;
};

} // namespace vantel::notifier
