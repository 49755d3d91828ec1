/*
 * Animates a scene in two layers: Flight holds the moving values and advances them in step(), and
 * MongooseFlight feeds it time and paints it. Frame callbacks reach tick(), which splits the
 * elapsed time into short steps; each step emits changed(), which schedules a repaint. sync()
 * decides whether the ticker runs, and with reduced motion it stops the ticker and has hold() set
 * a still picture.
 */
#include "kit/scenes/mongoose_flight.h"

#include "kit/theme/shield_colors.h"
#include "kit/theme/system_appearance.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/motion.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace flight {

namespace {
// Spring of the lift: stiffness 70, damping ratio 0.82.
constexpr double kStiffness = 70;
// About 13.7. A ratio below 1 lets the lift overshoot slightly, which is why step() also has to
// cope with a lift below 0.
const double kDamping = 2 * 0.82 * std::sqrt(kStiffness);
} // namespace

// Eases with zero slope at both ends, for v in 0..1: 0.25 gives about 0.156. The caller clamps
// first.
double smooth(double v)
{
    return v * v * (3 - 2 * v);
}

// A blink fills the first 0.16 of each 3.8 of clock as half a sine: clock 3.88 leaves 0.08, the
// middle, and gives 1. A negative clock gives 0.
double blinkAt(double clock)
{
    const double m = std::fmod(clock, 3.8);
    return m >= 0 && m < 0.16 ? std::sin(M_PI * m / 0.16) : 0.0;
}

Flight::Flight(QObject *parent) : Flight(UniformSource(kSeed), parent)
{
}

Flight::Flight(UniformSource random, QObject *parent) : QObject(parent), m_random(std::move(random))
{
    seed();
}

void Flight::seed()
{
    m_streaks.reserve(kStreaks);
    for (int i = 0; i < kStreaks; ++i) {
        Streak s;
        s.x = m_random.next();
        s.y = 0.12 + 0.76 * m_random.next();
        s.length = m_random.next();
        s.speed = 0.7 + 0.8 * m_random.next();
        s.width = 2 + 1.6 * m_random.next();
        m_streaks.push_back(s);
    }
    m_puffs.reserve(kPuffs);
    for (int i = 0; i < kPuffs; ++i) {
        Puff p;
        p.x = 1.2 * m_random.next();
        p.y = 0.1 + 0.8 * m_random.next();
        p.size = 0.55 + 0.75 * m_random.next();
        m_puffs.push_back(p);
    }
    m_sparks.reserve(kSparks);
    for (int i = 0; i < kSparks; ++i) {
        Spark s;
        s.x = m_random.next();
        s.y = m_random.next();
        s.radius = 0.8 + 1.6 * m_random.next();
        s.speed = 0.5 + m_random.next();
        s.phase = 6 * m_random.next();
        m_sparks.push_back(s);
    }
}

void Flight::step(bool done, double dt)
{
    m_elapsed += dt;

    const double target = !done && m_elapsed >= kRestSeconds ? 1.0 : 0.0;
    if (target == 1.0 && !m_launched) {
        m_launched = true;
        // The second ring starts below 0 and so trails the first by 0.18 of kRingSeconds.
        // m_launched limits this to one launch until restart().
        m_rings = {0, -0.18};
    }

    if (done) {
        m_sinceDone += dt;
        m_landing = smooth(std::clamp((m_sinceDone - kLandingDelay) / kLandingSeconds, 0.0, 1.0));
    }

    m_liftVelocity += ((target - m_lift) * kStiffness - kDamping * m_liftVelocity) * dt;
    m_lift += m_liftVelocity * dt;

    // The cap at 1 stops a long step from overshooting; at 0.03 s the glow closes 6.6 % of the
    // gap.
    m_doneGlow += ((done ? 1.0 : 0.0) - m_doneGlow) * std::min(2.2 * dt, 1.0);

    // The scene's own time runs out as the landing reaches 1, which brings the clock, cape, tail
    // and drifting items to a smooth stop. The lift, glow and rings use dt and are not slowed.
    const double h = 1.8 * dt * (1 - m_landing);
    const double m = std::max(m_lift, 0.0);
    m_clock += h;
    m_capePhase += (9 * m + 4.5) * h;
    m_tailPhase += (5 * m + 3) * h;
    m_drift += 0.22 * h;

    // The scroll rate is 0.32 with no lift and 1.42 at full lift.
    const double r = 1.1 * m + 0.32;
    for (Puff &p : m_puffs) {
        // Larger puffs move faster, which gives depth: size 0.55 has factor 0.83 and size 1.3 has
        // 1.28.
        p.x -= 0.22 * h * r * (0.6 * p.size + 0.5);
        if (p.x < -0.3) {
            p.x = 1.05 + 0.3 * m_random.next();
            p.y = 0.1 + 0.8 * m_random.next();
        }
    }
    for (Spark &s : m_sparks) {
        s.x -= 0.5 * h * r * s.speed;
        if (s.x < -0.02)
            s.x = 1.02;
    }
    for (Streak &s : m_streaks) {
        s.x -= 0.9 * h * r * s.speed;
        if (s.x < -0.7) {
            s.x = 1 + 0.3 * m_random.next();
            s.y = 0.12 + 0.76 * m_random.next();
        }
    }
    for (double &v : m_rings)
        v = v >= 1 ? 1.0 : v + dt / kRingSeconds;

    emit changed();
}

// Jumps to the end values without stepping: full lift while working, or no lift and full glow when
// done. Rings at 1 count as finished.
void Flight::hold(bool done)
{
    m_lift = done ? 0.0 : 1.0;
    m_liftVelocity = 0;
    m_doneGlow = done ? 1.0 : 0.0;
    m_rings = {1, 1};
    emit changed();
}

// Clears only the timeline. Lift, glow and phases stay as they are, so the next steps ease on from
// the current picture.
void Flight::restart()
{
    m_landing = 0;
    m_elapsed = 0;
    m_sinceDone = 0;
    m_launched = false;
}

} // namespace flight

// ---- MongooseFlight ----------------------------------------------------------------------------------------------

MongooseFlight::MongooseFlight(QWidget *parent, double height, double radius) : QWidget(parent), m_radius(radius)
{
    setFixedHeight(int(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(tr("Flight animation"));
    connect(&m_flight, &flight::Flight::changed, this, qOverload<>(&QWidget::update));
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, &MongooseFlight::sync);
    sync();
}

MongooseFlight::~MongooseFlight()
{
    // The ticker's callback captures this, so it must be removed before the widget is gone.
    stopTicker();
}

void MongooseFlight::setDone(bool done)
{
    // Only a change from done back to not done restarts. Without it a finished landing would stay
    // at 1 and hold the scene's time at zero.
    if (m_done && !done)
        m_flight.restart();
    m_done = done;
    sync();
}

void MongooseFlight::tick(qint64 nowMs)
{
    // A long gap counts as at most 0.25 s, and the short steps below keep the lift's spring
    // stable.
    double dt = std::clamp((nowMs - m_last) / 1000.0, 0.0, 0.25);
    m_last = nowMs;
    while (dt > 0) {
        const double h = std::min(dt, 0.03);
        m_flight.step(m_done, h);
        dt -= h;
    }
    // Once landed the scene no longer moves, so the frame callbacks end here; sync() starts them
    // again when needed.
    if (m_done && m_flight.landing() >= 1)
        stopTicker();
}

QSize MongooseFlight::sizeHint() const
{
    return {380, height()};
}

// May be called at any time: a running ticker is left alone, and a finished landing doesn't start
// a new one.
void MongooseFlight::sync()
{
    if (reduceMotion()) {
        stopTicker();
        m_flight.hold(m_done);
        return;
    }
    if (m_ticker != 0)
        return;
    if (m_done && m_flight.landing() >= 1)
        return;
    m_last = 0;
    startTicker();
}

void MongooseFlight::startTicker()
{
    if (m_ticker != 0)
        return;
    m_ticker = FrameTicker::instance().add([this](qint64 elapsedMs) { tick(elapsedMs); });
}

void MongooseFlight::stopTicker()
{
    if (m_ticker == 0)
        return;
    FrameTicker::instance().remove(m_ticker);
    m_ticker = 0;
}

void MongooseFlight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    flight::paintFlight(painter, QSizeF(size()), m_flight, ShieldColors::of(this), ShieldColors::isDarkPalette(this),
                        m_radius);
}

void MongooseFlight::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    sync();
}

void MongooseFlight::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are looked up while painting, and with the ticker stopped no step would trigger a
    // repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace vantel
