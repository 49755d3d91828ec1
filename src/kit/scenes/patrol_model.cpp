/*
 * Turns elapsed time into steps, and each step into a fade plus either walking or sniffing;
 * frame() then derives the drawing values without changing any state. setWalking starts a run, but
 * a stop request leaves it going, because the fade-out needs further ticks until the opacity
 * reaches zero. A sniff holds both position and gait phase.
 */
#include "kit/scenes/patrol_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantel {

bool PatrolModel::setWalking(bool walking)
{
    m_walking = walking;
    if (!walking || m_running)
        return false;
    m_lastElapsedUs = 0;
    m_running = true;
    return true;
}

bool PatrolModel::tick(qint64 elapsedUs)
{
    const double dt = m_lastElapsedUs == 0 ? 0.0 : double(elapsedUs - m_lastElapsedUs) / 1e6;
    // The reference moves on even when the frame is dropped, so after a 5 s stall the next 16 ms
    // frame advances the figure by 16 ms, not by the whole gap.
    m_lastElapsedUs = elapsedUs;
    if (!(dt > 0.0 && dt <= kMaxDelta))
        return false;
    step(dt);
    return true;
}

void PatrolModel::step(double dt)
{
    m_opacity = std::clamp(m_opacity + (m_walking ? kFadeRate : -kFadeRate) * dt, 0.0, 1.0);
    if (!m_walking && m_opacity == 0.0) {
        m_running = false;
        m_position = kStartPosition;
        m_direction = 1;
        return;
    }
    if (m_mode == Mode::Sniff) {
        m_sniffTime += dt;
        if (m_sniffTime > kSniffLength) {
            m_mode = Mode::Walk;
            m_walkTimeLeft = 4 + 5 * m_random.next();
        }
        return;
    }
    m_gaitPhase += dt / kGaitCycle;
    m_position += kSpeed * m_direction * dt;
    const double right = rightTurn();
    // The direction test matters as much as the position: the figure enters from -64, left of the
    // turn point at 8, and without it would jump there.
    if (m_position > right && m_direction > 0) {
        m_position = right;
        m_direction = -1;
    } else if (m_position < kEdge && m_direction < 0) {
        m_position = kEdge;
        m_direction = 1;
    }
    m_walkTimeLeft -= dt;
    if (m_walkTimeLeft <= 0 && m_position > kEdge && m_position < right) {
        m_mode = Mode::Sniff;
        m_sniffTime = 0;
    }
}

PatrolModel::Frame PatrolModel::frame(bool reduceMotion) const
{
    Frame f;
    f.visible = !(m_opacity == 0.0 && !m_walking);
    f.opacity = m_opacity;
    f.left = m_position;
    f.facingRight = m_direction > 0;
    const bool sniffing = m_mode == Mode::Sniff;
    const double t = m_sniffTime;
    constexpr double pi = std::numbers::pi;
    // The first 1.2 s give four dips to -14 degrees, one every 0.3 s; then one rise to 10 degrees,
    // highest at 1.8 s.
    if (sniffing)
        f.headTilt = t < 1.2 ? -14 * std::abs(std::sin(4 * pi * t / 1.2)) : 10 * std::sin(pi * (t - 1.2) / 1.2);
    f.ringProgress = sniffing && t > 1.2 ? std::clamp((t - 1.2) / 1.2, 0.0, 1.0) : -1.0;
    f.stand = sniffing && t > 1.2 ? 0.6 : 0.0;
    if (!sniffing && !reduceMotion) {
        f.nearStride = (1 - std::cos(2 * pi * m_gaitPhase)) / 2;
        f.farStride = (1 - std::cos(2 * pi * (m_gaitPhase + 0.5))) / 2;
    }
    return f;
}

} // namespace vantel
