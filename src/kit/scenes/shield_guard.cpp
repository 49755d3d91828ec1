#include "kit/scenes/shield_guard.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/theme/system_appearance.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paint/easing.h"
#include "kit/widgets/paint/layer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPaintDevice>
#include <QRadialGradient>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantel {

namespace {

constexpr double pi = std::numbers::pi;

const QColor kVirus(0xFFE5394B), kVirusKnob(0xFFFF8A6B), kVirusLight(0xFFFF9A94);
const QColor kWorm(0xFFFF7A45), kWormOdd(0xFFD62839), kWormLight(0xFFFFB08F), kWormDark(0xFFE2492F);
const QColor kBug(0xFFE09A12), kBugLegs(0xFFA86A08), kBugLight(0xFFF9CB66);
const QColor kSnake(0xFF9B4DE0), kSnakeOdd(0xFF6E2BB5), kSnakeLight(0xFFC792F5), kTongue(0xFFFF5C6C);
const QColor kPupil(0xFF2A0710), kBrow(0xFF4A0B16);

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

QColor at(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

void disc(QPainter &p, QPointF c, double r, const QBrush &brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(c, r, r);
}

void line(QPainter &p, QPointF a, QPointF b, const QColor &color, double width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

void glow(QPainter &p, QPointF c, const QColor &k, bool dark)
{
    QRadialGradient gradient(c, 18);
    gradient.setColorAt(0, at(k, dark ? 0.4 : 0.3));
    gradient.setColorAt(1, at(k, 0));
    disc(p, c, 18, gradient);
}

void body(QPainter &p, QPointF c, const QColor &light, const QColor &dark, double r)
{
    const QPointF focus = c + QPointF(-0.35 * r, -0.4 * r);
    QRadialGradient gradient(focus, r);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    disc(p, c, r, gradient);
}

void eyes(QPainter &p, QPointF c, QPointF h)
{
    for (double x : {-2.9, 2.9}) {
        const QPointF e = c + QPointF(x, -0.6);
        disc(p, e, 2.1, Qt::white);
        disc(p, e + 0.9 * h, 1.05, kPupil);
    }
    line(p, c + QPointF(-5, -3.6), c + QPointF(-1.2, -2.4), kBrow, 1.1);
    line(p, c + QPointF(5, -3.6), c + QPointF(1.2, -2.4), kBrow, 1.1);
}

QPointF snakePoint(const GuardThreat &threat, double t, double inner, double outer)
{
    const double theta = threat.angle;
    const double reach = outer + (inner - outer) * std::pow(std::clamp(t, 0.0, 1.0), 1.25);
    const double side = 15 * std::sin(15 * t + threat.rate) * (1 - t * t);
    return QPointF(std::cos(theta), std::sin(theta)) * reach + QPointF(-std::sin(theta), std::cos(theta)) * side;
}

void paintFlyer(QPainter &outer, const GuardThreat &threat, double inner, double outerRadius, bool dark)
{
    const QPointF c = threatPosition(threat, inner, outerRadius);
    const QPointF h = length(c) > 0 ? -c / length(c) : QPointF(-1, 0);
    const QPointF s(-h.y(), h.x());
    const double progress = threat.progress;
    paint::OpacityLayer layer(outer, QRectF(c - QPointF(34, 34), QSizeF(68, 68)), threatFade(progress));
    QPainter &p = layer.painter();
    switch (threat.kind) {
    case ThreatKind::Virus:
        glow(p, c, kVirus, dark);
        for (int i = 0; i < 8; ++i) {
            const double beta = i * pi / 4 + progress * threat.rate * 2 * pi;
            const QPointF d(std::cos(beta), std::sin(beta));
            line(p, c + 7 * d, c + 11 * d, kVirus, 1.8);
            disc(p, c + 11.5 * d, 1.7, kVirusKnob);
        }
        body(p, c, kVirusLight, kVirus, 8);
        break;
    case ThreatKind::Worm:
        glow(p, c, kWorm, dark);
        for (int n = 4; n >= 1; --n) {
            const double w = 2.2 * std::sin(18 * progress - 0.9 * n);
            disc(p, c - 6.5 * n * h + w * s, 6.2 - 0.7 * n, n % 2 == 1 ? kWormOdd : kWorm);
        }
        body(p, c, kWormLight, kWormDark, 7);
        break;
    case ThreatKind::Bug: {
        glow(p, c, kBug, dark);
        const double q = std::sin(26 * progress);
        for (int sigma : {-1, 1}) {
            for (int k : {-4, 0, 4}) {
                const QPointF b = c + k * h + 5 * sigma * s;
                line(p, b, b + 5 * sigma * s + (0.5 * k + 1.6 * q) * h, kBugLegs, 1.5);
            }
        }
        body(p, c, kBugLight, kBug, 7.5);
        break;
    }
    case ThreatKind::Snake:
        break;
    }
    eyes(p, c, h);
}

void paintSnake(QPainter &outer, const GuardThreat &threat, double inner, double outerRadius, bool dark)
{
    const double progress = threat.progress;
    const QPointF head = snakePoint(threat, progress, inner, outerRadius);
    const QPointF behind = snakePoint(threat, progress - 0.015, inner, outerRadius);
    const QPointF delta = head - behind;
    QPointF h = length(delta) > 0 ? delta / length(delta) : (length(head) > 0 ? -head / length(head) : QPointF(-1, 0));
    const QPointF s(-h.y(), h.x());
    const QList<QPointF> trail = snakeTrail(threat, inner, outerRadius);

    // The layer only needs to cover what is drawn: the glow, the trail and the tongue.
    QRectF bounds(head - QPointF(20, 20), QSizeF(40, 40));
    for (const QPointF &point : trail)
        bounds = bounds.united(QRectF(point - QPointF(8, 8), QSizeF(16, 16)));
    paint::OpacityLayer layer(outer, bounds, threatFade(progress));
    QPainter &p = layer.painter();
    glow(p, head, kSnake, dark);
    for (qsizetype i = trail.size() - 1; i >= 0; --i) {
        const double r = 7 * (0.22 + 0.72 * std::sqrt(1 - double(i + 1) / 35));
        disc(p, trail[i], r, (i / 5) % 2 == 1 ? kSnakeOdd : kSnake);
    }
    if (std::sin(30 * progress) > 0.1) {
        const QPointF fork = head + 11.55 * h;
        line(p, head + 6.3 * h, fork, kTongue, 1.6);
        line(p, fork, fork + 2.1 * h + 1.68 * s, kTongue, 1.6);
        line(p, fork, fork + 2.1 * h - 1.68 * s, kTongue, 1.6);
    }
    body(p, head, kSnakeLight, kSnakeOdd, 8);
    eyes(p, head, h);
}

QPolygonF hexagon(QPointF c, double radius)
{
    QPolygonF shape;
    for (int i = 0; i < 6; ++i) {
        const double a = (30 + 60 * i) * pi / 180;
        shape << c + QPointF(std::cos(a), std::sin(a)) * radius;
    }
    return shape;
}

} // namespace

double threatFade(double progress)
{
    return std::clamp(progress / 0.22, 0.0, 1.0);
}

QPointF threatPosition(const GuardThreat &threat, double inner, double outer)
{
    const double p = std::clamp(threat.progress, 0.0, 1.0);
    const double e = paint::easeIn(p);
    const double a = threat.angle + threat.wobble * std::sin(2.5 * pi * threat.progress) * (1 - threat.progress);
    return QPointF(std::cos(a), std::sin(a)) * (outer + (inner - outer) * e);
}

QList<QPointF> snakeTrail(const GuardThreat &threat, double inner, double outer)
{
    QList<QPointF> trail;
    QPointF last = snakePoint(threat, threat.progress, inner, outer);
    // Walk back along the path in small parameter steps; count steps rather than subtracting, so the walk ends.
    for (int step = 1; trail.size() < 34; ++step) {
        const double t = threat.progress - 0.001 * step;
        if (!(t > 0))
            break;
        const QPointF point = snakePoint(threat, t, inner, outer);
        if (length(point - last) >= 2.6) {
            trail.append(point);
            last = point;
        }
    }
    return trail;
}

QList<FieldCell> fieldCells(const QList<GuardHit> &hits, double inner, bool dark)
{
    QList<FieldCell> cells;
    if (hits.isEmpty())
        return cells;
    const double band = inner + 28.8;
    const int n = int(std::ceil(band / 13.5));
    const double columnWidth = 9 * std::sqrt(3.0);
    for (int j = -n; j <= n; ++j) {
        for (int i = -n; i <= n; ++i) {
            const QPointF centre((i + (j % 2 != 0 ? 0.5 : 0.0)) * columnWidth, 13.5 * j);
            const double m = length(centre);
            if (m < 0.96 * inner || m > band)
                continue;
            double intensity = 0;
            for (const GuardHit &hit : hits) {
                const double r = length(centre - hit.position);
                const double ring = (r - 150 * hit.age) / 16;
                const double spot = r / 18;
                intensity += (std::exp(-ring * ring) + 1.2 * std::exp(-spot * spot)) * (1 - hit.age / 0.7);
            }
            if (intensity < 0.03)
                continue;
            cells.append({centre, std::clamp(intensity * (dark ? 0.75 : 0.65), 0.0, 0.85)});
        }
    }
    return cells;
}

void paintGuard(QPainter &p, QPointF centre, const GuardModel &model, double inner, double outer,
                const QColor &fieldColor, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    p.setPen(Qt::NoPen);
    for (const FieldCell &cell : fieldCells(model.hits(), inner, dark)) {
        p.setBrush(at(fieldColor, cell.opacity));
        p.drawPolygon(hexagon(cell.centre, 7.74));
    }
    for (const GuardThreat &threat : model.threats()) {
        if (threat.kind == ThreatKind::Snake)
            paintSnake(p, threat, inner, outer, dark);
        else
            paintFlyer(p, threat, inner, outer, dark);
    }
    for (const GuardSpark &spark : model.sparks()) {
        const double opacity = spark.fullLife > 0 ? std::clamp(spark.lifeLeft / spark.fullLife, 0.0, 1.0) : 0.0;
        disc(p, spark.position, spark.radius, at(spark.color, spark.color.alphaF() * opacity));
    }
    p.restore();
}

// Moves and scales the shield with the recoil spring, below a pixel's precision. It also keeps the shield's last
// picture: the threats repaint the stage every frame, and a widget under a translucent one is repainted with it,
// so the shield would otherwise be drawn anew 60 times a second. Its own animations run on the 83 ms clock; the
// picture is taken again once it is that old (at once when the shield asks to be drawn after that, and by a
// follow-up draw when the request came sooner).
class RecoilEffect : public QGraphicsEffect
{
public:
    // A picture older than this is taken again at once. Below the 83 ms of the shield's own clock, so that a beat
    // whose timer fires a little early is drawn in one pass, not as the old picture and a follow-up draw.
    static constexpr int kFreshMs = 60;

    explicit RecoilEffect(QObject *parent) : QGraphicsEffect(parent)
    {
        m_refresh.setSingleShot(true);
        connect(&m_refresh, &QTimer::timeout, this, [this] {
            m_stale = true;
            update();
        });
    }

    void setOffset(QPointF offset)
    {
        // Movements below a hundredth of a pixel are not worth a repaint.
        if (std::abs(offset.x() - m_offset.x()) < 0.01 && std::abs(offset.y() - m_offset.y()) < 0.01 &&
            (offset.isNull() == m_offset.isNull()))
            return;
        const bool moved = offset.isNull() != m_offset.isNull();
        m_offset = offset;
        if (moved)
            updateBoundingRect();
        update();
    }
    // Room for the knock only while the shield is knocked, so its beat repaints no more than the shield itself.
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        return m_offset.isNull() ? rect : rect.adjusted(-8, -8, 8, 8);
    }

protected:
    void sourceChanged(ChangeFlags flags) override
    {
        Q_UNUSED(flags);
        m_stale = true;
    }

    void draw(QPainter *painter) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        if (m_stale || m_cache.isNull() || !m_taken.isValid() || m_taken.hasExpired(kFreshMs) ||
            m_cache.devicePixelRatio() != ratio) {
            m_cache = sourcePixmap(Qt::LogicalCoordinates, &m_origin, QGraphicsEffect::PadToEffectiveBoundingRect);
            m_taken.start();
            m_stale = false;
            m_refresh.stop();
        } else if (!m_refresh.isActive()) {
            m_refresh.start(int(kFreshMs - m_taken.elapsed()) + 1);
        }
        painter->save();
        if (!m_offset.isNull()) {
            const double scale = 1 + 0.004 * length(m_offset);
            const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->translate(centre + m_offset);
            painter->scale(scale, scale);
            painter->translate(-centre);
        }
        painter->drawPixmap(m_origin, m_cache);
        painter->restore();
    }

private:
    QPointF m_offset;
    QPixmap m_cache;
    QPoint m_origin;
    QElapsedTimer m_taken;
    QTimer m_refresh;
    bool m_stale = true;
};

// The stage: the shield, then the threats over it, centred on the guard's square and reaching beyond it.
class GuardStage : public QWidget
{
public:
    GuardStage(ShieldGuard *guard, QWidget *parent) : QWidget(parent), m_guard(guard)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        m_overlay = new Overlay(this);
    }

    // The side of the stage: room for the shield and for threats at the outer radius.
    int side() const
    {
        const int threats = int(std::ceil(2 * (m_guard->m_outer + 24)));
        const int shield = m_guard->m_shield ? std::max(m_guard->m_shield->sizeHint().width(),
                                                        m_guard->m_shield->sizeHint().height())
                                             : 0;
        const int side = std::max({threats, shield + 20, int(std::ceil(m_guard->m_size))});
        return side + side % 2 + int(std::ceil(m_guard->m_size)) % 2; // centred on the square to the pixel
    }

    void layoutChildren()
    {
        m_overlay->setGeometry(rect());
        if (QWidget *shield = m_guard->m_shield) {
            const QSize s = shield->sizeHint().isValid() ? shield->sizeHint() : shield->size();
            shield->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
        }
        m_overlay->raise();
    }

    QWidget *overlay() const { return m_overlay; }
    // Repaints what the last frame showed and what this one shows, not the whole stage.
    void refreshOverlay() { m_overlay->refresh(); }

protected:
    void resizeEvent(QResizeEvent *) override { layoutChildren(); }

private:
    class Overlay : public QWidget
    {
    public:
        explicit Overlay(GuardStage *stage) : QWidget(stage), m_stage(stage)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
        }

        void refresh()
        {
            // Everything under the stage is painted again with it (the stage is see-through), so the area matters.
            const QRect now = paintedArea();
            const QRect dirty = now.united(m_shown);
            m_shown = now;
            if (!dirty.isEmpty())
                update(dirty);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            if (empty())
                return;
            QPainter p(this);
            draw(p);
        }

    private:
        bool empty() const
        {
            const GuardModel &model = m_stage->m_guard->m_model;
            return model.threats().isEmpty() && model.hits().isEmpty() && model.sparks().isEmpty();
        }
        void draw(QPainter &p) const
        {
            const ShieldGuard *guard = m_stage->m_guard;
            paintGuard(p, QRectF(rect()).center(), guard->m_model, guard->m_inner, guard->m_outer,
                       ShieldColors::of(guard).accent, ShieldColors::isDarkPalette(guard));
        }
        // What a frame of the model covers: the frame recorded (not rasterised), with room for smoothed edges.
        QRect paintedArea() const
        {
            if (empty() || !isVisible())
                return {};
            QPicture picture;
            {
                QPainter p(&picture);
                draw(p);
            }
            return picture.boundingRect().adjusted(-3, -3, 3, 3) & rect();
        }

        GuardStage *m_stage;
        QRect m_shown; // what the last refresh asked to paint
    };

    ShieldGuard *m_guard;
    Overlay *m_overlay;
};

ShieldGuard::ShieldGuard(QWidget *shield, qreal size, qreal innerRadius, qreal outerRadius, GuardSides sides,
                         bool active, QWidget *parent, UniformSource random)
    : QWidget(parent), m_shield(shield), m_size(size), m_inner(innerRadius), m_outer(outerRadius), m_sides(sides),
      m_active(active), m_model(std::move(random))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_stage = new GuardStage(this, parent ? parent : this);
    if (m_shield) {
        m_shield->setParent(m_stage);
        m_shield->show(); // a reparented widget stays hidden until shown
        m_recoil = new RecoilEffect(m_shield);
        m_shield->setGraphicsEffect(m_recoil);
    }
    placeStage();
    sync();
    // Reduce motion switched on while the scene runs stops it at once.
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] { sync(); });
}

ShieldGuard::~ShieldGuard()
{
    stopTicker();
    for (const QPointer<QWidget> &watched : std::as_const(m_watched))
        if (watched)
            watched->removeEventFilter(this);
    if (m_stage && m_stage->parent() != this)
        delete m_stage.data();
}

QWidget *ShieldGuard::stage() const
{
    return m_stage;
}

QSize ShieldGuard::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void ShieldGuard::configure(qreal size, qreal innerRadius, qreal outerRadius, GuardSides sides)
{
    if (size == m_size && innerRadius == m_inner && outerRadius == m_outer && sides == m_sides)
        return;
    m_size = size;
    m_inner = innerRadius;
    m_outer = outerRadius;
    m_sides = sides;
    setFixedSize(sizeHint());
    placeStage();
    sync();
}

void ShieldGuard::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    sync();
}

void ShieldGuard::sync()
{
    if (!m_active || reduceMotion()) {
        stopTicker();
        m_model.clear();
        modelChanged();
        return;
    }
    if (m_tickerId == 0) {
        m_previousMs = 0;
        m_tickerId = FrameTicker::instance().add([this](qint64 elapsedMs) { tick(elapsedMs); });
        modelChanged();
    }
}

void ShieldGuard::stopTicker()
{
    if (m_tickerId != 0)
        FrameTicker::instance().remove(m_tickerId);
    m_tickerId = 0;
}

void ShieldGuard::tick(qint64 elapsedMs)
{
    if (reduceMotion()) {
        sync();
        return;
    }
    const double dt = std::clamp(double(elapsedMs - m_previousMs) / 1000.0, 0.0, GuardModel::kMaxFrame);
    m_previousMs = elapsedMs;
    m_model.advance(m_sides, dt, m_inner);
    modelChanged();
}

void ShieldGuard::modelChanged()
{
    if (m_recoil) {
        // A scene at rest knocks nothing: the shield then paints straight to the screen, not through a picture.
        m_recoil->setEnabled(m_tickerId != 0 || !m_model.recoilOffset().isNull());
        m_recoil->setOffset(m_model.recoilOffset());
    }
    if (m_stage)
        static_cast<GuardStage *>(m_stage.data())->refreshOverlay();
}

QWidget *ShieldGuard::stageHost(int side) const
{
    // The nearest ancestor that holds the whole stage, so that neither the shield's glow nor the threats coming in
    // from the outer radius are cut off by a tight box around the square; the window at the most.
    QWidget *host = parentWidget();
    if (!host)
        return const_cast<ShieldGuard *>(this);
    const QPoint middle = geometry().center();
    QPoint centre = middle;
    while (true) {
        const QRect needed(centre.x() - side / 2, centre.y() - side / 2, side, side);
        if (host->isWindow() || !host->parentWidget() || host->rect().contains(needed))
            return host;
        centre = host->mapToParent(centre);
        host = host->parentWidget();
    }
}

void ShieldGuard::placeStage()
{
    if (!m_stage)
        return;
    auto *stage = static_cast<GuardStage *>(m_stage.data());
    const int side = stage->side();
    QWidget *host = stageHost(side);
    if (stage->parentWidget() != host)
        stage->setParent(host);

    // Follow the moves of every widget between the square and the stage's host.
    for (const QPointer<QWidget> &watched : std::as_const(m_watched))
        if (watched)
            watched->removeEventFilter(this);
    m_watched.clear();
    if (host != this) {
        for (QWidget *w = parentWidget(); w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched.append(w);
        }
    }

    // The stage's middle sits on the square's exact middle.
    const QPointF middle = host == this ? QRectF(rect()).center()
                                        : QPointF(mapTo(host, QPoint(0, 0))) + QRectF(rect()).center();
    stage->setGeometry(QRect(QPoint(int(std::lround(middle.x() - side / 2.0)), int(std::lround(middle.y() - side / 2.0))),
                             QSize(side, side)));
    stage->layoutChildren();
    stage->setVisible(host == this ? true : isVisibleTo(host));
    stage->raise();
}

bool ShieldGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        placeStage();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ShieldGuard::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The motion setting may have changed while the scene was away.
        sync();
        placeStage();
        break;
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        placeStage();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ShieldGuard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        if (m_stage)
            static_cast<GuardStage *>(m_stage.data())->overlay()->update();
    }
}

} // namespace vantel
