#pragma once

#include "kit/scenes/scene_random.h"

#include <QtGlobal>

namespace vantel {

// The walking mascot's state along the patrol strip, advanced frame by frame from the frame ticker's elapsed time.
// It knows nothing of widgets: the strip feeds it the elapsed time and its width and draws what frame() gives.
class PatrolModel
{
public:
    enum class Mode { Walk, Sniff };

    static constexpr double kBoxWidth = 64;     // the figure box, px
    static constexpr double kBoxHeight = 44.8;
    static constexpr double kBoxLift = 6;       // gap between the box's bottom and the strip's bottom
    static constexpr double kStartPosition = -64;
    static constexpr double kEdge = 8;          // the left turn point, and the gap before the right edge
    static constexpr double kSpeed = 58;        // px/s
    static constexpr double kGaitCycle = 0.42;  // s per gait cycle
    static constexpr double kFadeRate = 2.5;    // opacity per second: a full fade takes 0.4 s
    static constexpr double kMaxDelta = 0.2;    // longer frame deltas are dropped, not clamped
    static constexpr double kSniffLength = 2.4; // s: 1.2 s of sniffing, then 1.2 s looking up
    static constexpr double kFirstWalk = 3;     // s before the first sniff may start

    explicit PatrolModel(UniformSource random = UniformSource()) : m_random(std::move(random)) {}

    // A new description from the shell. True when the ticker has to start now (it was not running and the mascot
    // should walk); the elapsed-time reference then restarts from zero.
    bool setWalking(bool walking);
    bool walking() const { return m_walking; }
    // Whether the frame ticker should be running.
    bool running() const { return m_running; }

    void setStripWidth(double width) { m_stripWidth = width; }
    double stripWidth() const { return m_stripWidth; }
    // The right turn point: the strip width less the box and the edge gap.
    double rightTurn() const { return m_stripWidth - kBoxWidth - kEdge; }

    // One frame, given the ticker's elapsed time since it started. True when the step was applied (the strip then
    // repaints); a first frame, a delta of zero or one above 0.2 s is dropped. A step that completes a fade-out
    // stops the ticker (running() becomes false).
    bool tick(qint64 elapsedUs);

    // What the painter draws for the current state.
    struct Frame
    {
        bool visible = false; // false: the strip is an empty box
        double opacity = 0;
        double left = 0;      // the figure box's left edge within the strip
        bool facingRight = true;
        double nearStride = 0;
        double farStride = 0;
        double headTilt = 0;  // degrees
        double stand = 0;
        double ringProgress = -1; // −1: no ring
    };
    Frame frame(bool reduceMotion) const;

    double position() const { return m_position; }
    double direction() const { return m_direction; }
    double gaitPhase() const { return m_gaitPhase; }
    Mode mode() const { return m_mode; }
    double walkTimeLeft() const { return m_walkTimeLeft; }
    double sniffTime() const { return m_sniffTime; }
    double opacity() const { return m_opacity; }

private:
    void step(double dt);

    UniformSource m_random;
    bool m_walking = false;
    bool m_running = false;
    double m_position = kStartPosition;
    double m_direction = 1;
    double m_gaitPhase = 0;
    Mode m_mode = Mode::Walk;
    double m_walkTimeLeft = kFirstWalk;
    double m_sniffTime = 0;
    double m_opacity = 0;
    double m_stripWidth = 800;
    qint64 m_lastElapsedUs = 0;
};

} // namespace vantel
