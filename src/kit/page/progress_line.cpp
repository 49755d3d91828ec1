/*
 * Paints a thin progress bar that either fills to a known value or sweeps a stretch across the
 * track when the value is empty. setValue and the show and hide events all lead to sync(), which
 * alone decides whether the looping tween runs; each tween change requests a repaint.
 */
#include "kit/page/progress_line.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vantel::cards {


ProgressLine::ProgressLine(QWidget *parent) : QWidget(parent), m_run(new kit::Tween(1400, this))
{
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progress"));
    connect(m_run, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

ProgressLine::~ProgressLine() = default;

void ProgressLine::setValue(std::optional<double> value)
{
    // Clamping comes before the comparison, so 1.2 after 1.0 counts as no change.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    sync();
    update();
}

bool ProgressLine::moving() const
{
    return m_run->running();
}

void ProgressLine::sync()
{
    // The tween runs only for an empty value on a visible widget with motion allowed, so a hidden
    // bar causes no repaints.
    const bool move = !m_value && isVisible() && !reduceMotion();
    if (move && !m_run->running())
        m_run->resume(kit::Tween::Repeat::Loop);
    else if (!move && m_run->running())
        m_run->stop();
}

void ProgressLine::showEvent(QShowEvent *)
{
    sync();
}

void ProgressLine::hideEvent(QHideEvent *)
{
    sync();
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal r = box.height() / 2;
    QPainterPath track;
    track.addRoundedRect(box, r, r);
    p.fillPath(track, kit::faded(c.brand, 0.16));
    QRectF bar;
    if (m_value) {
        bar = QRectF(box.left(), box.top(), box.width() * *m_value, box.height());
    } else {
        // A stretch of a third of the width sweeping across.
        const double t = m_run->progress();
        const qreal w = box.width() / 3;
        // The stretch starts and ends fully outside the track, which hides the loop's restart. At
        // width 300 it is 100 wide, and x goes from -100 through 100 at half way to 300.
        const qreal x = box.left() - w + (box.width() + w) * t;
        bar = QRectF(x, box.top(), w, box.height()).intersected(box);
    }
    if (bar.width() <= 0)
        return;
    p.setClipPath(track);
    QPainterPath fill;
    fill.addRoundedRect(bar, r, r);
    // The gradient spans the whole track, so colours stay in place as the bar grows or moves.
    p.fillPath(fill, c.brandGradient(box));
}


} // namespace vantel::cards
