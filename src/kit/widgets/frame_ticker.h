#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

namespace vantel {

// The one per-frame ticker of the process. Its timer exists only while at least one callback is registered, and it
// does not run while animations are muted (the window is hidden, minimised or out of focus). Each callback gets the
// milliseconds elapsed since it was added; time goes on while muted, only the calls stop.
class FrameTicker : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(qint64 elapsedMs)>;
    static constexpr int kFrameMs = 16;

    static FrameTicker &instance();

    int add(Callback callback);
    void remove(int id);
    bool contains(int id) const { return m_entries.count(id) != 0; }
    int count() const { return int(m_entries.size()); }

    // The timer while something animates, else null.
    const QTimer *timer() const { return m_timer; }
    bool isTicking() const { return m_timer && m_timer->isActive(); }

    bool muted() const { return m_muted; }
    void setMuted(bool muted);

signals:
    void mutedChanged(bool muted);

private:
    FrameTicker() = default;
    void tick();
    void sync();

    struct Entry
    {
        Callback callback;
        QElapsedTimer since;
    };
    std::map<int, Entry> m_entries;
    QTimer *m_timer = nullptr;
    int m_nextId = 1;
    bool m_muted = false;
};

// The shared 83 ms clock (about 12 ticks a second) that paces the slow looping animations. Callbacks are keyed by
// their owner: adding a key that is already registered changes nothing. A callback added during a tick is first
// called at the next tick; one removed during a tick is not called again, not even in that tick. The timer exists
// exactly while a callback is registered; while animations are muted it stands still.
class FrameClock
{
public:
    static constexpr int kIntervalMs = 83;

    static void add(const void *key, std::function<void()> callback);
    static void remove(const void *key);
    static bool contains(const void *key);
    static int count();
    // The periodic timer, or null while nothing is registered.
    static const QTimer *timer();
    // Runs one tick now, as the timer would.
    static void tickNow();
};

} // namespace vantel
