#pragma once
// The texts and small rules of the internet security page that depend on nothing but their input: digit
// grouping, link verdicts, blocked sites by host, rule summaries, the checks of a new firewall rule, and the
// browser tables of the extension set-up.

#include "kit/page/card_kit.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantel::internet {


// How a link verdict is shown.
struct VerdictLook
{
    QString label;
    cards::Ink ink;
    QString icon;
};
VerdictLook verdictLook(const QString &verdict);
// "{label}  ·  {host}".
QString verdictLine(const QString &verdict, const QString &host);

// The question before a site is trusted ("Cancel" / "Trust site").
QString trustTitle();
QString trustText(const QString &host);
// The question before the own firewall group is removed ("Cancel" / "Remove").
QString removeFirewallTitle();
QString removeFirewallText();

// The status line of the web protection panel.
QString webLine(bool enabled, qint64 domains, qint64 urls, qint64 blockedToday);

// Blocked sites grouped by host, in the order each host first occurs.
struct BlockedGroup
{
    QString host;
    QJsonObject first;
    int count = 0;
};
QList<BlockedGroup> groupBlocked(const QList<QJsonObject> &events);
// "{host}" or "{host}  ×{count}".
QString blockedLine(const BlockedGroup &group);

// The summary line of a firewall rule: "Outgoing · game.exe · port 443/UDP".
QString ruleSummary(const QJsonObject &rule);

// A new rule as the add-rule dialog hands it on.
struct NewRule
{
    QString name;
    QString direction = QStringLiteral("Outbound");
    QString action = QStringLiteral("Block");
    QString protocol = QStringLiteral("Any");
    QString port;
    QString program;
};
// Checks the dialog's fields (name and port trimmed, program through cleanPath) and gives the rule to add, or
// the first problem. exists tells whether a program path names an existing file.
struct RuleCheck
{
    std::optional<NewRule> rule;
    QString error;
};
RuleCheck checkRule(const NewRule &typed, const std::function<bool(const QString &)> &exists);

// The network monitor's line under its header.
QString connectionsLine(int botnetApps, bool hasBotnetList);

// The Wi-Fi panel's texts: the title (semi-bold) and the line, or only a line.
struct WifiTexts
{
    QString title;
    QString line;
    cards::Ink ink = cards::Ink::Neutral;
};
WifiTexts wifiTexts(const std::optional<QJsonObject> &wifi);

// The browser extension set-up.
QStringList supportedBrowsers();
// Our own table of store pages; empty for a browser without one.
QString storePage(const QString &browser);
QString addedToast(const QString &browser);
QStringList setupSteps(const QString &browser);
QString setupNote(const QString &browser);

// A network profile's name as its chip shows it: the first letter in upper case.
QString profileName(const QString &key);

} // namespace vantel::internet
