/*
 * Stacks the cleanup cards in one scrolling column and, when a focus was given, brings the focused
 * card to the top of the view. The constructor watches the content for its first paint; that leads
 * through a zero timer to the scroll, which jumps or animates and then hands over to a timed pin.
 * Each stage asks for the target again instead of keeping a pixel position, because the cards
 * change height as answers arrive. The pin is one flag, cleared by user input or by a timer.
 */
#include "features/cleanup/cleanup_page.h"

#include "core/engine/status_controller.h"
#include "features/cleanup/file_finder_card.h"
#include "features/cleanup/junk_card.h"
#include "features/cleanup/uninstaller_card.h"
#include "kit/page/page_metrics.h"
#include "kit/page/card_kit.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QEasingCurve>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {
constexpr int kSide = 24;

// A slim scroll bar that sits quietly on the page background.
void styleBar(QScrollBar *bar)
{
    // The colours are written into the style sheet as fixed values, so a palette change does not
    // reach them until restyle() runs this again.
    const ShieldColors &c = ShieldColors::of(bar);
    bar->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
            "QScrollBar::handle:vertical:hover { background: %2; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(kit::faded(c.muted, 0.35).name(QColor::HexArgb),
                 kit::faded(c.muted, 0.6).name(QColor::HexArgb)));
}
} // namespace

CleanupPage::CleanupPage(StatusController *controller, std::optional<QString> focus, QWidget *parent)
    : QWidget(parent), m_focus(std::move(focus))
{
    setObjectName(QStringLiteral("cleanupPage"));
    // Without a controller the cards are still built, each with a null client.
    EngineClient *client = controller ? controller->client() : nullptr;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("cleanupScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 0, kSide, kSide + kMascotStripHeight);
    column->setSpacing(0);
    auto *intro =
        new cards::Text(QStringLiteral("Find what is quietly filling your drive, and clear it safely."), 14,
                        400, cards::Ink::Muted);
    intro->setObjectName(QStringLiteral("cleanupIntro"));
    column->addWidget(intro);
    column->addSpacing(14);
    m_junk = new JunkCard(client);
    column->addWidget(m_junk);
    column->addSpacing(16);
    m_finder = new FileFinderCard(client);
    column->addWidget(m_finder);
    column->addSpacing(16);
    m_uninstaller = new UninstallerCard(client);
    column->addWidget(m_uninstaller);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Set a second time because QScrollArea::setWidget() turns the widget's background filling on.
    content->setAutoFillBackground(false);

    restyle();

    // With a focus, the scroll waits for the first frame the page draws.
    if (m_focus) {
        m_waitingForFrame = true;
        content->installEventFilter(this);
    }
}

CleanupPage::~CleanupPage() = default;

QWidget *CleanupPage::focusCard() const
{
    if (!m_focus)
        return nullptr;
    if (*m_focus == QLatin1String("uninstall"))
        return m_uninstaller;
    return m_finder;
}

// Also reaches the scroll areas inside the cards, so it has to run after the cards are in the
// column.
void CleanupPage::restyle()
{
    styleBar(m_scroll->verticalScrollBar());
    for (QScrollArea *inner : m_scroll->widget()->findChildren<QScrollArea *>())
        styleBar(inner->verticalScrollBar());
}

void CleanupPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

bool CleanupPage::eventFilter(QObject *watched, QEvent *event)
{
    // The flag and the filter are both dropped at the first paint, so later repaints cannot start
    // a second scroll.
    if (m_waitingForFrame && watched == m_scroll->widget() && event->type() == QEvent::Paint) {
        m_waitingForFrame = false;
        watched->removeEventFilter(this);
        // After the frame is out.
        QTimer::singleShot(0, this, [this] { scrollToFocus(); });
    }
    // The event is only observed here and still goes on, so the wheel turn that ends the pin also
    // scrolls the page.
    if (m_pinned && watched == m_scroll->viewport() &&
        (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::KeyPress))
        m_pinned = false;
    return QWidget::eventFilter(watched, event);
}

// The position is taken relative to the content, so it does not depend on how far the page is
// scrolled now. A card at 900 with a bar that ends at 700 gives 700. Without a card the present
// value comes back, and setting it moves nothing.
int CleanupPage::focusTarget() const
{
    QWidget *card = focusCard();
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (!card || !m_scroll->widget())
        return bar->value();
    return std::clamp(card->mapTo(m_scroll->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
}

void CleanupPage::scrollToFocus()
{
    m_scrolled = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The signal goes out here too, so a listener is not left waiting when there is no card to
    // scroll to.
    if (!focusCard() || !m_scroll->widget()) {
        emit scrolledToFocus();
        return;
    }
    const int from = bar->value();
    if (focusTarget() == from || reduceMotion()) {
        bar->setValue(focusTarget());
        pinWhileGrowing();
        emit scrolledToFocus();
        return;
    }
    // The cards above may still grow while their first answers arrive: every step aims at where the card
    // stands now.
    m_animation = new QVariantAnimation(this);
    // The animation runs over progress, not pixels, so the target may move meanwhile. From 0 to a
    // card at 400, half way gives 200; if the card has moved to 600 by three quarters, that step
    // gives 450.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kScrollMs);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, from](const QVariant &value) {
        const double t = value.toDouble();
        m_scroll->verticalScrollBar()->setValue(int(std::lround(from + (focusTarget() - from) * t)));
    });
    // The card may have moved since the last step, so the end position is worked out once more
    // before the pin takes over.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_scroll->verticalScrollBar()->setValue(focusTarget());
        pinWhileGrowing();
        emit scrolledToFocus();
    });
    m_animation->start();
}

void CleanupPage::pinWhileGrowing()
{
    // The first frame usually comes before the cards' first answers; as they arrive the page grows above and
    // below the card. For a few seconds, until the user scrolls, clicks or types, the view keeps the card
    // where the scroll brought it.
    m_pinned = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        // The range changes before the cards are laid out anew: aim once they are.
        QTimer::singleShot(0, this, [this] {
            if (m_pinned)
                m_scroll->verticalScrollBar()->setValue(focusTarget());
        });
    });
    // A scroll bar emits actionTriggered for the user's actions but not for setValue(), so the
    // pin's own corrections do not release it.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_pinned = false; });
    m_scroll->viewport()->installEventFilter(this);
    // Only the flag ends the pin; the connections and the filter stay in place and do nothing
    // while it is false.
    QTimer::singleShot(kPinMs, this, [this] { m_pinned = false; });
}

} // namespace vantel
