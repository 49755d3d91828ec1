#pragma once
// The texts of the Privacy page and its cards, as pure functions of the engine's answers and the time.

#include "core/engine/engine_documents.h"
#include "core/engine/engine_status.h"
#include "core/shield_role.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantel::privacy {

// A status line and the role of its dot.
struct Status
{
    QString text;
    ShieldRole role;
};

// Remote-access tools.
Status remoteStatus(const QList<RemoteTool> &tools, bool alarmOn);
QString remoteDetail(const RemoteTool &tool);

// Camera and microphone.
bool activeUse(const DeviceUse &use);
Status cameraStatus(const QList<DeviceUse> &uses, bool alertsOn);
// When a use started: "just now", "12 min ago", "today 9:05 AM", "3 days ago", "3/11/2026".
QString whenText(const std::optional<QDateTime> &time, const QDateTime &now);

// Browser extensions.
struct ExtensionCounts
{
    int total = 0;
    int risky = 0;
    int fullAccess = 0;
    int outside = 0;
};
ExtensionCounts extensionCounts(const QList<BrowserExtension> &extensions);
Status extensionsStatus(const QList<BrowserExtension> &extensions);
QString extensionDetail(const BrowserExtension &extension);

// Data leaks. Results: the answer maps with an address; entries without one are dropped.
QList<QJsonObject> leakResults(const QList<QJsonObject> &answers);
QList<QJsonObject> breachesOf(const QJsonObject &result);
int passwordsLeaked(const QJsonObject &result);
Status leakStatus(const QList<QJsonObject> &results);
QString resultLine(const QJsonObject &result, const QDateTime &now);
// How long ago an address was checked: "never", "just now", "5 min ago", "2 h ago", "1 day ago", "3 days ago".
QString checkedAgo(const QString &time, const QDateTime &now);
bool sensitive(const QString &label);
QString breachMeta(const QJsonObject &breach);
QString leakToast(int breaches);

// Scam shield.
struct Verdict
{
    QString heading;
    QString icon;
    ShieldRole role;
};
Verdict verdictOf(const QJsonObject &answer);
QStringList textsOf(const QJsonObject &answer, const QString &key);

// Shredder.
QString shredQuestion(int count);
struct ShredOutcome
{
    QString summary;
    int failed = 0;
    int refused = 0;
    QStringList leftAlone; // the paths failed or refused, where the engine named them
};
ShredOutcome shredOutcome(const QJsonObject &answer);

// Shared: a value as text ("" when missing).
QString textOf(const QJsonValue &value);

} // namespace vantel::privacy
