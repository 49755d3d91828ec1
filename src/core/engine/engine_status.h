#pragma once
// The engine's status document (GET "/status") and its parts. QtCore only.

#include "core/engine/scan_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantel {

// Web protection as the status document reports it.
class WebStatus
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static WebStatus fromJson(const QJsonObject &json);

    bool enabled() const { return m_enabled; }
    qint64 domains() const { return m_domains; }
    qint64 urls() const { return m_urls; }
    qint64 badIps() const { return m_badIps; }
    qint64 blockedToday() const { return m_blockedToday; }
    // When the browser extension last reported itself, as the engine wrote it.
    const std::optional<QString> &extensionSeen() const { return m_extensionSeen; }

    // The browser extension reported itself less than 72 hours before now (a time ahead of now counts too).
    bool extensionActive(const QDateTime &now = QDateTime::currentDateTime()) const;

    bool operator==(const WebStatus &) const = default;

private:
    friend class EngineStatus;
    WebStatus() = default;

    bool m_enabled = false;
    qint64 m_domains = 0;
    qint64 m_urls = 0;
    qint64 m_badIps = 0;
    qint64 m_blockedToday = 0;
    std::optional<QString> m_extensionSeen;
};

// A remote-access program the engine sees running.
class RemoteTool
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static RemoteTool fromJson(const QJsonObject &json);

    qint64 pid() const { return m_pid; }
    const QString &name() const { return m_name; }
    // The remote parties connected to it.
    const QStringList &peers() const { return m_peers; }

    bool inSession() const { return !m_peers.isEmpty(); }

    bool operator==(const RemoteTool &) const = default;

private:
    RemoteTool() = default;

    qint64 m_pid = 0;
    QString m_name;
    QStringList m_peers;
};

// The parsed status document.
class EngineStatus
{
public:
    // Raises json::TypeError when the document breaks its rules.
    static EngineStatus fromJson(const QJsonObject &json);

    const QString &version() const { return m_version; }
    qint64 signatures() const { return m_signatures; }
    qint64 yaraRules() const { return m_yaraRules; }
    bool realtimeRunning() const { return m_realtimeRunning; }
    const QStringList &realtimePaths() const { return m_realtimePaths; }
    bool usbAutoscan() const { return m_usbAutoscan; }
    bool shieldRunning() const { return m_shieldRunning; }
    const QStringList &shieldFolders() const { return m_shieldFolders; }
    const QList<QJsonObject> &shieldAlerts() const { return m_shieldAlerts; }
    // Kept as the engine wrote it.
    const std::optional<QString> &nextScan() const { return m_nextScan; }
    const WebStatus &web() const { return m_web; }
    bool paused() const { return m_paused; }
    const std::optional<QDateTime> &pausedUntil() const { return m_pausedUntil; }
    const QList<RemoteTool> &remoteTools() const { return m_remoteTools; }
    qint64 rollbackFiles() const { return m_rollbackFiles; }
    qint64 homeDevices() const { return m_homeDevices; }
    qint64 homeIssues() const { return m_homeIssues; }
    const std::optional<QString> &homeAsk() const { return m_homeAsk; }
    qint64 rollbackBytes() const { return m_rollbackBytes; }
    bool rollbackRunning() const { return m_rollbackRunning; }
    const std::optional<QDateTime> &lastAttack() const { return m_lastAttack; }
    qint64 quarantineCount() const { return m_quarantineCount; }
    // The do-not-disturb object ("on", "always", "until"), taken whole; empty when missing.
    const QJsonObject &dnd() const { return m_dnd; }
    qint64 threatsOpen() const { return m_threatsOpen; }
    // The ids of the scans that run now, as text.
    const QStringList &runningScans() const { return m_runningScans; }
    // Kept as the engine wrote it.
    const std::optional<QString> &lastUpdate() const { return m_lastUpdate; }
    // None when the engine does not say; the protection-state rule then decides.
    const std::optional<bool> &databaseStale() const { return m_databaseStale; }
    const std::optional<ScanRecord> &lastScan() const { return m_lastScan; }
    // Credential-guard and attack-blocker prompts waiting for an answer, together.
    qint64 guardsWaiting() const { return m_guardsWaiting; }

    // A remote-access program has somebody connected.
    bool remoteSession() const;

    bool operator==(const EngineStatus &) const = default;

private:
    EngineStatus() = default;

    QString m_version;
    qint64 m_signatures = 0;
    qint64 m_yaraRules = 0;
    bool m_realtimeRunning = false;
    QStringList m_realtimePaths;
    bool m_usbAutoscan = false;
    bool m_shieldRunning = false;
    QStringList m_shieldFolders;
    QList<QJsonObject> m_shieldAlerts;
    std::optional<QString> m_nextScan;
    WebStatus m_web;
    bool m_paused = false;
    std::optional<QDateTime> m_pausedUntil;
    QList<RemoteTool> m_remoteTools;
    qint64 m_rollbackFiles = 0;
    qint64 m_homeDevices = 0;
    qint64 m_homeIssues = 0;
    std::optional<QString> m_homeAsk;
    qint64 m_rollbackBytes = 0;
    bool m_rollbackRunning = false;
    std::optional<QDateTime> m_lastAttack;
    qint64 m_quarantineCount = 0;
    QJsonObject m_dnd;
    qint64 m_threatsOpen = 0;
    QStringList m_runningScans;
    std::optional<QString> m_lastUpdate;
    std::optional<bool> m_databaseStale;
    std::optional<ScanRecord> m_lastScan;
    qint64 m_guardsWaiting = 0;
};

} // namespace vantel
