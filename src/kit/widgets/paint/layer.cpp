/*
 * Redirects a group of drawing calls into a transparent image, then blends that image onto the
 * outer painter once. The constructor chooses between a real layer, a throw-away one and none at
 * all. end() does the compositing, so the outer painter must still be active when it or the
 * destructor runs.
 */
#include "kit/widgets/paint/layer.h"

#include <QPaintDevice>

namespace vantel::paint {

OpacityLayer::OpacityLayer(QPainter &outer, const QRectF &bounds, qreal opacity) : m_outer(outer), m_opacity(opacity)
{
    if (opacity <= 0.0) {
        m_skip = true;
        // Nothing will show: draw into a 1 × 1 scratch image that is thrown away.
        m_image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_inner.emplace(&m_image);
        return;
    }
    if (opacity >= 1.0)
        return;
    const qreal ratio = outer.device() ? outer.device()->devicePixelRatioF() : 1.0;
    const QTransform world = outer.worldTransform();
    const QRectF logical = world.mapRect(bounds);
    const QRect pixels = QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
    if (pixels.isEmpty()) {
        m_skip = true;
        m_image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_inner.emplace(&m_image);
        return;
    }
    m_image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels, which would show through wherever the group
    // draws nothing.
    m_image.fill(Qt::transparent);
    m_origin = QPointF(pixels.topLeft()) / ratio;
    m_inner.emplace(&m_image);
    m_inner->setRenderHints(outer.renderHints());
    m_inner->translate(-QPointF(pixels.topLeft()));
    m_inner->scale(ratio, ratio);
    m_inner->setTransform(world, true);
}

OpacityLayer::~OpacityLayer()
{
    end();
}

void OpacityLayer::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (!m_inner)
        return;
    m_inner->end();
    if (m_skip)
        return;
    const qreal ratio = m_outer.device() ? m_outer.device()->devicePixelRatioF() : 1.0;
    m_image.setDevicePixelRatio(ratio);
    m_outer.save();
    m_outer.resetTransform();
    // Multiplying keeps an opacity already set on the outer painter: 0.5 there and 0.5 here give
    // 0.25.
    m_outer.setOpacity(m_outer.opacity() * m_opacity);
    m_outer.drawImage(m_origin, m_image);
    m_outer.restore();
}

} // namespace vantel::paint
