#pragma once
// What the Settings page shows for a settings document, a do-not-disturb state and an exclusion rule: pure
// functions, so the texts and choices can be checked without a window.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace vantel::settings {

// A switch row is on exactly when the document holds true under its key.
bool switchOn(const QJsonObject &settings, const QString &key);
// "Mongoose on the Dock": on unless the value is the text "off".
bool dockPetOn(const QJsonObject &settings);

// A whole number under the key (a number with a fraction part, a text or a missing key give the fallback).
int wholeNumber(const QJsonObject &settings, const QString &key, int fallback);
// "all", "warnings" or "critical"; anything else reads as "all".
QString alertLevel(const QJsonObject &settings);
QString alertSubtitle(const QJsonObject &settings);

// The daily quick scan: its stored time text ("" when off), the row's subtitle, and where the picker starts.
QString scheduledTime(const QJsonObject &settings);
QString scheduledSubtitle(const QJsonObject &settings);
QTime pickerStart(const QString &stored);
QString storedTime(const QTime &time);

// Do not disturb, for the engine's {"on", "always", "until"} object (none: never read).
QString dndChoice(const std::optional<QJsonObject> &dnd, const QDateTime &now);
QString dndText(const std::optional<QJsonObject> &dnd, const QDateTime &now);
QString dndToast(const QString &choice);

// The pills of the choice rows, value and label in order.
QList<QPair<QVariant, QString>> updatePills();
QList<QPair<QVariant, QString>> sensitivityPills();
QList<QPair<QVariant, QString>> alertPills();
QList<QPair<QVariant, QString>> dndPills();

// Exclusions.
QString scopeLabel(const QString &scope);
QString scopeSubtitle(const QString &scope, const QString &kind);
QString excludedToast(const QString &scope);
// The type an added rule is sent with: "path" for a chosen file or folder, the kind itself otherwise.
QString ruleType(const QString &kind);

struct AskText
{
    QString title;
    QString hint;
    QString help;
};
AskText askTextFor(const QString &kind);

struct ExclusionRow
{
    QString icon;
    QString title;
    QString kindLabel;
    QString subtitle;
};
// The last non-empty piece of a value split at "/" and "\"; the value itself when there is none.
QString shortName(const QString &value);
// isFolder: whether the value names a folder that exists (looked up once when the list arrives).
ExclusionRow exclusionRow(const QJsonObject &rule, bool isFolder);

} // namespace vantel::settings
