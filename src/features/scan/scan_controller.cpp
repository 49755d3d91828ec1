/*
 * Awaits the engine client in coroutines, keeps the latest answer in one optional record and emits
 * changed() so that listeners read the state again. start() and adopt() put a record in place and
 * arm the timer through follow(); tick() then replaces the record until it no longer runs, which
 * stops the timer. The object may be deleted while an answer is pending, so a coroutine checks its
 * QPointer before it touches members after an await.
 */
#include "features/scan/scan_controller.h"

#include "core/crash_log.h"

namespace vantel {

ScanController::ScanController(EngineClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { runInBackground(tick()); });
}

ScanController::~ScanController() = default;

QString ScanController::restartedMessage()
{
    return QStringLiteral("The scan stopped because the Vantel engine restarted. Start it again to finish.");
}

bool ScanController::running() const
{
    return m_record && m_record->running();
}

// The restart gives a newly followed scan one full interval before its first poll.
void ScanController::follow()
{
    m_timer.stop();
    m_timer.start();
}

QCoro::Task<> ScanController::start(QString kind, QStringList paths)
{
    // One scan at a time: a second start while one runs leaves the running one followed.
    if (running())
        co_return;
    QPointer<ScanController> self(this);
    m_error.reset();
    m_cancelling = false;
    m_failures = 0;
    try {
        ScanRecord record = co_await m_client->startScan(kind, paths);
        if (!self)
            co_return;
        m_record = std::move(record);
        follow();
    } catch (const EngineException &e) {
        if (!self)
            co_return;
        m_error = e.message();
    }
    emit changed();
}

QCoro::Task<> ScanController::tick()
{
    // When an answer takes longer than the interval, the timeouts in between end here, so polls
    // never overlap.
    if (!m_record || m_polling)
        co_return;
    QPointer<ScanController> self(this);
    m_polling = true;
    const QString id = m_record->id();
    try {
        ScanRecord record = co_await m_client->scan(id);
        if (!self)
            co_return;
        m_record = std::move(record);
        // The fifth failure in a row puts a polling error on show, and the first good answer
        // removes it. Below five, an error left by cancel() stays.
        if (m_failures >= 5)
            m_error.reset();
        m_failures = 0;
        if (!m_record->running()) {
            m_timer.stop();
            m_cancelling = false;
        }
    } catch (const EngineException &e) {
        if (!self)
            co_return;
        // The engine no longer knows this id, so polling ends at once instead of waiting for five
        // failures.
        if (e.statusCode() == 404) {
            m_timer.stop();
            m_record.reset();
            m_cancelling = false;
            m_error = restartedMessage();
        } else if (++m_failures >= 5) {
            m_error = e.message();
        }
    } catch (...) {
        if (self)
            m_polling = false;
        throw;
    }
    m_polling = false;
    emit changed();
}

QCoro::Task<> ScanController::adopt(QStringList ids)
{
    if (running() || ids.isEmpty() || m_adopting)
        co_return;
    QPointer<ScanController> self(this);
    m_adopting = true;
    try {
        ScanRecord record = co_await m_client->scan(ids.first());
        if (!self)
            co_return;
        m_adopting = false;
        m_record = std::move(record);
        m_cancelling = false;
        m_failures = 0;
        follow();
        emit changed();
    } catch (const EngineException &) {
        if (self)
            m_adopting = false;
    } catch (...) {
        if (self)
            m_adopting = false;
        throw;
    }
}

QCoro::Task<> ScanController::cancel()
{
    if (!m_record || m_cancelling)
        co_return;
    QPointer<ScanController> self(this);
    // After a successful request the flag stays set until tick() sees the scan stop. A failed one
    // resets it below, so the user can try again.
    m_cancelling = true;
    emit changed();
    try {
        co_await m_client->cancelScan(m_record->id());
    } catch (const EngineException &e) {
        if (!self)
            co_return;
        m_cancelling = false;
        m_error = e.message();
        emit changed();
    }
}

void ScanController::clear()
{
    if (running())
        return;
    m_record.reset();
    m_error.reset();
    emit changed();
}

void ScanController::dispose()
{
    m_timer.stop();
    disconnect(this, &ScanController::changed, nullptr, nullptr);
}

} // namespace vantel
