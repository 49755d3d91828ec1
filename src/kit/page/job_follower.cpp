#include "kit/page/job_follower.h"

#include "core/crash_log.h"
#include "core/engine/engine_exception.h"

#include <QEvent>

namespace vantel::cards {

JobFollower::JobFollower(QWidget *card, std::chrono::milliseconds interval, Read read)
    : QObject(card), m_card(card), m_read(std::move(read)), m_interval(interval)
{
    m_isRunning = [](const QJsonObject &job) { return job.value(QStringLiteral("state")).toString() == QStringLiteral("running"); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_card && !m_card->isVisible()) {
            m_due = true; // read again once the card shows
            return;
        }
        runInBackground(readOnce(), QStringLiteral("job follower"));
    });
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
    if (m_card && !m_card->isVisible()) {
        m_due = true;
        return;
    }
    runInBackground(readOnce(), QStringLiteral("job follower"));
}

void JobFollower::stop()
{
    m_following = false;
    m_due = false;
    m_timer.stop();
    ++m_generation; // an answer still out is dropped
    m_inFlight = false;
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
    try {
        const QJsonObject job = co_await m_read();
        if (!self || generation != m_generation)
            co_return;
        m_inFlight = false;
        if (number <= m_taken)
            co_return; // a newer state was taken meanwhile
        m_taken = number;
        accept(job);
    } catch (const EngineException &error) {
        if (!self || generation != m_generation)
            co_return;
        m_inFlight = false;
        emit failed(error.message());
        if (m_lastRunning || m_retryIdle)
            schedule(retryInterval());
        else
            m_following = false;
    }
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
