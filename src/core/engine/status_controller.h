#pragma once

#include "core/engine/engine_client.h"
#include "core/engine/engine_status.h"
#include "core/engine/protection_state.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace vantel {

// The listenable holder of the engine's status: it makes sure the engine runs, polls the status document,
// keeps the last document or the last error, starts the engine again when it is down, and watches the engine's
// liveness while booting or failing. changed() fires at the start of boot and whenever a refresh accepts a new
// document or records an error.
class StatusController : public QObject
{
    Q_OBJECT
public:
    // The client is not owned; it must outlive the controller.
    explicit StatusController(EngineClient *client, QObject *parent = nullptr);
    ~StatusController() override;

    EngineClient *client() const { return m_client; }
    const std::optional<EngineStatus> &status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    bool booting() const { return m_booting; }
    // Liveness probes missed in a row while booting or failing; starts again at 0 after 18.
    int missedProbes() const { return m_misses; }
    // Checking while there is neither a document nor an error; else the state of the document (off on error).
    ProtectionState state() const;

    // Starts the watchdog, makes sure the engine runs, fetches the first status, then polls.
    QCoro::Task<> boot();
    // One status request. Engine failures become error(); other failures pass on.
    QCoro::Task<> refresh();
    // The watchdog tick: probes the engine while booting or showing an error.
    QCoro::Task<> lookForLife();

    // Tuning, for tests. Set before boot.
    void setIntervals(Ms poll, Ms watchdog, Ms restartSpacing);
    // A monotonic clock for the spacing of restarts.
    void setClock(std::function<Ms()> clock) { m_clock = std::move(clock); }
    // How the engine is started (at boot and after a failure that says it is down).
    void setEngineStarter(std::function<QCoro::Task<bool>()> starter) { m_starter = std::move(starter); }
    // Where the status document comes from.
    void setStatusSource(std::function<QCoro::Task<QJsonObject>()> source) { m_source = std::move(source); }

    static constexpr int kMissesBeforeRescue = 18;

signals:
    void changed();

private:
    void startPoll();
    void pollTick();
    void restartEngine();

    EngineClient *m_client;
    std::optional<EngineStatus> m_status;
    std::optional<QString> m_error;
    bool m_booting = true;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_watchdogTimer = nullptr;
    bool m_watchdogBusy = false;
    int m_misses = 0;
    std::optional<QByteArray> m_lastText;
    std::optional<Ms> m_lastRestart;

    // Refreshes are numbered; an outcome is stored only when no newer one has been.
    quint64 m_issued = 0;
    quint64 m_stored = 0;
    bool m_pollInFlight = false;

    Ms m_pollInterval = std::chrono::seconds(3);
    Ms m_watchdogInterval = std::chrono::seconds(5);
    Ms m_restartSpacing = std::chrono::seconds(30);
    std::function<Ms()> m_clock;
    std::function<QCoro::Task<bool>()> m_starter;
    std::function<QCoro::Task<QJsonObject>()> m_source;
};

} // namespace vantel
