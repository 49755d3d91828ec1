/*
 * Paints a push button with a gradient fill, an icon or spinner, a label, a passing sheen and a
 * coloured shadow. Most setters and the hover and palette events end in sync(), which derives the
 * enabled state, cursor, spinner, opacity and shadow from the current state. Separate tweens carry
 * the moving parts: most of them just ask for a repaint, and paintEvent() reads their values,
 * while the shadow's tween updates the effect. sizeHint() and paintEvent() share the same measures
 * and have to change together.
 */
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/focus_visible.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantel {

void paintSpinner(QPainter &painter, const QRectF &box, const QColor &color, qreal stroke, double phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn half a stroke further in, so the line's outer edge stays within the box.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree, and a negative start turns clockwise. At phase
    // 0.25 the arc starts at -90 degrees and spans about 217; the span is 90 at phases 0 and 1 and
    // 270 at 0.5, so a looping phase joins up without a jump.
    const int start = int(-phase * 360 * 16);
    const int span = int((90 + 180 * std::abs(std::sin(phase * M_PI))) * 16);
    painter.drawArc(ring, start, span);
    painter.restore();
}

GradientButton::GradientButton(const QString &label, const QString &icon, std::function<void()> onPressed,
                               QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_sheen(new kit::Tween(900, this)),
      m_opacity(new kit::Tween(200, this)), m_press(new kit::Tween(120, this)), m_spin(new kit::Tween(1000, this)),
      m_box(new kit::Tween(220, this))
{
    m_box->finish();
    connect(m_box, &kit::Tween::changed, this, [this] { applyShadow(); });
    setText(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_opacity->finish();
    m_press->finish();
    m_shadow = new kit::ShapeShadowEffect([this] { return shape(); }, this);
    setGraphicsEffect(m_shadow);
    // m_box is not in this list because its changes go to applyShadow() instead.
    for (kit::Tween *t : {m_sheen, m_opacity, m_press, m_spin})
        connect(t, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Checked again at the click itself, and the action is copied so that it may replace
        // m_onPressed while it runs.
        if (actionable()) {
            auto action = m_onPressed;
            action();
        }
    });
    // Press and release restart the same tween; shape() reads it as shrinking or growing according
    // to isDown().
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->start(); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->start(); });
    m_onPressed = std::move(onPressed);
    // Comes last because it sets the shadow through m_shadow, which must exist by then.
    sync();
}

GradientButton::~GradientButton() = default;

void GradientButton::setLabel(const QString &label)
{
    setText(label);
    // The label's width is part of sizeHint(), so the layout has to ask again. The icon sits in a
    // box of fixed size, so setIconName() needs only a repaint.
    updateGeometry();
    update();
}

void GradientButton::setIconName(const QString &icon)
{
    m_icon = icon;
    update();
}

void GradientButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    sync();
}

void GradientButton::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    sync();
}

void GradientButton::setForeground(const QColor &color)
{
    m_foreground = color;
    update();
}

void GradientButton::setLarge(bool large)
{
    m_large = large;
    updateGeometry();
    update();
}

void GradientButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    sync();
}

double GradientButton::shownOpacity() const
{
    // A straight blend from the stored start to the target: from 1 towards 0.5, a tween value of
    // 0.5 shows 0.75.
    return m_opacityFrom + (targetOpacity() - m_opacityFrom) * m_opacity->value();
}

bool GradientButton::sheenRunning() const
{
    return m_sheen->running();
}

void GradientButton::sync()
{
    const double shown = shownOpacity();
    const bool was = isEnabled();
    setEnabled(actionable());
    if (was != isEnabled() || !qFuzzyCompare(shown, targetOpacity())) {
        m_opacityFrom = shown;
        m_opacity->start();
    }
    if (m_busy) {
        setCursor(Qt::BusyCursor);
        // sync() runs on many occasions, so a spinner already turning is left alone or it would
        // jump back to its start.
        if (!m_spin->running())
            m_spin->start(kit::Tween::Repeat::Loop);
        // A busy button shows no sheen; any run under way is cut off and reset.
        m_sheen->stop();
        m_sheen->setProgress(0);
    } else {
        m_spin->stop();
        setCursor(actionable() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    // shape() draws a held button smaller, so one that cannot act must not stay down.
    if (!actionable())
        setDown(false);
    // The label does not change while busy, so this is how assistive tools learn of it.
    setAccessibleDescription(m_busy ? QStringLiteral("Busy") : QString());
    // The shadow runs to its new form over 220 ms.
    if (shadowAlpha() != m_alphaTo || shadowBlur() != m_blurTo) {
        // The value showing now becomes the new start before the targets change, so a change in
        // mid-run does not jump: halfway from 0.2 to 0.4, the next run begins at 0.3.
        const double t = m_box->value();
        m_alphaFrom = m_alphaFrom + (m_alphaTo - m_alphaFrom) * t;
        m_blurFrom = m_blurFrom + (m_blurTo - m_blurFrom) * t;
        m_alphaTo = shadowAlpha();
        m_blurTo = shadowBlur();
        m_box->start();
    }
    // Needed even when no run was started, because the colours may have changed while alpha and
    // blur stayed the same.
    applyShadow();
    update();
}

void GradientButton::applyShadow()
{
    const double t = m_box->value();
    const QList<QColor> colors = shownColors();
    m_shadow->setShadows({{kit::faded(colors.first(), m_alphaFrom + (m_alphaTo - m_alphaFrom) * t), QPointF(0, 8),
                           m_blurFrom + (m_blurTo - m_blurFrom) * t}});
}

QList<QColor> GradientButton::shownColors() const
{
    // The result always holds at least one colour, which applyShadow() relies on when it takes the
    // first.
    if (m_colors.size() >= 1)
        return m_colors;
    const ShieldColors &c = ShieldColors::of(this);
    return {c.brand, c.accent};
}

QSize GradientButton::sizeHint() const
{
    // Icon size, gap of 10, font and letter spacing must match paintEvent(). Without the text, the
    // width comes to 22 * 2 + 20 + 10 = 74, or 34 * 2 + 24 + 10 = 102 when large; rounding up
    // keeps the label from being cut.
    const qreal s = m_large ? 24 : 20;
    const QFont font = AppTheme::body(m_large ? 17 : 14, 700);
    QFont f = font;
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    const QFontMetricsF m(f);
    const qreal across = m_large ? 34 : 22, down = m_large ? 20 : 14;
    const qreal w = across * 2 + s + 10 + m.horizontalAdvance(text());
    const qreal h = down * 2 + std::max(s, m.height());
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QPainterPath GradientButton::shape() const
{
    QPainterPath path;
    // Going down the scale runs from 1 to 0.97, coming back from 0.97 to 1; halfway through either
    // it is 0.985.
    const double scale = isDown() ? 0.97 + 0.03 * (1 - m_press->value()) : 0.97 + 0.03 * m_press->value();
    const QRectF r = rect();
    const QPointF c = r.center();
    QRectF scaled(0, 0, r.width() * scale, r.height() * scale);
    scaled.moveCenter(c);
    path.addRoundedRect(scaled, 14 * scale, 14 * scale);
    return path;
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(shownOpacity());
    const QPainterPath box = shape();
    const QRectF r = box.boundingRect();
    // Read back from the shape so that content and outline shrink alike; the lower bound avoids
    // dividing by a zero width.
    const double scale = r.width() / std::max(1, width());
    const QList<QColor> colors = shownColors();
    QLinearGradient fill(r.topLeft(), r.topRight());
    // A single colour is handled apart, since the even spacing below divides by the count less
    // one. Three colours land at 0, 0.5 and 1.
    if (colors.size() == 1) {
        fill.setColorAt(0, colors.first());
        fill.setColorAt(1, colors.first());
    } else {
        for (qsizetype i = 0; i < colors.size(); ++i)
            fill.setColorAt(double(i) / (colors.size() - 1), colors[i]);
    }
    p.fillPath(box, fill);

    // Content, scaled with the press.
    p.save();
    // Moving the origin to the centre, scaling, then moving it back makes the content shrink
    // around the middle.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-QRectF(rect()).center());
    const qreal s = m_large ? 24 : 20;
    QFont font = AppTheme::body(m_large ? 17 : 14, 700);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    const QFontMetricsF m(font);
    const qreal textWidth = m.horizontalAdvance(text());
    const qreal rowWidth = s + 10 + textWidth;
    qreal x = (width() - rowWidth) / 2;
    const qreal midY = height() / 2.0;
    const QRectF iconBox(x, midY - s / 2, s, s);
    if (m_busy) {
        // The spinner takes the icon's place, so the label does not shift. It is inset by a tenth
        // on each side: 16 wide in a box of 20.
        paintSpinner(p, iconBox.adjusted(0.1 * s, 0.1 * s, -0.1 * s, -0.1 * s), m_foreground, 2.4, m_spin->progress());
    } else {
        p.setFont(AppTheme::iconFont(s));
        p.setPen(m_foreground);
        p.drawText(iconBox, Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
    }
    x += s + 10;
    p.setFont(font);
    p.setPen(m_foreground);
    p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    p.restore();

    // The sheen crosses once per entry.
    if (m_sheen->running()) {
        const double v = m_sheen->progress();
        // The band is as wide as the button and travels from 1.2 widths left of it to 1.2 widths
        // right. It is centred at half progress and wholly outside at both ends, so it neither
        // appears nor vanishes abruptly.
        const qreal shift = (2.4 * v - 1.2) * r.width();
        QLinearGradient band(QPointF(r.left() + shift, 0), QPointF(r.right() + shift, 0));
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, 71));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        p.setClipPath(box);
        p.fillRect(r.translated(shift, 0), band);
        p.setClipping(false);
    }
    if (kit::showsFocusRing(this)) {
        // The ring is drawn at full strength even while the button itself is faded.
        p.setOpacity(1);
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath ring;
        // Inset by 2, with the corner radius reduced from 14 to 12 to run parallel to the edge.
        ring.addRoundedRect(r.adjusted(2, 2, -2, -2), 12, 12);
        p.drawPath(ring);
    }
}

void GradientButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    // Only a button that can act gets the sheen, started afresh on each entry.
    if (actionable())
        m_sheen->start();
    sync();
    QAbstractButton::enterEvent(event);
}

void GradientButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    sync();
    QAbstractButton::leaveEvent(event);
}

void GradientButton::changeEvent(QEvent *event)
{
    // The default colours come from the theme and the shadow holds a copy of them, so both are
    // brought up to date.
    if (event->type() == QEvent::PaletteChange)
        sync();
    QAbstractButton::changeEvent(event);
}

void GradientButton::focusInEvent(QFocusEvent *event)
{
    // Whether the ring shows is decided at paint time, so gaining focus needs a repaint, as does
    // losing it.
    update();
    QAbstractButton::focusInEvent(event);
}

void GradientButton::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

} // namespace vantel
