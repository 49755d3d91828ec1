/*
 * Turns engine data and typed input into the wording, colours and icons of the internet security
 * pages. The functions keep no state between calls: each result follows from its arguments, and
 * the one outside question, whether a program exists, goes through a callback the caller passes
 * in. JSON fields are read defensively, so a missing or wrongly typed field falls back to a
 * default instead of failing. Browser names work as exact, case-sensitive keys across the store
 * links, the toast and the setup steps.
 */
#include "features/internet/internet_text.h"

#include "core/format/format.h"
#include "core/validation.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace vantel::internet {

using cards::Ink;

VerdictLook verdictLook(const QString &verdict)
{
    if (verdict == QLatin1String("malicious"))
        return {QStringLiteral("Dangerous: do not open"), Ink::Danger, QStringLiteral("gpp_bad")};
    if (verdict == QLatin1String("suspicious"))
        return {QStringLiteral("Looks like a fake site"), Ink::Warning, QStringLiteral("gpp_bad")};
    if (verdict == QLatin1String("safe"))
        return {QStringLiteral("No known danger"), Ink::Success, QStringLiteral("verified")};
    return {QStringLiteral("No known danger"), Ink::Success, QStringLiteral("gpp_bad")};
}

QString verdictLine(const QString &verdict, const QString &host)
{
    // The label comes from verdictLook, so rewording a verdict there changes this line too:
    // "malicious" with host a.example gives "Dangerous: do not open  ·  a.example".
    return verdictLook(verdict).label + QStringLiteral("  ·  ") + host;
}

QString trustTitle()
{
    return QStringLiteral("Trust this site?");
}

QString trustText(const QString &host)
{
    return QStringLiteral("Vantel will stop warning you about %1 and let it open.").arg(host);
}

QString removeFirewallTitle()
{
    return QStringLiteral("Remove the Vantel Firewall?");
}

QString removeFirewallText()
{
    return QStringLiteral(
        "This removes the Vantel Firewall group and every custom rule in it. Windows Firewall "
        "itself stays on either way.");
}

QString webLine(bool enabled, qint64 domains, qint64 urls, qint64 blockedToday)
{
    // The disabled state is tested first, so list sizes and today's count are ignored while
    // blocking is off.
    if (!enabled)
        return QStringLiteral("Phishing and malware sites are not blocked.");
    // One non-empty list is enough: 1200 domains and 0 URLs count as 1200 sites. Only when both
    // are zero does the text say the download is still pending.
    if (domains + urls > 0)
        return QStringLiteral("%1 dangerous sites on the blocklist. %2 blocked today.")
            .arg(groupedDigits(domains + urls), QString::number(blockedToday));
    return QStringLiteral(
        "The blocklist hasn't downloaded yet. Lookalike addresses and fake sign-in pages are still caught.");
}

// Collapses events into one group per host, in order of first appearance. Each group keeps the
// first event seen for its host. Hosts a, b, a give a with count 2, then b with count 1.
QList<BlockedGroup> groupBlocked(const QList<QJsonObject> &events)
{
    QList<BlockedGroup> groups;
    // Maps a host to its index in groups. An index stays valid when append reallocates the list,
    // which a pointer or reference to an element would not.
    QHash<QString, qsizetype> at;
    for (const QJsonObject &e : events) {
        const QString url = e.value(QStringLiteral("url")).toString();
        const QUrl parsed(url, QUrl::StrictMode);
        // Text that doesn't parse, or parses without a host (such as "example.com/x", which has no
        // scheme), is grouped under the whole text, so the event still shows up.
        const QString host = parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : url;
        const auto it = at.constFind(host);
        if (it != at.constEnd()) {
            ++groups[*it].count;
            continue;
        }
        // The size is read before the append, so it equals the index the new group is about to
        // get.
        at.insert(host, groups.size());
        groups.append({host, e, 1});
    }
    return groups;
}

QString blockedLine(const BlockedGroup &group)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the host text is not
    // substituted.
    return group.count > 1 ? QStringLiteral("%1  ×%2").arg(group.host, QString::number(group.count))
                           : group.host;
}

namespace {
QString textAt(const QJsonObject &map, const QString &key)
{
    // A value that isn't a JSON string, a number for instance, reads as empty, and ruleSummary
    // then treats the field as absent.
    const QJsonValue v = map.value(key);
    return v.isString() ? v.toString() : QString();
}
} // namespace

// Joins the parts that are present: direction Outbound, program C:\Tools\app.exe, port 443 and
// protocol TCP give "Outgoing · app.exe · port 443/TCP". The protocol appears only along with a
// port.
QString ruleSummary(const QJsonObject &rule)
{
    // Anything other than exactly "Outbound", a missing direction included, reads as "Incoming".
    QStringList parts{textAt(rule, QStringLiteral("direction")) == QLatin1String("Outbound")
                          ? QStringLiteral("Outgoing")
                          : QStringLiteral("Incoming")};
    const QString program = textAt(rule, QStringLiteral("program"));
    if (!program.isEmpty())
        parts << program.split(QRegularExpression(QStringLiteral("[\\\\/]"))).last();
    const QString port = textAt(rule, QStringLiteral("port"));
    if (!port.isEmpty()) {
        const QString protocol = textAt(rule, QStringLiteral("protocol"));
        parts << QStringLiteral("port ") + port +
                     (protocol.isEmpty() ? QString() : QLatin1Char('/') + protocol);
    }
    return parts.join(QStringLiteral(" · "));
}

// Returns either the cleaned rule with an empty message, or no rule with the first problem found.
// Callers should go on with the returned rule, not the typed one, because the trimming and path
// cleaning exist only in the copy.
RuleCheck checkRule(const NewRule &typed, const std::function<bool(const QString &)> &exists)
{
    NewRule rule = typed;
    rule.name = typed.name.trimmed();
    rule.port = typed.port.trimmed();
    rule.program = cleanPath(typed.program);
    if (rule.name.isEmpty())
        return {std::nullopt, QStringLiteral("Give the rule a name.")};
    // Tested after trimming, so a port field holding only spaces counts as blank.
    if (rule.port.isEmpty() && rule.program.isEmpty())
        return {std::nullopt, QStringLiteral("Fill in a program, a port, or both.")};
    if (const std::optional<QString> problem = portProblem(rule.port))
        return {std::nullopt, *problem};
    // The lookup comes last and is skipped for a port-only rule, so exists never receives an empty
    // path.
    if (!rule.program.isEmpty() && !exists(rule.program))
        return {std::nullopt, QStringLiteral("Vantel can't find that program. Check the path.")};
    return {rule, QString()};
}

QString connectionsLine(int botnetApps, bool hasBotnetList)
{
    // A positive count wins even when hasBotnetList is false.
    if (botnetApps > 0)
        return QStringLiteral("%1 app(s) are talking to known botnet servers. Scan your Mac now.")
            .arg(botnetApps);
    // The claim that no app talks to a botnet server needs a list to compare against; without one,
    // the last line makes no such claim.
    if (hasBotnetList)
        return QStringLiteral("Apps connected to the internet right now. None talk to known botnet servers.");
    return QStringLiteral("Apps connected to the internet right now.");
}

WifiTexts wifiTexts(const std::optional<QJsonObject> &wifi)
{
    // No value means the result isn't in yet, which differs from an object saying there is no
    // Wi-Fi. The title stays empty until a connected network is known.
    if (!wifi)
        return {QString(), QStringLiteral("Checking..."), Ink::Neutral};
    // Only a JSON true counts. A missing key, a 1 or the string "true" reads as false, so a
    // connected network without a "safe" field gets the danger text.
    const auto flag = [&](const char *key) { return wifi->value(QLatin1String(key)) == QJsonValue(true); };
    const auto text = [&](const char *key) {
        const QJsonValue v = wifi->value(QLatin1String(key));
        return v.isString() ? v.toString() : QString();
    };
    if (!flag("supported"))
        return {QString(), QStringLiteral("Wi-Fi checks aren't available on this computer."), Ink::Neutral};
    if (!flag("connected"))
        return {QString(), QStringLiteral("Not connected to Wi-Fi (wired or offline)."), Ink::Neutral};
    WifiTexts out;
    out.title = text("ssid").isEmpty() ? QStringLiteral("Your Wi-Fi network") : text("ssid");
    if (!flag("safe")) {
        out.ink = Ink::Danger;
        // The problem text has to read on from "This network": "has no password" gives "This
        // network has no password."
        out.line = QStringLiteral("This network %1. Avoid banking and passwords here, or use a VPN.")
                       .arg(text("problem"));
    } else {
        out.ink = Ink::Success;
        // The cipher is optional: WPA2 with CCMP gives "Secure: WPA2 with CCMP encryption.", and
        // without a cipher "Secure: WPA2 encryption."
        out.line = text("cipher").isEmpty()
                       ? QStringLiteral("Secure: %1 encryption.").arg(text("authentication"))
                       : QStringLiteral("Secure: %1 with %2 encryption.")
                             .arg(text("authentication"), text("cipher"));
    }
    return out;
}

// A name added here also needs a branch in storePage, which otherwise returns an empty string for
// it.
QStringList supportedBrowsers()
{
    return {QStringLiteral("Chrome"), QStringLiteral("Edge"), QStringLiteral("Brave"),
            QStringLiteral("Firefox")};
}

QString storePage(const QString &browser)
{
    // Chrome and Brave install from the same store.
    static const QString chromeStore = QStringLiteral(
        "https://chromewebstore.google.com/detail/vantel-web-protection/hbmfkjgpdnlcaiaoaeobjmdfnpnkpleh");
    if (browser == QLatin1String("Chrome") || browser == QLatin1String("Brave"))
        return chromeStore;
    if (browser == QLatin1String("Edge"))
        return QStringLiteral("https://microsoftedge.microsoft.com/addons/detail/vantel-web-protection/"
                              "fmkolnhbdpjcgkgiebdnbmcgahbpcgeo");
    if (browser == QLatin1String("Firefox"))
        return QStringLiteral("https://addons.mozilla.org/firefox/addon/vantel-web-protection/");
    return {};
}

QString addedToast(const QString &browser)
{
    if (browser == QLatin1String("Edge"))
        return QStringLiteral("Click \"Get\" on the page that opened.");
    return QStringLiteral("Click \"Add to %1\" on the page that opened.").arg(browser);
}

QStringList setupSteps(const QString &browser)
{
    if (browser == QLatin1String("Firefox"))
        return {QStringLiteral("In the Firefox tab that opened, click Load Temporary Add-on."),
                QStringLiteral("Paste into the file name box (the path is already copied) and click Open.")};
    const QString last = QStringLiteral(
        "Paste into the folder box at the top (the path is already copied) and click Select Folder.");
    if (browser == QLatin1String("Edge"))
        return {QStringLiteral("In the Edge tab that opened, turn on Developer mode in the left-hand menu."),
                QStringLiteral("Click Load unpacked."), last};
    // Any browser other than Firefox or Edge gets these steps with its name filled in, so Chrome
    // and Brave share them.
    return {
        QStringLiteral("In the %1 tab that opened, turn on Developer mode at the top right.").arg(browser),
        QStringLiteral("Click Load unpacked."), last};
}

QString setupNote(const QString &browser)
{
    if (browser == QLatin1String("Firefox"))
        return QStringLiteral(
            "Firefox removes add-ons loaded this way when it closes, until Vantel is in Firefox "
            "Add-ons. This page turns green once the extension connects.");
    return QStringLiteral("This page turns green once the extension connects. Vantel keeps this folder up to "
                          "date, so the extension keeps working after updates.");
}

QString profileName(const QString &key)
{
    // Raises only the first letter and leaves the rest as it is: "home" becomes "Home", "myPC"
    // becomes "MyPC".
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}

} // namespace vantel::internet
