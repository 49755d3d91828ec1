#include "kit/page/job_follower.h"

#include "core/crash_log.h"
#include "core/engine/engine_exception.h"

#include <QEvent>

#include <optional>

namespace vantel::cards {

JobFollower::JobFollower(QWidget *card, std::chrono::milliseconds interval, Read read)
    : QObject(card), m_card(card), m_read(std::move(read)), m_interval(interval)
{
    m_isRunning = [](const QJsonObject &job) { return job.value(QStringLiteral("state")).toString() == QStringLiteral("running"); };
    m_timer.setSingleShot(true);
    // A read that comes due while the card is hidden waits until it shows; one that comes due while a read is
    // out is left to that read's answer.
    connect(&m_timer, &QTimer::timeout, this, [this] { readNow(); });
    if (card)
        card->installEventFilter(this);
}

void JobFollower::follow()
{
    m_following = true;
    m_timer.stop();
    m_due = false;
    if (m_inFlight)
        return; // the answer on its way decides what comes next
    readNow();
}

void JobFollower::stop()
{
    m_following = false;
    m_due = false;
    m_timer.stop();
    ++m_generation; // an answer still out is dropped (and no second read goes out before it is back)
}

void JobFollower::take(const QJsonObject &job)
{
    m_following = true;
    m_taken = m_sent; // older answers on their way lose
    accept(job);
}

void JobFollower::schedule(std::chrono::milliseconds delay)
{
    if (!m_following)
        return;
    m_timer.start(delay);
}

void JobFollower::accept(const QJsonObject &job)
{
    m_last = job;
    m_lastRunning = m_isRunning(job);
    emit updated(job);
    if (m_lastRunning) {
        schedule(m_interval);
    } else {
        m_timer.stop();
        m_following = false;
        emit finished(job);
    }
}

QCoro::Task<> JobFollower::readOnce()
{
    if (m_inFlight || !m_read)
        co_return;
    QPointer<JobFollower> self(this);
    const quint64 generation = m_generation;
    const quint64 number = ++m_sent;
    m_inFlight = true;
    ++m_reads;
    std::optional<QJsonObject> job;
    QString failure;
    try {
        // A copy: the follower (and its function) may go while the read is out.
        const Read read = m_read;
        job = co_await read();
    } catch (const EngineException &error) {
        failure = error.message();
    } catch (...) {
        if (self)
            m_inFlight = false;
        throw;
    }
    if (!self)
        co_return;
    m_inFlight = false;
    if (generation != m_generation) {
        // Stopped while the read was out; followed again since: that follow waited for this answer.
        if (m_following && !m_timer.isActive())
            readNow();
        co_return;
    }
    if (!job) {
        emit failed(failure);
        if (m_lastRunning || m_retryIdle)
            schedule(retryInterval());
        else
            m_following = false;
        co_return;
    }
    if (number <= m_taken) {
        // A newer state was taken meanwhile; the next read may have come due while this one was out.
        if (m_following && m_lastRunning && !m_timer.isActive())
            schedule(m_interval);
        co_return;
    }
    m_taken = number;
    accept(*job);
}

void JobFollower::readNow()
{
    if (m_card && !m_card->isVisible()) {
        m_due = true;
        return;
    }
    runInBackground(readOnce(), QStringLiteral("job follower"));
}

bool JobFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card && event->type() == QEvent::Show && m_due && m_following) {
        m_due = false;
        runInBackground(readOnce(), QStringLiteral("job follower"));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantel::cards
