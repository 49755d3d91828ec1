/*
 * Lays the performance cards out in one scrolling column and moves that column when a health fix
 * points at a card. The health card's callback enters openFix, which hands the key to the clean-up
 * callback or picks a card for scrollTo. scrollTo records the start and goal in m_from and m_goal,
 * then either jumps or starts m_scrollRun, whose ticks move the bar between the two.
 */
#include "features/performance/performance_page.h"

#include "core/engine/status_controller.h"
#include "features/performance/app_updater_card.h"
#include "features/performance/drives_card.h"
#include "features/performance/health_card.h"
#include "features/performance/power_card.h"
#include "features/performance/speed_cards.h"
#include "kit/page/page_metrics.h"
#include "kit/page/card_kit.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paint/easing.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

namespace {
constexpr int kSide = 24;

// A block of the column with the page's side margins and the gap under it.
QWidget *padded(QWidget *block, int below = 16)
{
    // The layout makes the block a child of room, and room itself has no parent until the caller
    // adds it to the column. The column's own spacing is 0, so the gaps between blocks come from
    // here.
    auto *room = new QWidget;
    auto *box = new QVBoxLayout(room);
    box->setContentsMargins(kSide, 0, kSide, below);
    box->addWidget(block);
    return room;
}
} // namespace

PerformancePage::PerformancePage(StatusController *controller, OpenCleanup onOpenCleanup, QWidget *parent)
    : QWidget(parent), m_client(controller ? controller->client() : nullptr),
      m_onOpenCleanup(std::move(onOpenCleanup)),
      m_scrollRun(new kit::Tween(500, this, [](double t) { return paint::easeOutCubic(t); }))
{
    setObjectName(QStringLiteral("performancePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 6, 0, 24 + kMascotStripHeight);
    column->setSpacing(0);

    auto *intro =
        new cards::Text(QStringLiteral("Start faster, run smoother, and keep your apps up to date."), 14, 500,
                        cards::Ink::Muted);
    intro->setObjectName(QStringLiteral("performanceIntro"));
    column->addWidget(padded(intro, 14));

    EngineClient *client = m_client;
    // The health card keeps the callback, so it holds a guarded pointer that turns a late call
    // into nothing.
    QPointer<PerformancePage> self(this);
    m_health = new HealthCard(client, [self](const QString &key) {
        if (self)
            self->openFix(key);
    });
    column->addWidget(padded(m_health));
    m_speed = new SpeedCards(client);
    column->addWidget(padded(m_speed));
    m_drives = new DrivesCard(client);
    m_power = new PowerCard(client);
    m_grid = new FeatureGrid({m_drives, m_power});
    column->addWidget(padded(m_grid, 0));
    m_updater = new AppUpdaterCard(client);
    column->addWidget(padded(m_updater));
    column->addStretch(1);
    // QScrollArea needs the content's layout in place before this call, and it owns the content
    // afterwards.
    m_scroll->setWidget(content);

    connect(m_scrollRun, &kit::Tween::changed, this, [this] {
        // Going from 200 to 600, a value of 0.5 puts the bar at 400. Both ends are read on each
        // tick, so they must be set before the run starts.
        const double t = m_scrollRun->value();
        m_scroll->verticalScrollBar()->setValue(int(std::lround(m_from + (m_goal - m_from) * t)));
    });
}

PerformancePage::~PerformancePage() = default;

void PerformancePage::openFix(const QString &key)
{
    if (key == QLatin1String("disk") || key == QLatin1String("uninstall")) {
        // These two keys end here even without a callback, so they don't fall through to the speed
        // cards.
        if (m_onOpenCleanup)
            m_onOpenCleanup(key);
        return;
    }
    if (key == QLatin1String("power"))
        scrollTo(m_power);
    else if (key == QLatin1String("updates"))
        scrollTo(m_updater);
    else
        scrollTo(m_speed);
}

void PerformancePage::scrollTo(QWidget *anchor)
{
    if (!anchor || !m_scroll->widget() || !m_scroll->widget()->isAncestorOf(anchor))
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    m_anchor = anchor;
    m_from = bar->value();
    // Aims 8 pixels above the card, within the bar's range: a card at 900 with a maximum of 700
    // gives 700, not 892.
    m_goal =
        std::clamp(anchor->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - 8, bar->minimum(), bar->maximum());
    if (reduceMotion() || !isVisible()) {
        // A run still going would overwrite the jump on its next tick, so it stops first.
        m_scrollRun->stop();
        bar->setValue(m_goal);
        return;
    }
    m_scrollRun->start();
}

} // namespace vantel
