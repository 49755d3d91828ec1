// Engine calls: firewall, connections, Wi-Fi and DNS, web protection, home network, privacy, settings and
// permissions.

#include "core/engine/engine_calls_support.h"
#include "core/engine/engine_client.h"

namespace vantel {

using calls::kGet;
using calls::kPost;
using calls::kPut;
using calls::kDelete;
using calls::one;

using detail::pathSegment;


// ---- Firewall, connections, Wi-Fi and DNS ----

QCoro::Task<QJsonObject> EngineClient::firewall()
{
    co_return co_await map(kGet, QStringLiteral("/network/firewall"));
}

QCoro::Task<QJsonValue> EngineClient::setFirewallSetting(QString setting, bool on)
{
    // One path serves every setting; the name in the body picks which one is switched. The limit
    // is two minutes, as for the other firewall changes here.
    co_return co_await sendBody(
        kPost, QStringLiteral("/network/firewall/setting"),
        RequestBody().add(QStringLiteral("setting"), setting).add(QStringLiteral("on"), on), 120s);
}

// The program is identified by its file path, and false is sent as an explicit block, not as the
// removal of an entry.
QCoro::Task<QJsonValue> EngineClient::setFirewallApp(QString path, bool allow)
{
    co_return co_await sendBody(
        kPost, QStringLiteral("/network/firewall/app"),
        RequestBody().add(QStringLiteral("path"), path).add(QStringLiteral("allow"), allow), 120s);
}

QCoro::Task<QJsonValue> EngineClient::enableFirewall()
{
    // std::nullopt means no body at all, unlike the empty object other calls send. It has to be
    // written out because the limit comes after it.
    co_return co_await send(kPost, QStringLiteral("/network/firewall/enable"), std::nullopt, 120s);
}

QCoro::Task<QJsonArray> EngineClient::vantelFirewallRules()
{
    co_return co_await list(QStringLiteral("/network/firewall/vantel/rules"));
}

// Switches the firewall on or off at its own path; creating and deleting it are separate requests
// below, and this method calls neither of them.
QCoro::Task<QJsonValue> EngineClient::setVantelFirewall(bool on)
{
    co_return co_await send(kPost, QStringLiteral("/network/firewall/vantel"), one("on", on), 120s);
}

QCoro::Task<QJsonValue> EngineClient::createVantelFirewall()
{
    co_return co_await send(kPost, QStringLiteral("/network/firewall/vantel/create"), std::nullopt, 120s);
}

QCoro::Task<QJsonValue> EngineClient::deleteVantelFirewall()
{
    co_return co_await send(kPost, QStringLiteral("/network/firewall/vantel/delete"), std::nullopt, 120s);
}

QCoro::Task<QJsonValue> EngineClient::addVantelRule(VantelRule rule)
{
    // Every field of the rule is sent, empty ones included, and none is checked here, so what
    // makes a valid rule is decided by the receiver.
    co_return co_await sendBody(kPost, QStringLiteral("/network/firewall/vantel/rules"),
                                RequestBody()
                                    .add(QStringLiteral("name"), rule.name)
                                    .add(QStringLiteral("direction"), rule.direction)
                                    .add(QStringLiteral("action"), rule.action)
                                    .add(QStringLiteral("protocol"), rule.protocol)
                                    .add(QStringLiteral("port"), rule.port)
                                    .add(QStringLiteral("program"), rule.program),
                                120s);
}

// The name is the only handle on a rule: this call and removeVantelRule() send no id or position,
// so the name must match the one given to addVantelRule().
QCoro::Task<QJsonValue> EngineClient::setVantelRuleEnabled(QString name, bool on)
{
    co_return co_await sendBody(kPost, QStringLiteral("/network/firewall/vantel/rules/toggle"),
                                RequestBody().add(QStringLiteral("name"), name).add(QStringLiteral("on"), on),
                                120s);
}

QCoro::Task<QJsonValue> EngineClient::removeVantelRule(QString name)
{
    // Removal is a POST to a path ending in "delete" with the name in the body, not the DELETE
    // verb, so the name needs no path encoding.
    co_return co_await send(kPost, QStringLiteral("/network/firewall/vantel/rules/delete"), one("name", name),
                            120s);
}

QCoro::Task<QJsonObject> EngineClient::wifi()
{
    co_return co_await map(kGet, QStringLiteral("/network/wifi"));
}

QCoro::Task<QJsonObject> EngineClient::dnsStatus()
{
    co_return co_await map(kGet, QStringLiteral("/network/dns"));
}

// Posts to the path that dnsStatus() reads and returns an object too. Five minutes are allowed,
// against two for the firewall changes.
QCoro::Task<QJsonObject> EngineClient::setDns(bool on)
{
    co_return co_await map(kPost, QStringLiteral("/network/dns"), one("on", on), 300s);
}

// ---- Web protection, browser extension and password check ----

QCoro::Task<QList<QJsonObject>> EngineClient::webEvents()
{
    co_return co_await listOfMaps(QStringLiteral("/web/events"));
}

QCoro::Task<QJsonValue> EngineClient::allowSite(QString domain)
{
    co_return co_await send(kPost, QStringLiteral("/web/allow"), one("domain", domain));
}

QCoro::Task<QJsonObject> EngineClient::extensionSetup()
{
    co_return co_await map(kGet, QStringLiteral("/web/extension"));
}

QCoro::Task<QString> EngineClient::startExtensionSetup(QString browser)
{
    // map() already promises an object, so only the "pick" field is left to check.
    const QJsonObject answer =
        co_await map(kPost, QStringLiteral("/web/extension/setup"), one("browser", browser));
    const QJsonValue pick = answer.value(QStringLiteral("pick"));
    // A missing key reads as undefined and fails this test just as null or a number does. Without
    // it toString() would give an empty text that looks like an answer. An empty text sent by the
    // engine does pass.
    if (!pick.isString())
        throw calls::notUnderstood();
    co_return pick.toString();
}

QCoro::Task<qint64> EngineClient::passwordTimesSeen(QString password)
{
    // The password goes in the request body, which keeps it out of the path and the query string.
    const QJsonValue answer =
        co_await send(kPost, QStringLiteral("/privacy/password-check"), one("password", password));
    // Without this check toObject() would turn a wrong answer into an empty object, and the error
    // would be about the field, not the answer.
    if (!answer.isObject())
        throw calls::notUnderstood();
    // A missing count is passed on as undefined and is not replaced by 0 here, as
    // clearThreatHistory() does, because 0 would read as a password never seen.
    co_return calls::wholeNumber(answer.toObject().value(QStringLiteral("times_seen")));
}

// ---- Home network ----

QCoro::Task<QJsonObject> EngineClient::homeWifi()
{
    co_return co_await map(kGet, QStringLiteral("/home/wifi"));
}

QCoro::Task<QJsonObject> EngineClient::homeNetworks()
{
    co_return co_await map(kGet, QStringLiteral("/home/networks"));
}

QCoro::Task<QJsonObject> EngineClient::homeDevices(std::optional<QString> network)
{
    // The test is whether a network was given, not whether its text is filled: std::nullopt leaves
    // the parameter out, while an empty string still adds it.
    const QString path =
        network ? detail::withQuery(QStringLiteral("/home/devices"), QStringLiteral("network"), *network)
                : QStringLiteral("/home/devices");
    co_return co_await map(kGet, path);
}

QCoro::Task<QJsonObject> EngineClient::homeScan()
{
    // Posts an empty object and waits up to 90 seconds for the scan's answer; homeDevices() is the
    // plain read with the default limit.
    co_return co_await map(kPost, QStringLiteral("/home/scan"), QJsonObject{}, 90s);
}

// Takes the network's id in the body, as forgetHomeNetwork() does; the two differ in path alone.
QCoro::Task<QJsonValue> EngineClient::approveHomeNetwork(QString id)
{
    co_return co_await send(kPost, QStringLiteral("/home/networks/approve"), one("id", id));
}

QCoro::Task<QJsonValue> EngineClient::forgetHomeNetwork(QString id)
{
    co_return co_await send(kPost, QStringLiteral("/home/networks/forget"), one("id", id));
}

// ---- Privacy ----

QCoro::Task<QJsonValue> EngineClient::endRemoteTool(qint64 pid)
{
    // The process id is written as plain digits, so it needs no pathSegment(): 4312 gives
    // /guard/remote/4312/end.
    co_return co_await send(kPost,
                            QStringLiteral("/guard/remote/") + QString::number(pid) + QStringLiteral("/end"),
                            QJsonObject{});
}

QCoro::Task<QJsonValue> EngineClient::openExtension(QString browser, QString id)
{
    // The id alone is not enough here: the browser is sent with it to say where the extension is
    // installed.
    co_return co_await sendBody(
        kPost, QStringLiteral("/guard/extensions/open"),
        RequestBody().add(QStringLiteral("browser"), browser).add(QStringLiteral("id"), id));
}

QCoro::Task<QList<QJsonObject>> EngineClient::dataLeaks()
{
    // Reads the list of leaks; checkDataLeaks() posts an address to this same path and gets an
    // object back, so the two answers are not interchangeable.
    co_return co_await listOfMaps(QStringLiteral("/privacy/leaks"));
}

QCoro::Task<QJsonObject> EngineClient::checkDataLeaks(QString email)
{
    // The 45 seconds cover the check of a single address; several addresses need one call each.
    co_return co_await map(kPost, QStringLiteral("/privacy/leaks"), one("email", email), 45s);
}

QCoro::Task<QJsonValue> EngineClient::forgetDataLeaks(QString email)
{
    co_return co_await send(kPost, QStringLiteral("/privacy/leaks/forget"), one("email", email));
}

QCoro::Task<QJsonObject> EngineClient::checkMessage(QString text)
{
    // The text is sent whole as one body field, with no trimming or length limit applied here.
    co_return co_await map(kPost, QStringLiteral("/guard/scam"), one("text", text));
}

QCoro::Task<QJsonObject> EngineClient::trust()
{
    co_return co_await map(kGet, QStringLiteral("/trust"));
}

// ---- Settings, start at login, do-not-disturb, exclusions and permissions ----

QCoro::Task<QJsonObject> EngineClient::settings()
{
    co_return co_await map(kGet, QStringLiteral("/settings"));
}

// Sends the object exactly as the caller built it, without merging in the current settings first,
// and returns the engine's answer, not the changes passed in.
QCoro::Task<QJsonObject> EngineClient::saveSettings(QJsonObject changes)
{
    co_return co_await map(kPut, QStringLiteral("/settings"), changes);
}

QCoro::Task<bool> EngineClient::autostart()
{
    const QJsonValue answer = co_await send(kGet, QStringLiteral("/autostart"));
    // The comparison is by kind as well as value, so 1 or the text "true" counts as off. A missing
    // key or an answer that is no object also gives false, with no error raised.
    co_return answer.isObject() && answer.toObject().value(QStringLiteral("enabled")) == QJsonValue(true);
}

QCoro::Task<bool> EngineClient::setAutostart(bool enabled)
{
    const QJsonValue answer = co_await send(kPut, QStringLiteral("/autostart"), one("enabled", enabled));
    // The result is the state the engine reports, not the one asked for: calling with true can
    // return false, so callers should show the returned value.
    co_return answer.isObject() && answer.toObject().value(QStringLiteral("enabled")) == QJsonValue(true);
}

QCoro::Task<QJsonObject> EngineClient::setDoNotDisturb(QString choice)
{
    co_return co_await map(kPost, QStringLiteral("/alerts/dnd"), one("choice", choice));
}

QCoro::Task<QList<QJsonObject>> EngineClient::exclusions()
{
    // The answer is an object, and rulesOf() takes the list of rules out of it. Adding and
    // removing read their answers the same way.
    co_return detail::rulesOf(co_await map(kGet, QStringLiteral("/exclusions")));
}

QCoro::Task<QList<QJsonObject>> EngineClient::addExclusion(QString type, QString value, QString scope)
{
    const QJsonObject answer = co_await mapBody(kPost, QStringLiteral("/exclusions"),
                                                RequestBody()
                                                    .add(QStringLiteral("type"), type)
                                                    .add(QStringLiteral("value"), value)
                                                    .add(QStringLiteral("scope"), scope));
    // The list comes from the answer to the POST itself, so a caller can refresh its view without
    // another call to exclusions().
    co_return detail::rulesOf(answer);
}

// Takes a rule as exclusions() returns it and identifies it by type, value and scope together.
// Other keys in the object are not sent. The three values are passed on as JSON values, so their
// kinds stay as they were.
QCoro::Task<QList<QJsonObject>> EngineClient::removeExclusion(QJsonObject rule)
{
    // Keys the rule lacks go out as null.
    const QJsonObject answer =
        co_await mapBody(kPost, QStringLiteral("/exclusions/remove"),
                         RequestBody()
                             .add(QStringLiteral("type"), rule.value(QStringLiteral("type")))
                             .add(QStringLiteral("value"), rule.value(QStringLiteral("value")))
                             .add(QStringLiteral("scope"), rule.value(QStringLiteral("scope"))));
    co_return detail::rulesOf(answer);
}

QCoro::Task<QList<QJsonObject>> EngineClient::permissions()
{
    co_return co_await listOfMaps(QStringLiteral("/permissions"));
}

QCoro::Task<QJsonValue> EngineClient::askPermission(QString key)
{
    // The permission key is encoded as one segment between two fixed parts, so a key "camera"
    // posts to /permissions/camera/ask.
    co_return co_await send(
        kPost, QStringLiteral("/permissions/") + pathSegment(key) + QStringLiteral("/ask"), QJsonObject{});
}

} // namespace vantel
