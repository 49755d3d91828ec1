#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <optional>

namespace vantel::paint {

// Paints a group of shapes into an offscreen layer and composites the whole group at one opacity when it ends, so
// overlapping shapes inside the group do not blend with each other twice. Draw through painter() between the
// constructor and end() (or the destructor). The layer covers `bounds` (in the outer painter's current coordinates)
// at the device's pixel density; what is drawn outside it is lost. At opacity 1 no layer is made and painter()
// is the outer painter itself, which gives the same picture.
class OpacityLayer
{
public:
    OpacityLayer(QPainter &outer, const QRectF &bounds, qreal opacity);
    ~OpacityLayer();
    OpacityLayer(const OpacityLayer &) = delete;
    OpacityLayer &operator=(const OpacityLayer &) = delete;

    QPainter &painter() { return m_inner ? *m_inner : m_outer; }
    void end();

private:
    QPainter &m_outer;
    qreal m_opacity;
    QImage m_image;
    QPointF m_origin; // logical device position of the image's top-left corner
    std::optional<QPainter> m_inner;
    bool m_skip = false;
    bool m_ended = false;
};

} // namespace vantel::paint
