/*
 * Draws an animated on/off switch and a tile that puts one beside a title and subtitle. A click or
 * the space key does not change m_value: it calls the handler with the opposite value, and the
 * owner confirms by calling setValue(), which starts the animations. Whether a handler is set also
 * decides whether the switch is enabled and how opaque it is. Each animated quantity is a stored
 * starting point blended towards a target by a tween, so starting points have to be taken before
 * the state they are computed from changes. The tile keeps no value of its own and asks its
 * switch.
 */
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/focus_visible.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/text_block.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantel {

namespace {

// Points are fractions of size around c, so the sign scales with its pen: at size 15 the stroke is
// 2.4 px wide and starts 5.1 px left of the centre.
void drawCheck(QPainter &p, const QPointF &c, qreal size, const QColor &colour)
{
    QPainterPath path;
    path.moveTo(c + QPointF(-0.34, 0.02) * size);
    path.lineTo(c + QPointF(-0.1, 0.26) * size);
    path.lineTo(c + QPointF(0.36, -0.22) * size);
    p.setPen(QPen(colour, size * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawCross(QPainter &p, const QPointF &c, qreal size, const QColor &colour)
{
    const qreal d = 0.26 * size;
    p.setPen(QPen(colour, size * 0.15, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
}

} // namespace

VantelSwitch::VantelSwitch(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QAbstractButton(parent), m_value(value), m_thumb(new kit::Tween(320, this, kit::easeOutBack)),
      m_fill(new kit::Tween(260, this, kit::easeOutCubic)), m_glyph(new kit::Tween(220, this)),
      m_width(new kit::Tween(160, this)), m_opacity(new kit::Tween(200, this))
{
    setCheckable(true);
    setChecked(value);
    setFixedSize(52, 30);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_thumbFrom = m_fillFrom = value ? 1 : 0;
    // The tweens are finished at once so that a new switch appears at rest instead of playing its
    // animations.
    for (kit::Tween *t : {m_thumb, m_fill, m_glyph, m_width, m_opacity}) {
        t->finish();
        connect(t, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    }
    m_shadow = new kit::ShapeShadowEffect(
        [] {
            QPainterPath track;
            track.addRoundedRect(QRectF(0, 0, 52, 30), 15, 15);
            return track;
        },
        this);
    // The widget takes ownership of the effect.
    setGraphicsEffect(m_shadow);
    // The glow's strength depends on both the fill and the opacity, so each step of either has to
    // recompute it; repainting alone would leave the old shadow.
    connect(m_fill, &kit::Tween::changed, this, [this] { updateShadow(); });
    connect(m_opacity, &kit::Tween::changed, this, [this] { updateShadow(); });
    m_onChanged = std::move(onChanged);
    // Tests the member, since onChanged has just been moved from.
    m_opacityFrom = m_onChanged ? 1 : 0.45;
    sync();
    updateShadow();
}

void VantelSwitch::updateShadow()
{
    // The track's glow while on, stronger under the pointer.
    const double on = m_value ? m_fillFrom + (1 - m_fillFrom) * m_fill->value() : m_fillFrom * (1 - m_fill->value());
    const QColor brand = ShieldColors::of(this).brand;
    m_shadow->setShadows({{kit::faded(brand, (m_hover ? 0.55 : 0.35) * on * shownOpacity()), QPointF(0, 3), m_hover ? 14.0 : 10.0}});
}

VantelSwitch::~VantelSwitch() = default;

// Does not call the handler, so an owner can call this from inside the handler without looping. An
// unchanged value returns early and leaves running animations alone.
void VantelSwitch::setValue(bool value)
{
    if (value == m_value)
        return;
    // Both starting points are read while m_value still holds the old value. For a switch resting
    // at on, the thumb and the fill both start from 1.
    m_thumbFrom = thumbPosition();
    const ShieldColors &c = ShieldColors::of(this);
    Q_UNUSED(c);
    m_fillFrom = m_value ? m_fill->value() : 1 - m_fill->value();
    m_value = value;
    setChecked(value);
    m_thumb->start();
    m_fill->start();
    m_glyph->start();
}

// An empty function disables the switch. Replacing one handler with another leaves the opacity as
// it is.
void VantelSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    const bool was = bool(m_onChanged);
    m_onChanged = std::move(onChanged);
    if (was != bool(m_onChanged)) {
        m_opacityFrom = shownOpacity();
        m_opacity->start();
    }
    sync();
}

void VantelSwitch::sync()
{
    // Stay focusable and hoverable while disabled; clicks are refused below.
    setCursor(m_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Supplies a name for screen readers only when none is set, so the title given by the tile
    // survives later calls.
    setAccessibleName(accessibleName().isEmpty() ? QStringLiteral("Switch") : accessibleName());
    setEnabled(bool(m_onChanged));
    // A switch disabled while held would otherwise keep its stretched thumb.
    if (!m_onChanged)
        setPressed(false);
    update();
}

double VantelSwitch::shownOpacity() const
{
    const double target = m_onChanged ? 1.0 : 0.45;
    return m_opacityFrom + (target - m_opacityFrom) * m_opacity->value();
}

double VantelSwitch::thumbPosition() const
{
    const double target = m_value ? 1 : 0;
    return m_thumbFrom + (target - m_thumbFrom) * m_thumb->value();
}

// The thumb is 24 px wide at rest and 29 px when pressed. The starting width is the one reached so
// far: released with the tween at 0.4, it is 24 + 5 * 0.4 = 26 and shrinks from there. This has to
// be computed before m_pressed flips.
void VantelSwitch::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_widthFrom = 24 + 5 * (m_pressed ? m_width->value() : 1 - m_width->value());
    m_pressed = pressed;
    m_width->start();
}

void VantelSwitch::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    updateShadow();
    update();
    QAbstractButton::enterEvent(event);
}

void VantelSwitch::leaveEvent(QEvent *event)
{
    m_hover = false;
    updateShadow();
    update();
    QAbstractButton::leaveEvent(event);
}

bool VantelSwitch::event(QEvent *event)
{
    // Hover is reported also while disabled.
    if (event->type() == QEvent::HoverEnter) {
        m_hover = true;
        updateShadow();
        update();
    } else if (event->type() == QEvent::HoverLeave) {
        m_hover = false;
        updateShadow();
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        updateShadow();
    }
    return QAbstractButton::event(event);
}

void VantelSwitch::mousePressEvent(QMouseEvent *event)
{
    if (m_onChanged && event->button() == Qt::LeftButton)
        setPressed(true);
    QAbstractButton::mousePressEvent(event);
}

void VantelSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    setPressed(false);
    const bool inside = rect().contains(event->position().toPoint());
    // Read before the base class handles the release, because that clears the down state.
    const bool wasDown = isDown();
    QAbstractButton::mouseReleaseEvent(event);
    if (m_onChanged && event->button() == Qt::LeftButton && inside && wasDown) {
        // Calls a copy, since the handler may replace or clear m_onChanged through setOnChanged()
        // while it is still running.
        auto changed = m_onChanged;
        changed(!m_value);
    }
}

void VantelSwitch::keyPressEvent(QKeyEvent *event)
{
    // Space is kept from the base class, which would turn it into a button click of its own. The
    // handler runs on release, and auto-repeat is left out so that holding the key toggles once.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_onChanged) {
        setPressed(true);
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VantelSwitch::keyReleaseEvent(QKeyEvent *event)
{
    // Requires m_pressed, so a release whose press went to another widget, or was cancelled by
    // sync(), does nothing.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_pressed) {
        setPressed(false);
        event->accept();
        if (m_onChanged) {
            auto changed = m_onChanged;
            changed(!m_value);
        }
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void VantelSwitch::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const bool dark = ShieldColors::isDarkPalette(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(shownOpacity());
    const QRectF track(0, 0, 52, 30);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 15, 15);
    // How far the fill has gone towards "on".
    const double on = m_value ? m_fillFrom + (1 - m_fillFrom) * m_fill->value()
                              : m_fillFrom * (1 - m_fill->value());
    const QColor offFill = dark ? QColor(255, 255, 255, 31) : QColor::fromRgba(0xFFD5DEE8);
    p.fillPath(trackPath, offFill);
    if (on > 0) {
        p.save();
        // setOpacity() replaces the painter's opacity, so the switch's own is multiplied in:
        // disabled and half on gives 0.45 * 0.5 = 0.225. The gradient thus blends over the off
        // colour already painted.
        p.setOpacity(p.opacity() * on);
        p.fillPath(trackPath, c.brandGradient(track));
        p.restore();
    }
    if (kit::showsFocusRing(this)) {
        p.setPen(QPen(m_value ? QColor(255, 255, 255, 210) : c.brand, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 px so that the 2 px pen stays inside the track; the radius shrinks from 15 to
        // 14 to match.
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), 14, 14);
    }
    // The thumb.
    const double widthNow = m_pressed ? m_widthFrom + (29 - m_widthFrom) * m_width->value()
                                      : m_widthFrom + (24 - m_widthFrom) * m_width->value();
    // Leaves 3 px free at either end whatever the width. At 24 px the thumb travels 22 px, from x
    // = 3 to 25; at 29 px it travels 17, so when on its right edge stays at 49 and it stretches
    // inwards.
    const double travel = 52 - 6 - widthNow;
    const QRectF thumb(3 + travel * thumbPosition(), 3, widthNow, 24);
    QPainterPath thumbPath;
    thumbPath.addRoundedRect(thumb, 12, 12);
    kit::drawShadow(p, thumbPath, QColor(0, 0, 0, 56), QPointF(0, 1.5), 4);
    p.fillPath(thumbPath, Qt::white);
    // The glyph: the new one grows in while the old shrinks away.
    const double g = m_glyph->value();
    const QPointF centre = thumb.center();
    // Scales down to 0.01 are skipped, so at rest only the current sign is drawn. With the tween
    // at 0.3 the old sign has size 10.5 and the new one 4.5.
    auto glyph = [&](bool check, double scale) {
        if (scale <= 0.01)
            return;
        if (check)
            drawCheck(p, centre, 15 * scale, c.brand);
        else
            drawCross(p, centre, 15 * scale, kit::faded(c.muted, 0.8));
    };
    glyph(!m_value, 1 - g);
    glyph(m_value, g);
}

VantelSwitchTile::VantelSwitchTile(const QString &title, const QString &subtitle, bool value,
                                   std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TextBlock(title, this);
    m_subtitle = new TextBlock(subtitle, this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    // Created without a handler; setOnChanged() below hands it over once m_switch exists.
    m_switch = new VantelSwitch(value, {}, this);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setOnChanged(std::move(onChanged));
    restyle();
}

void VantelSwitchTile::setValue(bool value)
{
    m_switch->setValue(value);
}

bool VantelSwitchTile::value() const
{
    return m_switch->value();
}

// The tile and the switch each hold the handler, so a click on the text and a click on the switch
// make the same request.
void VantelSwitchTile::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    m_switch->setOnChanged(m_onChanged);
    setCursor(m_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void VantelSwitchTile::setTitle(const QString &title)
{
    m_title->setText(title);
    m_switch->setAccessibleName(title);
}

void VantelSwitchTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

// QWidget ignores presses by default; accepting this one makes the tile receive the matching
// release.
void VantelSwitchTile::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void VantelSwitchTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile cancels the click. The handler gets the opposite of the switch's
    // value, and the switch moves only once setValue() is called.
    if (m_onChanged && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        auto changed = m_onChanged;
        changed(!m_switch->value());
    }
}

void VantelSwitchTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// Colours are copied into the text blocks, so they have to be set again after each palette change.
// The casts hold because the constructor creates both labels as TextBlock.
void VantelSwitchTile::restyle()
{
    auto *title = static_cast<TextBlock *>(m_title);
    auto *subtitle = static_cast<TextBlock *>(m_subtitle);
    title->setFont(AppTheme::body(15, 500));
    title->setColor(AppTheme::of(this).onSurface);
    subtitle->setFont(AppTheme::body(13));
    subtitle->setColor(ShieldColors::of(this).muted);
}

} // namespace vantel
