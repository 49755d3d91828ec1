/*
 * Builds the home page as a fixed column of blocks and afterwards refreshes what those blocks
 * show. The constructor makes the blocks and connects the controller and the runner to rebuild,
 * which turns the current status into texts, visibility and callbacks for the hero and the tiles.
 * A press comes back through launch into an action method, which wraps its engine calls in a
 * closure and hands it to the shared runner. The runner's change signal leads to rebuild again, so
 * the busy state is read from there and not kept here. Actions can outlast the page, so closures
 * hold guarded pointers and check them.
 */
#include "features/dashboard/dashboard_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/protection_state.h"
#include "kit/page/page_metrics.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/permissions_panel.h"
#include "kit/widgets/vantel_toast.h"
#include "features/dashboard/advisor_card.h"
#include "features/dashboard/dashboard_blocks.h"
#include "features/dashboard/dashboard_runner.h"
#include "features/dashboard/feature_tiles.h"
#include "features/dashboard/guards_card.h"
#include "features/dashboard/shield_alert_card.h"
#include "features/dashboard/startup_card.h"
#include "features/dashboard/status_hero.h"
#include "features/dashboard/weekly_report_card.h"

#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

namespace vantel {

namespace {

// Adapts a task with a result to the Task<> that launch hands to runInBackground. The bool is
// dropped, since false only means that nothing was started; an exception still passes through the
// co_await.
QCoro::Task<> settled(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

// A fixed gap in the list.
QWidget *gapOf(int height, QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedHeight(height);
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}

} // namespace

// The three callbacks may be empty, and the page tests each before calling it. Without a
// controller there is no runner either: rebuild then returns at once and every action answers
// false.
DashboardPage::DashboardPage(StatusController *controller, std::function<void(const QString &)> onScan,
                             std::function<void()> onInternet, std::function<void(int)> onOpen, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_runner(DashboardRunner::of(controller)),
      m_onScan(std::move(onScan)), m_onInternet(std::move(onInternet)), m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("dashboardPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is what lets the tile grid change its
    // number of columns when the window is resized.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardList"));
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    // The bottom margin is the side margin plus kMascotStripHeight, so the last tiles can be
    // scrolled that much further up from the lower edge.
    m_column->setContentsMargins(24, 0, 24, 24 + kMascotStripHeight);
    m_column->setSpacing(0);

    EngineClient *client = engine();

    // 1. Missing permissions (nothing when all are granted) and 2. new startup items (nothing when none).
    m_permissions = new PermissionsPanel(
        client, QSet<QString>{QStringLiteral("notifications"), QStringLiteral("full_disk")}, true, {}, content);
    m_permissions->setStatusController(controller);
    m_column->addWidget(m_permissions);
    m_startup = new StartupCard(controller, content);
    m_column->addWidget(m_startup);

    // 3. The hero, always there.
    m_hero = new StatusHero;
    m_column->addWidget(new EntranceFade(m_hero, 0, content));

    // 4. Open threats.
    m_banner = new ThreatsBanner(m_onOpen);
    m_bannerSlot = slot(m_banner, 18, 0);
    m_column->addWidget(m_bannerSlot);

    // 5. Ransomware shield alerts.
    m_alerts = new ShieldAlertCard(controller, [this] {
        if (m_onScan)
            m_onScan(QStringLiteral("quick"));
    });
    m_alertSlot = slot(m_alerts, 18, 0);
    m_column->addWidget(m_alertSlot);

    // 6. The blocks that need a status.
    m_statusBlocks = new QWidget(content);
    auto *blocks = new QVBoxLayout(m_statusBlocks);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(0);
    m_facts = new FactsStrip;
    blocks->addWidget(slot(m_facts, 18, 80));
    m_guards = new GuardsCard(controller);
    blocks->addWidget(slot(m_guards, 18, 100, &m_guardsGap));
    m_weekly = new WeeklyReportCard(controller, m_onOpen);
    blocks->addWidget(slot(m_weekly, 18, 120, &m_weeklyGap));
    m_advisor = new AdvisorCard(controller);
    blocks->addWidget(slot(m_advisor, 18, 160, &m_advisorGap));
    blocks->addSpacing(26);
    m_heading = new QLabel(QStringLiteral("Protection features"), m_statusBlocks);
    m_heading->setObjectName(QStringLiteral("featuresHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(AppTheme::body(16, 600));
    blocks->addWidget(m_heading);
    blocks->addSpacing(12);
    m_tiles = new TileGrid(m_statusBlocks);
    blocks->addWidget(m_tiles);
    m_column->addWidget(m_statusBlocks);
    m_column->addStretch(1);
    m_scroll->setWidget(content);

    // A card that has nothing to show takes no room, and neither does the gap above it.
    auto follow = [](QWidget *gap, bool present) {
        if (gap)
            gap->setVisible(present);
    };
    connect(m_guards, &GuardsCard::presentChanged, this, [this, follow](bool p) { follow(m_guardsGap, p); });
    connect(m_weekly, &WeeklyReportCard::presentChanged, this, [this, follow](bool p) { follow(m_weeklyGap, p); });
    connect(m_advisor, &AdvisorCard::presentChanged, this, [this, follow](bool p) { follow(m_advisorGap, p); });
    // The signals were connected after the cards were made, so the state each card already has is
    // read once by hand; otherwise a gap could stay above an empty card.
    follow(m_guardsGap, m_guards->present());
    follow(m_weeklyGap, m_weekly->present());
    follow(m_advisorGap, m_advisor->present());

    // Cards make their buttons when their answers arrive: the tab order is put back in block order after each.
    m_tabOrder = new QTimer(this);
    // With an interval of 0 the reordering waits for the next pass of the event loop. Starting a
    // running timer only restarts it, so several cards that load in one pass cause one reordering.
    m_tabOrder->setSingleShot(true);
    m_tabOrder->setInterval(0);
    connect(m_tabOrder, &QTimer::timeout, this, &DashboardPage::orderTabs);
    auto reorder = [this] { m_tabOrder->start(); };
    connect(m_permissions, &PermissionsPanel::loaded, this, reorder);
    connect(m_startup, &StartupCard::loaded, this, reorder);
    connect(m_alerts, &ShieldAlertCard::counted, this, reorder);
    connect(m_guards, &GuardsCard::loaded, this, reorder);
    connect(m_weekly, &WeeklyReportCard::loaded, this, reorder);
    connect(m_advisor, &AdvisorCard::loaded, this, reorder);

    if (m_controller)
        connect(m_controller, &StatusController::changed, this, &DashboardPage::rebuild);
    if (m_runner)
        connect(m_runner, &DashboardRunner::changed, this, &DashboardPage::rebuild);
    rebuild();
}

DashboardPage::~DashboardPage() = default;

// Puts a gap and a faded block into one widget, so hiding that widget removes both. A block that
// hides itself leaves its slot visible; for those gapOut hands out the gap, to be hidden
// separately. The slot has no parent yet, so the caller must add it to a layout.
QWidget *DashboardPage::slot(QWidget *block, int gap, int delayMs, QWidget **gapOut)
{
    auto *slot = new QWidget;
    auto *column = new QVBoxLayout(slot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *space = gapOf(gap, slot);
    column->addWidget(space);
    column->addWidget(new EntranceFade(block, delayMs, slot));
    if (gapOut)
        *gapOut = space;
    return slot;
}

EngineClient *DashboardPage::engine() const
{
    return m_controller ? m_controller->client() : nullptr;
}

bool DashboardPage::busy() const
{
    return m_runner && m_runner->busy();
}

std::optional<QString> DashboardPage::what() const
{
    return m_runner ? m_runner->what() : std::nullopt;
}

bool DashboardPage::showsBanner() const
{
    // isHidden looks at the slot's own flag. isVisible would also be false whenever the page
    // itself is not on screen, which says nothing about the block.
    return !m_bannerSlot->isHidden();
}

bool DashboardPage::showsAlerts() const
{
    return !m_alertSlot->isHidden();
}

bool DashboardPage::showsStatusBlocks() const
{
    return !m_statusBlocks->isHidden();
}

bool DashboardPage::somethingOff(const EngineStatus &status)
{
    // These are the same three points that fixAll repairs. A condition added here needs a step
    // there too, or the fix would report success and still be offered.
    return !status.realtimeRunning() || !status.shieldRunning() || protection::databaseStale(status);
}

QString DashboardPage::pauseDoneText(std::optional<int> minutes)
{
    // No value means a pause without an end. Only exactly 60 is worded as an hour: 15 gives "15
    // minutes" and 120 gives "120 minutes".
    if (!minutes)
        return QStringLiteral("Protection is paused until you resume it.");
    if (*minutes == 60)
        return QStringLiteral("Protection is paused for 1 hour.");
    return QStringLiteral("Protection is paused for %1 minutes.").arg(*minutes);
}

// ---- Runner and actions ----

QCoro::Task<bool> DashboardPage::run(std::function<QCoro::Task<>()> action, QString doneText,
                                     std::optional<QString> what)
{
    if (!m_runner)
        co_return false;
    // The toast host is taken now, so the outcome still shows when the page is gone before the answer.
    QPointer<ToastHost> host = ToastHost::of(this);
    // The runner takes the closure by value, so its captures live as long as the action does,
    // across each co_await. Nothing after this await touches a member, because the page may have
    // been destroyed by then.
    co_return co_await m_runner->run(std::move(action), std::move(doneText), host, std::move(what));
}

void DashboardPage::launch(QCoro::Task<bool> task)
{
    runInBackground(settled(std::move(task)));
}

QCoro::Task<bool> DashboardPage::fixAll(EngineStatus status)
{
    // The closure holds a guarded client and a copy of the status, not the page. A missing client
    // is reported by throwing inside the action, where the runner turns the exception into an
    // error toast. The other actions follow the same pattern.
    QPointer<EngineClient> client = engine();
    return run(
        [client, status]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            if (!status.realtimeRunning())
                co_await client->setRealtime(true);
            // The client is checked again after each await, since it can be destroyed while the
            // action is suspended. A step that throws ends the sequence, so the later steps are
            // not tried.
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            if (!status.shieldRunning())
                co_await client->setShield(true);
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            if (protection::databaseStale(status))
                co_await client->update();
        },
        QStringLiteral("All protection is on."), QStringLiteral("fix"));
}

QCoro::Task<bool> DashboardPage::update()
{
    QPointer<EngineClient> client = engine();
    return run(
        [client]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->update();
        },
        QStringLiteral("Virus database updated."), QStringLiteral("update"));
}

QCoro::Task<bool> DashboardPage::pause(std::optional<int> minutes)
{
    QPointer<EngineClient> client = engine();
    return run(
        [client, minutes]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->pause(minutes);
        },
        pauseDoneText(minutes));
}

QCoro::Task<bool> DashboardPage::resume()
{
    QPointer<EngineClient> client = engine();
    return run(
        [client]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->resume();
        },
        QStringLiteral("Protection is back on."));
}

QCoro::Task<bool> DashboardPage::restoreFiles()
{
    QPointer<EngineClient> client = engine();
    return run(
        [client]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            const QJsonObject answer = co_await client->restoreFiles();
            // "restored" must be a whole number above 0; missing, null or anything else means nothing came back.
            const QJsonValue restored = answer.value(QStringLiteral("restored"));
            // JSON numbers are read as doubles. An answer of 3 passes, while null gives 0 and
            // throws, which is how the user gets this message in place of the success toast.
            const double n = restored.isDouble() ? restored.toDouble() : 0;
            if (!(n >= 1))
                throw EngineException(QStringLiteral("No damaged files needed restoring."));
        },
        QStringLiteral("Your files are back. Damaged copies were kept as .encrypted files."));
}

QCoro::Task<bool> DashboardPage::endRemote(EngineStatus status)
{
    QPointer<EngineClient> client = engine();
    return run(
        [client, status]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            for (const RemoteTool &tool : status.remoteTools()) {
                if (!tool.inSession())
                    continue;
                // Ending one session suspends the action, so the client is checked for each tool
                // and not just once before the loop.
                if (!client)
                    throw EngineException(engine_messages::notRunning, std::nullopt, true);
                co_await client->endRemoteTool(tool.pid());
            }
        },
        QStringLiteral("Remote session ended. Nobody can control this Mac now."));
}

QCoro::Task<bool> DashboardPage::setRealtime(bool on)
{
    QPointer<EngineClient> client = engine();
    return run(
        [client, on]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->setRealtime(on);
        },
        on ? QStringLiteral("Real-time protection on.") : QStringLiteral("Real-time protection off."));
}

QCoro::Task<bool> DashboardPage::setShield(bool on)
{
    QPointer<EngineClient> client = engine();
    return run(
        [client, on]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->setShield(on);
        },
        on ? QStringLiteral("Ransomware shield on.") : QStringLiteral("Ransomware shield off."));
}

QCoro::Task<bool> DashboardPage::setUsbAutoscan(bool on)
{
    QPointer<EngineClient> client = engine();
    // The object carries just the one changed key. It is built now and kept in the closure, ready
    // for when the action runs.
    return run(
        [client, changes = QJsonObject{{QStringLiteral("usb_autoscan"), on}}]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->saveSettings(changes);
        },
        on ? QStringLiteral("USB auto-scan on.") : QStringLiteral("USB auto-scan off."));
}

QCoro::Task<bool> DashboardPage::setWebProtection(bool on)
{
    QPointer<EngineClient> client = engine();
    return run(
        [client, changes = QJsonObject{{QStringLiteral("web_protection"), on}}]() -> QCoro::Task<> {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            co_await client->saveSettings(changes);
        },
        on ? QStringLiteral("Web protection on.") : QStringLiteral("Web protection off."));
}

// ---- Rebuild ----

void DashboardPage::orderTabs()
{
    // Where each widget stands in the focus chain now (the order it was made in).
    QHash<QWidget *, int> place;
    // Follows the focus chain once round, starting from the page, and numbers the widgets on the
    // way. The chain is a ring through the whole window, so widgets outside the page are numbered
    // too but not looked up later. The walk ends back at the page, at null or at a widget already
    // seen.
    QWidget *w = this;
    for (int i = 0; i < 100000; ++i) {
        w = w->nextInFocusChain();
        if (!w || w == this || place.contains(w))
            break;
        place.insert(w, i);
    }
    QList<QWidget *> ordered;
    // This must be the order in which the constructor lays the blocks out; a block that is moved
    // or added there has to be moved or added here.
    const QList<QWidget *> blocks{m_permissions, m_startup, m_hero,   m_banner,  m_alerts,
                                  m_facts,       m_guards,  m_weekly, m_advisor, m_tiles};
    for (QWidget *block : blocks) {
        QList<QWidget *> inBlock;
        if (block->focusPolicy() & Qt::TabFocus)
            inBlock << block;
        const QList<QWidget *> children = block->findChildren<QWidget *>();
        for (QWidget *child : children)
            if (child->focusPolicy() & Qt::TabFocus)
                inBlock << child;
        // Inside a block the present tab order is kept, because findChildren follows the object
        // tree and not the focus chain. Places 12, 7 and a widget not met (-1) come out as -1, 7,
        // 12.
        std::stable_sort(inBlock.begin(), inBlock.end(),
                         [&place](QWidget *a, QWidget *b) { return place.value(a, -1) < place.value(b, -1); });
        ordered << inBlock;
    }
    // Links each widget to the one before it, across block borders as well. Hidden widgets are
    // linked too; Qt passes over them when tabbing, and they have their place once shown.
    for (qsizetype i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered.at(i - 1), ordered.at(i));
}

void DashboardPage::rebuild()
{
    if (!m_controller)
        return;
    const std::optional<EngineStatus> &status = m_controller->status();
    const bool busyNow = busy();
    const std::optional<QString> whatNow = what();
    // The callbacks below are stored in child widgets and may start work that outlives the page,
    // so they go through this guarded pointer.
    QPointer<DashboardPage> self(this);

    HeroInputs in;
    in.status = status;
    in.state = m_controller->state();
    if (m_controller->booting())
        in.message = QStringLiteral("Starting protection...");
    else
        in.message = m_controller->error();
    in.busy = busyNow;
    in.fixing = whatNow == QLatin1String("fix");
    if (status) {
        // The callbacks keep their own copy, so a press acts on the status this rebuild showed,
        // even if the controller has a newer one by then.
        const EngineStatus s = *status;
        in.quickScan = [self] {
            if (self && self->m_onScan)
                self->m_onScan(QStringLiteral("quick"));
        };
        in.fullScan = [self] {
            if (self && self->m_onScan)
                self->m_onScan(QStringLiteral("full"));
        };
        // A running "update" withdraws the fix, but a running "fix" leaves it set, with in.fixing
        // telling the hero so. A second press during the fix is refused by the runner.
        const bool otherAction = busyNow && whatNow != QLatin1String("fix");
        if (!s.paused() && somethingOff(s) && !otherAction)
            in.fix = [self, s] {
                if (self)
                    self->launch(self->fixAll(s));
            };
        if (!busyNow) {
            in.pause = [self](std::optional<int> minutes) {
                if (self)
                    self->launch(self->pause(minutes));
            };
            in.endRemote = [self, s] {
                if (self)
                    self->launch(self->endRemote(s));
            };
            // Restoring is offered only when an attack is on record and no shield alert is still
            // open.
            if (s.lastAttack() && s.shieldAlerts().isEmpty())
                in.restore = [self] {
                    if (self)
                        self->launch(self->restoreFiles());
                };
        }
    }
    // Booting goes straight to the controller and not through the runner, so busy() does not cover
    // it; the controller's booting flag keeps it from being offered twice.
    if (!m_controller->booting())
        in.start = [self] {
            if (self && self->m_controller)
                runInBackground(self->m_controller->boot());
        };
    // Resuming needs no data from the status, so it stays available when there is none.
    if (!busyNow)
        in.resume = [self] {
            if (self)
                self->launch(self->resume());
        };
    m_hero->setInputs(in);
    // New inputs can change which buttons exist, so the tab order is restored afterwards. The
    // constructor has to make this timer before its first rebuild.
    m_tabOrder->start();

    m_bannerSlot->setVisible(status && status->threatsOpen() > 0);
    if (status)
        m_banner->setCount(status->threatsOpen());
    m_alertSlot->setVisible(status && !status->shieldAlerts().isEmpty());

    m_statusBlocks->setVisible(status.has_value());
    if (status) {
        m_facts->setStatus(*status);
        TileActions actions;
        actions.busy = busyNow;
        actions.what = whatNow;
        // The tile callbacks are set even while an action runs. featureTiles uses actions.busy to
        // empty those that go through the runner and leaves scans and page links usable.
        actions.setRealtime = [self](bool on) {
            if (self)
                self->launch(self->setRealtime(on));
        };
        actions.setShield = [self](bool on) {
            if (self)
                self->launch(self->setShield(on));
        };
        actions.setUsbAutoscan = [self](bool on) {
            if (self)
                self->launch(self->setUsbAutoscan(on));
        };
        actions.setWebProtection = [self](bool on) {
            if (self)
                self->launch(self->setWebProtection(on));
        };
        actions.restoreFiles = [self] {
            if (self)
                self->launch(self->restoreFiles());
        };
        actions.update = [self] {
            if (self)
                self->launch(self->update());
        };
        actions.fullScan = [self] {
            if (self && self->m_onScan)
                self->m_onScan(QStringLiteral("full"));
        };
        actions.openInternet = [self] {
            if (self && self->m_onInternet)
                self->m_onInternet();
        };
        actions.open = [self](int page) {
            if (self && self->m_onOpen)
                self->m_onOpen(page);
        };
        // The full list is made anew each time, but the grid reuses its tiles while the count
        // stays the same, so a refresh does not replay their entrance.
        m_tiles->setTiles(featureTiles(*status, actions));
    }
}

} // namespace vantel
