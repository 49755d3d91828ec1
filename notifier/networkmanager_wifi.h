#pragma once
// The Wi-Fi link and the networks in range from NetworkManager on the system bus; the signal level and noise
// of the link from the kernel's wireless statistics where NetworkManager has none.

#include "platform.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QVariantMap>

namespace vantel::notifier {

class NetworkManagerWifi final : public WifiClient
{
public:
    // All calls of one snapshot share `budgetMs`; each call gives up after `callTimeoutMs`. A snapshot with
    // the networks asks for a fresh scan and waits for it up to `scanWaitMs`.
    explicit NetworkManagerWifi(QDBusConnection bus = QDBusConnection::systemBus(), int callTimeoutMs = 2000,
                                int budgetMs = 8000,
                                QString procWirelessPath = QStringLiteral("/proc/net/wireless"),
                                int scanWaitMs = 4000);

    WifiSnapshot snapshot(bool withNetworks) override;

private:
    std::optional<QVariantMap> properties(const QString &path, const QString &interface);
    std::optional<QVariantList> call(const QString &path, const QString &interface, const QString &method);
    std::optional<QVariantList> send(const QDBusMessage &message);
    void refreshScan(const QString &device);

    QDBusConnection m_bus;
    int m_callTimeoutMs;
    int m_budgetMs;
    int m_scanWaitMs;
    QString m_procWireless;
    QDeadlineTimer m_deadline;
};

} // namespace vantel::notifier
