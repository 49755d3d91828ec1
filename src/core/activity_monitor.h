#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace vantel {

// The global count of long jobs in progress; while it is above zero the mascot walks.
class ActivityMonitor : public QObject
{
    Q_OBJECT
public:
    // The one instance, made at first use and kept for the whole run.
    static ActivityMonitor &instance();

    int count() const { return m_count; }

    // One job more or less; each notifies.
    void begin();
    void end();

    // Counts the job while it runs, whether it ends with a value or an error (which passes on unchanged).
    template <class T> QCoro::Task<T> run(QCoro::Task<T> task)
    {
        begin();
        const Running running(this);
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            co_return co_await std::move(task);
    }

signals:
    void changed();

private:
    // Ends the count of one job however the coroutine that holds it ends, destroyed unfinished included.
    class Running
    {
    public:
        explicit Running(ActivityMonitor *monitor) : m_monitor(monitor) {}
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;
        ~Running() { m_monitor->end(); }

    private:
        ActivityMonitor *m_monitor;
    };

    using QObject::QObject;
    int m_count = 0;
};

} // namespace vantel
