#pragma once
// The tables that turn what the platform layers give into the texts and numbers of the report, and the look
// of a notification by its kind.

#include <QString>

#include <optional>

namespace vantel::notifier {

// How a notification of a kind is presented.
struct NotificationStyle
{
    bool sound = false;         // the default notification sound
    bool timeSensitive = false; // breaks through; the notification server's "critical" urgency
    bool operator==(const NotificationStyle &) const = default;
};
// "threat" and "warning" compared whole and case-sensitive; any other text acts as "info".
NotificationStyle styleForKind(const QString &kind);

enum class ChannelBand
{
    Unknown,
    Band2GHz,
    Band5GHz,
    Band6GHz
};
QString bandText(ChannelBand band);
// Channel width in MHz as the platform gives it: 20, 40, 80 and 160 stand; anything else is 0.
int widthValue(int widthMHz);
// The radio of the link by its PHY mode raw value: 1 "802.11a" ... 7 "802.11be"; 0 and above 7 the empty
// string.
QString radioText(int phyMode);

enum class LocationStatus
{
    NotDetermined,
    Restricted,
    Denied,
    AuthorizedAlways,
    AuthorizedWhenInUse
};
// "no manager in this run" is none.
QString locationText(std::optional<LocationStatus> status);

enum class NotificationPermission
{
    NotDetermined,
    Denied,
    Authorized,
    Provisional,
    Ephemeral,
    Other
};
QString notificationText(NotificationPermission permission);

// A Wi-Fi channel from its centre frequency in MHz: the channel number and band, or none for a frequency
// outside the 2.4, 5 and 6 GHz bands.
struct Channel
{
    int number = 0;
    ChannelBand band = ChannelBand::Unknown;
    bool operator==(const Channel &) const = default;
};
std::optional<Channel> channelForFrequency(int mhz);

// NetworkManager's signal quality in percent back to dBm (it scales -90..-20 dBm onto 30..100 %).
int dbmFromStrength(int percent);

// The signal level and noise of one interface from the text of /proc/net/wireless, where the driver gives
// them.
struct WirelessLevels
{
    std::optional<int> level; // dBm
    std::optional<int> noise; // dBm
};
WirelessLevels parseProcWireless(const QString &text, const QString &interfaceName);

} // namespace vantel::notifier
