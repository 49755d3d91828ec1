/*
 * Draws and drives a rounded push button with a gradient or tinted fill, shadow, ripple, focus
 * ring, and an icon or spinner beside its label. The setters for action, busy state, tint and
 * colours store their value and call sync(), which derives enablement, spinner, cursor and shadow
 * from it; those for label, icon and expand refresh layout and painting themselves. Four tweens
 * request repaints as they change, and paintEvent reads their current values. The mouse handlers
 * supply only the press look; the action runs from the clicked signal.
 */
#include "kit/page/pill_button.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/kit_paint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantel {

PillButton::PillButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), m_onPressed(std::move(onPressed)), m_opacity(new kit::Tween(200, this)),
      m_press(new kit::Tween(140, this, kit::easeOut)), m_ripple(new kit::Tween(350, this, kit::easeOut)),
      m_spin(new kit::Tween(1000, this))
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (kit::Tween *t : {m_opacity, m_press, m_ripple, m_spin}) {
        t->finish();
        connect(t, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    }
    // Start and target agree here, so shownOpacity() gives the target whatever the tween's value:
    // 1 with an action, 0.5 without.
    m_opacityFrom = targetOpacity();
    // sync() writes to m_shadow, so the effect must exist before the first sync() below.
    m_shadow = new kit::ShapeShadowEffect([this] { return shape(); }, this);
    setGraphicsEffect(m_shadow);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (actionable()) {
            // Running a copy keeps the callable alive even if the action replaces itself through
            // setOnPressed().
            auto action = m_onPressed;
            action();
        }
    });
    sync();
}

PillButton::~PillButton() = default;

void PillButton::setLabel(const QString &label)
{
    setText(label);
    updateGeometry();
    update();
}

void PillButton::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void PillButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    sync();
}

void PillButton::setBusy(bool busy)
{
    m_busy = busy;
    sync();
}

void PillButton::setTonal(bool tonal)
{
    m_tonal = tonal;
    sync();
}

void PillButton::setExpand(bool expand)
{
    m_expand = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void PillButton::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    sync();
}

double PillButton::shownOpacity() const
{
    return m_opacityFrom + (targetOpacity() - m_opacityFrom) * m_opacity->value();
}

double PillButton::pressScale() const
{
    const double target = m_pressed ? 0.975 : 1.0;
    // Moves from the scale captured at the last press or release: from 1, with the tween at 0.5, a
    // held pill is at 1 - 0.025 * 0.5 = 0.9875.
    return m_scaleFrom + (target - m_scaleFrom) * m_press->value();
}

void PillButton::sync()
{
    const double shown = shownOpacity();
    setEnabled(actionable());
    if (!qFuzzyCompare(shown, targetOpacity())) {
        m_opacityFrom = shown;
        m_opacity->start();
    }
    // sync() may run again while busy, so a spinner already turning is not started anew.
    if (m_busy && !m_spin->running())
        m_spin->start(kit::Tween::Repeat::Loop);
    else if (!m_busy)
        m_spin->stop();
    setCursor(actionable() ? Qt::PointingHandCursor : (m_busy ? Qt::BusyCursor : Qt::ArrowCursor));
    const bool dark = ShieldColors::isDarkPalette(this);
    const ShieldColors &c = ShieldColors::of(this);
    if (m_tonal || !actionable())
        m_shadow->setShadows({});
    else
        m_shadow->setShadows({{kit::faded(m_colors.isEmpty() ? c.brand : m_colors.last(), dark ? 0.35 : 0.3),
                               QPointF(0, 8), 20}});
    update();
}

QColor PillButton::foreground() const
{
    if (!m_tonal)
        return Qt::white;
    return ShieldColors::isDarkPalette(this) ? QColor::fromRgba(0xFF5CC6FF) : ShieldColors::of(this).brand;
}

QPainterPath PillButton::shape() const
{
    // The pill is centred in the widget: at width 200 and scale 0.975 it is 195 by 48.75. Fill,
    // ripple clip and shadow share this outline.
    const double s = pressScale();
    QRectF r(0, 0, width() * s, 50 * s);
    r.moveCenter(QRectF(rect()).center());
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

double PillButton::labelSizeFor(int width) const
{
    const QFontMetricsF m(AppTheme::brand(14.5, 640));
    const double lead = (m_busy || !m_icon.isEmpty()) ? 19 + 8 : 0;
    const double room = width - 36 - lead;
    const double natural = m.horizontalAdvance(text());
    // An empty label returns here, before the division. Otherwise the size shrinks in proportion:
    // width 160 with an icon leaves 160 - 36 - 27 = 97, so a label 130 wide gets 14.5 * 97 / 130,
    // about 10.8. The floor of 6 also covers a room of zero or less.
    if (natural <= room || natural <= 0)
        return 14.5;
    return std::max(6.0, 14.5 * room / natural);
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF m(AppTheme::brand(14.5, 640));
    const double lead = (m_busy || !m_icon.isEmpty()) ? 19 + 8 : 0;
    // Must use the same font, padding and lead as labelSizeFor(), or a pill at its hinted width
    // would shrink its label. Text 80.3 wide with an icon gives 144 + 1 = 145.
    return QSize(int(std::ceil(36 + lead + m.horizontalAdvance(text()))) + 1, 50);
}

QSize PillButton::minimumSizeHint() const
{
    return QSize(60, 50);
}

void PillButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_rippleAt = event->position();
        m_ripple->start();
        if (actionable()) {
            // Read the scale before m_pressed flips and the tween restarts, since pressScale()
            // depends on both; otherwise a quick press and release would jump.
            m_scaleFrom = pressScale();
            m_pressed = true;
            m_press->start();
        }
    }
    QAbstractButton::mousePressEvent(event);
}

void PillButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed) {
        m_scaleFrom = pressScale();
        m_pressed = false;
        m_press->start();
    }
    // The base class emits clicked from here, so the action runs after the press state is cleared.
    QAbstractButton::mouseReleaseEvent(event);
}

void PillButton::changeEvent(QEvent *event)
{
    // The shadow effect holds a colour computed in sync(), so a theme change has to recompute it;
    // painting looks its colours up afresh.
    if (event->type() == QEvent::PaletteChange)
        sync();
    QAbstractButton::changeEvent(event);
}

void PillButton::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const bool dark = ShieldColors::isDarkPalette(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(shownOpacity());
    const QPainterPath pill = shape();
    const QRectF r = pill.boundingRect();
    if (m_tonal) {
        p.fillPath(pill, kit::faded(foreground(), dark ? 0.14 : 0.1));
    } else {
        const QList<QColor> colors = m_colors.isEmpty() ? QList<QColor>{c.brand, c.accent} : m_colors;
        QLinearGradient g(r.topLeft(), r.bottomRight());
        // Stops are spread evenly, so three colours sit at 0, 0.5 and 1. A single colour is placed
        // at 0 to avoid dividing by zero.
        for (qsizetype i = 0; i < colors.size(); ++i)
            g.setColorAt(colors.size() == 1 ? 0 : double(i) / (colors.size() - 1), colors[i]);
        p.fillPath(pill, g);
    }
    // The ink ripple.
    if (m_ripple->running()) {
        const double v = m_ripple->value();
        // The final radius is the pill's diagonal, enough to cover it from any point inside, while
        // the tint fades to zero so the ripple ends without a jump.
        const double radius = std::hypot(r.width(), r.height()) * v;
        p.save();
        p.setClipPath(pill);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::faded(foreground(), 0.18 * (1 - v)));
        p.drawEllipse(m_rippleAt, radius, radius);
        p.restore();
    }
    if (hasFocus()) {
        p.setPen(QPen(m_tonal ? foreground() : QColor(255, 255, 255, 210), 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath ring;
        ring.addRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
        p.drawPath(ring);
    }
    // Content: spinner or icon, then the label on one line.
    const double s = pressScale();
    // Scales the content about the pill's centre, so the code below can lay out in unscaled widget
    // coordinates. The fill, ripple and ring above come first because r already includes the
    // scale.
    p.translate(r.center());
    p.scale(s, s);
    p.translate(-QRectF(rect()).center());
    const double size = labelSizeFor(width());
    const QFont font = AppTheme::brand(size, 640);
    const QFontMetricsF m(font);
    const bool lead = m_busy || !m_icon.isEmpty();
    const double labelWidth = m.horizontalAdvance(text());
    const double rowWidth = m_expand ? width() - 36 : (lead ? 19 + 8 : 0) + labelWidth;
    double x = m_expand ? 18 : (width() - rowWidth) / 2;
    const double mid = height() / 2.0;
    // Icon and label stay centred as a group: width 200 with content 100 gives 18 + (164 - 100) /
    // 2 = 50.
    if (m_expand)
        x = 18 + (rowWidth - ((lead ? 27 : 0) + labelWidth)) / 2;
    // The spinner takes precedence over the icon and advances x by the same 27, so swapping them
    // does not move the label.
    if (m_busy) {
        paintSpinner(p, QRectF(x, mid - 9, 18, 18), foreground(), 2.2, m_spin->progress());
        x += 19 + 8;
    } else if (!m_icon.isEmpty()) {
        p.setFont(AppTheme::iconFont(19));
        p.setPen(foreground());
        p.drawText(QRectF(x, mid - 9.5, 19, 19), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
        x += 19 + 8;
    }
    p.setFont(font);
    p.setPen(foreground());
    p.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vantel
