#pragma once
// Small painting and motion helpers of the shared controls: the standard easing curves, soft (blurred) shapes
// and shadows, and a short animation value driven by the shared frame ticker.

#include <QColor>
#include <QGraphicsEffect>
#include <QList>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>

#include <functional>

class QPainter;

namespace vantel::kit {

// The standard easing curves as plain functions.
double easeIn(double t);       // (0.42, 0, 1, 1)
double easeOut(double t);      // (0, 0, 0.58, 1)
double easeInOut(double t);    // (0.42, 0, 0.58, 1)
double easeOutCubic(double t); // (0.215, 0.61, 0.355, 1)
double easeOutBack(double t);  // (0.175, 0.885, 0.32, 1.275)
inline double linear(double t) { return t; }

// The Gaussian sigma that a shadow of the given blur radius uses.
inline double sigmaOfBlur(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

// Blurs a premultiplied ARGB image in place, close to a Gaussian of sigma (in its own pixels).
void blurImage(QImage &image, double sigma);
// How many blurs this process has worked out so far (this file's and paint/blur.h's): tests tell a cached shadow
// from one worked out again by it.
quint64 blurRuns();

// Draws what `draw` paints (in the painter's logical coordinates, inside `bounds`) blurred with sigma.
void drawBlurred(QPainter &painter, const QRectF &bounds, double sigma, const std::function<void(QPainter &)> &draw);

// The two halves of drawBlurred, for a caller that keeps the blurred picture and draws it again: the picture made
// for this painter's transform and pixel density (`scale` says for which), and drawing it.
struct Blurred
{
    QImage image;
    QRectF area;
    double scale = 0;
};
Blurred blurredPicture(const QPainter &painter, const QRectF &bounds, double sigma,
                       const std::function<void(QPainter &)> &draw);
void drawBlurredPicture(QPainter &painter, const Blurred &picture);
// The picture laid out on whole device pixels, so a plain copy of it lands where drawBlurredPicture would draw it;
// origin receives where the copy goes, in logical coordinates.
QImage onDevicePixels(const Blurred &picture, qreal ratio, QPointF &origin);
// A transparent picture of a logical size at a pixel density, to paint a widget's look into once and copy after.
QImage blankPicture(const QSizeF &logical, qreal ratio);
// The scale blurredPicture would work at for this painter.
double blurScale(const QPainter &painter);

// A soft shadow of a shape: the shape filled with colour, moved by offset and blurred by the blur radius.
void drawShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, QPointF offset, double blurRadius);

// A colour with its alpha multiplied by opacity.
QColor faded(QColor color, double opacity);
// a blended towards b by t (every channel, alpha included).
QColor mix(const QColor &a, const QColor &b, double t);

// Soft shadows of a shape painted around a widget (outside its own bounds, as an effect of the widget). Set on a
// widget that has a parent (the usual case), the shadows are painted by a layer of their own stacked right under the
// widget while it is fully opaque, and the effect itself stays off: an effect makes the toolkit draw the whole
// widget again, children and all, whenever any child changes, so a small animation inside a panel would repaint the
// panel. The effect draws (widget and shadows at once) only while the widget fades. Either way each shadow is
// blurred once per size, colour and pixel density and reused.
struct Shadow
{
    QColor color;
    QPointF offset;
    double blur = 0;
};

class ShapeShadowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    // shape: the widget's outline in its own coordinates, asked at every paint.
    explicit ShapeShadowEffect(std::function<QPainterPath()> shape, QObject *parent = nullptr);
    ~ShapeShadowEffect() override;
    void setShadows(const QList<Shadow> &shadows);
    const QList<Shadow> &shadows() const { return m_shadows; }
    // The whole widget, shadows included, drawn at this opacity.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    QRectF boundingRectFor(const QRectF &rect) const override;
    // The layer that paints the shadows under the widget, while it does (else null).
    QWidget *layer() const;

protected:
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ShadowLayer;
    void syncEnabled();
    QWidget *target() const;
    void placeLayer();
    // Draws the shadows of a shape given in the painter's coordinates, blurring only what is not cached.
    void paintShadows(QPainter &painter, const QPainterPath &shape, double scale, double ratio);
    std::function<QPainterPath()> m_shape;
    QList<Shadow> m_shadows;
    double m_opacity = 1;
    // What a blurred shadow picture depends on.
    struct ShadowKey
    {
        QSizeF box;
        QRgb color = 0;
        QPointF shift;
        double blur = 0;
        double ratio = 0;
        int elements = 0;
        bool operator==(const ShadowKey &) const = default;
    };
    struct Cached
    {
        ShadowKey key;
        QImage image;
        QRectF area;
    };
    QList<Cached> m_cache;
    QPointer<QWidget> m_layer;
    QPainterPath m_layerShape; // the shape the layer last painted
};

// A short animation value on the shared frame ticker. It moves only while the ticker runs, so muted animations
// freeze with it. Durations are in milliseconds.
class Tween : public QObject
{
    Q_OBJECT
public:
    enum class Repeat { Once, Loop, PingPong };

    explicit Tween(int durationMs, QObject *parent = nullptr, std::function<double(double)> curve = linear);
    ~Tween() override;

    void setDuration(int durationMs) { m_duration = durationMs > 0 ? durationMs : 1; }
    int duration() const { return m_duration; }

    // Plays from 0 once (or for ever with Loop and PingPong).
    void start(Repeat repeat = Repeat::Once);
    // Goes on from where it stopped (Loop and PingPong), or starts when it never ran.
    void resume(Repeat repeat);
    // Stops where it is.
    void stop();
    // Jumps to the end and stops.
    void finish();
    // Sets the raw progress and stops.
    void setProgress(double progress);

    bool running() const { return m_tickerId != 0; }
    double progress() const { return m_progress; }
    double value() const { return m_curve(m_progress); }

signals:
    void changed();
    void finished();

private:
    void step(qint64 elapsedMs);

    int m_duration;
    std::function<double(double)> m_curve;
    Repeat m_repeat = Repeat::Once;
    double m_progress = 0;
    double m_origin = 0; // progress (in periods) when the current run began
    int m_tickerId = 0;
};

} // namespace vantel::kit
