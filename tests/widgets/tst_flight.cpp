// The flight scene: its seeded model frame by frame, the view's frame loop with hand-fed ticker times, and the
// caped mascot's drawing.

#include "kit/theme/shield_colors.h"
#include "kit/scenes/caped_mongoose.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/scenes/mongoose_flight.h"
#include "kit/widgets/motion.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace vantel;
using flight::Flight;

namespace {

// Feeds the view's frame loop with ticker times of a steady frame rate, from `from` to `to` milliseconds.
void runFrames(MongooseFlight &view, qint64 from, qint64 to, qint64 frameMs = 16)
{
    // The last time fed is the last multiple of the frame that does not pass the end: 0 to 1990
    // stops at 1984. A following run that starts at 2000 thus continues with an ordinary 16 ms
    // frame.
    for (qint64 t = from; t <= to; t += frameMs)
        view.tick(t);
}

// Steps a model as 60 frames a second would, for the given seconds.
void fly(Flight &model, bool done, double seconds)
{
    // Rounds to whole frames, so 0.28 s becomes 17 frames (16.8 rounded), which is really 0.283 s.
    const int frames = int(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) {
        double dt = 1.0 / 60;
        while (dt > 0) {
            // The same 0.03 s limit on one step that the view's frame loop keeps. A frame of 1/60
            // s is shorter, so it goes through in a single step.
            const double h = std::min(dt, 0.03);
            model.step(done, h);
            dt -= h;
        }
    }
}

// Compares without tolerance, because two models with the same seed and the same steps must agree
// to the last bit. The indexes run over the first model's lists, so both models need equal counts.
bool sameLayout(const Flight &a, const Flight &b)
{
    for (size_t i = 0; i < a.streaks().size(); ++i) {
        const auto &x = a.streaks()[i];
        const auto &y = b.streaks()[i];
        if (x.x != y.x || x.y != y.y || x.length != y.length || x.speed != y.speed || x.width != y.width)
            return false;
    }
    for (size_t i = 0; i < a.puffs().size(); ++i) {
        const auto &x = a.puffs()[i];
        const auto &y = b.puffs()[i];
        if (x.x != y.x || x.y != y.y || x.size != y.size)
            return false;
    }
    for (size_t i = 0; i < a.sparks().size(); ++i) {
        const auto &x = a.sparks()[i];
        const auto &y = b.sparks()[i];
        if (x.x != y.x || x.y != y.y || x.radius != y.radius || x.speed != y.speed || x.phase != y.phase)
            return false;
    }
    return true;
}

// Returns 0 for an image with nothing drawn on it.
int maxAlpha(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

class TestFlight : public QObject
{
    Q_OBJECT

private slots:
    void init() { forceReduceMotion(false); }
    // Runs after each test, also after a failed one, so a forced setting does not reach the next
    // test.
    void cleanup() { forceReduceMotion(std::nullopt); }

    void sameSeedSameSky()
    {
        Flight a, b;
        QCOMPARE(a.streaks().size(), size_t(Flight::kStreaks));
        QCOMPARE(a.puffs().size(), size_t(Flight::kPuffs));
        QCOMPARE(a.sparks().size(), size_t(Flight::kSparks));
        QVERIFY(sameLayout(a, b));
        // Long enough that every kind of particle has left on the left and come back, drawing new heights.
        fly(a, false, 40);
        fly(b, false, 40);
        QVERIFY(sameLayout(a, b));
        QCOMPARE(a.lift(), b.lift());

        Flight other(UniformSource(12));
        // Also shows that the comparison can fail: a different seed has to give a different
        // layout.
        QVERIFY(!sameLayout(Flight(), other));
    }

    void particlesReenterFromTheRight()
    {
        Flight model;
        // These are copies of the previous frame's particles, renewed at the end of each pass.
        // References would change along with the model and show no movement.
        auto puffs = model.puffs();
        auto sparks = model.sparks();
        auto streaks = model.streaks();
        int puffReturns = 0, sparkReturns = 0, streakReturns = 0;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            model.step(false, 1.0 / 60);
            for (size_t i = 0; i < puffs.size(); ++i) {
                const auto &now = model.puffs()[i];
                // A puff leaves at x = −0.3; the extra 0.01 allows for the distance it travels in
                // the step that takes it past the edge.
                QVERIFY(now.x >= -0.3 - 0.01);
                // Particles drift to the left, so an x larger than in the frame before means that
                // this one has just come back in on the right.
                if (now.x > puffs[i].x) {
                    ++puffReturns;
                    QVERIFY(now.x >= 1.05 && now.x < 1.35);
                    QVERIFY(now.y >= 0.1 && now.y < 0.9);
                }
            }
            for (size_t i = 0; i < sparks.size(); ++i) {
                const auto &now = model.sparks()[i];
                if (now.x > sparks[i].x) {
                    ++sparkReturns;
                    // Sparks return at one fixed place, unlike puffs and streaks, which get a
                    // random one within a range.
                    QCOMPARE(now.x, 1.02);
                    QCOMPARE(now.y, sparks[i].y); // a spark keeps its height
                }
            }
            for (size_t i = 0; i < streaks.size(); ++i) {
                const auto &now = model.streaks()[i];
                if (now.x > streaks[i].x) {
                    ++streakReturns;
                    QVERIFY(now.x >= 1.0 && now.x < 1.3);
                    QVERIFY(now.y >= 0.12 && now.y < 0.88);
                }
            }
            puffs = model.puffs();
            sparks = model.sparks();
            streaks = model.streaks();
        }
        // The checks above run only when a particle returns, so without these counts a model that
        // brings none back would pass.
        QVERIFY(puffReturns > 0);
        QVERIFY(sparkReturns > 0);
        QVERIFY(streakReturns > 0);
    }

    void restsThenTakesOff()
    {
        Flight model;
        // Rounds to 17 frames, or 0.283 s, just short of take-off.
        fly(model, false, 0.28);
        QCOMPARE(model.lift(), 0.0);
        QVERIFY(!model.launched());
        // A ring's value is its progress, and 1 means it has finished. At rest both therefore
        // stand at 1 and not at 0.
        QCOMPARE(model.rings(), (std::array<double, 2>{1, 1}));

        // Take-off at 0.3 s with both rings starting, the second a little later.
        fly(model, false, 1.0 / 30);
        // Two more frames bring the model to 19 frames, or 0.317 s, just past take-off.
        QVERIFY(model.launched());
        QVERIFY(model.rings()[0] > 0 && model.rings()[0] < 0.1);
        // A negative value is a ring still waiting. The second starts 0.153 s late, and 0.153 /
        // 0.85 puts it at about −0.18 at take-off.
        QVERIFY(model.rings()[1] < 0);

        double crossedAt = -1, peak = 0;
        double ringsEndedAt = -1;
        // Ninety frames are 1.5 s, enough for the second ring to finish: 0.3 + 0.153 + 0.85 gives
        // about 1.30 s, inside the window checked below.
        for (int frame = 1; frame <= 90; ++frame) {
            fly(model, false, 1.0 / 60);
            const double t = 0.3 + frame / 60.0;
            // The −1 stands for "not yet", so only the first crossing is recorded even if the lift
            // later swings back.
            if (crossedAt < 0 && model.lift() > 0.9)
                crossedAt = t;
            if (ringsEndedAt < 0 && model.rings()[1] >= 1)
                ringsEndedAt = t;
            peak = std::max(peak, model.lift());
        }
        QVERIFY2(crossedAt > 0.6 && crossedAt < 0.72, qPrintable(QString::number(crossedAt)));
        // The lift has to overshoot a little before it settles at 1, so the peak is checked from
        // both sides.
        QVERIFY2(peak > 1.0 && peak < 1.01, qPrintable(QString::number(peak)));
        // Each ring plays 0.85 s; the second starts 0.153 s after the first.
        QVERIFY2(ringsEndedAt > 1.25 && ringsEndedAt < 1.36, qPrintable(QString::number(ringsEndedAt)));
        QCOMPARE(model.rings(), (std::array<double, 2>{1, 1}));
    }

    void doneFromTheFirstFrameLandsAndStops()
    {
        MongooseFlight view;
        // Set before the first tick, so the scene is done before the 0.3 s rest is over and
        // take-off has to be skipped.
        view.setDone(true);
        QVERIFY(view.isTicking());
        // The last frame fed is at 1984 ms. The glow is almost full by then, but the landing has
        // not begun.
        runFrames(view, 0, 1990);
        QVERIFY(!view.model().launched());
        QCOMPARE(view.model().rings(), (std::array<double, 2>{1, 1}));
        QCOMPARE(view.model().landing(), 0.0);
        QVERIFY(view.model().doneGlow() > 0.95);

        runFrames(view, 2000, 3360);
        // At 3360 ms the landing is under way and not complete, so the view must go on asking for
        // frames.
        QVERIFY(view.model().landing() > 0 && view.model().landing() < 1);
        QVERIFY(view.isTicking());
        runFrames(view, 3376, 3500);
        QCOMPARE(view.model().landing(), 1.0);
        // Once the landing reaches 1 nothing moves any more, and the view gives up its ticker.
        QVERIFY(!view.isTicking());

    }

    void successDuringFlightDriftsBackAndLands()
    {
        MongooseFlight view;
        runFrames(view, 0, 2000);
        QVERIFY(view.model().lift() > 0.98);
        view.setDone(true);
        // The ticker time goes on from where it was.
        runFrames(view, 2016, 2016 + 1500);
        // The drift back settles gradually, so the lift only has to be close to 0 here and may lie
        // on either side of it.
        QVERIFY(std::abs(view.model().lift()) < 0.05);
        QVERIFY(view.model().doneGlow() > 0.9);
        runFrames(view, 2016 + 1516, 2016 + 3500);
        QVERIFY(!view.isTicking());
        QCOMPARE(view.model().landing(), 1.0);
    }

    void aNewJobFliesAgain()
    {
        MongooseFlight view;
        view.setDone(true);
        runFrames(view, 0, 3500);
        QVERIFY(!view.isTicking());
        // Kept to show that a new job resets the flight but not the cape's phase; starting the
        // phase again would make the cape jump.
        const double phase = view.model().capePhase();

        view.setDone(false);
        QVERIFY(view.isTicking());
        QCOMPARE(view.model().landing(), 0.0);
        QCOMPARE(view.model().elapsed(), 0.0);
        // A fresh ticker starts from zero; take-off 0.3 s later, rings again, phases going on from where they were.
        runFrames(view, 0, 288);
        QVERIFY(!view.model().launched());
        QVERIFY(view.model().capePhase() > phase);
        // With 16 ms frames, 304 is the first time past 0.3 s, so take-off falls between the run
        // above, which ends at 288, and this one.
        runFrames(view, 304, 352);
        QVERIFY(view.model().launched());
        QVERIFY(view.model().rings()[0] > 0 && view.model().rings()[0] < 1);
    }

    void framesAreClampedAndSplit()
    {
        MongooseFlight view;
        // The model signals a change once per step, so the number of signals is the number of
        // steps a frame was split into.
        QSignalSpy steps(&view.model(), &Flight::changed);
        view.tick(0);
        // The first tick only gives the loop a time to measure from.
        QCOMPARE(steps.count(), 0); // no time passed: no step
        view.tick(100);
        QCOMPARE(steps.count(), 4); // 0.03, 0.03, 0.03 and 0.01
        QVERIFY(std::abs(view.model().elapsed() - 0.1) < 1e-12);

        // A window hidden for minutes: the first frame afterwards advances 0.25 s only, in nine steps.
        steps.clear();
        view.tick(100 + 5 * 60 * 1000);
        // Eight steps of 0.03 s make 0.24 s and a ninth adds the last 0.01 s. With the 0.1 s from
        // before, the elapsed time comes to 0.35 s.
        QCOMPARE(steps.count(), 9);
        QVERIFY(std::abs(view.model().elapsed() - 0.35) < 1e-12);
    }

    void reducedMotionHoldsAStillFrame()
    {
        MongooseFlight view;
        // Stops in mid-flight, with the figure in the air and the rings playing, so that holding
        // still has something to put right.
        runFrames(view, 0, 400);
        QVERIFY(view.model().launched());

        forceReduceMotion(true);
        view.setDone(false); // any change of the view's configuration runs the motion rule again
        QVERIFY(!view.isTicking());
        // The model jumps to the end of the climb: full lift, no speed left and both rings
        // finished.
        QCOMPARE(view.model().lift(), 1.0);
        QCOMPARE(view.model().liftVelocity(), 0.0);
        QCOMPARE(view.model().rings(), (std::array<double, 2>{1, 1}));
        const double clock = view.model().clock();

        view.setDone(true);
        // Without motion the change to done also happens at once, with no frames fed in between.
        QCOMPARE(view.model().lift(), 0.0);
        QCOMPARE(view.model().doneGlow(), 1.0);
        // The clock drives the moving parts, so it has to stay put while the view holds still.
        QCOMPARE(view.model().clock(), clock);

        // The request ends: the scene runs again from the held values.
        forceReduceMotion(false);
        view.setDone(false);
        QVERIFY(view.isTicking());
        // Ticking has resumed but no frame has come in, so the clock continues from the held value
        // without a jump.
        QCOMPARE(view.model().clock(), clock);
    }

    void tickerStopsWhenTheViewGoes()
    {
        // The ticker is shared by the whole process, so the test compares with the count found at
        // the start instead of with zero.
        const int before = FrameTicker::instance().count();
        {
            MongooseFlight view;
            QCOMPARE(FrameTicker::instance().count(), before + 1);
        }
        QCOMPARE(FrameTicker::instance().count(), before);
    }

    void figureLeavesThePainterAsFound()
    {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // A shifted origin and a clip of its own make the check meaningful: a figure that reset
        // the painter instead of restoring it would go unnoticed on a fresh one.
        painter.translate(20, 10);
        painter.setClipRect(QRectF(0, 0, 260, 150));
        const QTransform transform = painter.transform();
        const QRegion clip = painter.clipRegion();

        CapedPose flying;
        flying.wind = 1;
        flying.brow = 1;
        flying.capeLift = -8;
        flying.blink = 1;
        // Both poses use the same painter, so anything the first leaves behind would also be there
        // for the second.
        for (const CapedPose &pose : {CapedPose{}, flying}) {
            paintCapedMongoose(painter, pose);
            QCOMPARE(painter.transform(), transform);
            QCOMPARE(painter.clipRegion(), clip);
        }
    }

    void figureStaysInsideItsReferenceBox()
    {
        // Everything the figure draws lies inside the box the afterimage layers are bounded by.
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        Flight model;
        // At 1.2 s the model is well past take-off, so the second pose is one from real flight.
        fly(model, false, 1.2);
        for (const CapedPose &pose : {CapedPose{}, flight::poseOf(model)}) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(50, 80);
            paintCapedMongoose(painter, pose);
            painter.end();
            // Starts as a null rectangle, which a union ignores, so it grows into the exact bounds
            // of the pixels drawn.
            QRect drawn;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        drawn |= QRect(x, y, 1, 1);
            // The box covers x 20 to 339 and y 10 to 279 of the 400 by 300 image. That leaves a
            // margin on each side where stray drawing would show up.
            const QRect box(50 - 30, 80 - 70, 320, 270); // x -30..290, y -70..200 in the figure's own frame
            QVERIFY2(box.contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y())
                                                         .arg(drawn.width()).arg(drawn.height())));
            // Makes sure that a whole figure was drawn, since a small fragment would also fit the
            // box.
            QVERIFY(drawn.width() > 200);
        }
    }

    void afterimageBlendsOnceAsAWhole()
    {
        // An afterimage at 18 % shows every part at no more than 18 %, where the parts overlap too.
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Flight model;
        fly(model, false, 1.2);
        flight::paintFigure(painter, flight::poseOf(model), QPointF(330, 60), 1.0, {{0, 0.18}});
        painter.end();
        const int most = maxAlpha(image);
        // 0.18 × 255 rounds to 46, and one level either way is allowed. Parts blended one by one
        // would reach 1 − 0.82², about 33 % or 84, where two of them overlap.
        QVERIFY2(most <= int(std::lround(0.18 * 255)) + 1, qPrintable(QString::number(most)));
        QVERIFY(most >= int(std::lround(0.18 * 255)) - 1);
    }

    void scenePaintsAtTheDialogsSize()
    {
        // The figure is sized from the scene's width: 0.62 × 380 / 240, a scale of about 0.98.
        QCOMPARE(flight::figureScale(QSizeF(380, 220)), 0.62 * 380 / 240);
        Flight model;
        fly(model, false, 1.0);
        QImage image(380, 220, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QTransform before = painter.transform();
        flight::paintFlight(painter, QSizeF(380, 220), model, ShieldColors::dark(), true, 24);
        QCOMPARE(painter.transform(), before);
        painter.end();
        // Rounded corners are cut away; the sky fills the middle.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(379, 219)), 0);
        QCOMPARE(qAlpha(image.pixel(190, 5)), 255);
    }
};

QTEST_MAIN(TestFlight)
#include "tst_flight.moc"
