/*
 * Composes the backdrop from layers cached by how often they change: the background with the brand
 * glow, the mesh picture, and the finished frame. setTint restarts the colour fade and its ticker,
 * each tick moves the fade's time and asks for a repaint, and paintEvent picks the cheapest route.
 * At rest it copies the finished frame; during a fade or a resize it blends the tinted glow and
 * the mesh over the cached base and keeps nothing.
 */
#include "kit/scenes/pattern_background.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

namespace vantel {

PatternBackground::PatternBackground(QWidget *parent) : QWidget(parent)
{
    // Qt does not erase the widget before painting, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_fade.setTarget(ShieldColors::of(this).accent, 0);
    connect(&m_mesh, &MeshImage::changed, this, qOverload<>(&QWidget::update));
}

PatternBackground::~PatternBackground()
{
    stopTicker();
}

void PatternBackground::setTint(const QColor &tint)
{
    if (!m_tintSet) {
        // The first tint is shown at once.
        m_tintSet = true;
        m_fade = ColorFade();
        m_fade.setTarget(tint, 0);
        update();
        return;
    }
    // A repeated tint leaves a running fade undisturbed instead of starting it again.
    if (tint == m_fade.target())
        return;
    // Fade from the colour shown now; the fade's clock restarts from zero with the new ticker callback.
    const QColor shown = glowTint();
    m_fade = ColorFade();
    // A fresh fade takes its first target at once, so this call sets the starting colour and the
    // next one starts the move away from it, both at time zero.
    m_fade.setTarget(shown, 0);
    m_fade.setTarget(tint, 0);
    // The time left from the previous fade may be 900 ms or more, which would show the new tint at
    // full strength straight away.
    m_fadeNowMs = 0;
    stopTicker();
    m_tickerId = FrameTicker::instance().add([this](qint64 elapsedMs) { fadeTickAt(elapsedMs); });
    update();
}

QColor PatternBackground::glowTint() const
{
    return m_fade.valueAt(m_fadeNowMs);
}

void PatternBackground::fadeTickAt(qint64 elapsedMs)
{
    m_fadeNowMs = elapsedMs;
    // Stopping comes before the repaint, so that the last paint already counts as still and can
    // store the finished frame.
    if (!m_fade.runningAt(elapsedMs))
        stopTicker();
    update();
}

void PatternBackground::stopTicker()
{
    if (m_tickerId != 0)
        FrameTicker::instance().remove(m_tickerId);
    m_tickerId = 0;
}

void PatternBackground::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    // The replaced child is deleted later, from the event loop, so a swap made from within one of
    // its own handlers does not destroy it mid-call.
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
}

void PatternBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

void PatternBackground::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void PatternBackground::paintBackdrop(QPainter &p, QSizeF box, const QColor &background, const QColor &brand,
                                      const QColor &glowTint, const QColor &meshTint, bool dark)
{
    p.fillRect(QRectF(QPointF(0, 0), box), background);
    pattern::paintGlows(p, box, brand, glowTint, dark);
    pattern::paintMesh(p, box, brand, meshTint, dark);
}

const QImage &PatternBackground::base(const QColor &background, const QColor &brand, bool dark, qreal ratio)
{
    // The glow tint is not among these conditions, so a running fade reuses this picture for each
    // of its frames.
    if (m_base.image.isNull() || m_base.size != size() || m_base.brand != brand || m_base.background != background ||
        m_base.dark != dark || m_base.ratio != ratio) {
        // Sizes round up so that a fractional scale leaves no uncovered edge: 801 logical pixels
        // at 1.25 give 1001.25, hence 1002.
        QImage image(QSize(qCeil(width() * ratio), qCeil(height() * ratio)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        {
            QPainter painter(&image);
            painter.fillRect(QRectF(0, 0, width(), height()), background);
            pattern::paintGlowA(painter, size(), brand, dark);
        }
        m_base = Base{image, size(), brand, background, dark, ratio};
    }
    return m_base.image;
}

void PatternBackground::paintEvent(QPaintEvent *)
{
    const ShieldColors &colors = ShieldColors::of(this);
    const bool dark = ShieldColors::isDarkPalette(this);
    const qreal ratio = devicePixelRatioF();
    const QColor glow = glowTint();
    // The key holds the fade's target, not the colour shown now; otherwise each fade frame would
    // have a new key and redraw the whole mesh.
    const MeshImage::Key key{colors.brand, m_fade.target(), dark, ratio};
    const QSizeF box = size();

    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source); // the backdrop is opaque: copy, do not blend
    // The mesh picture for this size and key (the old one, stretched, while a resize settles).
    const auto mesh = m_mesh.of(
        box, key,
        [&](QPainter &painter, QSizeF logical) { pattern::paintMesh(painter, logical, key.brand, key.tint, key.dark); },
        ratio);

    const bool still = m_tickerId == 0;
    if (still && !m_frame.image.isNull() && m_frame.size == size() && m_frame.glow == glow && m_frame.key == key &&
        m_frame.meshDraw == m_mesh.draws() && m_frame.background == colors.background && !m_mesh.rebuildPending()) {
        p.drawImage(QPointF(0, 0), m_frame.image);
        return;
    }

    const QImage &under = base(colors.background, colors.brand, dark, ratio);
    const auto compose = [&](QPainter &painter) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), under);
        painter.restore();
        pattern::paintGlowB(painter, box, glow, dark);
        if (mesh) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRectF(QPointF(0, 0), box), *mesh, QRectF(mesh->rect()));
        }
    };
    if (!still || m_mesh.rebuildPending()) {
        // Moving colours or a settling size: paint straight through, keep no frame.
        m_frame.image = QImage();
        // The glow and the mesh are translucent and must blend; left in source mode they would
        // replace the base instead of tinting it.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        compose(p);
        return;
    }
    QImage image(QSize(qCeil(box.width() * ratio), qCeil(box.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        compose(painter);
    }
    m_frame = Frame{image, size(), glow, key, m_mesh.draws(), colors.background};
    p.drawImage(QPointF(0, 0), m_frame.image);
}

} // namespace vantel
