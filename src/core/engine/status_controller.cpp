/*
 * Keeps the latest engine status or error and announces it through changed(). boot() sets up the
 * watchdog, starts the engine, makes a first request and then starts the poll, which goes on
 * calling refresh(). A refresh that finds the engine down asks for a restart. The coroutines may
 * outlive the controller, so they check a QPointer after waiting before they touch members.
 */
#include "core/engine/status_controller.h"

#include "core/crash_log.h"
#include "core/animation_wake.h"

#include <QJsonDocument>
#include <QTimer>

namespace vantel {

namespace {

// A steady clock does not jump when the system time is set, so the restart spacing holds.
Ms monotonicNow()
{
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch());
}

// A start that nobody waits for; its answer and its errors are of no interest.
QCoro::Task<> startQuietly(QCoro::Task<bool> start)
{
    try {
        co_await std::move(start);
    } catch (...) {
    }
}

} // namespace

StatusController::StatusController(EngineClient *client, QObject *parent)
    : QObject(parent), m_client(client), m_clock(monotonicNow)
{
    // Both functions hold the bare client pointer, so the client must live as long as they can be
    // called.
    m_starter = [client] { return client->ensureRunning(); };
    m_source = [client] { return client->statusJson(); };
}

StatusController::~StatusController() = default;

// A timer takes its interval when it is created, so the first two values must be set before
// boot(). The restart spacing is read at each restart and applies at once.
void StatusController::setIntervals(Ms poll, Ms watchdog, Ms restartSpacing)
{
    m_pollInterval = poll;
    m_watchdogInterval = watchdog;
    m_restartSpacing = restartSpacing;
}

ProtectionState StatusController::state() const
{
    // No status and no error means no outcome is stored yet. After an error the status is empty,
    // which reads as Off.
    if (!m_status && !m_error)
        return ProtectionState::Checking;
    return protection::of(m_status);
}

QCoro::Task<> StatusController::boot()
{
    QPointer<StatusController> self(this);
    m_booting = true;
    emit changed();

    // Runs before the engine is started, so a start that hangs is watched too. A second boot()
    // keeps the timer it finds.
    if (!m_watchdogTimer) {
        m_watchdogTimer = new QTimer(this);
        m_watchdogTimer->setInterval(m_watchdogInterval);
        connect(m_watchdogTimer, &QTimer::timeout, this, [this] { runInBackground(lookForLife()); });
        m_watchdogTimer->start();
    }

    try {
        co_await m_starter();
    } catch (...) {
        // Whether the start worked shows in the status request below.
        CrashLog::record(QStringLiteral("background"), std::current_exception());
    }
    if (!self)
        co_return;
    m_booting = false;

    // The poll starts whatever way the first request ends; an unexpected failure passes on afterwards.
    std::exception_ptr unexpected;
    try {
        co_await refresh();
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (!self)
        co_return;
    startPoll();
    if (unexpected)
        std::rethrow_exception(unexpected);
}

void StatusController::startPoll()
{
    // A repeated boot() replaces the old timer, so two never poll side by side.
    delete m_pollTimer;
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(m_pollInterval);
    connect(m_pollTimer, &QTimer::timeout, this, &StatusController::pollTick);
    m_pollTimer->start();
}

void StatusController::pollTick()
{
    // A slow engine must not pile up requests: one poll at a time.
    if (m_pollInFlight)
        return;
    m_pollInFlight = true;
    // The pointer is passed as a parameter because parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda.
    runInBackground([](QPointer<StatusController> self) -> QCoro::Task<> {
        struct Done
        {
            QPointer<StatusController> owner;
            // Clears the flag whether refresh() returns or throws; left set, it would block every
            // later poll.
            ~Done()
            {
                if (owner)
                    owner->m_pollInFlight = false;
            }
        } done{self};
        co_await self->refresh();
    }(QPointer<StatusController>(this)));
}

QCoro::Task<> StatusController::refresh()
{
    QPointer<StatusController> self(this);
    // Numbers the requests by age. If 4 and 5 overlap and 5 ends first, m_stored becomes 5 and the
    // late 4 is dropped; if 4 ends first, both are stored in turn.
    const quint64 serial = ++m_issued;

    QJsonObject answer;
    std::optional<EngineException> failure;
    try {
        answer = co_await m_source();
    } catch (const EngineException &e) {
        failure = e;
    }
    // Gone meanwhile, or overtaken by a newer outcome: this answer is stale.
    if (!self || serial < m_stored)
        co_return;
    m_stored = serial;

    if (failure) {
        m_lastText.reset();
        m_status.reset();
        m_error = failure->message();
        if (failure->engineDown())
            restartEngine();
        emit changed();
        co_return;
    }

    const QByteArray text = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    // QJsonObject keeps its keys sorted, so equal answers give equal text, and an unchanged one
    // needs neither parsing nor a signal. After an error the answer is parsed again.
    if (m_lastText && *m_lastText == text && !m_error)
        co_return;

    try {
        m_status.emplace(EngineStatus::fromJson(answer));
        m_lastText = text;
        m_error.reset();
        animationWake().notify();
    } catch (const json::TypeError &) {
        // The engine did answer, so this shows as an error without a restart.
        m_lastText.reset();
        m_status.reset();
        m_error = engine_messages::notUnderstood;
    }
    emit changed();
}

void StatusController::restartEngine()
{
    const Ms now = m_clock();
    // With a spacing of 10 s, failures at 0, 4 and 12 s start the engine at 0 and 12. The skipped
    // one does not push the next start back.
    if (m_lastRestart && now - *m_lastRestart < m_restartSpacing)
        return;
    m_lastRestart = now;
    runInBackground(startQuietly(m_starter()));
}

QCoro::Task<> StatusController::lookForLife()
{
    if (m_watchdogBusy)
        co_return;
    // Once booted and without an error, there is no need to ask the engine, and earlier misses no
    // longer count.
    if (!m_booting && !m_error) {
        m_misses = 0;
        co_return;
    }
    QPointer<StatusController> self(this);
    EngineClient *client = m_client;
    m_watchdogBusy = true;
    try {
        const bool alive = co_await client->isRunning();
        if (self) {
            if (alive) {
                // Only misses in a row lead to a rescue.
                m_misses = 0;
            } else if (++m_misses >= kMissesBeforeRescue) {
                m_misses = 0;
                // Ends nothing on this platform: the count simply starts again.
                co_await client->endStuckEngine();
            }
        }
    } catch (...) {
        CrashLog::record(QStringLiteral("engine watch"), std::current_exception(), CrashLog::currentStack());
    }
    // Reached after an exception too; otherwise later ticks would all stop at the busy check.
    if (self)
        m_watchdogBusy = false;
}

} // namespace vantel
