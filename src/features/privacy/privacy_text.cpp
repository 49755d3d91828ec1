/*
 * Turns the engine's JSON answers and lists into the short texts, counts and roles the privacy
 * cards show. Nothing here keeps state: the result depends on the arguments alone, and the current
 * time is passed in where an age is worded. JSON fields are mostly read through textOf, so a
 * missing or oddly typed field becomes empty text instead of an error. The leak functions build on
 * breachesOf, which fixes what counts as a breach for both the status line and the line of each
 * address.
 */
#include "features/privacy/privacy_text.h"

#include "core/format/format.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vantel::privacy {

// Strings, numbers and booleans become text; null, a missing key, an array or an object gives an
// empty string. Callers use that emptiness as their test for "nothing to show".
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers go through qint64 because QString::number on a double keeps six
        // significant digits: 1234567 would read "1.23457e+06". The 1e15 bound keeps the cast well
        // within the range of qint64; larger or fractional values take the double form.
        return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// ---- Remote access ----

Status remoteStatus(const QList<RemoteTool> &tools, bool alarmOn)
{
    if (!alarmOn)
        return {QStringLiteral("The alarm is off"), ShieldRole::Warning};
    // One tool in a session outranks those that merely run, so the whole list is searched for a
    // session before the running tools are named. The first match gives the name in the text.
    for (const RemoteTool &tool : tools)
        if (tool.inSession())
            return {tool.name() + QStringLiteral(" is in a session with someone right now"), ShieldRole::Danger};
    // A tool can be listed more than once, so names are collected without repeats in list order:
    // A, A, B gives "A, B running, no session".
    if (!tools.isEmpty()) {
        QStringList names;
        for (const RemoteTool &tool : tools)
            if (!names.contains(tool.name()))
                names << tool.name();
        return {names.join(QStringLiteral(", ")) + QStringLiteral(" running, no session"), ShieldRole::Warning};
    }
    return {QStringLiteral("Watching: no remote-control tools are running"), ShieldRole::Success};
}

QString remoteDetail(const RemoteTool &tool)
{
    if (tool.inSession())
        return QStringLiteral("Connected to ") + tool.peers().join(QStringLiteral(", "));
    return QStringLiteral("Running, nobody connected");
}

// ---- Camera and microphone ----

bool activeUse(const DeviceUse &use)
{
    // Needs a known start and no stop. An entry with neither time doesn't count as active.
    return use.started().has_value() && !use.stopped().has_value();
}

Status cameraStatus(const QList<DeviceUse> &uses, bool alertsOn)
{
    // Active uses are looked at before the alerts switch, so a camera in use is reported as Danger
    // even with alerts off. The switch only decides the text when nothing is active.
    QStringList active;
    for (const DeviceUse &use : uses)
        if (activeUse(use))
            active << use.app() + QStringLiteral(" (") + use.device() + QLatin1Char(')');
    if (!active.isEmpty())
        return {active.join(QStringLiteral(", ")) + QStringLiteral(" in use right now"), ShieldRole::Danger};
    if (alertsOn)
        return {QStringLiteral("Watching: nothing is using the camera or microphone"), ShieldRole::Success};
    return {QStringLiteral("Alerts are off"), ShieldRole::Warning};
}

QString whenText(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    // Both times are brought to local time because the "today" test below compares calendar dates,
    // which may differ between zones for the same instant.
    const QDateTime at = time->toLocalTime();
    const QDateTime here = now.toLocalTime();
    const qint64 seconds = at.secsTo(here);
    // A start slightly in the future gives a negative difference and also lands here, so clock
    // skew doesn't produce a negative age.
    if (seconds < 60)
        return QStringLiteral("just now");
    // Tested before the calendar date, so a use that began 30 minutes ago, just before midnight,
    // still reads "30 min ago". Division drops the rest: 725 s gives 12.
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    if (at.date() == here.date())
        return QStringLiteral("today ") + clock(at);
    // Full 24-hour periods, not calendar days: 2 days and 20 hours gives 2. From 7 on the date is
    // shown instead.
    const qint64 days = seconds / 86400;
    if (days >= 7)
        return QStringLiteral("%1/%2/%3").arg(at.date().day()).arg(at.date().month()).arg(at.date().year());
    // An earlier calendar day less than 24 hours ago still reads as a day ago.
    const qint64 shown = std::max<qint64>(days, 1);
    return QString::number(shown) + (shown == 1 ? QStringLiteral(" day ago") : QStringLiteral(" days ago"));
}

// ---- Extensions ----

ExtensionCounts extensionCounts(const QList<BrowserExtension> &extensions)
{
    ExtensionCounts counts;
    counts.total = int(extensions.size());
    // The three counters are independent, so one extension can raise all of them and their sum may
    // exceed the total.
    for (const BrowserExtension &e : extensions) {
        if (e.risk() == QLatin1String("high"))
            ++counts.risky;
        if (e.access() == QLatin1String("full"))
            ++counts.fullAccess;
        // Vantel's own extension may be installed from outside a store without being counted here.
        if (!e.fromStore() && !e.ownExtension())
            ++counts.outside;
    }
    return counts;
}

Status extensionsStatus(const QList<BrowserExtension> &extensions)
{
    // Must come before the summary below, which needs at least one browser name to read as a
    // sentence.
    if (extensions.isEmpty())
        return {QStringLiteral("No extensions found in Chrome, Edge or Brave"), ShieldRole::Success};
    const ExtensionCounts counts = extensionCounts(extensions);
    // Only the high-risk count decides the status; full access or an install from outside the
    // store doesn't change it by itself.
    if (counts.risky == 0) {
        QStringList browsers;
        for (const BrowserExtension &e : extensions)
            if (!browsers.contains(e.browser()))
                browsers << e.browser();
        // Sorted so the text doesn't depend on the order of the list: Edge, Chrome, Edge gives "3
        // extensions in Chrome and Edge: none look risky".
        std::sort(browsers.begin(), browsers.end());
        return {QString::number(counts.total) + QStringLiteral(" extensions in ") +
                    browsers.join(QStringLiteral(" and ")) + QStringLiteral(": none look risky"),
                ShieldRole::Success};
    }
    return {QString::number(counts.risky) +
                (counts.risky == 1 ? QStringLiteral(" extension needs") : QStringLiteral(" extensions need")) +
                QStringLiteral(" your attention"),
            ShieldRole::Danger};
}

QString extensionDetail(const BrowserExtension &e)
{
    QStringList parts;
    QStringList where{e.browser()};
    where << e.profile();
    parts << where.join(QStringLiteral(" · "));
    // The own extension is tested first, so it is labelled as Vantel's and never as "not from the
    // store".
    if (e.ownExtension())
        parts << QStringLiteral("Vantel");
    else if (!e.fromStore())
        parts << QStringLiteral("not from the store");
    if (!e.enabled())
        parts << QStringLiteral("turned off");
    // Only the first ability is named, which makes the order of the list matter. The check for an
    // empty list is required, since first() needs an element.
    if (!e.abilities().isEmpty())
        parts << QStringLiteral("can ") + e.abilities().first();
    return parts.join(QStringLiteral(" · "));
}

// ---- Data leaks ----

QList<QJsonObject> leakResults(const QList<QJsonObject> &answers)
{
    QList<QJsonObject> out;
    for (const QJsonObject &answer : answers)
        if (!textOf(answer.value(QStringLiteral("email"))).isEmpty())
            out << answer;
    return out;
}

QList<QJsonObject> breachesOf(const QJsonObject &result)
{
    QList<QJsonObject> out;
    // A missing key or a value that isn't an array yields an empty array, so the address counts as
    // having no breaches. Entries that aren't objects are skipped and not counted.
    for (const QJsonValue &entry : result.value(QStringLiteral("breaches")).toArray())
        if (entry.isObject())
            out << entry.toObject();
    return out;
}

int passwordsLeaked(const QJsonObject &result)
{
    const QJsonValue value = result.value(QStringLiteral("passwords_leaked"));
    // Only a JSON number is accepted; the string "3" gives 0. Negative numbers are raised to 0,
    // and toInt gives 0 for a fraction.
    return value.isDouble() ? std::max(0, value.toInt()) : 0;
}

Status leakStatus(const QList<QJsonObject> &results)
{
    if (results.isEmpty())
        return {QStringLiteral("Add an email address to start checking"), ShieldRole::Muted};
    // Counts addresses with at least one breach, not the breaches themselves. The wording follows
    // the total: one hit among three reads "1 of 3 addresses were found in breaches".
    int found = 0;
    for (const QJsonObject &r : results)
        if (!breachesOf(r).isEmpty())
            ++found;
    if (found == 0) {
        const QString what = results.size() == 1 ? textOf(results.first().value(QStringLiteral("email")))
                                                 : QString::number(results.size()) + QStringLiteral(" addresses");
        return {QStringLiteral("We currently check ") + what, ShieldRole::Success};
    }
    return {QString::number(found) + QStringLiteral(" of ") + QString::number(results.size()) +
                (results.size() == 1 ? QStringLiteral(" address was") : QStringLiteral(" addresses were")) +
                QStringLiteral(" found in breaches"),
            ShieldRole::Warning};
}

QString checkedAgo(const QString &time, const QDateTime &now)
{
    // Tries the form with milliseconds first, then the plain ISO form. Empty or unreadable text
    // ends as "never".
    QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(time, Qt::ISODate);
    if (time.isEmpty() || !at.isValid())
        return QStringLiteral("never");
    const qint64 seconds = at.toLocalTime().secsTo(now.toLocalTime());
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    // Days are tested before hours. 7500 s is 0 days, so it falls through to 7500 / 3600 and reads
    // "2 h ago"; 100000 s reads "1 day ago".
    const qint64 days = seconds / 86400;
    if (days >= 1)
        return QString::number(days) + (days == 1 ? QStringLiteral(" day ago") : QStringLiteral(" days ago"));
    return QString::number(seconds / 3600) + QStringLiteral(" h ago");
}

QString resultLine(const QJsonObject &result, const QDateTime &now)
{
    const int count = int(breachesOf(result).size());
    const QString checked = QStringLiteral(" · checked ") + checkedAgo(textOf(result.value(QStringLiteral("checked_at"))), now);
    if (count == 0)
        return QStringLiteral("No leaks found") + checked;
    QString line = QStringLiteral("Found in ") + QString::number(count) +
                   (count == 1 ? QStringLiteral(" breach") : QStringLiteral(" breaches"));
    // Added only when at least one password leaked. With 2 breaches, 1 password and a check 300 s
    // ago the line is "Found in 2 breaches, 1 with passwords · checked 5 min ago".
    const int passwords = passwordsLeaked(result);
    if (passwords >= 1)
        line += QStringLiteral(", ") + QString::number(passwords) + QStringLiteral(" with passwords");
    return line + checked;
}

bool sensitive(const QString &label)
{
    // Matches parts of words regardless of case, so "Bank account numbers" and "Passwords" both
    // count while "Email addresses" doesn't.
    const QString lower = label.toLower();
    for (const char *word : {"password", "credit", "bank", "card", "security question"})
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

QString breachMeta(const QJsonObject &breach)
{
    QStringList parts;
    // The year may come as a number or a string; textOf handles both. An absent part is left out
    // together with its separator.
    for (const char *key : {"year", "domain"}) {
        const QString value = textOf(breach.value(QLatin1String(key)));
        if (!value.isEmpty())
            parts << value;
    }
    return parts.join(QStringLiteral(" · "));
}

QString leakToast(int breaches)
{
    if (breaches == 0)
        return QStringLiteral("No leaks found. Vantel will keep checking every week.");
    return QStringLiteral("Found in ") + QString::number(breaches) +
           (breaches == 1 ? QStringLiteral(" breach") : QStringLiteral(" breaches")) +
           QStringLiteral(". See what leaked below.");
}

// ---- Scam shield ----

Verdict verdictOf(const QJsonObject &answer)
{
    // Heading, icon and role are chosen together, so they can't disagree. The card later turns the
    // role into the ink of the panel.
    const QString verdict = textOf(answer.value(QStringLiteral("verdict")));
    if (verdict == QLatin1String("scam"))
        return {QStringLiteral("This is a scam"), QStringLiteral("dangerous"), ShieldRole::Danger};
    if (verdict == QLatin1String("suspicious"))
        return {QStringLiteral("This looks suspicious"), QStringLiteral("warning"), ShieldRole::Warning};
    return {QStringLiteral("No warning signs found"), QStringLiteral("verified_user"), ShieldRole::Success};
}

QStringList textsOf(const QJsonObject &answer, const QString &key)
{
    QStringList out;
    for (const QJsonValue &entry : answer.value(key).toArray()) {
        // Entries pass through textOf, so a phone number sent as a JSON number is still shown,
        // while objects and empty strings are dropped.
        const QString text = textOf(entry);
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// ---- Shredder ----

QString shredQuestion(int count)
{
    return QStringLiteral("Shred ") + QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
           QLatin1Char('?');
}

ShredOutcome shredOutcome(const QJsonObject &answer)
{
    ShredOutcome out;
    const QJsonArray failed = answer.value(QStringLiteral("failed")).toArray();
    const QJsonArray refused = answer.value(QStringLiteral("refused")).toArray();
    // The counts include every entry, even one without a readable path, so leftAlone can be
    // shorter than failed plus refused.
    out.failed = int(failed.size());
    out.refused = int(refused.size());
    for (const QJsonArray &list : {failed, refused})
        for (const QJsonValue &entry : list) {
            // An entry may be an object with a "path" or the bare path itself. Failed paths come
            // before refused ones in the list.
            const QString path = entry.isObject() ? textOf(entry.toObject().value(QStringLiteral("path"))) : textOf(entry);
            if (!path.isEmpty())
                out.leftAlone << path;
        }
    QString shredded = textOf(answer.value(QStringLiteral("shredded")));
    if (shredded.isEmpty())
        shredded = QStringLiteral("0");
    // With 5 shredded, 2 failed and none refused the result is "5 files shredded, 2 in use and
    // left alone."
    out.summary = shredded + QStringLiteral(" files shredded");
    if (out.failed >= 1)
        out.summary += QStringLiteral(", ") + QString::number(out.failed) + QStringLiteral(" in use and left alone");
    if (out.refused >= 1)
        out.summary += QStringLiteral(", ") + QString::number(out.refused) +
                       QStringLiteral(" protected macOS or Vantel items refused");
    out.summary += QLatin1Char('.');
    return out;
}

} // namespace vantel::privacy
