#pragma once
// The flight scene at the top of the progress dialog: the caped mascot flies to the right through clouds, streaks
// and sparks while a job runs, and when the job has succeeded it drifts back, glows in the success colour and
// the whole scene slows to a stop. The model is a plain function of the steps it is fed and of its seeded random
// source; the painter only reads it.

#include "kit/scenes/caped_mongoose.h"
#include "kit/scenes/scene_random.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <initializer_list>
#include <vector>

class QPainter;

namespace vantel {

class ShieldColors;

namespace flight {

// Positions are fractions of the scene's width and height.
struct Streak
{
    double x = 0, y = 0;
    double length = 0; // 0..1
    double speed = 0;  // factor
    double width = 0;  // stroke width in logical pixels
};

struct Puff
{
    double x = 0, y = 0;
    double size = 0; // factor of the cloud's radius and speed
};

struct Spark
{
    double x = 0, y = 0;
    double radius = 0; // logical pixels
    double speed = 0;  // factor
    double phase = 0;  // 0..6: twinkle phase and colour choice
};

// The simulation. Everything in the sky moves to the left while the mascot stays near the middle.
class Flight : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kSeed = 11;
    static constexpr int kStreaks = 26;
    static constexpr int kPuffs = 7;
    static constexpr int kSparks = 34;
    // Time before take-off, and how long a take-off ring plays.
    static constexpr double kRestSeconds = 0.3;
    static constexpr double kRingSeconds = 0.85;
    // Landing starts this long after success and takes kLandingSeconds.
    static constexpr double kLandingDelay = 2.0;
    static constexpr double kLandingSeconds = 1.4;

    explicit Flight(QObject *parent = nullptr);
    // A flight seeded from another random source (the particle layout follows from it).
    explicit Flight(UniformSource random, QObject *parent = nullptr);

    // Advances the model by dt seconds; notifies once at the end.
    void step(bool done, double dt);
    // The still frame shown when the platform asks for reduced motion; notifies.
    void hold(bool done);
    // Makes a finished flight fly again: the next take-off plays the rings again.
    void restart();

    const std::vector<Streak> &streaks() const { return m_streaks; }
    const std::vector<Puff> &puffs() const { return m_puffs; }
    const std::vector<Spark> &sparks() const { return m_sparks; }
    double lift() const { return m_lift; }
    double liftVelocity() const { return m_liftVelocity; }
    double doneGlow() const { return m_doneGlow; }
    double landing() const { return m_landing; }
    double clock() const { return m_clock; }
    double capePhase() const { return m_capePhase; }
    double tailPhase() const { return m_tailPhase; }
    double drift() const { return m_drift; }
    const std::array<double, 2> &rings() const { return m_rings; }
    double elapsed() const { return m_elapsed; }
    double sinceDone() const { return m_sinceDone; }
    bool launched() const { return m_launched; }

signals:
    void changed();

private:
    void seed();

    UniformSource m_random;
    std::vector<Streak> m_streaks;
    std::vector<Puff> m_puffs;
    std::vector<Spark> m_sparks;
    double m_lift = 0;
    double m_liftVelocity = 0;
    double m_doneGlow = 0;
    double m_landing = 0;
    double m_clock = 0;
    double m_capePhase = 0;
    double m_tailPhase = 0;
    double m_drift = 0;
    std::array<double, 2> m_rings{1, 1};
    double m_elapsed = 0;
    double m_sinceDone = 0;
    bool m_launched = false;
};

// smooth(v) = v² (3 − 2v).
double smooth(double v);

// The eyelids over a clock: shut for 0.16 clock units in every 3.8.
double blinkAt(double clock);

// The mascot's pose for the model's current state.
CapedPose poseOf(const Flight &flight);

// One copy of the mascot: moved dx logical pixels sideways, at an opacity.
struct FigureCopy
{
    double dx = 0;
    double opacity = 1;
};

// Draws the mascot with its reference origin at anchor, scaled by scale and mirrored to face right, once for
// each copy in order. The figure is painted a single time into an offscreen picture bounded to it, and each copy
// composites that whole picture at its opacity (an afterimage blends once, not shape by shape).
void paintFigure(QPainter &painter, const CapedPose &pose, QPointF anchor, double scale,
                 std::initializer_list<FigureCopy> copies);

// The mascot's scale in a scene of the given size.
double figureScale(const QSizeF &size);

// Draws one frame of the scene into w × h logical pixels at the painter's origin, clipped to a rectangle rounded
// with radius. Reads the model only.
void paintFlight(QPainter &painter, const QSizeF &size, const Flight &flight, const ShieldColors &colors, bool dark,
                 double radius);

} // namespace flight

// The view: a box of all available width and a fixed height that runs the flight on the shared per-frame ticker.
// It lands and stops by itself once done is set; clearing done makes it fly again.
class MongooseFlight : public QWidget
{
    Q_OBJECT
public:
    explicit MongooseFlight(QWidget *parent = nullptr, double height = 220, double radius = 24);
    ~MongooseFlight() override;

    bool done() const { return m_done; }
    void setDone(bool done);
    double radius() const { return m_radius; }

    const flight::Flight &model() const { return m_flight; }
    // Whether the per-frame ticker runs for this scene.
    bool isTicking() const { return m_ticker != 0; }

    // One frame of the loop at the ticker's time (milliseconds since the ticker started): the time since the
    // last frame, at most 0.25 s, runs in physics steps of at most 0.03 s.
    void tick(qint64 nowMs);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void startTicker();
    void stopTicker();

    flight::Flight m_flight;
    double m_radius;
    bool m_done = false;
    int m_ticker = 0;
    qint64 m_last = 0;
};

} // namespace vantel
