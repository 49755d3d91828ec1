/*
 * Builds the mesh and glows from the box size and colours alone, so the same input gives the same
 * picture each time. Fixed phases displace the grid's vertices and vary the triangles' alpha,
 * while the distances to the two glow centres set their colour and strength. MeshImage keeps the
 * drawn result and puts off a redraw while the size changes; ColorFade works out a colour from
 * times its caller supplies, which must all come from one clock.
 */
#include "kit/scenes/pattern_mesh.h"

#include "kit/theme/shield_colors.h"

#include <QLineF>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantel {

namespace pattern {

namespace {

// Nine by six cells have 10 × 7 = 70 vertices, one for each phase. Changing either count also
// means changing the phase table and the row stride of 10 in vertex().
constexpr int kColumns = 9;
constexpr int kRows = 6;

QColor opaque(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

struct Glow
{
    QPointF centre;
    double radius;
};

Glow glowA(QSizeF box)
{
    const double longer = std::max(box.width(), box.height());
    // In a 1000 × 600 box this glow sits at (180, 72) with a radius of 550, so part of it falls
    // outside the box.
    return {QPointF(0.18 * box.width(), 0.12 * box.height()), 0.55 * longer};
}

Glow glowB(QSizeF box)
{
    const double longer = std::max(box.width(), box.height());
    return {QPointF(0.86 * box.width(), 0.82 * box.height()), 0.5 * longer};
}

void paintGlow(QPainter &p, const Glow &glow, const QColor &color, double opacity)
{
    if (glow.radius <= 0)
        return;
    QRadialGradient gradient(glow.centre, glow.radius);
    gradient.setColorAt(0, opaque(color, opacity));
    gradient.setColorAt(1, opaque(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(glow.centre, glow.radius, glow.radius);
}

} // namespace

const std::array<double, 70> &phases()
{
    static const std::array<double, 70> values = [] {
        std::array<double, 70> result{};
        for (int i = 0; i < 70; ++i) {
            // Each phase has its own generator seeded from its index, so the pattern stays the
            // same between runs and repaints.
            QRandomGenerator generator(quint32(i * 7919));
            result[i] = 2 * std::numbers::pi * generator.generateDouble();
        }
        return result;
    }();
    return values;
}

QPointF vertex(int c, int r, QSizeF box)
{
    const double cw = box.width() / kColumns;
    const double ch = box.height() / kRows;
    const double phi = phases()[10 * r + c];
    double x = c * cw;
    double y = r * ch;
    // Vertices on the border move only along it, so the mesh still fills the box exactly. Inner
    // ones shift by at most 0.28 of a cell: with 100 px cells, vertex (3, 2) stays within 28 px of
    // (300, 200), and two neighbours cannot swap places.
    if (c != 0 && c != kColumns)
        x += std::cos(phi) * cw * 0.28;
    if (r != 0 && r != kRows)
        y += std::sin(phi) * ch * 0.28;
    return {x, y};
}

QList<MeshTriangle> meshTriangles(QSizeF box, const QColor &brand, const QColor &tint, bool dark)
{
    QList<MeshTriangle> triangles;
    triangles.reserve(2 * kRows * kColumns);
    const double longer = std::max(box.width(), box.height());
    const Glow a = glowA(box);
    const Glow b = glowB(box);
    const double factor = dark ? 1.0 : 0.55;
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            const QPointF tl = vertex(j, i, box), tr = vertex(j + 1, i, box);
            const QPointF br = vertex(j + 1, i + 1, box), bl = vertex(j, i + 1, box);
            // The diagonal alternates like a chessboard: even cells are cut from top left to
            // bottom right, odd ones from top right to bottom left.
            const bool odd = (i + j) % 2 == 1;
            const QPolygonF shapes[2] = {odd ? QPolygonF({tl, tr, bl}) : QPolygonF({tl, tr, br}),
                                         odd ? QPolygonF({tr, br, bl}) : QPolygonF({tl, br, bl})};
            for (int k = 0; k < 2; ++k) {
                const QPolygonF &corners = shapes[k];
                const QPointF centroid = (corners[0] + corners[1] + corners[2]) / 3.0;
                const double da = longer > 0 ? std::clamp(QLineF(centroid, a.centre).length() / longer, 0.0, 1.0) : 1;
                const double db = longer > 0 ? std::clamp(QLineF(centroid, b.centre).length() / longer, 0.0, 1.0) : 1;
                const double nearA = 1 - da;
                const double nearB = 1 - db;
                // The tint's share follows the relative nearness of the two centres: 0.3 to A and
                // 0.9 to B give 0.9 / 1.201, about 0.75. The 0.001 keeps the division valid when
                // both are zero.
                QColor color = lerpColor(brand, tint, nearB / (nearA + nearB + 0.001));
                const double weight = std::pow(std::max(nearA, nearB), 3);
                // The second triangle of a cell shares its phase with the first one of the next
                // cell in the row. The index reaches 54 at most, within the table.
                const int index = (9 * i + j + k) % 70;
                const double u = phases()[index] / (2 * std::numbers::pi);
                // On a dark theme the alpha runs from 3 (far from both glows, phase 0) to at most
                // 20 (at a centre, 0.078 × 255), so the mesh stays faint.
                const int alpha = int(std::lround((0.05 * weight + 0.012 + 0.016 * u) * factor * 255));
                color.setAlpha(std::clamp(alpha, 0, 255));
                triangles.append(MeshTriangle{corners, color, index});
            }
        }
    }
    return triangles;
}

void paintMesh(QPainter &p, QSizeF box, const QColor &brand, const QColor &tint, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen hairline(dark ? opaque(Qt::white, 0.035) : opaque(brand, 0.045), 0.7);
    for (const MeshTriangle &triangle : meshTriangles(box, brand, tint, dark)) {
        // The faint fills tile edge to edge without smoothing (their edges lie under the smoothed hairlines), which
        // halves the cost of a fresh mesh.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(triangle.color);
        p.drawConvexPolygon(triangle.corners);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(hairline);
        p.drawPolygon(triangle.corners);
    }
    // This fade becomes part of the mesh picture, so laying that picture over the backdrop also
    // shades the glows and the background beneath it.
    QLinearGradient fade(QPointF(0, 0), QPointF(0, box.height()));
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(1, dark ? opaque(Qt::black, 0.25) : opaque(Qt::white, 0.25));
    p.fillRect(QRectF(QPointF(0, 0), box), fade);
    p.restore();
}

void paintGlowA(QPainter &p, QSizeF box, const QColor &brand, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintGlow(p, glowA(box), brand, 0.32 * (dark ? 1.0 : 0.55));
    p.restore();
}

void paintGlowB(QPainter &p, QSizeF box, const QColor &glowTint, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintGlow(p, glowB(box), glowTint, 0.24 * (dark ? 1.0 : 0.55));
    p.restore();
}

void paintGlows(QPainter &p, QSizeF box, const QColor &brand, const QColor &glowTint, bool dark)
{
    paintGlowA(p, box, brand, dark);
    paintGlowB(p, box, glowTint, dark);
}

} // namespace pattern

MeshImage::MeshImage(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        clear();
        emit changed();
    });
}

MeshImage::~MeshImage()
{
    clear();
}

std::optional<QImage> MeshImage::of(QSizeF size, const Key &key, const Draw &draw, qreal ratio)
{
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    // A matching key returns the old picture even at another size. Each such request restarts the
    // timer, so the redraw waits until they pause, and a return to the drawn size cancels it. A
    // changed key is not delayed: it redraws at once, even in the middle of a resize.
    if (!m_image.isNull() && key == m_key) {
        m_timer.stop();
        if (size != m_size)
            m_timer.start();
        return m_image;
    }
    clear();
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the mesh is translucent, so they would show
    // through.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // The image keeps a device pixel ratio of 1 and the painter is scaled instead, so the
        // caller has to map the image's full pixel rectangle onto the logical box.
        p.scale(ratio, ratio);
        draw(p, size);
    }
    ++m_draws;
    m_image = image;
    m_key = key;
    m_size = size;
    return m_image;
}

void MeshImage::clear()
{
    m_timer.stop();
    m_image = QImage();
}

void ColorFade::setTarget(const QColor &target, qint64 nowMs)
{
    if (!m_started) {
        m_started = true;
        m_from = m_to = target;
        m_startMs = nowMs;
        return;
    }
    if (target == m_to)
        return;
    // The colour shown now must be read before the target and start time change, since valueAt()
    // uses both. A fade redirected after 450 ms therefore continues from its halfway colour
    // without a jump.
    m_from = valueAt(nowMs);
    m_to = target;
    m_startMs = nowMs;
}

QColor ColorFade::valueAt(qint64 nowMs) const
{
    // Times before the start give the starting colour, and from 900 ms on the exact target is
    // returned, free of interpolation rounding.
    const double t = std::clamp(double(nowMs - m_startMs) / kDurationMs, 0.0, 1.0);
    return t >= 1.0 ? m_to : lerpColor(m_from, m_to, t);
}

bool ColorFade::runningAt(qint64 nowMs) const
{
    // Equal end colours count as finished, so a fade with nothing to show does not keep running.
    return m_started && m_from != m_to && nowMs - m_startMs < kDurationMs;
}

} // namespace vantel
