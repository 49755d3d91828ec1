/*
 * Paints a rounded card and animates its lift and its tint with two tweens. Hover and the lift
 * setting together choose the lift's target, and liftProgress() turns the tween into one number
 * that the child's margins, the shadows and the painted shape all follow. While both tweens rest,
 * paintEvent() draws a stored picture of the surface; while either runs, it paints afresh. A left
 * click and the Enter or Space key run the same tap action.
 */
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/focus_visible.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

GlassPanel::GlassPanel(QWidget *child, QMargins insets, QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_insets(insets),
      m_liftRun(new kit::Tween(240, this, kit::easeOutCubic)), m_tintRun(new kit::Tween(800, this))
{
    // Both tweens begin finished, so the new panel counts as at rest: with m_liftTarget false, a
    // finished run reads as no lift.
    m_liftRun->finish();
    m_tintRun->finish();
    kit::markFocusBlock(this); // a card: focus stays among its controls when one of them goes away
    m_layout->setSpacing(0);
    setAttribute(Qt::WA_Hover);
    m_shadow = new kit::ShapeShadowEffect([this] { return shape(); }, this);
    setGraphicsEffect(m_shadow);
    // Connected only once the shadow effect exists, because the handler and updateShadows() use
    // m_shadow without a check.
    connect(m_liftRun, &kit::Tween::changed, this, [this] {
        relayout();
        updateShadows();
        if (QWidget *layer = m_shadow->layer())
            layer->update(); // the shape moves up with the lift
        update();
    });
    connect(m_tintRun, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    relayout();
    updateShadows();
    if (child)
        setChild(child);
}

GlassPanel::~GlassPanel() = default;

void GlassPanel::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    // The panel owns its child: the old one is deleted, but only once the event loop is back, so
    // the call may come from the old child's own signal. Null leaves the panel empty.
    if (m_child) {
        m_layout->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

void GlassPanel::setInsets(QMargins insets)
{
    m_insets = insets;
    relayout();
}

void GlassPanel::setOnTap(std::function<void()> onTap)
{
    // An empty function counts as no action and takes the panel out of the tab order.
    m_onTap = std::move(onTap);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
    }
}

void GlassPanel::setTint(std::optional<QColor> tint)
{
    if (tint == m_tint)
        return;
    // Clearing the tint takes effect at once; only a change to another colour is animated.
    if (!tint) {
        m_tint.reset();
        m_tintRun->finish();
        update();
        return;
    }
    // The colour runs from what shows now (from transparent when there was no tint).
    m_tintFrom = m_tint ? (m_tintRun->running() ? kit::mix(m_tintFrom, *m_tint, m_tintRun->value()) : *m_tint)
                        : kit::faded(*tint, 0);
    // Set after m_tintFrom, which is worked out from the old tint.
    m_tint = tint;
    m_tintRun->start();
}

void GlassPanel::setLift(bool lift)
{
    m_lift = lift;
    // Works out the target again for the present hover state, so turning lift on under the pointer
    // raises the panel without a new enter event.
    setHover(m_hover);
}

double GlassPanel::liftProgress() const
{
    const double v = m_liftRun->value();
    // The tween runs forwards in both directions; on the way down its value is read as the
    // distance already lost.
    return m_liftTarget ? v : 1 - v;
}

void GlassPanel::setHover(bool hover)
{
    m_hover = hover;
    const bool target = m_hover && m_lift;
    if (target == m_liftTarget)
        return;
    // Run from wherever the form stands now.
    const double now = liftProgress();
    // Changed only after liftProgress() was read above, since this flag decides which way the
    // tween's value is taken.
    m_liftTarget = target;
    if (target) {
        // progress p gives liftProgress p; start at now.
        m_liftRun->setProgress(now);
    } else {
        m_liftRun->setProgress(1 - now);
    }
    m_liftRun->resume(kit::Tween::Repeat::Once);
}

void GlassPanel::relayout()
{
    // What the top margin loses the bottom one gains, so the child moves up without changing size:
    // insets of 20 become 18 and 22 when fully lifted. Margins are whole pixels, hence the
    // rounding.
    const int up = int(std::lround(2 * liftProgress()));
    m_layout->setContentsMargins(m_insets.left(), m_insets.top() - up, m_insets.right(), m_insets.bottom() + up);
}

QPainterPath GlassPanel::shape() const
{
    QPainterPath path;
    // Used for the surface and for the shadow effect alike, so the two move together.
    path.addRoundedRect(QRectF(rect()).translated(0, -2 * liftProgress()), kRadius, kRadius);
    return path;
}

void GlassPanel::updateShadows()
{
    const ShieldColors &c = ShieldColors::of(this);
    const double v = liftProgress();
    // The first shadow is constant. The brand glow grows with the lift, from alpha 0 at rest
    // through 0.09 halfway to 0.18.
    m_shadow->setShadows({{c.shadow, QPointF(0, 8), 24}, {kit::faded(c.brand, 0.18 * v), QPointF(0, 10), 28}});
}

void GlassPanel::changeEvent(QEvent *event)
{
    // The effect holds the colours it was given, so they must be set again; the surface reads its
    // colours at each paint.
    if (event->type() == QEvent::PaletteChange)
        updateShadows();
    QWidget::changeEvent(event);
}

void GlassPanel::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const double v = liftProgress();
    const std::optional<QColor> tint =
        m_tint ? std::optional<QColor>(m_tintRun->running() ? kit::mix(m_tintFrom, *m_tint, m_tintRun->value())
                                                            : *m_tint)
               : std::nullopt;
    const bool ring = kit::showsFocusRing(this) && m_onTap;
    const qreal ratio = devicePixelRatioF();
    QPainter p(this);
    // At rest the surface is one picture per size and colours: an animation nearby repaints a small part of the
    // panel many times a second, and the gradients are the dear part.
    const bool still = !m_tintRun->running() && !m_liftRun->running();
    if (still) {
        // Whatever paintSurface() draws from must be part of this key, or an outdated picture
        // would stay on screen. The lift is included because the panel can rest either down or
        // raised. Zero stands for no tint or no ring.
        const SurfaceKey key{size(), c.subtle.rgba(), c.glass.rgba(), tint ? tint->rgba() : 0u,
                             ring ? c.brand.rgba() : 0u, v, ratio};
        if (key != m_surfaceKey) {
            m_surface = kit::blankPicture(size(), ratio);
            QPainter sp(&m_surface);
            paintSurface(sp, c, v, tint, ring);
            m_surfaceKey = key;
        }
        p.drawImage(QPointF(0, 0), m_surface);
        return;
    }
    // The picture is dropped during a run, so the first paint at rest finds no key and draws it
    // anew.
    m_surface = QImage();
    m_surfaceKey.reset();
    paintSurface(p, c, v, tint, ring);
}

void GlassPanel::paintSurface(QPainter &p, const ShieldColors &c, double v, const std::optional<QColor> &tint,
                              bool ring) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath box = shape();
    const QRectF r = box.boundingRect();
    const QColor top = kit::mix(kit::faded(c.subtle, 0.5), c.subtle, v);
    // T blended over the glass colour.
    auto over = [](const QColor &fg, const QColor &bg) {
        // Ordinary source-over blending: alpha 0.5 over alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
        // The channels are divided by that sum because QColor is not premultiplied, so a result of
        // zero has to leave first.
        const double a = fg.alphaF() + bg.alphaF() * (1 - fg.alphaF());
        if (a <= 0)
            return QColor(0, 0, 0, 0);
        auto ch = [&](double f, double b) { return (f * fg.alphaF() + b * bg.alphaF() * (1 - fg.alphaF())) / a; };
        QColor out;
        out.setRgbF(ch(fg.redF(), bg.redF()), ch(fg.greenF(), bg.greenF()), ch(fg.blueF(), bg.blueF()), a);
        return out;
    };
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, over(top, c.glass));
    fill.setColorAt(1, c.glass);
    p.fillPath(box, fill);
    if (tint) {
        // A glow left of the middle: on a 400 by 100 panel its centre is 70 from the left edge and
        // its radius 110, fading to nothing there.
        const QPointF centre(r.left() + 0.175 * r.width(), r.center().y());
        QRadialGradient g(centre, 1.1 * std::min(r.width(), r.height()));
        g.setColorAt(0, kit::faded(*tint, 0.13));
        g.setColorAt(1, kit::faded(*tint, 0));
        p.fillPath(box, g);
    }
    if (ring) {
        p.setPen(QPen(c.brand, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(box.translated(0, 0));
    }
}

void GlassPanel::enterEvent(QEnterEvent *)
{
    setHover(true);
}

void GlassPanel::leaveEvent(QEvent *)
{
    setHover(false);
}

void GlassPanel::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this panel the receiver of the release; otherwise the press goes
    // on to the parent.
    if (m_onTap && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void GlassPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the panel cancels the tap.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The copy keeps the function alive if the action replaces or clears m_onTap, and no
        // member is touched after the call.
        auto tap = m_onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void GlassPanel::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // Copied for the same reason as in mouseReleaseEvent().
        auto tap = m_onTap;
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vantel
