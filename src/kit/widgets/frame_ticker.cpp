/*
 * Two process-wide timers drive animations: a fast one whose callbacks are known by id, and a slow
 * one whose callbacks are known by an owner key. Both follow the same pattern: every add or remove
 * ends in sync(), which creates, starts, stops or retires the timer to suit the registry and the
 * mute flag. A tick walks a copy of the registered ids or keys and looks each up again, so
 * callbacks may add and remove entries freely. FrameTicker holds the mute flag, and the slow clock
 * follows it through mutedChanged.
 */
#include "kit/widgets/frame_ticker.h"

#include <QCoreApplication>

#include <algorithm>

#include <memory>

namespace vantel {

namespace {
// Stops a timer and lets it go. It may be the one whose tick is running right now, so it is deleted once the event
// loop is back; it leaves its owner at once.
void retire(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->disconnect();
    timer->setParent(nullptr);
    timer->deleteLater();
    // Clears the owner's own pointer through the reference, so a sync() before the deferred
    // deletion makes a new timer instead of reviving this one.
    timer = nullptr;
}
} // namespace

// ---- FrameTicker -------------------------------------------------------------------------------------------------

FrameTicker &FrameTicker::instance()
{
    static FrameTicker *ticker = new FrameTicker; // lives for the whole process, like the event loop it ticks on
    return *ticker;
}

int FrameTicker::add(Callback callback)
{
    // Ids only count up, so a stale id given to remove() finds nothing rather than a newer
    // callback.
    const int id = m_nextId++;
    Entry entry{std::move(callback), {}};
    entry.since.start();
    m_entries.emplace(id, std::move(entry));
    sync();
    return id;
}

void FrameTicker::remove(int id)
{
    if (m_entries.erase(id) != 0)
        sync();
}

void FrameTicker::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    sync();
    // Sent last, so listeners that read muted() see the new value; ClockState::sync() relies on
    // that.
    emit mutedChanged(muted);
}

void FrameTicker::sync()
{
    if (m_entries.empty()) {
        retire(m_timer);
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(kFrameMs);
        connect(m_timer, &QTimer::timeout, this, &FrameTicker::tick);
    }
    // Muting stops the timer but keeps it. A running timer is not started again, since that would
    // restart its interval and delay the callbacks already waiting.
    if (m_muted)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

void FrameTicker::tick()
{
    // Callbacks may change the map, so the ids are copied first; one added during the tick waits
    // for the next.
    std::vector<int> ids;
    ids.reserve(m_entries.size());
    for (const auto &[id, entry] : m_entries)
        ids.push_back(id);
    for (int id : ids) {
        // A callback may mute the ticker, which ends this tick for the rest.
        if (m_muted)
            return;
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            continue; // removed by an earlier callback of this tick
        Callback callback = it->second.callback; // the callback may remove itself
        callback(it->second.since.elapsed());
    }
}

// ---- FrameClock --------------------------------------------------------------------------------------------------

namespace {

struct ClockEntry
{
    const void *key;
    // Tells a registration from a later one under the same key: if serial 1 is removed and added
    // again as serial 3, the running tick, which copied 1, skips it.
    quint64 serial;
    std::function<void()> callback;
};

class ClockState : public QObject
{
public:
    std::vector<ClockEntry> entries; // insertion order
    QTimer *timer = nullptr;
    quint64 nextSerial = 1;

    ClockState()
    {
        connect(&FrameTicker::instance(), &FrameTicker::mutedChanged, this, [this] { sync(); });
    }

    std::vector<ClockEntry>::iterator find(const void *key)
    {
        // Keys are only compared, never dereferenced, and add() keeps them unique, so the first
        // match is the only one.
        return std::find_if(entries.begin(), entries.end(), [key](const ClockEntry &e) { return e.key == key; });
    }

    void sync()
    {
        if (entries.empty()) {
            retire(timer);
            return;
        }
        if (!timer) {
            timer = new QTimer(this);
            timer->setInterval(FrameClock::kIntervalMs);
            connect(timer, &QTimer::timeout, this, [this] { tick(); });
        }
        if (FrameTicker::instance().muted())
            timer->stop();
        else if (!timer->isActive())
            timer->start();
    }

    // Does not look at the mute flag, so tickNow() works while muted, and a callback that mutes
    // does not cut the tick short.
    void tick()
    {
        std::vector<std::pair<const void *, quint64>> copy;
        copy.reserve(entries.size());
        for (const ClockEntry &e : entries)
            copy.emplace_back(e.key, e.serial);
        for (const auto &[key, serial] : copy) {
            auto it = find(key);
            // Skip what was removed (or removed and added again) by an earlier callback of this tick.
            if (it == entries.end() || it->serial != serial)
                continue;
            std::function<void()> callback = it->callback;
            callback();
        }
    }
};

ClockState &clockState()
{
    static ClockState *state = new ClockState;
    return *state;
}

} // namespace

void FrameClock::add(const void *key, std::function<void()> callback)
{
    ClockState &s = clockState();
    // The callback passed for a known key is dropped; to replace one, remove the key first.
    if (s.find(key) != s.entries.end())
        return;
    s.entries.push_back({key, s.nextSerial++, std::move(callback)});
    s.sync();
}

void FrameClock::remove(const void *key)
{
    ClockState &s = clockState();
    auto it = s.find(key);
    if (it == s.entries.end())
        return;
    s.entries.erase(it);
    s.sync();
}

bool FrameClock::contains(const void *key)
{
    ClockState &s = clockState();
    return s.find(key) != s.entries.end();
}

int FrameClock::count()
{
    return int(clockState().entries.size());
}

// The pointer holds only until the last callback is removed, when sync() retires the timer.
const QTimer *FrameClock::timer()
{
    return clockState().timer;
}

void FrameClock::tickNow()
{
    clockState().tick();
}

} // namespace vantel
