/*
 * Lays a frameless, translucent modal dialog over another window, shades that window with black
 * and centres a content card on top. Moves and resizes of the covered window arrive through an
 * event filter and lead to cover(), which copies the geometry and has place() size the card.
 * Showing the dialog starts a tween whose value scales the shade's alpha, so the fade touches the
 * shade and not the card. DialogSurface works as such a card: its sizeHint() asks for the
 * content's whole height, which place() then cuts to fit.
 */
#include "kit/page/barrier_dialog.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QPainterPath>

namespace vantel::cards {

BarrierDialog::BarrierDialog(QWidget *parent, QWidget *card, int cardWidth)
    : QDialog(parent ? parent->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog), m_window(parent ? parent->window() : nullptr),
      m_card(card), m_cardWidth(cardWidth), m_in(new kit::Tween(260, this, kit::easeOutCubic))
{
    setObjectName(QStringLiteral("barrierDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    setAccessibleName(QStringLiteral("Close the dialog"));
    if (m_window)
        setPalette(m_window->palette());
    // The card must not be null. It becomes a child before cover() runs because place() sets its
    // geometry in the dialog's coordinates.
    m_card->setParent(this);
    connect(m_in, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    if (m_window)
        m_window->installEventFilter(this);
    cover();
}

BarrierDialog::~BarrierDialog() = default;

double BarrierDialog::entrance() const
{
    // Before the start and after the end the tween is not running, and the shade then counts as
    // fully in.
    return m_in->running() ? m_in->value() : 1.0;
}

void BarrierDialog::cover()
{
    if (m_window) {
        // The origin is the window's client area, so its title bar stays uncovered. As the dialog
        // is itself a window, setGeometry() needs global coordinates.
        const QRect frame(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        setGeometry(frame);
    }
    // Needed as a direct call: setGeometry() delivers no resize event while the dialog is hidden
    // or when the size stays the same.
    place();
}

void BarrierDialog::place()
{
    // With a card width of 480, a window 1000 wide gives 480, and one 400 wide gives 360.
    const int width = std::min(m_cardWidth, std::max(200, this->width() - 40));
    // The width goes first because DialogSurface::sizeHint() works out its height from the width
    // the card has at that moment.
    m_card->resize(width, m_card->height());
    const int wanted = m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
    const int height = std::min(wanted, std::max(120, this->height() - 80));
    m_card->setGeometry(QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height));
}

QRect BarrierDialog::cardRect() const
{
    return m_card->geometry();
}

void BarrierDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // At full entrance the alpha is int(255 * 0.45) = 114, halfway in it is 57.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * DialogSurface::kShade * entrance())));
}

void BarrierDialog::mousePressEvent(QMouseEvent *event)
{
    // A press the card leaves unhandled propagates up to the dialog, so without this test a click
    // on a blank part of the card would close it.
    if (!cardRect().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void BarrierDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    place();
}

void BarrierDialog::showEvent(QShowEvent *event)
{
    cover();
    QDialog::showEvent(event);
    if (reduceMotion()) {
        m_in->finish();
    } else {
        m_in->start();
    }
}

bool BarrierDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        cover();
    return QDialog::eventFilter(watched, event);
}

DialogSurface::DialogSurface(QWidget *parent) : QWidget(parent) {}

void DialogSurface::setScrollingContent(QWidget *content)
{
    // Call this once: a widget can hold a single layout, and it is created here. The scroll area
    // takes ownership of the content.
    m_content = content;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    stack->addWidget(scroll);
}

QSize DialogSurface::sizeHint() const
{
    if (!m_content)
        return QWidget::sizeHint();
    const int w = width() > 0 ? width() : m_content->sizeHint().width();
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    return {w, std::max(h, m_content->sizeHint().height())};
}

void DialogSurface::paintSurface(QPainter &p, const QRectF &rect, const QWidget *themeOf)
{
    const ShieldColors &c = ShieldColors::of(themeOf);
    QPainterPath shape;
    // The half-pixel inset puts the centre of the 1 px pen on pixel centres, which keeps the
    // straight edges sharp.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, ShieldColors::isDarkPalette(themeOf) ? QColor::fromRgba(0xFF0B1A2C) : QColor(Qt::white));
    p.setPen(QPen(c.hairline, 1));
    p.drawPath(shape);
}

void DialogSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSurface(p, QRectF(rect()), this);
}

void DialogSurface::roundToCard(QWidget *widget)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), kRadius, kRadius);
    // A mask is fixed in widget coordinates and does not follow the size, hence the renewed call
    // in resizeEvent().
    widget->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void DialogSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    roundToCard(this);
}

} // namespace vantel::cards
