/*
 * Builds the JSON report from plain values and delivers it. The two object helpers turn one link
 * and one network into JSON, scanSection joins them, buildReport adds the permission facts around
 * that section, and writeReport serialises the whole once so that file and printer get identical
 * bytes.
 */
#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

namespace vantel::notifier {

namespace {

QJsonObject currentObject(const WifiLink &l)
{
    QJsonObject o;
    o.insert(QStringLiteral("ssid"), l.ssid);
    o.insert(QStringLiteral("bssid"), l.bssid);
    o.insert(QStringLiteral("rssi"), l.rssi);
    o.insert(QStringLiteral("noise"), l.noise);
    o.insert(QStringLiteral("tx_mbps"), l.txMbps);
    o.insert(QStringLiteral("channel"), l.channel);
    o.insert(QStringLiteral("band"), bandText(l.band));
    o.insert(QStringLiteral("width"), widthValue(l.widthMHz));
    o.insert(QStringLiteral("radio"), radioText(l.phyMode));
    return o;
}

QJsonObject networkObject(const WifiNetwork &n)
{
    QJsonObject o;
    o.insert(QStringLiteral("ssid"), n.ssid);
    o.insert(QStringLiteral("bssid"), n.bssid);
    o.insert(QStringLiteral("rssi"), n.rssi);
    // A network without a channel has 0, "" and 0 for channel, band and width, whatever its other
    // fields hold, so the keys are there for every network.
    o.insert(QStringLiteral("channel"), n.channel.value_or(0));
    o.insert(QStringLiteral("band"), n.channel ? bandText(n.band) : QString());
    o.insert(QStringLiteral("width"), n.channel ? widthValue(n.widthMHz) : 0);
    o.insert(QStringLiteral("open"), n.open);
    return o;
}

} // namespace

QJsonObject scanSection(const WifiSnapshot &wifi)
{
    if (!wifi.hasInterface)
        return {};
    QJsonArray networks;
    // A failed scan and a scan that found nothing both end as an empty array.
    if (wifi.networks) {
        for (const WifiNetwork &n : *wifi.networks)
            networks.append(networkObject(n));
    }
    QJsonObject section;
    section.insert(QStringLiteral("current"), wifi.link ? currentObject(*wifi.link) : QJsonObject());
    section.insert(QStringLiteral("networks"), networks);
    return section;
}

QJsonObject buildReport(const ReportFacts &facts)
{
    QJsonObject r;
    r.insert(QStringLiteral("ssid"), facts.ssid);
    r.insert(QStringLiteral("location"), facts.location);
    r.insert(QStringLiteral("services_on"), facts.servicesOn);
    r.insert(QStringLiteral("notifications"), facts.notifications);
    // Without a scan the key is absent, which differs from the {} of a machine without a Wi-Fi
    // interface.
    if (facts.scan)
        r.insert(QStringLiteral("scan"), *facts.scan);
    return r;
}

bool writeReport(const QJsonObject &report, const std::optional<QString> &out,
                 const std::function<void(const QByteArray &)> &print)
{
    const QByteArray bytes = QJsonDocument(report).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty())
        return false;
    // An empty path counts as no file.
    if (out && !out->isEmpty()) {
        // A temporary file next to the target that then replaces it; a missing folder or a refusal is
        // ignored.
        QSaveFile file(*out);
        // The target keeps its old content until commit(), so a short write leaves it untouched.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
        else
            file.cancelWriting();
    }
    print(bytes);
    return true;
}

void printToStdout(const QByteArray &bytes)
{
    // The length is passed explicitly, and the flush is needed because a piped stdout is buffered.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace vantel::notifier
