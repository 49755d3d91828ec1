/*
 * Turns stopwatch time into a looping value: while running, each frame-clock call to step() passes
 * the phase of the banked plus current time to the callback, so a stopped loop resumes where it
 * left off.
 */
#include "kit/widgets/paced_loop.h"

#include "kit/widgets/frame_ticker.h"

#include <algorithm>

namespace vantel {

PacedLoop::PacedLoop(std::function<int()> periodMs, std::function<void(double)> apply, bool reverse)
    : m_period(std::move(periodMs)), m_apply(std::move(apply)), m_reverse(reverse)
{
}

PacedLoop::~PacedLoop()
{
    stop();
}

void PacedLoop::run(bool on)
{
    if (on == m_running)
        return;
    m_running = on;
    if (on) {
        m_watch.start();
        FrameClock::add(this, [this] { step(); });
    } else {
        m_banked += m_watch.nsecsElapsed() / 1000;
        m_watch.invalidate();
        FrameClock::remove(this);
    }
}

qint64 PacedLoop::elapsedUs() const
{
    return m_banked + (m_watch.isValid() ? m_watch.nsecsElapsed() / 1000 : 0);
}

double PacedLoop::phase(qint64 elapsedUs, qint64 periodUs, bool reverse)
{
    const qint64 d = std::max<qint64>(1, periodUs);
    // A ping-pong cycle lasts two periods: with period 1000 and elapsed 1500, x is 1.5 and folds
    // back to 0.5.
    const qint64 p = reverse ? 2 * d : d;
    double x = double(elapsedUs % p) / double(d);
    if (x > 1)
        x = 2 - x;
    return x;
}

void PacedLoop::step()
{
    m_apply(phase(elapsedUs(), qint64(m_period()) * 1000, m_reverse));
}

} // namespace vantel
