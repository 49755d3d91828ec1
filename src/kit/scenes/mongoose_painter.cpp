/*
 * Draws the walking mascot as a vector figure in a frame 200 by 130 units and wraps it in a small
 * still icon widget. MongoosePose::of first turns the step, stand and swing values into angles,
 * lengths and scales; paintMongoose then lays the shapes down from back to front under one shared
 * body transform. The icon feeds it one of two fixed poses, mirrored to face right, and repaints
 * when a flag really changes.
 */
#include "kit/scenes/mongoose_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vantel {

namespace {

const QColor kBlue(0xFF1A8FE8);
const QColor kTeal(0xFF18C9B5);
const QColor kDark(0xFF112233);
const QColor kBlush(0xFFFF9FB3);

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QLinearGradient bodyGradient(double opacity)
{
    QLinearGradient gradient(QPointF(0, 80), QPointF(200, 80));
    gradient.setColorAt(0, faded(kBlue, opacity));
    gradient.setColorAt(1, faded(kTeal, opacity));
    return gradient;
}

// One leg: a bar hanging from its hip pivot, square at the top and rounded into a foot at the bottom.
void leg(QPainter &p, double x, double y, double w, double length, double angle, const QBrush &paint)
{
    p.save();
    // The pivot lies 8 % of the length below the leg's top, so the short stub above it stays over
    // the body while the foot swings.
    p.translate(x + w / 2, y + 0.08 * length);
    p.rotate(angle);
    QPainterPath path;
    const double top = -0.08 * length;
    const double bottom = 0.92 * length;
    path.moveTo(-w / 2, top);
    path.lineTo(w / 2, top);
    path.lineTo(w / 2, bottom - w / 2);
    // Negative angles run clockwise in Qt: the arc goes from the right edge through the bottom to
    // the left.
    path.arcTo(QRectF(-w / 2, bottom - w, w, w), 0, -180);
    path.closeSubpath();
    p.fillPath(path, paint);
    p.restore();
}

void oval(QPainter &p, QPointF centre, double width, double height, const QBrush &paint)
{
    p.setBrush(paint);
    p.drawEllipse(centre, width / 2, height / 2);
}

} // namespace

MongoosePose MongoosePose::of(double n, double f, double s, double g, double bob, double headTilt)
{
    MongoosePose pose;
    // Half a step gives -7.5 (front) and -2.5 (back) whatever g is, as these are the midpoints of
    // the two ranges. With v 0 and g 0.7 the front leg goes to -40.75 and the back leg to 30.75,
    // in opposite directions. At s 1 the target alone counts.
    const auto front = [&](double v, double target) { return lerp(lerp(-7.5, -55 + 95 * v, g), target, s); };
    const auto back = [&](double v, double target) { return lerp(lerp(-2.5, 45 - 95 * v, g), target, s); };
    pose.farFrontLeg = front(f, -3);
    pose.farBackLeg = back(f, 3);
    pose.nearFrontLeg = front(n, 7);
    pose.nearBackLeg = back(n, -7);
    // Standing lengthens the legs by the same 7 units that lift adds below, so the body rises
    // while the feet keep their height. Change both together.
    pose.farLegLength = 28.5 + 7 * s;
    pose.nearLegLength = 31 + 7 * s;
    const double k = std::clamp(g, 0.0, 1.0);
    pose.scaleX = lerp(lerp(1, 1.06 - 0.12 * n, k), 1, s);
    pose.scaleY = lerp(lerp(1, 0.95 + 0.09 * n, k), 1, s);
    pose.lift = bob * n + 7 * s;
    pose.tail = lerp(-2, 6 - 16 * n, g);
    pose.head = 4 * n * g + headTilt;
    return pose;
}

void paintMongoose(QPainter &p, double nearStride, double farStride, double stand, double swing, double bob,
                   double headTilt)
{
    const MongoosePose pose = MongoosePose::of(nearStride, farStride, stand, swing, bob, headTilt);
    const QBrush body(bodyGradient(1.0));
    const QBrush farLegs(bodyGradient(0.7));
    const QBrush white(Qt::white);
    const QBrush dark(kDark);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Scales about (100, 100); the lift is applied outside the scaling and so stays in unscaled
    // frame units.
    p.translate(100, 100 - pose.lift);
    p.scale(pose.scaleX, pose.scaleY);
    p.translate(-100, -100);

    leg(p, 70, 92, 13, pose.farLegLength, pose.farFrontLeg, farLegs);
    leg(p, 140, 92, 13, pose.farLegLength, pose.farBackLeg, farLegs);

    p.save();
    p.translate(150, 88);
    p.rotate(pose.tail);
    p.translate(-150, -88);
    QPainterPath tail;
    tail.moveTo(150, 80);
    tail.cubicTo(166, 66, 186, 60, 198, 46);
    tail.cubicTo(202, 64, 186, 90, 154, 98);
    tail.closeSubpath();
    p.fillPath(tail, body);
    p.restore();

    oval(p, {112, 86}, 96, 52, body);
    oval(p, {104, 98}, 60, 18, QBrush(faded(Qt::white, 0.85)));

    p.save();
    // The head reaches left from this pivot, so a positive, clockwise angle raises the nose.
    p.translate(80, 80);
    p.rotate(pose.head);
    p.translate(-80, -80);
    QPainterPath head;
    head.moveTo(88, 84);
    head.cubicTo(88, 58, 72, 40, 52, 38);
    head.cubicTo(36, 37, 20, 44, 8, 54);
    head.cubicTo(4, 57, 6, 62, 11, 62);
    head.cubicTo(26, 63, 40, 66, 50, 74);
    head.cubicTo(58, 82, 64, 92, 76, 96);
    head.closeSubpath();
    p.fillPath(head, body);
    oval(p, {9.5, 57.5}, 8.4, 8.4, dark);
    oval(p, {44, 51}, 13.6, 12.4, white);
    oval(p, {42.5, 51}, 8, 8, dark);
    oval(p, {41, 49.4}, 2.8, 2.8, white);
    oval(p, {54, 64}, 12, 6.8, QBrush(faded(kBlush, 0.55)));
    oval(p, {74, 38}, 22, 22, body);
    oval(p, {74.5, 38.5}, 10, 10, white);
    p.restore();

    // Painted last to cover the body, as the body covers the tops of the far legs.
    leg(p, 82, 94, 14, pose.nearLegLength, pose.nearFrontLeg, body);
    leg(p, 128, 94, 14, pose.nearLegLength, pose.nearBackLeg, body);
    p.restore();
}

MongooseIcon::MongooseIcon(qreal size, bool striding, bool sniffRings, QWidget *parent)
    : QWidget(parent), m_size(size), m_striding(striding), m_sniffRings(sniffRings)
{
    setFixedSize(QSizeF(size, size).toSize());
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Mongoose"));
}

void MongooseIcon::setStriding(bool striding)
{
    if (striding == m_striding)
        return;
    m_striding = striding;
    update();
}

void MongooseIcon::setSniffRings(bool sniffRings)
{
    if (sniffRings == m_sniffRings)
        return;
    m_sniffRings = sniffRings;
    update();
}

QSize MongooseIcon::sizeHint() const
{
    return QSizeF(m_size, m_size).toSize();
}

void MongooseIcon::paintIcon(QPainter &p, QSizeF box, bool striding, bool sniffRings)
{
    const double w = box.width();
    const double h = box.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (sniffRings) {
        QPen pen(QColor(0xFF18C9B5), 0.06 * w);
        p.setBrush(Qt::NoBrush);
        const QPointF centre(w - 1, 0.42 * h);
        p.setOpacity(0.75);
        p.setPen(pen);
        p.drawEllipse(centre, 0.18 * w, 0.18 * w);
        p.setOpacity(0.35);
        p.drawEllipse(centre, 0.34 * w, 0.34 * w);
        p.setOpacity(1);
    }
    // The frame's 130 units of height are centred in the box, then raised by 6 units: in a 24
    // pixel box s is 0.12 and the frame starts 3.48 pixels down.
    const double s = w / 200;
    p.translate(w, (h - 130 * s) / 2 - 6 * s);
    p.scale(-s, s);
    if (striding)
        paintMongoose(p, 0.5, 0, 0, 0.7);
    else
        paintMongoose(p, 0, 0, 1, 0.7);
    p.restore();
}

void MongooseIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintIcon(p, size(), m_striding, m_sniffRings);
}

} // namespace vantel
