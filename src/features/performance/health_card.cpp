/*
 * Shows the Mac's health as a scored ring with a headline and one row per issue, with buttons for
 * the optimise and boost jobs and a switch for weekly cleaning. reload() fetches the report and
 * the settings into m_health and m_autoClean, and sync() turns that state into widgets. Both jobs
 * go through m_jobs, whose changed signal drives syncBusy(); setting saves use the separate
 * m_saving. Until a report with a numeric score arrives, a loading panel stands in its place. Work
 * that waits on the engine holds the card in a QPointer, because the card can be destroyed
 * meanwhile.
 */
#include "features/performance/health_card.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "features/performance/perf_common.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paint/easing.h"
#include "kit/widgets/vantel_switch.h"

#include <QConicalGradient>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using namespace performance;

// ---- HealthRing ----

HealthRing::HealthRing(QWidget *parent)
    : QWidget(parent), m_tween(new kit::Tween(1100, this, [](double t) { return paint::easeOutCubic(t); }))
{
    setFixedSize(150, 150);
    // Each tween step repaints the ring; paintEvent() then reads the new position through
    // fraction().
    connect(m_tween, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

HealthRing::~HealthRing() = default;

// The share of the ring filled right now, between 0 and 1. Going from 0.2 to 0.8 with the eased
// tween at 0.5 gives 0.2 + 0.6 * 0.5 = 0.5.
double HealthRing::fraction() const
{
    return m_from + (m_to - m_from) * m_tween->value();
}

// Takes the score and an already resolved colour. A new score animates, while a new colour alone
// just repaints, so a theme change does not replay the sweep.
void HealthRing::setScore(int score, const QColor &color)
{
    const bool recolour = color != m_color;
    m_color = color;
    setAccessibleName(QStringLiteral("Health score %1 out of 100").arg(score));
    // The second test lets a score of 0 through even when it equals the stored one, as long as the
    // ring has no other target.
    if (score != m_score || (m_to == 0 && score == 0)) {
        m_score = score;
        // The target is clamped so the arc never passes a full turn: 130 becomes 1.0 and -5
        // becomes 0.
        animateTo(std::clamp(score, 0, 100) / 100.0);
    } else if (recolour) {
        update();
    }
}

// Starts a move to a new target from wherever the ring stands. A hidden ring is parked at its
// start and marked pending, so that showEvent() can play the sweep when someone can see it.
void HealthRing::animateTo(double target)
{
    // Must be read before m_to changes, since fraction() depends on both. A ring caught at 0.4 on
    // its way to 0.8 then continues from 0.4 instead of jumping.
    m_from = fraction();
    m_to = target;
    if (reduceMotion()) {
        // With the tween at its end, fraction() equals the target and the ring is drawn there
        // without movement.
        m_tween->finish();
        m_pending = false;
    } else if (isVisible()) {
        m_tween->start();
        m_pending = false;
    } else {
        // Progress 0 eases to 0, so fraction() stays at m_from until the ring is shown.
        m_tween->setProgress(0);
        m_pending = true;
    }
    update();
}

// Plays the move that animateTo() held back. Later shows find m_pending cleared and leave the ring
// as it is.
void HealthRing::showEvent(QShowEvent *)
{
    if (!m_pending)
        return;
    m_pending = false;
    // Reduced motion is asked again here, as the setting may have changed since the move was held
    // back.
    if (reduceMotion())
        m_tween->finish();
    else
        m_tween->start();
}

void HealthRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    // The 12 px pen reaches 6 px to either side of its path, so an inset of 9 leaves 3 px between
    // the stroke and the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(9, 9, -9, -9);
    p.setPen(QPen(c.hairline, 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box);
    const double f = fraction();
    // At 0 the arc is skipped, leaving the bare track without a dot from the round cap.
    if (f > 0) {
        // From the top once round clockwise: the state colour at 60 % growing to the full colour.
        QConicalGradient sweep(box.center(), 90);
        sweep.setColorAt(0, m_color);
        // Conical gradients run anticlockwise, so position 1 lies just clockwise of the top, where
        // the arc begins. That is why the faded colour is set at 1 and the full one at 0.
        sweep.setColorAt(1, kit::faded(m_color, 0.6));
        QPen arc(QBrush(sweep), 12);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // Qt counts arcs in sixteenths of a degree: 90 * 16 is the top and a negative span runs
        // clockwise. A fraction of 0.75 gives a span of -4320, which is 270 degrees.
        p.drawArc(box, 90 * 16, -int(std::lround(f * 360 * 16)));
    }
    const QColor ink = AppTheme::of(this).onSurface;
    p.setPen(ink);
    p.setFont(AppTheme::brand(44, 700, -1));
    const QRectF number(0, 30, width(), 60);
    // The number comes from the same fraction as the arc, so it counts along with the sweep: 0.734
    // reads 73.
    p.drawText(number, Qt::AlignHCenter | Qt::AlignBottom, QString::number(std::lround(f * 100)));
    p.setPen(c.muted);
    p.setFont(AppTheme::body(12));
    p.drawText(QRectF(0, 92, width(), 20), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("out of 100"));
}

// ---- HealthCard ----

namespace {

// A one pixel line across the card. The colour is looked up at each paint, so no stored colour has
// to be refreshed when the theme changes.
class Divider : public QWidget
{
public:
    Divider()
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ShieldColors::of(this).hairline);
    }
};

QList<QJsonObject> issuesOf(const QJsonObject &health)
{
    return mapsIn(health.value(QStringLiteral("issues")));
}

// A report counts as usable when "score" is a JSON number; a missing, null or text score does not.
// The loading look, the retry and the palette handling all rest on this test.
bool hasScore(const std::optional<QJsonObject> &health)
{
    return health && health->value(QStringLiteral("score")).isDouble();
}

// The two jobs of the progress dialog: their steps, the engine calls and the summary of a finished one.
QList<RocketStep> optimizeSteps()
{
    // Each pair holds the wording for a step under way, then the wording for the same step done.
    return {{QStringLiteral("Finding temporary files…"), QStringLiteral("Temporary files found")},
            {QStringLiteral("Clearing browser and app caches…"), QStringLiteral("Caches cleared")},
            {QStringLiteral("Removing crash reports and leftovers…"), QStringLiteral("Leftovers removed")}};
}

QList<RocketStep> boostSteps()
{
    return {{QStringLiteral("Clearing temporary files…"), QStringLiteral("Temporary files cleared")},
            {QStringLiteral("Refreshing the internet address cache…"),
             QStringLiteral("Internet cache refreshed")}};
}

QString optimizeSummary(const QJsonObject &answer)
{
    const QString removed = textIn(answer, QStringLiteral("removed"));
    // Both values go in with one arg() call, so text from the first cannot be taken for a place
    // marker by the second.
    return QStringLiteral("Freed %1 by removing %2 junk files.")
        .arg(formatBytes(numberIn(answer, QStringLiteral("freed_bytes"))),
             removed.isEmpty() ? QStringLiteral("0") : removed);
}

QString boostSummary(const QJsonObject &answer)
{
    // The last % is literal and follows the rounded number: 61.6 reads "62%".
    return QStringLiteral("Freed %1 of junk. Memory in use is now %2%.")
        .arg(formatBytes(numberIn(answer, QStringLiteral("junk_freed"))))
        .arg(std::lround(numberIn(answer, QStringLiteral("memory_used"))));
}

// A free coroutine that takes the pointer by value, so its own frame keeps the copy while it
// waits. needClient() is awaited before the client is first used; keep that order.
QCoro::Task<QJsonObject> callOptimize(QPointer<EngineClient> client)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonObject> call = client->optimizeNow();
    co_return co_await std::move(call);
}

QCoro::Task<QJsonObject> callBoost(QPointer<EngineClient> client)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonObject> call = client->quickBoost();
    co_return co_await std::move(call);
}

// Cancels whichever job is named by the flag. The engine's answer is awaited but dropped; an
// exception still reaches the caller.
QCoro::Task<> callCancel(QPointer<EngineClient> client, bool boost)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonValue> call = boost ? client->cancelBoost() : client->cancelOptimize();
    co_await std::move(call);
}

std::function<QCoro::Task<QJsonObject>()> optimizeTask(QPointer<EngineClient> client)
{
    // The lambda is a plain function that calls a coroutine, not a coroutine itself. A coroutine
    // lambda would read its captures from the closure, which may be gone after the first wait,
    // while callOptimize() owns a copy. The three wrappers below follow the same pattern.
    return [client] { return callOptimize(client); };
}

std::function<QCoro::Task<QJsonObject>()> boostTask(QPointer<EngineClient> client)
{
    return [client] { return callBoost(client); };
}

std::function<QCoro::Task<>()> optimizeCancel(QPointer<EngineClient> client)
{
    return [client] { return callCancel(client, false); };
}

std::function<QCoro::Task<>()> boostCancel(QPointer<EngineClient> client)
{
    return [client] { return callCancel(client, true); };
}

// The job in the progress dialog over the card; it shows the job's failure itself.
QCoro::Task<> progressDialog(QPointer<HealthCard> card, QPointer<EngineClient> client, bool boost,
                             RocketTimings timings)
{
    co_await cards::needClient(client);
    // The card can be destroyed during the wait above, and it is the dialog's parent, so it is
    // checked again before use.
    if (!card)
        co_return;
    if (boost) {
        QCoro::Task<std::optional<QJsonObject>> dialog =
            showRocketProgress(card.data(), QStringLiteral("Boosting your Mac"), boostSteps(),
                               boostTask(client), boostSummary, boostCancel(client), std::move(timings));
        co_await std::move(dialog);
    } else {
        QCoro::Task<std::optional<QJsonObject>> dialog = showRocketProgress(
            card.data(), QStringLiteral("Optimising your Mac"), optimizeSteps(), optimizeTask(client),
            optimizeSummary, optimizeCancel(client), std::move(timings));
        co_await std::move(dialog);
    }
}

// Does nothing once the card is gone, so a job that outlives its card can still finish its reload
// step.
QCoro::Task<> reloadIfThere(QPointer<HealthCard> card)
{
    if (card)
        co_await card->reload();
}

// The change is taken by value, so it lives in this coroutine's frame through both waits.
QCoro::Task<> saveSetting(QPointer<EngineClient> client, QJsonObject change)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonObject> call = client->saveSettings(change);
    co_await std::move(call);
}

} // namespace

// The button text for an issue's fix key. No value means the row gets no button at all, as for
// "restart"; an unknown or empty key still gets a button, reading "Fix".
std::optional<QString> HealthCard::fixLabel(const QString &key)
{
    if (key == QLatin1String("clean"))
        return QStringLiteral("Clean");
    if (key == QLatin1String("restart"))
        return std::nullopt;
    if (key == QLatin1String("startup"))
        return QStringLiteral("Choose apps");
    if (key == QLatin1String("disk"))
        return QStringLiteral("Free up space");
    if (key == QLatin1String("power"))
        return QStringLiteral("Change plan");
    if (key == QLatin1String("heavy"))
        return QStringLiteral("See apps");
    if (key == QLatin1String("updates"))
        return QStringLiteral("Update apps");
    if (key == QLatin1String("uninstall"))
        return QStringLiteral("Remove");
    return QStringLiteral("Fix");
}

// Includes "restart", because the row's icon tile is drawn even when there is no button. Unknown
// keys fall back to "tune".
QString HealthCard::fixIcon(const QString &key)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("clean"), QStringLiteral("cleaning_services")},
        {QStringLiteral("restart"), QStringLiteral("restart_alt")},
        {QStringLiteral("startup"), QStringLiteral("rocket_launch")},
        {QStringLiteral("disk"), QStringLiteral("storage")},
        {QStringLiteral("power"), QStringLiteral("battery_saver")},
        {QStringLiteral("heavy"), QStringLiteral("memory")},
        {QStringLiteral("updates"), QStringLiteral("system_update")},
        {QStringLiteral("uninstall"), QStringLiteral("remove_moderator")}};
    return icons.value(key, QStringLiteral("tune"));
}

// A severity that is neither "danger" nor "info", including an empty one, is shown as a warning.
Ink HealthCard::severityInk(const QString &severity)
{
    if (severity == QLatin1String("danger"))
        return Ink::Danger;
    if (severity == QLatin1String("info"))
        return Ink::Accent;
    return Ink::Warning;
}

// The issue count is decided first, so a score of 40 with no issues is still Success. With issues
// present, 59 gives Danger and 60 gives Warning.
Ink HealthCard::stateInkFor(int score, qsizetype issues)
{
    if (issues == 0)
        return Ink::Success;
    return score < 60 ? Ink::Danger : Ink::Warning;
}

// Builds both looks once, the loading panel and the report; sync() later chooses which is visible.
// Jobs and saves get separate runners, so saving the switch does not make busy() true.
HealthCard::HealthCard(EngineClient *client, FixCallback onFix, QWidget *parent)
    : QWidget(parent), m_client(client), m_onFix(std::move(onFix)), m_jobs(new cards::ActionRunner(this)),
      m_saving(new cards::ActionRunner(this))
{
    setObjectName(QStringLiteral("healthCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The loading look.
    auto *loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(12);
    loadingRow->addWidget(new cards::Spinner(20, 2.4), 0, Qt::AlignVCenter);
    m_loadingText = new Text(QStringLiteral("Checking your Mac's health…"), 14, 500, Ink::Muted);
    m_loadingText->setObjectName(QStringLiteral("healthLoading"));
    loadingRow->addWidget(m_loadingText, 1, Qt::AlignVCenter);
    m_loadingPanel = new GlassPanel(loading, QMargins(22, 22, 22, 22));
    outer->addWidget(m_loadingPanel);

    // The report.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(22);
    m_ring = new HealthRing;
    top->addWidget(m_ring, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(6);
    m_label = new Text(QString(), 11.5, 800, Ink::Success);
    m_label->setObjectName(QStringLiteral("healthLabel"));
    words->addWidget(m_label);
    m_headline = new Text(QString(), 22, 700);
    m_headline->setFont(AppTheme::brand(22, 700, -0.4));
    m_headline->setObjectName(QStringLiteral("healthHeadline"));
    words->addWidget(m_headline);
    auto *explain =
        new Text(QStringLiteral("Optimise cleans junk that is always safe to remove. Everything else is "
                                "your choice, so Vantel suggests it below."),
                 13, 400, Ink::Muted);
    explain->setLineHeight(1.4);
    words->addWidget(explain);
    words->addSpacing(6);

    auto *buttons = new QWidget;
    auto *flow = new cards::FlowLayout(buttons, 10, 8);
    // Button and switch callbacks capture this guarded pointer instead of the raw one, so a late
    // call after the card is gone does nothing.
    QPointer<HealthCard> self(this);
    m_optimize = new ActionButton(QStringLiteral("Optimise now"), QStringLiteral("bolt"),
                                  ActionButton::Style::Filled, [self] {
                                      if (self)
                                          runInBackground(self->optimize(), QStringLiteral("health card"));
                                  });
    m_optimize->setObjectName(QStringLiteral("optimizeButton"));
    m_boost = new ActionButton(QStringLiteral("Quick boost"), QStringLiteral("rocket_launch"),
                               ActionButton::Style::Tonal, [self] {
                                   if (self)
                                       runInBackground(self->boost(), QStringLiteral("health card"));
                               });
    m_boost->setObjectName(QStringLiteral("boostButton"));
    m_check = new ActionButton(QStringLiteral("Check again"), QStringLiteral("refresh"),
                               ActionButton::Style::Text, [self] {
                                   if (self)
                                       runInBackground(self->reload(), QStringLiteral("health card"));
                               });
    m_check->setObjectName(QStringLiteral("healthCheckAgain"));
    flow->addWidget(m_optimize);
    flow->addWidget(m_boost);
    flow->addWidget(m_check);
    words->addWidget(buttons);

    auto *autoRow = new QHBoxLayout;
    autoRow->setSpacing(12);
    m_autoSwitch = new VantelSwitch(false, [self](bool value) {
        if (self)
            runInBackground(self->setAutoClean(value), QStringLiteral("health card"));
    });
    m_autoSwitch->setObjectName(QStringLiteral("autoCleanSwitch"));
    m_autoSwitch->setAccessibleName(QStringLiteral("Clean up automatically once a week"));
    autoRow->addWidget(m_autoSwitch, 0, Qt::AlignVCenter);
    auto *autoText = new Text(QStringLiteral("Clean up automatically once a week, when you're not busy"), 13,
                              400, Ink::Muted);
    autoRow->addWidget(autoText, 1, Qt::AlignVCenter);
    words->addLayout(autoRow);
    top->addLayout(words, 1);
    column->addLayout(top);

    m_divider = new Divider;
    column->addSpacing(16);
    column->addWidget(m_divider);
    column->addSpacing(6);
    // Starts empty; rebuildIssues() fills it with one row per issue.
    m_issues = new QVBoxLayout;
    m_issues->setSpacing(0);
    column->addLayout(m_issues);
    m_panel = new GlassPanel(content, QMargins(22, 22, 22, 18));
    outer->addWidget(m_panel);

    connect(m_jobs, &cards::ActionRunner::changed, this, &HealthCard::syncBusy);
    // Puts the card into its loading look before the first answer arrives. It touches nearly every
    // widget made above, so it has to come after they are built.
    sync();
    runInBackground(reload(), QStringLiteral("health card"));
}

HealthCard::~HealthCard() = default;

bool HealthCard::busy() const
{
    return m_jobs->busy();
}

// Turns false with the first scored report. A failed reload later keeps m_health, so the card does
// not fall back to the loading look.
bool HealthCard::loadingShown() const
{
    return !hasScore(m_health);
}

QString HealthCard::loadingText() const
{
    return m_loadingText->text();
}

QString HealthCard::healthLabel() const
{
    return m_label->text();
}

QString HealthCard::headline() const
{
    return m_headline->text();
}

// Reads the report and settings and applies them together, so a failure of either leaves the
// earlier values on screen. Emits loaded() on success and loadFailed() on an engine error,
// provided the card still exists.
QCoro::Task<> HealthCard::reload()
{
    // Taken before the first wait: afterwards the card may be gone, and members may be touched
    // only once this pointer has been checked.
    QPointer<HealthCard> self(this);
    QPointer<EngineClient> client = m_client;
    try {
        co_await cards::needClient(client);
        // Both at the same time; applied only when both arrive.
        QCoro::Task<QJsonObject> healthCall = client->speedHealth();
        QCoro::Task<QJsonObject> settingsCall = client->settings();
        QJsonObject health = co_await std::move(healthCall);
        const QJsonObject settings = co_await std::move(settingsCall);
        if (!self)
            co_return;
        m_health = std::move(health);
        m_autoClean = settings.value(QStringLiteral("auto_clean")).toBool(false);
        // Cleared before sync(), which builds the loading text from it.
        m_error.reset();
        sync();
        emit loaded();
    } catch (const EngineException &e) {
        if (!self)
            co_return;
        m_error = e.message();
        sync();
        // A retry is arranged only when there is no report to show. The callback tests again,
        // because another reload, such as from "Check again", may have succeeded in the meantime.
        if (!hasScore(m_health))
            cards::retryWhenShown(this, m_retryDelay, [this] {
                if (!hasScore(m_health))
                    runInBackground(reload(), QStringLiteral("health card"));
            });
        emit loadFailed();
    }
}

QCoro::Task<> HealthCard::optimize()
{
    QCoro::Task<> job = runJob(false);
    co_await std::move(job);
}

QCoro::Task<> HealthCard::boost()
{
    QCoro::Task<> job = runJob(true);
    co_await std::move(job);
}

// The common path of both jobs: progressDialog() does the work and reloadIfThere() is handed over
// as the reload step. Both use the same runner and the same key, "job".
QCoro::Task<> HealthCard::runJob(bool boost)
{
    QPointer<HealthCard> self(this);
    QPointer<EngineClient> client = m_client;
    // Copied before any wait, so the action needs nothing from the card but its guarded pointer.
    const RocketTimings timings = m_timings;
    cards::ActionOptions options;
    options.key = QStringLiteral("job");
    options.reload = [self] { return reloadIfThere(self); };
    cards::ActionRunner::Action action = [self, client, boost, timings] {
        return progressDialog(self, client, boost, timings);
    };
    QCoro::Task<bool> running = m_jobs->run(std::move(action), std::move(options));
    co_await std::move(running);
}

// Shows the new value at once and saves it afterwards, so the switch does not wait for the engine.
QCoro::Task<> HealthCard::setAutoClean(bool value)
{
    QPointer<HealthCard> self(this);
    QPointer<EngineClient> client = m_client;
    m_autoClean = value;
    sync();
    cards::ActionOptions options;
    // The counter gives each save its own key, "auto_clean 1" and then "auto_clean 2", so two
    // quick flips are not the same action to the runner.
    options.key = QStringLiteral("auto_clean %1").arg(++m_saves);
    options.exclusive = false;
    cards::ActionRunner::Action action = [client, change = oneSetting(QStringLiteral("auto_clean"), value)] {
        return saveSetting(client, change);
    };
    QCoro::Task<bool> saving = m_saving->run(std::move(action), std::move(options));
    const bool saved = co_await std::move(saving);
    // A failed save puts the switch back, so it never shows a setting the engine does not have.
    if (!saved && self) {
        m_autoClean = !value;
        sync();
    }
}

// Brings the widgets in line with the stored state. It can be called at any time after
// construction, since it reads members and starts no engine call.
void HealthCard::sync()
{
    const bool loading = loadingShown();
    m_loadingPanel->setVisible(loading);
    m_panel->setVisible(!loading);
    m_loadingText->setText(m_error ? *m_error + QStringLiteral(" Trying again…")
                                   : QStringLiteral("Checking your Mac's health…"));
    // Set before the early return below, so the switch is right even while the loading look is up.
    // An unknown setting shows as off.
    m_autoSwitch->setValue(m_autoClean.value_or(false));
    if (loading) {
        syncBusy();
        return;
    }
    // The report is certain to be present here, because loadingShown() was false.
    const QJsonObject &health = *m_health;
    // The fraction is cut off, not rounded: with issues present, 59.9 becomes 59 and falls in the
    // Danger range.
    const int score = int(std::trunc(health.value(QStringLiteral("score")).toDouble()));
    const QList<QJsonObject> issues = issuesOf(health);
    // Kept in a member so that changeEvent() can resolve the same ink again under a new palette.
    m_stateInk = stateInkFor(score, issues.size());
    m_ring->setScore(score, cards::inkColor(this, m_stateInk));
    m_label->setInk(m_stateInk);
    m_label->setText(QStringLiteral("MAC HEALTH"));
    m_headline->setText(issues.isEmpty()     ? QStringLiteral("Your Mac is in great shape")
                        : issues.size() == 1 ? QStringLiteral("1 thing to look at")
                                             : QStringLiteral("%1 things to look at").arg(issues.size()));
    const double junk = numberIn(health, QStringLiteral("junk_bytes"));
    m_optimize->setLabel(junk > 0 ? QStringLiteral("Optimise now · ") + formatBytes(junk)
                                  : QStringLiteral("Optimise now"));
    m_divider->setVisible(!issues.isEmpty());
    // Unchanged issues keep their rows, so a reload with the same answer does not replace buttons
    // under the pointer.
    if (issues != m_shownIssues)
        rebuildIssues(issues);
    // Has to follow the rebuild: fresh "clean" buttons start enabled and must be disabled if a job
    // is running.
    syncBusy();
}

// Replaces all issue rows and remembers the list they were built from, which sync() compares
// against next time.
void HealthCard::rebuildIssues(const QList<QJsonObject> &issues)
{
    for (QWidget *row : std::as_const(m_issueRows)) {
        // deleteLater() leaves the row alive until the event loop gets to it, so it is hidden now
        // to avoid showing beside its replacement.
        row->hide();
        row->deleteLater();
    }
    m_issueRows.clear();
    // These buttons belong to the rows being deleted; keeping them would leave syncBusy() with
    // dangling pointers.
    m_cleanButtons.clear();
    // This frees the layout's items, not the widgets they refer to, which were scheduled for
    // deletion above.
    while (QLayoutItem *item = m_issues->takeAt(0))
        delete item;
    for (const QJsonObject &issue : issues) {
        QWidget *row = issueRow(issue);
        m_issues->addWidget(row);
        // Comes after addWidget(), which gives the row its parent; shown earlier, it would open as
        // a window of its own.
        row->show();
        m_issueRows << row;
    }
    m_shownIssues = issues;
}

// Builds one row: icon tile, title and detail, and a button when fixLabel() has a text for the
// key. The row is returned without a parent, so the caller must place it in a layout.
QWidget *HealthCard::issueRow(const QJsonObject &issue)
{
    const QString key = textIn(issue, QStringLiteral("fix"));
    const Ink ink = severityInk(textIn(issue, QStringLiteral("severity")));
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("issueRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 10, 0, 0);
    h->setSpacing(12);
    auto *tile = new cards::IconTile(fixIcon(key), 36, 10, 20);
    tile->setObjectName(QStringLiteral("issueTile"));
    tile->setTint(ink, 0.14);
    h->addWidget(tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new Text(textIn(issue, QStringLiteral("title")), 14, 650);
    title->setObjectName(QStringLiteral("issueTitle"));
    texts->addWidget(title);
    auto *detail = new Text(textIn(issue, QStringLiteral("detail")), 12.5, 400, Ink::Muted);
    detail->setObjectName(QStringLiteral("issueDetail"));
    texts->addWidget(detail);
    h->addLayout(texts, 1);
    const std::optional<QString> label = fixLabel(key);
    if (label) {
        QPointer<HealthCard> self(this);
        auto *fix = new ActionButton(*label, QString(), ActionButton::Style::Outlined, [self, key] {
            if (!self)
                return;
            // "clean" is handled here by the optimise job. Other keys go to the callback given at
            // construction, and the click does nothing if none was given.
            if (key == QLatin1String("clean"))
                runInBackground(self->optimize(), QStringLiteral("health card"));
            else if (self->m_onFix)
                self->m_onFix(key);
        });
        fix->setObjectName(QStringLiteral("fixButton"));
        fix->setProperty("fixKey", key);
        // Collected so that syncBusy() can disable them with the main buttons, as they start the
        // same job.
        if (key == QLatin1String("clean"))
            m_cleanButtons << fix;
        h->addWidget(fix, 0, Qt::AlignVCenter);
    }
    return row;
}

// Runs on each change of the job runner and at the end of sync(). Either job marks the optimise
// button busy and disables boost and the "clean" fixes; the other fix buttons and "Check again"
// stay usable.
void HealthCard::syncBusy()
{
    const bool running = busy();
    m_optimize->setBusy(running, QStringLiteral("Optimising…"));
    m_boost->setEnabled(!running);
    for (ActionButton *clean : std::as_const(m_cleanButtons))
        clean->setEnabled(!running);
}

void HealthCard::changeEvent(QEvent *event)
{
    // The ring stores a resolved colour, so a palette change must resolve the ink again. Passing
    // the score it already has normally takes the repaint path in setScore(). Before the first
    // scored report no state ink has been chosen, so nothing is done.
    if (event->type() == QEvent::PaletteChange && hasScore(m_health))
        m_ring->setScore(m_ring->score(), cards::inkColor(this, m_stateInk));
    QWidget::changeEvent(event);
}

} // namespace vantel
