/*
 * Paints the protection shield: a crest with a sign for the state, over a glow, rim and ripple
 * that follow a beat, and a comet circling the crest while sweeping is on. Setters and events
 * change the stored state and request a repaint, while sync decides from state, visibility, muting
 * and reduced motion whether the beat may run. A paced loop writes the beat, tweens carry the
 * comet, colour change and picture fade, and paintEvent reads them all. Glow, rim, ripple rings
 * and pictures are cached by the values they depend on, so a new input to their drawing must join
 * the matching key.
 */
#include "kit/widgets/state_shield.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/brand_marks.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paced_loop.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace vantel {

// Turns the beat's position, 0 to 1, into a brightness: an eased rise over the first 18 percent,
// then an eased fall over the other 82. At 0.09 the rise is halfway through its time, at 0.59 the
// fall is.
double beepCurve(double t)
{
    if (t < 0.18)
        return kit::easeOut(t / 0.18);
    return 1 - kit::easeIn((t - 0.18) / 0.82);
}

namespace {

QPainterPath crestIn(const QRectF &square, qreal k = 1)
{
    // QTransform applies the last call first, so a point is moved to the origin, scaled, then
    // moved to the square's centre, and k grows the crest about that centre. With a 200 wide
    // square at the origin and k = 1, (50, 50.5) lands on (100, 100).
    QTransform t;
    t.translate(square.center().x(), square.center().y());
    t.scale(square.width() / 100 * k, square.height() / 100 * k);
    t.translate(-50, -50.5);
    return t.map(shieldCrest());
}

// A closed outline as a polyline with the length reached at each point, for cutting pieces out of it.
struct Polyline
{
    QPolygonF points;
    // Runs parallel to points and never decreases, which the binary search in pointAt relies on.
    QList<qreal> at; // length from the start at each point
    qreal length = 0;

    explicit Polyline(const QPainterPath &path)
    {
        // Only the first subpath is kept; an empty path leaves no points and a length of 0.
        const QList<QPolygonF> parts = path.toSubpathPolygons();
        if (!parts.isEmpty())
            points = parts.first();
        at.reserve(points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (i > 0)
                length += QLineF(points[i - 1], points[i]).length();
            at << length;
        }
    }

    // Finds the segment that holds l by binary search and interpolates inside it. With lengths 0,
    // 10, 30 and l = 15, the search gives index 2 and t = 5 / 20 = 0.25.
    QPointF pointAt(qreal l) const
    {
        if (points.isEmpty())
            return {};
        l = std::clamp(l, 0.0, length);
        const auto it = std::lower_bound(at.begin(), at.end(), l);
        // At least 1, so that i - 1 is a valid index even for l = 0; a polyline of one point then
        // falls into the check below.
        const qsizetype i = std::max<qsizetype>(1, it - at.begin());
        if (i >= points.size())
            return points.last();
        const qreal span = at[i] - at[i - 1];
        // Two equal neighbouring points give a span of 0, which must not be divided by.
        const qreal t = span > 0 ? (l - at[i - 1]) / span : 0;
        return points[i - 1] + (points[i] - points[i - 1]) * t;
    }

    // The piece between two lengths.
    QPainterPath piece(qreal from, qreal to) const
    {
        QPainterPath out;
        // An empty or reversed range gives an empty path. There is no wrap past the end here; the
        // comet in paintEvent splits such a range itself.
        if (to <= from)
            return out;
        out.moveTo(pointAt(from));
        // The comparisons are strict because both ends are added by pointAt, so a corner lying
        // exactly on an end is not added twice.
        for (qsizetype i = 0; i < points.size(); ++i)
            if (at[i] > from && at[i] < to)
                out.lineTo(points[i]);
        out.lineTo(pointAt(to));
        return out;
    }
};

} // namespace

void paintStatePicture(QPainter &painter, const QRectF &square, ProtectionState state, const QWidget *themeOf)
{
    const ShieldColors &c = ShieldColors::of(themeOf);
    // The checking state shows the protected picture.
    const ProtectionState picture = state == ProtectionState::Checking ? ProtectionState::Protected : state;
    const QColor colour = c.forState(picture);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath crest = crestIn(square);
    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, kit::mix(colour, Qt::white, 0.28));
    fill.setColorAt(1, kit::mix(colour, Qt::black, 0.12));
    painter.fillPath(crest, fill);
    // Inner rim and the light on the upper half.
    painter.setPen(QPen(QColor(255, 255, 255, 80), square.width() * 0.02));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(crestIn(square, 0.86));
    // The light is cut at 46 percent of the height while its gradient runs to 50, so a faint edge
    // remains: alpha is about 5 of 64 at the cut.
    QPainterPath upper;
    upper.addRect(square.left(), square.top(), square.width(), square.height() * 0.46);
    QLinearGradient sheen(QPointF(0, square.top()), QPointF(0, square.top() + square.height() * 0.5));
    sheen.setColorAt(0, QColor(255, 255, 255, 64));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(crest.intersected(upper), sheen);

    // From here on the signs are drawn in the crest's 100 unit space, so pen widths scale with the
    // picture too.
    painter.translate(square.topLeft());
    painter.scale(square.width() / 100, square.height() / 100);
    QPen sign(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(sign);
    switch (picture) {
    case ProtectionState::Checking:
    case ProtectionState::Protected: {
        QPainterPath check;
        check.moveTo(33, 51);
        check.lineTo(45, 63);
        check.lineTo(68, 38);
        painter.drawPath(check);
        break;
    }
    case ProtectionState::Attention:
        painter.drawLine(QPointF(50, 30), QPointF(50, 55));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(50, 69), 5.5, 5.5);
        break;
    case ProtectionState::Threat:
        painter.drawLine(QPointF(37, 36), QPointF(63, 62));
        painter.drawLine(QPointF(63, 36), QPointF(37, 62));
        break;
    case ProtectionState::Off: {
        // The painter holds its own copy of the pen, so the thinner one has to be set again.
        sign.setWidth(8);
        painter.setPen(sign);
        const QRectF ring(31, 33, 38, 38);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 120 and running 300 degrees ends at 60, which leaves the gap at the top for the
        // upright line.
        painter.drawArc(ring, 120 * 16, 300 * 16);
        painter.drawLine(QPointF(50, 28), QPointF(50, 49));
        break;
    }
    }
    painter.restore();
}

StateShield::StateShield(ProtectionState state, qreal size, bool sweeping, QWidget *parent)
    : QWidget(parent), m_state(state), m_oldState(state), m_size(size), m_sweeping(sweeping),
      m_sweep(new kit::Tween(2200, this)), m_colorRun(new kit::Tween(800, this)),
      m_fade(new kit::Tween(500, this))
{
    // m_fromColor is first filled by setState, so neither run may count as running before then.
    m_colorRun->finish();
    m_fade->finish();
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(protection::label(state));
    setAccessibleDescription(QStringLiteral("Protection state"));
    connect(m_sweep, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    connect(m_colorRun, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    connect(m_fade, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    // Muting can change at any time, so the beat is decided anew. With this as the context object
    // the connection ends with the widget.
    connect(&FrameTicker::instance(), &FrameTicker::mutedChanged, this, [this] { sync(); });
    if (m_state == ProtectionState::Off)
        m_beat = 0.6;
}

StateShield::~StateShield()
{
    // The loop's callbacks use this, so it is stopped while the members they touch still exist.
    if (m_pace)
        m_pace->stop();
}

// Length of one beat in milliseconds. The loop gets it through a callback that reads m_state, not
// as a fixed number.
int StateShield::periodMs(ProtectionState state)
{
    switch (state) {
    case ProtectionState::Attention:
        return 1800;
    case ProtectionState::Threat:
        return 1100;
    default:
        return 2800;
    }
}

QSize StateShield::sizeHint() const
{
    // Leaves room around the picture, which is 0.8 of m_size. For m_size 100 the widget is 145
    // wide and the picture 80, so the ripple at its widest, 1.48 times 80 or 118.4, still fits.
    const int side = int(std::ceil(1.45 * m_size));
    return {side, side};
}

bool StateShield::alive() const
{
    return m_state != ProtectionState::Off && !reduceMotion();
}

double StateShield::beat() const
{
    // Reduced motion shows a fixed point of the beat and leaves m_beat as it is.
    return reduceMotion() ? 0.6 : m_beat;
}

bool StateShield::beating() const
{
    return m_pace && m_pace->running();
}

double StateShield::sweep() const
{
    return m_sweep->progress();
}

bool StateShield::cometRunning() const
{
    return m_sweep->running();
}

void StateShield::setSweep(double value)
{
    m_sweep->setProgress(value);
    update();
}

void StateShield::setBeat(double value)
{
    // A value above 1 would make 1 - v negative in paintEvent, and std::pow with the exponent 1.8
    // would then give NaN.
    m_beat = std::clamp(value, 0.0, 1.0);
    update();
}

QColor StateShield::shownColor() const
{
    const QColor target = ShieldColors::of(this).forState(m_state);
    return m_colorRun->running() ? kit::mix(m_fromColor, target, m_colorRun->value()) : target;
}

void StateShield::setState(ProtectionState state)
{
    if (state == m_state)
        return;
    // Must come before m_state changes and the run restarts: shownColor reads both. A change in
    // the middle of a run thus continues from the colour on screen instead of jumping.
    m_fromColor = shownColor();
    m_oldState = m_state;
    m_state = state;
    m_colorRun->start();
    m_fade->start();
    setAccessibleName(protection::label(state));
    sync();
}

void StateShield::setSweeping(bool sweeping)
{
    m_sweeping = sweeping;
    syncSweep();
    update();
}

void StateShield::sync()
{
    // Leaves reduced motion out, unlike alive(), because only the Off state resets m_beat below;
    // beat() deals with reduced motion by itself.
    const bool alive = m_state != ProtectionState::Off;
    if (!m_pace)
        m_pace = std::make_unique<PacedLoop>([this] { return periodMs(m_state); },
                                             [this](double v) {
                                                 m_beat = v;
                                                 update();
                                             });
    m_pace->run(alive && isVisible() && !FrameTicker::instance().muted() && !reduceMotion());
    if (!alive)
        m_beat = 0.6;
    syncSweep();
    update();
}

void StateShield::syncSweep()
{
    // Depends on sweeping and visibility alone, so muting or the Off state does not stop the comet
    // here.
    if (m_sweeping && isVisible())
        m_sweep->resume(kit::Tween::Repeat::Loop);
    else
        m_sweep->stop();
}

void StateShield::showEvent(QShowEvent *)
{
    sync();
}

// Stops the beat and the comet while the shield cannot be seen; showEvent brings them back through
// sync.
void StateShield::hideEvent(QHideEvent *)
{
    if (m_pace)
        m_pace->stop();
    m_sweep->stop();
}

void StateShield::changeEvent(QEvent *event)
{
    // A repaint is enough, since the cached layers are keyed by the dark flag or by colours and
    // strengths worked out from the palette.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

QPainterPath StateShield::outline(qreal k) const
{
    const qreal shield = 0.8 * m_size;
    const QPointF c(width() / 2.0, height() / 2.0);
    return crestIn(QRectF(c.x() - shield / 2, c.y() - shield / 2, shield, shield), k);
}

// Gives the base or the pulse glow, each from its own single cache slot. The beat is not in the
// key, as paintEvent applies it as opacity, but during a colour run each new colour renders both
// layers again. The reference holds until the same slot is redrawn.
const QImage &StateShield::glowLayer(bool pulse, const QColor &color, qreal ratio)
{
    Cache &cache = pulse ? m_pulse : m_base;
    const bool dark = ShieldColors::isDarkPalette(this);
    const bool live = alive();
    if (!cache.image.isNull() && cache.color == color && cache.ratio == ratio && cache.alive == live &&
        cache.dark == dark && cache.image.size() == size() * ratio)
        return cache.image;
    cache.color = color;
    cache.ratio = ratio;
    cache.alive = live;
    cache.dark = dark;
    cache.image = kit::blankPicture(size(), ratio);
    // Light themes and a shield at rest get a weaker glow: light and Off together give 0.8 * 0.6 =
    // 0.48. paintEvent uses the same factor for rim and ripple.
    const double a = (dark ? 1 : 0.8) * (live ? 1 : 0.6);
    const qreal shield = 0.8 * m_size;
    QPainter p(&cache.image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath wide = outline(1.6), near = outline(1.32);
    kit::drawBlurred(p, wide.boundingRect(), 0.2 * shield,
                     [&](QPainter &q) { q.fillPath(wide, kit::faded(color, (pulse ? 0.08 : 0.12) * a)); });
    kit::drawBlurred(p, near.boundingRect(), 0.13 * shield,
                     [&](QPainter &q) { q.fillPath(near, kit::faded(color, (pulse ? 0.18 : 0.34) * a)); });
    // The glow fades out before the control's edge, so no straight edge shows where it ends.
    const QPointF centre(width() / 2.0, height() / 2.0);
    QRadialGradient fade(centre, width() / 2.0);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(0.72, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    // In this mode the pixels already there are multiplied by the alpha of what is drawn, so black
    // means keep and its colour does not show.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRectF(0, 0, width(), height()), fade);
    return cache.image;
}

void StateShield::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = shownColor();
    const bool dark = ShieldColors::isDarkPalette(this);
    const bool live = alive();
    const double a = (dark ? 1 : 0.8) * (live ? 1 : 0.6);
    const double v = beat();
    const qreal ratio = devicePixelRatioF();

    // base, then pulse at the beat's opacity.
    p.drawImage(QPointF(0, 0), glowLayer(false, colour, ratio));
    p.setOpacity(beepCurve(v));
    p.drawImage(QPointF(0, 0), glowLayer(true, colour, ratio));
    p.setOpacity(1);

    // live: rim, ripple and comet.
    // The rim: the same outline every beat, its alpha following the beat. Blurring is linear, so it is blurred once
    // at its strongest, laid out on the screen's pixels, and drawn with the beat's opacity as a plain copy.
    const double rimTop = 0.65 * a;
    // Moves between 0.35 and 0.65 of a, so the opacity used below runs from about 0.54 to 1 and
    // the rim never vanishes between beats.
    const double rimNow = (beepCurve(v) * 0.3 + 0.35) * a;
    const RimKey rimKey{colour.rgba(), rimTop, kit::blurScale(p), size()};
    if (!(rimKey == m_rim.key) || m_rim.image.isNull()) {
        const QPainterPath path = outline(1);
        const QColor strongest = kit::faded(colour, rimTop);
        // The margin of 4 covers half the pen's width, 3.5, which lies outside the path.
        const kit::Blurred soft = kit::blurredPicture(p, path.boundingRect().adjusted(-4, -4, 4, 4), 8,
                                                      [&](QPainter &q) { q.strokePath(path, QPen(strongest, 7)); });
        m_rim.image = kit::onDevicePixels(soft, ratio, m_rim.origin);
        m_rim.key = rimKey;
    }
    if (rimTop > 0) {
        p.setOpacity(std::clamp(rimNow / rimTop, 0.0, 1.0));
        p.drawImage(m_rim.origin, m_rim.image);
        p.setOpacity(1);
    }
    if (live)
        paintRipple(p, colour, std::pow(1 - v, 1.8) * a * 0.6);
    if (m_sweeping) {
        const QPainterPath path = outline(1.04);
        const Polyline line(path);
        const qreal length = line.length;
        const qreal s = m_sweep->progress();
        const qreal tail = 0.22 * length;
        const QColor head = kit::mix(colour, Qt::white, 0.4);
        kit::drawBlurred(p, path.boundingRect().adjusted(-2, -2, 2, 2), 2.5, [&](QPainter &q) {
            // The tail is 14 pieces, drawn from the faintest to the head so that the brighter ones
            // lie on top. Alpha goes from 16 at i = 13 to 230 at i = 0.
            for (int i = 13; i >= 0; --i) {
                QColor c = head;
                c.setAlpha(int(std::lround((1 - i / 14.0) * 0.9 * 255)));
                const QPen pen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                qreal e = s * length - (i + 1) * tail / 14;
                qreal f = s * length - i * tail / 14;
                // The tail reaches back over the outline's start, so the part before 0 is taken
                // from the end. With length 700 and the head at 7, the first piece spans -4 to 7
                // and is drawn as 696 to 700 and 0 to 7.
                if (e < 0) {
                    q.strokePath(line.piece(e + length, length), pen);
                    e = 0;
                    // A piece wholly before the start ends up as 0 to 0, for which piece returns
                    // an empty path.
                    f = std::max(f, 0.0);
                }
                q.strokePath(line.piece(e, f), pen);
            }
        });
    }

    // The picture, cross-fading after a state change.
    const qreal shield = 0.8 * m_size;
    const QRectF square(width() / 2.0 - shield / 2, height() / 2.0 - shield / 2, shield, shield);
    if (m_fade->running()) {
        const double t = m_fade->progress();
        p.setOpacity(kit::easeIn(1 - t));
        p.drawImage(square.topLeft(), picture(m_oldState, shield, ratio));
        // Stays set for the new picture drawn below; outside a fade the opacity there is still 1.
        p.setOpacity(kit::easeOut(t));
    }
    p.drawImage(square.topLeft(), picture(m_state, shield, ratio));
}

// The ripple: the outline, stroked and softly blurred, growing from 1.06 to 1.48 times the picture with the beat
// and fading as it grows. Its size moves in fixed steps, each ring kept once worked out, so a beat copies pixels
// instead of stroking, blurring and scaling a ring every frame.
void StateShield::paintRipple(QPainter &p, const QColor &colour, double strength)
{
    const QColor ring = kit::faded(colour, strength);
    if (ring.alpha() == 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const double scale = kit::blurScale(p);
    // Another size or blur scale makes all rings useless, so they are dropped and worked out again
    // when first needed. Colour is no part of this, as the masks hold coverage only.
    if (m_ripple.size != size() || m_ripple.scale != scale) {
        m_ripple.size = size();
        m_ripple.scale = scale;
        m_ripple.masks.assign(kRippleSteps, QImage());
        m_ripple.origins.assign(kRippleSteps, QPointF());
    }
    const int step = std::clamp(int(std::lround(kit::easeOut(beat()) * (kRippleSteps - 1))), 0, kRippleSteps - 1);
    QImage &mask = m_ripple.masks[size_t(step)];
    if (mask.isNull()) {
        // 0.42 * step is a double before the division, so the steps are not lost to integer
        // division.
        const QPainterPath path = outline(1.06 + 0.42 * step / (kRippleSteps - 1));
        const kit::Blurred soft = kit::blurredPicture(p, path.boundingRect().adjusted(-2, -2, 2, 2), 3.5,
                                                      [&](QPainter &q) { q.strokePath(path, QPen(Qt::white, 3.5)); });
        // Also fills in the ring's origin, which must stay paired with its mask, as later frames
        // reuse both.
        mask = kit::onDevicePixels(soft, ratio, m_ripple.origins[size_t(step)]).convertToFormat(QImage::Format_Alpha8);
    }
    // The ring in its colour: every strength of the mask maps to one premultiplied pixel.
    std::array<QRgb, 256> shade{};
    const QRgb base = ring.rgba();
    // Entry 0 stays fully transparent. Adding 127 rounds to the nearest value: alpha 153 with m =
    // 128 gives 19711 / 255 = 77.
    for (int m = 1; m < 256; ++m)
        shade[size_t(m)] = qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base), (qAlpha(base) * m + 127) / 255));
    QImage &out = m_ripple.coloured;
    // The buffer only grows and is shared by all steps. It may hold old or unset pixels beyond w
    // by h, so just that part is written and drawn.
    if (out.width() < mask.width() || out.height() < mask.height())
        out = QImage(mask.size().expandedTo(out.size()), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    const int w = mask.width(), h = mask.height();
    for (int y = 0; y < h; ++y) {
        const uchar *in = mask.constScanLine(y);
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = shade[in[x]];
    }
    p.drawImage(m_ripple.origins[size_t(step)], out, QRectF(0, 0, w, h));
}

// Renders a state's picture once per state, side, pixel ratio and theme. The reference points into
// m_pictures and may end with the next call, so paintEvent draws each picture before asking for
// another.
const QImage &StateShield::picture(ProtectionState state, qreal side, qreal ratio)
{
    const bool dark = ShieldColors::isDarkPalette(this);
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(int(state)).arg(side).arg(ratio).arg(dark);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) {
        QImage image(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter q(&image);
        paintStatePicture(q, QRectF(0, 0, side, side), state, this);
        q.end();
        // Keeps the cache bounded: it holds at most 13 pictures, then starts again from empty. The
        // clear invalidates it, which the insert below sets anew.
        if (m_pictures.size() > 12)
            m_pictures.clear();
        it = m_pictures.insert(key, image);
    }
    return it.value();
}

} // namespace vantel
