/*
 * Shows short messages as cards at the bottom right of a window, one after another. showToast()
 * finds or makes the window's host, asks it to hide the card on screen and queues a new one.
 * pump() takes the first queued card, places it and starts its tweens and the display timer. That
 * timer or the close button leads to hideCurrent(), which deletes the card and calls pump() again
 * after a gap. The host sets a card's m_home; the card's entry tween slides it there while it
 * fades in.
 */
#include "kit/widgets/vantel_toast.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/text_block.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

namespace {

int g_displayMs = 4000;
int g_gapMs = 120;

// The coloured circle with the kind's icon. setColor() sets the fill and the glow together, so
// both follow a theme change.
class ToastDisc : public QWidget
{
public:
    ToastDisc(ToastKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
    {
        setFixedSize(32, 32);
        // Clicks on the disc go to the card beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_glow = new kit::ShapeShadowEffect(
            [this] {
                QPainterPath p;
                p.addEllipse(QRectF(rect()));
                return p;
            },
            this);
        setGraphicsEffect(m_glow);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        m_glow->setShadows({{kit::faded(color, 0.45), QPointF(0, 0), 12}});
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
        // Indexed by the enum's value, so the order must match ToastKind: Success is 0, Error 1,
        // Info 2. A new kind needs an entry here.
        static const char *names[] = {"check_rounded", "priority_high_rounded", "info_outlined"};
        const QString glyph = AppTheme::iconGlyph(QString::fromLatin1(names[int(m_kind)]));
        p.setFont(AppTheme::iconFont(19));
        p.setPen(Qt::white);
        p.drawText(QRectF(rect()), Qt::AlignCenter, glyph);
    }

private:
    ToastKind m_kind;
    QColor m_color;
    kit::ShapeShadowEffect *m_glow;
};

} // namespace

// ---- ToastHost

void ToastHost::setTimings(int displayMs, int gapMs)
{
    // The values are shared by the hosts of all windows, and a display timer already running keeps
    // its old time. Low values are clamped: setTimings(0, -5) gives 1 ms and 0 ms.
    g_displayMs = std::max(1, displayMs);
    g_gapMs = std::max(0, gapMs);
}

int ToastHost::displayMs()
{
    return g_displayMs;
}

int ToastHost::cardWidthFor(int windowWidth)
{
    // Above 428 px the card has a fixed width: at 1240 the left edge is 836 and the width 1240 -
    // 836 - 24 = 380. Narrower windows keep 16 px at the left, so 400 gives 360. The minimum of 1
    // applies from 40 px down.
    const int left = windowWidth > 428 ? windowWidth - 404 : 16;
    return std::max(1, windowWidth - left - 24);
}

QRect ToastHost::placeFor(const QSize &window, int cardHeight)
{
    // The left edge must be the one cardWidthFor() uses, or the right margin is no longer 24 px.
    // An 80 px high card in a 1240 x 800 window stands at 836, 696.
    const int left = window.width() > 428 ? window.width() - 404 : 16;
    return QRect(left, window.height() - 24 - cardHeight, cardWidthFor(window.width()), cardHeight);
}

ToastHost *ToastHost::of(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    // The constructor makes the host a direct child of its window, so this search finds it again
    // and a window keeps a single host.
    if (auto *host = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new ToastHost(window);
}

ToastHost::ToastHost(QWidget *window) : QObject(window), m_window(window), m_display(new QTimer(this))
{
    m_display->setSingleShot(true);
    connect(m_display, &QTimer::timeout, this, &ToastHost::hideCurrent);
    window->installEventFilter(this);
}

void ToastHost::show(ToastCard *card)
{
    card->hide();
    m_queue.append(card);
    // A queued card can emit this too; the comparison keeps it from hiding a different card that
    // is on screen.
    connect(card, &ToastCard::closeRequested, this, [this, card] {
        if (m_current == card)
            hideCurrent();
    });
    pump();
}

void ToastHost::hideCurrent()
{
    if (!m_current || m_hiding)
        return;
    // Holds pump() back during the gap. m_current alone would not do: it is a QPointer and turns
    // null as soon as deleteLater() takes effect, which may be before the gap ends.
    m_hiding = true;
    m_display->stop();
    ToastCard *card = m_current;
    card->hide();
    card->deleteLater();
    emit hidden();
    // The next one shows once the old one has gone.
    QTimer::singleShot(g_gapMs, this, [this] {
        m_current = nullptr;
        m_hiding = false;
        pump();
    });
}

void ToastHost::pump()
{
    if (m_current || m_hiding)
        return;
    // The queue holds QPointers, so a card destroyed while waiting comes out as null and is
    // skipped.
    while (!m_queue.isEmpty() && !m_current)
        m_current = m_queue.takeFirst();
    if (!m_current)
        return;
    // Sets home and size before the card becomes visible. On a fresh card the start() inside
    // place() already begins the tweens.
    place();
    m_current->show();
    m_current->raise();
    m_current->start();
    // The same duration as the card's countdown tween, so the bar is empty about when the card
    // goes.
    m_display->start(g_displayMs);
    emit shown(m_current);
}

void ToastHost::place()
{
    if (!m_current)
        return;
    const int width = cardWidthFor(m_window->width());
    // The title wraps, so the height depends on the width and has to be asked for after it.
    const int height = m_current->heightForWidth(width);
    const QRect r = placeFor(m_window->size(), height);
    m_current->m_home = r.topLeft();
    m_current->resize(r.size());
    m_current->start(); // keeps the entry where it stands; only moves the card
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the visible card in its corner when the window is resized; a card being hidden is left
    // alone.
    if (watched == m_window && event->type() == QEvent::Resize && m_current && !m_hiding) {
        const int width = cardWidthFor(m_window->width());
        const QRect r = placeFor(m_window->size(), m_current->heightForWidth(width));
        m_current->m_home = r.topLeft();
        m_current->resize(r.size());
        // Adds what is left of the slide, so a resize during the entry does not make the card
        // jump: at an entry value of 0.5 it stands 12 px right of home.
        m_current->move(r.topLeft() + QPoint(int(std::lround((1 - m_current->m_entry->value()) * 24)), 0));
    }
    return QObject::eventFilter(watched, event);
}

// ---- ToastCard

QString ToastCard::defaultTitle(ToastKind kind)
{
    switch (kind) {
    case ToastKind::Success:
        return QStringLiteral("Done");
    case ToastKind::Error:
        return QStringLiteral("Something went wrong");
    case ToastKind::Info:
        break;
    }
    return QStringLiteral("Vantel Antivirus");
}

ToastCard::ToastCard(const QString &message, ToastKind kind, const std::optional<QString> &title, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_entry(new kit::Tween(380, this, kit::easeOutCubic)),
      m_countdown(new kit::Tween(g_displayMs, this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 6, 16);
    row->setSpacing(0);
    auto *disc = new ToastDisc(kind, this);
    m_disc = disc;
    row->addWidget(disc, 0, Qt::AlignTop);
    row->addSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 1, 0, 0);
    texts->setSpacing(3);
    m_title = new QLabel(title.value_or(defaultTitle(kind)), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_message = new TextBlock(message, this);
    m_message->setLineHeight(1.4);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Dismiss"));
    m_close->setAccessibleName(QStringLiteral("Dismiss"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::StrongFocus);
    m_close->setFixedSize(32, 32);
    m_close->setText(AppTheme::iconGlyph(QStringLiteral("close_rounded")));
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &ToastCard::closeRequested);

    m_effect = new kit::ShapeShadowEffect(
        [this] {
            QPainterPath p;
            p.addRoundedRect(QRectF(rect()), 16, 16);
            return p;
        },
        this);
    setGraphicsEffect(m_effect);
    // Invisible until the entry tween raises the opacity, with the card starting 24 px right of
    // its home.
    m_effect->setOpacity(0);
    connect(m_entry, &kit::Tween::changed, this, [this] {
        const double v = m_entry->value();
        m_effect->setOpacity(v);
        move(m_home + QPoint(int(std::lround((1 - v) * 24)), 0));
    });
    connect(m_countdown, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    setAccessibleName(m_title->text());
    setAccessibleDescription(message);
    // Comes last because it touches the labels, the disc, the close button and the effect, which
    // must all exist by then.
    restyle();
}

QString ToastCard::title() const
{
    return m_title->text();
}

QString ToastCard::message() const
{
    return m_message->text();
}

double ToastCard::countdown() const
{
    return 1 - m_countdown->progress();
}

void ToastCard::start()
{
    // Only a card whose entry has not begun starts its tweens; later calls just move it. The
    // duration is set again because the timings may have changed since the card was made.
    if (!m_entry->running() && m_entry->progress() == 0) {
        m_countdown->setDuration(g_displayMs);
        m_entry->start();
        m_countdown->start();
    }
    const double v = m_entry->value();
    move(m_home + QPoint(int(std::lround((1 - v) * 24)), 0));
}

QColor ToastCard::kindColor() const
{
    const ShieldColors &c = ShieldColors::of(this);
    switch (m_kind) {
    case ToastKind::Success:
        return c.success;
    case ToastKind::Error:
        return c.danger;
    case ToastKind::Info:
        break;
    }
    return c.accent;
}

void ToastCard::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    const bool dark = ShieldColors::isDarkPalette(this);
    m_title->setFont(AppTheme::body(14, 700));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, AppTheme::of(this).onSurface);
    m_title->setPalette(pal);
    m_message->setFont(AppTheme::body(13));
    m_message->setColor(c.muted);
    // m_disc is declared as a plain QWidget since ToastDisc is local to this file; the constructor
    // stores nothing else in it.
    static_cast<ToastDisc *>(m_disc)->setColor(kindColor());
    m_close->setFont(AppTheme::iconFont(18));
    m_close->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; "
                                          "border-radius: 16px; }"
                                          "QToolButton:hover, QToolButton:focus { background: %2; }")
                               .arg(c.muted.name(QColor::HexArgb), kit::faded(c.muted, 0.16).name(QColor::HexArgb)));
    m_effect->setShadows({{QColor(0, 0, 0, dark ? 115 : 36), QPointF(0, 12), 30}});
}

void ToastCard::changeEvent(QEvent *event)
{
    // The colours are copied into the children and effects, so they must be set again when the
    // palette changes.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void ToastCard::paintEvent(QPaintEvent *)
{
    const bool dark = ShieldColors::isDarkPalette(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    // Clips the square-ended countdown bar to the card's rounded corners.
    p.setClipPath(card);
    p.fillPath(card, dark ? QColor::fromRgba(0xFF0F1E33) : QColor(Qt::white));
    const QColor k = kindColor();
    QLinearGradient tint(0, 0, width(), 0);
    tint.setColorAt(0, kit::faded(k, 0.14));
    tint.setColorAt(0.5, kit::faded(k, 0));
    tint.setColorAt(1, kit::faded(k, 0));
    p.fillPath(card, tint);
    // The bar shrinks towards the left: with a quarter of the time gone, a 380 px wide card shows
    // 285 px.
    p.fillRect(QRectF(0, height() - 3, width() * countdown(), 3), kit::faded(k, 0.7));
}

// ---- VantelToast

void VantelToast::showToast(QWidget *anyWidgetInWindow, const QString &message, ToastKind kind,
                            const std::optional<QString> &title)
{
    showToast(QPointer<ToastHost>(ToastHost::of(anyWidgetInWindow)), message, kind, title);
}

void VantelToast::showToast(const QPointer<ToastHost> &host, const QString &message, ToastKind kind,
                            const std::optional<QString> &title)
{
    if (!host)
        return;
    // With a card on screen this begins the gap, so the new card waits in the queue; with none it
    // does nothing and show() displays the card at once. A call made during the gap hides nothing
    // either: its card queues behind those already waiting, which get their full time.
    host->hideCurrent();
    // The window is the card's parent, so cards still queued are destroyed with it.
    host->show(new ToastCard(message, kind, title, host->window()));
}

} // namespace vantel
