/*
 * Paints two pill-shaped bars on a hairline track, both through roundedBar(). SweepBar loops a
 * tween between show and hide and turns its progress into the position of a segment. FillBar turns
 * a stored fraction into a width, which an optional tween scales up from the first show on. The
 * tweens draw nothing themselves: their changed signal asks for a repaint, and paintEvent() reads
 * the current value.
 */
#include "kit/page/bars.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paint/easing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vantel::cards {

namespace {
void roundedBar(QPainter &p, const QRectF &r, const QColor &colour)
{
    // Reached with no width when a sweep starts, as the segment then lies wholly left of the
    // track.
    if (r.width() <= 0)
        return;
    QPainterPath path;
    const qreal radius = r.height() / 2;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, colour);
}
} // namespace

// ---- SweepBar ----

SweepBar::SweepBar(int thickness, QWidget *parent)
    : QWidget(parent), m_thickness(thickness), m_sweep(new kit::Tween(1500, this))
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Loading"));
    connect(m_sweep, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

SweepBar::~SweepBar() = default;

bool SweepBar::sweeping() const
{
    return m_sweep->running();
}

void SweepBar::showEvent(QShowEvent *)
{
    // With reduced motion the tween is not started, so sweeping() stays false although the bar is
    // visible.
    if (!reduceMotion())
        m_sweep->resume(kit::Tween::Repeat::Loop);
}

void SweepBar::hideEvent(QHideEvent *)
{
    m_sweep->stop();
}

void SweepBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    const QRectF track(rect());
    roundedBar(p, track, c.hairline);
    // A segment of 40 % of the width runs from beyond the left end to beyond the right end.
    const double t = reduceMotion() ? 0.3 : m_sweep->progress();
    const qreal segment = track.width() * 0.4;
    // On a track 100 wide the segment is 40: t = 0 puts its left end at -40, t = 1 at 100, and the
    // still position of 0.3 at 2, fully in view.
    const qreal left = -segment + t * (track.width() + segment);
    const QRectF bar = QRectF(left, 0, segment, track.height()).intersected(track);
    p.setClipRect(track);
    roundedBar(p, bar, inkColor(this, Ink::Primary));
}

// ---- FillBar ----

FillBar::FillBar(int thickness, Ink ink, QWidget *parent)
    : QWidget(parent), m_thickness(thickness), m_ink(ink)
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

FillBar::~FillBar() = default;

void FillBar::setFraction(double fraction)
{
    // Clamped first, so the accessible name agrees with the drawing: 1.2 reads as 100 %, 0.256 as
    // 26 %.
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    setAccessibleName(QStringLiteral("%1 %").arg(qRound(m_fraction * 100)));
    update();
}

void FillBar::setInk(Ink ink)
{
    m_ink = ink;
    update();
}

// Call this before the bar first shows. Once a tween exists the fill counts as 0 until a show
// event starts it.
void FillBar::setGrowOnShow(int durationMs)
{
    if (!m_grow) {
        m_grow = new kit::Tween(durationMs, this, [](double t) { return paint::easeOutCubic(t); });
        connect(m_grow, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    } else {
        m_grow->setDuration(durationMs);
    }
}

double FillBar::shownFraction() const
{
    // Without a tween the full fraction shows at once; with one that has not started yet, nothing
    // does.
    if (!m_grow || m_grown == false)
        return m_grow ? 0.0 : m_fraction;
    return m_fraction * m_grow->value();
}

void FillBar::showEvent(QShowEvent *)
{
    if (!m_grow || m_grown)
        return;
    // Set once and not cleared, so hiding and showing the bar again does not replay the growth.
    m_grown = true;
    if (reduceMotion())
        m_grow->finish();
    else
        m_grow->start();
}

void FillBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    roundedBar(p, track, ShieldColors::of(this).hairline);
    const qreal filled = track.width() * shownFraction();
    // A small fill is widened to the bar's height so its round ends keep their shape: 1 % of 200
    // px is 2 px, drawn as 6 on a bar 6 high. Zero draws no fill.
    if (filled > 0)
        roundedBar(p, QRectF(0, 0, std::max(filled, track.height()), track.height()), inkColor(this, m_ink));
}

} // namespace vantel::cards
