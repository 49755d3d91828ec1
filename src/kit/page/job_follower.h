#pragma once
// Follows a long engine job (a junk scan's progress, a search, a recovery, a drive check): reads its document
// now and again every interval while the job runs and its card is shown. Never two requests at once; an answer
// older than one already taken is dropped; after a failed read it goes on while the last known state was
// "running"; it stops on any other state.

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace vantel::cards {

class JobFollower : public QObject
{
    Q_OBJECT
public:
    using Read = std::function<QCoro::Task<QJsonObject>()>;
    using Running = std::function<bool(const QJsonObject &)>;

    // card: polls only while it is shown (hidden: paused; shown again: resumes when still following).
    JobFollower(QWidget *card, std::chrono::milliseconds interval, Read read);

    // How a document says the job still runs (default: its "state" is "running").
    void setRunning(Running running) { m_isRunning = std::move(running); }
    // The delay after a failed read (default: the interval).
    void setRetryInterval(std::chrono::milliseconds interval) { m_retry = interval; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    // Goes on reading after a failed read also when the job was not known to run (default: it stops), until a
    // read succeeds: for a card that must learn the state of a job at least once.
    void setRetryWhenIdle(bool retry) { m_retryIdle = retry; }
    std::chrono::milliseconds interval() const { return m_interval; }
    std::chrono::milliseconds retryInterval() const { return m_retry.count() >= 0 ? m_retry : m_interval; }
    // A read is waiting on its timer.
    bool scheduled() const { return m_timer.isActive(); }

    // Reads the job now and follows it while it runs. A read already out is not doubled: its answer decides.
    void follow();
    // Stops following; an answer still out is dropped.
    void stop();
    // Takes a document the card got elsewhere (the answer of the start call) as the newest state and follows
    // the job when it runs.
    void take(const QJsonObject &job);

    bool following() const { return m_following; }
    bool reading() const { return m_inFlight; }
    bool running() const { return m_lastRunning; }
    const QJsonObject &last() const { return m_last; }
    // How many reads were sent (tests).
    int reads() const { return m_reads; }

signals:
    // A new document was taken.
    void updated(const QJsonObject &job);
    // A read failed; message is the engine's sentence.
    void failed(const QString &message);
    // The job reached a state other than running (sent once per run of the job).
    void finished(const QJsonObject &job);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> readOnce();
    void readNow();
    void schedule(std::chrono::milliseconds delay);
    void accept(const QJsonObject &job);

    QPointer<QWidget> m_card;
    Read m_read;
    Running m_isRunning;
    std::chrono::milliseconds m_interval;
    std::chrono::milliseconds m_retry{-1};
    QTimer m_timer;
    QJsonObject m_last;
    bool m_following = false;
    bool m_retryIdle = false;
    bool m_lastRunning = false;
    bool m_inFlight = false;
    bool m_due = false;
    quint64 m_generation = 0;
    quint64 m_sent = 0;
    quint64 m_taken = 0;
    int m_reads = 0;
};

} // namespace vantel::cards
