// Network and web: the system firewall and the engine's own rule set, connections, Wi-Fi, DNS filtering, web
// protection events and link checks, the browser extension set-up, and the password check (the home network
// has its own file).
// Nothing is reconfigured: every switch is a value in memory.

#include "standin_engine.h"
#include "standin_util.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace standin {

namespace {
using namespace util;

struct NetworkState
{
    QJsonObject firewall;
    bool vantelOn = false;
    bool vantelCreated = false;
    QList<QJsonObject> rules;
    bool dns = false;
    QList<QJsonObject> events;
    QStringList allowed;
};

std::shared_ptr<NetworkState> fixture()
{
    auto s = std::make_shared<NetworkState>();
    s->firewall = QJsonObject{
        {QStringLiteral("supported"), true},
        {QStringLiteral("mac"), true},
        {QStringLiteral("enabled"), false},
        {QStringLiteral("block_all"), false},
        {QStringLiteral("stealth"), false},
        {QStringLiteral("apps"),
         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/Applications/Spotify.app")},
                                {QStringLiteral("name"), QStringLiteral("Spotify")},
                                {QStringLiteral("allowed"), true}},
                    QJsonObject{{QStringLiteral("path"), QStringLiteral("/usr/local/bin/node")},
                                {QStringLiteral("name"), QStringLiteral("node")},
                                {QStringLiteral("allowed"), false}}}}};
    s->rules << QJsonObject{{QStringLiteral("name"), QStringLiteral("Block Telnet")},
                            {QStringLiteral("direction"), QStringLiteral("in")},
                            {QStringLiteral("action"), QStringLiteral("block")},
                            {QStringLiteral("protocol"), QStringLiteral("tcp")},
                            {QStringLiteral("port"), QStringLiteral("23")},
                            {QStringLiteral("program"), QString()},
                            {QStringLiteral("enabled"), true}};
    s->events << QJsonObject{{QStringLiteral("url"),
                              QStringLiteral("http://login-verify-account.example/secure")},
                             {QStringLiteral("verdict"), QStringLiteral("malicious")},
                             {QStringLiteral("category"), QStringLiteral("phishing")},
                             {QStringLiteral("at"), isoIn(-3600)}}
              << QJsonObject{{QStringLiteral("url"), QStringLiteral("http://ads.tracker.example/pixel")},
                             {QStringLiteral("verdict"), QStringLiteral("suspicious")},
                             {QStringLiteral("category"), QStringLiteral("tracking")},
                             {QStringLiteral("at"), isoIn(-600)}};
    return s;
}

// A tiny, fixed breach list: the engine checks passwords by their fingerprint, never in the clear.
int timesSeen(const QString &password)
{
    static const QHash<QByteArray, int> known{
        {QCryptographicHash::hash("password", QCryptographicHash::Sha1).toHex(), 9659365},
        {QCryptographicHash::hash("123456", QCryptographicHash::Sha1).toHex(), 42128689},
        {QCryptographicHash::hash("letmein", QCryptographicHash::Sha1).toHex(), 612471}};
    return known.value(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex(), 0);
}

Reply setFirewallKey(NetworkState &s, const QString &key, const QJsonValue &on)
{
    if (!on.isBool())
        return badRequest(QStringLiteral("Say on or off."));
    s.firewall.insert(key, on);
    return ok();
}
} // namespace

void installNetworkRoutes(Engine &engine)
{
    auto s = fixture();

    // ---- System firewall ----
    engine.route("GET", QStringLiteral("/network/firewall"), [s](const Request &) {
        QJsonObject answer = s->firewall;
        answer.insert(QStringLiteral("vantel"), QJsonObject{{QStringLiteral("created"), s->vantelCreated},
                                                            {QStringLiteral("enabled"), s->vantelOn},
                                                            {QStringLiteral("rules"), int(s->rules.size())}});
        return Reply::json(answer);
    });
    engine.route("POST", QStringLiteral("/network/firewall/setting"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const QString setting = body.value(QStringLiteral("setting")).toString();
        if (setting != QLatin1String("block_all") && setting != QLatin1String("stealth") &&
            setting != QLatin1String("enabled"))
            return badRequest(QStringLiteral("Unknown firewall setting."));
        return setFirewallKey(*s, setting, body.value(QStringLiteral("on")));
    });
    engine.route("POST", QStringLiteral("/network/firewall/app"), [s](const Request &r) {
        const QJsonObject body = r.json();
        QJsonArray apps = s->firewall.value(QStringLiteral("apps")).toArray();
        for (qsizetype i = 0; i < apps.size(); ++i) {
            QJsonObject app = apps.at(i).toObject();
            if (app.value(QStringLiteral("path")) == body.value(QStringLiteral("path"))) {
                app.insert(QStringLiteral("allowed"), body.value(QStringLiteral("allow")).toBool());
                apps[i] = app;
                s->firewall.insert(QStringLiteral("apps"), apps);
                return ok();
            }
        }
        return notFound(QStringLiteral("That app has no firewall entry."));
    });
    engine.route("POST", QStringLiteral("/network/firewall/enable"),
                 [s](const Request &) { return setFirewallKey(*s, QStringLiteral("enabled"), true); });

    // ---- The engine's own rule set ----
    engine.route("GET", QStringLiteral("/network/firewall/vantel/rules"),
                 [s](const Request &) { return Reply::json(arrayOf(s->rules)); });
    engine.route("POST", QStringLiteral("/network/firewall/vantel"), [s](const Request &r) {
        const QJsonValue on = r.json().value(QStringLiteral("on"));
        if (!on.isBool())
            return badRequest(QStringLiteral("Say on or off."));
        s->vantelOn = on.toBool();
        return ok({{QStringLiteral("enabled"), s->vantelOn}});
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/create"), [s](const Request &) {
        s->vantelCreated = true;
        s->vantelOn = true;
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/delete"), [s](const Request &) {
        s->vantelCreated = false;
        s->vantelOn = false;
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/rules"), [s](const Request &r) {
        QJsonObject rule = r.json();
        const QString name = rule.value(QStringLiteral("name")).toString().trimmed();
        if (name.isEmpty())
            return badRequest(QStringLiteral("Give the rule a name."));
        if (indexOf(s->rules, QStringLiteral("name"), name) >= 0)
            return Reply::error(409, QStringLiteral("A rule with that name already exists."));
        rule.insert(QStringLiteral("name"), name);
        rule.insert(QStringLiteral("enabled"), true);
        s->rules << rule;
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/rules/toggle"), [s](const Request &r) {
        const QJsonObject body = r.json();
        const qsizetype i =
            indexOf(s->rules, QStringLiteral("name"), body.value(QStringLiteral("name")).toString());
        if (i < 0)
            return notFound(QStringLiteral("No rule has that name."));
        s->rules[i].insert(QStringLiteral("enabled"), body.value(QStringLiteral("on")).toBool());
        return ok();
    });
    engine.route("POST", QStringLiteral("/network/firewall/vantel/rules/delete"), [s](const Request &r) {
        const qsizetype i =
            indexOf(s->rules, QStringLiteral("name"), r.json().value(QStringLiteral("name")).toString());
        if (i < 0)
            return notFound(QStringLiteral("No rule has that name."));
        s->rules.removeAt(i);
        return ok();
    });

    // ---- Connections, Wi-Fi and DNS ----
    engine.route("GET", QStringLiteral("/network/connections"), [](const Request &) {
        return Reply::json(QJsonArray{
            QJsonObject{
                {QStringLiteral("name"), QStringLiteral("Safari")},
                {QStringLiteral("pid"), 812},
                {QStringLiteral("exe"), QStringLiteral("/Applications/Safari.app/Contents/MacOS/Safari")},
                {QStringLiteral("connections"), 14},
                {QStringLiteral("remotes"),
                 QJsonArray{QStringLiteral("17.253.144.10"), QStringLiteral("151.101.1.69")}},
                {QStringLiteral("malicious"), QJsonArray{}}},
            QJsonObject{{QStringLiteral("name"), QStringLiteral("updaterd")},
                        {QStringLiteral("pid"), 2290},
                        {QStringLiteral("exe"), QStringLiteral("/Users/Shared/.helper/updaterd")},
                        {QStringLiteral("connections"), 2},
                        {QStringLiteral("remotes"),
                         QJsonArray{QStringLiteral("203.0.113.66"), QStringLiteral("198.51.100.7")}},
                        {QStringLiteral("malicious"), QJsonArray{QStringLiteral("203.0.113.66")}}}});
    });
    engine.route("GET", QStringLiteral("/network/wifi"), [](const Request &) {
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
    engine.route("POST", QStringLiteral("/network/dns"), [s](const Request &r) {
        const QJsonValue on = r.json().value(QStringLiteral("on"));
        if (!on.isBool())
            return badRequest(QStringLiteral("Say on or off."));
        s->dns = on.toBool();
        return Reply::json(QJsonObject{{QStringLiteral("on"), s->dns}, {QStringLiteral("supported"), true}});
    });

    // ---- Web protection and the browser extension ----
    engine.route("GET", QStringLiteral("/web/events"),
                 [s](const Request &) { return Reply::json(arrayOf(s->events)); });
    engine.route("POST", QStringLiteral("/web/check"), [s](const Request &r) {
        const QString text = r.json().value(QStringLiteral("url")).toString().trimmed();
        QUrl url = QUrl::fromUserInput(text);
        const QString host = url.host().toLower();
        if (host.isEmpty())
            return badRequest(QStringLiteral("That is not a link."));
        QString verdict = QStringLiteral("safe");
        QString reason = QStringLiteral("No known danger.");
        QString category = QStringLiteral("general");
        if (!s->allowed.contains(host) &&
            (host.contains(QLatin1String("verify")) || host.contains(QLatin1String("login-")))) {
            verdict = QStringLiteral("malicious");
            reason = QStringLiteral("This site pretends to be a bank to steal passwords.");
            category = QStringLiteral("phishing");
        } else if (!s->allowed.contains(host) && host.endsWith(QLatin1String(".zip"))) {
            verdict = QStringLiteral("suspicious");
            reason = QStringLiteral("New site with a name that looks like a file.");
            category = QStringLiteral("newly_registered");
        }
        return Reply::json(QJsonObject{{QStringLiteral("host"), host},
                                       {QStringLiteral("verdict"), verdict},
                                       {QStringLiteral("reason"), reason},
                                       {QStringLiteral("category"), category}});
    });
    engine.route("POST", QStringLiteral("/web/allow"), [s](const Request &r) {
        const QString domain = r.json().value(QStringLiteral("domain")).toString().trimmed().toLower();
        if (domain.isEmpty())
            return badRequest(QStringLiteral("Name the site to allow."));
        if (!s->allowed.contains(domain))
            s->allowed << domain;
        return ok({{QStringLiteral("domain"), domain}});
    });
    engine.route("GET", QStringLiteral("/web/extension"), [](const Request &) {
        return Reply::json(
            QJsonObject{{QStringLiteral("available"), true},
                        {QStringLiteral("browsers"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("chrome")},
                                                {QStringLiteral("name"), QStringLiteral("Google Chrome")},
                                                {QStringLiteral("installed"), true},
                                                {QStringLiteral("active"), false}},
                                    QJsonObject{{QStringLiteral("id"), QStringLiteral("firefox")},
                                                {QStringLiteral("name"), QStringLiteral("Firefox")},
                                                {QStringLiteral("installed"), true},
                                                {QStringLiteral("active"), true}}}}});
    });
    engine.route("POST", QStringLiteral("/web/extension/setup"), [](const Request &r) {
        const QString browser = r.json().value(QStringLiteral("browser")).toString();
        if (browser.isEmpty())
            return badRequest(QStringLiteral("Choose a browser."));
        // The folder the person picks in the browser's "Load unpacked" dialog.
        return Reply::json(
            QJsonObject{{QStringLiteral("pick"),
                         QStringLiteral("/Library/Application Support/Vantel/extension/") + browser}});
    });
    engine.route("POST", QStringLiteral("/privacy/password-check"), [](const Request &r) {
        const QJsonValue password = r.json().value(QStringLiteral("password"));
        if (!password.isString())
            return badRequest(QStringLiteral("Type a password to check."));
        return Reply::json(QJsonObject{{QStringLiteral("times_seen"), timesSeen(password.toString())}});
    });
}

} // namespace standin
