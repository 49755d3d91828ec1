#pragma once

#include "core/engine/engine_client.h"
#include "core/engine/scan_record.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace vantel {

// Follows one engine scan at a time for the whole window: starts scans, asks the engine once a second how the
// followed scan is going, picks up a scan started elsewhere, asks the engine to stop, and forgets a finished scan.
class ScanController : public QObject
{
    Q_OBJECT
public:
    explicit ScanController(EngineClient *client, QObject *parent = nullptr);
    ~ScanController() override;

    EngineClient *client() const { return m_client; }
    const std::optional<ScanRecord> &record() const { return m_record; }
    const std::optional<QString> &error() const { return m_error; }
    bool cancelling() const { return m_cancelling; }
    bool running() const;
    bool polling() const { return m_timer.isActive(); }

    // Starts a scan and follows it. While a scan runs, nothing new is started: the one that runs stays followed.
    QCoro::Task<> start(QString kind, QStringList paths = {});
    // Follows the first of the engine's running scans when nothing runs here.
    QCoro::Task<> adopt(QStringList ids);
    QCoro::Task<> cancel();
    void clear();
    void dispose();

    void setPollInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

    static QString restartedMessage();

signals:
    void changed();

private:
    void follow();
    QCoro::Task<> tick();

    QPointer<EngineClient> m_client;
    std::optional<ScanRecord> m_record;
    std::optional<QString> m_error;
    bool m_cancelling = false;
    QTimer m_timer;
    int m_failures = 0;
    bool m_polling = false;
    bool m_adopting = false;
};

} // namespace vantel
