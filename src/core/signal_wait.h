#pragma once
// co_await waitForSignal(object, &Class::signal, limit): waits for one signal of an object, for at most a time, and
// ends early when the object goes away. Nothing is read out of the signal's arguments.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace vantel {

enum class SignalOutcome { Signalled, TimedOut, Gone };

class SignalWatch : public QObject
{
public:
    SignalWatch(QObject *object, std::chrono::milliseconds limit) : m_object(object), m_limit(limit)
    {
        if (!object) {
            m_outcome = SignalOutcome::Gone;
            return;
        }
        connect(object, &QObject::destroyed, this, [this] { wake(SignalOutcome::Gone, true); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { wake(SignalOutcome::TimedOut, false); });
    }
    template <class Sender, class Signal> void listen(Sender *sender, Signal signal)
    {
        if (sender)
            connect(sender, signal, this, [this] { wake(SignalOutcome::Signalled, false); });
    }
    bool settled() const { return m_outcome.has_value(); }
    void watch(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        if (m_limit.count() >= 0)
            m_timer.start(m_limit);
    }
    SignalOutcome outcome() const { return m_outcome.value_or(SignalOutcome::Gone); }

private:
    void wake(SignalOutcome outcome, bool now)
    {
        if (m_outcome)
            return;
        m_outcome = outcome;
        m_timer.stop();
        if (m_object)
            m_object->disconnect(this);
        if (!m_waiter)
            return;
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        if (now) {
            // The object is being destroyed: whoever waits ends now, not after a wait that nothing would end.
            waiter.resume();
            return;
        }
        // From the event loop, not from inside the object's signal.
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    QPointer<QObject> m_object;
    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    std::optional<SignalOutcome> m_outcome;
    std::coroutine_handle<> m_waiter;
};

struct SignalWait
{
    bool await_ready() const { return watch->settled(); }
    void await_suspend(std::coroutine_handle<> waiter) { watch->watch(waiter); }
    SignalOutcome await_resume() const { return watch->outcome(); }
    std::unique_ptr<SignalWatch> watch;
};

// A negative limit waits without a time limit.
template <class Sender, class Signal>
SignalWait waitForSignal(Sender *object, Signal signal, std::chrono::milliseconds limit)
{
    SignalWait wait{std::make_unique<SignalWatch>(object, limit)};
    wait.watch->listen(object, signal);
    return wait;
}

} // namespace vantel
