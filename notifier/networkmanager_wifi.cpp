/*
 * Builds a snapshot of the Wi-Fi state with blocking D-Bus calls to NetworkManager. It picks one
 * Wi-Fi device, reads its active access point for the link, and on request asks for a scan and
 * lists the access points in range. The calls pass through send, which holds them to the deadline
 * that snapshot sets at its start. A call that fails gives no value, and the snapshot then goes on
 * with what it has or returns early.
 */
#include "networkmanager_wifi.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace vantel::notifier {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
constexpr uint kDeviceTypeWifi = 2;
constexpr uint kApPrivacy = 0x1;
// The noise floor reported when neither NetworkManager nor the driver measures it.
constexpr int kAssumedNoiseDbm = -95;

QList<QString> objectPaths(const QVariant &value)
{
    QList<QString> paths;
    // The list may come still packed as a QDBusArgument or already converted; a value of neither
    // form gives an empty list, so callers simply loop over nothing.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        QList<QDBusObjectPath> list;
        arg >> list;
        for (const auto &p : list)
            paths.append(p.path());
    } else if (value.canConvert<QList<QDBusObjectPath>>()) {
        for (const auto &p : value.value<QList<QDBusObjectPath>>())
            paths.append(p.path());
    }
    return paths;
}

QString objectPath(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return {};
}

struct AccessPoint
{
    QString ssid;
    QString bssid;
    int strength = 0;
    int frequency = 0;
    int bandwidth = 0;
    bool open = false;
};

AccessPoint accessPoint(const QVariantMap &p)
{
    AccessPoint ap;
    // The SSID comes as raw bytes, which are read here as UTF-8.
    ap.ssid = QString::fromUtf8(p.value(QStringLiteral("Ssid")).toByteArray());
    ap.bssid = p.value(QStringLiteral("HwAddress")).toString();
    ap.strength = p.value(QStringLiteral("Strength")).toInt();
    ap.frequency = p.value(QStringLiteral("Frequency")).toInt();
    ap.bandwidth = p.value(QStringLiteral("Bandwidth")).toInt(); // newer NetworkManager only
    // Open means no protection of any sort: a network with the privacy bit but neither WPA nor RSN
    // flags does not count as open.
    ap.open = (p.value(QStringLiteral("Flags")).toUInt() & kApPrivacy) == 0 &&
              p.value(QStringLiteral("WpaFlags")).toUInt() == 0 &&
              p.value(QStringLiteral("RsnFlags")).toUInt() == 0;
    return ap;
}

// Every Wi-Fi channel is at least 20 MHz wide; wider ones are known only where NetworkManager tells.
int widthOf(const AccessPoint &ap)
{
    return ap.bandwidth > 0 ? ap.bandwidth : 20;
}

} // namespace

NetworkManagerWifi::NetworkManagerWifi(QDBusConnection bus, int callTimeoutMs, int budgetMs,
                                       QString procWirelessPath, int scanWaitMs)
    : m_bus(std::move(bus)), m_callTimeoutMs(callTimeoutMs), m_budgetMs(budgetMs), m_scanWaitMs(scanWaitMs),
      m_procWireless(std::move(procWirelessPath))
{
}

std::optional<QVariantList> NetworkManagerWifi::send(const QDBusMessage &message)
{
    // Zero means that the budget is spent, a negative value that the deadline never expires. With
    // 500 ms left and a limit of 2000 ms for a call, the call gets 500; with 6000 left it gets
    // 2000.
    const qint64 left = m_deadline.remainingTime();
    if (!m_bus.isConnected() || left == 0)
        return std::nullopt;
    const int timeout = left < 0 ? m_callTimeoutMs : int(std::min<qint64>(left, m_callTimeoutMs));
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

std::optional<QVariantList> NetworkManagerWifi::call(const QString &path, const QString &interface,
                                                     const QString &method)
{
    return send(QDBusMessage::createMethodCall(kService, path, interface, method));
}

std::optional<QVariantMap> NetworkManagerWifi::properties(const QString &path, const QString &interface)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    m.setArguments({interface});
    const auto reply = send(m);
    if (!reply || reply->isEmpty())
        return std::nullopt;
    QVariantMap map;
    const QVariant v = reply->first();
    // Like the object paths, the map may arrive packed or converted. An empty map is still an
    // answer; only a failed call or an empty reply gives none.
    if (v.canConvert<QDBusArgument>())
        v.value<QDBusArgument>() >> map;
    else
        map = v.toMap();
    return map;
}

void NetworkManagerWifi::refreshScan(const QString &device)
{
    // A fresh scan where NetworkManager allows one now; otherwise the networks of its latest scan stand.
    const auto lastScan = [&]() -> std::optional<qint64> {
        QDBusMessage m = QDBusMessage::createMethodCall(
            kService, device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m.setArguments({kWireless, QStringLiteral("LastScan")});
        const auto reply = send(m);
        if (!reply || reply->isEmpty())
            return std::nullopt;
        // Get wraps the property in a variant, which has to be opened before the number can be
        // read.
        return reply->first().value<QDBusVariant>().variant().toLongLong();
    };
    // Read before the request, since the end of the scan shows only as a change of this value.
    const auto before = lastScan();
    if (!before)
        return; // no way to tell when a scan ends
    QDBusMessage request =
        QDBusMessage::createMethodCall(kService, device, kWireless, QStringLiteral("RequestScan"));
    // RequestScan takes one map of options, which is sent empty.
    request.setArguments({QVariant::fromValue(QVariantMap())});
    if (!send(request))
        return; // refused, or scanned a moment ago
    // The wait ends with the budget of the snapshot if that comes before m_scanWaitMs.
    QDeadlineTimer wait(std::min<qint64>(m_scanWaitMs, std::max<qint64>(m_deadline.remainingTime(), 0)));
    while (!wait.hasExpired()) {
        QThread::msleep(100);
        const auto now = lastScan();
        // A failed read ends the wait as well. The values are compared only for a difference, so
        // their unit and starting point do not matter.
        if (!now || *now != *before)
            return;
    }
}

WifiSnapshot NetworkManagerWifi::snapshot(bool withNetworks)
{
    // The budget starts anew with each snapshot. Before this line runs for the first time the
    // deadline counts as expired and send would refuse its calls.
    m_deadline = QDeadlineTimer(m_budgetMs);
    WifiSnapshot snap;

    // The default Wi-Fi interface: the first one joined to a network, else the first one there is.
    const auto devices = call(kManagerPath, kService, QStringLiteral("GetDevices"));
    if (!devices || devices->isEmpty())
        return snap;
    QString device, interfaceName, activePoint;
    for (const QString &path : objectPaths(devices->first())) {
        // A device that cannot be read is passed over like one of another type, so one failure
        // does not end the search.
        const auto props = properties(path, kDevice);
        if (!props || props->value(QStringLiteral("DeviceType")).toUInt() != kDeviceTypeWifi)
            continue;
        const auto wireless = properties(path, kWireless);
        if (!wireless)
            continue;
        const QString active = objectPath(wireless->value(QStringLiteral("ActiveAccessPoint")));
        // NetworkManager gives the path "/" for a device without an active access point.
        const bool joined = !active.isEmpty() && active != QLatin1String("/");
        // The first Wi-Fi device is taken for now and gives way to a joined one. With wlan0 idle
        // and wlan1 joined, wlan0 is taken, then replaced by wlan1, and the loop ends.
        if (device.isEmpty() || (joined && activePoint.isEmpty())) {
            device = path;
            interfaceName = props->value(QStringLiteral("Interface")).toString();
            activePoint = joined ? active : QString();
            snap.link.reset();
            if (joined) {
                WifiLink link;
                // NetworkManager gives the bit rate in kbit/s: 866700 becomes 866.7.
                link.txMbps = wireless->value(QStringLiteral("Bitrate")).toUInt() / 1000.0;
                snap.link = link;
            }
        }
        if (joined)
            break;
    }
    if (device.isEmpty())
        return snap;
    snap.hasInterface = true;

    if (snap.link) {
        const auto ap = properties(activePoint, kAccessPoint);
        // The name is stored apart from the link, so it stays in the snapshot even if the link is
        // dropped below for want of a channel.
        if (ap)
            snap.ssid = accessPoint(*ap).ssid;
        const auto channel = ap ? channelForFrequency(accessPoint(*ap).frequency) : std::nullopt;
        if (!ap || !channel) {
            snap.link.reset(); // no current channel: not joined as far as the report goes
        } else {
            const AccessPoint point = accessPoint(*ap);
            WifiLink &link = *snap.link;
            link.ssid = point.ssid;
            link.bssid = point.bssid;
            link.channel = channel->number;
            link.band = channel->band;
            link.widthMHz = widthOf(point);
            // Only the 6 GHz band tells the radio for sure (802.11ax or later); elsewhere it stays unknown.
            link.phyMode = channel->band == ChannelBand::Band6GHz ? 6 : 0;
            QFile proc(m_procWireless);
            const WirelessLevels levels =
                proc.open(QIODevice::ReadOnly)
                    ? parseProcWireless(QString::fromLatin1(proc.readAll()), interfaceName)
                    : WirelessLevels{};
            // The kernel's measurement goes before the value worked out from the percentage, and
            // level and noise fall back separately: a driver may give -56 for the level and
            // nothing for the noise, which then becomes -95.
            link.rssi = levels.level.value_or(dbmFromStrength(point.strength));
            link.noise = levels.noise.value_or(kAssumedNoiseDbm);
        }
    }

    if (withNetworks) {
        // The scan comes before the list is fetched, so that the list can hold its results.
        refreshScan(device);
        const auto points = call(device, kWireless, QStringLiteral("GetAllAccessPoints"));
        if (points && !points->isEmpty()) {
            QList<WifiNetwork> networks;
            for (const QString &path : objectPaths(points->first())) {
                const auto props = properties(path, kAccessPoint);
                if (!props)
                    continue; // gone since the list was made
                const AccessPoint ap = accessPoint(*props);
                WifiNetwork n;
                n.ssid = ap.ssid;
                n.bssid = ap.bssid;
                // The kernel's statistics are not used here: they are read for the joined
                // interface, not for each network in range, so the percentage is the source.
                n.rssi = dbmFromStrength(ap.strength);
                n.open = ap.open;
                // A network on an unknown frequency is still listed; its channel, band and width
                // keep their defaults.
                if (const auto channel = channelForFrequency(ap.frequency)) {
                    n.channel = channel->number;
                    n.band = channel->band;
                    n.widthMHz = widthOf(ap);
                }
                networks.append(n);
            }
            // Set only when the list arrived, so a failed call can be told from a list without
            // networks only through the value left here.
            snap.networks = networks;
        }
    }
    return snap;
}

} // namespace vantel::notifier
