// Draws one frame of the flight scene from its model: a rounded sky with slow glows and wave lines, speed rays,
// clouds, sparks and streaks, the caped mascot with its afterimages, and the take-off rings.

#include "kit/theme/shield_colors.h"
#include "kit/scenes/mongoose_flight.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <map>
#include <tuple>
#include <cmath>

namespace vantel::flight {

namespace {

constexpr double kTau = 2 * M_PI;

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The colour with its alpha replaced by a, clamped to 0..1.
QColor alpha(QColor color, double a)
{
    color.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return color;
}

double frac(double v)
{
    return v - std::floor(v);
}

// A soft glow: colour c at alpha a in the centre, 0.35 a at 45 % of the radius, transparent at the rim.
void blob(QPainter &p, QPointF centre, double radius, const QColor &c, double a)
{
    if (radius <= 0)
        return;
    QRadialGradient g(centre, radius);
    g.setColorAt(0, alpha(c, a));
    g.setColorAt(0.45, alpha(c, 0.35 * a));
    g.setColorAt(1, alpha(c, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

QPainterPath cloud(QPointF p, double r)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // the union of the three circles: overlaps are filled once
    path.addEllipse(p, r, r);
    path.addEllipse(p + QPointF(0.95 * r, -0.45 * r), 0.85 * r, 0.85 * r);
    path.addEllipse(p + QPointF(1.8 * r, 0.1 * r), 0.8 * r, 0.8 * r);
    return path;
}

// Everything a cloud of radius r and its shadow cover, around the cloud's point.
QRectF cloudBox(double r)
{
    return QRectF(QPointF(-r - 1, -1.3 * r - 1), QPointF(2.6 * r + 1, r + 4));
}

// A cloud over its shadow, as a picture. A puff keeps its size for the whole flight, so the few pictures the sky
// needs are made once and kept.
const QImage &cloudSprite(double r, const QColor &shadow, const QColor &body, qreal ratio)
{
    struct Key
    {
        qint64 radius, ratio;
        QRgb shadow, body;
        bool operator<(const Key &o) const
        {
            return std::tie(radius, ratio, shadow, body) < std::tie(o.radius, o.ratio, o.shadow, o.body);
        }
    };
    static std::map<Key, QImage> sprites;
    const Key key{qRound64(r * 1000), qRound64(ratio * 1000), shadow.rgba(), body.rgba()};
    auto it = sprites.find(key);
    if (it != sprites.end())
        return it->second;
    if (sprites.size() > 64)
        sprites.clear();
    const QRectF box = cloudBox(r);
    QImage sprite((box.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    sprite.setDevicePixelRatio(ratio);
    sprite.fill(Qt::transparent);
    {
        QPainter painter(&sprite);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-box.topLeft());
        painter.fillPath(cloud(QPointF(0, 3), r), shadow);
        painter.fillPath(cloud(QPointF(0, 0), r), body);
    }
    return sprites.emplace(key, std::move(sprite)).first->second;
}

void paintScene(QPainter &p, double w, double h, const Flight &f, const ShieldColors &colors, bool dark)
{
    const double d = std::max(f.lift(), 0.0);
    const double e = f.clock();
    const double g = f.drift() * kTau / 6;
    const double big = std::max(w, h);
    const double small = std::min(w, h);

    // Sky and three slow glows. They are soft all over, so they are painted at a quarter of the scene's
    // resolution and laid down smoothly scaled: the same picture for a fraction of the work.
    {
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        constexpr double kShrink = 4;
        const QSize small(int(std::ceil(w * ratio / kShrink)) + 1, int(std::ceil(h * ratio / kShrink)) + 1);
        static QImage soft;
        if (soft.size() != small)
            soft = QImage(small, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter q(&soft);
            q.setRenderHint(QPainter::Antialiasing);
            q.scale(ratio / kShrink, ratio / kShrink);
            q.fillRect(QRectF(0, 0, w + kShrink, h + kShrink), dark ? argb(0xFF081729) : argb(0xFFE2EEF8));
            const double b = dark ? 1.0 : 0.78;
            blob(q, QPointF((0.5 + 0.1 * std::sin(g)) * w, 0.45 * h + 18 * std::cos(g)), 0.72 * big,
                 lerpColor(colors.brand, colors.success, smooth(std::clamp(f.doneGlow(), 0.0, 1.0))), 0.3 * b);
            blob(q, QPointF((0.95 + 0.06 * std::cos(g)) * w, 0.08 * h + 22 * std::sin(g)), 0.55 * big, colors.brand,
                 0.24 * b);
            blob(q, QPointF((0.04 + 0.08 * std::sin(g + 2)) * w, 0.95 * h + 26 * std::cos(g + 1)), 0.55 * big,
                 colors.accent, 0.18 * b);
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, small.width() * kShrink / ratio, small.height() * kShrink / ratio), soft);
        p.restore();
    }

    // Five wave lines.
    {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(alpha(dark ? QColor(Qt::white) : argb(0xFF0B3A6E), 0.07), 1));
        const double pace = 0.25 * e * (1.1 * d + 0.32);
        QPolygonF line;
        for (int i = 0; i < 5; ++i) {
            line.clear();
            const double amplitude = 12 + 3 * i;
            const double base = (0.16 + 0.17 * i) * h;
            for (double x = -10; x <= w + 10; x += 8)
                line << QPointF(x, amplitude * std::sin(kTau * x / w + 2 * g + 0.6 * i + pace) + base +
                                       3 * std::cos(x / 90 + i));
            p.drawPolyline(line);
        }
    }

    // Centre glow.
    const QPointF centre((0.5 + 0.04 * d) * w, 0.5 * h);
    {
        const double radius = small * (0.44 + 0.03 * d + 0.012 * std::sin(2 * e));
        const double boost = 1 + 0.5 * d;
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, alpha(colors.brand, (dark ? 0.3 : 0.22) * boost));
        glow.setColorAt(0.45, alpha(colors.accent, (dark ? 0.16 : 0.12) * boost));
        glow.setColorAt(1, alpha(colors.accent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }

    // Speed rays travelling outwards from the centre.
    if (d > 0.02) {
        const double strength = (dark ? 0.55 : 0.45) * d;
        for (int i = 0; i < 28; ++i) {
            const double base = frac(0.618034 * i);
            const double progress = frac(base + 0.9 * e);
            const double angle = kTau * i / 28 + 0.4 * base;
            const QPointF direction(std::cos(angle), std::sin(angle));
            const double r0 = 0.62 * big * progress + 40;
            const double r1 = r0 + 46 * progress * d + 14;
            const QColor color = alpha(i % 2 ? colors.accent : colors.brand, (1 - progress) * strength);
            if (color.alpha() == 0)
                continue;
            p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(centre + direction * r0, centre + direction * r1);
        }
    }

    // Clouds, each over its own shadow.
    {
        p.setPen(Qt::NoPen);
        const QColor shadow = alpha(argb(0xFF1A78C8), dark ? 0.1 : 0.14);
        const QColor body = dark ? alpha(argb(0xFFE1EEFF), 0.3) : alpha(Qt::white, 0.95);
        const double unit = 22 * std::max(w / 760, 0.7);
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const Puff &puff : f.puffs()) {
            const double r = unit * puff.size;
            const QImage &sprite = cloudSprite(r, shadow, body, ratio);
            p.drawImage(QRectF(QPointF(puff.x * w, puff.y * h) + cloudBox(r).topLeft(), cloudBox(r).size()), sprite);
        }
        p.restore();
    }

    // Twinkling sparks.
    {
        p.setPen(Qt::NoPen);
        const double strength = 0.6 + 0.6 * d;
        for (const Spark &spark : f.sparks()) {
            const double a = (0.25 + 0.35 * std::sin(spark.phase + 3 * e)) * strength;
            if (a <= 0)
                continue;
            p.setBrush(alpha(spark.phase > 3 ? colors.accent : QColor(Qt::white), a));
            p.drawEllipse(QPointF(spark.x * w, spark.y * h), spark.radius, spark.radius);
        }
    }

    // Streaks: a bright head on the left with a fading tail behind it.
    {
        p.setBrush(Qt::NoBrush);
        const double reach = (1 + 2.2 * d) * std::max(w / 760, 0.8);
        const QColor head = alpha(colors.accent, 0.25 + 0.55 * d);
        const QColor tail = alpha(colors.accent, 0);
        for (const Streak &streak : f.streaks()) {
            const QPointF a(streak.x * w, streak.y * h);
            const QPointF z = a + QPointF((24 + 40 * streak.length) * reach, 0);
            if (z.x() < -streak.width || a.x() > w + streak.width)
                continue;
            QLinearGradient shade(a, z);
            shade.setColorAt(0, head);
            shade.setColorAt(1, tail);
            p.setPen(QPen(QBrush(shade), streak.width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(a, z);
        }
    }

    // The mascot, after its afterimages.
    const double s = figureScale(QSizeF(w, h));
    const double mx = 0.46 * w + 0.09 * w * d + 0.008 * w * std::sin(0.9 * e) + 120 * s;
    const double my = 0.5 * h + 0.022 * h * std::sin(1.7 * e) * (1 - 0.5 * d) - 84 * s;
    const CapedPose pose = poseOf(f);
    if (d >= 0.04) {
        // The afterimages share the mascot's pose: one picture of the figure serves all three copies.
        const double shown = std::min(d, 1.0);
        paintFigure(p, pose, QPointF(mx, my), s,
                    {{-200 * 0.34 * s * d, 0.10 * shown}, {-200 * 0.17 * s * d, 0.18 * shown}, {0, 1}});
    } else {
        paintFigure(p, pose, QPointF(mx, my), s, {{0, 1}});
    }

    // Take-off rings opening ahead of the fist and sliding back over the mascot.
    const auto &rings = f.rings();
    for (int i = 0; i < 2; ++i) {
        const double v = rings[size_t(i)];
        if (!(v > 0 && v < 1))
            continue;
        const double k = 1 - std::pow(1 - v, 3);
        const QPointF ringCentre(mx + 16 * s - 40 * s * k, my + 76 * s);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(alpha(i == 0 ? colors.accent : colors.brand, 0.9 * (1 - v)), 0.8 + 3.5 * (1 - v)));
        p.drawEllipse(ringCentre, (6 + 18 * k) * s, (20 + 60 * k) * s);
    }
}

} // namespace

void paintFigure(QPainter &p, const CapedPose &pose, QPointF anchor, double scale,
                 std::initializer_list<FigureCopy> copies)
{
    // The figure's box in its own frame, x -30..290 and y -70..200 once mirrored, holds everything it draws.
    const QRectF bounds(QPointF(anchor.x() - 290 * scale, anchor.y() - 70 * scale),
                        QPointF(anchor.x() + 30 * scale, anchor.y() + 200 * scale));
    const QTransform toDevice = p.deviceTransform();
    const QRect pixels = toDevice.mapRect(bounds).toAlignedRect();
    if (pixels.isEmpty())
        return;
    const qreal deviceRatio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double pixelsPerUnit = std::hypot(toDevice.m11(), toDevice.m12());

    // The figure is painted once, at its exact place, into a picture of its own; each copy then lays that whole
    // picture down at its opacity, so overlapping parts of an afterimage do not show through each other.
    static QImage picture;
    if (picture.width() < pixels.width() || picture.height() < pixels.height())
        picture = QImage(pixels.size().expandedTo(picture.size()), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(1);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHints(p.renderHints() | QPainter::Antialiasing);
        painter.setTransform(toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        painter.translate(anchor);
        painter.scale(-scale, scale); // the figure faces left in its own frame: mirror it to face right
        paintCapedMongoose(painter, pose);
    }
    picture.setDevicePixelRatio(deviceRatio);

    p.save();
    p.resetTransform();
    const qreal baseOpacity = p.opacity();
    const QRect source(0, 0, pixels.width(), pixels.height());
    for (const FigureCopy &copy : copies) {
        if (copy.opacity <= 0)
            continue;
        // Afterimages move by whole device pixels; the figure itself (no shift) stays exactly in place.
        const double shift = std::round(copy.dx * pixelsPerUnit);
        p.setOpacity(baseOpacity * std::min(copy.opacity, 1.0));
        p.drawImage(QPointF(pixels.x() + shift, pixels.y()) / deviceRatio, picture,
                    QRectF(QPointF(source.topLeft()), QSizeF(source.size())));
    }
    p.restore();
}

double figureScale(const QSizeF &size)
{
    return std::min(0.62 * size.width() / 240, 0.6 * size.height() / 100);
}

CapedPose poseOf(const Flight &f)
{
    const double d = std::max(f.lift(), 0.0);
    const double e = f.clock();
    CapedPose pose;
    pose.bodyTilt = 2 + 4 * d + 1.2 * std::sin(1.7 * e + 0.6);
    pose.stretchX = 1 + 0.06 * d;
    pose.stretchY = 1 - 0.04 * d;
    pose.frontArmDrop = 0.8 * std::sin(2.4 * e) - 2 * d;
    pose.backArmShift = 1.2 * std::sin(3 * e);
    pose.frontLegAngle = 5 * std::sin(6.5 * e) - 76 - 6 * d;
    pose.backLegAngle = 5 * std::sin(6.5 * e + 1.3) - 64 - 6 * d;
    pose.tailAngle = 22 + 6 * d + 5 * std::sin(f.tailPhase());
    pose.headTilt = 3 + 1.5 * std::sin(1.3 * e);
    pose.capePhase = f.capePhase();
    pose.capeLift = -8 * d;
    pose.brow = smooth(std::min(1.4 * d, 1.0));
    pose.wind = 0.3 + 0.7 * smooth(std::min(d, 1.0));
    pose.clock = e;
    pose.blink = blinkAt(e) * (1 - f.landing());
    return pose;
}

void paintFlight(QPainter &outer, const QSizeF &size, const Flight &flight, const ShieldColors &colors, bool dark,
                 double radius)
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    // Painted at the pixel density it will land at: the device's, or more when the painter scales up.
    const QTransform toDevice = outer.deviceTransform();
    const qreal deviceRatio = outer.device() ? outer.device()->devicePixelRatioF() : 1.0;
    const qreal ratio = std::clamp(std::max(deviceRatio, std::hypot(toDevice.m11(), toDevice.m12())), 1.0, 4.0);
    const QSize pixels(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)));

    // The scene is painted square into a picture of its own, then its corners are cut away with antialiased
    // edges (a clip path would leave them jagged). One picture is kept and reused from frame to frame: the opaque
    // sky covers it whole every time.
    static QImage buffer;
    if (buffer.size() != pixels || buffer.devicePixelRatio() != ratio) {
        buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        buffer.setDevicePixelRatio(ratio);
    }
    {
        QPainter p(&buffer);
        p.setRenderHint(QPainter::Antialiasing);
        paintScene(p, w, h, flight, colors, dark);
        if (radius > 0) {
            QPainterPath corners; // the rectangle less its rounded inside: the four corners alone
            corners.setFillRule(Qt::OddEvenFill);
            corners.addRect(QRectF(0, 0, w, h));
            corners.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.fillPath(corners, Qt::black);
        }
    }
    outer.drawImage(QPointF(0, 0), buffer);
}

} // namespace vantel::flight
