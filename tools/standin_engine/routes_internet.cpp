// Internet security: the firewall in its two forms (the macOS application firewall, or a firewall with
// network profiles and the engine's own rule group), the apps online, the Wi-Fi link, protective DNS, blocked
// sites, link verdicts, the browser extension set-up and the password check. Nothing is reconfigured: every
// switch is a value in memory, and no browser, DNS setting or firewall of this computer is touched.
//
// Test route: PUT /standin/firewall {"variant": "mac" | "profiles" | "unsupported"} picks the firewall's
// form.

#include "standin_engine.h"
#include "standin_util.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace standin {

namespace {
using namespace util;

// How long switching protective DNS takes with slow answers on (the system asks for permission and applies it).
constexpr int kDnsSwitchMs = 3000;

// Both firewall forms keep their values side by side, and variant only selects which one is
// reported, so switching back and forth loses nothing. The handlers share one instance.
struct InternetState
{
    // One of "mac", "profiles" or "unsupported"; the test route rejects anything else.
    QString variant = QStringLiteral("mac");
    // The macOS application firewall.
    bool macEnabled = true;
    // Stealth and blockAll can be changed only while macEnabled is true, but turning the firewall
    // off leaves their values as they are.
    bool stealth = false;
    bool blockAll = false;
    // Identified by "path" when a client changes an entry.
    QList<QJsonObject> apps;
    // The profile firewall and the engine's own rule group.
    QJsonObject profiles;
    // Gates the rule group: while false, its rules are not listed and it cannot be switched on.
    bool vantelCreated = true;
    bool vantelActive = false;
    // Names are the key for switching and deleting, so the route that adds a rule refuses a
    // duplicate.
    QList<QJsonObject> rules;
    bool dns = false;
    QList<QJsonObject> events;
    // Trimmed, lower-case host names, the same form that the link check compares with.
    QStringList allowed;
};

// The texts are read as Latin-1, so a name with other characters would need a different
// conversion.
QJsonObject app(const char *name, const char *path, bool allowed, bool system)
{
    return {{QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("path"), QLatin1String(path)},
            {QStringLiteral("allowed"), allowed},
            {QStringLiteral("system"), system}};
}

// Uses the same keys as the route that adds a rule, so fixed and added rules look alike to a
// client. A new field has to go in both places.
QJsonObject rule(const char *name, const char *direction, const char *action, const char *protocol,
                 const char *port, const char *program, bool enabled)
{
    return {{QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("direction"), QLatin1String(direction)},
            {QStringLiteral("action"), QLatin1String(action)},
            {QStringLiteral("protocol"), QLatin1String(protocol)},
            {QStringLiteral("port"), QLatin1String(port)},
            {QStringLiteral("program"), QLatin1String(program)},
            {QStringLiteral("enabled"), enabled}};
}

// Takes an age in seconds and stores a point in time, worked out when the fixture is built; the
// events therefore grow older while the engine runs.
QJsonObject event(const char *url, const char *verdict, const char *category, qint64 secondsAgo)
{
    return {{QStringLiteral("url"), QLatin1String(url)},
            {QStringLiteral("verdict"), QLatin1String(verdict)},
            {QStringLiteral("category"), QLatin1String(category)},
            {QStringLiteral("at"), isoIn(-secondsAgo)}};
}

std::shared_ptr<InternetState> fixture()
{
    auto s = std::make_shared<InternetState>();
    // The last two entries are marked as system apps, so a client gets both kinds to show.
    s->apps << app("Spotify", "/Applications/Spotify.app", true, false)
            << app("node", "/usr/local/bin/node", false, false)
            << app("zoom.us", "/Applications/zoom.us.app", true, false)
            << app("sharingd", "/usr/libexec/sharingd", true, true)
            << app("identityservicesd",
                   "/System/Library/PrivateFrameworks/IDS.framework/identityservicesd.app", true, true);
    // One profile is off, so the profile form starts with "enabled" false until the enable route
    // turns every profile on.
    s->profiles = {{QStringLiteral("domain"), true},
                   {QStringLiteral("private"), false},
                   {QStringLiteral("public"), true}};
    s->rules << rule("Block Telnet", "Inbound", "Block", "TCP", "23", "", true)
             << rule("Block Game", "Outbound", "Block", "UDP", "443", "C:\\Games\\Arena\\game.exe", true)
             << rule("Allow backup", "Outbound", "Allow", "", "", "C:\\Program Files\\Backup\\backup.exe",
                     false);
    // Listed from newest to oldest, 600 to 3600 seconds ago. The events route sends the list in
    // this order without sorting, and one host appears three times under different paths.
    s->events << event("http://login-verify-account.example/secure", "malicious", "phishing", 600)
              << event("https://ads.tracker.example/pixel", "suspicious", "tracking", 900)
              << event("http://login-verify-account.example/again", "malicious", "phishing", 1200)
              << event("http://free-prizes.example/win", "malicious", "scam", 1800)
              << event("http://login-verify-account.example/", "malicious", "phishing", 2400)
              << event("http://cdn-drop.example/payload.bin", "malicious", "malware", 3000)
              << event("http://paypa1-secure.example/", "suspicious", "lookalike", 3600);
    return s;
}

// Each form has its own set of keys: "apps" belongs to the macOS form, "profiles" and "vantel" to
// the profile form. A client should look at "supported" first, since the unsupported answer
// carries nothing else.
QJsonObject firewallAnswer(const InternetState &s)
{
    if (s.variant == QLatin1String("mac"))
        return {{QStringLiteral("mac"), true},
                {QStringLiteral("supported"), true},
                {QStringLiteral("enabled"), s.macEnabled},
                {QStringLiteral("stealth"), s.stealth},
                {QStringLiteral("block_all"), s.blockAll},
                {QStringLiteral("apps"), arrayOf(s.apps)}};
    if (s.variant == QLatin1String("unsupported"))
        return {{QStringLiteral("supported"), false}};
    // The profile firewall counts as on only when every profile is on: true, false and true from
    // the fixture give false.
    bool all = true;
    for (const QJsonValue &on : s.profiles)
        all = all && on.toBool();
    // Reached for any variant not handled above, which is why the test route checks the value
    // before storing it.
    return {{QStringLiteral("mac"), false},
            {QStringLiteral("supported"), true},
            {QStringLiteral("enabled"), all},
            {QStringLiteral("profiles"), s.profiles},
            {QStringLiteral("vantel"), QJsonObject{{QStringLiteral("created"), s.vantelCreated},
                                                   {QStringLiteral("active"), s.vantelActive}}}};
}

// A tiny, fixed breach list: the engine checks passwords by their fingerprint, never in the clear.
int timesSeen(const QString &password)
{
    // Built on the first call and reused afterwards. The keys are SHA-1 digests as hex text, so
    // the lookup has to convert its digest the same way.
    static const QHash<QByteArray, int> known{
        {QCryptographicHash::hash("password", QCryptographicHash::Sha1).toHex(), 9659365},
        {QCryptographicHash::hash("123456", QCryptographicHash::Sha1).toHex(), 42128689},
        {QCryptographicHash::hash("letmein", QCryptographicHash::Sha1).toHex(), 612471},
        {QCryptographicHash::hash("sunshine1", QCryptographicHash::Sha1).toHex(), 1234},
        {QCryptographicHash::hash("hunter2", QCryptographicHash::Sha1).toHex(), 1}};
    // Matches the exact text only: "hunter2" gives 1, while "Hunter2" has a different digest and
    // gives the default of 0.
    return known.value(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex(), 0);
}

// Holds bare pointers and owns nothing. They must point to text that lives as long as the program,
// such as the string literals used here, because the table of verdicts is static.
struct Verdict
{
    const char *verdict;
    const char *reason;
    const char *category;
};

// The verdicts of a few fixed hosts; every other host is safe.
Verdict verdictFor(const QString &host)
{
    // The keys are complete host names in lower case, and the lookup compares them exactly, so the
    // caller has to normalise the host first.
    static const QHash<QString, Verdict> known{
        {QStringLiteral("login-verify-account.example"),
         {"malicious", "This page copies a bank's sign-in page to steal passwords.", "phishing"}},
        {QStringLiteral("cdn-drop.example"), {"malicious", "This site hands out malware.", "malware"}},
        {QStringLiteral("paypa1-secure.example"),
         {"suspicious", "The address imitates a well-known payment site.", "lookalike"}},
        {QStringLiteral("invoice.zip"),
         {"suspicious", "New site with a name that looks like a file.", "new"}},
        {QStringLiteral("brand-new-shop.example"),
         {"unrated", "Vantel has not seen this site before.", "new"}}};
    return known.value(host, Verdict{"safe", "", "general"});
}

// Shared by the on/off routes. The reference lets it change a field of the state directly, and the
// reply tells the caller whether that happened.
Reply switchTo(bool &value, const QJsonValue &on)
{
    // Only a real JSON true or false is accepted. A missing value, the number 1 or the text "true"
    // is refused and the switch keeps its position.
    if (!on.isBool())
        return badRequest(QStringLiteral("Say on or off."));
    value = on.toBool();
    return ok();
}

QJsonObject browser(const char *name, const char *exe, bool installed)
{
    return {{QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("exe"), QLatin1String(exe)},
            {QStringLiteral("installed"), installed}};
}
} // namespace

// Most of these handlers need just the shared state; the DNS switch also holds the engine by
// reference to ask about slow answers, so the engine must outlive the routes.
void installInternetRoutes(Engine &engine)
{
    auto s = fixture();

    engine.route("PUT", QStringLiteral("/standin/firewall"), [s](const Request &r) {
        // Checked before it is stored, so a misspelled form leaves the current one in place.
        const QString variant = r.json().value(QStringLiteral("variant")).toString();
        if (variant != QLatin1String("mac") && variant != QLatin1String("profiles") &&
            variant != QLatin1String("unsupported"))
            return badRequest(QStringLiteral("Pick mac, profiles or unsupported."));
        s->variant = variant;
        return ok();
    });

    // ---- The firewall in either form ----
    engine.route("GET", QStringLiteral("/network/firewall"),
                 [s](const Request &) { return Reply::json(firewallAnswer(*s)); });
    engine.route("POST", QStringLiteral("/network/firewall/setting"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const QString setting = body.value(QStringLiteral("setting")).toString();
        const QJsonValue on = body.value(QStringLiteral("on"));
        // Handled before the check below, otherwise a firewall that is off could not be turned on
        // again.
        if (setting == QLatin1String("enabled"))
            return switchTo(s->macEnabled, on);
        // These two depend on the firewall being on. Naming them here keeps the errors apart: with
        // the firewall off, "stealth" gets a 409, while an unknown setting falls through to the
        // bad request at the end.
        if (!s->macEnabled && (setting == QLatin1String("stealth") || setting == QLatin1String("block_all")))
            return Reply::error(409, QStringLiteral("Turn the firewall on first."));
        if (setting == QLatin1String("stealth"))
            return switchTo(s->stealth, on);
        if (setting == QLatin1String("block_all"))
            return switchTo(s->blockAll, on);
        return badRequest(QStringLiteral("Unknown firewall setting."));
    });
    engine.route("POST", QStringLiteral("/network/firewall/app"), [s](const Request &r) {
        const QJsonObject body = r.json();
        // Looks up the path rather than the name, which need not be unique.
        const qsizetype i =
            indexOf(s->apps, QStringLiteral("path"), body.value(QStringLiteral("path")).toString());
        if (i < 0)
            return notFound(QStringLiteral("That app has no firewall entry."));
        // A missing or non-boolean "allow" reads as false, so such a request blocks the app.
        s->apps[i].insert(QStringLiteral("allowed"), body.value(QStringLiteral("allow")).toBool());
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/enable"), [s](const Request &) {
        // Turns on both forms whichever one is selected, so the result also holds after a change
        // of variant. The iterator writes into the stored object, and with all profiles true the
        // answer reports "enabled" as true.
        for (auto it = s->profiles.begin(); it != s->profiles.end(); ++it)
            it.value() = true;
        s->macEnabled = true;
        return ok();
    });

    // ---- The engine's own rule group ----
    engine.route("GET", QStringLiteral("/network/firewall/vantel/rules"), [s](const Request &) {
        // Before the group exists the answer is an empty list, not an error.
        return Reply::json(arrayOf(s->vantelCreated ? s->rules : QList<QJsonObject>{}));
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel"), [s](const Request &r) {
        // The group must exist before it can be switched; this is checked before the value of
        // "on".
        if (!s->vantelCreated)
            return Reply::error(409, QStringLiteral("Create the Vantel Firewall first."));
        return switchTo(s->vantelActive, r.json().value(QStringLiteral("on")));
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/create"), [s](const Request &) {
        // Only marks the group as existing. Calling it again keeps the rules and the active
        // switch, and after a deletion the group comes back empty.
        s->vantelCreated = true;
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/delete"), [s](const Request &) {
        // Existence, the switch and the rules are reset together, so that a group created later
        // starts switched off and without old rules.
        s->vantelCreated = false;
        s->vantelActive = false;
        s->rules.clear();
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/rules"), [s](const Request &r) {
        QJsonObject body = r.json();
        // Trimmed before both the check and the storing: " Block SSH " is kept as "Block SSH". The
        // toggle and delete routes do not trim, so they need the name as listed.
        const QString name = body.value(QStringLiteral("name")).toString().trimmed();
        if (name.isEmpty())
            return badRequest(QStringLiteral("Give the rule a name."));
        // Those routes act on a single index found by name, so a second rule with the same name
        // could not be addressed separately.
        if (indexOf(s->rules, QStringLiteral("name"), name) >= 0)
            return Reply::error(409, QStringLiteral("A rule with that name already exists."));
        QJsonObject added;
        // Copies just these keys and ignores the rest of the body. Each must be sent as text: a
        // port given as the number 22 converts to an empty string, while "22" is kept.
        for (const char *key : {"direction", "action", "protocol", "port", "program"})
            added.insert(QLatin1String(key), body.value(QLatin1String(key)).toString());
        added.insert(QStringLiteral("name"), name);
        // A new rule starts enabled, whatever the request says.
        added.insert(QStringLiteral("enabled"), true);
        s->rules << added;
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/rules/toggle"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const qsizetype i =
            indexOf(s->rules, QStringLiteral("name"), body.value(QStringLiteral("name")).toString());
        if (i < 0)
            return notFound(QStringLiteral("No rule has that name."));
        // Unlike the switches that go through switchTo, a missing or non-boolean "on" is not
        // refused here; it disables the rule.
        s->rules[i].insert(QStringLiteral("enabled"), body.value(QStringLiteral("on")).toBool());
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/rules/delete"), [s](const Request &r) {
        const qsizetype i =
            indexOf(s->rules, QStringLiteral("name"), r.json().value(QStringLiteral("name")).toString());
        if (i < 0)
            return notFound(QStringLiteral("No rule has that name."));
        // Later rules move up by one, so an index is valid only within the request that looked it
        // up.
        s->rules.removeAt(i);
        return ok();
    });

    // ---- Apps online, Wi-Fi link and DNS ----
    engine.route("GET", QStringLiteral("/network/connections"), [](const Request &) {
        // Builds one app's row. "malicious" repeats those addresses from "remotes" that are known
        // to be bad, so a client can mark them in the full list.
        const auto entry = [](const char *name, int pid, const char *exe, int connections, QJsonArray remotes,
                              QJsonArray malicious) {
            return QJsonObject{
                {QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("pid"), pid},
                {QStringLiteral("exe"), QLatin1String(exe)},   {QStringLiteral("connections"), connections},
                {QStringLiteral("remotes"), remotes},          {QStringLiteral("malicious"), malicious}};
        };
        // The rows are fixed and depend on no state. The connection count can exceed the number of
        // addresses, as with Safari's 14 connections to 4 remotes; only updaterd has an address in
        // both lists, 203.0.113.66.
        return Reply::json(QJsonArray{
            entry("Safari", 812, "/Applications/Safari.app/Contents/MacOS/Safari", 14,
                  {"17.253.144.10", "151.101.1.69", "142.250.74.206", "104.16.132.229"}, {}),
            entry("updaterd", 2290, "/Users/Shared/.helper/updaterd", 2, {"203.0.113.66", "198.51.100.7"},
                  {"203.0.113.66"}),
            entry("Mail", 640, "/System/Applications/Mail.app/Contents/MacOS/Mail", 3, {"17.57.152.5"}, {}),
            entry("Spotify", 1933, "/Applications/Spotify.app/Contents/MacOS/Spotify", 6,
                  {"35.186.224.25", "104.199.65.124"}, {})});
    });
    engine.route("GET", QStringLiteral("/network/wifi"), [](const Request &) {
        // A fixed answer, independent of the Wi-Fi report and the network name held by the home
        // routes; changing those does not change this one.
        return Reply::json(QJsonObject{{QStringLiteral("supported"), true},
                                       {QStringLiteral("connected"), true},
                                       {QStringLiteral("safe"), true},
                                       {QStringLiteral("ssid"), QStringLiteral("SamsHome-5G")},
                                       {QStringLiteral("authentication"), QStringLiteral("WPA3 Personal")},
                                       {QStringLiteral("cipher"), QStringLiteral("AES")},
                                       {QStringLiteral("problem"), QString()}});
    });
    engine.route("GET", QStringLiteral("/network/dns"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("on"), s->dns}, {QStringLiteral("supported"), true}});
    });
    engine.route("POST", QStringLiteral("/network/dns"), [&engine, s](const Request &r) {
        // Checks the value itself instead of using switchTo, because the reply has to carry the
        // new state and a delay.
        const QJsonValue on = r.json().value(QStringLiteral("on"));
        if (!on.isBool())
            return badRequest(QStringLiteral("Say on or off."));
        // Stored before the reply is sent, so the state already has the new value while a slow
        // answer is still waiting.
        s->dns = on.toBool();
        Reply reply =
            Reply::json(QJsonObject{{QStringLiteral("on"), s->dns}, {QStringLiteral("supported"), true}});
        // 3000 ms when slow answers are on, otherwise none. A refused request returns earlier and
        // gets no delay.
        reply.delayMs = engine.slowAnswers() ? kDnsSwitchMs : 0;
        return reply;
    });

    // ---- Web protection, link checks and the browser extension ----
    engine.route("GET", QStringLiteral("/web/events"),
                 [s](const Request &) { return Reply::json(arrayOf(s->events)); });
    engine.route("POST", QStringLiteral("/web/check"), [s](const Request &r) {
        const QString text = r.json().value(QStringLiteral("url")).toString().trimmed();
        // fromUserInput accepts what people type: "cdn-drop.example/file" gets a scheme, and its
        // host becomes "cdn-drop.example". A local path such as "/tmp/file" becomes a file URL
        // without a host and is refused below.
        const QString host = QUrl::fromUserInput(text).host().toLower();
        if (host.isEmpty())
            return badRequest(QStringLiteral("That is not a link."));
        // A site the person allowed wins over the table, so a host listed as malicious is reported
        // as safe, with the category "allowed", once it is on the list.
        const Verdict v =
            s->allowed.contains(host) ? Verdict{"safe", "You trust this site.", "allowed"} : verdictFor(host);
        return Reply::json(QJsonObject{{QStringLiteral("host"), host},
                                       {QStringLiteral("verdict"), QLatin1String(v.verdict)},
                                       {QStringLiteral("reason"), QLatin1String(v.reason)},
                                       {QStringLiteral("category"), QLatin1String(v.category)}});
    });
    engine.route("POST", QStringLiteral("/web/allow"), [s](const Request &r) {
        // Put into the same form as the host in the link check, which compares for equality. It
        // should be a bare host name; a full link would be stored but would not match.
        const QString domain = r.json().value(QStringLiteral("domain")).toString().trimmed().toLower();
        if (domain.isEmpty())
            return badRequest(QStringLiteral("Name the site to allow."));
        // Allowing a site twice keeps one entry and still succeeds.
        if (!s->allowed.contains(domain))
            s->allowed << domain;
        // Returns the name as stored, which can differ from what was sent in case and surrounding
        // spaces.
        return ok({{QStringLiteral("domain"), domain}});
    });
    engine.route("GET", QStringLiteral("/web/extension"), [](const Request &) {
        // One browser is marked as not installed, so a client has both cases to show.
        return Reply::json(QJsonObject{
            {QStringLiteral("available"), true},
            {QStringLiteral("browsers"), QJsonArray{browser("Chrome", "/opt/google/chrome/chrome", true),
                                                    browser("Edge", "/opt/microsoft/msedge/msedge", false),
                                                    browser("Brave", "/opt/brave.com/brave/brave", true),
                                                    browser("Firefox", "/usr/lib/firefox/firefox", true),
                                                    browser("Vivaldi", "/opt/vivaldi/vivaldi", true)}}});
    });
    engine.route("POST", QStringLiteral("/web/extension/setup"), [](const Request &r) {
        const QString browserName = r.json().value(QStringLiteral("browser")).toString();
        if (browserName.isEmpty())
            return badRequest(QStringLiteral("Choose a browser."));
        // What the person picks in the browser's loading dialog: the manifest for Firefox, else the folder.
        const QString folder =
            QStringLiteral("/Library/Application Support/VantelAntivirus/extension/") + browserName.toLower();
        // "Firefox" gives a path ending in extension/firefox/manifest.json, and "Chrome" one
        // ending in extension/chrome. The folder is lower case, but the comparison is exact, so
        // "firefox" would get the folder alone. Names are not checked against the browser list.
        return Reply::json(QJsonObject{
            {QStringLiteral("pick"),
             browserName == QLatin1String("Firefox") ? folder + QStringLiteral("/manifest.json") : folder}});
    });
    engine.route("POST", QStringLiteral("/privacy/password-check"), [](const Request &r) {
        const QJsonValue password = r.json().value(QStringLiteral("password"));
        // Tells a missing or non-text password apart from one that was checked, so a malformed
        // request is not answered with a reassuring 0.
        if (!password.isString())
            return badRequest(QStringLiteral("Type a password to check."));
        // The answer holds only the count, not the password or its digest; 0 means that it is not
        // in the fixed list.
        return Reply::json(QJsonObject{{QStringLiteral("times_seen"), timesSeen(password.toString())}});
    });
}

} // namespace standin
