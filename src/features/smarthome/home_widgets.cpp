/*
 * Paints two small widgets that look their colours up from the theme while painting, so neither
 * stores a resolved colour. FillPanel keeps a function from a widget to a colour and calls it in
 * paintEvent(). Pill keeps an ink and derives both its text colour and its fainter background from
 * it, and sizeHint() measures with the same font() that paintEvent() draws with.
 */
#include "features/smarthome/home_widgets.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantel::smarthome {

FillPanel::FillPanel(qreal radius, Fill fill, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill))
{
}

FillPanel::Fill FillPanel::glass()
{
    return [](const QWidget *w) { return ShieldColors::of(w).glass; };
}

FillPanel::Fill FillPanel::tint(cards::Ink ink, double opacity)
{
    // The ink and the opacity are captured by value, because the returned function outlives this
    // call.
    return [ink, opacity](const QWidget *w) { return kit::faded(cards::inkColor(w, ink), opacity); };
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
    // Calling an empty std::function throws, so a panel without a fill paints transparent.
    p.setBrush(m_fill ? m_fill(this) : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

Pill::Pill(const QString &text, cards::Ink ink, qreal pixelSize, int weight, qreal letterSpacing, double fillOpacity,
           QWidget *parent)
    : QWidget(parent), m_text(text), m_ink(ink), m_size(pixelSize), m_weight(weight), m_spacing(letterSpacing),
      m_fill(fillOpacity)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Pill *Pill::chip(const QString &text, cards::Ink ink)
{
    return new Pill(text, ink, 10.5, 800, 0.6, 0.15);
}

Pill *Pill::badge(const QString &text, cards::Ink ink)
{
    return new Pill(text, ink, 11.5, 600, 0, 0.14);
}

QFont Pill::font() const
{
    QFont f = AppTheme::body(m_size, m_weight);
    if (m_spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
    return f;
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The text gets 9 px at each side and 3 px above and below; rounding up first keeps the last
    // fraction of a pixel, so an advance of 41.2 gives 42 + 18 = 60.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 18, int(std::ceil(metrics.height())) + 6);
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = cards::inkColor(this, m_ink);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::faded(colour, m_fill));
    const QRectF r(rect());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(font());
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, m_text);
}

} // namespace vantel::smarthome
