/*
 * Draws a small rounded label whose size comes from its own content. sizeHint and paintEvent use
 * the same ChipLook paddings, icon size and 6-pixel gap, so the two must change together or the
 * text gets cut. A new text asks the layout for a new size; a new ink only repaints.
 */
#include "kit/page/chip.h"

#include "kit/theme/app_theme.h"
#include "kit/widgets/kit_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantel::cards {

Chip::Chip(const QString &text, Ink ink, const QString &icon, ChipLook look, QWidget *parent)
    : QWidget(parent), m_text(text), m_ink(ink), m_icon(icon), m_look(look)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Chip::setInk(Ink ink)
{
    m_ink = ink;
    update();
}

QSize Chip::sizeHint() const
{
    // For example, a text 40 wide with the default look takes 40 + 2 * 10 = 60, and an icon adds
    // 14 + 6 for 80 in all. Rounding up keeps a fractional text width from losing its last pixel.
    const QFontMetricsF metrics(AppTheme::body(m_look.textSize, m_look.weight));
    qreal width = metrics.horizontalAdvance(m_text) + 2 * m_look.padX;
    if (!m_icon.isEmpty())
        width += m_look.iconSize + 6;
    const qreal height = std::max(metrics.height(), m_icon.isEmpty() ? 0.0 : m_look.iconSize) + 2 * m_look.padY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = inkColor(this, m_ink);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(shape, kit::faded(color, m_look.fill));
    qreal x = m_look.padX;
    p.setPen(color);
    if (!m_icon.isEmpty()) {
        p.setFont(AppTheme::iconFont(m_look.iconSize));
        p.drawText(QRectF(x, 0, m_look.iconSize, box.height()), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
        x += m_look.iconSize + 6;
    }
    p.setFont(AppTheme::body(m_look.textSize, m_look.weight));
    p.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace vantel::cards
