/*
 * Builds the privacy page and keeps its cards in step with what the engine reports. load() fetches
 * settings, remote tools, device uses and browser extensions together and stores them as one set,
 * from which sync() redraws the remote, camera and extension cards. Buttons and switches that act
 * on the engine go through act() to the action runner, which is given load() as its reload; the
 * runner's changed signal calls sync() again so controls follow busy(). Until a first load
 * succeeds, m_settings stays empty and a spinner page is shown, with a timed retry after a
 * failure.
 */
#include "features/privacy/privacy_page.h"

#include "core/crash_log.h"
#include "core/format/format.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "features/privacy/data_leak_card.h"
#include "features/privacy/privacy_text.h"
#include "features/privacy/privacy_widgets.h"
#include "features/privacy/scam_shield_card.h"
#include "features/privacy/shredder_card.h"
#include "features/privacy/trust_card.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/vantel_switch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// Returns a reference to one function-local static, so a delay written by setRetryDelayForTests()
// is what load() reads at its next failure. Left alone, it is 3000 ms, or three seconds.
std::chrono::milliseconds &retryDelay()
{
    static std::chrono::milliseconds delay{3000};
    return delay;
}

// A round dot of a role's colour.
class Dot : public QWidget
{
public:
    Dot(Ink ink, int side) : m_ink(ink)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The role is turned into a colour at each paint rather than once in the constructor, so a
        // repaint picks up whatever inkColor() gives at that moment.
        p.setBrush(cards::inkColor(this, m_ink));
        p.drawEllipse(QRectF(rect()));
    }

private:
    Ink m_ink;
};

// Returns a new box without a parent and passes its layout back through the reference argument.
// The caller needs both: the box becomes the card's body, while the layout is kept as the member
// that the fill methods empty and refill. The box is also what parentWidget() of that layout
// yields later, which is how the rows are hidden as a whole.
QWidget *column(QVBoxLayout *&layout)
{
    auto *box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

// Keeps keyboard focus in a card's rows while they are rebuilt: the row that had it hands it on to the same
// control of the row now in its place.
struct FocusKeeper
{
    QWidget *holder;
    int index = -1;
    QString name;

    // Has to be constructed before the rows are cleared, since it reads which widget has focus
    // now. The position is counted among controls sharing an object name: focus on the third
    // endTool button gives the name endTool and index 2. With focus outside the rows, index stays
    // -1 and restore() does nothing, so a background refresh does not pull focus into the card.
    explicit FocusKeeper(QVBoxLayout *rows) : holder(rows->parentWidget())
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !holder->isAncestorOf(focus))
            return;
        name = focus->objectName();
        const QList<QWidget *> mates = holder->findChildren<QWidget *>(name);
        index = int(mates.indexOf(focus));
    }
    void restore(QWidget *fallback) const
    {
        if (index < 0)
            return;
        QList<QWidget *> mates;
        // Controls that are hidden, or sit in a hidden parent, are passed over, so none is picked
        // from a rows box that was just hidden because its list is empty.
        for (QWidget *w : holder->findChildren<QWidget *>(name))
            if (!w->isHidden() && w->parentWidget() && !w->parentWidget()->isHidden())
                mates << w;
        // The index is capped at the last match: with index 2 and two controls left, min(2, 1)
        // picks index 1. With no match at all, focus goes to the fallback if there is one.
        if (!mates.isEmpty())
            mates.at(std::min(index, int(mates.size()) - 1))->setFocus(Qt::OtherFocusReason);
        else if (fallback)
            fallback->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

void PrivacyPage::setRetryDelayForTests(std::chrono::milliseconds delay)
{
    retryDelay() = delay;
}

// With a null status m_client is null too, which load() turns into a "not running" failure.
// build() has to come before the first sync(), which uses the widgets it makes; that sync puts up
// the loading page, as m_settings is still empty.
PrivacyPage::PrivacyPage(StatusController *status, QWidget *parent)
    : QWidget(parent), m_status(status), m_client(status ? status->client() : nullptr),
      m_runner(new cards::ActionRunner(this, status))
{
    setObjectName(QStringLiteral("privacyPage"));
    build();
    connect(m_runner, &cards::ActionRunner::changed, this, [this] { sync(); });
    sync();
}

PrivacyPage::~PrivacyPage() = default;

bool PrivacyPage::busy() const
{
    return m_runner->busy();
}

bool PrivacyPage::loadingShown() const
{
    return m_stack->currentWidget() == m_loading;
}

QString PrivacyPage::loadingText() const
{
    // The text counts as shown unless the label itself is hidden, which sync() does while there is
    // no load error. Being off screen because a parent is not shown does not empty the result.
    return m_loadingText->isVisible() || !m_loadingText->isHidden() ? m_loadingText->text() : QString();
}

void PrivacyPage::build()
{
    m_stack = new QStackedLayout(this);

    m_loading = new QWidget;
    auto *loadColumn = new QVBoxLayout(m_loading);
    loadColumn->setContentsMargins(40, 40, 40, 80);
    loadColumn->addStretch(1);
    loadColumn->addWidget(new cards::Spinner(32, 3), 0, Qt::AlignHCenter);
    loadColumn->addSpacing(14);
    m_loadingText = new Text(QString(), 13.5, 400, Ink::Muted);
    m_loadingText->setObjectName(QStringLiteral("privacyLoadError"));
    m_loadingText->setAlignment(Qt::AlignHCenter);
    loadColumn->addWidget(m_loadingText);
    loadColumn->addStretch(1);
    // This is page 0 of the stack. The scroll area is added second and becomes page 1, the number
    // sync() switches to, so the order of the two addWidget calls matters.
    m_stack->addWidget(m_loading);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(24, 0, 24, 24);
    page->setSpacing(0);
    scroll->setWidget(m_content);
    m_stack->addWidget(scroll);

    // Header.
    auto *header = new QHBoxLayout;
    auto *line = new Text(QStringLiteral("Stop scams, and control who can see and use this computer"), 14, 400, Ink::Muted);
    header->addWidget(line, 1);
    // Calls load() directly and not through act(), so a refresh does not go through the runner. A
    // second press can therefore start another load while one is still in flight, which the run
    // numbers in load() allow for.
    m_checkAgain = new ActionButton(QStringLiteral("Check again"), QStringLiteral("refresh"), ActionButton::Style::Text,
                                    [this] { runInBackground(load(), QStringLiteral("privacy")); });
    m_checkAgain->setObjectName(QStringLiteral("checkAgain"));
    header->addWidget(m_checkAgain);
    page->addLayout(header);
    page->addSpacing(8);

    m_scam = new ScamShieldCard(m_client);
    page->addWidget(new EntranceFade(m_scam, 0));
    page->addSpacing(16);

    // Browser extensions.
    {
        QVBoxLayout *rows = nullptr;
        QWidget *body = column(rows);
        FeatureCardOptions o;
        o.icon = QStringLiteral("extension");
        o.title = QStringLiteral("Browser extensions");
        o.description = QStringLiteral("Extensions can read the pages you visit, your passwords and cookies. Vantel checks "
                                       "every extension in Chrome, Edge and Brave and shows what each one can do.");
        o.body = body;
        o.status = QString();
        m_extensionCard = new FeatureCard(o);
        m_extensionCard->setObjectName(QStringLiteral("extensionsCard"));
        m_extensionRows = rows;
    }
    // Remote access.
    {
        QVBoxLayout *rows = nullptr;
        QWidget *body = column(rows);
        // The initial "on" is only a starting state, and no handler is attached yet. fillRemote()
        // sets the real value and the handler in the same sync() that first brings up the content
        // page; fillCamera() does the same for the alerts switch below.
        m_alarm = new VantelSwitch(true);
        m_alarm->setAccessibleName(QStringLiteral("Remote access alarm"));
        FeatureCardOptions o;
        o.icon = QStringLiteral("connected_tv");
        o.title = QStringLiteral("Remote access alarm");
        o.description = QStringLiteral(
            "Scammers posing as your bank, a courier or tech support ask you to install AnyDesk, TeamViewer or a "
            "similar app, then take over your Mac. Vantel warns you the moment such an app starts or someone "
            "connects, and lets you end it.");
        o.trailing = m_alarm;
        o.body = body;
        o.status = QString();
        m_remote = new FeatureCard(o);
        m_remote->setObjectName(QStringLiteral("remoteCard"));
        m_remoteRows = rows;
    }
    // Camera and microphone.
    {
        QVBoxLayout *rows = nullptr;
        QWidget *body = column(rows);
        m_cameraAlerts = new VantelSwitch(true);
        m_cameraAlerts->setAccessibleName(QStringLiteral("Camera and microphone alerts"));
        FeatureCardOptions o;
        o.icon = QStringLiteral("videocam");
        o.title = QStringLiteral("Camera and microphone");
        o.description = QStringLiteral("See which apps used your camera and microphone, and when. Vantel tells you the "
                                       "moment an app switches either one on.");
        o.trailing = m_cameraAlerts;
        o.body = body;
        o.status = QString();
        m_camera = new FeatureCard(o);
        m_camera->setObjectName(QStringLiteral("cameraCard"));
        m_cameraRows = rows;
    }
    m_leaks = new DataLeakCard(m_client);
    page->addWidget(new FeatureGrid({m_extensionCard, m_remote, m_camera, m_leaks}));

    m_shredder = new ShredderCard(m_client);
    page->addWidget(m_shredder);
    page->addSpacing(16);
    m_trust = new TrustCard(m_client);
    page->addWidget(m_trust);
    page->addStretch(1);
}

// m_loadError is set only by a load that has failed, so showing the page again while the very
// first load is still pending does not start a second one.
void PrivacyPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first time, and again while nothing has loaded (a retry skipped while the page was hidden).
    if (!m_started || (!m_settings && m_loadError)) {
        m_started = true;
        runInBackground(load(), QStringLiteral("privacy"));
    }
}

// Takes all four answers or none: one failed request leaves the stored set as it was. The page can
// be destroyed during the awaits, so answers are gathered in locals and members are touched again
// only after self has been checked.
QCoro::Task<> PrivacyPage::load()
{
    // Set here as well as in showEvent(), so a load() called before the page is first shown keeps
    // that first show from starting another.
    m_started = true;
    QPointer<PrivacyPage> self(this);
    QPointer<EngineClient> client = m_client;
    // Each run takes the next number, so after its awaits it can tell whether another load has
    // begun since.
    const quint64 number = ++m_loads;
    std::optional<EngineException> failure;
    QJsonObject settings;
    QList<RemoteTool> tools;
    QList<DeviceUse> uses;
    QList<BrowserExtension> extensions;
    if (!client) {
        failure = EngineException(engine_messages::notRunning, std::nullopt, true);
    } else {
        // The four requests go out together; each is awaited so none is left running unheard.
        auto settingsTask = client->settings();
        auto toolsTask = client->remoteTools();
        auto usesTask = client->deviceUse();
        auto extensionsTask = client->browserExtensions();
        try {
            settings = co_await std::move(settingsTask);
        } catch (const EngineException &e) {
            failure = e;
        }
        try {
            tools = co_await std::move(toolsTask);
        } catch (const EngineException &e) {
            // The first failure in await order is the one kept for the user. If the tools and
            // extensions requests both fail, the message shown is the one about the tools.
            if (!failure)
                failure = e;
        }
        try {
            uses = co_await std::move(usesTask);
        } catch (const EngineException &e) {
            if (!failure)
                failure = e;
        }
        try {
            extensions = co_await std::move(extensionsTask);
        } catch (const EngineException &e) {
            if (!failure)
                failure = e;
        }
    }
    if (!self)
        co_return;
    if (!failure) {
        // Suppose loads 1 and 2 overlap before anything is stored. If 2 answers first, it fills
        // m_settings, and 1 is then dropped because 1 < 2. If 1 answers first, m_settings is still
        // empty, so its answer is used, and 2 replaces it later because 2 < 2 is false.
        if (number < m_loads && m_settings)
            co_return; // a later load already answered
        m_settings = settings;
        m_tools = tools;
        m_uses = uses;
        m_extensions = extensions;
        m_loadError.reset();
        sync();
        co_return;
    }
    if (!m_settings) {
        m_loadError = failure->message();
        sync();
        // Each failed first load schedules one more try, so the retries go on until one succeeds
        // or the page is hidden when the timer fires. In that case showEvent() picks the chain up
        // again. Passing this as the timer's context drops the call if the page is destroyed
        // first.
        QTimer::singleShot(retryDelay(), this, [this] {
            if (isVisible() && !m_settings)
                runInBackground(load(), QStringLiteral("privacy"));
        });
    } else {
        // With an earlier set in hand the cards keep showing it, and the failure is only a passing
        // message with no retry. sync() is not called on this path, so updated() is emitted here.
        cards::ToastTarget(this).error(failure->message());
        emit updated();
    }
}

// Common path for what the user starts on this page's own cards: the runner gets the action, the
// text to show when it is done, and load() as the reload. The reload holds the page through a
// QPointer, so it does nothing if the page has gone by the time it is called.
void PrivacyPage::act(std::function<QCoro::Task<>()> action, QString message)
{
    cards::ActionOptions how;
    how.doneText = std::move(message);
    how.reload = [self = QPointer<PrivacyPage>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    how.refreshStatus = true;
    m_runner->start(std::move(action), how);
}

// Sends an object holding just the one changed key. Nothing is written to m_settings here; the new
// value reaches the page through a later load().
void PrivacyPage::setting(const QString &key, bool value, const QString &message)
{
    QPointer<EngineClient> client = m_client;
    // The coroutine reads client and changes from the closure after its first await, so the
    // function object handed to act() has to stay alive until the task ends. The same goes for the
    // other actions passed to act().
    act(
        [client, changes = QJsonObject{{key, value}}]() -> QCoro::Task<> {
            co_await cards::needClient(client);
            co_await client->saveSettings(changes);
        },
        message);
}

// Falls back to on: before settings have loaded, when the key is missing, and when its value is
// not a boolean. A stored number 0 or text "false" therefore reads as on; only a real false reads
// as off.
bool PrivacyPage::settingOn(const QString &key) const
{
    if (!m_settings)
        return true;
    const QJsonValue value = m_settings->value(key);
    return value.isBool() ? value.toBool() : true;
}

void PrivacyPage::fillRemote()
{
    const bool alarm = settingOn(QStringLiteral("remote_access_alarm"));
    const privacy::Status status = privacy::remoteStatus(m_tools, alarm);
    m_remote->setStatus(status.text);
    m_remote->setDotColor(cards::inkColor(this, privacy::inkOf(status.role)));
    bool session = false;
    // One tool in session is enough to give the whole card the danger accent. Tools that are
    // merely running leave the accent off.
    for (const RemoteTool &tool : m_tools)
        session = session || tool.inSession();
    m_remote->setAccent(session ? std::optional<QColor>(cards::inkColor(this, Ink::Danger)) : std::nullopt);
    m_alarm->setValue(alarm);
    // While an action runs the switch gets an empty handler, so it cannot start a second settings
    // write. The runner's changed signal leads back here through sync(), which puts the real
    // handler back once busy() is false.
    m_alarm->setOnChanged(busy() ? std::function<void(bool)>() : [this](bool on) {
        setting(QStringLiteral("remote_access_alarm"), on,
                on ? QStringLiteral("Remote access alarm on.") : QStringLiteral("Remote access alarm off."));
    });

    const FocusKeeper keep(m_remoteRows);
    privacy::clearLayout(m_remoteRows);
    for (const RemoteTool &tool : m_tools) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new cards::Glyph(tool.inSession() ? QStringLiteral("cast_connected") : QStringLiteral("desktop_mac"),
                                        22, tool.inSession() ? Ink::Danger : Ink::Muted));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new Text(QString(), 14, 600);
        name->setOneLine();
        name->setTextAndTip(tool.name());
        name->setObjectName(QStringLiteral("toolName"));
        auto *detail = new Text(privacy::remoteDetail(tool), 12.5, 400, Ink::Muted);
        detail->setObjectName(QStringLiteral("toolDetail"));
        texts->addWidget(name);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        // The pid and message are copied into the handler because tool refers to an element of
        // m_tools, which the next successful load replaces.
        const qint64 pid = tool.pid();
        const QString message = tool.name() + QStringLiteral(" ended.");
        auto *end = new ActionButton(tool.inSession() ? QStringLiteral("End session") : QStringLiteral("Close"), QString(),
                                     ActionButton::Style::Filled, [this, pid, message] {
                                         QPointer<EngineClient> client = m_client;
                                         act(
                                             [client, pid]() -> QCoro::Task<> {
                                                 co_await cards::needClient(client);
                                                 co_await client->endRemoteTool(pid);
                                             },
                                             message);
                                     });
        end->setObjectName(QStringLiteral("endTool"));
        end->setInk(Ink::Danger);
        end->setEnabled(!busy());
        row->addWidget(end);
        m_remoteRows->addLayout(row);
        m_remoteRows->addSpacing(8);
    }
    // Only the box of rows is hidden when there are no tools; the card and its alarm switch stay.
    // This comes before restore(), which skips controls in a hidden box and so moves focus to the
    // switch when the last tool has gone.
    m_remoteRows->parentWidget()->setVisible(!m_tools.isEmpty());
    keep.restore(m_alarm);
}

// Needs no FocusKeeper, unlike the other two fill methods, because its rows hold just icons and
// text. The switch sits outside the rows and is not rebuilt.
void PrivacyPage::fillCamera()
{
    const bool alerts = settingOn(QStringLiteral("camera_mic_alerts"));
    const privacy::Status status = privacy::cameraStatus(m_uses, alerts);
    m_camera->setStatus(status.text);
    m_camera->setDotColor(cards::inkColor(this, privacy::inkOf(status.role)));
    // Looks through the whole list, not just the six entries listed below, so a use in seventh
    // place that is still active turns the accent on as well.
    bool active = false;
    for (const DeviceUse &use : m_uses)
        active = active || privacy::activeUse(use);
    m_camera->setAccent(active ? std::optional<QColor>(cards::inkColor(this, Ink::Danger)) : std::nullopt);
    m_cameraAlerts->setValue(alerts);
    m_cameraAlerts->setOnChanged(busy() ? std::function<void(bool)>() : [this](bool on) {
        setting(QStringLiteral("camera_mic_alerts"), on,
                on ? QStringLiteral("Camera and microphone alerts on.") : QStringLiteral("Camera and microphone alerts off."));
    });

    privacy::clearLayout(m_cameraRows);
    if (m_uses.isEmpty()) {
        auto *none = new Text(QStringLiteral("No app has used the camera or microphone yet."), 13, 400, Ink::Muted);
        none->setObjectName(QStringLiteral("noUses"));
        m_cameraRows->addWidget(none);
        return;
    }
    // Read once before the loop, so the times in all rows are worded against the same moment.
    const QDateTime at = screenNow();
    for (int i = 0; i < m_uses.size() && i < 6; ++i) {
        const DeviceUse &use = m_uses.at(i);
        const bool on = privacy::activeUse(use);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new cards::Glyph(use.device() == QLatin1String("camera") ? QStringLiteral("videocam")
                                                                                : QStringLiteral("mic"),
                                        20, on ? Ink::Danger : Ink::Muted));
        auto *app = new Text(QString(), 14, 600);
        app->setOneLine();
        app->setTextAndTip(use.app());
        app->setObjectName(QStringLiteral("useApp"));
        row->addWidget(app, 1);
        // An active use shows that it is going on now instead of its start time; whenText() is
        // called only for uses that are not active.
        Text *when = on ? new Text(QStringLiteral("Using it now"), 12.5, 600, Ink::Danger)
                        : new Text(privacy::whenText(use.started(), at), 12, 400, Ink::Muted);
        when->setObjectName(QStringLiteral("useWhen"));
        row->addWidget(when);
        m_cameraRows->addLayout(row);
        m_cameraRows->addSpacing(10);
    }
}

void PrivacyPage::fillExtensions()
{
    const privacy::Status status = privacy::extensionsStatus(m_extensions);
    m_extensionCard->setStatus(status.text);
    m_extensionCard->setDotColor(cards::inkColor(this, privacy::inkOf(status.role)));
    const privacy::ExtensionCounts counts = privacy::extensionCounts(m_extensions);
    m_extensionCard->setAccent(counts.risky > 0 ? std::optional<QColor>(cards::inkColor(this, Ink::Danger))
                                                : std::nullopt);

    // Created after the card's status is set but before clearLayout(), because the focused
    // button's position can only be read while the old rows are in place.
    const FocusKeeper keep(m_extensionRows);
    privacy::clearLayout(m_extensionRows);
    m_extensionRows->parentWidget()->setVisible(!m_extensions.isEmpty());
    if (m_extensions.isEmpty())
        return;
    auto *pills = new QWidget;
    auto *flow = new cards::FlowLayout(pills, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new cards::Chip(QString::number(counts.total) + QStringLiteral(" installed"), Ink::Muted));
    // A count of zero is good news and takes the success colour. One or more turns this pill to a
    // warning and the next one, for extensions from outside the store, to danger.
    flow->addWidget(new cards::Chip(QString::number(counts.fullAccess) + QStringLiteral(" with full access"),
                                    counts.fullAccess == 0 ? Ink::Success : Ink::Warning));
    flow->addWidget(new cards::Chip(QString::number(counts.outside) + QStringLiteral(" from outside the store"),
                                    counts.outside == 0 ? Ink::Success : Ink::Danger));
    // The chips can be found this way because adding them to the layout made them children of
    // pills.
    for (auto *chip : pills->findChildren<cards::Chip *>())
        chip->setObjectName(QStringLiteral("extensionPill"));
    m_extensionRows->addWidget(pills);
    m_extensionRows->addSpacing(14);
    // Collapsed, the list stops at five: with 7 extensions min(5, 7) gives 5 rows and a "Show all
    // 7" button below, while with 4 it gives 4 rows and no button. The pills above still count the
    // full list.
    const int shown = m_showAll ? int(m_extensions.size()) : std::min(5, int(m_extensions.size()));
    for (int i = 0; i < shown; ++i) {
        const BrowserExtension &e = m_extensions.at(i);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Only the exact texts "high" and "medium" are singled out; any other risk value gets the
        // success colour.
        const Ink risk = e.risk() == QLatin1String("high")     ? Ink::Danger
                         : e.risk() == QLatin1String("medium") ? Ink::Warning
                                                               : Ink::Success;
        row->addWidget(new Dot(risk, 8), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new Text(QString(), 14, 600);
        name->setOneLine();
        name->setTextAndTip(e.name());
        name->setObjectName(QStringLiteral("extensionName"));
        auto *detail = new Text(privacy::extensionDetail(e), 12.5, 400, Ink::Muted);
        detail->setMaxLines(2);
        detail->setObjectName(QStringLiteral("extensionDetail"));
        texts->addWidget(name);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        // Copied for the same reason as the pid in fillRemote(): the button can be pressed long
        // after e has stopped being a valid reference.
        const QString browser = e.browser();
        const QString id = e.id();
        auto *review = new ActionButton(QStringLiteral("Review"), QString(), ActionButton::Style::Text, [this, browser, id] {
            QPointer<EngineClient> client = m_client;
            act(
                [client, browser, id]() -> QCoro::Task<> {
                    co_await cards::needClient(client);
                    co_await client->openExtension(browser, id);
                },
                QStringLiteral("Opened in ") + browser + QStringLiteral(". Remove it there if you don't use it."));
        });
        review->setObjectName(QStringLiteral("reviewExtension"));
        row->addWidget(review, 0, Qt::AlignTop);
        m_extensionRows->addLayout(row);
        m_extensionRows->addSpacing(10);
    }
    if (m_extensions.size() > 5) {
        auto *more = new ActionButton(m_showAll ? QStringLiteral("Show fewer")
                                                : QStringLiteral("Show all ") + QString::number(m_extensions.size()),
                                      m_showAll ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                      ActionButton::Style::Text, [this] {
                                          // Redraws from the lists already held, without asking
                                          // the engine. The choice is a member of the page, so it
                                          // lasts through later loads and rebuilds.
                                          m_showAll = !m_showAll;
                                          sync();
                                      });
        more->setObjectName(QStringLiteral("showAllExtensions"));
        m_extensionRows->addWidget(more, 0, Qt::AlignLeft);
    }
    keep.restore(m_extensionCard);
}

// The one place where stored state becomes visible. It runs after a successful load, after a
// failed one with nothing stored, on every change of the runner and when the extension list is
// expanded or collapsed, so it has to give the same result however often it is called.
void PrivacyPage::sync()
{
    if (!m_settings) {
        m_stack->setCurrentWidget(m_loading);
        // The spinner page serves both waiting and failure; the error line is what tells them
        // apart. load() does not clear m_loadError when it starts, so the line stays up during a
        // retry until a load succeeds.
        m_loadingText->setVisible(m_loadError.has_value());
        m_loadingText->setText(m_loadError ? *m_loadError + QStringLiteral(" Trying again…") : QString());
        emit updated();
        return;
    }
    // The number is used because the stack's second page is the scroll area, which is not kept as
    // a member; m_content is the widget inside it and not a page of the stack.
    m_stack->setCurrentIndex(1);
    m_checkAgain->setEnabled(!busy());
    fillRemote();
    fillCamera();
    fillExtensions();
    emit updated();
}

} // namespace vantel
