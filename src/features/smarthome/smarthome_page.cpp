/*
 * Loads the Wi-Fi report, the known networks, the settings and one network's devices from the
 * engine and shows them as a picker, a monitor card and an analyzer. load() fills the page's
 * fields, and the user's actions are coroutines that go through one ActionRunner and change some
 * of them. sync() redraws from those fields; it runs after such changes and on the runner's
 * changed signal. m_choice counts the user's network choices, so that a late answer for an earlier
 * choice is not shown. The page can be deleted while a coroutine waits, so the coroutines hold it
 * in a QPointer and test that before they touch it again.
 */
#include "features/smarthome/smarthome_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "core/platform/open_links.h"
#include "features/smarthome/network_picker.h"
#include "features/smarthome/wifi_analyzer.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/page/fill_panel.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/permissions_panel.h"
#include "kit/widgets/vantel_switch.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vantel::smarthome {

using cards::ActionButton;
using cards::ActionOptions;
using cards::ActionRunner;
using cards::Ink;
using cards::Text;

namespace {

// Handed to runInBackground() with each routine the page starts.
const QString kPlace = QStringLiteral("smart home");
const QString kMonitorText =
    QStringLiteral("We check your home network for vulnerabilities and keep an eye on the "
                   "devices in it. You hear about every new device that joins.");

// Reads strings and numbers alike as text, so a port stored as the number 23 gives "23". A missing
// key or a null gives an empty string.
QString text(const QJsonObject &map, const char *key)
{
    return map.value(QLatin1String(key)).toVariant().toString();
}

// A missing key or a value that is not a boolean counts as false.
bool flag(const QJsonObject &map, const char *key)
{
    return map.value(QLatin1String(key)).toBool(false);
}

QString iconOfKind(const QString &kind)
{
    // Maps the engine's device kinds to icon names. The table is built once, at the first call,
    // and a kind it does not hold, also an empty one, falls back to the general device icon.
    static const QHash<QString, QString> icons{{QStringLiteral("router"), QStringLiteral("router")},
                                               {QStringLiteral("phone"), QStringLiteral("smartphone")},
                                               {QStringLiteral("tv"), QStringLiteral("tv")},
                                               {QStringLiteral("camera"), QStringLiteral("videocam")},
                                               {QStringLiteral("printer"), QStringLiteral("print")},
                                               {QStringLiteral("smart device"), QStringLiteral("lightbulb")},
                                               {QStringLiteral("computer"), QStringLiteral("laptop")}};
    return icons.value(kind, QStringLiteral("devices_other"));
}

// The 34 px tile of a device row: the warning colour when the device has issues, else the brand colour.
class DeviceTile : public QWidget
{
public:
    DeviceTile(const QString &icon, bool risky) : m_icon(icon), m_risky(risky) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ShieldColors &c = ShieldColors::of(this);
        p.setPen(Qt::NoPen);
        // The fill is a faint shade and the icon is drawn over it at full strength. A risky device
        // uses the warning colour for both; otherwise the brand colour fills and the accent colour
        // draws.
        p.setBrush(kit::faded(m_risky ? c.warning : c.brand, 0.14));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setFont(AppTheme::iconFont(18));
        p.setPen(m_risky ? c.warning : c.accent);
        p.drawText(rect(), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
    }

private:
    QString m_icon;
    bool m_risky;
};

// The number of a fix step in a 20 px circle.
class StepNumber : public QWidget
{
public:
    explicit StepNumber(int number) : m_number(number) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ShieldColors &c = ShieldColors::of(this);
        QColor fill = c.brand;
        // 36 of 255 is about 14 %, close to the fill of DeviceTile.
        fill.setAlpha(36);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        p.setFont(AppTheme::body(11, 700));
        p.setPen(c.accent);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// The small chips of the page ("NEW", "2 new"): extra-bold 10.5 px on the ink at 15 %.
cards::Chip *chip(const QString &text, Ink ink)
{
    cards::ChipLook look;
    look.textSize = 10.5;
    look.weight = 800;
    look.padX = 8;
    look.padY = 3;
    look.fill = 0.15;
    return new cards::Chip(text, ink, {}, look);
}

// The layout is made without a parent, so the caller has to add it to another layout, which then
// owns it.
QHBoxLayout *row(int spacing)
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

} // namespace

// Builds two alternatives in one column, a loading view and the scrolled content, of which sync()
// shows one at a time. The content is built empty here and filled after the first successful
// load().
SmartHomePage::SmartHomePage(StatusController *status, QWidget *parent)
    : QWidget(parent), m_status(status), m_runner(new ActionRunner(this))
{
    setObjectName(QStringLiteral("smartHomePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("smartHomeLoading"));
    auto *centre = new QVBoxLayout(m_loading);
    centre->setContentsMargins(40, 0, 40, 0);
    centre->setSpacing(14);
    centre->addStretch(1);
    m_spinner = new cards::Spinner(32, 3);
    centre->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_loadingText = new Text(QString(), 14, 400, Ink::Muted);
    m_loadingText->setObjectName(QStringLiteral("smartHomeLoadError"));
    m_loadingText->setAlignment(Qt::AlignHCenter);
    centre->addWidget(m_loadingText);
    centre->addStretch(1);
    outer->addWidget(m_loading);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 6, 24, 88);
    m_column->setSpacing(14);
    auto *intro = new Text(
        QStringLiteral("The security of your smart devices starts with the security of your home Wi-Fi."), 14,
        400, Ink::Muted);
    m_column->addWidget(intro);
    auto *heading = new Text(QStringLiteral("Your network"), 16, 650);
    heading->setFont(AppTheme::brand(16, 650));
    m_column->addWidget(heading);
    m_picker = new NetworkPicker;
    m_column->addWidget(m_picker);
    // The holder keeps the card's place between the picker and the analyzer, because
    // buildMonitorCard() deletes the card and adds another one many times over the page's life.
    auto *holder = new QWidget;
    m_cardHolder = new QVBoxLayout(holder);
    m_cardHolder->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(holder);
    // The analyzer's rescan goes through rescanWifi(), so its busy state comes back to it from
    // sync() by rescanningWifi().
    m_analyzer = new WifiAnalyzer(engine(), [this] { runInBackground(rescanWifi(), kPlace); });
    m_column->addWidget(m_analyzer);
    m_column->addStretch(1);
    m_scroll->setWidget(content);

    // The busy states are read from the runner inside sync(), so a start or an end it signals has
    // to redraw the page.
    connect(m_runner, &ActionRunner::changed, this, [this] { sync(); });
    // Brings up the loading view before load() is started.
    sync();
    runInBackground(load(), kPlace);
}

SmartHomePage::~SmartHomePage() = default;

// The values are read when a timer is started, so a timer that is already running keeps its old
// delay.
void SmartHomePage::setIntervals(int retryMs, int pollMs)
{
    m_retryMs = retryMs;
    m_pollMs = pollMs;
}

EngineClient *SmartHomePage::engine() const
{
    // Null without a status controller; the routines that need the engine return early in that
    // case.
    return m_status ? m_status->client() : nullptr;
}

bool SmartHomePage::scanning() const
{
    // "scan" is the key that scan() passes to runAction(); the two strings must stay the same.
    // This covers a scan started by this page, while one the engine reports itself is seen in the
    // "scanning" flag of m_devices.
    return m_runner->busy(QStringLiteral("scan"));
}

bool SmartHomePage::rescanningWifi() const
{
    return m_runner->busy(QStringLiteral("wifi"));
}

std::optional<QJsonObject> SmartHomePage::selectedNet() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const QJsonObject &network : m_networks) {
        if (text(network, "id") == *m_selectedId)
            return network;
    }
    // None is also the answer when the chosen id is not in the list, for example after the network
    // has been forgotten.
    return std::nullopt;
}

bool SmartHomePage::onSelected() const
{
    // True when the selected network is the one this computer is connected to; an unknown id on
    // either side gives false.
    return m_selectedId && m_currentId && *m_selectedId == *m_currentId;
}

std::optional<QJsonObject> SmartHomePage::result() const
{
    // No result can mean that no device answer is there yet or that the answer holds a null or
    // missing "result". Callers treat both alike.
    if (!m_devices)
        return std::nullopt;
    const QJsonValue value = m_devices->value(QStringLiteral("result"));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

QString SmartHomePage::networkName(const QJsonObject &network) const
{
    return text(network, "name");
}

// ---- Routines ----

QCoro::Task<> SmartHomePage::load()
{
    // The page and the engine client can both go away during a wait; the QPointers then turn null,
    // where plain pointers would dangle.
    QPointer<SmartHomePage> self(this);
    QPointer<EngineClient> client = engine();
    if (!client)
        co_return;
    // Remembers the count of choices at the start, to tell at the end whether select() ran
    // meanwhile.
    const quint64 choice = m_choice;
    try {
        // QCoro tasks start when they are created, so making the three calls before the first
        // co_await lets them run side by side instead of one after the other.
        auto wifiTask = client->homeWifi();
        auto networksTask = client->homeNetworks();
        auto settingsTask = client->settings();
        QJsonObject wifi = co_await std::move(wifiTask);
        QJsonObject networks = co_await std::move(networksTask);
        QJsonObject settings = co_await std::move(settingsTask);
        if (!self || !client)
            co_return;
        const QJsonValue current = networks.value(QStringLiteral("current"));
        std::optional<QString> currentId;
        // A null or missing "current" stays an empty optional and not an empty string, so that
        // onSelected() cannot match it.
        if (!current.isUndefined() && !current.isNull())
            currentId = current.toVariant().toString();
        // A selection made earlier survives a reload; without one the page follows the current
        // network.
        const std::optional<QString> looked = m_selectedId ? m_selectedId : currentId;
        std::optional<QString> argument;
        // The id is passed only when it is not the current network's. With "a" current, a selected
        // "b" asks for "b", while a selected "a" asks without an id.
        if (looked && !(currentId && *looked == *currentId))
            argument = looked;
        QCoro::Task<QJsonObject> devicesTask = client->homeDevices(argument);
        QJsonObject devices = co_await std::move(devicesTask);
        // The client is not used any more from here on, so only the page is tested.
        if (!self)
            co_return;
        m_wifi = std::move(wifi);
        m_networks = mapsIn(networks.value(QStringLiteral("networks")));
        // An object under "wifi_name" makes sync() show the location permission panel; any other
        // value hides it.
        m_needsLocation = networks.value(QStringLiteral("wifi_name")).isObject();
        m_currentId = currentId;
        // A network the user chose meanwhile wins: its own answer is on the way, this one is dropped.
        if (choice == m_choice) {
            m_selectedId = looked;
            m_devices = devices;
        }
        // Anything but an explicit false counts as on, so a missing setting gives true.
        m_homeMonitor = settings.value(QStringLiteral("home_monitor")) != QJsonValue(false);
        m_loadError.reset();
        const QJsonValue got = devices.value(QStringLiteral("result"));
        // Without a result while the engine still scans, the page loads again after m_pollMs. Each
        // load decides anew, so the polling ends once a result is there or the scan is over. The
        // timer has the page as its context and dies with it.
        if ((got.isUndefined() || got.isNull()) && devices.value(QStringLiteral("scanning")).toBool(false)) {
            QTimer::singleShot(m_pollMs, this, [this] { runInBackground(load(), kPlace); });
        }
        sync();
        // loaded() is emitted after a failed attempt too, so it means that an attempt has ended
        // and not that data is there.
        emit loaded();
    } catch (const EngineException &e) {
        if (!self)
            co_return;
        m_loadError = e.message();
        // The retry asks again whether data is missing, since another load may have succeeded
        // during the delay. Once m_wifi is set, a failed reload is not repeated and the content
        // stays on screen.
        QTimer::singleShot(m_retryMs, this, [this] {
            if (!m_wifi)
                runInBackground(load(), kPlace);
        });
        sync();
        emit loaded();
    }
}

// Runs one action through the runner. The action and its task are named before they are awaited: g++ 12 may
// destroy a temporary of a co_await expression twice.
QCoro::Task<> SmartHomePage::runAction(ActionRunner::ActionWithOutcome action, QString key, QString doneText)
{
    // Shared by the page's actions. The key is what scanning() and rescanningWifi() ask the runner
    // about, and an empty doneText is left for actions that set their own text or have none.
    ActionOptions options;
    options.key = std::move(key);
    options.exclusive = false;
    options.doneText = std::move(doneText);
    QCoro::Task<bool> task = m_runner->runWithOutcome(std::move(action), std::move(options));
    co_await std::move(task);
}

// Switches the page to the network at once and fetches its devices afterwards.
QCoro::Task<> SmartHomePage::select(QString id)
{
    QPointer<SmartHomePage> self(this);
    QPointer<EngineClient> client = engine();
    // Raising the counter makes a load() or scan() already under way drop its devices when it
    // ends.
    const quint64 choice = ++m_choice;
    m_selectedId = id;
    // The old devices belong to another network, so they are cleared before the redraw and the
    // card does not show them under the new name.
    m_devices.reset();
    sync();
    if (!client)
        co_return;
    ActionRunner::ActionWithOutcome action = [self, client, id,
                                              choice]() -> QCoro::Task<ActionRunner::Outcome> {
        std::optional<QString> argument;
        // Follows the rule of load(): the current network is asked for without an id.
        if (!(self && self->m_currentId && *self->m_currentId == id))
            argument = id;
        try {
            QCoro::Task<QJsonObject> call = client->homeDevices(argument);
            QJsonObject devices = co_await std::move(call);
            // Only the answer for the network still chosen is kept.
            if (self && choice == self->m_choice && self->m_selectedId == id) {
                self->m_devices = std::move(devices);
                self->sync();
            }
        } catch (const EngineException &) {
            // Only a page still on screen reports the failure.
            if (self)
                throw;
        }
        co_return ActionRunner::Outcome{};
    };
    // The running number gives each choice a key of its own ("select1", "select2"), so a second
    // choice made while the first still waits is not mistaken for the same action.
    QCoro::Task<> task =
        runAction(std::move(action), QStringLiteral("select") + QString::number(++m_selects));
    co_await std::move(task);
}

// Scans the connected network and puts the answer in m_devices. The button and approve() both come
// through here, so the key "scan" marks the page busy in either case.
QCoro::Task<> SmartHomePage::scan()
{
    QPointer<SmartHomePage> self(this);
    QPointer<EngineClient> client = engine();
    if (!client)
        co_return;
    const quint64 choice = m_choice;
    ActionRunner::ActionWithOutcome action = [self, client, choice]() -> QCoro::Task<ActionRunner::Outcome> {
        QCoro::Task<QJsonObject> call = client->homeScan();
        QJsonObject answer = co_await std::move(call);
        // Each missing level reads as an empty object or array, so an answer without a result
        // counts as 0 devices.
        const int found = int(answer.value(QStringLiteral("result"))
                                  .toObject()
                                  .value(QStringLiteral("devices"))
                                  .toArray()
                                  .size());
        // A scan that ends after the user chose another network still reports, but shows nothing there.
        if (self && choice == self->m_choice)
            self->m_devices = std::move(answer);
        // The text is set on the outcome and not passed to runAction(), because the count is known
        // only after the scan.
        ActionRunner::Outcome outcome;
        outcome.doneText = QStringLiteral("Found ") + QString::number(found) +
                           QStringLiteral(" devices on your home network.");
        co_return outcome;
    };
    QCoro::Task<> task = runAction(std::move(action), QStringLiteral("scan"));
    co_await std::move(task);
}

// Marks the selected network as the user's own. It then reloads and, depending on whether that
// network is connected, scans it or says that the check comes later.
QCoro::Task<> SmartHomePage::approve()
{
    QPointer<SmartHomePage> self(this);
    QPointer<EngineClient> client = engine();
    if (!client || !m_selectedId)
        co_return;
    // Copied, because the selection can change while the calls below wait.
    const QString id = *m_selectedId;
    const cards::ToastTarget toasts(this);
    ActionRunner::ActionWithOutcome action = [self, client, id,
                                              toasts]() -> QCoro::Task<ActionRunner::Outcome> {
        QCoro::Task<QJsonValue> call = client->approveHomeNetwork(id);
        co_await std::move(call);
        if (!self)
            co_return ActionRunner::Outcome{};
        // The reload must end before the next test: it renews the current id that onSelected()
        // compares and the list that selectedNet() searches.
        QCoro::Task<> reload = self->load();
        co_await std::move(reload);
        if (!self)
            co_return ActionRunner::Outcome{};
        if (self->onSelected()) {
            // The scan shows its own outcome.
            QCoro::Task<> scanning = self->scan();
            co_await std::move(scanning);
            co_return ActionRunner::Outcome{};
        }
        const std::optional<QJsonObject> network = self->selectedNet();
        // The id stands in for the name when the network is no longer in the list.
        const QString name = network ? self->networkName(*network) : id;
        toasts.success(QStringLiteral("Vantel will check its devices next time you connect to it."),
                       name + QStringLiteral(" is marked as your network"));
        co_return ActionRunner::Outcome{};
    };
    QCoro::Task<> task = runAction(std::move(action), QStringLiteral("approve"));
    co_await std::move(task);
}

// Asks first, then has the engine forget the network and reloads the page.
QCoro::Task<> SmartHomePage::forget()
{
    QPointer<SmartHomePage> self(this);
    if (!m_selectedId)
        co_return;
    const QString id = *m_selectedId;
    // The name is taken before anything is sent, because the network may be gone from the list
    // when the closing message is shown.
    const std::optional<QJsonObject> network = selectedNet();
    const QString name = network ? networkName(*network) : id;
    QCoro::Task<bool> asking = cards::ConfirmDialog::ask(
        this, QStringLiteral("Stop watching ") + name + QStringLiteral("?"),
        QStringLiteral(
            "Vantel will stop looking for devices on this network and forget the ones it has seen. You "
            "can turn it back on any time."),
        QStringLiteral("Stop watching"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    // The client is fetched after the dialog, which can stay open for long, so the one used is the
    // one valid now.
    QPointer<EngineClient> client = engine();
    if (!client)
        co_return;
    ActionRunner::ActionWithOutcome action = [self, client, id]() -> QCoro::Task<ActionRunner::Outcome> {
        // Noted before the call, because the reload at the end replaces m_currentId. Without a
        // current id the comparison is false.
        const bool wasCurrent = self && self->m_currentId == id;
        QCoro::Task<QJsonValue> call = client->forgetHomeNetwork(id);
        co_await std::move(call);
        if (wasCurrent) {
            // The answer of this scan is not used here; the load() that follows fetches what is
            // shown.
            QCoro::Task<QJsonObject> rescan = client->homeScan();
            co_await std::move(rescan);
        }
        if (self) {
            QCoro::Task<> reload = self->load();
            co_await std::move(reload);
        }
        co_return ActionRunner::Outcome{};
    };
    QCoro::Task<> task = runAction(std::move(action), QStringLiteral("forget"),
                                   QStringLiteral("Vantel no longer watches ") + name + QStringLiteral("."));
    co_await std::move(task);
}

// Saves the switch's new value in the engine's settings.
QCoro::Task<> SmartHomePage::setMonitor(bool value)
{
    QPointer<SmartHomePage> self(this);
    QPointer<EngineClient> client = engine();
    if (!client)
        co_return;
    ActionRunner::ActionWithOutcome action = [self, client, value]() -> QCoro::Task<ActionRunner::Outcome> {
        QJsonObject change;
        change.insert(QStringLiteral("home_monitor"), value);
        QCoro::Task<QJsonObject> call = client->saveSettings(change);
        co_await std::move(call);
        if (self) {
            // The field changes only after the save has gone through. When the save throws, it
            // keeps the old value, and the next sync() sets the switch back to it.
            self->m_homeMonitor = value;
            self->sync();
        }
        co_return ActionRunner::Outcome{};
    };
    QCoro::Task<> task =
        runAction(std::move(action), QStringLiteral("monitor"),
                  value ? QStringLiteral("Home network monitor on. You will hear about new devices.")
                        : QStringLiteral("Home network monitor off."));
    co_await std::move(task);
}

// Fetches the Wi-Fi report alone and leaves the networks and devices as they are. The monitor card
// follows too, since its signature holds m_wifi and its status line can mention the Wi-Fi.
QCoro::Task<> SmartHomePage::rescanWifi()
{
    QPointer<SmartHomePage> self(this);
    QPointer<EngineClient> client = engine();
    if (!client)
        co_return;
    ActionRunner::ActionWithOutcome action = [self, client]() -> QCoro::Task<ActionRunner::Outcome> {
        try {
            QCoro::Task<QJsonObject> call = client->homeWifi();
            QJsonObject wifi = co_await std::move(call);
            if (self)
                self->m_wifi = std::move(wifi);
        } catch (const EngineException &) {
            // Only a page still on screen reports the failure.
            if (self)
                throw;
        }
        co_return ActionRunner::Outcome{};
    };
    QCoro::Task<> task = runAction(std::move(action), QStringLiteral("wifi"));
    co_await std::move(task);
}

void SmartHomePage::toggleIssue(const QString &key)
{
    // remove() returns true when the key was there, so one call both tests and closes an open
    // issue; otherwise the key is added and the issue opens.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    sync();
}

// ---- Helpers ----

QString SmartHomePage::ago(const std::optional<QDateTime> &time, const QDateTime &now)
{
    // An unknown time gives an empty text instead of a made-up age.
    if (!time)
        return {};
    const qint64 seconds = time->secsTo(now);
    // Each step rounds down: 59 s is "just now", 3599 s is "59 min ago", 7200 s is "2 h ago" and
    // 172800 s is "2 days ago". A time in the future gives a negative number and reads "just now".
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + QStringLiteral(" days ago");
    return QString::number(seconds / 3600) + QStringLiteral(" h ago");
}

bool SmartHomePage::openableSettingsUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

QString SmartHomePage::issueSentence(const QJsonObject &issue)
{
    return text(issue, "service") + QStringLiteral(" is open: ") + text(issue, "why") + QStringLiteral(".");
}

// ---- What shows ----

SmartHomePage::MonitorCard SmartHomePage::cardKindNow() const
{
    // Decides the card from the selected network and its devices. The order matters: no network
    // comes first, then a network marked as home, then the question to the user.
    const std::optional<QJsonObject> network = selectedNet();
    if (!network)
        return MonitorCard::NoNetwork;
    const std::optional<QJsonObject> res = result();
    const bool stored = m_devices && flag(*m_devices, "stored");
    // Only an explicit "approved": false overrules the home mark; a result without that key
    // passes. A home network whose devices are still loading therefore gets the live card and not
    // the question.
    if (flag(*network, "home") && (!res || res->value(QStringLiteral("approved")) != QJsonValue(false)))
        return stored ? MonitorCard::Stored : MonitorCard::Live;
    // From here on the network is not accepted as the user's own. The question is asked when it is
    // the connected one or when there is no result to show.
    if (onSelected() || !res)
        return MonitorCard::Consent;
    return stored ? MonitorCard::Stored : MonitorCard::Live;
}

// Brings the widgets in line with the fields. It can be called at any time and often, because the
// picker and the monitor card rebuild only when their own data has changed.
void SmartHomePage::sync()
{
    // A Wi-Fi report is the sign that a load has succeeded. It is not cleared afterwards, so the
    // loading view does not come back.
    const bool loaded = m_wifi.has_value();
    m_loading->setVisible(!loaded);
    m_scroll->setVisible(loaded);
    m_loadingText->setVisible(m_loadError.has_value());
    m_loadingText->setText(m_loadError ? *m_loadError + QStringLiteral(" Trying again…") : QString());
    if (!loaded) {
        emit changed();
        // Nothing below may run before the first load; setReport(), for one, reads *m_wifi.
        return;
    }
    // The panel is created the first time it is needed, right above the picker, and afterwards
    // only shown or hidden.
    if (m_needsLocation && !m_location) {
        m_location = new PermissionsPanel(engine(), QSet<QString>{QStringLiteral("location")}, true,
                                          [this] { runInBackground(load(), kPlace); });
        m_location->setObjectName(QStringLiteral("smartHomeLocation"));
        m_column->insertWidget(m_column->indexOf(m_picker), m_location);
    }
    if (m_location)
        m_location->setVisible(m_needsLocation);
    const std::optional<QJsonObject> network = selectedNet();
    // Stays empty for a network that is not marked as home, and the picker then disables its
    // "More" button.
    std::function<void()> stop;
    if (network && flag(*network, "home"))
        stop = [this] { runInBackground(forget(), kPlace); };
    m_picker->setData(
        m_networks, m_selectedId, [this](QString id) { runInBackground(select(id), kPlace); }, stop);
    syncMonitorCard();
    m_analyzer->setReport(*m_wifi, rescanningWifi());
    emit changed();
}

// Rebuilds the monitor card only when something it shows has changed. Whatever buildMonitorCard()
// comes to read has to be part of the signature, or the card will keep showing old data.
void SmartHomePage::syncMonitorCard()
{
    const MonitorCard kind = cardKindNow();
    const bool busy = scanning() || (m_devices && flag(*m_devices, "scanning"));
    const std::optional<QJsonObject> res = result();
    QJsonArray expanded;
    QStringList keys(m_expanded.begin(), m_expanded.end());
    // A set has no fixed order; sorted keys keep the same open issues from looking like a change.
    keys.sort();
    for (const QString &key : keys)
        expanded.append(key);
    // "monitorKnown" says whether there is a switch, but the switch's value is left out and set in
    // place below. "scanning" stands next to "busy" because the consent button follows the page's
    // own scan alone. The age is stored as text, so the card is rebuilt when "5 min ago" has
    // become "6 min ago" by the next sync().
    const QJsonObject signature{
        {QStringLiteral("kind"), int(kind)},
        {QStringLiteral("network"), selectedNet().value_or(QJsonObject())},
        {QStringLiteral("devices"), m_devices.value_or(QJsonObject())},
        {QStringLiteral("busy"), busy},
        {QStringLiteral("scanning"), scanning()},
        {QStringLiteral("expanded"), expanded},
        {QStringLiteral("wifi"), m_wifi.value_or(QJsonObject())},
        {QStringLiteral("onSelected"), onSelected()},
        {QStringLiteral("monitorKnown"), m_homeMonitor.has_value()},
        {QStringLiteral("lastScan"), res ? ago(cards::engineTime(text(*res, "scanned_at"))) : QString()},
    };
    if (!m_card || signature != m_cardSignature) {
        m_cardKind = kind;
        m_cardSignature = signature;
        buildMonitorCard();
    }
    if (m_switch && m_homeMonitor)
        m_switch->setValue(*m_homeMonitor);
}

// Replaces the whole card with one for m_cardKind. syncMonitorCard() calls it right after setting
// the kind, so the kind and the fields read here belong together.
void SmartHomePage::buildMonitorCard()
{
    if (m_card) {
        m_cardHolder->removeWidget(m_card);
        // deleteLater() acts only in the event loop, so the old card is hidden to keep it from
        // showing beside the new one. It cannot be deleted directly, because the rebuild may come
        // from a click on one of its own buttons, such as "How to fix".
        m_card->hide();
        m_card->deleteLater();
    }
    // These pointers and lists refer to the old card's contents. They are cleared here and filled
    // again below, and the accessors rely on null or empty for whatever the new card lacks.
    m_card = nullptr;
    m_switch = nullptr;
    m_scanButton = nullptr;
    m_approveButton = nullptr;
    m_lastScan = nullptr;
    m_newChip.clear();
    m_consentHeading.clear();
    m_deviceNames.clear();
    m_issueButtons.clear();
    m_steps.clear();

    const ShieldColors &colours = ShieldColors::of(this);
    FeatureCardOptions options;
    options.icon = QStringLiteral("home");
    options.title = QStringLiteral("Home network monitor");
    options.description = kMonitorText;
    // Until the setting has been read there is no switch, rather than one showing a guessed value.
    if (m_homeMonitor) {
        m_switch = new VantelSwitch(*m_homeMonitor,
                                    [this](bool value) { runInBackground(setMonitor(value), kPlace); });
        m_switch->setObjectName(QStringLiteral("homeMonitorSwitch"));
        m_switch->setAccessibleName(QStringLiteral("Home network monitor"));
        options.trailing = m_switch;
    }
    const std::optional<QJsonObject> network = selectedNet();
    const std::optional<QJsonObject> res = result();
    const QList<QJsonObject> devices =
        res ? mapsIn(res->value(QStringLiteral("devices"))) : QList<QJsonObject>{};
    const bool busy = scanning() || (m_devices && flag(*m_devices, "scanning"));

    switch (m_cardKind) {
    case MonitorCard::NoNetwork:
        options.status = QStringLiteral("This Mac is not connected to a network");
        options.dotColor = colours.muted;
        break;
    case MonitorCard::Consent:
        // The optional holds a value here, because cardKindNow() gives this kind only after it has
        // found the selected network. The same goes for Stored.
        options.body = consentPanel(*network);
        if (onSelected()) {
            options.status = QStringLiteral("Waiting for your answer");
            options.dotColor = colours.accent;
        } else {
            options.status = QStringLiteral("Not connected");
            options.dotColor = colours.muted;
        }
        break;
    case MonitorCard::Stored: {
        options.description = QStringLiteral("Devices seen on ") + networkName(*network) +
                              QStringLiteral(" last time. Connect to it to scan it again.");
        const QString at = res ? text(*res, "scanned_at") : QString();
        // A result without a scan time counts as not scanned, whatever its device list holds.
        if (!res || at.isEmpty())
            options.status = QStringLiteral("Not scanned yet");
        else
            options.status = QString::number(devices.size()) + QStringLiteral(" devices · last seen ") +
                             ago(cards::engineTime(at));
        options.dotColor = colours.muted;
        if (!devices.isEmpty())
            options.body = liveBody(devices);
        break;
    }
    case MonitorCard::Live: {
        // Counts devices and not issues: a router with three open services adds 1 to risky.
        int risky = 0, fresh = 0;
        for (const QJsonObject &device : devices) {
            if (!device.value(QStringLiteral("issues")).toArray().isEmpty())
                ++risky;
            if (flag(device, "new"))
                ++fresh;
        }
        // A missing "safe" counts as safe, but the Wi-Fi has to be connected. The value only picks
        // the words of the status line when no device is risky.
        const bool secure =
            m_wifi && flag(*m_wifi, "connected") && m_wifi->value(QStringLiteral("safe")).toBool(true);
        // The busy wording appears only without a result. During a repeated scan the last result
        // stays in the status line and the button alone shows the activity.
        if (!res) {
            options.status =
                busy ? QStringLiteral("Scanning your home network…") : QStringLiteral("Not scanned yet");
            options.dotColor = colours.muted;
        } else if (risky == 0) {
            options.status = QString::number(devices.size()) + QStringLiteral(" devices · ") +
                             (secure ? QStringLiteral("secure Wi-Fi") : QStringLiteral("check your Wi-Fi"));
            options.dotColor = colours.success;
        } else {
            // One device gives "1 device has a risky service open", three give "3 devices have a
            // risky service open".
            options.status = QString::number(risky) +
                             (risky == 1 ? QStringLiteral(" device has") : QStringLiteral(" devices have")) +
                             QStringLiteral(" a risky service open");
            options.dotColor = colours.warning;
        }
        m_scanButton =
            new ActionButton(QStringLiteral("Scan now"), QStringLiteral("radar"), ActionButton::Style::Filled,
                             [this] { runInBackground(scan(), kPlace); });
        m_scanButton->setObjectName(QStringLiteral("homeScanNow"));
        m_scanButton->setBusy(busy, QStringLiteral("Scanning…"));
        options.actions.append(m_scanButton);
        if (fresh > 0) {
            m_newChip = QString::number(fresh) + QStringLiteral(" new");
            options.actions.append(chip(m_newChip, Ink::Accent));
        }
        if (res && res->contains(QStringLiteral("scanned_at"))) {
            m_lastScan =
                new Text(QStringLiteral("Last scan ") + ago(cards::engineTime(text(*res, "scanned_at"))),
                         12.5, 400, Ink::Muted);
            m_lastScan->setWrap(false);
            m_lastScan->setObjectName(QStringLiteral("homeLastScan"));
            // The holder is at least as tall as the scan button and has a stretch on both sides of
            // the text, which centres the text on the button's height.
            auto *holder = new QWidget;
            auto *box = new QVBoxLayout(holder);
            box->setContentsMargins(0, 0, 0, 0);
            box->addStretch(1);
            box->addWidget(m_lastScan);
            box->addStretch(1);
            holder->setMinimumHeight(m_scanButton->sizeHint().height());
            options.actions.append(holder);
        }
        if (!devices.isEmpty())
            options.body = liveBody(devices);
        break;
    }
    }
    // The card is created last because it takes the finished options, with the switch, actions and
    // body already made.
    m_card = new FeatureCard(options);
    m_card->setObjectName(QStringLiteral("homeMonitorCard"));
    m_cardHolder->addWidget(m_card);
}

// Shared by the live and the stored card. The callers leave it out for an empty list, so the card
// has no empty body.
QWidget *SmartHomePage::liveBody(const QList<QJsonObject> &devices)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QJsonObject &device : devices)
        column->addWidget(deviceRow(device));
    return body;
}

// Asks whether the network is the user's own; "yes" starts approve().
QWidget *SmartHomePage::consentPanel(const QJsonObject &network)
{
    auto *panel = new cards::FillPanel(16, cards::FillPanel::tint(Ink::Brand, 0.08));
    panel->setObjectName(QStringLiteral("homeConsent"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    column->addWidget(new cards::Glyph(QStringLiteral("shield"), 34, Ink::Accent), 0, Qt::AlignLeft);
    m_consentHeading = QStringLiteral("Is ") + networkName(network) + QStringLiteral(" your network?");
    auto *heading = new Text(m_consentHeading, 17, 650);
    heading->setFont(AppTheme::brand(17, 650));
    heading->setObjectName(QStringLiteral("homeConsentHeading"));
    column->addWidget(heading);
    // The two texts match the two ways approve() ends: a connected network is scanned right away,
    // another one the next time it is connected.
    auto *explanation = new Text(
        onSelected() ? QStringLiteral("Vantel will list the devices on it and check them for risky open "
                                      "services. Only say yes for a network you own, like your home Wi-Fi.")
                     : QStringLiteral("Mark it as yours and Vantel will check its devices the next time you "
                                      "connect to it. Only say yes for a network you own."),
        13, 400, Ink::Muted);
    explanation->setLineHeight(1.45);
    column->addWidget(explanation);
    column->addWidget(
        new Text(QStringLiteral("Nothing about these devices leaves this Mac."), 12.5, 600, Ink::Success));
    column->addSpacing(4);
    m_approveButton =
        new ActionButton(QStringLiteral("Yes, it's my network"), QStringLiteral("check"),
                         ActionButton::Style::Filled, [this] { runInBackground(approve(), kPlace); });
    m_approveButton->setObjectName(QStringLiteral("homeApprove"));
    // approve() runs scan() inside its own action, so the button turns busy when its scan starts.
    m_approveButton->setBusy(scanning(), QStringLiteral("Looking for devices…"));
    column->addWidget(m_approveButton, 0, Qt::AlignLeft);
    return panel;
}

QWidget *SmartHomePage::deviceRow(const QJsonObject &device)
{
    const QList<QJsonObject> issues = mapsIn(device.value(QStringLiteral("issues")));
    auto *rowWidget = new QWidget;
    rowWidget->setObjectName(QStringLiteral("homeDevice"));
    auto *line = new QHBoxLayout(rowWidget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Aligned to the top, because the row grows downwards with each issue and the tile should stay
    // beside the name.
    line->addWidget(new DeviceTile(iconOfKind(text(device, "kind")), !issues.isEmpty()), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    QHBoxLayout *top = row(8);
    auto *name = new Text(QString(), 14.5, 600);
    name->setOneLine();
    name->setTextAndTip(text(device, "name"));
    name->setObjectName(QStringLiteral("homeDeviceName"));
    // Recorded in the order of the rows for deviceNames().
    m_deviceNames << text(device, "name");
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name->setMinimumWidth(40);
    top->addWidget(name);
    if (flag(device, "new"))
        top->addWidget(chip(QStringLiteral("NEW"), Ink::Accent), 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);
    auto *ip = new Text(text(device, "ip"), 12.5, 400, Ink::Muted);
    ip->setWrap(false);
    column->addWidget(ip);
    // Each issue gets its own panel under the device, so one can be opened without the others.
    for (const QJsonObject &issue : issues) {
        column->addSpacing(4);
        column->addWidget(issuePanel(device, issue));
    }
    line->addLayout(column, 1);
    return rowWidget;
}

QWidget *SmartHomePage::issuePanel(const QJsonObject &device, const QJsonObject &issue)
{
    // The address and the port name an issue across rebuilds, since the panel itself is replaced
    // each time. Port 23 gives a key ending in ":23", and the key in m_expanded keeps the panel
    // open after a new scan.
    const QString key = text(device, "ip") + QStringLiteral(":") + text(issue, "port");
    const bool expanded = m_expanded.contains(key);
    auto *panel = new cards::FillPanel(12, cards::FillPanel::tint(Ink::Warning, 0.08));
    panel->setObjectName(QStringLiteral("homeIssue"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    QHBoxLayout *head = row(8);
    head->addWidget(new cards::Glyph(QStringLiteral("warning_amber"), 18, Ink::Warning), 0, Qt::AlignTop);
    auto *sentence = new Text(issueSentence(issue), 13, 400, Ink::Warning);
    sentence->setObjectName(QStringLiteral("homeIssueSentence"));
    head->addWidget(sentence, 1);
    column->addLayout(head);
    // The steps are created only for an open issue, so m_steps and shownSteps() hold just what is
    // on screen.
    if (expanded) {
        int number = 0;
        for (const QJsonValue &step : issue.value(QStringLiteral("fix")).toArray()) {
            QHBoxLayout *stepRow = row(10);
            stepRow->addWidget(new StepNumber(++number), 0, Qt::AlignTop);
            const QString stepText = step.toVariant().toString();
            m_steps << stepText;
            stepRow->addWidget(new Text(stepText, 13, 400), 1);
            column->addLayout(stepRow);
        }
        column->addWidget(new Text(QStringLiteral("When you're done, choose Scan now to check it's closed."),
                                   12.5, 400, Ink::Muted));
    }
    auto *buttons = new QWidget;
    auto *flow = new cards::FlowLayout(buttons, 8, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The button captures the key and not the panel, because toggleIssue() calls sync() and the
    // rebuilt card replaces the panel and this button.
    auto *toggle = new ActionButton(expanded ? QStringLiteral("Hide steps") : QStringLiteral("How to fix"),
                                    expanded ? QStringLiteral("expand_less") : QStringLiteral("build"),
                                    ActionButton::Style::Tonal, [this, key] { toggleIssue(key); });
    toggle->setObjectName(QStringLiteral("issueToggle"));
    toggle->setInk(Ink::Warning);
    flow->addWidget(toggle);
    m_issueButtons << toggle;
    // The address comes from a device on the network: only a web address with a host is handed on.
    const QString adminUrl = text(issue, "admin_url");
    if (issue.contains(QStringLiteral("admin_url")) && openableSettingsUrl(adminUrl)) {
        auto *open = new ActionButton(flag(device, "router") ? QStringLiteral("Open router settings")
                                                             : QStringLiteral("Open its settings"),
                                      QStringLiteral("open_in_new"), ActionButton::Style::Text, [adminUrl] {
                                          // The address is passed as a parameter and not captured:
                                          // parameters are copied into the coroutine's frame,
                                          // while the captures would vanish with the temporary
                                          // lambda when this statement ends and the coroutine may
                                          // still be waiting.
                                          runInBackground(
                                              [](QString url) -> QCoro::Task<> {
                                                  QCoro::Task<bool> opening = openUrl(url);
                                                  co_await std::move(opening);
                                              }(adminUrl),
                                              kPlace);
                                      });
        open->setObjectName(QStringLiteral("issueSettings"));
        open->setToolTip(cards::plainTip(adminUrl));
        flow->addWidget(open);
        m_issueButtons << open;
    }
    column->addWidget(buttons);
    return panel;
}

// ---- Accessors ----

bool SmartHomePage::loadingShown() const
{
    return !m_wifi.has_value();
}

QString SmartHomePage::loadingText() const
{
    // isVisibleTo() asks about the text's visibility relative to the loading view, so the answer
    // does not depend on the page being on screen. Before a first failure the text is hidden and
    // the result is empty.
    return m_loadingText->isVisibleTo(m_loading) ? m_loadingText->text() : QString();
}

QString SmartHomePage::monitorStatus() const
{
    // There is no card before the first successful load, and the text is then empty.
    return m_card ? m_card->statusText()->text() : QString();
}

QString SmartHomePage::monitorDescription() const
{
    return m_card ? m_card->descriptionLabel()->text() : QString();
}

QString SmartHomePage::consentHeading() const
{
    return m_consentHeading;
}

QString SmartHomePage::lastScanText() const
{
    return m_lastScan ? m_lastScan->text() : QString();
}

QString SmartHomePage::newChipText() const
{
    return m_newChip;
}

QStringList SmartHomePage::deviceNames() const
{
    return m_deviceNames;
}

QList<ActionButton *> SmartHomePage::issueButtons() const
{
    QList<ActionButton *> out;
    // The list holds QPointers, which turn null when a button is deleted; those are skipped so
    // that the caller gets live buttons only.
    for (const QPointer<ActionButton> &b : m_issueButtons) {
        if (b)
            out << b;
    }
    return out;
}

QStringList SmartHomePage::shownSteps() const
{
    return m_steps;
}

} // namespace vantel::smarthome
