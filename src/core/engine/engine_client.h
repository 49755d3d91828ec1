#pragma once

#include "core/engine/engine_documents.h"
#include "core/engine/engine_exception.h"
#include "core/engine/engine_status.h"
#include "core/engine/http_exchange.h"
#include "core/engine/json_value.h"
#include "core/engine/request_body.h"
#include "core/engine/scan_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vantel {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Loose lists out of engine answers: a value that is not a list gives an empty list; entries that are not maps
// are dropped.
QList<QJsonObject> mapsIn(const QJsonValue &value);

namespace detail {
// The list under "rules" of an exclusion answer; entries that are not maps are dropped. The value under
// "rules" must be a list or missing, else the call fails as not understood.
QList<QJsonObject> rulesOf(const QJsonObject &answer);

// An id, key or name as one path segment, percent-encoded. An empty, "." or ".." segment would address
// another path: it is refused as not understood before anything is sent.
QString pathSegment(const QString &value);
// Path plus query, each value encoded as a query component (a blank as "+").
QString withQuery(const QString &path, const QList<QPair<QString, QString>> &items);
QString withQuery(const QString &path, const QString &key, const QString &value);
} // namespace detail

// The rule that addVantelRule sends; port and program may be empty.
struct VantelRule
{
    QString name;
    QString direction;
    QString action;
    QString protocol;
    QString port;
    QString program;
};

// The interface's one link to the local engine.
class EngineClient : public QObject
{
    Q_OBJECT
public:
    // What the client hands to an observer for every attempt it sends (tests read the time-out from it).
    struct SentRequest
    {
        QByteArray verb;
        QUrl url;
        std::optional<QByteArray> body;
        Ms timeout;
    };

    // The most an answer may hold; a larger one is not read. Far above the largest real document (a recovery
    // search that lists tens of thousands of files).
    static constexpr qint64 kAnswerCap = 64LL * 1024 * 1024;

    // Who owns the far end of a loopback connection (our local port, its port): a user id, or none when it
    // cannot be told.
    using PeerOwnerLookup = std::function<std::optional<unsigned>(quint16 localPort, quint16 peerPort)>;

    explicit EngineClient(QUrl base = baseUri(), QObject *parent = nullptr);
    ~EngineClient() override;

    static QUrl baseUri();
    static QString dataDir();
    // Creates the data folder (mode 0700) when it is missing; returns its path.
    static QString ensureDataDir();

    QUrl base() const { return m_base; }

    // Liveness and start.
    QCoro::Task<bool> isRunning();
    static std::optional<QString> engineExecutable();
    static std::optional<QString> engineExecutable(const QString &programPath);
    QCoro::Task<bool> ensureRunning();
    QCoro::Task<bool> endStuckEngine();

    // Calls. Each is one request; "decoded" answers come back as they are (Null for an empty answer).

    // Engine and scans.
    QCoro::Task<QJsonObject> statusJson();
    QCoro::Task<EngineStatus> status();
    QCoro::Task<ScanRecord> startScan(QString kind, QStringList paths);
    // Fails with status 404 when the engine no longer knows the scan.
    QCoro::Task<ScanRecord> scan(QString id);
    QCoro::Task<QJsonValue> cancelScan(QString id);
    QCoro::Task<QList<ScanRecord>> history();
    QCoro::Task<QList<QJsonObject>> externalDrives();
    QCoro::Task<QJsonValue> ejectDrive(QString drive);

    // Threats, trusted files and quarantine.
    QCoro::Task<QList<QJsonObject>> threats();
    QCoro::Task<QList<QJsonObject>> threatHistory();
    QCoro::Task<qint64> clearThreatHistory();
    QCoro::Task<QJsonObject> handleThreat(QString id, QString action);
    QCoro::Task<QJsonObject> recheckThreats(QStringList ids);
    QCoro::Task<QList<QJsonObject>> trustedFiles();
    QCoro::Task<QJsonValue> untrust(QString id);
    QCoro::Task<QList<QuarantineItem>> quarantine();
    QCoro::Task<QJsonValue> restore(QString id);
    QCoro::Task<QJsonValue> deleteQuarantined(QString id);

    // Protection.
    QCoro::Task<QJsonValue> setRealtime(bool on);
    QCoro::Task<QJsonValue> setShield(bool on);
    QCoro::Task<QJsonValue> pause(std::optional<int> minutes);
    QCoro::Task<QJsonValue> resume();
    QCoro::Task<QJsonObject> update();
    QCoro::Task<QJsonObject> rollbackStatus();
    QCoro::Task<QJsonObject> restoreFiles();
    QCoro::Task<QJsonValue> dismissAlerts();
    QCoro::Task<QJsonValue> closeApp(QString name);

    // Guards, advisor, startup items and report.
    QCoro::Task<QJsonObject> guards();
    QCoro::Task<QJsonObject> guardDecide(QString guard, QString id, QString decision);
    QCoro::Task<qint64> clearGuards();
    QCoro::Task<QJsonObject> advisor();
    QCoro::Task<QJsonObject> fixAdvisor(QString key);
    QCoro::Task<QJsonObject> startupItems();
    QCoro::Task<QJsonValue> keepStartupItem(QString id);
    QCoro::Task<QJsonValue> removeStartupItem(QString id);
    QCoro::Task<QJsonObject> weeklyReport();

    // Junk, file finder, recycling and shredding.
    QCoro::Task<QJsonArray> speedJunk(QString mode);
    QCoro::Task<QJsonObject> speedJunkProgress();
    QCoro::Task<QJsonObject> cleanJunk(QStringList keys, QJsonObject parts);
    QCoro::Task<QJsonValue> cancelClean();
    QCoro::Task<QJsonObject> diskSearch(QString mode);
    QCoro::Task<QJsonObject> startDiskSearch(QString mode);
    QCoro::Task<QJsonObject> recycleFiles(QStringList paths);
    QCoro::Task<QJsonObject> shred(QStringList paths);

    // Programs.
    QCoro::Task<QJsonObject> programs();
    QCoro::Task<QJsonValue> uninstallProgram(QString id);
    QCoro::Task<QJsonObject> leftovers(QString id);
    QCoro::Task<QJsonObject> removeLeftovers(QString id, QStringList paths);
    QCoro::Task<QJsonValue> openRemovalTool(QString url);
    QCoro::Task<QJsonObject> removeBloatware(QStringList packages);

    // Health, speed, startup apps, drives and power.
    QCoro::Task<QJsonObject> speedHealth();
    QCoro::Task<QJsonObject> optimizeNow();
    QCoro::Task<QJsonValue> cancelOptimize();
    QCoro::Task<QJsonObject> quickBoost();
    QCoro::Task<QJsonValue> cancelBoost();
    QCoro::Task<QJsonObject> speedOverview();
    QCoro::Task<QJsonArray> startupApps();
    QCoro::Task<QJsonValue> setStartupApp(QJsonObject app, bool enabled);
    QCoro::Task<QJsonArray> drives();
    QCoro::Task<QJsonArray> unmountedDrives();
    QCoro::Task<QJsonValue> mountVolume(int disk, int partition);
    QCoro::Task<QJsonObject> powerPlans();
    QCoro::Task<QJsonValue> setPowerPlan(QString guid);

    // App updates.
    QCoro::Task<QJsonObject> appUpdates(bool refresh = false);
    QCoro::Task<QJsonValue> updateApp(QString id);

    // Recovery. Job names: "scan", "restore", "repair", "versions", "versions-restore".
    QCoro::Task<QList<QJsonObject>> recoveryDrives();
    QCoro::Task<QJsonObject> recoveryStatus(QString job);
    QCoro::Task<QJsonValue> cancelRecovery(QString job);
    QCoro::Task<QJsonObject> startRecoveryScan(QString drive, bool deep);
    QCoro::Task<QJsonObject> recoveryItems();
    // The ids are whole numbers as text; they go out as JSON integers.
    QCoro::Task<QJsonObject> restoreRecovered(QStringList ids, QString dest);
    QCoro::Task<QJsonObject> startEarlierVersions(QString folder);
    QCoro::Task<QJsonObject> earlierVersions();
    QCoro::Task<QJsonObject> restoreEarlierVersions(QStringList ids, QString dest);
    QCoro::Task<QJsonValue> enableEarlierVersions(QString drive);
    QCoro::Task<QJsonObject> startDriveCheck(QString drive);
    QCoro::Task<QJsonObject> checkUsbVirus(QString drive);
    QCoro::Task<QJsonObject> fixUsbVirus(QString drive);
    QCoro::Task<QJsonObject> repairFile(QString path);

    // Firewall, connections, Wi-Fi and DNS.
    QCoro::Task<QJsonObject> firewall();
    QCoro::Task<QJsonValue> setFirewallSetting(QString setting, bool on);
    QCoro::Task<QJsonValue> setFirewallApp(QString path, bool allow);
    QCoro::Task<QJsonValue> enableFirewall();
    QCoro::Task<QJsonArray> vantelFirewallRules();
    QCoro::Task<QJsonValue> setVantelFirewall(bool on);
    QCoro::Task<QJsonValue> createVantelFirewall();
    QCoro::Task<QJsonValue> deleteVantelFirewall();
    QCoro::Task<QJsonValue> addVantelRule(VantelRule rule);
    QCoro::Task<QJsonValue> setVantelRuleEnabled(QString name, bool on);
    QCoro::Task<QJsonValue> removeVantelRule(QString name);
    QCoro::Task<QList<NetworkApp>> connections();
    QCoro::Task<QJsonObject> wifi();
    QCoro::Task<QJsonObject> dnsStatus();
    QCoro::Task<QJsonObject> setDns(bool on);

    // Web protection, browser extension and password check.
    QCoro::Task<QList<QJsonObject>> webEvents();
    QCoro::Task<UrlVerdict> checkUrl(QString url);
    QCoro::Task<QJsonValue> allowSite(QString domain);
    QCoro::Task<QJsonObject> extensionSetup();
    QCoro::Task<QString> startExtensionSetup(QString browser);
    QCoro::Task<qint64> passwordTimesSeen(QString password);

    // Home network.
    QCoro::Task<QJsonObject> homeWifi();
    QCoro::Task<QJsonObject> homeNetworks();
    QCoro::Task<QJsonObject> homeDevices(std::optional<QString> network = std::nullopt);
    QCoro::Task<QJsonObject> homeScan();
    QCoro::Task<QJsonValue> approveHomeNetwork(QString id);
    QCoro::Task<QJsonValue> forgetHomeNetwork(QString id);

    // Privacy.
    QCoro::Task<QList<RemoteTool>> remoteTools();
    QCoro::Task<QJsonValue> endRemoteTool(qint64 pid);
    QCoro::Task<QList<DeviceUse>> deviceUse();
    QCoro::Task<QList<BrowserExtension>> browserExtensions();
    QCoro::Task<QJsonValue> openExtension(QString browser, QString id);
    QCoro::Task<QList<QJsonObject>> dataLeaks();
    QCoro::Task<QJsonObject> checkDataLeaks(QString email);
    QCoro::Task<QJsonValue> forgetDataLeaks(QString email);
    QCoro::Task<QJsonObject> checkMessage(QString text);
    QCoro::Task<QJsonObject> trust();

    // Settings, start at login, do-not-disturb, exclusions and permissions.
    QCoro::Task<QJsonObject> settings();
    QCoro::Task<QJsonObject> saveSettings(QJsonObject changes);
    QCoro::Task<bool> autostart();
    QCoro::Task<bool> setAutostart(bool enabled);
    QCoro::Task<QJsonObject> setDoNotDisturb(QString choice);
    QCoro::Task<QList<QJsonObject>> exclusions();
    QCoro::Task<QList<QJsonObject>> addExclusion(QString type, QString value,
                                                 QString scope = QStringLiteral("all"));
    QCoro::Task<QList<QJsonObject>> removeExclusion(QJsonObject rule);
    QCoro::Task<QList<QJsonObject>> permissions();
    QCoro::Task<QJsonValue> askPermission(QString key);

    // Test and tool hooks.
    void setRequestObserver(std::function<void(const SentRequest &)> observer) { m_observer = std::move(observer); }
    void setProgramPath(const QString &path) { m_programPath = path; }
    void setStartTiming(Ms limit, Ms spacing)
    {
        m_startLimit = limit;
        m_probeSpacing = spacing;
    }
    void setPeerOwnerLookup(PeerOwnerLookup lookup) { m_peerOwner = std::move(lookup); }
    bool hasCachedToken() const { return m_token.has_value(); }
    void dropCachedToken() { m_token.reset(); }

protected:
    struct Answer
    {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    // Makes the request of one attempt (called again for the retry).
    using Build = std::function<HttpExchange::Request()>;

    QCoro::Task<QJsonValue> send(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                 Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonValue> sendRaw(QByteArray method, QString path, std::optional<QByteArray> body,
                                    Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonObject> map(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                 Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonArray> list(QString path, Ms timeout = kDefaultTimeout);
    template <class Model, class Parse> static Model parsed(const QJsonValue &value, Parse parse)
    {
        if (!value.isObject())
            throw EngineException(engine_messages::notUnderstood);
        try {
            return parse(value.toObject());
        } catch (const json::TypeError &) {
            throw EngineException(engine_messages::notUnderstood);
        }
    }
    QString readToken();
    // checkPeer: the request carries the key, so it goes out only to a connection whose far end is ours.
    QCoro::Task<Answer> exchange(Build build, Ms timeout, bool retry, bool checkPeer = true);
    QCoro::Task<bool> startThroughLaunchd(QString executable);

    static constexpr Ms kDefaultTimeout = 15s;

private:
    PeerVerdict peerVerdict(quint16 localPort, quint16 peerPort) const;

    // Endpoint helpers: a body with its keys in a fixed order; a GET whose entries must all be maps.
    QCoro::Task<QJsonValue> sendBody(QByteArray method, QString path, RequestBody body, Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonObject> mapBody(QByteArray method, QString path, RequestBody body,
                                     Ms timeout = kDefaultTimeout);
    QCoro::Task<QList<QJsonObject>> listOfMaps(QString path, Ms timeout = kDefaultTimeout);
    template <class Model> static QList<Model> parsedList(const QJsonArray &entries)
    {
        QList<Model> out;
        out.reserve(entries.size());
        for (const QJsonValue &entry : entries)
            out.append(parsed<Model>(entry, &Model::fromJson));
        return out;
    }

    QUrl m_base;
    std::optional<QString> m_token;
    PeerOwnerLookup m_peerOwner;
    // Going away: calls in flight have been ended, new ones fail at once.
    bool m_closing = false;
    std::function<void(const SentRequest &)> m_observer;
    QString m_programPath;
    Ms m_startLimit = 15s;
    Ms m_probeSpacing = 250ms;
};

} // namespace vantel
