#pragma once
// Engine answers the interface reads as typed values, apart from the status document and scans. QtCore only.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantel {

// One entry of the quarantine list.
class QuarantineItem
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static QuarantineItem fromJson(const QJsonObject &json);

    const QString &id() const { return m_id; }
    const QString &originalPath() const { return m_originalPath; }
    const QString &threatName() const { return m_threatName; }
    // Kept as the engine wrote it.
    const QString &quarantinedAt() const { return m_quarantinedAt; }

    bool operator==(const QuarantineItem &) const = default;

private:
    QuarantineItem() = default;

    QString m_id;
    QString m_originalPath;
    QString m_threatName;
    QString m_quarantinedAt;
};

// An app with open network connections.
class NetworkApp
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static NetworkApp fromJson(const QJsonObject &json);

    const QString &name() const { return m_name; }
    qint64 connections() const { return m_connections; }
    // The remote parties the app is connected to.
    const QStringList &remotes() const { return m_remotes; }
    // Those remote parties that are known botnet servers.
    const QStringList &malicious() const { return m_malicious; }

    bool operator==(const NetworkApp &) const = default;

private:
    NetworkApp() = default;

    QString m_name;
    qint64 m_connections = 0;
    QStringList m_remotes;
    QStringList m_malicious;
};

// The verdict of a link check.
class UrlVerdict
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static UrlVerdict fromJson(const QJsonObject &json);

    const QString &host() const { return m_host; }
    const QString &verdict() const { return m_verdict; }
    const QString &reason() const { return m_reason; }

    bool operator==(const UrlVerdict &) const = default;

private:
    UrlVerdict() = default;

    QString m_host;
    QString m_verdict;
    QString m_reason;
};

// One use of the camera or the microphone.
class DeviceUse
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static DeviceUse fromJson(const QJsonObject &json);

    // "camera" for the camera.
    const QString &device() const { return m_device; }
    const QString &app() const { return m_app; }
    const std::optional<QDateTime> &started() const { return m_started; }
    // None while the use goes on.
    const std::optional<QDateTime> &stopped() const { return m_stopped; }

    bool operator==(const DeviceUse &) const = default;

private:
    DeviceUse() = default;

    QString m_device;
    QString m_app;
    std::optional<QDateTime> m_started;
    std::optional<QDateTime> m_stopped;
};

// A browser extension installed in one browser profile.
class BrowserExtension
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static BrowserExtension fromJson(const QJsonObject &json);

    const QString &browser() const { return m_browser; }
    const QString &profile() const { return m_profile; }
    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    bool enabled() const { return m_enabled; }
    bool fromStore() const { return m_fromStore; }
    const QStringList &abilities() const { return m_abilities; }
    const QString &access() const { return m_access; }
    const QString &risk() const { return m_risk; }
    // The entry is this product's own browser extension.
    bool ownExtension() const { return m_ownExtension; }

    bool operator==(const BrowserExtension &) const = default;

private:
    BrowserExtension() = default;

    QString m_browser;
    QString m_profile;
    QString m_id;
    QString m_name;
    bool m_enabled = true;
    bool m_fromStore = false;
    QStringList m_abilities;
    QString m_access;
    QString m_risk;
    bool m_ownExtension = false;
};

} // namespace vantel
