/*
 * Draws a rounded box whose colour comes from a function called at every paint, so the panel
 * stores no colour that a theme change could leave stale.
 */
#include "kit/page/fill_panel.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QPainter>

namespace vantel::cards {

FillPanel::FillPanel(qreal radius, Fill fill, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill))
{
}

FillPanel::Fill FillPanel::glass()
{
    return [](const QWidget *w) { return ShieldColors::of(w).glass; };
}

FillPanel::Fill FillPanel::tint(Ink ink, double opacity)
{
    return [ink, opacity](const QWidget *w) { return kit::faded(inkColor(w, ink), opacity); };
}

void FillPanel::setFill(Fill fill)
{
    m_fill = std::move(fill);
    update();
}

void FillPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // An empty fill paints nothing visible; calling an empty std::function would throw.
    p.setBrush(m_fill ? m_fill(this) : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace vantel::cards
