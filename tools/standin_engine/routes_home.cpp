// The home network: the networks the engine knows (in range and saved), the devices it found on each, the
// device scan (which takes a few seconds), the approval and forgetting of a network, and the Wi-Fi report
// with two bands of nearby networks that overlap. Nothing is scanned for real: the devices are a fixed set.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>

#include <memory>

namespace standin {

namespace {
using namespace util;

// One instance is shared by the tick callback and the handlers. A scan copies a network's list
// from found to devices, and the answers read devices, so a change to found shows up only after
// the next scan.
struct HomeState
{
    // Entries are looked up by their "id". The stored "connected" flag of a network that is not
    // wired is replaced in the list answer by a comparison with current.
    QList<QJsonObject> networks;
    // Empty means that the computer is on no network; a scan is then refused.
    QString current = QStringLiteral("net-home");
    // Kept as a JSON value rather than a string so that a test can also set it to null.
    QJsonValue wifiName = QStringLiteral("Sam's Home");
    QHash<QString, QJsonArray> found;   // the devices a scan finds, per network id
    QHash<QString, QJsonArray> devices; // the devices seen, per network id
    // A network may have devices without an entry here; its answer then leaves out "scanned_at".
    QHash<QString, QString> scannedAt;
    // Counts down to 0, where the scan happens; 0 also means that no search is under way. It
    // applies to the current network alone.
    int lookingTicks = 0; // the engine is still looking for devices on the current network
    // Used in two ways: as the starting value of lookingTicks after an approval, and multiplied by
    // the pace as the delay of a requested scan.
    int scanTicks = 12;   // how long a device scan takes, in ticks of the engine's pace
    QJsonObject wifi;
};

// Signal and adapter are optional, and their keys are left out when not given, so a reader must
// test for the key rather than expect null.
QJsonObject network(const char *id, const char *name, bool inRange, bool connected, bool home,
                    std::optional<int> signal, const char *kind = "wifi", const char *adapter = nullptr)
{
    QJsonObject n{{QStringLiteral("id"), QLatin1String(id)},
                  {QStringLiteral("name"), QString::fromUtf8(name)},
                  {QStringLiteral("in_range"), inRange},
                  {QStringLiteral("connected"), connected},
                  {QStringLiteral("home"), home},
                  {QStringLiteral("kind"), QLatin1String(kind)}};
    // Tests for presence, not for the number, so a signal of 0 would still be written.
    if (signal)
        n.insert(QStringLiteral("signal"), *signal);
    if (adapter)
        n.insert(QStringLiteral("adapter"), QLatin1String(adapter));
    return n;
}

// "router" is derived from kind, so the two cannot disagree. "issues" is written even when the
// list is empty.
QJsonObject device(const char *name, const char *ip, const char *kind, QJsonArray issues = {},
                   bool isNew = false)
{
    QJsonObject d{{QStringLiteral("name"), QString::fromUtf8(name)},
                  {QStringLiteral("ip"), QLatin1String(ip)},
                  {QStringLiteral("kind"), QLatin1String(kind)},
                  {QStringLiteral("new"), isNew},
                  {QStringLiteral("router"), QLatin1String(kind) == QLatin1String("router")},
                  {QStringLiteral("issues"), issues}};
    return d;
}

// The fix texts are steps to follow, and the array keeps their order. "admin_url" is present only
// when an address is given.
QJsonObject issue(const char *service, const char *why, int port, QStringList fix, const char *adminUrl)
{
    QJsonObject i{{QStringLiteral("service"), QLatin1String(service)},
                  {QStringLiteral("why"), QString::fromUtf8(why)},
                  {QStringLiteral("port"), port},
                  {QStringLiteral("fix"), QJsonArray::fromStringList(fix)}};
    if (adminUrl)
        i.insert(QStringLiteral("admin_url"), QLatin1String(adminUrl));
    return i;
}

// Without a bssid, an address is made up from the channel and the signal, so the same entry gets
// the same address on every run.
QJsonObject seen(const char *ssid, const char *band, int channel, int width, int dbm, bool mine = false,
                 bool yours = false, const char *bssid = nullptr)
{
    QJsonObject e{{QStringLiteral("ssid"), QString::fromUtf8(ssid)},
                  {QStringLiteral("band"), QLatin1String(band)},
                  {QStringLiteral("channel"), channel},
                  {QStringLiteral("width_mhz"), width},
                  {QStringLiteral("dbm"), dbm},
                  {QStringLiteral("mine"), mine},
                  {QStringLiteral("yours"), yours}};
    // The channel goes in as two hex digits and the signal as its positive decimal value: channel
    // 44 at -71 dBm gives 02:2c:71:00:00:01. Two entries with the same channel and signal would
    // share an address, so generated entries must differ in one of them. The signal should be
    // between -10 and -99 to fill its two digits.
    e.insert(
        QStringLiteral("bssid"),
        bssid ? QLatin1String(bssid)
              : QStringLiteral("02:%1:%2:00:00:01").arg(channel, 2, 16, QLatin1Char('0')).arg(-dbm, 2, 10));
    return e;
}

// The summary values are written by hand, not computed from the spectrum. Channel 36 and "5 GHz"
// repeat the entry marked mine, and the failed check names NETGEAR-5G, so these must be changed
// together.
QJsonObject wifiReport()
{
    // The overlaps come from channel and width. On 5 GHz, the 80 MHz block at channel 36 spans
    // channels 36 to 48, which takes in Parker-5G at 44 and NETGEAR-5G at 40. On 2.4 GHz, channels
    // are 5 MHz apart, so channels 4 and 6 are 10 MHz apart and their 20 MHz signals overlap.
    const QJsonArray spectrum{
        seen("Sam's Home", "5 GHz", 36, 80, -52, true, false, "a4:2b:b0:11:22:33"),
        seen("Sam's Home", "2.4 GHz", 6, 20, -48, false, true, "a4:2b:b0:11:22:34"),
        seen("Parker-5G", "5 GHz", 44, 40, -71),
        seen("NETGEAR-5G", "5 GHz", 40, 80, -78),
        seen("Office Mesh", "5 GHz", 149, 80, -80),
        seen("DIRECT-42-Printer", "5 GHz", 100, 20, -84),
        seen("Parker", "2.4 GHz", 1, 20, -62),
        seen("Linksys", "2.4 GHz", 6, 20, -70),
        seen("TP-Link_2G", "2.4 GHz", 4, 20, -66),
        seen("xfinitywifi", "2.4 GHz", 11, 20, -76),
        seen("", "2.4 GHz", 3, 20, -81),
        seen("CoffeeShop", "2.4 GHz", 9, 20, -88),
    };
    return QJsonObject{
        {QStringLiteral("supported"), true},
        {QStringLiteral("needs_location"), false},
        {QStringLiteral("connected"), true},
        {QStringLiteral("safe"), true},
        {QStringLiteral("channel"), 36},
        {QStringLiteral("band"), QStringLiteral("5 GHz")},
        {QStringLiteral("quality"), QStringLiteral("excellent")},
        {QStringLiteral("recommended_channel"), 52},
        {QStringLiteral("adapter"), QStringLiteral("Wi-Fi 6 adapter")},
        {QStringLiteral("radio"), QStringLiteral("802.11ax")},
        {QStringLiteral("rate_mbps"), 866.7},
        {QStringLiteral("tx_mbps"), 573.4},
        {QStringLiteral("checks"),
         QJsonArray{
             QJsonObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("title"), QStringLiteral("Your Wi-Fi uses WPA3 encryption")}},
             QJsonObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("title"), QStringLiteral("The router answers quickly")}},
             QJsonObject{
                 {QStringLiteral("ok"), false},
                 {QStringLiteral("title"), QStringLiteral("Another network shares your channel")},
                 {QStringLiteral("detail"), QStringLiteral("NETGEAR-5G also uses channels 36 to 44.")}}}},
        {QStringLiteral("spectrum"), spectrum}};
}

// Each call makes an independent state; installHomeRoutes calls it once and shares the result.
std::shared_ptr<HomeState> fixture()
{
    auto s = std::make_shared<HomeState>();
    // The entries cover different cases: the approved current network, one in range but not
    // approved, a wired one, and two out of range, of which one is approved. The id of the first
    // must match the default of current.
    s->networks << network("net-home", "Sam's Home", true, true, true, 82, "wifi", "Wi-Fi")
                << network("net-cafe", "Corner Cafe", true, false, false, 35)
                << network("net-office", "Office LAN", true, false, false, std::nullopt, "wired", "Ethernet")
                << network("net-parents", "Parents' Wi-Fi", false, false, true, std::nullopt)
                << network("net-hotel", "Hotel Lobby", false, false, false, std::nullopt);
    // Only this network has a fixed set to find. A scan on another one falls back to the two
    // devices in scanCurrent, unless a test supplies a set.
    s->found.insert(
        QStringLiteral("net-home"),
        QJsonArray{
            device("Home router", "192.168.1.1", "router",
                   QJsonArray{issue("Telnet", "anyone on your Wi-Fi can try to log in to the router", 23,
                                    {QStringLiteral("Open the router's settings page."),
                                     QStringLiteral("Find Remote management or Telnet under Advanced."),
                                     QStringLiteral("Turn it off and save.")},
                                    "http://192.168.1.1/")}),
            device("Sam's iPhone", "192.168.1.23", "phone"),
            device("Living room TV", "192.168.1.40", "tv", {}, true),
            device("Hallway camera", "192.168.1.64", "camera",
                   QJsonArray{issue("RTSP video stream", "its picture can be watched without a password", 554,
                                    {QStringLiteral("Open the camera's app."),
                                     QStringLiteral("Turn on a password for the video stream.")},
                                    nullptr)}),
            device("Office printer", "192.168.1.52", "printer"),
            device("Kitchen plug", "192.168.1.71", "smart device"),
            device("This Mac", "192.168.1.12", "computer")});
    // The current network starts as if scanned two hours ago, so its devices can be shown before
    // any scan is requested.
    s->devices.insert(QStringLiteral("net-home"), s->found.value(QStringLiteral("net-home")));
    s->scannedAt.insert(QStringLiteral("net-home"), isoIn(-2 * 3600));
    // Devices remembered from a network that is out of range; devicesAnswer reports them as
    // "stored". There is no matching entry in found.
    s->devices.insert(QStringLiteral("net-parents"),
                      QJsonArray{device("Parents' router", "10.0.0.1", "router"),
                                 device("Kitchen tablet", "10.0.0.31", "phone")});
    s->scannedAt.insert(QStringLiteral("net-parents"), isoIn(-3 * 86400));
    s->wifi = wifiReport();
    return s;
}

// An unknown id counts as not approved; the index is checked before the list is accessed.
bool approved(const HomeState &s, const QString &id)
{
    const qsizetype i = indexOf(s.networks, QStringLiteral("id"), id);
    return i >= 0 && s.networks.at(i).value(QStringLiteral("home")).toBool();
}

// There are three outcomes. During a search on the current network, "scanning" is true and there
// is no result. With a known list there is a result, and "stored" tells whether it belongs to
// another network. With no list, both flags are false and "result" is missing.
QJsonObject devicesAnswer(const HomeState &s, const QString &id)
{
    const bool current = id == s.current;
    // The countdown says nothing about other networks, so a stored list stays readable while the
    // current network is being searched.
    const bool looking = current && s.lookingTicks > 0;
    QJsonObject answer{{QStringLiteral("scanning"), looking},
                       {QStringLiteral("stored"), !current && s.devices.contains(id)}};
    // An older list is held back during a search, so a client does not take it for the outcome.
    if (s.devices.contains(id) && !looking) {
        QJsonObject result{{QStringLiteral("devices"), s.devices.value(id)},
                           {QStringLiteral("approved"), approved(s, id)}};
        if (s.scannedAt.contains(id))
            result.insert(QStringLiteral("scanned_at"), s.scannedAt.value(id));
        answer.insert(QStringLiteral("result"), result);
    }
    return answer;
}

// A scan of the current network: what the engine finds there (a router and this computer on a network it has
// no fixed set for).
void scanCurrent(HomeState &s)
{
    // A missing entry and an empty one look the same here, and both lead to the fallback pair.
    // Callers need a current network, since its id is the key for what is stored below.
    QJsonArray found = s.found.value(s.current);
    if (found.isEmpty())
        found =
            QJsonArray{device("Router", "10.0.0.1", "router"), device("This Mac", "10.0.0.12", "computer")};
    // The new list replaces the old one completely; devices from an earlier scan are not merged
    // in.
    s.devices.insert(s.current, found);
    s.scannedAt.insert(s.current, isoIn());
}

// Copies the totals of the current network into the status document. It reads devices, so it has
// to run after scanCurrent.
void mirrorStatus(Engine &engine, const HomeState &s)
{
    const QJsonArray devices = s.devices.value(s.current);
    int issues = 0;
    // Adds up issues, not devices with issues. The fixed home set gives 7 devices and 1 + 1 = 2
    // issues, from the router and the camera. A device without an "issues" array adds 0.
    for (const QJsonValue &d : devices)
        issues += int(d.toObject().value(QStringLiteral("issues")).toArray().size());
    setStatusPart(engine, QStringLiteral("home"), QStringLiteral("devices"), int(devices.size()));
    setStatusPart(engine, QStringLiteral("home"), QStringLiteral("issues"), issues);
}

} // namespace

// Installation itself does not touch the status document; the home counts are first written when a
// search ends or a scan is requested.
void installHomeRoutes(Engine &engine)
{
    // Each lambda below copies the shared pointer, not the state, so they all work on the same
    // data and keep it alive.
    auto s = fixture();

    engine.onTick([&engine, s] {
        // The first test keeps an idle counter at 0 instead of letting it go negative. Starting
        // from 12, eleven ticks only count down and the twelfth runs the scan, once.
        if (s->lookingTicks > 0 && --s->lookingTicks == 0) {
            scanCurrent(*s);
            mirrorStatus(engine, *s);
        }
    });

    engine.route("GET", QStringLiteral("/home/wifi"), [s](const Request &) { return Reply::json(s->wifi); });
    engine.route("GET", QStringLiteral("/home/networks"), [s](const Request &) {
        // The network this computer is on is the connected one.
        QJsonArray networks;
        // Works on a copy of each entry, so the computed flag is not written back to the state.
        for (QJsonObject n : s->networks) {
            // If current becomes "net-cafe", the cafe is shown as connected and "net-home" is not,
            // without editing either entry. A wired entry keeps its stored flag.
            if (n.value(QStringLiteral("kind")).toString() != QLatin1String("wired"))
                n.insert(QStringLiteral("connected"), n.value(QStringLiteral("id")).toString() == s->current);
            networks.append(n);
        }
        QJsonObject answer{{QStringLiteral("networks"), networks},
                           {QStringLiteral("wifi_name"), s->wifiName}};
        // Without a network the key is left out, rather than sent as an empty id.
        if (!s->current.isEmpty())
            answer.insert(QStringLiteral("current"), s->current);
        return Reply::json(answer);
    });
    engine.route("GET", QStringLiteral("/home/devices"), [s](const Request &r) {
        // A request without a query asks about the current network.
        const QString id = r.rawQuery.isEmpty() ? s->current : queryValue(r, QStringLiteral("network"));
        return Reply::json(devicesAnswer(*s, id));
    });
    // The scan answers when it has finished, a few seconds later at the engine's pace.
    engine.route("POST", QStringLiteral("/home/scan"), [&engine, s](const Request &) {
        if (s->current.isEmpty())
            return Reply::error(409, QStringLiteral("This computer is not connected to a network."));
        // Ends a search already under way. Otherwise devicesAnswer would still report "scanning"
        // and omit the result, and a later tick would scan a second time.
        s->lookingTicks = 0;
        scanCurrent(*s);
        mirrorStatus(engine, *s);
        // The state and the status counts change right away and the answer is built now; only its
        // delivery waits.
        Reply reply = Reply::json(devicesAnswer(*s, s->current));
        // With a pace of 200 ms, for example, 12 ticks make 2400 ms. A scanTicks of 0 removes the
        // delay.
        reply.delayMs = s->scanTicks * engine.pace();
        return reply;
    });
    engine.route("POST", QStringLiteral("/home/networks/approve"), [s](const Request &r) {
        const QString id = r.json().value(QStringLiteral("id")).toString();
        const qsizetype i = indexOf(s->networks, QStringLiteral("id"), id);
        if (i < 0)
            return notFound(QStringLiteral("Unknown network."));
        // Changes the entry in the stored list, so the next network list and approved() see it.
        s->networks[i].insert(QStringLiteral("home"), true);
        // On the network this computer is on, the engine starts looking for devices at once.
        if (id == s->current && !s->devices.contains(id))
            s->lookingTicks = s->scanTicks;
        return ok();
    });
    engine.route("POST", QStringLiteral("/home/networks/forget"), [s](const Request &r) {
        const QString id = r.json().value(QStringLiteral("id")).toString();
        const qsizetype i = indexOf(s->networks, QStringLiteral("id"), id);
        if (i < 0)
            return notFound(QStringLiteral("Unknown network."));
        // Clearing the approval is enough for a network in range, which stays listed because the
        // computer can still see it.
        s->networks[i].insert(QStringLiteral("home"), false);
        // A network out of range was listed only because it was saved, so it goes away entirely.
        // The index i must not be used after the removal.
        if (!s->networks[i].value(QStringLiteral("in_range")).toBool())
            s->networks.removeAt(i);
        // Besides clearing the list, this lets a later approval of the current network start a new
        // search, since approval searches only when no devices are known. found is kept, so that
        // search finds the same set.
        s->devices.remove(id);
        s->scannedAt.remove(id);
        // Without this, a pending countdown would end in a scan and bring back devices for the
        // network just forgotten.
        if (id == s->current)
            s->lookingTicks = 0;
        return ok();
    });

    // For tests and screens: replace parts of the home state. Keys: "networks", "current" (null: none),
    // "wifi_name", "wifi" (the whole report), "devices" and "found" (maps from network id to device lists),
    // "scanned_at" (map from network id to a time), "looking_ticks", "scan_ticks".
    engine.route("PUT", QStringLiteral("/standin/home"), [s](const Request &r) {
        // Only the keys present in the body have an effect, so a test can change one part and keep
        // the rest. The status counts are not refreshed here; they follow with the next scan.
        const QJsonObject body = r.json();
        // The list is replaced as a whole, so an empty array removes all networks.
        if (body.contains(QStringLiteral("networks"))) {
            s->networks.clear();
            for (const QJsonValue &n : body.value(QStringLiteral("networks")).toArray())
                s->networks << n.toObject();
        }
        // Null converts to an empty string, which is how the state expresses being on no network.
        if (body.contains(QStringLiteral("current")))
            s->current = body.value(QStringLiteral("current")).toString();
        if (body.contains(QStringLiteral("wifi_name")))
            s->wifiName = body.value(QStringLiteral("wifi_name"));
        if (body.contains(QStringLiteral("wifi")))
            s->wifi = body.value(QStringLiteral("wifi")).toObject();
        // A missing key gives an empty object and the loop does nothing. Networks not named in the
        // map keep their lists.
        const QJsonObject devices = body.value(QStringLiteral("devices")).toObject();
        for (auto it = devices.begin(); it != devices.end(); ++it) {
            // Null and an empty list differ: null makes the network unknown again, while an empty
            // list counts as a known result with no devices.
            if (it.value().isNull())
                s->devices.remove(it.key());
            else
                s->devices.insert(it.key(), it.value().toArray());
        }
        // Takes effect at the next scan. An empty list here does not produce an empty result,
        // because scanCurrent then uses its fallback pair.
        const QJsonObject found = body.value(QStringLiteral("found")).toObject();
        for (auto it = found.begin(); it != found.end(); ++it)
            s->found.insert(it.key(), it.value().toArray());
        const QJsonObject at = body.value(QStringLiteral("scanned_at")).toObject();
        for (auto it = at.begin(); it != at.end(); ++it)
            s->scannedAt.insert(it.key(), it.value().toString());
        // A value of 1 makes the next tick finish the search; 0 stops a search without scanning.
        if (body.contains(QStringLiteral("looking_ticks")))
            s->lookingTicks = body.value(QStringLiteral("looking_ticks")).toInt();
        // A value of 0 also means that approving a network starts no search, because the countdown
        // would begin at its end.
        if (body.contains(QStringLiteral("scan_ticks")))
            s->scanTicks = body.value(QStringLiteral("scan_ticks")).toInt();
        return ok();
    });
}

} // namespace standin
