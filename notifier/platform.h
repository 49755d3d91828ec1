#pragma once
// What the notifier needs of the machine, as small interfaces: the notification server, the Location
// permission and the Wi-Fi hardware. The Linux implementations sit next to this file; tests use fakes.

#include "mappings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vantel::notifier {

struct NotificationContent
{
    QString title;
    QString body;
    NotificationStyle style;
};

class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks for the permission to post; the answer comes later, on the event loop.
    virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;
    // The current notification permission, later on the event loop.
    virtual void currentPermission(std::function<void(NotificationPermission)> done) = 0;
    // Posts at once. `added` tells whether it was shown; `reportsClicks` whether clicked() and closed() can
    // follow.
    virtual void add(const NotificationContent &content,
                     std::function<void(bool added, bool reportsClicks)> done) = 0;

signals:
    // A click on, or the close of, a notification this object posted (never another program's).
    void clicked();
    void closed();
};

class LocationManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Makes the manager; authorizationChanged() follows soon, on the event loop, and after every change.
    virtual void start() = 0;
    virtual LocationStatus status() const = 0;
    virtual void requestWhenInUseAuthorization() = 0;
    // Whether location services are on for the whole system.
    virtual bool servicesEnabled() const = 0;

signals:
    void authorizationChanged();
};

struct WifiLink
{
    QString ssid;
    QString bssid;
    int rssi = 0;  // dBm
    int noise = 0; // dBm
    double txMbps = 0;
    int channel = 0;
    ChannelBand band = ChannelBand::Unknown;
    int widthMHz = 0;
    int phyMode = 0;
};

struct WifiNetwork
{
    QString ssid;
    QString bssid;
    int rssi = 0;
    std::optional<int> channel; // none when the network reports no channel
    ChannelBand band = ChannelBand::Unknown;
    int widthMHz = 0;
    bool open = false;
};

// The default Wi-Fi interface as it stands now.
struct WifiSnapshot
{
    bool hasInterface = false;
    QString ssid;                               // of the joined network, empty when none
    std::optional<WifiLink> link;               // none when not joined
    std::optional<QList<WifiNetwork>> networks; // none when the network scan failed (or was not asked for)
};

class WifiClient
{
public:
    virtual ~WifiClient() = default;
    virtual WifiSnapshot snapshot(bool withNetworks) = 0;
};

} // namespace vantel::notifier
