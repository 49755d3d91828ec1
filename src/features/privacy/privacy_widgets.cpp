/*
 * Draws the dot and tinted background the privacy cards share, maps roles to inks and empties
 * layouts. Both widgets keep an ink rather than a colour and look the colour up on each paint,
 * while a layout places their contents over what they draw.
 */
#include "features/privacy/privacy_widgets.h"

#include "kit/widgets/kit_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantel::privacy {

using cards::Ink;

Ink inkOf(ShieldRole role)
{
    switch (role) {
    case ShieldRole::Success:
        return Ink::Success;
    case ShieldRole::Danger:
        return Ink::Danger;
    case ShieldRole::Warning:
        return Ink::Warning;
    case ShieldRole::Accent:
        return Ink::Accent;
    case ShieldRole::Brand:
        return Ink::Brand;
    case ShieldRole::Neutral:
        return Ink::Neutral;
    default:
        return Ink::Muted;
    }
}

Bullet::Bullet(const QString &text, Ink ink, QWidget *parent) : QWidget(parent), m_ink(ink)
{
    auto *row = new QHBoxLayout(this);
    // The left margin keeps the text clear of the dot, which paintEvent draws in the first 5 px.
    row->setContentsMargins(15, 0, 0, 6);
    row->setSpacing(0);
    m_text = new cards::Text(text, 13.5, 400, ink);
    m_text->setLineHeight(1.45);
    row->addWidget(m_text, 1);
}

void Bullet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cards::inkColor(this, m_ink));
    // The first line is about 19.6 high (13.5 × 1.45), so a dot centred at 9.5 sits near its
    // middle. Change these together.
    p.drawEllipse(QRectF(0, 7, 5, 5));
}

TintBox::TintBox(Ink ink, double opacity, int radius, int padding, QWidget *parent)
    : QWidget(parent), m_ink(ink), m_opacity(opacity), m_radius(radius)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(0);
}

void TintBox::setInk(Ink ink)
{
    m_ink = ink;
    update();
}

void TintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, kit::faded(cards::inkColor(this, m_ink), m_opacity));
}

void clearLayout(QLayout *layout)
{
    // Hidden at once because deleteLater waits for the event loop. Deleting an item leaves its
    // widget alone, but a nested layout is itself the item, so it is emptied first.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

} // namespace vantel::privacy
