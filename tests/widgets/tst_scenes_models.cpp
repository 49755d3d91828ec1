// The scene models frame by frame: the mascot's pose, the patrol walk, the shield guard simulation and drawing
// geometry, and the backdrop mesh and its cache.
#include "kit/scenes/guard_model.h"
#include "kit/scenes/mongoose_painter.h"
#include "kit/scenes/patrol_model.h"
#include "kit/scenes/pattern_mesh.h"
#include "kit/scenes/shield_guard.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace vantel;

namespace {

// A random source that always gives the same value.
UniformSource constant(double value)
{
    // The value is captured by copy, so it outlives this call. Wrapping the lambda in
    // std::function picks the constructor that takes a source of numbers instead of the one that
    // takes a seed. With 0.5, a draw from a range gives its middle.
    return UniformSource(std::function<double()>([value] { return value; }));
}

// Feeds the patrol equal frames of `stepUs` microseconds after a first (dropped) frame; returns the elapsed time.
qint64 run(PatrolModel &model, qint64 fromUs, qint64 stepUs, int frames)
{
    // The start time itself is not ticked; the caller has done that. Passing the returned time to
    // the next run() continues without a gap.
    qint64 t = fromUs;
    for (int i = 0; i < frames; ++i) {
        t += stepUs;
        model.tick(t);
    }
    return t;
}

// Sums of this step have no rounding error, so the tests can name the exact frame on which
// something happens: 64 steps are 1 s and 192 steps are 3 s.
constexpr qint64 kStep = 15625; // 1/64 s, exact in binary

double norm(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

// The models get their time and random numbers from the test, so no window or real waiting is
// needed. meshCache() is the exception: it waits for a real timer.
class ScenesModels : public QObject
{
    Q_OBJECT

private slots:
    // ---- The mascot's pose ---------------------------------------------------------------------------------------

    void pose_data()
    {
        // The rows agree on these formulas for a walking figure: a front leg is at −7.5 + 47.5 ×
        // (2 × stride − 1) × swing, and the back leg of the same pair swings by the same amount
        // the other way from −2.5. Lift is 9 × near, plus 7 when standing, and the tail is at −2 +
        // (6 − 16 × near + 2) × swing.
        QTest::addColumn<double>("near");
        QTest::addColumn<double>("far");
        QTest::addColumn<double>("stand");
        QTest::addColumn<double>("swing");
        QTest::addColumn<QList<double>>("expected"); // far front, far back, near front, near back, x scale, lift, tail
        QTest::newRow("rest") << 0.0 << 0.0 << 0.0 << 0.0 << QList<double>{-7.5, -2.5, -7.5, -2.5, 1, 0, -2};
        // The four legs take fixed angles and the x scale stays 1, but lift and tail still follow
        // the near stride: the lift is 7.2 + 7 = 14.2 and the tail −2 − 4.8 × 0.7 = −5.36.
        QTest::newRow("standing ignores strides") << 0.8 << 0.3 << 1.0 << 0.7
                                                  << QList<double>{-3, 3, 7, -7, 1, 9 * 0.8 + 7, -2 + (6 - 12.8 + 2) * 0.7};
        // The swing amounts to 47.5 × 0.45 = 21.375, so the near front leg is at −7.5 − 21.375 =
        // −28.875 and the far one at −7.5 + 21.375 = 13.875. The x scale is 1 + 0.06 × 0.45 =
        // 1.027.
        QTest::newRow("patrol swing, near legs at 0") << 0.0 << 1.0 << 0.0 << 0.45
                                                     << QList<double>{13.875, -23.875, -28.875, 18.875, 1.027, 0, 1.6};
        QTest::newRow("patrol swing, near legs at 1") << 1.0 << 0.0 << 0.0 << 0.45
                                                     << QList<double>{-28.875, 18.875, 13.875, -23.875, 0.973, 9, -5.6};
        // A near stride of 0.5 is the middle of the swing: the near legs are at their rest angles,
        // the x scale is 1 and the lift is half of 9.
        QTest::newRow("striding icon") << 0.5 << 0.0 << 0.0 << 0.7
                                       << QList<double>{-40.75, 30.75, -7.5, -2.5, 1.0, 4.5,
                                                        -2 + (6 - 8 + 2) * 0.7};
        // Legs and tail go on growing with the swing (−7.5 − 95 = −102.5), while the x scale stops
        // at 1.06, its value for a swing of 1.
        QTest::newRow("swing above 1 keeps the squash of 1") << 0.0 << 0.0 << 0.0 << 2.0
                                                            << QList<double>{-102.5, 92.5, -102.5, 92.5, 1.06, 0, 14};
    }

    void pose()
    {
        QFETCH(double, near);
        QFETCH(double, far);
        QFETCH(double, stand);
        QFETCH(double, swing);
        QFETCH(QList<double>, expected);
        const MongoosePose p = MongoosePose::of(near, far, stand, swing);
        // The order must match the list in pose_data(), as the values are compared by index.
        const QList<double> got{p.farFrontLeg, p.farBackLeg, p.nearFrontLeg, p.nearBackLeg, p.scaleX, p.lift, p.tail};
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - expected[i]) < 1e-9, qPrintable(QStringLiteral("value %1: %2, expected %3")
                                                                            .arg(i).arg(got[i]).arg(expected[i])));
    }

    // The 7 added to each leg is the same 7 that standing adds to the lift in pose_data(), so body
    // and legs grow together. A full swing is passed to show that it doesn't squash a standing
    // figure.
    void standingLegsAreLonger()
    {
        const MongoosePose walk = MongoosePose::of(0, 0, 0, 1);
        const MongoosePose stand = MongoosePose::of(0, 0, 1, 1);
        QCOMPARE(stand.farLegLength - walk.farLegLength, 7.0);
        QCOMPARE(stand.nearLegLength - walk.nearLegLength, 7.0);
        QCOMPARE(stand.scaleY, 1.0);
    }

    void paintingLeavesThePainterAsItWas()
    {
        QImage image(200, 130, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and the check of the empty corner below needs a
        // known start.
        image.fill(Qt::transparent);
        QPainter p(&image);
        // With a transform other than the identity, a painter that was merely reset instead of
        // restored would be noticed.
        p.translate(3, 4);
        const QTransform before = p.worldTransform();
        paintMongoose(p, 0.3, 0.7, 0.2, 0.45, 3, -10);
        QCOMPARE(p.worldTransform(), before);
        // Painting has to be finished before the pixels are read.
        p.end();
        // The body's middle is painted, the corner far above the ear is not.
        QVERIFY(qAlpha(image.pixel(115, 90)) > 200);
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    }

    // ---- The patrol walk -----------------------------------------------------------------------------------------

    void fadesInOverFourTenths()
    {
        PatrolModel model(constant(0.5));
        // The return value tells whether the ticker has to be started: true from standstill, false
        // when it is already running or when walking is switched off.
        QVERIFY(model.setWalking(true));
        QVERIFY(!model.tick(16000)); // the first frame after a start is never applied
        QCOMPARE(model.opacity(), 0.0);
        // 19 frames of 20 ms make 0.38 s, just short of the 0.4 s fade; one more frame completes
        // it.
        qint64 t = run(model, 16000, 20000, 19);
        QVERIFY(model.opacity() < 1.0);
        run(model, t, 20000, 1);
        QCOMPARE(model.opacity(), 1.0);
    }

    void firstSniffAfterThreeSeconds()
    {
        PatrolModel model(constant(0.5));
        model.setWalking(true);
        model.tick(1000);
        // 191 frames are 2.984375 s and the 192nd makes exactly 3 s. At 58 px/s that is 174 px of
        // walking, which ends at 110.
        qint64 t = run(model, 1000, kStep, 191);
        QCOMPARE(model.mode(), PatrolModel::Mode::Walk);
        run(model, t, kStep, 1);
        QCOMPARE(model.mode(), PatrolModel::Mode::Sniff);
        QCOMPARE(model.position(), 110.0);
    }

    void sniffPoseAndNextWalk()
    {
        PatrolModel model(constant(0.5));
        model.setWalking(true);
        model.tick(1000);
        qint64 t = run(model, 1000, kStep, 192); // the sniff starts
        const double at = model.position();
        // 0.15 s into the sniff: the nose is at its lowest.
        t = run(model, t, kStep, 10);
        PatrolModel::Frame f = model.frame(false);
        QCOMPARE(model.sniffTime(), 0.15625);
        QVERIFY(f.headTilt < -13.9);
        QCOMPARE(f.nearStride, 0.0);
        QCOMPARE(f.ringProgress, -1.0);
        // 1.8 s in: looking up, standing, the ring half grown.
        t = run(model, t, kStep, 105); // sniff time 1.796875
        f = model.frame(false);
        QVERIFY(std::abs(f.headTilt - 10 * std::sin(std::numbers::pi * (model.sniffTime() - 1.2) / 1.2)) < 1e-9);
        QCOMPARE(f.stand, 0.6);
        QVERIFY(std::abs(f.ringProgress - (model.sniffTime() - 1.2) / 1.2) < 1e-9);
        QCOMPARE(model.position(), at); // no step while sniffing
        // Past 2.4 s the walk goes on, with 4 + 5u seconds until the next sniff.
        run(model, t, kStep, 39);
        QCOMPARE(model.mode(), PatrolModel::Mode::Walk);
        QCOMPARE(model.walkTimeLeft(), 6.5);
    }

    void turnsAtBothEnds()
    {
        PatrolModel model(constant(0.9));
        model.setStripWidth(756);
        model.setWalking(true);
        model.tick(1000);
        double highest = -1e9, lowest = 1e9;
        bool turnedBack = false;
        qint64 t = 1000;
        // Sixty seconds leave time for a full trip to the right and back, sniffs included.
        for (int i = 0; i < 64 * 60; ++i) {
            t += kStep;
            model.tick(t);
            highest = std::max(highest, model.position());
            if (model.direction() < 0)
                turnedBack = true;
            // The lowest position counts only after the first turn, because the walk begins to the
            // left of the left turning point.
            if (turnedBack)
                lowest = std::min(lowest, model.position());
        }
        // The right turn lies 72 px before the end of the 756 px strip. A frame moves the figure
        // by 58 / 64 = 0.90625 px, and the exact extremes below show that a step past a turning
        // point is held at that point.
        QCOMPARE(model.rightTurn(), 684.0);
        QCOMPARE(highest, 684.0);
        QCOMPARE(lowest, 8.0);
    }

    void longFramesAreDropped_data()
    {
        // A frame is applied when it is longer than zero and at most 0.2 s, the limit included.
        QTest::addColumn<qint64>("deltaUs");
        QTest::addColumn<bool>("applied");
        QTest::newRow("a quarter second after a pause") << qint64(250000) << false;
        QTest::newRow("no time") << qint64(0) << false;
        QTest::newRow("backwards") << qint64(-5000) << false;
        QTest::newRow("the longest applied") << qint64(200000) << true;
        QTest::newRow("a sixtieth") << qint64(16667) << true;
    }

    void longFramesAreDropped()
    {
        QFETCH(qint64, deltaUs);
        QFETCH(bool, applied);
        PatrolModel model(constant(0.5));
        model.setWalking(true);
        model.tick(1000);
        const qint64 t = run(model, 1000, kStep, 4);
        const double before = model.position();
        // tick() reports whether the frame was applied. At 58 px/s the longest one, 0.2 s, moves
        // the figure by 11.6 px; a dropped one doesn't move it at all.
        QCOMPARE(model.tick(t + deltaUs), applied);
        const double moved = model.position() - before;
        QVERIFY(std::abs(moved - (applied ? 58.0 * deltaUs / 1e6 : 0.0)) < 1e-9);
        // The frame after a dropped one is applied normally: 1/60 s moves the figure about 0.97 px.
        const double next = model.position();
        // A dropped frame still sets the time from which the next one is measured. Otherwise the
        // frame after the quarter second pause would count as 266667 µs and be dropped too, and
        // the walk would never resume.
        QVERIFY(model.tick(t + deltaUs + 16667));
        QVERIFY(std::abs(model.position() - next - 0.967) < 0.001);
    }

    void reducedMotionStillsOnlyTheLimbs()
    {
        PatrolModel model(constant(0.5));
        model.setWalking(true);
        model.tick(1000);
        run(model, 1000, kStep, 20);
        // Both frames are taken without a tick in between, so they describe the same moment and
        // differ only through the reduced motion flag.
        const PatrolModel::Frame still = model.frame(true);
        const PatrolModel::Frame moving = model.frame(false);
        QCOMPARE(still.nearStride, 0.0);
        QCOMPARE(still.farStride, 0.0);
        QVERIFY(moving.nearStride > 0 || moving.farStride > 0);
        QCOMPARE(still.left, moving.left);
        QCOMPARE(still.opacity, moving.opacity);
    }

    void fadeOutStopsAndResets()
    {
        PatrolModel model(constant(0.5));
        model.setWalking(true);
        model.tick(1000);
        // One second of walking, so the fade-out starts from full opacity.
        qint64 t = run(model, 1000, kStep, 64);
        const double gait = model.gaitPhase();
        QVERIFY(!model.setWalking(false));
        // 25 frames are 0.390625 s, just short of the 0.4 s fade, so the model is still running.
        t = run(model, t, kStep, 25);
        QVERIFY(model.running());
        t = run(model, t, kStep, 1); // 26 frames of 1/64 s take the opacity from 1 to 0
        QVERIFY(!model.running());
        QCOMPARE(model.opacity(), 0.0);
        QCOMPARE(model.position(), PatrolModel::kStartPosition);
        QCOMPARE(model.direction(), 1.0);
        QVERIFY(model.gaitPhase() > gait); // walking went on during the fade; the gait is not reset
        QVERIFY(!model.frame(false).visible);
        // Walking again starts the ticker afresh.
        QVERIFY(model.setWalking(true));
        // One step after the last tick would normally be an applied frame. It is refused because a
        // restart drops its first frame.
        QVERIFY(!model.tick(t + kStep));
    }

    void offAndOnAgainWithinTheFade()
    {
        PatrolModel model(constant(0.5));
        model.setWalking(true);
        model.tick(1000);
        qint64 t = run(model, 1000, kStep, 64);
        model.setWalking(false);
        // Ten frames use up 0.15625 s of the 0.4 s fade, so the opacity is between the two ends
        // when walking is switched on again.
        t = run(model, t, kStep, 10);
        const double dip = model.opacity();
        QVERIFY(dip < 1.0 && dip > 0.0);
        QVERIFY(!model.setWalking(true)); // the ticker never stopped
        const double where = model.position();
        // 20 frames, 0.3125 s, are more than the way back to full opacity needs.
        run(model, t, kStep, 20);
        QCOMPARE(model.opacity(), 1.0);
        QVERIFY(model.position() > where); // not reset
    }

    // ---- The shield guard ----------------------------------------------------------------------------------------

    void subSteps_data()
    {
        // A frame time is clamped to 0.25 s and then cut into steps of 0.03 s with the rest last:
        // 2 s become 0.25 = 8 × 0.03 + 0.01. A negative time gives no steps, so nothing moves.
        QTest::addColumn<double>("delta");
        QTest::addColumn<QList<double>>("steps");
        QTest::newRow("a tenth") << 0.1 << QList<double>{0.03, 0.03, 0.03, 0.01};
        QTest::newRow("one frame") << 0.016 << QList<double>{0.016};
        QTest::newRow("a long pause is clamped") << 2.0
                                                 << QList<double>{0.03, 0.03, 0.03, 0.03, 0.03, 0.03, 0.03, 0.03, 0.01};
        QTest::newRow("backwards") << -0.5 << QList<double>{};
    }

    void subSteps()
    {
        QFETCH(double, delta);
        QFETCH(QList<double>, steps);
        const QList<double> got = GuardModel::subSteps(delta);
        // A difference in size ends the test here, which keeps the index in the loop below within
        // both lists.
        QCOMPARE(got.size(), steps.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY(std::abs(got[i] - steps[i]) < 1e-12);
    }

    void kindsCycle()
    {
        // Five entries make up the cycle, and the sixth shows that it starts again with the virus.
        const QList<ThreatKind> expected{ThreatKind::Virus, ThreatKind::Snake, ThreatKind::Worm,
                                         ThreatKind::Snake, ThreatKind::Bug,   ThreatKind::Virus};
        GuardModel model{UniformSource(7)};
        QList<ThreatKind> kinds;
        // Spawns come every 1.7 to 3 s and flights last 1.15 s: record each threat as it appears.
        int seen = 0;
        // 2000 frames of 16 ms are 32 s. Six threats need at most 0.6 + 5 × 3 = 15.6 s, so the
        // limit just prevents an endless loop when threats fail to appear.
        for (int frame = 0; frame < 2000 && kinds.size() < 6; ++frame) {
            model.advance(GuardSides::Around, 0.016, 90);
            // The counter is watched, not the list's size, because threats leave the list when
            // they land. The shortest gap between spawns is far longer than a frame, so the last
            // entry is the new one.
            if (model.threatCounter() > seen) {
                seen = model.threatCounter();
                kinds.append(model.threats().last().kind);
            }
        }
        QCOMPARE(kinds, expected);
    }

    void firstThreatAfterSixTenths()
    {
        GuardModel model{UniformSource(3)};
        // The time is given in pieces because one call to advance() counts 0.25 s at most. The
        // three calls add up to 0.59 s, and the 0.02 s after them passes 0.6.
        model.advance(GuardSides::Around, 0.25, 90);
        model.advance(GuardSides::Around, 0.25, 90);
        model.advance(GuardSides::Around, 0.09, 90);
        QCOMPARE(model.threats().size(), 0);
        model.advance(GuardSides::Around, 0.02, 90);
        QCOMPARE(model.threats().size(), 1);
        // The lower bound is reduced by the length of the last call, part of which may already
        // have been taken off the new countdown.
        QVERIFY(model.spawnCountdown() >= 1.7 - 0.02 && model.spawnCountdown() < 3);
    }

    void anglesAround()
    {
        UniformSource random(11);
        for (int n = 0; n < 3; ++n) {
            const double angle = GuardModel::guardAngle(GuardSides::Around, n, random);
            // Successive threats are turned by a fixed angle with a random part of up to 0.25
            // either way, so the expected angle grows with n and is not wrapped to one turn.
            QVERIFY(std::abs(angle - n * 2.399963) <= 0.25);
        }
    }

    void anglesFromBothSides()
    {
        UniformSource random(5);
        int left = 0;
        for (int n = 0; n < 200; ++n) {
            const double angle = GuardModel::guardAngle(GuardSides::Both, n, random);
            // Angle 0 is the right side and π the left. The spread of 0.85 is less than π / 2, so
            // a quarter turn separates the two sides without overlap.
            const bool fromLeft = angle > std::numbers::pi / 2;
            left += fromLeft;
            QVERIFY(std::abs(angle - (fromLeft ? std::numbers::pi : 0.0)) <= 0.85);
        }
        // The bounds are wide on purpose: they prove that both sides occur in fair numbers without
        // fixing the generator's exact sequence.
        QVERIFY(left > 50 && left < 150);
    }

    void drawsInOrder()
    {
        // countdown, angle, wobble, rate: a source that counts its draws shows the order.
        QList<double> values{0.0, 0.5, 1.0 - 1e-9, 0.25};
        int drawn = 0;
        GuardModel model(UniformSource(std::function<double()>([&] { return values[drawn++ % values.size()]; })));
        // step() takes the whole 0.6 s at once, where advance() would clamp and divide it. That is
        // just enough for the first spawn.
        model.step(GuardSides::Around, 0.6, 90);
        QCOMPARE(drawn, 4);
        const GuardThreat &threat = model.threats().first();
        QCOMPARE(model.spawnCountdown(), 1.7);
        QVERIFY(std::abs(threat.angle - 0.0) < 1e-12);       // n = 0, uniform(−0.25, 0.25) at 0.5
        QVERIFY(std::abs(threat.wobble - 0.16) < 1e-6);
        QVERIFY(std::abs(threat.rate - 1.5) < 1e-12);
        QVERIFY(std::abs(threat.progress - 0.6 / 1.15) < 1e-12); // made, then moved on in the same step
    }

    void burstAddsHitSparksAndRecoil()
    {
        GuardModel model{UniformSource(9)};
        GuardThreat threat;
        threat.kind = ThreatKind::Worm;
        threat.angle = std::numbers::pi / 2; // from below
        // The step of 0.01 s adds 0.01 / 1.15, about 0.0087, which takes the progress past 1 and
        // makes the threat burst.
        threat.progress = 0.999;
        model.addThreat(threat);
        model.step(GuardSides::Around, 0.01, 80);
        QCOMPARE(model.threats().size(), 0);
        QCOMPARE(model.hits().size(), 1);
        QCOMPARE(model.sparks().size(), 16);
        // y grows downwards, so an angle of π / 2 meets a shield of radius 80 at (0, 80).
        const QPointF impact(0, 80);
        QVERIFY(norm(model.hits().first().position - impact) < 1e-9);
        for (int i = 0; i < 16; ++i) {
            const GuardSpark &spark = model.sparks()[i];
            QCOMPARE(spark.color, i % 2 ? QColor(0xFFBFFFF5) : QColor(0xFFFF7A45));
            QVERIFY(spark.fullLife >= 0.3 && spark.fullLife < 0.65);
            QVERIFY(spark.radius >= 1.2 && spark.radius < 2.8);
            // The sparks start at the impact and have had at most one step of 0.01 s to move away.
            QVERIFY(norm(spark.position - impact) < 2);
        }
        // The shield swings away from the impact (upwards) by about a pixel and settles within about half a second.
        double peak = 0;
        for (int i = 0; i < 20; ++i) {
            model.advance(GuardSides::Around, 0.016, 80);
            // An upward recoil has a negative y, so the sign is turned to find the peak.
            peak = std::max(peak, -model.recoilOffset().y());
        }
        QVERIFY2(peak > 0.8 && peak < 2.0, qPrintable(QString::number(peak)));
        for (int i = 0; i < 20; ++i)
            model.advance(GuardSides::Around, 0.016, 80);
        QVERIFY(norm(model.recoilOffset()) < 0.15);
        // This brings the total to 50 frames, 0.8 s, past the life of hits and sparks. The model's
        // own first threat appears at about 0.6 s and needs 1.15 s to land, so it can't add a new
        // hit before the checks.
        for (int i = 0; i < 10; ++i)
            model.advance(GuardSides::Around, 0.016, 80);
        // Hits live 0.7 s, sparks at most 0.65 s.
        QCOMPARE(model.hits().size(), 0);
        QCOMPARE(model.sparks().size(), 0);
    }

    void flightTakesItsTime()
    {
        GuardModel model{UniformSource(1)};
        // 38 frames are 0.608 s. The threat made in the last of them already moves in that frame,
        // which is why the flight below counts 71 steps after 70 more frames.
        for (int i = 0; i < 38; ++i) // the first threat appears at 0.6 s
            model.advance(GuardSides::Around, 0.016, 90);
        QCOMPARE(model.threats().size(), 1);
        for (int i = 0; i < 70; ++i) // 71 steps of flight: 1.136 s
            model.advance(GuardSides::Around, 0.016, 90);
        QCOMPARE(model.hits().size(), 0);
        model.advance(GuardSides::Around, 0.016, 90); // 1.152 s
        QCOMPARE(model.hits().size(), 1);
    }

    void clearEmptiesButKeepsTheCount()
    {
        GuardModel model{UniformSource(2)};
        for (int i = 0; i < 200; ++i)
            model.advance(GuardSides::Around, 0.016, 90);
        // clear() reports whether there was anything to remove, so the model must hold something
        // for the first call to return true; the second call finds it empty and returns false.
        QVERIFY(!model.empty());
        const int counter = model.threatCounter();
        const double countdown = model.spawnCountdown();
        QVERIFY(model.clear());
        QVERIFY(model.threats().isEmpty() && model.hits().isEmpty() && model.sparks().isEmpty());
        QCOMPARE(model.recoilOffset(), QPointF(0, 0));
        QCOMPARE(model.recoilVelocity(), QPointF(0, 0));
        // Counter and countdown survive, so the order of kinds and the spawn timing go on where
        // they were.
        QCOMPARE(model.threatCounter(), counter);
        QCOMPARE(model.spawnCountdown(), countdown);
        QVERIFY(!model.clear());
    }

    void threatFadesIn_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("opacity");
        // The opacity is progress / 0.22, held at 1 from there on: 0.11 / 0.22 = 0.5.
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("half way in") << 0.11 << 0.5;
        QTest::newRow("in") << 0.22 << 1.0;
        QTest::newRow("arriving") << 0.9 << 1.0;
    }

    void threatFadesIn()
    {
        QFETCH(double, progress);
        QFETCH(double, opacity);
        QVERIFY(std::abs(threatFade(progress) - opacity) < 1e-12);
    }

    void threatsFlyFromOuterToInner()
    {
        GuardThreat threat;
        threat.angle = 1.0;
        threat.wobble = 0.1;
        for (double progress : {0.0, 1.0}) {
            threat.progress = progress;
            // The wobble is not zero here, yet at both ends of the flight the distance is exactly
            // the outer or inner radius.
            QVERIFY(std::abs(norm(threatPosition(threat, 52, 86)) - (progress == 0 ? 86 : 52)) < 1e-9);
        }
    }

    void forceField()
    {
        QVERIFY(fieldCells({}, 80, true).isEmpty());
        const GuardHit fresh{QPointF(80, 0), 0};
        const QList<FieldCell> lit = fieldCells({fresh}, 80, true);
        QVERIFY(!lit.isEmpty());
        for (const FieldCell &cell : lit) {
            const double m = norm(cell.centre);
            // For a radius of 80 the cells lie between 76.8 and 108.8 px from the centre, from
            // just inside the shield's edge outwards.
            QVERIFY(m >= 0.96 * 80 && m <= 80 + 28.8);
            QVERIFY(cell.opacity > 0 && cell.opacity <= 0.85);
            QVERIFY(norm(cell.centre - fresh.position) < 60); // only around the impact while fresh
        }
        // The ring runs out from the impact at 150 px/s.
        for (double age : {0.2, 0.4, 0.5}) {
            double farthest = 0;
            for (const FieldCell &cell : fieldCells({GuardHit{QPointF(80, 0), age}}, 80, true))
                farthest = std::max(farthest, norm(cell.centre - QPointF(80, 0)));
            // The ring has run 30, 60 and 75 px at the three ages; the farthest cell may lie up to
            // 30 px beyond that.
            QVERIFY2(farthest > 150 * age && farthest < 150 * age + 30, qPrintable(QString::number(farthest)));
        }
        // At the end of its life it has faded out.
        QVERIFY(fieldCells({GuardHit{QPointF(80, 0), 0.69}}, 80, true).isEmpty());
        // The light theme draws the same cells fainter.
        QVERIFY(fieldCells({fresh}, 80, false).first().opacity < lit.first().opacity);
    }

    void snakeTrail()
    {
        GuardThreat snake;
        snake.kind = ThreatKind::Snake;
        snake.rate = 1.7;
        snake.progress = 0;
        // The qualified name is needed because this test method has the same name as the free
        // function and hides it. With no progress there is no path behind the snake, hence no
        // trail.
        QVERIFY(vantel::snakeTrail(snake, 92, 151).isEmpty());
        snake.progress = 0.9;
        const QList<QPointF> trail = vantel::snakeTrail(snake, 92, 151);
        QCOMPARE(trail.size(), 34);
        // Neighbouring points keep a minimum distance of 2.6, so points don't pile up where the
        // snake moves slowly.
        for (int i = 1; i < trail.size(); ++i)
            QVERIFY(norm(trail[i] - trail[i - 1]) >= 2.6);
    }

    // ---- The backdrop mesh ---------------------------------------------------------------------------------------

    void phasesAreFixed()
    {
        const auto &phases = pattern::phases();
        // 70 equals the 10 × 7 vertices that meshShape() walks over, and it exceeds 54, the phase
        // index of the last triangle there.
        QCOMPARE(int(phases.size()), 70);
        for (double phase : phases)
            QVERIFY(phase >= 0 && phase < 2 * std::numbers::pi);
        QVERIFY(phases[0] != phases[1]);
    }

    void meshShape()
    {
        const QSizeF box(1240, 800);
        // The outer columns and rows must sit exactly on the edges of the box; a vertex moved off
        // an edge would leave a gap in the backdrop.
        for (int r = 0; r <= 6; ++r) {
            QCOMPARE(pattern::vertex(0, r, box).x(), 0.0);
            QCOMPARE(pattern::vertex(9, r, box).x(), 1240.0);
        }
        for (int c = 0; c <= 9; ++c) {
            QCOMPARE(pattern::vertex(c, 0, box).y(), 0.0);
            QCOMPARE(pattern::vertex(c, 6, box).y(), 800.0);
        }
        const QList<pattern::MeshTriangle> triangles =
            pattern::meshTriangles(box, QColor(0xFF1E9BF0), QColor(0xFF2BD49A), true);
        // 9 × 6 cells of two triangles each.
        QCOMPARE(triangles.size(), 108);
        QCOMPARE(triangles.first().phaseIndex, 0);
        // The last cell has the index 5 × 9 + 8 = 53. Its first triangle uses that phase and its
        // second one the next.
        QCOMPARE(triangles[106].phaseIndex, 53);
        QCOMPARE(triangles[107].phaseIndex, 54);
        // The bottom-right triangles lean to the tint, the top-left ones to the brand colour.
        const QColor topLeft = triangles.first().color, bottomRight = triangles.last().color;
        QVERIFY(topLeft.blue() > topLeft.green());
        QVERIFY(bottomRight.green() > bottomRight.blue());
        // The light theme's mesh is fainter.
        const auto light = pattern::meshTriangles(box, QColor(0xFF0E86E0), QColor(0xFF0E9F6E), false);
        QVERIFY(light.last().color.alpha() < bottomRight.alpha());
    }

    void meshCache()
    {
        MeshImage cache;
        // A short settle time on a real timer keeps the wait for the redraw below brief.
        cache.setSettleInterval(30);
        QSignalSpy changed(&cache, &MeshImage::changed);
        int drawn = 0;
        // Drawing is only counted, so the test can tell a cached picture from a new one.
        const auto draw = [&](QPainter &, QSizeF) { ++drawn; };
        const MeshImage::Key key{QColor(0xFF1E9BF0), QColor(0xFF2BD49A), true, 1};

        // A box without width gives no picture and must not call the draw function.
        QVERIFY(!cache.of(QSizeF(0, 300), key, draw, 1));
        QCOMPARE(drawn, 0);
        const auto first = cache.of(QSizeF(400, 300), key, draw, 1);
        QVERIFY(first);
        QCOMPARE(first->size(), QSize(400, 300));
        QVERIFY(cache.of(QSizeF(400, 300), key, draw, 1));
        QCOMPARE(drawn, 1);

        // Another size: the old picture, and a redraw once the size has settled; going back cancels it.
        QCOMPARE(cache.of(QSizeF(500, 300), key, draw, 1)->size(), QSize(400, 300));
        QVERIFY(cache.rebuildPending());
        cache.of(QSizeF(400, 300), key, draw, 1);
        QVERIFY(!cache.rebuildPending());
        cache.of(QSizeF(500, 300), key, draw, 1);
        QVERIFY(changed.wait(1000));
        // When the size has settled, the cache drops the old picture and signals the change. The
        // redraw itself happens in the next of() call, which is why the count reaches 2 only after
        // that.
        QVERIFY(!cache.hasImage());
        QCOMPARE(cache.of(QSizeF(500, 300), key, draw, 1)->size(), QSize(500, 300));
        QCOMPARE(drawn, 2);

        // Another key is drawn at once; a pixel ratio of 2 doubles the pixels.
        MeshImage::Key other = key;
        other.tint = QColor(0xFFFF5C6C);
        // The ratio is part of the key and also the last argument of of(), so both are set to 2
        // together.
        other.ratio = 2;
        QCOMPARE(cache.of(QSizeF(500, 300), other, draw, 2)->size(), QSize(1000, 600));
        QCOMPARE(drawn, 3);
    }

    void colorFade()
    {
        ColorFade fade;
        fade.setTarget(QColor(0, 0, 0), 0);
        QCOMPARE(fade.valueAt(0), QColor(0, 0, 0)); // the first colour at once
        QVERIFY(!fade.runningAt(0));
        fade.setTarget(QColor(200, 100, 0), 100);
        QCOMPARE(fade.valueAt(100), QColor(0, 0, 0));
        // A fade takes 900 ms, so 550 is half way from 100 to 1000 and each channel has covered
        // half its distance.
        QCOMPARE(fade.valueAt(550), QColor(100, 50, 0));
        QVERIFY(fade.runningAt(550));
        // A new target mid-way starts from the colour shown then.
        fade.setTarget(QColor(0, 0, 200), 550);
        QCOMPARE(fade.valueAt(550), QColor(100, 50, 0));
        QCOMPARE(fade.valueAt(1450), QColor(0, 0, 200));
        QVERIFY(!fade.runningAt(1450));
    }
};

QTEST_MAIN(ScenesModels)
#include "tst_scenes_models.moc"
