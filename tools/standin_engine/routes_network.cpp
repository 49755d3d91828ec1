// The home network: the Wi-Fi around, the networks the person approved and the devices found on each.
// (Firewall, connections, Wi-Fi link, DNS and web protection live in routes_internet.cpp.)
// Nothing is reconfigured: every switch is a value in memory.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace standin {

namespace {
using namespace util;

// Shared by the handlers that need it. The two hashes are keyed by the same network id and change
// together: a scan fills both, and forgetting a network clears both.
struct NetworkState
{
    QList<QJsonObject> networks;
    // Has to match an id in the networks list for the app to find the current one. No route
    // changes it, so it keeps this value even after that network is forgotten.
    QString current = QStringLiteral("net-home");
    QHash<QString, QJsonArray> devices; // per network id
    QHash<QString, QString> scannedAt;
};

// "issues" is written even when empty, so the scan can count its entries without checking for the
// field.
QJsonObject device(const char *name, const char *ip, const char *kind, const char *verdict,
                   QJsonArray issues = {})
{
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("ip"), QLatin1String(ip)},
                       {QStringLiteral("kind"), QLatin1String(kind)},
                       {QStringLiteral("verdict"), QLatin1String(verdict)},
                       {QStringLiteral("issues"), issues}};
}

// Gives two contrasting cases: "net-home" is approved and has a stored scan, while "net-cafe" is
// neither approved nor scanned, so asking for its devices gives the answer without a result.
std::shared_ptr<NetworkState> fixture()
{
    auto s = std::make_shared<NetworkState>();
    s->networks << QJsonObject{{QStringLiteral("id"), QStringLiteral("net-home")},
                               {QStringLiteral("name"), QStringLiteral("Sam's Home")},
                               {QStringLiteral("ssid"), QStringLiteral("SamsHome-5G")},
                               {QStringLiteral("approved"), true}}
                << QJsonObject{{QStringLiteral("id"), QStringLiteral("net-cafe")},
                               {QStringLiteral("name"), QStringLiteral("Corner Cafe")},
                               {QStringLiteral("ssid"), QStringLiteral("CornerCafe Guest")},
                               {QStringLiteral("approved"), false}};
    s->devices.insert(
        QStringLiteral("net-home"),
        QJsonArray{device("Router", "192.168.1.1", "router", "safe",
                          QJsonArray{QJsonObject{
                              {QStringLiteral("title"), QStringLiteral("Admin page without encryption")},
                              {QStringLiteral("port"), 80}}}),
                   device("Sam's iPhone", "192.168.1.23", "phone", "safe"),
                   device("Living room TV", "192.168.1.40", "tv", "safe"),
                   device("Office printer", "192.168.1.52", "printer", "safe")});
    s->scannedAt.insert(QStringLiteral("net-home"), isoIn(-2 * 86400));
    return s;
}

// Whether a scan is stored depends on the id being in the devices hash, not on the list having
// entries: an empty stored list still gives a result. An unknown id is no error; it gives "stored"
// false and a null result, like a network not yet scanned. "scanning" is false throughout because
// a scan here finishes within its own request.
QJsonObject devicesAnswer(const NetworkState &s, const QString &network)
{
    const bool stored = s.devices.contains(network);
    QJsonObject result{
        {QStringLiteral("devices"), s.devices.value(network)},
        {QStringLiteral("network"), network},
        {QStringLiteral("scanned_at"), stored ? QJsonValue(s.scannedAt.value(network)) : QJsonValue()}};
    return QJsonObject{
        {QStringLiteral("scanning"), false},
        {QStringLiteral("stored"), stored},
        {QStringLiteral("result"), stored ? QJsonValue(result) : QJsonValue(QJsonValue::Null)}};
}

} // namespace

void installNetworkRoutes(Engine &engine)
{
    auto s = fixture();

    // ---- Home network ----
    engine.route("GET", QStringLiteral("/home/wifi"), [](const Request &) {
        // A fixed answer that uses no state. The connected network appears a second time in the
        // list, marked "mine", so channel, band, width and signal have to be changed in both
        // places. Its ssid is also the one of "net-home" and the "wifi_name" of the networks
        // route.
        return Reply::json(
            QJsonObject{{QStringLiteral("supported"), true},
                        {QStringLiteral("needs_location"), false},
                        {QStringLiteral("connected"),
                         QJsonObject{{QStringLiteral("ssid"), QStringLiteral("SamsHome-5G")},
                                     {QStringLiteral("bssid"), QStringLiteral("a4:2b:b0:11:22:33")},
                                     {QStringLiteral("channel"), 36},
                                     {QStringLiteral("band"), QStringLiteral("5 GHz")},
                                     {QStringLiteral("width_mhz"), 80},
                                     {QStringLiteral("dbm"), -52},
                                     {QStringLiteral("tx_mbps"), 866}}},
                        {QStringLiteral("networks"),
                         QJsonArray{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("SamsHome-5G")},
                                                {QStringLiteral("channel"), 36},
                                                {QStringLiteral("band"), QStringLiteral("5 GHz")},
                                                {QStringLiteral("width_mhz"), 80},
                                                {QStringLiteral("dbm"), -52},
                                                {QStringLiteral("mine"), true}},
                                    QJsonObject{{QStringLiteral("ssid"), QStringLiteral("Neighbour")},
                                                {QStringLiteral("channel"), 6},
                                                {QStringLiteral("band"), QStringLiteral("2.4 GHz")},
                                                {QStringLiteral("width_mhz"), 20},
                                                {QStringLiteral("dbm"), -71},
                                                {QStringLiteral("mine"), false}}}},
                        {QStringLiteral("recommended_channel"), 44}});
    });
    engine.route("GET", QStringLiteral("/home/networks"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("current"), s->current},
                                       {QStringLiteral("networks"), arrayOf(s->networks)},
                                       {QStringLiteral("wifi_name"), QStringLiteral("SamsHome-5G")}});
    });
    engine.route("GET", QStringLiteral("/home/devices"), [s](const Request &r) {
        // The current network is used only when the request has no query at all. With any query,
        // the "network" parameter decides, even if it names an unknown network.
        const QString network = r.rawQuery.isEmpty() ? s->current : queryValue(r, QStringLiteral("network"));
        return Reply::json(devicesAnswer(*s, network));
    });
    engine.route("POST", QStringLiteral("/home/scan"), [&engine, s](const Request &) {
        // A scan finds again what is already stored, so repeated scans give the same devices and
        // only the time moves on. The two made-up devices serve a current network with nothing
        // stored, for instance after "net-home" was forgotten.
        QJsonArray found = s->devices.value(s->current);
        if (found.isEmpty())
            found = QJsonArray{device("Router", "10.0.0.1", "router", "safe"),
                               device("This Mac", "10.0.0.12", "computer", "safe")};
        // Stored before the answer is built, because devicesAnswer reads the list and the time
        // back from the state.
        s->devices.insert(s->current, found);
        s->scannedAt.insert(s->current, isoIn());
        int issues = 0;
        // Adds up issues, not devices with issues. The fixture's router has one and the other
        // three devices none, so a scan of "net-home" puts 4 devices and 1 issue into the "home"
        // status. The made-up pair gives 2 and 0.
        for (const QJsonValue &d : found)
            issues += int(d.toObject().value(QStringLiteral("issues")).toArray().size());
        setStatusPart(engine, QStringLiteral("home"), QStringLiteral("devices"), int(found.size()));
        setStatusPart(engine, QStringLiteral("home"), QStringLiteral("issues"), issues);
        return Reply::json(devicesAnswer(*s, s->current));
    });
    engine.route("POST", QStringLiteral("/home/networks/approve"), [s](const Request &r) {
        const qsizetype i =
            indexOf(s->networks, QStringLiteral("id"), r.json().value(QStringLiteral("id")).toString());
        // A body with no "id" ends up here too, since the missing value reads as an empty string
        // and no fixture network has an empty id.
        if (i < 0)
            return notFound(QStringLiteral("Unknown network."));
        // Changes the entry in place, so the next networks request shows it. Approving a network
        // twice does no harm.
        s->networks[i].insert(QStringLiteral("approved"), true);
        return ok();
    });
    engine.route("POST", QStringLiteral("/home/networks/forget"), [s](const Request &r) {
        const QString id = r.json().value(QStringLiteral("id")).toString();
        const qsizetype i = indexOf(s->networks, QStringLiteral("id"), id);
        if (i < 0)
            return notFound(QStringLiteral("Unknown network."));
        s->networks.removeAt(i);
        // The stored scan has to go along with the network. If the devices stayed, a devices
        // request for this id would still answer "stored" true with the old list, and a scan of it
        // as the current network would find them again.
        s->devices.remove(id);
        s->scannedAt.remove(id);
        return ok();
    });
}

} // namespace standin
