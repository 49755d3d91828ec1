/*
 * Shows the mascot walking along a strip of fixed height, with a tooltip and a menu that can hide
 * it. While the walk runs, the shared ticker advances the model, and each applied step goes
 * through frameChanged, which moves the mask, the pointer handling and the repaint area along with
 * the figure. Painting, hit tests and the mask take the figure's place from the same model, so a
 * change to the model must be followed by frameChanged.
 */
#include "kit/scenes/mongoose_patrol.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/scenes/mongoose_painter.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paint/blur.h"
#include "kit/widgets/paint/layer.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace vantel {

namespace {

// Room around the figure box for the sniff ring (up to 28 px from a point 2 px inside the box) and the shadow.
constexpr int kRingRoom = 30;

} // namespace

MongoosePatrol::MongoosePatrol(QWidget *parent, UniformSource random) : QWidget(parent), m_model(std::move(random))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // The empty strip ignores the pointer until frameChanged finds a visible figure.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kHeight);
    setAccessibleName(tr("Mongoose"));
    m_model.setStripWidth(width());
}

MongoosePatrol::~MongoosePatrol()
{
    // The ticker's callback holds this object's pointer, so it must be removed before the object
    // goes.
    stopTicker();
}

void MongoosePatrol::setDescription(bool walking, std::function<void()> onHide, const QString &tooltip)
{
    m_onHide = std::move(onHide);
    m_tooltip = tooltip;
    if (m_model.setWalking(walking))
        startTicker();
    frameChanged();
}

void MongoosePatrol::startTicker()
{
    // Drops an earlier registration first; otherwise its id would be lost and two callbacks would
    // drive the model.
    stopTicker();
    m_tickerId = FrameTicker::instance().add([this](qint64 elapsedMs) { tickAt(elapsedMs * 1000); });
}

void MongoosePatrol::stopTicker()
{
    if (m_tickerId != 0)
        FrameTicker::instance().remove(m_tickerId);
    m_tickerId = 0;
}

void MongoosePatrol::tickAt(qint64 elapsedUs)
{
    // The width in force, also before a pending resize event has been delivered.
    m_model.setStripWidth(width());
    const bool applied = m_model.tick(elapsedUs);
    // Checked apart from applied, so the step that ends the walk can still be drawn below.
    if (!m_model.running())
        stopTicker();
    if (applied)
        frameChanged();
}

QRectF MongoosePatrol::figureRect() const
{
    const PatrolModel::Frame frame = m_model.frame(false);
    if (!frame.visible)
        return {};
    return QRectF(frame.left, height() - PatrolModel::kBoxLift - PatrolModel::kBoxHeight, PatrolModel::kBoxWidth,
                  PatrolModel::kBoxHeight);
}

QRect MongoosePatrol::paintedRect() const
{
    const QRectF box = figureRect();
    if (box.isEmpty())
        return {};
    // At its largest the ring has radius 28 and half a 2 pixel pen outside it, centred 2 pixels
    // inside the box: it reaches 27 pixels past the side, within the 30 allowed. Below, 8 pixels
    // hold the blurred shadow.
    return box.toAlignedRect().adjusted(-kRingRoom, -kRingRoom, kRingRoom, 8);
}

void MongoosePatrol::frameChanged()
{
    const QRect painted = paintedRect();
    const bool visible = !painted.isEmpty();
    // Only the figure's surroundings take the pointer; the rest of the strip lets clicks through to the page.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    if (visible)
        setMask(QRegion(painted));
    else
        clearMask();
    // The old place is repainted too, or the figure would leave a trail.
    update(m_lastPainted.united(painted));
    m_lastPainted = painted;
}

void MongoosePatrol::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_model.setStripWidth(width());
    frameChanged();
}

void MongoosePatrol::paintFigure(QPainter &p, const PatrolModel::Frame &frame, const QColor &ringColor)
{
    const double w = PatrolModel::kBoxWidth;
    const double h = PatrolModel::kBoxHeight;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shadow;
    shadow.addEllipse(QPointF(w / 2, h - 1), 0.55 * w / 2, 2);
    paint::fillBlurred(p, shadow, QColor(0, 0, 0, 31), 2);
    // A negative progress means no ring. Halfway, at 0.5, the radius is 17 and the alpha 0.3 of
    // the ring colour's own.
    if (frame.ringProgress >= 0) {
        const double progress = frame.ringProgress;
        QColor color = ringColor;
        color.setAlphaF(float(color.alphaF() * 0.6 * (1 - progress)));
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        const double radius = 6 + 22 * progress;
        p.drawEllipse(QPointF(frame.facingRight ? w - 2 : 2, 0.42 * h), radius, radius);
    }
    const double s = w / 200;
    if (frame.facingRight) {
        p.translate(w, 0);
        p.scale(-s, s);
    } else {
        p.scale(s, s);
    }
    p.translate(0, -8);
    // Swing 0.45 and bob 3 make a calmer gait than the icon's: without stand, the near front leg
    // runs from about -28.9 to 13.9 degrees.
    paintMongoose(p, frame.nearStride, frame.farStride, frame.stand, 0.45, 3, frame.headTilt);
    p.restore();
}

void MongoosePatrol::paintEvent(QPaintEvent *)
{
    const PatrolModel::Frame frame = m_model.frame(reduceMotion());
    if (!frame.visible || frame.opacity <= 0)
        return;
    QPainter p(this);
    const QRectF box = figureRect();
    // Declared after p, so the layer is destroyed while its target painter still exists.
    paint::OpacityLayer layer(p, QRectF(paintedRect()), frame.opacity);
    QPainter &q = layer.painter();
    q.save();
    q.translate(box.topLeft());
    paintFigure(q, frame, ShieldColors::of(this).accent);
    q.restore();
}

void MongoosePatrol::contextMenuEvent(QContextMenuEvent *event)
{
    // The mask includes the room for ring and shadow, so a click can arrive here beside the
    // figure; ignoring it passes it on to the parent.
    if (!figureRect().contains(event->pos())) {
        event->ignore();
        return;
    }
    openMenu(event->globalPos());
}

void MongoosePatrol::openMenu(const QPoint &globalPos)
{
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *hide = menu->addAction(tr("Hide the mongoose"));
    hide->setData(QStringLiteral("hide"));
    // The action is recognised by its data, as its text is translated. m_onHide is read when the
    // action fires, so the latest callback counts, and an empty one is skipped.
    connect(menu, &QMenu::triggered, this, [this](QAction *action) {
        if (action->data().toString() == QLatin1String("hide") && m_onHide)
            m_onHide();
    });
    m_menu = menu;
    menu->popup(globalPos);
}

bool MongoosePatrol::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (!m_tooltip.isEmpty() && figureRect().contains(help->pos())) {
            // Shown as plain text whatever it holds.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p style='white-space:pre'>%1</p>").arg(m_tooltip.toHtmlEscaped()), this,
                               figureRect().toAlignedRect());
        } else {
            QToolTip::hideText();
            // Ignored although true is returned, so that Qt can offer the tooltip request to the
            // parent.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vantel
