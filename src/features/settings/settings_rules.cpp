/*
 * Turns stored settings, a do-not-disturb state and exclusion rules into the values, labels and
 * sentences to show, and a picked time back into stored text. Loosely typed JSON goes through
 * textOf, which yields an empty string for anything it can't read, so callers need only a fallback
 * branch. The do-not-disturb functions share isOn and localUntil and take the current time as an
 * argument. Nothing is kept between calls except two compiled patterns, and an unrecognised value
 * ends in a default or is passed through.
 */
#include "features/settings/settings_rules.h"

#include "core/format/format.h"

#include <QRegularExpression>

#include <cmath>

namespace vantel::settings {

namespace {
QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The integer route avoids the exponent form: 1500000 gives "1500000", while
        // QString::number on the double would give "1.5e+06". A fraction such as 2.5 stays "2.5".
        return d == std::floor(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A missing key, null, an array or an object ends here as an empty string.
    return {};
}

// The end time in local time, so that dndText can print its clock and compare its day directly.
// Missing and unreadable times both come back as nullopt.
std::optional<QDateTime> localUntil(const QJsonObject &dnd)
{
    const QString text = textOf(dnd, QStringLiteral("until"));
    if (text.isEmpty())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

bool isOn(const std::optional<QJsonObject> &dnd)
{
    // Strict on purpose of type: the number 1 or the text "true" doesn't count as on. A true
    // result also means the optional holds an object, which dndChoice and dndText rely on when
    // they dereference it.
    return dnd && dnd->value(QStringLiteral("on")) == QJsonValue(true);
}
} // namespace

bool switchOn(const QJsonObject &settings, const QString &key)
{
    return settings.value(key) == QJsonValue(true);
}

bool dockPetOn(const QJsonObject &settings)
{
    const QJsonValue value = settings.value(QStringLiteral("taskbar_pet"));
    // A missing key gives an undefined value, which is not a string, so the answer is on by
    // default.
    return !(value.isString() && value.toString() == QLatin1String("off"));
}

int wholeNumber(const QJsonObject &settings, const QString &key, int fallback)
{
    const QJsonValue value = settings.value(key);
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // The 1e9 bound keeps the cast below inside the range of a 32-bit int, about 2.1e9. So 24.0
    // gives 24, while 2.5 and 3e9 give the fallback.
    if (d != std::floor(d) || std::abs(d) > 1e9)
        return fallback;
    return int(d);
}

QString alertLevel(const QJsonObject &settings)
{
    const QString level = textOf(settings, QStringLiteral("alert_level"));
    if (level == QLatin1String("warnings") || level == QLatin1String("critical"))
        return level;
    return QStringLiteral("all");
}

// Reads the raw level rather than alertLevel, but ends in the same place: an unknown level gets
// the text for "all".
QString alertSubtitle(const QJsonObject &settings)
{
    const QString level = textOf(settings, QStringLiteral("alert_level"));
    if (level == QLatin1String("critical"))
        return QStringLiteral("Only threats and attacks pop up. New devices, finished scans and the like are still "
                              "listed here in the app.");
    if (level == QLatin1String("warnings"))
        return QStringLiteral("Threats, attacks and warnings such as a new device or your camera turning on. "
                              "Finished scans and reports are still listed here in the app.");
    return QStringLiteral("Threats, attacks, warnings and news such as finished scans and weekly reports.");
}

QString scheduledTime(const QJsonObject &settings)
{
    return textOf(settings, QStringLiteral("scheduled_scan_time"));
}

QString scheduledSubtitle(const QJsonObject &settings)
{
    const QString value = scheduledTime(settings);
    if (value.isEmpty())
        return QStringLiteral("Off");
    return QStringLiteral("Every day at ") + clockOf(value) + QStringLiteral(". Postponed while you play or present.");
}

// Accepts one or two-part looseness only in spaces and leading zeros: "7:05" and " 07 : 05 " both
// give 07:05. "24:00", "07:05:00" and an empty text fail a check and give 13:00.
QTime pickerStart(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char(':'));
    if (parts.size() == 2) {
        // Digits are checked before toInt because toInt also takes a sign, so "+7" would otherwise
        // pass as 7.
        static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]+\\s*$"));
        if (digits.match(parts.at(0)).hasMatch() && digits.match(parts.at(1)).hasMatch()) {
            const int hour = parts.at(0).trimmed().toInt();
            const int minute = parts.at(1).trimmed().toInt();
            if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
                return QTime(hour, minute);
        }
    }
    return QTime(13, 0);
}

// Pads both parts to two digits, so 7:05 becomes "07:05", a form that pickerStart reads back to
// the same time.
QString storedTime(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString dndChoice(const std::optional<QJsonObject> &dnd, const QDateTime &now)
{
    if (!isOn(dnd))
        return QStringLiteral("off");
    // Checked before the end time, so "always" wins when the object holds both.
    if (dnd->value(QStringLiteral("always")) == QJsonValue(true))
        return QStringLiteral("always");
    const std::optional<QDateTime> until = localUntil(*dnd);
    if (!until)
        return QStringLiteral("1h");
    const qint64 ahead = now.msecsTo(*until);
    // The limit is 61 minutes, which leaves a minute of slack around a one-hour choice: 60 minutes
    // ahead gives "1h", 62 gives "tomorrow". An end time already past gives a negative distance
    // and so "1h" too.
    return ahead <= qint64(61) * 60 * 1000 ? QStringLiteral("1h") : QStringLiteral("tomorrow");
}

QString dndText(const std::optional<QJsonObject> &dnd, const QDateTime &now)
{
    if (!isOn(dnd))
        return QStringLiteral("Silences notifications. Emergencies like ransomware still get through.");
    if (dnd->value(QStringLiteral("always")) == QJsonValue(true))
        return QStringLiteral("On until you turn it off. Emergencies still get through.");
    const std::optional<QDateTime> until = localUntil(*dnd);
    // With no readable end time the sentence leaves the time out, while dndChoice falls back to
    // "1h" for the same state.
    if (!until)
        return QStringLiteral("On. Emergencies still get through.");
    const QString tomorrow = until->date().day() != now.toLocalTime().date().day() ? QStringLiteral(" tomorrow") : QString();
    return QStringLiteral("On until ") + clock(*until) + tomorrow + QStringLiteral(". Emergencies still get through.");
}

QString dndToast(const QString &choice)
{
    if (choice == QLatin1String("off"))
        return QStringLiteral("Do not disturb is off. You'll see notifications again.");
    return QStringLiteral("Do not disturb is on. Vantel keeps protecting you quietly.");
}

QList<QPair<QVariant, QString>> updatePills()
{
    return {{1, QStringLiteral("Hourly")},
            {4, QStringLiteral("Every 4 hours")},
            {24, QStringLiteral("Daily")},
            {0, QStringLiteral("Never")}};
}

QList<QPair<QVariant, QString>> sensitivityPills()
{
    // The scale runs downwards: the lower the number, the stricter the choice.
    return {{80, QStringLiteral("Relaxed")}, {60, QStringLiteral("Balanced")}, {40, QStringLiteral("Strict")}};
}

QList<QPair<QVariant, QString>> alertPills()
{
    // These values are the three that alertLevel can return, so a stored level has a matching
    // pill. Keep both in step.
    return {{QStringLiteral("all"), QStringLiteral("Everything")},
            {QStringLiteral("warnings"), QStringLiteral("Warnings and critical")},
            {QStringLiteral("critical"), QStringLiteral("Critical only")}};
}

QList<QPair<QVariant, QString>> dndPills()
{
    // These values are the four that dndChoice can return; a new answer there needs a pill here.
    return {{QStringLiteral("off"), QStringLiteral("Off")},
            {QStringLiteral("1h"), QStringLiteral("For 1 hour")},
            {QStringLiteral("tomorrow"), QStringLiteral("Until tomorrow")},
            {QStringLiteral("always"), QStringLiteral("Until I turn it off")}};
}

QString scopeLabel(const QString &scope)
{
    if (scope == QLatin1String("scan"))
        return QStringLiteral("In scans only");
    if (scope == QLatin1String("realtime"))
        return QStringLiteral("In real-time protection only");
    // Also the answer for an empty or unknown scope, so a rule stored without one is shown as
    // applying everywhere.
    return QStringLiteral("In scans and real-time protection");
}

QString scopeSubtitle(const QString &scope, const QString &kind)
{
    if (scope == QLatin1String("scan"))
        return QStringLiteral("Real-time protection still checks it.");
    if (scope == QLatin1String("realtime"))
        return kind == QLatin1String("process")
                   ? QStringLiteral("Not checked when it starts, and its activity isn't watched. Scans still check it.")
                   : QStringLiteral("Not checked as it changes. Scans still check it.");
    return QStringLiteral("Recommended. Never scanned or reported.");
}

QString excludedToast(const QString &scope)
{
    // The label is lowercased to continue the sentence: "scan" gives "Excluded. Vantel won't warn
    // about it in scans only."
    return QStringLiteral("Excluded. Vantel won't warn about it ") + scopeLabel(scope).toLower() + QLatin1Char('.');
}

QString ruleType(const QString &kind)
{
    // File and folder become one type, so the difference is gone from the rule itself. That is why
    // exclusionRow needs isFolder passed in.
    if (kind == QLatin1String("file") || kind == QLatin1String("folder"))
        return QStringLiteral("path");
    return kind;
}

AskText askTextFor(const QString &kind)
{
    if (kind == QLatin1String("extension"))
        return {QStringLiteral("Exclude a file type"), QStringLiteral(".iso"),
                QStringLiteral("Files ending in this are never scanned or reported.")};
    if (kind == QLatin1String("threat"))
        return {QStringLiteral("Exclude a detection"), QStringLiteral("PUP.Optional.*"),
                QStringLiteral("Vantel stops reporting anything detected by this name. Use * for any text. The name "
                               "is shown as \"Detected as\" in a threat's details.")};
    // Any kind not matched above is asked for as a path.
    return {QStringLiteral("Exclude a path"), QStringLiteral("/Users/me/Projects/*"),
            QStringLiteral("A file, a folder, or a pattern with * and ?.")};
}

QString shortName(const QString &value)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList pieces = value.split(separators, Qt::SkipEmptyParts);
    // "/Users/me/Projects/" gives "Projects", because the empty piece after the last slash is
    // skipped. "/" alone has no pieces and is returned unchanged.
    return pieces.isEmpty() ? value : pieces.last();
}

// The rule's type decides first, and only then isFolder and the "*" test, so an existing folder
// with a "*" in its name is still shown as a folder. A path rule for "/Users/me/a.iso" with scope
// "scan" gets the title "a.iso" and the subtitle "File · In scans only", with the full path on a
// second line.
ExclusionRow exclusionRow(const QJsonObject &rule, bool isFolder)
{
    const QString value = textOf(rule, QStringLiteral("value"));
    const QString type = textOf(rule, QStringLiteral("type"));
    ExclusionRow row;
    if (type == QLatin1String("extension")) {
        row = {QStringLiteral("description"), value, QStringLiteral("File type"), {}};
    } else if (type == QLatin1String("process")) {
        row = {QStringLiteral("apps"), shortName(value), QStringLiteral("Program"), {}};
    } else if (type == QLatin1String("threat")) {
        row = {QStringLiteral("bug_report"), value, QStringLiteral("Detection"), {}};
    } else if (isFolder) {
        row = {QStringLiteral("folder"), shortName(value), QStringLiteral("Folder"), {}};
    } else if (value.contains(QLatin1Char('*'))) {
        row = {QStringLiteral("insert_drive_file"), shortName(value), QStringLiteral("Pattern"), {}};
    } else {
        row = {QStringLiteral("insert_drive_file"), shortName(value), QStringLiteral("File"), {}};
    }
    // Filled in after the branches because it starts with the kind label they chose.
    row.subtitle = row.kindLabel + QStringLiteral(" · ") + scopeLabel(textOf(rule, QStringLiteral("scope")));
    // Path and process titles are shortened, so two rules can share a title; the full value tells
    // them apart. Extension and threat titles already show the whole value.
    if (type == QLatin1String("path") || type == QLatin1String("process"))
        row.subtitle += QLatin1Char('\n') + value;
    return row;
}

} // namespace vantel::settings
