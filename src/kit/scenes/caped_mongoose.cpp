/*
 * Paints one frame of a flying figure from a CapedPose and keeps no state between calls.
 * paintCapedMongoose() sets the whole-figure transform and then paints back to front: cape, far
 * limbs, tail, body, emblem, head, near limbs. Later shapes cover earlier ones, so the order of
 * the calls is part of the picture. Helpers that move the painter save and restore it, which lets
 * each part use its own frame.
 */
#include "kit/scenes/caped_mongoose.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The colour with its alpha replaced by a (clamped to 0..1).
QColor withAlpha(QColor color, double a)
{
    color.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return color;
}

// The gradient runs over x 0 to 200 in the painter's current coordinates, so parts drawn in the
// figure's frame share one sweep. Inside leg() and the ear the origin has moved to the part
// itself: a leg 14 wide spans x -7 to 7 there and takes almost purely the first colour.
QBrush bodyPaint()
{
    QLinearGradient g(QPointF(0, 0), QPointF(200, 0));
    g.setColorAt(0, argb(0xFF1A8FE8));
    g.setColorAt(1, argb(0xFF18C9B5));
    return g;
}

// The body's sweep at alpha 0.7, so the cape painted earlier shows through the far limbs.
QBrush backSidePaint()
{
    QLinearGradient g(QPointF(0, 0), QPointF(200, 0));
    g.setColorAt(0, withAlpha(argb(0xFF1A8FE8), 0.7));
    g.setColorAt(1, withAlpha(argb(0xFF18C9B5), 0.7));
    return g;
}

void fill(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    p.fillPath(path, brush);
}

void stroke(QPainter &p, const QPainterPath &path, const QBrush &brush, double width)
{
    p.strokePath(path, QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void strokeLine(QPainter &p, QPointF a, QPointF b, const QBrush &brush, double width)
{
    p.setPen(QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(a, b);
    // Puts back the no-pen state that paintCapedMongoose() sets at its start.
    p.setPen(Qt::NoPen);
}

// Takes full width and height and halves them, since addEllipse() wants radii: 15.2 by 14.4 gives
// radii 7.6 and 7.2. The ovalAt helper in glove() takes half sizes instead.
QPainterPath oval(QPointF centre, double width, double height)
{
    QPainterPath path;
    path.addEllipse(centre, width / 2, height / 2);
    return path;
}

// A leg in a frame moved to its hip and turned: flat top, straight sides and a round foot; the lower 38 % is the
// boot. The boot is the same outline cut at 0.54 h, drawn as a shape of its own rather than through a clip.
void leg(QPainter &p, const QBrush &paint, const QColor &boot, double x, double y, double w, double h, double angle)
{
    p.save();
    // The hip lies 0.08 h below the top on the centre line. In this frame the leg runs from -0.08
    // h to 0.92 h, which adds up to h.
    p.translate(x + w / 2, y + 0.08 * h);
    // At 0 the leg hangs straight down; a negative angle swings the foot to the right. At -76 it
    // points along about (0.97, 0.24), trailing behind a figure that faces left.
    p.rotate(angle);
    // Centre of the round foot, placed so that its lowest point is at 0.92 h. For w = 14 and h =
    // 31 that is 28.52 - 7 = 21.52, below the boot's cut at 16.74.
    const double footY = 0.92 * h - w / 2;
    const auto outline = [w, footY](double top) {
        QPainterPath shape;
        shape.moveTo(-w / 2, top);
        shape.lineTo(w / 2, top);
        shape.lineTo(w / 2, footY);
        // Starts at the right side and sweeps clockwise through the bottom to the left side; a
        // sweep of +180 would curve up into the leg.
        shape.arcTo(QRectF(-w / 2, footY - w / 2, w, w), 0, -180);
        shape.closeSubpath();
        return shape;
    };
    fill(p, outline(-0.08 * h), paint);
    // The cut lies above the foot's half-circle for every leg the figure has (0.54 h < 0.92 h - w / 2).
    fill(p, outline(std::min(0.54 * h, footY)), boot);
    p.restore();
}

// A white glove: thumb, fist and creases, every colour at the given alpha.
void glove(QPainter &p, double x, double y, double scale, double alpha)
{
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    const auto ovalAt = [&p](double cx, double halfWidth, double halfHeight, const QColor &color) {
        QPainterPath path;
        path.addEllipse(QPointF(cx, 0), halfWidth, halfHeight);
        p.fillPath(path, color);
    };
    // The thumb goes first so that the fist covers its inner part: the thumb spans x 5.9 to 13.1
    // and the fist ends at 10.
    ovalAt(9.5, 3.6, 7.6, withAlpha(argb(0xFFDCE7F2), alpha));
    ovalAt(0, 10, 9, withAlpha(Qt::white, alpha));
    const QColor crease = withAlpha(argb(0xFFB4C6DA), alpha);
    QPainterPath creases;
    creases.moveTo(-6.5, -4.5);
    creases.lineTo(-2.5, -4.5);
    creases.moveTo(-8, -0.6);
    creases.lineTo(-3.5, -0.6);
    creases.moveTo(-7, 3.2);
    creases.lineTo(-3, 3.2);
    creases.moveTo(3.5, 5.5);
    creases.quadTo(-1, 7, -4.5, 5.8);
    stroke(p, creases, crease, 1.4);
    p.restore();
}

void head(QPainter &p, const CapedPose &pose, const QBrush &body)
{
    const double wind = pose.wind;
    const double clock = pose.clock;

    QPainterPath outline;
    outline.moveTo(88, 84);
    outline.cubicTo(88, 58, 72, 40, 52, 38);
    outline.cubicTo(36, 37, 20, 44, 8, 54);
    outline.cubicTo(4, 57, 6, 62, 11, 62);
    outline.cubicTo(26, 63, 40, 66, 50, 74);
    outline.cubicTo(58, 82, 64, 92, 76, 96);
    outline.closeSubpath();
    fill(p, outline, body);

    fill(p, oval(QPointF(9.5, 57.5), 8.4, 8.4), argb(0xFF112233));

    // Fur tufts streaming back from the crown.
    for (int i = 0; i < 3; ++i) {
        const QPointF b(50 + 8 * i, 39.5 + 0.8 * i);
        const double length = 9 * wind + 7 - i;
        // Each tuft has its own frequency and phase offset, so the three don't move in step. The
        // swing is 1.6 at wind 0.3 and 3 at wind 1.
        const double f = std::sin((18 + 3 * i) * clock + 1.7 * i) * (1 + 2 * wind);
        QPainterPath tuft;
        tuft.moveTo(b + QPointF(-3, 1.5));
        tuft.quadTo(b + QPointF(length / 2, -4 - 0.6 * f), b + QPointF(length, -1.5 + f));
        tuft.quadTo(b + QPointF(0.4 * length, 1.5), b + QPointF(3, 2.5));
        tuft.closeSubpath();
        fill(p, tuft, body);
    }

    // Eye, squeezed by the blink or by the wind's squint.
    {
        // The stronger of blink and squint wins; they don't add up. Wind 1 alone gives 0.28 and a
        // height factor of 0.748, while a full blink leaves a slit of 0.1.
        const double q = std::max(pose.blink, 0.28 * wind);
        p.save();
        // Moving the eye's centre to the origin and back makes the lids close towards that centre
        // instead of shifting the eye up.
        p.translate(44, 51);
        p.scale(1, 1 - 0.9 * q);
        p.translate(-44, -51);
        fill(p, oval(QPointF(44, 51), 15.2, 14.4), Qt::white);
        // The pupil and its highlights lie wholly inside the eye white, so they need no clip to it.
        fill(p, oval(QPointF(42, 51.6), 10.4, 11.2), argb(0xFF112233));
        fill(p, oval(QPointF(40.2, 49.2), 3.8, 3.8), Qt::white);
        fill(p, oval(QPointF(43.8, 54), 1.8, 1.8), Qt::white);
        p.restore();
    }

    // Brow: the front end drops and the back end rises as the frown grows.
    {
        QPainterPath brow;
        brow.moveTo(37, 42.6 + 1.2 * pose.brow);
        brow.quadTo(43, 40.4, 49.5, 40.6 - 0.48 * pose.brow);
        stroke(p, brow, withAlpha(argb(0xFF0B2E5E), 0.85), 2.6);
    }

    // Mouth, tongue and the mouth line.
    const double o = 0.6 + 3.4 * wind;
    const QPointF corner(33.5 + 5 * wind, 63.8);
    QPainterPath mouth;
    mouth.moveTo(15, 62.2);
    mouth.quadTo(25, 64.2, corner.x(), corner.y());
    // The lower lip's control point drops as the mouth opens: at wind 0.3, o is 1.62 and the point
    // lies near y 68.1; at wind 1, o is 4 and it lies at 71.2.
    mouth.quadTo(26 + 3 * wind, 66 + 1.3 * o, 15, 62.2);
    mouth.closeSubpath();
    fill(p, mouth, argb(0xFF3A1E2C));
    {
        // The tongue, cut to the mouth.
        const QPointF centre(25 + 4 * wind, 65.4 + 0.6 * o + 0.8 * wind * std::sin(22 * clock));
        // QTransform applies the last call first, so the oval is turned about its own centre and
        // then moved. The path itself is mapped, not the painter, because intersected() needs the
        // tongue and the mouth in the same coordinates.
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(qRadiansToDegrees(0.15));
        const QPainterPath tongue = turn.map(oval(QPointF(0, 0), 2 * (4 + 2 * wind), 4.4));
        fill(p, tongue.intersected(mouth), argb(0xFFFF8FA8));
    }
    {
        QPainterPath line;
        line.moveTo(15, 62.2);
        // Repeats the mouth's upper edge, and must use the same corner so that the line stays on
        // the opening as the wind pulls it back.
        line.quadTo(25, 64.2, corner.x(), corner.y());
        stroke(p, line, argb(0xFF112233), 1.6);
    }

    // Whiskers.
    for (int j = 0; j < 2; ++j) {
        const double y0 = 57 + 2.4 * j;
        const double f = 1.2 * wind * std::sin(16 * clock + j);
        QPainterPath whisker;
        whisker.moveTo(18, y0);
        whisker.quadTo(28 + 4 * wind, y0 - 2 + f, 36 + 10 * wind, y0 + 1 + 1.5 * j + f);
        stroke(p, whisker, withAlpha(argb(0xFF112233), 0.45), 1);
    }

    // Cheek.
    {
        p.save();
        p.translate(54 + 2 * wind, 63.5 + 0.4 * wind);
        p.rotate(qRadiansToDegrees(0.08 * wind));
        fill(p, oval(QPointF(0, 0), 2 * (6.4 + 2.2 * wind), 2 * (4 - 0.4 * wind)), argb(0x99FF96AF));
        p.restore();
    }

    // Ear, laid back by the wind.
    {
        p.save();
        p.translate(75 + 2 * wind, 39 + 1.5 * wind);
        // The wind swings the ear from -18.6 degrees at 0.3 to -34 at 1, plus a flutter of up to 4
        // degrees either way.
        p.rotate(-12 - 22 * wind + 4 * wind * std::sin(19 * clock));
        p.scale(1 + 0.15 * wind, 1 - 0.28 * wind);
        fill(p, oval(QPointF(0, 0), 23, 21), body);
        fill(p, oval(QPointF(0.8, 0.6), 10.8, 10), Qt::white);
        p.restore();
    }
}

} // namespace

namespace caped {

// Traces the top edge out in 25 points, rounds the tip and comes back along the lower edge. The
// wave's swing grows from 1 at the shoulders to 12 on top and 14 below, and a rising phase moves
// it towards the tip. The rise is multiplied by c, so lift raises the free end and leaves the
// shoulders in place.
QPainterPath capePath(double phase, double lift)
{
    const double rise = 24 + lift;
    QPainterPath path;
    double lastY = 0;
    for (int i = 0; i <= 24; ++i) {
        const double c = i / 24.0;
        const QPointF point(86 + 152 * c, 62 - rise * c + (1 + 11 * c) * std::sin(phase - 5.2 * c));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
        lastY = point.y();
    }
    // This is the lower edge at c = 1: 74 + 20 - rise, swing 14, phase lag 5.2 + 0.6. The return
    // loop therefore starts at 23, and a change to its formula must be made here too.
    const double bottomY = 94 - rise + 14 * std::sin(phase - 5.8);
    path.quadTo(252, (lastY + bottomY) / 2, 234, bottomY);
    for (int n = 23; n >= 0; --n) {
        const double c = n / 24.0;
        path.lineTo(104 + 130 * c, 74 + 20 * c - rise * c + (1 + 13 * c) * std::sin(phase - 5.2 * c - 0.6));
    }
    path.closeSubpath();
    return path;
}

} // namespace caped

void paintCapedMongoose(QPainter &p, const CapedPose &pose)
{
    p.save();
    p.setPen(Qt::NoPen);
    // The last call acts on a point first: the figure is stretched along its own axes about (100,
    // 100) and only then tilted. With the two swapped, a tilted figure would be skewed.
    p.translate(100, 100);
    p.rotate(pose.bodyTilt);
    p.scale(pose.stretchX, pose.stretchY);
    p.translate(-100, -100);

    const QBrush body = bodyPaint();
    const QBrush backSide = backSidePaint();
    const QColor boot = argb(0xFF0B3A78);

    // Cape lining, then the cape over it.
    fill(p, caped::capePath(pose.capePhase + 0.8, pose.capeLift - 5), argb(0xFF18C9B5));
    {
        QLinearGradient capePaint(QPointF(86, 0), QPointF(240, 0));
        capePaint.setColorAt(0, argb(0xFF1466C8));
        capePaint.setColorAt(1, argb(0xFF0B3A78));
        // The lining beneath runs 0.8 rad ahead and its free end has 5 less lift, so its colour
        // shows where the two outlines part.
        fill(p, caped::capePath(pose.capePhase, pose.capeLift), capePaint);
    }

    // Far side: arm, glove and leg.
    strokeLine(p, QPointF(76, 96), QPointF(118 + pose.backArmShift, 114), backSide, 12);
    // Shares backArmShift with the arm's end so that the glove stays on the wrist.
    glove(p, 124 + pose.backArmShift, 115, 0.85, 0.8);
    leg(p, backSide, withAlpha(boot, 0.8), 140, 92, 13, 28.5, pose.backLegAngle);

    // Tail.
    {
        // Painted before the body, whose oval then hides the tail's root around the pivot.
        p.save();
        p.translate(150, 88);
        p.rotate(pose.tailAngle);
        p.translate(-150, -88);
        QPainterPath tail;
        tail.moveTo(150, 80);
        tail.cubicTo(166, 66, 186, 60, 198, 46);
        tail.cubicTo(202, 64, 186, 90, 154, 98);
        tail.closeSubpath();
        fill(p, tail, body);
        p.restore();
    }

    // Body and belly.
    fill(p, oval(QPointF(112, 86), 96, 52), body);
    fill(p, oval(QPointF(104, 98), 60, 18), withAlpha(Qt::white, 0.85));

    // Chest emblem: a white shield with a lightning bolt.
    {
        QPainterPath shield;
        shield.moveTo(93, 68);
        shield.lineTo(115, 68);
        shield.quadTo(117, 69, 117, 72);
        shield.lineTo(117, 77);
        shield.quadTo(116, 86, 104, 92);
        shield.quadTo(92, 86, 91, 77);
        shield.lineTo(91, 72);
        shield.quadTo(91, 69, 93, 68);
        shield.closeSubpath();
        fill(p, shield, Qt::white);

        QPainterPath bolt;
        bolt.addPolygon(QPolygonF({QPointF(107, 70.5), QPointF(97.5, 80.5), QPointF(103.5, 80.5), QPointF(100.5, 89),
                                   QPointF(111, 78), QPointF(105, 78), QPointF(108.5, 70.5)}));
        bolt.closeSubpath();
        // The bolt gets a short gradient of its own. It is only 13.5 wide, so the body's sweep
        // over 200 would change by about 7 % across it.
        QLinearGradient boltPaint(QPointF(96, 70), QPointF(112, 90));
        boltPaint.setColorAt(0, argb(0xFF1A8FE8));
        boltPaint.setColorAt(1, argb(0xFF18C9B5));
        fill(p, bolt, boltPaint);
    }

    // Head group.
    {
        p.save();
        p.translate(80, 80);
        p.rotate(pose.headTilt);
        p.translate(-80, -80);
        head(p, pose, body);
        p.restore();
    }

    // Near side: leg, the outstretched arm and its fist.
    leg(p, body, boot, 128, 94, 14, 31, pose.frontLegAngle);
    // Only the fist end follows frontArmDrop; the shoulder stays put, so a positive value tilts
    // the arm down. It is drawn after the head and passes in front of it.
    strokeLine(p, QPointF(90, 89), QPointF(10, 76 + pose.frontArmDrop), body, 13.5);
    glove(p, 2, 76 + pose.frontArmDrop, 1, 1);

    p.restore();
}

} // namespace vantel
