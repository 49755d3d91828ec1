/*
 * Builds a page that shows the engine's web, firewall, Wi-Fi and connection state, and turns
 * presses on its panels into engine calls. sync() either shows a centred message while no status
 * is known, or builds the panels and fills them from the status and the cached answers. load()
 * replaces those cached answers as one set, and syncFirewall() passes the firewall part to
 * whichever firewall panel fits. Changes go through startAction() to act() and the action runner,
 * after which reloadAfterAction() refreshes the status and then loads again. Coroutines hold the
 * page through a QPointer because it may be destroyed while they wait.
 */
#include "features/internet/internet_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "features/internet/firewall_panels.h"
#include "features/internet/internet_panels.h"
#include "kit/page/page_metrics.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/vantel_toast.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using namespace internet;

namespace {
// Side margin of both the centred message and the panel column, so the two line up when one
// replaces the other.
constexpr int kSide = 24;

// An action that tells nothing beyond success or its EngineException.
QCoro::Task<cards::ActionRunner::Outcome> outcomeOf(std::function<QCoro::Task<>()> action)
{
    // The action is a by-value parameter, so it lives in this coroutine's frame for as long as the
    // task it started. An EngineException passes straight through to the caller; only a normal end
    // yields the empty outcome.
    QCoro::Task<> running = action();
    co_await std::move(running);
    co_return cards::ActionRunner::Outcome{};
}
// Used both between the two halves of a row and below each row, which keeps the grid evenly
// spaced.
constexpr int kGap = 14;
} // namespace

// ---- Web protection panel ----

namespace internet {

WebProtectionPanel::WebProtectionPanel(EngineClient *client, ProcessStarter starter,
                                       std::function<void(bool)> onToggle, QWidget *parent)
    : Panel(QStringLiteral("public"), QStringLiteral("Web protection"), Ink::Warning, parent),
      m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("webPanel"));
    m_switch = new VantelSwitch(false);
    m_switch->setObjectName(QStringLiteral("webSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Web protection"));
    // The switch was created without a parent; the header's layout adopts it here.
    header()->setTrailing(m_switch);
    column()->addSpacing(10);
    m_line = mutedText(QString());
    m_line->setObjectName(QStringLiteral("webLine"));
    column()->addWidget(m_line);
    column()->addSpacing(12);
    auto *ext = new QHBoxLayout;
    ext->setSpacing(8);
    m_extIcon = new cards::Glyph(QStringLiteral("extension"), 18, Ink::Warning);
    ext->addWidget(m_extIcon, 0, Qt::AlignTop);
    m_extTitle = new Text(QString(), 13.5, 600);
    m_extTitle->setObjectName(QStringLiteral("extensionTitle"));
    ext->addWidget(m_extTitle, 1);
    column()->addLayout(ext);
    m_extHint =
        mutedText(QStringLiteral("It checks every site before it opens, using the blocklists on this Mac."));
    // The left inset of 26 is the 18 of the icon plus the 8 of spacing in the row above, so the
    // hint starts under the title text and not under the icon.
    m_extHint->setContentsMargins(26, 2, 0, 0);
    column()->addWidget(m_extHint);
    column()->addSpacing(4);
    m_setup = new ExtensionSetup(client, std::move(starter));
    column()->addWidget(m_setup);
}

// Takes every value from the caller and keeps none, so it can be called again on each sync. The
// switch follows the enabled value passed in, which means a change that failed is shown as the old
// state again at the next call.
void WebProtectionPanel::setWeb(bool enabled, qint64 domains, qint64 urls, qint64 blockedToday,
                                bool extensionActive, bool busy)
{
    // Success needs both parts: with web protection on but no extension connected, the header
    // stays in the warning colour.
    header()->setInk(enabled && extensionActive ? Ink::Success : Ink::Warning);
    m_switch->setValue(enabled);
    // An empty handler is installed while a change is running, so a second press cannot start
    // another one. The real handler comes back with the next call where busy is false.
    m_switch->setOnChanged(busy || !m_onToggle ? std::function<void(bool)>() : m_onToggle);
    m_line->setText(webLine(enabled, domains, urls, blockedToday));
    m_extIcon->setIcon(extensionActive ? QStringLiteral("check_circle") : QStringLiteral("extension"));
    m_extIcon->setInk(extensionActive ? Ink::Success : Ink::Warning);
    m_extTitle->setText(extensionActive ? QStringLiteral("Browser extension connected")
                                        : QStringLiteral("Add the Vantel extension to your browser"));
    m_extHint->setVisible(!extensionActive);
}

QString WebProtectionPanel::lineText() const
{
    return m_line->text();
}
QString WebProtectionPanel::extensionText() const
{
    return m_extTitle->text();
}

} // namespace internet

// ---- Page ----

InternetSecurityPage::InternetSecurityPage(StatusController *status, ProcessStarter starter, QWidget *parent)
    : QWidget(parent), m_status(status), m_starter(std::move(starter))
{
    setObjectName(QStringLiteral("internetPage"));
    // Must exist before the first sync(): that call may build the panels at once, and both the web
    // switch and the firewall actions ask the runner what is busy.
    m_runner = new cards::ActionRunner(this, status);
    // Both halves are needed when a key becomes busy or free: sync() updates the web switch,
    // syncFirewall() the controls in the firewall panel.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] {
        sync();
        syncFirewall();
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_centre = new Text(QString(), 15, 500, Ink::Muted);
    m_centre->setObjectName(QStringLiteral("internetCentre"));
    m_centre->setAlignment(Qt::AlignCenter);
    m_centre->setContentsMargins(kSide, 0, kSide, kMascotStripHeight);
    outer->addWidget(m_centre, 1);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);
    // A status change alone needs only sync(), since the firewall's data comes from load() and not
    // from the status.
    if (status)
        connect(status, &StatusController::changed, this, &InternetSecurityPage::sync);
    sync();
    // Comes last because load() runs synchronously up to its first wait and calls sync() on the
    // way, so the message label and the scroll area must already be there.
    runInBackground(load(), QStringLiteral("internet"));
}

InternetSecurityPage::~InternetSecurityPage() = default;

EngineClient *InternetSecurityPage::client() const
{
    return m_status ? m_status->client() : nullptr;
}

QString InternetSecurityPage::centreText() const
{
    // Uses isHidden() rather than isVisible(): the latter is also false while the page itself has
    // not been shown, which would make the text look absent.
    return m_centre->isHidden() ? QString() : m_centre->text();
}
bool InternetSecurityPage::panelsShown() const
{
    return m_content != nullptr;
}
QString InternetSecurityPage::blockedTodayText() const
{
    return m_blockedToday ? m_blockedToday->text() : QString();
}

QList<QWidget *> InternetSecurityPage::panels() const
{
    if (!m_content)
        return {};
    // At most one of the two firewall pointers is set. The cast gives both branches of the
    // conditional the common type QWidget.
    QWidget *firewall = m_macFirewall ? static_cast<QWidget *>(m_macFirewall) : m_profileFirewall;
    return {m_web, m_link, m_dns, firewall, m_wifiPanel, m_password, m_blocked};
}

// ---- Building ----

FirewallActions InternetSecurityPage::firewallActions()
{
    // Each action is a plain lambda handing the engine call to callEngine (no coroutine lambdas with
    // captures).
    using Call = std::function<QCoro::Task<QJsonValue>(EngineClient *)>;
    // Shared path of all the firewall changes: it wraps the engine call for callEngine() and
    // starts it under the given key. The callbacks below copy this lambda, so they stay usable
    // after firewallActions() returns.
    const auto run = [this](const QString &key, Call call, const QString &doneText) {
        startAction(
            key, [this, call]() { return callEngine(call); }, doneText);
    };
    FirewallActions a;
    a.busy = [this](const QString &key) { return m_runner->busy(key); };
    a.onSetting = [run](QString key, bool on, QString text) {
        run(
            firewall_keys::setting(key),
            [key, on](EngineClient *c) { return c->setFirewallSetting(key, on); }, text);
    };
    // The path identifies the app for the key and the engine; the name only appears in the
    // message.
    a.onApp = [run](QString path, QString name, bool allow) {
        run(
            firewall_keys::app(path),
            [path, allow](EngineClient *c) { return c->setFirewallApp(path, allow); },
            allow ? QStringLiteral("%1 may accept incoming connections.").arg(name)
                  : QStringLiteral("%1 is blocked from incoming connections.").arg(name));
    };
    a.onEnable = [run] {
        run(
            firewall_keys::enable(), [](EngineClient *c) { return c->enableFirewall(); },
            QStringLiteral("Windows Firewall is on."));
    };
    a.onCreate = [run] {
        run(
            firewall_keys::create(), [](EngineClient *c) { return c->createVantelFirewall(); },
            QStringLiteral("Vantel Firewall is set up."));
    };
    a.onPolicy = [run](bool on) {
        run(
            firewall_keys::policy(), [on](EngineClient *c) { return c->setVantelFirewall(on); },
            on ? QStringLiteral("Vantel Firewall is now your active policy.")
               : QStringLiteral("Switched back to plain Windows Firewall."));
    };
    a.onDelete = [run] {
        run(
            firewall_keys::remove(), [](EngineClient *c) { return c->deleteVantelFirewall(); },
            QStringLiteral("The Vantel Firewall group and every rule in it were removed."));
    };
    a.onAdd = [run](NewRule rule) {
        // Filled by position, so the order here has to match the order of VantelRule's members.
        // The copy is captured by value because the call runs after the callback has returned.
        const VantelRule sent{rule.name, rule.direction, rule.action, rule.protocol, rule.port, rule.program};
        run(
            firewall_keys::add(), [sent](EngineClient *c) { return c->addVantelRule(sent); },
            QStringLiteral("%1 added.").arg(rule.name));
    };
    a.onToggle = [run](QString name, bool on) {
        run(
            firewall_keys::toggleRule(name),
            [name, on](EngineClient *c) { return c->setVantelRuleEnabled(name, on); },
            on ? QStringLiteral("%1 turned on.").arg(name) : QStringLiteral("%1 turned off.").arg(name));
    };
    a.onRemove = [run](QString name) {
        run(
            firewall_keys::removeRule(name), [name](EngineClient *c) { return c->removeVantelRule(name); },
            QStringLiteral("%1 removed.").arg(name));
    };
    return a;
}

// The call's JSON answer is dropped on purpose: act() reads the status and the page again
// afterwards, so the panels show what the engine then reports. The call parameter is held by
// value, which keeps its captures alive through both awaits.
QCoro::Task<> InternetSecurityPage::callEngine(std::function<QCoro::Task<QJsonValue>(EngineClient *)> call)
{
    const QPointer<EngineClient> c = client();
    co_await cards::needClient(c);
    QCoro::Task<QJsonValue> calling = call(c.data());
    co_await std::move(calling);
}

// Static and given a QPointer, so it never relies on a live page. The page is tested once on entry
// and again after the status refresh, because it can be destroyed during that wait.
QCoro::Task<> InternetSecurityPage::reloadAfterAction(QPointer<InternetSecurityPage> page)
{
    if (!page)
        co_return;
    if (QPointer<StatusController> status = page->m_status) {
        QCoro::Task<> refreshing = status->refresh();
        co_await std::move(refreshing);
    }
    if (page) {
        QCoro::Task<> loading = page->load();
        co_await std::move(loading);
    }
}

// Creates the whole panel tree in one go and is called by sync() only when m_content is null. The
// panels start without data; sync() fills them right after this returns, except the firewall slot,
// which is filled at the end here.
void InternetSecurityPage::buildPanels()
{
    auto *content = new QWidget;
    m_content = content;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 6, kSide, 24 + kMascotStripHeight);
    column->setSpacing(0);

    // The day's count and Refresh.
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_blockedToday = new Text(QString(), 13.5, 400, Ink::Muted);
    m_blockedToday->setObjectName(QStringLiteral("blockedToday"));
    top->addWidget(m_blockedToday, 1, Qt::AlignVCenter);
    // The button stays disabled during a load, as sync() sets it from m_loading.
    m_refresh =
        new ActionButton(QStringLiteral("Refresh"), QStringLiteral("refresh"), ActionButton::Style::Text,
                         [this] { runInBackground(load(), QStringLiteral("internet")); });
    m_refresh->setObjectName(QStringLiteral("internetRefresh"));
    m_refresh->setIconSize(16);
    top->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addSpacing(10);

    EngineClient *c = client();
    m_web = new WebProtectionPanel(c, m_starter, [this](bool on) {
        const QString text =
            on ? QStringLiteral("Web protection on.") : QStringLiteral("Web protection off.");
        startAction(
            QStringLiteral("web"), [this, on]() { return saveWebProtection(on); }, text);
    });
    m_link = new LinkCheckerPanel(c, [this] { runInBackground(load(), QStringLiteral("internet")); });
    m_dns = new DnsPanel(c);
    // An empty holder keeps the firewall's place in the grid, so syncFirewall() can swap the panel
    // inside it without touching the rows.
    m_firewallSlot = new QWidget;
    auto *slot = new QVBoxLayout(m_firewallSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_wifiPanel = new WifiPanel;
    m_password = new PasswordPanel(c);
    m_blocked = new BlockedPanel;
    const QList<QWidget *> list{m_web, m_link, m_dns, m_firewallSlot, m_wifiPanel, m_password, m_blocked};
    // Takes the panels in pairs: with seven entries i runs 0, 2, 4, 6, giving three full rows and
    // a last row holding only the blocked list.
    for (qsizetype i = 0; i < list.size(); i += 2) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("panelRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(kGap);
        // Both halves as wide as each other, whatever their content asks for.
        const auto half = [](QWidget *w) {
            // Ignored makes the layout disregard the panel's width hint, so the equal stretch of 1
            // decides alone. Height-for-width stays on because wrapped text grows taller as the
            // half gets narrower.
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            w->setSizePolicy(policy);
            return w;
        };
        h->addWidget(half(list.at(i)), 1);
        if (i + 1 < list.size()) {
            h->addWidget(half(list.at(i + 1)), 1);
        } else {
            // Fills the right half of an odd last row; without it the single panel would stretch
            // across the full width.
            auto *empty = new QWidget;
            empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
            h->addWidget(empty, 1);
        }
        // The delay grows with the index, so the rows appear at 0, 80, 160 and 240, followed by
        // the connections panel at 260.
        column->addWidget(new EntranceFade(row, int(40 * i)));
        column->addSpacing(kGap);
    }
    m_connectionsPanel = new ConnectionsPanel;
    column->addWidget(new EntranceFade(m_connectionsPanel, 260));
    column->addStretch(1);
    // Called once the layout is filled, since QScrollArea expects the widget's layout to be in
    // place first. The scroll area owns the content from here on.
    m_scroll->setWidget(content);
    syncFirewall();
}

// takeWidget() hands ownership back, so the old tree has to be deleted here. It goes through
// deleteLater(), which lets an event handler still running inside one of its panels finish.
void InternetSecurityPage::dropPanels()
{
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // Cleared by hand although it is a QPointer: the old widget lives until the event loop deletes
    // it, and sync() and syncFirewall() must treat the panels as gone at once. The raw pointers
    // below would otherwise dangle.
    m_content = nullptr;
    m_blockedToday = nullptr;
    m_refresh = nullptr;
    m_web = nullptr;
    m_link = nullptr;
    m_dns = nullptr;
    m_firewallSlot = nullptr;
    m_macFirewall = nullptr;
    m_profileFirewall = nullptr;
    m_wifiPanel = nullptr;
    m_password = nullptr;
    m_blocked = nullptr;
    m_connectionsPanel = nullptr;
}

// ---- Showing ----

void InternetSecurityPage::sync()
{
    // Without a status the page falls back to the message, dropping panels that were already
    // built. The cached answers survive this, so panels built later are filled from them straight
    // away.
    const std::optional<EngineStatus> status = m_status ? m_status->status() : std::nullopt;
    if (!status) {
        if (m_content)
            dropPanels();
        const std::optional<QString> error = m_status ? m_status->error() : std::nullopt;
        // The status controller's error takes precedence; without one, or without a controller,
        // the page reads as still starting.
        m_centre->setText(error.value_or(QStringLiteral("Starting protection...")));
        m_centre->show();
        m_scroll->hide();
        return;
    }
    m_centre->hide();
    m_scroll->show();
    if (!m_content)
        buildPanels();
    const WebStatus &web = status->web();
    m_blockedToday->setText(QStringLiteral("%1 dangerous sites blocked today").arg(web.blockedToday()));
    m_refresh->setEnabled(!m_loading);
    m_web->setWeb(web.enabled(), web.domains(), web.urls(), web.blockedToday(), web.extensionActive(),
                  m_runner->busy(QStringLiteral("web")));
    m_wifiPanel->setWifi(m_wifi);
    m_blocked->setEvents(m_events);
    // The last argument tells the panel whether a list of bad addresses is loaded at all, so its
    // line can depend on that as well as on the number of matches.
    m_connectionsPanel->setApps(m_connections, m_loading, web.badIps() > 0);
}

void InternetSecurityPage::syncFirewall()
{
    if (!m_content)
        return;
    // True only if an answer exists and its "mac" value is the boolean true. Before the first
    // answer, and when the key is missing, the network-profile panel is used.
    const bool mac = m_firewall && m_firewall->value(QStringLiteral("mac")) == QJsonValue(true);
    QLayout *slot = m_firewallSlot->layout();
    if (mac && !m_macFirewall) {
        // The outgoing panel is hidden first because deleteLater() leaves it in the slot's layout
        // until the event loop runs, where it would show beside the new one.
        if (m_profileFirewall) {
            m_profileFirewall->hide();
            m_profileFirewall->deleteLater();
            m_profileFirewall = nullptr;
        }
        m_macFirewall = new MacFirewallPanel(firewallActions());
        slot->addWidget(m_macFirewall);
    } else if (!mac && !m_profileFirewall) {
        if (m_macFirewall) {
            m_macFirewall->hide();
            m_macFirewall->deleteLater();
            m_macFirewall = nullptr;
        }
        m_profileFirewall = new FirewallPanel(firewallActions());
        slot->addWidget(m_profileFirewall);
    }
    // A Mac panel remains here only if mac was true, which requires m_firewall to hold a value, so
    // the dereference is valid. The other panel also accepts an unset answer.
    if (m_macFirewall)
        m_macFirewall->setFirewall(*m_firewall);
    else
        m_profileFirewall->setFirewall(m_firewall, m_rules);
}

// ---- Loading and acting ----

QCoro::Task<> InternetSecurityPage::load()
{
    QPointer<InternetSecurityPage> self(this);
    EngineClient *c = client();
    // Without a client nothing is read: the loading flag stays as it was and loaded() is not
    // emitted.
    if (!c)
        co_return;
    // Loads may overlap, for example Refresh's and the one after an action, so they are counted.
    // With two running, the first to end lowers the count to 1 and the page still shows as
    // loading; the second brings it to 0.
    ++m_loads;
    m_loading = true;
    sync();
    const QPointer<ToastHost> host = ToastHost::of(this);
    std::optional<QString> failure;
    // All five at once; each is awaited to its end so none is left running unseen.
    auto firewallTask = c->firewall();
    auto rulesTask = c->vantelFirewallRules();
    auto wifiTask = c->wifi();
    auto connectionsTask = c->connections();
    auto eventsTask = c->webEvents();
    std::optional<QJsonObject> firewall;
    std::optional<QJsonArray> rules;
    std::optional<QJsonObject> wifi;
    std::optional<QList<NetworkApp>> connections;
    std::optional<QList<QJsonObject>> events;
    // Keeps the first failure only, so five failing reads still lead to a single message.
    const auto note = [&failure](const EngineException &e) {
        if (!failure)
            failure = e.message();
    };
    try {
        firewall = co_await std::move(firewallTask);
    } catch (const EngineException &e) {
        note(e);
    }
    try {
        rules = co_await std::move(rulesTask);
    } catch (const EngineException &e) {
        note(e);
    }
    try {
        wifi = co_await std::move(wifiTask);
    } catch (const EngineException &e) {
        note(e);
    }
    try {
        connections = co_await std::move(connectionsTask);
    } catch (const EngineException &e) {
        note(e);
    }
    try {
        events = co_await std::move(eventsTask);
    } catch (const EngineException &e) {
        note(e);
    }
    // The page may have been destroyed during the awaits; no member may be touched before this
    // test.
    if (!self)
        co_return;
    if (failure) {
        if (isVisible())
            VantelToast::showToast(host, *failure, ToastKind::Error);
    } else {
        // No failure was noted, so each of the five optionals holds a value. After a failure this
        // branch is skipped and the previous answers stay together as one set.
        m_firewall = *firewall;
        m_rules.clear();
        for (const QJsonValue &v : *rules)
            m_rules << v.toObject();
        m_wifi = *wifi;
        m_connections = *connections;
        m_events = *events;
    }
    if (--m_loads == 0)
        m_loading = false;
    sync();
    // Needed besides sync(), which leaves the firewall panel alone unless it has just built the
    // panels.
    syncFirewall();
    emit loaded();
}

// Bundles the key, the closing message and the reload for the runner, and returns the runner's
// result. The reload captures a QPointer and not this, as it runs after the action's waits.
QCoro::Task<bool> InternetSecurityPage::act(QString key, std::function<QCoro::Task<>()> action,
                                            QString doneText)
{
    QPointer<InternetSecurityPage> self(this);
    cards::ActionOptions options;
    options.key = key;
    options.doneText = doneText;
    options.exclusive = false;
    // Afterwards the status first, then the page.
    options.reload = [self]() { return reloadAfterAction(self); };
    // The action as one with an outcome, built outside the awaited call.
    cards::ActionRunner::ActionWithOutcome withOutcome = [action]() { return outcomeOf(action); };
    QCoro::Task<bool> running = m_runner->runWithOutcome(std::move(withOutcome), std::move(options));
    co_return co_await std::move(running);
}

// Sends only the one setting that changes. The returned settings are not used, since the reload
// after the action brings the new state.
QCoro::Task<> InternetSecurityPage::saveWebProtection(bool on)
{
    const QPointer<EngineClient> c = client();
    co_await cards::needClient(c);
    QJsonObject changes;
    changes.insert(QStringLiteral("web_protection"), on);
    QCoro::Task<QJsonObject> saving = c->saveSettings(changes);
    co_await std::move(saving);
}

void InternetSecurityPage::startAction(const QString &key, std::function<QCoro::Task<>()> action,
                                       const QString &doneText)
{
    // The coroutine lambda captures nothing and gets its values as parameters, because parameters
    // are copied into the coroutine's frame. Captures would live in the temporary lambda object,
    // which is destroyed at the end of this statement while the coroutine may still be waiting.
    runInBackground(
        [](QPointer<InternetSecurityPage> self, QString key, std::function<QCoro::Task<>()> action,
           QString doneText) -> QCoro::Task<> {
            if (self) {
                QCoro::Task<bool> acting = self->act(std::move(key), std::move(action), std::move(doneText));
                co_await std::move(acting);
            }
        }(this, key, std::move(action), doneText),
        QStringLiteral("internet"));
}

} // namespace vantel
