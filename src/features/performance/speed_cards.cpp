/*
 * Fills two cards, startup apps and quiet mode with system load, from answers of the engine. Both
 * answers are kept as JSON in m_startup and m_overview, and sync() writes them into the widgets;
 * until both are there a spinner stands in for the cards. Presses start coroutines that go through
 * the action runner, change or read again that JSON, and then call sync(), so the widgets hold no
 * state of their own that matters. syncStartup() and syncQuiet() dereference the optionals without
 * a test, which is why data changes go through sync(). Coroutines hold the cards and the client by
 * QPointer, since either can be gone after an await.
 */
#include "features/performance/speed_cards.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "features/performance/perf_common.h"
#include "kit/page/card_kit.h"
#include "kit/page/action_runner.h"
#include "kit/page/bars.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/vantel_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using namespace performance;

namespace {

// The limit of the folded list. With 7 apps all are shown and there is no "more" button; with 8
// the first 7 are shown and the button reads "Show all 8".
constexpr int kStartupRows = 7;
constexpr int kHeavyRows = 6;

// A missing or empty label falls back to the name, so the row, the switch's accessible name and
// the toast agree on what to call the app.
QString labelOf(const QJsonObject &app)
{
    const QString label = textIn(app, QStringLiteral("label"));
    return label.isEmpty() ? textIn(app, QStringLiteral("name")) : label;
}

// Rounds to the nearest whole number, halves away from zero, so 84.5 reads "85%". The inks are
// chosen from the unrounded value: 85.4 also reads "85%" but already counts as above 85.
QString percent(double value)
{
    return QString::number(std::lround(value)) + QLatin1Char('%');
}

// Keeps as many row widgets in a layout as there are entries to show, making or dropping rows at the end.
void fitRows(QVBoxLayout *layout, QList<QWidget *> &rows, qsizetype count,
             const std::function<QWidget *()> &make)
{
    // Rows already there are kept and reused, so a row isn't tied to one app. The caller must
    // write every part of each row after this, including what a former app may have left hidden or
    // set.
    while (rows.size() < count) {
        QWidget *row = make();
        layout->addWidget(row);
        row->show(); // at once, not on the next turn of the event loop
        rows << row;
    }
    // The press being handled may come from a widget in the row that goes, so the row is deleted
    // later, from the event loop. It is hidden first because removeWidget leaves it a child of its
    // parent, where it would stay on screen until then.
    while (rows.size() > count) {
        QWidget *row = rows.takeLast();
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
}

QString toggledText(const QJsonObject &app, bool on)
{
    if (on)
        return labelOf(app) + QStringLiteral(" will start with macOS again.");
    return labelOf(app) + QStringLiteral(" won't start with macOS. Your Mac will start faster.");
}

// Takes its arguments by value because a coroutine copies them into its frame, where they outlive
// the lambda that started it. An exception from the call isn't caught here and reaches whoever
// awaits the task.
QCoro::Task<> closeOne(QPointer<EngineClient> client, QString name)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonValue> call = client->closeApp(name);
    co_await std::move(call);
}

// The reload step after an app is closed. The cards may be gone by then, in which case it ends
// without doing anything.
QCoro::Task<> loadIfThere(QPointer<SpeedCards> cards)
{
    if (cards)
        co_await cards->load();
}

} // namespace

// ---- SpeedGauge ----

SpeedGauge::SpeedGauge(const QString &label, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("speedGauge"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The capitals are in the text itself and not a matter of font, so label() gives "PROCESSOR"
    // for a gauge made with "Processor".
    m_label = new Text(label.toUpper(), 11, 700, Ink::Muted);
    m_label->setObjectName(QStringLiteral("gaugeLabel"));
    m_label->setOneLine();
    column->addWidget(m_label);
    m_value = new Text(QString(), 22, 700);
    // Replaces the font the Text was made with by the brand face, at the same size and weight but
    // slightly tighter.
    m_value->setFont(AppTheme::brand(22, 700, -0.4));
    m_value->setObjectName(QStringLiteral("gaugeValue"));
    m_value->setOneLine();
    column->addWidget(m_value);
    m_bar = new cards::FillBar(6, Ink::Success);
    column->addWidget(m_bar);
}

// The text and the bar are set apart and nothing here checks that they agree; the caller derives
// both from one number. A load of 62.4 arrives as "62%" with a fraction of 0.624.
void SpeedGauge::set(const QString &value, double fraction, Ink ink)
{
    m_value->setTextAndTip(value);
    m_bar->setFraction(fraction);
    m_bar->setInk(ink);
}

QString SpeedGauge::label() const
{
    return m_label->text();
}

QString SpeedGauge::value() const
{
    return m_value->text();
}

double SpeedGauge::fraction() const
{
    return m_bar->fraction();
}

Ink SpeedGauge::ink() const
{
    return m_bar->ink();
}

// ---- SpeedCards ----

std::pair<QString, Ink> SpeedCards::startupSubtitle(const QJsonObject &app)
{
    // The first test that matches wins: impact, then kind, then scope. An app with impact "high"
    // and kind "login" gets the warning while it is enabled; once turned off it falls through to
    // "Login item", as it no longer slows anything.
    const QString impact = textIn(app, QStringLiteral("impact"));
    const QString kind = textIn(app, QStringLiteral("kind"));
    if (impact == QLatin1String("high") && isTrue(app, QStringLiteral("enabled")))
        return {QStringLiteral("Slows startup · you can turn it off"), Ink::Warning};
    // Tested before the kind, so a protection app that is also a login item tells why it is there
    // and not how it is started.
    if (impact == QLatin1String("protection"))
        return {QStringLiteral("Keeps you protected from the moment macOS starts"), Ink::Muted};
    if (kind == QLatin1String("login"))
        return {QStringLiteral("Login item"), Ink::Muted};
    if (kind == QLatin1String("agent"))
        return {QStringLiteral("Runs in the background"), Ink::Muted};
    if (textIn(app, QStringLiteral("scope")) == QLatin1String("all"))
        return {QStringLiteral("For every user"), Ink::Muted};
    // Also the answer for an entry whose scope is missing or holds some other value.
    return {QStringLiteral("For you"), Ink::Muted};
}

// Both limits are exclusive: 70 is still Success, 70.1 is Warning, 85 is still Warning and 85.1 is
// Danger. syncQuiet() shows the warning text above the same 85, so the two must change together.
Ink SpeedCards::memoryInk(double percent)
{
    if (percent > 85)
        return Ink::Danger;
    if (percent > 70)
        return Ink::Warning;
    return Ink::Success;
}

// Builds the fixed widgets once, without data. The rows of both lists are made later by fitRows(),
// and texts given as empty strings here are written by syncStartup() and syncQuiet().
SpeedCards::SpeedCards(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new cards::ActionRunner(this))
{
    setObjectName(QStringLiteral("speedCards"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 24, 0, 24);
    loadingRow->addStretch(1);
    loadingRow->addWidget(new cards::Spinner(26, 2.6));
    loadingRow->addStretch(1);
    outer->addWidget(m_loading);

    m_cards = new QWidget;
    auto *column = new QVBoxLayout(m_cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    outer->addWidget(m_cards);

    // The callbacks below capture this pointer and not the bare object, so one that runs after the
    // cards are destroyed finds null and does nothing.
    QPointer<SpeedCards> self(this);

    // Startup apps.
    auto *startupBody = new QWidget;
    auto *startupColumn = new QVBoxLayout(startupBody);
    startupColumn->setContentsMargins(0, 0, 0, 0);
    startupColumn->setSpacing(0);
    m_startupRows = new QVBoxLayout;
    m_startupRows->setSpacing(0);
    startupColumn->addLayout(m_startupRows);
    // Folding needs no engine call: m_startup holds the whole list, and syncStartup() adds or
    // drops rows to match the flag. Its label starts empty because it depends on the number of
    // apps.
    m_startupMore =
        new ActionButton(QString(), QStringLiteral("expand_more"), ActionButton::Style::Text, [self] {
            if (!self)
                return;
            self->m_startupExpanded = !self->m_startupExpanded;
            self->syncStartup();
        });
    m_startupMore->setObjectName(QStringLiteral("startupMore"));
    startupColumn->addWidget(m_startupMore, 0, Qt::AlignLeft);
    FeatureCardOptions startup;
    startup.icon = QStringLiteral("rocket_launch");
    startup.title = QStringLiteral("Startup apps");
    startup.description = QStringLiteral("Every app that starts with macOS slows down your start-up. Turn "
                                         "off the ones you don't need straight "
                                         "away; you can turn them back on any time.");
    startup.body = startupBody;
    startup.status = QString();
    m_startupCard = new FeatureCard(startup);
    m_startupCard->setObjectName(QStringLiteral("startupAppsCard"));
    column->addWidget(m_startupCard);

    // Light and quiet.
    m_quietSwitch = new VantelSwitch(false, [self](bool value) {
        // The handler returns at once and the save goes on as a coroutine, so the interface isn't
        // held up while the engine answers.
        if (self)
            runInBackground(self->setQuiet(value), QStringLiteral("speed cards"));
    });
    m_quietSwitch->setObjectName(QStringLiteral("quietSwitch"));
    m_quietSwitch->setAccessibleName(QStringLiteral("Quiet mode"));
    auto *quietBody = new QWidget;
    auto *quietColumn = new QVBoxLayout(quietBody);
    quietColumn->setContentsMargins(0, 0, 0, 0);
    quietColumn->setSpacing(0);
    auto *gauges = new QHBoxLayout;
    gauges->setSpacing(18);
    m_vantelGauge = new SpeedGauge(QStringLiteral("Vantel uses"));
    m_memoryGauge = new SpeedGauge(QStringLiteral("Memory in use"));
    m_cpuGauge = new SpeedGauge(QStringLiteral("Processor"));
    gauges->addWidget(m_vantelGauge, 1);
    gauges->addWidget(m_memoryGauge, 1);
    gauges->addWidget(m_cpuGauge, 1);
    quietColumn->addLayout(gauges);
    // The text never changes; syncQuiet() shows or hides it with the memory load.
    m_memoryWarning =
        new Text(QStringLiteral("Your memory is almost full, which slows everything down. Close apps "
                                "you aren't using, starting with the biggest below."),
                 13, 500, Ink::Warning);
    m_memoryWarning->setObjectName(QStringLiteral("memoryWarning"));
    quietColumn->addSpacing(10);
    quietColumn->addWidget(m_memoryWarning);
    quietColumn->addSpacing(14);
    auto *heading = new Text(QStringLiteral("Using the most memory"), 12.5, 700, Ink::Muted);
    quietColumn->addWidget(heading);
    quietColumn->addSpacing(4);
    m_heavyRows = new QVBoxLayout;
    m_heavyRows->setSpacing(0);
    quietColumn->addLayout(m_heavyRows);
    m_heavyMore =
        new ActionButton(QString(), QStringLiteral("expand_more"), ActionButton::Style::Text, [self] {
            if (!self)
                return;
            self->m_heavyExpanded = !self->m_heavyExpanded;
            self->syncQuiet();
        });
    m_heavyMore->setObjectName(QStringLiteral("heavyMore"));
    quietColumn->addWidget(m_heavyMore, 0, Qt::AlignLeft);
    // Reads the overview alone, which holds all this card shows; the startup list above isn't
    // fetched again.
    auto *refresh = new ActionButton(
        QStringLiteral("Refresh"), QStringLiteral("refresh"), ActionButton::Style::Text, [self] {
            if (self)
                runInBackground(self->refreshOverview(), QStringLiteral("speed cards"));
        });
    refresh->setObjectName(QStringLiteral("quietRefresh"));
    FeatureCardOptions quiet;
    quiet.icon = QStringLiteral("speed");
    quiet.title = QStringLiteral("Light and quiet");
    quiet.description = QStringLiteral(
        "Vantel keeps out of your way: during games, full-screen video and presentations, and on battery, it "
        "holds back notifications and scheduled scans. Threats are still stopped and always reported.");
    quiet.trailing = m_quietSwitch;
    quiet.body = quietBody;
    quiet.actions = {refresh};
    quiet.status = QString();
    m_quietCard = new FeatureCard(quiet);
    m_quietCard->setObjectName(QStringLiteral("quietCard"));
    column->addWidget(m_quietCard);

    // Runs before the load so that the spinner is shown and the empty cards are hidden from the
    // start. Nothing has been fetched yet, so sync() stops before it touches the optionals.
    sync();
    runInBackground(load(), QStringLiteral("speed cards"));
}

SpeedCards::~SpeedCards() = default;

// Both answers are needed. Neither optional is emptied once set, so later reloads and refreshes
// don't bring the spinner back; the old figures stay until the new ones are in.
bool SpeedCards::loadingShown() const
{
    return !m_startup || !m_overview;
}

QString SpeedCards::startupStatus() const
{
    return m_startupCard->statusText()->text();
}

QString SpeedCards::quietStatus() const
{
    return m_quietCard->statusText()->text();
}

QList<QWidget *> SpeedCards::startupRows() const
{
    return m_startupRowWidgets;
}

QList<QWidget *> SpeedCards::heavyRows() const
{
    return m_heavyRowWidgets;
}

// Asks isHidden() because isVisible() would also be false whenever the cards or their window
// aren't on screen, whatever the memory load is.
bool SpeedCards::memoryWarningShown() const
{
    return !m_memoryWarning->isHidden();
}

QCoro::Task<> SpeedCards::load()
{
    // Taken before the first await. After each wait the widget may have been destroyed, so members
    // are touched only once this has been tested.
    QPointer<SpeedCards> self(this);
    QPointer<EngineClient> client = m_client;
    try {
        co_await cards::needClient(client);
        // QCoro tasks start when they are made, so both requests are under way before the first is
        // awaited and the wait is that of the slower one, not the sum.
        QCoro::Task<QJsonArray> startupCall = client->startupApps();
        QCoro::Task<QJsonObject> overviewCall = client->speedOverview();
        const QJsonArray startup = co_await std::move(startupCall);
        QJsonObject overview = co_await std::move(overviewCall);
        if (!self)
            co_return;
        // Stored only when both answers have come. If either call throws, neither member changes,
        // and a reload that fails leaves the former lists on screen.
        m_startup = mapsIn(startup);
        m_overview = std::move(overview);
        sync();
        emit loaded();
    } catch (const EngineException &) {
        if (!self)
            co_return;
        // A failed reload needs no retry, as there is still a list to show. Only while the spinner
        // is up is another try arranged.
        if (!m_startup)
            cards::retryWhenShown(this, m_retryDelay, [this] {
                // Tested again when the delay is over, because another load may have succeeded in
                // the meantime.
                if (!m_startup)
                    runInBackground(load(), QStringLiteral("speed cards"));
            });
    }
}

// May finish before the first load does. The overview is then stored, but sync() keeps the spinner
// until the startup list has come too.
QCoro::Task<> SpeedCards::refreshOverview()
{
    QPointer<SpeedCards> self(this);
    QPointer<EngineClient> client = m_client;
    try {
        co_await cards::needClient(client);
        QCoro::Task<QJsonObject> call = client->speedOverview();
        QJsonObject overview = co_await std::move(call);
        if (!self)
            co_return;
        m_overview = std::move(overview);
        sync();
    } catch (const EngineException &) {
        // What is shown stays.
    }
}

QCoro::Task<> SpeedCards::setQuiet(bool value)
{
    // Without an overview there is nothing to write the value into, and the insert below would
    // dereference an empty optional.
    if (!m_overview)
        co_return;
    QPointer<SpeedCards> self(this);
    QPointer<EngineClient> client = m_client;
    // The value goes into the overview and not straight to the switch, because syncQuiet() reads
    // the switch and the status line from there. Any sync() during the save then shows the same
    // state.
    m_overview->insert(QStringLiteral("quiet_mode"), value);
    sync();
    cards::ActionOptions options;
    // The counter is shared by all three kinds of action and raised on each press, so no two runs
    // have the same key: "quiet 1" may be followed by "startup 2" and "quiet 3".
    options.key = QStringLiteral("quiet %1").arg(++m_presses);
    options.exclusive = false;
    // Owns copies of all it uses, since it is handed to the runner and called from there.
    cards::ActionRunner::Action action = [self, client,
                                          change = oneSetting(QStringLiteral("quiet_mode"), value)] {
        return saveQuiet(self, client, change);
    };
    QCoro::Task<bool> saving = m_runner->run(std::move(action), std::move(options));
    const bool saved = co_await std::move(saving);
    // The order of the tests matters: m_overview belongs to the cards, so self must be tested
    // first. After a successful save there is nothing left to do, as saveQuiet() has already read
    // the overview again.
    if (!saved && self && m_overview) {
        m_overview->insert(QStringLiteral("quiet_mode"), !value);
        sync();
    }
}

QCoro::Task<> SpeedCards::close(QString name)
{
    // Taken before the question is asked. The dialog can stay open for any length of time, and the
    // cards may be gone when the answer comes.
    QPointer<SpeedCards> self(this);
    QPointer<EngineClient> client = m_client;
    QCoro::Task<bool> asking = cards::ConfirmDialog::ask(
        this, QStringLiteral("Close %1?").arg(name),
        QStringLiteral("Anything you haven't saved in it will be lost."), QStringLiteral("Close it"));
    const bool yes = co_await std::move(asking);
    // A "no" ends here, before the runner is involved, so it shows no toast and reloads nothing.
    if (!yes || !self)
        co_return;
    cards::ActionOptions options;
    options.key = QStringLiteral("close %1").arg(++m_presses);
    options.exclusive = false;
    options.doneText = QStringLiteral("%1 is closed.").arg(name);
    // Reloads everything through load(), since closing an app changes the memory figures as well
    // as the list of heavy apps.
    options.reload = [self] { return loadIfThere(self); };
    cards::ActionRunner::Action action = [client, name] { return closeOne(client, name); };
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(options));
    co_await std::move(running);
}

// Leaves m_startup alone; toggleOne() changes the entry after the engine has answered. The app is
// taken by value because the row's handler that passes it may be replaced while this waits.
QCoro::Task<> SpeedCards::toggleStartup(QJsonObject app, bool value)
{
    QPointer<SpeedCards> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    options.key = QStringLiteral("startup %1").arg(++m_presses);
    options.exclusive = false;
    // The variant with an outcome is used because the finished action supplies its own text, which
    // differs between on and off.
    cards::ActionRunner::ActionWithOutcome action = [self, client, app, value] {
        return toggleOne(self, client, app, value);
    };
    QCoro::Task<bool> running = m_runner->runWithOutcome(std::move(action), std::move(options));
    co_await std::move(running);
}

// Static, with a pointer that may be null, so the save itself doesn't depend on the cards. If it
// throws, the refresh is skipped and setQuiet() puts the old value back.
QCoro::Task<> SpeedCards::saveQuiet(QPointer<SpeedCards> self, QPointer<EngineClient> client,
                                    QJsonObject change)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonObject> call = client->saveSettings(change);
    co_await std::move(call);
    if (self)
        co_await self->refreshOverview();
}

// Changes the engine first and the list second, so a call that throws leaves m_startup as it was.
// The toast text is built from the arguments and so doesn't need the cards to be there.
QCoro::Task<cards::ActionRunner::Outcome>
SpeedCards::toggleOne(QPointer<SpeedCards> self, QPointer<EngineClient> client, QJsonObject app, bool value)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonValue> call = client->setStartupApp(app, value);
    co_await std::move(call);
    // The list is not read again: the entry takes the new value.
    if (self && self->m_startup) {
        // The entry is found by comparing the whole object with the copy the row was filled from.
        // If a reload has changed any field since, nothing matches and the fresh list stands. Of
        // equal entries only the first is changed.
        for (QJsonObject &entry : *self->m_startup)
            if (entry == app) {
                entry.insert(QStringLiteral("enabled"), value);
                break;
            }
        // Besides the switch, this renews the count in the status line, the subtitle and the copy
        // of the app held by the row's handler.
        self->sync();
    }
    cards::ActionRunner::Outcome outcome;
    outcome.doneText = toggledText(app, value);
    co_return outcome;
}

void SpeedCards::sync()
{
    const bool loading = loadingShown();
    m_loading->setVisible(loading);
    m_cards->setVisible(!loading);
    // Guards the two calls below, which dereference m_startup and m_overview without a test.
    if (loading)
        return;
    syncStartup();
    syncQuiet();
}

// Makes an empty row. The object names are how syncStartup() finds the parts again, and it uses
// the results of findChild() without a null test, so a name must be changed in both places.
QWidget *SpeedCards::startupRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("startupRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    h->addWidget(new cards::Glyph(QStringLiteral("apps"), 22, Ink::Muted), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new Text(QString(), 14, 650);
    name->setObjectName(QStringLiteral("startupName"));
    name->setOneLine();
    texts->addWidget(name);
    auto *subtitle = new Text(QString(), 12.5, 400, Ink::Muted);
    subtitle->setObjectName(QStringLiteral("startupSubtitle"));
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    auto *toggle = new VantelSwitch(false);
    toggle->setObjectName(QStringLiteral("startupSwitch"));
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

void SpeedCards::syncStartup()
{
    // Requires m_startup to be set. The fold button calls this directly, which works because it
    // sits in the cards that are hidden while loading.
    const QList<QJsonObject> &apps = *m_startup;
    qsizetype enabled = 0;
    for (const QJsonObject &app : apps)
        enabled += isTrue(app, QStringLiteral("enabled")) ? 1 : 0;
    // Counts the whole list, including apps hidden by folding. Up to 8 enabled apps keep the dot
    // green; the ninth turns it to the warning ink.
    m_startupInk = enabled <= 8 ? Ink::Success : Ink::Warning;
    m_startupCard->setStatus(QStringLiteral("%1 of %2 apps start with macOS").arg(enabled).arg(apps.size()));
    m_startupCard->setDotColor(cards::inkColor(this, m_startupInk));

    // With 10 apps this is 7 folded and 10 unfolded; with 4 it is 4 either way.
    const qsizetype shown = m_startupExpanded ? apps.size() : std::min<qsizetype>(apps.size(), kStartupRows);
    fitRows(m_startupRows, m_startupRowWidgets, shown, [this] { return startupRow(); });
    QPointer<SpeedCards> self(this);
    for (qsizetype i = 0; i < shown; ++i) {
        const QJsonObject app = apps.at(i);
        QWidget *row = m_startupRowWidgets.at(i);
        const QString label = labelOf(app);
        row->findChild<Text *>(QStringLiteral("startupName"))->setTextAndTip(label);
        const auto [subtitle, ink] = startupSubtitle(app);
        auto *sub = row->findChild<Text *>(QStringLiteral("startupSubtitle"));
        sub->setText(subtitle);
        sub->setInk(ink);
        auto *toggle = row->findChild<VantelSwitch *>(QStringLiteral("startupSwitch"));
        toggle->setAccessibleName(label);
        toggle->setValue(isTrue(app, QStringLiteral("enabled")));
        // Holds the entry as it is now, because toggleOne() looks it up by equality. Setting the
        // handler on every sync keeps that copy up to date, and also points a reused row at its
        // new app.
        toggle->setOnChanged([self, app](bool value) {
            if (self)
                runInBackground(self->toggleStartup(app, value), QStringLiteral("speed cards"));
        });
    }
    // Depends on the size of the list and not on the rows shown, so the button is still there when
    // unfolded and can fold the list again.
    m_startupMore->setVisible(apps.size() > kStartupRows);
    m_startupMore->setLabel(m_startupExpanded ? QStringLiteral("Show fewer")
                                              : QStringLiteral("Show all %1").arg(apps.size()));
    m_startupMore->setIconName(m_startupExpanded ? QStringLiteral("expand_less")
                                                 : QStringLiteral("expand_more"));
}

// As with the startup row, syncQuiet() finds the parts by object name and fills them; the close
// button has no handler until then.
QWidget *SpeedCards::heavyRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("heavyRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(8);
    auto *name = new Text(QString(), 13.5, 600);
    name->setObjectName(QStringLiteral("heavyName"));
    name->setOneLine();
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    h->addWidget(name, 0, Qt::AlignVCenter);
    auto *count = new Text(QString(), 13, 500, Ink::Muted);
    count->setObjectName(QStringLiteral("heavyCount"));
    count->setWrap(false);
    h->addWidget(count, 0, Qt::AlignVCenter);
    h->addStretch(1);
    auto *memory = new Text(QString(), 13, 600, Ink::Muted);
    memory->setObjectName(QStringLiteral("heavyMemory"));
    memory->setWrap(false);
    memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(memory, 0, Qt::AlignVCenter);
    auto *close = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCompact(true);
    h->addWidget(close, 0, Qt::AlignVCenter);
    return row;
}

void SpeedCards::syncQuiet()
{
    // Requires m_overview to be set.
    const QJsonObject &overview = *m_overview;
    const bool quiet = isTrue(overview, QStringLiteral("quiet_mode"));
    m_quietSwitch->setValue(quiet);
    const QString reason = textIn(overview, QStringLiteral("quiet_reason"));
    // A reason means quiet mode is in force right now and wins over the switch. Without one, the
    // status tells whether the mode is on and waiting or off, both with the same dot.
    if (!reason.isEmpty()) {
        m_quietCard->setStatus(QStringLiteral("Quiet now: ") + reason);
        m_quietInk = Ink::Accent;
    } else {
        m_quietCard->setStatus(quiet ? QStringLiteral("Quiet mode is ready")
                                     : QStringLiteral("Quiet mode is off"));
        m_quietInk = Ink::Success;
    }
    m_quietCard->setDotColor(cards::inkColor(this, m_quietInk));

    // If the footprint is missing or isn't an object, this is an empty object and the figures
    // become what numberIn() gives for a missing key.
    const QJsonObject footprint = overview.value(QStringLiteral("footprint")).toObject();
    const double memory = numberIn(footprint, QStringLiteral("memory"));
    const double used = numberIn(footprint, QStringLiteral("system_memory_used"));
    const double cpu = numberIn(footprint, QStringLiteral("system_cpu"));
    // The bar is full at 1 GiB, so 268435456 bytes (256 MiB) fill a quarter of it. The ink doesn't
    // change with the amount.
    m_vantelGauge->set(formatBytes(memory), memory / 1073741824.0, Ink::Success);
    m_memoryGauge->set(percent(used), used / 100, memoryInk(used));
    m_cpuGauge->set(percent(cpu), cpu / 100, Ink::Accent);
    m_memoryWarning->setVisible(used > 85);

    const QList<QJsonObject> heavy = mapsIn(overview.value(QStringLiteral("heavy")));
    const qsizetype shown = m_heavyExpanded ? heavy.size() : std::min<qsizetype>(heavy.size(), kHeavyRows);
    fitRows(m_heavyRows, m_heavyRowWidgets, shown, [this] { return heavyRow(); });
    QPointer<SpeedCards> self(this);
    for (qsizetype i = 0; i < shown; ++i) {
        const QJsonObject app = heavy.at(i);
        QWidget *row = m_heavyRowWidgets.at(i);
        const QString name = textIn(app, QStringLiteral("name"));
        row->findChild<Text *>(QStringLiteral("heavyName"))->setTextAndTip(name);
        // A missing count is taken as 1. Only a count above 1 is shown, so 3 gives "×3" after the
        // name and a single process gives nothing.
        const double count = numberIn(app, QStringLiteral("count"), 1);
        auto *countText = row->findChild<Text *>(QStringLiteral("heavyCount"));
        countText->setText(count > 1 ? QStringLiteral("  ×") + textIn(app, QStringLiteral("count"))
                                     : QString());
        countText->setVisible(count > 1);
        row->findChild<Text *>(QStringLiteral("heavyMemory"))
            ->setText(formatBytes(numberIn(app, QStringLiteral("memory"))));
        auto *close = row->findChild<ActionButton *>(QStringLiteral("closeButton"));
        // Only an explicit false hides the button. A missing key gives an undefined value, which
        // differs from false, so the app counts as closable.
        const bool closable = app.value(QStringLiteral("closable")) != QJsonValue(false);
        close->setVisible(closable);
        close->setToolTip(cards::plainTip(QStringLiteral("Close ") + name));
        close->setAccessibleName(QStringLiteral("Close ") + name);
        // Keeps the name by value, as the row may stand for another app after the next sync, when
        // this handler is replaced as well.
        close->setOnPressed([self, name] {
            if (self)
                runInBackground(self->close(name), QStringLiteral("speed cards"));
        });
    }
    m_heavyMore->setVisible(heavy.size() > kHeavyRows);
    m_heavyMore->setLabel(m_heavyExpanded ? QStringLiteral("Show fewer")
                                          : QStringLiteral("Show all %1 apps").arg(heavy.size()));
    m_heavyMore->setIconName(m_heavyExpanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
}

// The dots were given finished colours, which don't follow a new palette by themselves. They are
// worked out again from the inks the last sync stored, with no need for the data.
void SpeedCards::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        m_startupCard->setDotColor(cards::inkColor(this, m_startupInk));
        m_quietCard->setDotColor(cards::inkColor(this, m_quietInk));
    }
    QWidget::changeEvent(event);
}

} // namespace vantel
