/*
 * Runs the simulation behind a shield scene and does no drawing. advance() cuts a frame into
 * sub-steps; each step() spawns and moves threats, turns arrivals into a hit and sparks through
 * burst(), ages those and moves the shield on its spring. The random draws share one source, so
 * reordering them in step() or burst() changes the sequence a given source yields.
 */
#include "kit/scenes/guard_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantel {

double GuardModel::guardAngle(GuardSides sides, int n, UniformSource &random)
{
    if (sides == GuardSides::Around)
        return n * 2.399963 + random.pick(-0.25, 0.25);
    // n plays no part here: the coin picks the side, and the angle falls within 0.85 rad of
    // straight right (0) or straight left (pi).
    const bool left = random.coin();
    return random.pick(-0.85, 0.85) + (left ? std::numbers::pi : 0.0);
}

ThreatKind GuardModel::kindOf(int n)
{
    static constexpr ThreatKind cycle[] = {ThreatKind::Virus, ThreatKind::Snake, ThreatKind::Worm, ThreatKind::Snake,
                                           ThreatKind::Bug};
    // The second modulo keeps the index in 0..4 for a negative n too: -1 gives 4.
    return cycle[((n % 5) + 5) % 5];
}

QColor GuardModel::colorOf(ThreatKind kind)
{
    switch (kind) {
    case ThreatKind::Virus:
        return QColor(0xFFE5394B);
    case ThreatKind::Snake:
        return QColor(0xFF9B4DE0);
    case ThreatKind::Worm:
        return QColor(0xFFFF7A45);
    case ThreatKind::Bug:
        return QColor(0xFFE09A12);
    }
    return QColor(0xFFE5394B);
}

QList<double> GuardModel::subSteps(double frameDelta)
{
    QList<double> steps;
    // A delta of 0.1 yields three steps of 0.03 and one of about 0.01; zero or less yields no
    // steps at all.
    double left = std::clamp(frameDelta, 0.0, kMaxFrame);
    // A remainder below a nanosecond is rounding, not time.
    while (left > 1e-9) {
        const double h = std::min(kSubStep, left);
        steps.append(h);
        left -= h;
    }
    return steps;
}

void GuardModel::advance(GuardSides sides, double frameDelta, double innerRadius)
{
    for (double h : subSteps(frameDelta))
        step(sides, h, innerRadius);
}

void GuardModel::step(GuardSides sides, double dt, double innerRadius)
{
    m_spawnCountdown -= dt;
    if (m_spawnCountdown <= 0) {
        m_spawnCountdown = pick(1.7, 3);
        const int n = m_threatCounter++;
        GuardThreat threat;
        threat.angle = guardAngle(sides, n, m_random);
        threat.kind = kindOf(n);
        threat.wobble = pick(-0.16, 0.16);
        threat.rate = pick(1.2, 2.4);
        threat.progress = 0;
        m_threats.append(threat);
    }
    // Runs backwards so that removeAt() doesn't shift entries still to be visited.
    for (qsizetype i = m_threats.size() - 1; i >= 0; --i) {
        GuardThreat &threat = m_threats[i];
        threat.progress += dt / kFlight;
        if (threat.progress >= 1) {
            // Copied first, because removeAt() invalidates the reference that burst() would need.
            const GuardThreat done = threat;
            m_threats.removeAt(i);
            burst(done, innerRadius);
        }
    }
    for (qsizetype i = m_hits.size() - 1; i >= 0; --i) {
        m_hits[i].age += dt;
        if (m_hits[i].age > kHitLife)
            m_hits.removeAt(i);
    }
    // The exponential makes the slowdown over a given time independent of how it is split; a step
    // of 0.03 s keeps about 91 % of the speed.
    const double damping = std::exp(-3.2 * dt);
    for (qsizetype i = m_sparks.size() - 1; i >= 0; --i) {
        GuardSpark &spark = m_sparks[i];
        spark.lifeLeft -= dt;
        if (spark.lifeLeft > 0) {
            spark.velocity *= damping;
            spark.position += spark.velocity * dt;
        } else {
            m_sparks.removeAt(i);
        }
    }
    // The velocity is updated first and then moves the offset, which keeps the spring steady at
    // these step lengths. Damping 15 is below the critical 2 * sqrt(160), about 25.3, so the
    // shield swings past its centre before it settles.
    m_recoilVelocity += (-160 * m_recoilOffset - 15 * m_recoilVelocity) * dt;
    m_recoilOffset += m_recoilVelocity * dt;
}

void GuardModel::burst(const GuardThreat &threat, double innerRadius)
{
    const QPointF d(std::cos(threat.angle), std::sin(threat.angle));
    const QPointF impact = d * innerRadius;
    m_hits.append(GuardHit{impact, 0});
    const QColor kindColor = colorOf(threat.kind);
    for (int i = 0; i < 16; ++i) {
        const double a = threat.angle + pick(-1.1, 1.1);
        const double speed = pick(30, 130);
        const double life = pick(0.3, 0.65);
        const double radius = pick(1.2, 2.8);
        GuardSpark spark;
        spark.position = impact;
        spark.velocity = QPointF(std::cos(a), std::sin(a)) * speed;
        spark.lifeLeft = life;
        spark.fullLife = life;
        spark.radius = radius;
        spark.color = i % 2 == 1 ? QColor(0xFFBFFFF5) : kindColor;
        m_sparks.append(spark);
    }
    // d points from the centre to the impact, so the kick drives the shield away from the threat's
    // side. Kicks from several bursts add up.
    m_recoilVelocity -= d * 34;
}

bool GuardModel::empty() const
{
    return m_threats.isEmpty() && m_hits.isEmpty() && m_sparks.isEmpty() && m_recoilOffset.x() == 0.0 &&
           m_recoilOffset.y() == 0.0;
}

bool GuardModel::clear()
{
    if (empty())
        return false;
    m_threats.clear();
    m_hits.clear();
    m_sparks.clear();
    m_recoilOffset = QPointF(0, 0);
    m_recoilVelocity = QPointF(0, 0);
    return true;
}

} // namespace vantel
