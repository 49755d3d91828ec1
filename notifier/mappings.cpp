/*
 * Translates platform values into the words and numbers of the report, and a notification's kind
 * into its style. The functions keep no state, so the order of calls does not matter. The Wi-Fi
 * client uses the channel, strength and statistics functions while it builds a snapshot; the
 * notifier uses the permission texts and the style. Input outside the tables gives an empty, zero
 * or "not_asked" result, not an error.
 */
#include "mappings.h"

#include <QStringList>

#include <algorithm>

namespace vantel::notifier {

NotificationStyle styleForKind(const QString &kind)
{
    // The pair is sound, then timeSensitive: a "warning" sounds but does not break through, and
    // "Threat" with a capital falls to the silent last case.
    if (kind == QLatin1String("threat"))
        return {true, true};
    if (kind == QLatin1String("warning"))
        return {true, false};
    return {false, false};
}

QString bandText(ChannelBand band)
{
    switch (band) {
    case ChannelBand::Band2GHz:
        return QStringLiteral("2.4 GHz");
    case ChannelBand::Band5GHz:
        return QStringLiteral("5 GHz");
    case ChannelBand::Band6GHz:
        return QStringLiteral("6 GHz");
    case ChannelBand::Unknown:
        break;
    }
    return {};
}

int widthValue(int widthMHz)
{
    switch (widthMHz) {
    case 20:
    case 40:
    case 80:
    case 160:
        return widthMHz;
    default:
        return 0;
    }
}

QString radioText(int phyMode)
{
    // The index is the mode itself, so the order of the names is fixed and the bound 7 below must
    // grow with the table.
    static const char *const names[] = {"",        "802.11a",  "802.11b",  "802.11g",
                                        "802.11n", "802.11ac", "802.11ax", "802.11be"};
    if (phyMode < 0 || phyMode > 7)
        return {};
    return QString::fromLatin1(names[phyMode]);
}

QString locationText(std::optional<LocationStatus> status)
{
    if (!status)
        return QStringLiteral("not_asked");
    switch (*status) {
    case LocationStatus::Restricted:
        return QStringLiteral("restricted");
    case LocationStatus::Denied:
        return QStringLiteral("denied");
    case LocationStatus::AuthorizedAlways:
    case LocationStatus::AuthorizedWhenInUse:
        return QStringLiteral("allowed");
    case LocationStatus::NotDetermined:
        break;
    }
    return QStringLiteral("not_asked");
}

QString notificationText(NotificationPermission permission)
{
    switch (permission) {
    case NotificationPermission::Authorized:
    case NotificationPermission::Provisional:
    case NotificationPermission::Ephemeral:
        return QStringLiteral("allowed");
    case NotificationPermission::Denied:
        return QStringLiteral("denied");
    case NotificationPermission::NotDetermined:
    case NotificationPermission::Other:
        break;
    }
    return QStringLiteral("not_asked");
}

std::optional<Channel> channelForFrequency(int mhz)
{
    // Channel 14 lies off the 5 MHz grid of the others: 2484 - 2407 = 77 is no multiple of 5. On
    // the grid, 2437 gives (2437 - 2407) / 5 = 6, 5180 gives 36 and 5955 gives channel 1 of the 6
    // GHz band; 2438 gives none.
    if (mhz == 2484)
        return Channel{14, ChannelBand::Band2GHz};
    if (mhz >= 2412 && mhz <= 2472 && (mhz - 2407) % 5 == 0)
        return Channel{(mhz - 2407) / 5, ChannelBand::Band2GHz};
    if (mhz == 5935)
        return Channel{2, ChannelBand::Band6GHz};
    if (mhz >= 5955 && mhz <= 7115 && (mhz - 5950) % 5 == 0)
        return Channel{(mhz - 5950) / 5, ChannelBand::Band6GHz};
    if (mhz >= 5160 && mhz <= 5925 && (mhz - 5000) % 5 == 0)
        return Channel{(mhz - 5000) / 5, ChannelBand::Band5GHz};
    return std::nullopt;
}

int dbmFromStrength(int percent)
{
    // The scale is one dB for each percent, so 64 % gives -56 dBm; clamping keeps the result
    // within -120 to -20.
    return std::clamp(percent, 0, 100) - 120;
}

namespace {

// A value of the wireless statistics: "-56." in dBm, or an old driver's unsigned byte (200 for -56 dBm).
std::optional<int> levelValue(QString field)
{
    if (field.endsWith(QLatin1Char('.')))
        field.chop(1);
    bool ok = false;
    int v = field.toInt(&ok);
    if (!ok)
        return std::nullopt;
    // 64 to 255 is read as an unsigned byte: 161 becomes -95, while 100 becomes -156 and is
    // dropped below as out of range.
    if (v > 63 && v <= 255)
        v -= 256;
    // -256 and 0 are how drivers say "no measurement".
    if (v >= 0 || v < -150)
        return std::nullopt;
    return v;
}

} // namespace

WirelessLevels parseProcWireless(const QString &text, const QString &interfaceName)
{
    if (interfaceName.isEmpty())
        return {};
    // With the colon the name is compared whole, so "wlan1" does not match the line of "wlan10:".
    const QString prefix = interfaceName + QLatin1Char(':');
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // name: status link level noise ...
        if (fields.size() < 5 || fields.first() != prefix)
            continue;
        // From "wlan0: 0000 54. -56. -256" this gives level -56 and no noise; each value can be
        // absent on its own.
        return {levelValue(fields.at(3)), levelValue(fields.at(4))};
    }
    return {};
}

} // namespace vantel::notifier
