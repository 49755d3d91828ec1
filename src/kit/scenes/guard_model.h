#pragma once

#include "kit/scenes/scene_random.h"

#include <QColor>
#include <QList>
#include <QPointF>

namespace vantel {

// Where the threats of a shield guard scene come from: all round the shield (spread by the golden angle) or from
// the left and the right.
enum class GuardSides { Around, Both };

enum class ThreatKind { Virus, Snake, Worm, Bug };

struct GuardThreat
{
    ThreatKind kind = ThreatKind::Virus;
    double angle = 0;    // radians; 0 points right, growing clockwise on screen
    double wobble = 0;   // radians, −0.16..0.16
    double rate = 1.2;   // 1.2..2.4: spin and wave of the drawing
    double progress = 0; // 0 at the outer radius, 1 at the inner radius
};

struct GuardHit
{
    QPointF position; // from the scene's centre
    double age = 0;   // s
};

struct GuardSpark
{
    QPointF position;
    QPointF velocity; // px/s
    double lifeLeft = 0;
    double fullLife = 0;
    double radius = 0;
    QColor color;
};

// The simulation of the shield guard scene: threats fly in from the outer radius, burst at the inner radius into a
// hit (which lights the force field) and sixteen sparks, and knock the shield back on a spring. Positions are px
// from the scene's centre. A plain value driven by the caller's time steps.
class GuardModel
{
public:
    static constexpr double kFirstSpawn = 0.6;  // s until the first threat
    static constexpr double kFlight = 1.15;     // s per flight
    static constexpr double kHitLife = 0.7;     // s a hit lights the field
    static constexpr double kSubStep = 0.03;    // s, the longest simulation step
    static constexpr double kMaxFrame = 0.25;   // s, the longest frame simulated

    explicit GuardModel(UniformSource random = UniformSource()) : m_random(std::move(random)) {}

    // The angle of the n-th threat.
    static double guardAngle(GuardSides sides, int n, UniformSource &random);
    // The kind of the n-th threat: virus, snake, worm, snake, bug, again and again.
    static ThreatKind kindOf(int n);
    static QColor colorOf(ThreatKind kind);
    // The sub-steps a frame delta is simulated in: steps of 0.03 s and a last shorter one, the delta clamped to
    // 0..0.25 s first.
    static QList<double> subSteps(double frameDelta);

    // One simulation step.
    void step(GuardSides sides, double dt, double innerRadius);
    // A whole frame: the delta clamped and split into sub-steps.
    void advance(GuardSides sides, double frameDelta, double innerRadius);
    // Empties the scene and puts the shield back in place; the spawn countdown and the threat counter go on.
    // True when something changed.
    bool clear();
    bool empty() const;

    const QList<GuardThreat> &threats() const { return m_threats; }
    const QList<GuardHit> &hits() const { return m_hits; }
    const QList<GuardSpark> &sparks() const { return m_sparks; }
    double spawnCountdown() const { return m_spawnCountdown; }
    int threatCounter() const { return m_threatCounter; }
    QPointF recoilOffset() const { return m_recoilOffset; }
    QPointF recoilVelocity() const { return m_recoilVelocity; }

    // For the scene's still pictures and for tests: put a threat in flight as it is.
    void addThreat(const GuardThreat &threat) { m_threats.append(threat); }
    void burst(const GuardThreat &threat, double innerRadius);

private:
    double pick(double a, double b) { return m_random.pick(a, b); }

    UniformSource m_random;
    QList<GuardThreat> m_threats;
    QList<GuardHit> m_hits;
    QList<GuardSpark> m_sparks;
    double m_spawnCountdown = kFirstSpawn;
    int m_threatCounter = 0;
    QPointF m_recoilOffset;
    QPointF m_recoilVelocity;
};

} // namespace vantel
