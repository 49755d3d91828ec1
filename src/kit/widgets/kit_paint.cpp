/*
 * Paints blurred shapes and shadows in software and drives short animation values. Blurring is
 * three box passes over premultiplied pixels; blurredPicture renders a shape at a reduced scale
 * when the blur is wide, and drawBlurredPicture stretches the result back. ShapeShadowEffect hands
 * its shadows to a sibling ShadowLayer while the widget is opaque and draws widget and shadows
 * itself otherwise; both routes go through paintShadows and its cache. syncEnabled picks the
 * route, so it has to run after a change of shadows, opacity, parent or visibility. Tween
 * registers a callback with the frame ticker and turns elapsed time into a progress from 0 to 1.
 */
#include "kit/widgets/kit_paint.h"

#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/paint/blur.h"
#include "kit/widgets/paint/easing.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantel::kit {

double easeIn(double t) { return paint::easeIn(t); }
double easeOut(double t) { return paint::easeOut(t); }
double easeInOut(double t) { return paint::easeInOut(t); }
double easeOutCubic(double t) { return paint::easeOutCubic(t); }
// Goes past 1 before it settles there, so a value driven by it can overshoot its end; mix and
// faded clamp their results.
double easeOutBack(double t) { return paint::easeOutBack(t); }

namespace {

// One box pass of radius r over the four premultiplied channels of a line: each output is the window's sum over
// the window's width, rounded down; pixels beyond the line count as transparent.
void boxLine(const quint32 *src, int srcStride, quint32 *dst, int dstStride, int count, int r)
{
    const quint32 window = quint32(2 * r + 1);
    // The division as a multiply and shift: exact for every sum up to 255 x window while the window is below 4096.
    const quint64 inverse = ((quint64(1) << 32) + window - 1) / window;
    const bool shifted = window < 4096;
    const auto divide = [&](quint32 sum) {
        return shifted ? quint32((quint64(sum) * inverse) >> 32) : sum / window;
    };
    // Positions outside the line read as transparent, so the window may hang over both ends
    // without special cases.
    const auto at = [&](int i) { return i >= 0 && i < count ? src[qsizetype(i) * srcStride] : 0u; };
    // Running sums, one per channel. They can't fall below zero, because a pixel leaves only after
    // it was added.
    quint32 a = 0, red = 0, green = 0, blue = 0;
    const auto add = [&](quint32 p) {
        a += p >> 24;
        red += (p >> 16) & 0xff;
        green += (p >> 8) & 0xff;
        blue += p & 0xff;
    };
    const auto remove = [&](quint32 p) {
        a -= p >> 24;
        red -= (p >> 16) & 0xff;
        green -= (p >> 8) & 0xff;
        blue -= p & 0xff;
    };
    // Fills the window of pixel 0, from -r to r; after that each step adds one pixel and removes
    // one.
    for (int i = -r; i <= r; ++i)
        add(at(i));
    int i = 0;
    while (i < count) {
        // With r = 2, i = 0 and the first non-empty pixel at 7, zeros go to pixels 0 to 4 and i
        // becomes 5, whose window 3 to 7 first reaches that pixel. The skip always advances by at
        // least one pixel, so the loop ends even when the rest of the line is empty.
        if ((a | red | green | blue) == 0) {
            // Nothing in the window: most of a soft shape's box is empty, so jump to the next pixel that is not.
            int next = i + r + 1;
            while (next < count && src[qsizetype(next) * srcStride] == 0)
                ++next;
            const int end = std::min(count, next - r);
            for (; i < end; ++i)
                dst[qsizetype(i) * dstStride] = 0;
            add(at(next)); // the window at i now holds only that pixel
            continue;
        }
        dst[qsizetype(i) * dstStride] =
            (divide(a) << 24) | (divide(red) << 16) | (divide(green) << 8) | divide(blue);
        // Moves the window from i to i + 1. It reads source pixels behind i that already have
        // their output, so src and dst must not be the same line.
        remove(at(i - r));
        add(at(i + r + 1));
        ++i;
    }
}

} // namespace

quint64 blurRuns()
{
    return paint::blurRuns();
}

// Matches the variance of three box passes to sigma squared, which gives (2r + 1)² = 4 sigma² + 1.
// For sigma 5 that is (sqrt(101) - 1) / 2 = 4.52, so r is 5. A sigma of 0.3 or less leaves the
// image as it is and is not counted as a run.
void blurImage(QImage &image, double sigma)
{
    if (sigma <= 0.3 || image.isNull())
        return;
    paint::noteBlurRun();
    // boxLine averages the four channels separately, which is only right for premultiplied pixels:
    // otherwise the colour of transparent pixels would bleed into the edges.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this radius come close to the Gaussian of sigma, at a cost that does not grow with it.
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width(), h = image.height();
    std::vector<quint32> tmp(size_t(w) * h);
    // Taken after the conversion, which replaces the buffer. bits() also detaches the image, so
    // copies sharing its pixels stay unblurred.
    auto *pixels = reinterpret_cast<quint32 *>(image.bits());
    // Row length in pixels; it can differ from w, while the rows of tmp are exactly w long.
    const int stride = int(image.bytesPerLine() / 4);
    for (int pass = 0; pass < 3; ++pass) {
        // Rows go into tmp and columns come back, so each pass ends with its result in the image
        // and no final copy is needed.
        for (int y = 0; y < h; ++y)
            boxLine(pixels + size_t(y) * stride, 1, tmp.data() + size_t(y) * w, 1, w, r);
        for (int x = 0; x < w; ++x)
            boxLine(tmp.data() + x, w, pixels + x, stride, h, r);
    }
}

// The root of the determinant is the mean scale of both axes: a painter scaled by 2 on a screen of
// ratio 1.5 gives sqrt(4) * 1.5 = 3. The lower limit keeps a collapsed transform from giving a
// scale of 0.
double blurScale(const QPainter &painter)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Scale of the painter's own transform, so a scaled painter does not blur a tiny image.
    return std::max(0.01, std::sqrt(std::abs(painter.worldTransform().determinant()))) * ratio;
}

// Empty bounds give a null image, which drawBlurredPicture skips.
Blurred blurredPicture(const QPainter &painter, const QRectF &bounds, double sigma,
                       const std::function<void(QPainter &)> &draw)
{
    Blurred out;
    if (bounds.isEmpty())
        return out;
    // Three sigmas of room on each side, beyond which a Gaussian has practically faded out.
    const double margin = std::ceil(sigma * 3);
    out.area = bounds.adjusted(-margin, -margin, margin, margin);
    // Records the painter's full scale, not the reduced one used below, so a caller can compare it
    // with a later blurScale to see whether a kept picture still fits.
    out.scale = blurScale(painter);
    double scale = out.scale;
    // A wide blur loses nothing when it is worked out on fewer pixels and drawn back smoothly.
    if (sigma * scale > 2)
        scale = std::max(0.05, 2 / sigma);
    // With sigma 10 and scale 1.5 the working scale drops to 0.2, so an area 160 wide takes 32
    // pixels and the blur is 2 pixels. At least one pixel each way keeps the image from being
    // null.
    QImage image(std::max(1, int(std::ceil(out.area.width() * scale))),
                 std::max(1, int(std::ceil(out.area.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has to end before blurImage touches the pixels, hence the block. Scale and
        // translation let draw work in the caller's own coordinates.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-out.area.topLeft());
        draw(p);
    }
    blurImage(image, sigma * scale);
    out.image = image;
    return out;
}

void drawBlurredPicture(QPainter &painter, const Blurred &picture)
{
    if (picture.image.isNull())
        return;
    painter.save();
    // The picture often has fewer pixels than its area covers; without smoothing the enlargement
    // would show blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.area, picture.image);
    painter.restore();
}

// Rounds the area outwards to whole device pixels. At ratio 1.5 a left edge of 3.5 is device pixel
// 5.25, so the image starts at pixel 5 and origin.x is 3.33.
QImage onDevicePixels(const Blurred &picture, qreal ratio, QPointF &origin)
{
    const QRectF device(QPointF(std::floor(picture.area.left() * ratio), std::floor(picture.area.top() * ratio)),
                        QPointF(std::ceil(picture.area.right() * ratio), std::ceil(picture.area.bottom() * ratio)));
    origin = device.topLeft() / ratio;
    QImage image(device.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so q works in logical units.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter q(&image);
        q.translate(-origin);
        drawBlurredPicture(q, picture);
    }
    return image;
}

// The pixel size is rounded to the nearest whole number: 33.5 at ratio 1.5 gives 50. A size that
// rounds to zero gives a null image.
QImage blankPicture(const QSizeF &logical, qreal ratio)
{
    QImage image((logical * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void drawBlurred(QPainter &painter, const QRectF &bounds, double sigma, const std::function<void(QPainter &)> &draw)
{
    drawBlurredPicture(painter, blurredPicture(painter, bounds, sigma, draw));
}

// Blurs anew on each call; ShapeShadowEffect keeps its pictures instead.
void drawShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, QPointF offset, double blurRadius)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    const QPainterPath moved = shape.translated(offset);
    drawBlurred(painter, moved.boundingRect(), sigmaOfBlur(blurRadius), [&](QPainter &p) {
        p.fillPath(moved, color);
    });
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Clamped because t may lie outside 0 to 1: from 200 to 250 at t = 1.2 gives 260, which
    // becomes 255.
    auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

// Paints the shadows of a ShapeShadowEffect under its widget: a sibling of the widget, stacked right under it,
// covering what the effect would cover, and ignoring the pointer.
class ShadowLayer : public QWidget
{
public:
    // Shares the target's parent, which makes it a sibling that can be stacked below. The plain
    // effect pointer holds because the effect deletes its layer in its destructor.
    ShadowLayer(ShapeShadowEffect *effect, QWidget *target)
        : QWidget(target->parentWidget()), m_effect(effect), m_target(target)
    {
        setObjectName(QStringLiteral("shadowLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_target || !m_effect->m_shape)
            return;
        QPainter p(this);
        // The shape is in the target's coordinates. Both positions are relative to the same
        // parent, so their difference maps one to the other.
        p.translate(m_target->pos() - pos());
        const QPainterPath shape = m_effect->m_shape();
        // Kept so the effect's event filter can tell whether the outline has changed since this
        // painting.
        m_effect->m_layerShape = shape;
        m_effect->paintShadows(p, shape, 1.0, devicePixelRatioF());
    }

private:
    ShapeShadowEffect *m_effect;
    QPointer<QWidget> m_target;
};

ShapeShadowEffect::ShapeShadowEffect(std::function<QPainterPath()> shape, QObject *parent)
    : QGraphicsEffect(parent), m_shape(std::move(shape))
{
    // Off until syncEnabled finds something for the effect to draw.
    setEnabled(false);
    if (auto *widget = qobject_cast<QWidget *>(parent))
        widget->installEventFilter(this);
}

ShapeShadowEffect::~ShapeShadowEffect()
{
    // The layer is a child of the widget's parent, not of the effect, so it has to be deleted
    // here. The guarded pointer is null if that parent has already deleted it.
    delete m_layer.data();
}

QWidget *ShapeShadowEffect::layer() const
{
    return m_layer;
}

QWidget *ShapeShadowEffect::target() const
{
    // The layer needs a parent to live in; a window keeps the effect.
    auto *widget = qobject_cast<QWidget *>(parent());
    // Being the parent is not enough: the effect must also be installed on the widget. Shadows set
    // before that go the effect's way until the next sync, for instance when the widget is shown.
    if (!widget || widget->graphicsEffect() != this || widget->isWindow() || !widget->parentWidget())
        return nullptr;
    return widget;
}

void ShapeShadowEffect::setShadows(const QList<Shadow> &shadows)
{
    bool same = shadows.size() == m_shadows.size();
    for (qsizetype i = 0; same && i < shadows.size(); ++i)
        same = shadows[i].color == m_shadows[i].color && shadows[i].offset == m_shadows[i].offset &&
               shadows[i].blur == m_shadows[i].blur;
    // Setting equal shadows again costs no repaint.
    if (same)
        return;
    m_shadows = shadows;
    // m_shadows must be assigned by now, since placing the layer measures them through
    // boundingRectFor.
    syncEnabled();
    updateBoundingRect();
    update();
    // update() above concerns the effect only; a new colour with unchanged geometry would
    // otherwise not reach the layer.
    if (m_layer)
        m_layer->update();
}

// Opaque with visible shadows: layer shown, effect off. Fading: effect on, layer hidden. Opaque
// without visible shadows: both off. Without a target() the effect draws the shadows at any
// opacity.
void ShapeShadowEffect::syncEnabled()
{
    bool shadows = false;
    for (const Shadow &s : m_shadows)
        shadows = shadows || s.color.alpha() > 0;
    QWidget *widget = target();
    const bool layered = widget && m_opacity >= 1;
    // With nothing to add, or with the shadows on the layer, the widget paints straight to the screen.
    const bool drawing = m_opacity < 1 || (shadows && !layered);
    if (drawing != isEnabled())
        setEnabled(drawing);
    if (layered && shadows) {
        // After a change of parent the old layer is no longer a sibling and can't be stacked under
        // the widget, so a new one is made.
        if (!m_layer || m_layer->parentWidget() != widget->parentWidget()) {
            delete m_layer.data();
            m_layer = new ShadowLayer(this, widget);
        }
        placeLayer();
        // isHidden tells the widget's own state even while its window is not shown yet; isVisible
        // would be false then.
        if (m_layer->isHidden() != widget->isHidden())
            m_layer->setVisible(!widget->isHidden());
    } else if (m_layer && !m_layer->isHidden()) {
        m_layer->hide();
    }
}

void ShapeShadowEffect::placeLayer()
{
    QWidget *widget = target();
    if (!m_layer || !widget)
        return;
    // A 100 x 40 widget at (50, 50) with blur 16 and offset (0, 6) has a margin of 31, so the
    // layer sits at (19, 25) and measures 162 x 102.
    const QRect area = boundingRectFor(QRectF(widget->rect())).toAlignedRect().translated(widget->pos());
    if (m_layer->geometry() != area)
        m_layer->setGeometry(area);
    // Repeated on each call, since raising or lowering the widget does not take the layer along.
    m_layer->stackUnder(widget);
}

bool ShapeShadowEffect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            // A hidden layer needs no upkeep: syncEnabled places it again before showing it.
            if (m_layer && !m_layer->isHidden())
                placeLayer();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            syncEnabled();
            break;
        case QEvent::Paint:
            // A shape that changed with the widget's own look (a press, a lift) is painted anew under it.
            if (m_layer && !m_layer->isHidden() && m_shape && m_shape() != m_layerShape)
                m_layer->update();
            break;
        default:
            break;
        }
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void ShapeShadowEffect::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // Crossing 1 in either direction swaps the layer for the effect or back.
    syncEnabled();
    update();
}

QRectF ShapeShadowEffect::boundingRectFor(const QRectF &rect) const
{
    QRectF r = rect;
    for (const Shadow &s : m_shadows) {
        if (s.color.alpha() == 0)
            continue;
        // The same margin as in paintShadows. Keep both equal, or the layer and the effect's
        // pixmap would cut the shadow off.
        const double m = std::ceil(sigmaOfBlur(s.blur) * 3) + 1;
        r = r.united(rect.translated(s.offset).adjusted(-m, -m, m, m));
    }
    return r;
}

// Pictures are stored relative to the corner of the shape's box, so a shape that only moves finds
// its picture again.
void ShapeShadowEffect::paintShadows(QPainter &painter, const QPainterPath &shape, double scale, double ratio)
{
    // Rebuilt at each painting from the pictures just used, so outdated sizes and colours drop out
    // and the cache stays no longer than the list of shadows.
    QList<Cached> kept;
    for (const Shadow &s : m_shadows) {
        if (s.color.alpha() == 0 || shape.isEmpty())
            continue;
        const QRectF box = shape.boundingRect();
        const QPointF shift = s.offset * scale;
        const double blur = s.blur * scale;
        const ShadowKey key{box.size(), s.color.rgba(), shift, blur, ratio, shape.elementCount()};
        auto found = std::find_if(m_cache.begin(), m_cache.end(), [&](const Cached &c) { return c.key == key; });
        Cached entry;
        if (found != m_cache.end()) {
            entry = *found;
        } else {
            const double sigma = sigmaOfBlur(blur);
            const double m = std::ceil(sigma * 3) + 1;
            entry.key = key;
            entry.area = box.translated(shift).adjusted(-m, -m, m, m).translated(-box.topLeft());
            entry.image = QImage(qMax(1, int(std::ceil(entry.area.width() * ratio))),
                                 qMax(1, int(std::ceil(entry.area.height() * ratio))),
                                 QImage::Format_ARGB32_Premultiplied);
            entry.image.fill(Qt::transparent);
            {
                QPainter p(&entry.image);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(ratio, ratio);
                p.translate(-entry.area.topLeft());
                p.fillPath(shape.translated(shift - box.topLeft()), s.color);
            }
            // The sigma is in units of the painter, the image in pixels, hence the ratio.
            blurImage(entry.image, sigma * ratio);
        }
        kept.append(entry);
        painter.drawImage(entry.area.translated(box.topLeft()), entry.image);
    }
    m_cache = kept;
}

void ShapeShadowEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    // Work in device coordinates, as the toolkit's own shadow effect does.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    const QRectF logical = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRectF device = sourceBoundingRect(Qt::DeviceCoordinates);
    const double scale = logical.width() > 0 ? device.width() / logical.width() : 1.0;
    const QTransform restore = painter->worldTransform();
    // Source and shadows are already in device coordinates; the painter's transform would be
    // applied a second time.
    painter->setWorldTransform(QTransform());
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    // The calls apply last to first: take off the logical corner, scale, add the device corner.
    // With logical left 10, scale 2 and device left 40, x = 15 maps to (15 - 10) * 2 + 40 = 50.
    QTransform toDevice;
    toDevice.translate(device.left(), device.top());
    toDevice.scale(scale, scale);
    toDevice.translate(-logical.left(), -logical.top());
    const QPainterPath shape = m_shape ? toDevice.map(m_shape()) : QPainterPath();
    paintShadows(*painter, shape, scale, source.devicePixelRatio());
    painter->drawPixmap(offset, source);
    painter->restore();
    painter->setWorldTransform(restore);
}

// A duration of at least 1 keeps step from dividing by zero.
Tween::Tween(int durationMs, QObject *parent, std::function<double(double)> curve)
    : QObject(parent), m_duration(durationMs > 0 ? durationMs : 1), m_curve(std::move(curve))
{
}

Tween::~Tween()
{
    // The callback holds this, so it must not outlive the tween.
    if (m_tickerId)
        FrameTicker::instance().remove(m_tickerId);
}

void Tween::start(Repeat repeat)
{
    // Drops a run in progress, so that only one callback is registered at a time.
    stop();
    m_progress = 0;
    m_origin = 0;
    m_repeat = repeat;
    m_tickerId = FrameTicker::instance().add([this](qint64 ms) { step(ms); });
    // Lets listeners show the start value without waiting for the first tick.
    emit changed();
}

// Leaves a running tween alone, its repeat mode included. Nothing is emitted, as the progress has
// not moved yet.
void Tween::resume(Repeat repeat)
{
    if (running())
        return;
    m_repeat = repeat;
    // Where a ping-pong stopped on the way back, go on backwards.
    m_origin = m_progress;
    m_tickerId = FrameTicker::instance().add([this](qint64 ms) { step(ms); });
}

void Tween::stop()
{
    if (m_tickerId) {
        FrameTicker::instance().remove(m_tickerId);
        m_tickerId = 0;
    }
}

// Emits changed() but not finished(), which only step sends when a single run reaches its end.
void Tween::finish()
{
    stop();
    m_progress = 1;
    emit changed();
}

void Tween::setProgress(double progress)
{
    stop();
    m_progress = std::clamp(progress, 0.0, 1.0);
    emit changed();
}

void Tween::step(qint64 elapsedMs)
{
    // Time in periods: with a duration of 200, 350 ms is 1.75. Once then gives 1, Loop 0.75 and
    // PingPong 0.25.
    const double periods = m_origin + double(elapsedMs) / m_duration;
    switch (m_repeat) {
    case Repeat::Once:
        m_progress = std::min(1.0, periods);
        break;
    case Repeat::Loop:
        m_progress = periods - std::floor(periods);
        break;
    case Repeat::PingPong: {
        const double x = std::fmod(periods, 2.0);
        m_progress = x > 1 ? 2 - x : x;
        break;
    }
    }
    QPointer<Tween> self(this);
    emit changed();
    if (!self)
        return; // its owner went away while redrawing
    if (m_repeat == Repeat::Once && periods >= 1) {
        // Stopped before the signal, so a slot of finished() can start the tween again without
        // that new run being ended here.
        stop();
        emit finished();
    }
}

} // namespace vantel::kit
