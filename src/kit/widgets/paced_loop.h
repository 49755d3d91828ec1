#pragma once

#include <QElapsedTimer>

#include <functional>

namespace vantel {

// Moves a looping value (0 to 1) from a stopwatch on the shared 83 ms frame clock instead of on every display
// frame. Saw-tooth by default; ping-pong (0 to 1 and back) with reverse. The owner stops it before it goes away.
class PacedLoop
{
public:
    // period: read afresh at every tick; apply: receives the new value.
    PacedLoop(std::function<int()> periodMs, std::function<void(double)> apply, bool reverse = false);
    ~PacedLoop();
    PacedLoop(const PacedLoop &) = delete;
    PacedLoop &operator=(const PacedLoop &) = delete;

    void run(bool on);
    void stop() { run(false); }
    bool running() const { return m_running; }

    // The loop's value after elapsedUs of running time.
    static double phase(qint64 elapsedUs, qint64 periodUs, bool reverse);
    // Elapsed running time in microseconds (the stopwatch never resets).
    qint64 elapsedUs() const;
    // One frame-clock step.
    void step();

private:
    std::function<int()> m_period;
    std::function<void(double)> m_apply;
    bool m_reverse;
    bool m_running = false;
    qint64 m_banked = 0; // microseconds of earlier runs
    QElapsedTimer m_watch;
};

} // namespace vantel
