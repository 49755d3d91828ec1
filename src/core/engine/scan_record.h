#pragma once
// A scan as the engine reports it, and one threat it found. QtCore only.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vantel {

// One finding of a scan.
class Threat
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static Threat fromJson(const QJsonObject &json);

    const QString &path() const { return m_path; }
    const QString &verdict() const { return m_verdict; }
    // "Unknown" when the engine names none.
    const QString &threatName() const { return m_threatName; }
    // None while the file is not in quarantine.
    const std::optional<QString> &quarantineId() const { return m_quarantineId; }
    // The engine's one-sentence explanation, when it gives one.
    const std::optional<QString> &explanation() const { return m_explanation; }

    bool operator==(const Threat &) const = default;

private:
    Threat() = default;

    QString m_path;
    QString m_verdict;
    QString m_threatName;
    std::optional<QString> m_quarantineId;
    std::optional<QString> m_explanation;
};

// One scan: made from the answers of starting a scan, of asking for one or all scans, and the status
// document's last scan.
class ScanRecord
{
public:
    // Raises json::TypeError when the map breaks the document's rules.
    static ScanRecord fromJson(const QJsonObject &json);

    const QString &id() const { return m_id; }
    // The scan kind the scan was started with.
    const QString &kind() const { return m_kind; }
    const QString &status() const { return m_status; }
    qint64 filesScanned() const { return m_filesScanned; }
    qint64 threatsFound() const { return m_threatsFound; }
    // Kept as the engine wrote them.
    const QString &startedAt() const { return m_startedAt; }
    const std::optional<QString> &finishedAt() const { return m_finishedAt; }
    const std::optional<QString> &currentFile() const { return m_currentFile; }
    const QList<Threat> &threats() const { return m_threats; }
    const std::optional<qint64> &percent() const { return m_percent; }
    const std::optional<qint64> &secondsLeft() const { return m_secondsLeft; }
    const std::optional<qint64> &usualSeconds() const { return m_usualSeconds; }

    bool running() const;

    bool operator==(const ScanRecord &) const = default;

private:
    ScanRecord() = default;

    QString m_id;
    QString m_kind;
    QString m_status;
    qint64 m_filesScanned = 0;
    qint64 m_threatsFound = 0;
    QString m_startedAt;
    std::optional<QString> m_finishedAt;
    std::optional<QString> m_currentFile;
    QList<Threat> m_threats;
    std::optional<qint64> m_percent;
    std::optional<qint64> m_secondsLeft;
    std::optional<qint64> m_usualSeconds;
};

} // namespace vantel
