// The dashboard cards in their main states, light and dark, at the widths the dashboard gives them: about 700
// px in the full-size window and 500 px in the smallest one.

#include "screen_registry.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "features/dashboard/advisor_card.h"
#include "kit/page/card_kit.h"
#include "features/dashboard/guards_card.h"
#include "features/dashboard/shield_alert_card.h"
#include "features/dashboard/startup_card.h"
#include "features/dashboard/weekly_report_card.h"
#include "standin_engine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLayout>
#include <QVBoxLayout>

#include <functional>

using namespace vantel;

namespace {

const QList<int> kWidths{700, 500};
// How long a request shown in flight is held. Short enough that held requests never fill the client's
// connections to the engine, long enough to outlast the shot.
constexpr int kInFlightMs = 2500;

// Times are given as an age so that the cards show the same distance from now on each run:
// iso(600) is ten minutes ago, in UTC.
QString iso(qint64 secondsAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODate);
}

// Replaces only the alerts and leaves the other shield fields alone. toObject() yields a separate
// value, so the changed shield has to be inserted back into the status to take effect.
void setAlerts(standin::Engine &engine, const QJsonArray &alerts)
{
    QJsonObject shield = engine.status().value(QStringLiteral("ransomware_shield")).toObject();
    shield.insert(QStringLiteral("alerts"), alerts);
    engine.status().insert(QStringLiteral("ransomware_shield"), shield);
}

QJsonObject suspect(const char *name, int pid, double rate, const char *exe)
{
    return {{QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("pid"), pid},
            {QStringLiteral("bytes_per_sec"), rate},
            {QStringLiteral("exe"), QLatin1String(exe)}};
}

// Builds a card over a fresh status controller, lets it load, fits the stage to the card's height and shoots
// it.
void shootCard(screens::Context &ctx, const QString &name, int width, bool dark,
               const std::function<QWidget *(StatusController *)> &make,
               const std::function<void(QWidget *)> &prepare = {}, int settleMs = 400)
{
    // Owns the controller and, further down, the card. The stage in turn owns this host, so the
    // delete at the end of shoot takes all of them together.
    auto *host = new QWidget;
    auto *controller = new StatusController(&ctx.client(), host);
    // The refresh finishes through the event loop, so the settle after it gives the answer time to
    // arrive before the card is built on the controller.
    runInBackground(controller->refresh(), QStringLiteral("screens"));
    screens::Context::settle(150);
    QWidget *card = make(controller);
    card->setParent(host);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    // The stage starts out 1600 high; the stretch takes up the spare height so that the card is
    // not pulled taller than it needs to be.
    column->addStretch(1);
    QWidget *stage = ctx.stage(host, dark, QSize(width, 1600));
    // Shown before measuring, so that the card gets its real width and has time to load its own
    // data; its height depends on what it ends up showing.
    stage->show();
    screens::Context::settle(500);
    // Runs after the first wait, so the clicks land on a card that has had 500 ms to load, and
    // before the measurement, so a card that unfolds is measured unfolded.
    if (prepare) {
        prepare(card);
        screens::Context::settle(300);
    }
    // Wrapped text makes the height depend on the width, so the layout is asked for its height at
    // this width where it supports that. The card must have a layout, since the pointer is used
    // unchecked.
    const int height = card->layout()->hasHeightForWidth() ? card->layout()->totalHeightForWidth(width)
                                                           : card->sizeHint().height();
    // The 48 is twice the default margin of 24 that stage() applies, and has to change with it. A
    // card 300 high at width 700 gives a stage of 748 x 348; the floor of 40 keeps a card with
    // almost no height from producing a sliver.
    stage->resize(width + 48, std::max(height, 40) + 48);
    ctx.shoot(stage,
              name + QLatin1Char('_') + QString::number(width) + QLatin1Char('_') + screens::themeName(dark),
              settleMs);
}

// Makes four calls in a fixed order: 700 light, 700 dark, 500 light, 500 dark. Hooks set inside
// the callback are therefore set anew for each picture.
void eachSize(const std::function<void(int width, bool dark)> &shoot)
{
    for (int width : kWidths)
        for (bool dark : {false, true})
            shoot(width, dark);
}

} // namespace

VANTEL_SCREENS(cards)
{
    standin::Engine &engine = ctx.engine();
    // A copy taken before anything is changed. The alert pictures overwrite the live status, and
    // this is what they are reset from.
    const QJsonObject original = engine.status();

    // ---- Ransomware alerts ----
    const QJsonObject decoy{
        {QStringLiteral("id"), QStringLiteral("a1")},
        {QStringLiteral("at"), iso(1500)},
        {QStringLiteral("path"), QStringLiteral("/Users/sam/Documents/.vantel-decoy.docx")},
        {QStringLiteral("reason"), QStringLiteral("protected decoy file modified")}};
    // Newer than the decoy alert, at 10 minutes against 25, and with suspects attached. The rates
    // are bytes per second: 9437184 is 9 x 1024 x 1024 and 1572864 is 1.5 x 1024 x 1024.
    const QJsonObject rename{
        {QStringLiteral("id"), QStringLiteral("a2")},
        {QStringLiteral("at"), iso(600)},
        {QStringLiteral("path"), QStringLiteral("/Users/sam/Pictures/Holiday/IMG_2041.jpg")},
        {QStringLiteral("reason"), QStringLiteral("212 files renamed in 8 seconds")},
        {QStringLiteral("suspects"),
         QJsonArray{suspect("photolocker", 4182, 9437184, "/private/tmp/.x/photolocker"),
                    suspect("Dropbox", 611, 1572864, "/Applications/Dropbox.app/Contents/MacOS/Dropbox")}}};
    struct AlertState
    {
        QString name;
        QJsonArray alerts;
        std::optional<standin::Hook> rollback;
        // Whether the details buttons are pressed before the shot.
        bool open = false;
    };
    const QList<AlertState> alertStates{
        {QStringLiteral("cards_alert_harmless"), QJsonArray{decoy},
         standin::Hook{0, standin::Reply::json(QJsonObject{{QStringLiteral("restorable"), 0}})}},
        {QStringLiteral("cards_alert_attack"), QJsonArray{decoy, rename}, std::nullopt},
        {QStringLiteral("cards_alert_details"), QJsonArray{rename}, std::nullopt, true},
        {QStringLiteral("cards_alert_checking"), QJsonArray{rename},
         standin::Hook{kInFlightMs, std::nullopt}}};
    for (const AlertState &state : alertStates) {
        eachSize([&](int width, bool dark) {
            // Each picture starts from the original status with no hooks, so neither the alerts
            // nor the rollback answer of the previous state can leak into this one.
            engine.status() = original;
            setAlerts(engine, state.alerts);
            engine.clearHooks();
            if (state.rollback)
                engine.setHook("GET", QStringLiteral("/protection/rollback"), *state.rollback);
            shootCard(
                ctx, state.name, width, dark,
                [](StatusController *c) { return new ShieldAlertCard(c, [] {}); },
                [open = state.open](QWidget *card) {
                    // Clicks each details button found, as a card may show more than one alert.
                    if (open)
                        for (auto *b :
                             card->findChildren<cards::ActionButton *>(QStringLiteral("detailsButton")))
                            b->click();
                });
        });
    }
    // The last alert state leaves both a hook and changed alerts behind; the startup cards below
    // need neither.
    engine.clearHooks();
    engine.status() = original;

    // ---- Startup items ----
    eachSize([&](int width, bool dark) {
        shootCard(ctx, QStringLiteral("cards_startup_two"), width, dark,
                  [](StatusController *c) { return new StartupCard(c); });
    });
    eachSize([&](int width, bool dark) {
        // Holds the removal so that the card is caught waiting for it. After the click shootCard
        // waits 300 ms and then 400 ms, so the picture is taken about 700 ms in, well inside the
        // 2500 ms hold.
        engine.setHook("POST", QStringLiteral("/guard/startup/remove"),
                       {kInFlightMs, standin::Reply::json(QJsonObject{})});
        shootCard(
            ctx, QStringLiteral("cards_startup_deciding"), width, dark,
            [](StatusController *c) { return new StartupCard(c); },
            [](QWidget *card) {
                // The cast holds because the factory just above returns a StartupCard. If the row
                // or its button is not there, nothing is clicked and the picture is still taken,
                // showing the card at rest.
                auto *startup = static_cast<StartupCard *>(card);
                if (QWidget *row = startup->rowOf(QStringLiteral("com.update.helper")))
                    if (auto *remove = row->findChild<cards::ActionButton *>(QStringLiteral("removeButton")))
                        remove->click();
            });
    });
    // Drops the held removal before the next group.
    engine.clearHooks();
    const QJsonObject one{
        {QStringLiteral("recent"),
         QJsonArray{QJsonObject{
             {QStringLiteral("type"), QStringLiteral("startup.new")},
             {QStringLiteral("verdict"), QStringLiteral("unknown")},
             {QStringLiteral("item"), QJsonObject{{QStringLiteral("id"), QStringLiteral("x")},
                                                  {QStringLiteral("name"), QStringLiteral("Zoom Updater")},
                                                  {QStringLiteral("kind"), QStringLiteral("login item")},
                                                  {QStringLiteral("program"), QString()}}}}}}};
    eachSize([&](int width, bool dark) {
        engine.setHook("GET", QStringLiteral("/guard/startup"), {0, standin::Reply::json(one)});
        shootCard(ctx, QStringLiteral("cards_startup_one"), width, dark,
                  [](StatusController *c) { return new StartupCard(c); });
    });
    engine.clearHooks();

    // ---- Security advisor ----
    eachSize([&](int width, bool dark) {
        shootCard(ctx, QStringLiteral("cards_advisor_open"), width, dark,
                  [](StatusController *c) { return new AdvisorCard(c); });
    });
    eachSize([&](int width, bool dark) {
        // Held for the same reason as the startup removal: the shot falls about 700 ms after the
        // click, while the fix is still in flight.
        engine.setHook("POST", QStringLiteral("/advisor/firewall/fix"),
                       {kInFlightMs, standin::Reply::json(QJsonObject{})});
        shootCard(
            ctx, QStringLiteral("cards_advisor_fixing_unfolded"), width, dark,
            [](StatusController *c) { return new AdvisorCard(c); },
            [](QWidget *card) {
                auto *advisor = static_cast<AdvisorCard *>(card);
                // Unfolds the checks that are fine, then starts the fix, so one picture shows
                // both. The fix button is looked up only after the first click, and either button
                // may be missing without stopping the shot.
                if (advisor->fineButton())
                    advisor->fineButton()->click();
                if (auto *fix = advisor->fixButtonOf(QStringLiteral("firewall")))
                    fix->click();
            });
    });
    engine.clearHooks();
    // Both checks are ok, so this answer leaves the advisor nothing to recommend.
    const QJsonArray fine{
        QJsonObject{{QStringLiteral("key"), QStringLiteral("firewall")},
                    {QStringLiteral("title"), QStringLiteral("Firewall is on")},
                    {QStringLiteral("ok"), true}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("updates")},
                    {QStringLiteral("title"), QStringLiteral("System updates are installed")},
                    {QStringLiteral("ok"), true}}};
    eachSize([&](int width, bool dark) {
        engine.setHook("GET", QStringLiteral("/advisor"),
                       {0, standin::Reply::json(QJsonObject{{QStringLiteral("checks"), fine}})});
        shootCard(ctx, QStringLiteral("cards_advisor_secure"), width, dark,
                  [](StatusController *c) { return new AdvisorCard(c); });
    });
    engine.clearHooks();

    // ---- Weekly report ----
    const auto todo = [](const char *text, const char *page) {
        return QJsonObject{{QStringLiteral("text"), QLatin1String(text)},
                           {QStringLiteral("page"), QLatin1String(page)}};
    };
    struct Report
    {
        QString name;
        QJsonObject answer;
    };
    const QList<Report> reports{
        {QStringLiteral("cards_weekly_warning"), {}},
        {QStringLiteral("cards_weekly_danger"),
         QJsonObject{{QStringLiteral("score"), 42},
                     {QStringLiteral("todo"),
                      QJsonArray{todo("Deal with the 2 threats that were found.", "protection"),
                                 todo("Turn on web protection in your browser.", "internet"),
                                 todo("Clean up 2.1 GB of junk files.", "cleanup"),
                                 todo("Review the apps that can use your camera.", "privacy"),
                                 todo("Update 3 apps.", "performance")}},
                     {QStringLiteral("threats_stopped"), 12},
                     {QStringLiteral("sites_blocked"), 1408},
                     {QStringLiteral("scans"), 9},
                     {QStringLiteral("files_checked"), 2315877}}},
        {QStringLiteral("cards_weekly_clean"), QJsonObject{{QStringLiteral("score"), 100},
                                                           {QStringLiteral("todo"), QJsonArray{}},
                                                           {QStringLiteral("threats_stopped"), 0},
                                                           {QStringLiteral("sites_blocked"), 3},
                                                           {QStringLiteral("scans"), 7},
                                                           {QStringLiteral("files_checked"), 804112}}}};
    for (const Report &report : reports) {
        QList<int> widths = kWidths;
        // Works on a copy, since kWidths is shared with the other cards. Each report is drawn at
        // 820, 700 and 500 in both themes, six pictures, so the three reports make eighteen.
        widths.prepend(820); // wide: the ring beside the text
        for (int width : widths)
            for (bool dark : {false, true}) {
                // Cleared for each picture because a report with an empty answer relies on no hook
                // being present; a hook left from another report would replace it.
                engine.clearHooks();
                if (!report.answer.isEmpty())
                    engine.setHook("GET", QStringLiteral("/reports/weekly"),
                                   {0, standin::Reply::json(report.answer)});
                shootCard(
                    ctx, report.name, width, dark,
                    [](StatusController *c) { return new WeeklyReportCard(c, [](int) {}); },
                    [](QWidget *card) { static_cast<WeeklyReportCard *>(card)->ring()->finish(); });
            }
    }
    engine.clearHooks();

    // ---- Behaviour protection ----
    QList<int> guardWidths = kWidths;
    // Adds one width to a copy of the list, so this card is drawn at 790, 700 and 500, six
    // pictures in all.
    guardWidths.prepend(790); // the two guards side by side
    for (int width : guardWidths)
        for (bool dark : {false, true})
            shootCard(ctx, QStringLiteral("cards_guards"), width, dark,
                      [](StatusController *c) { return new GuardsCard(c); });
    for (bool dark : {false, true}) {
        // The hook covers the request for c1 alone, while the click below goes to the first
        // allowButton that findChild returns. The two have to belong together, or the request is
        // not held and the busy state may be gone before the shot.
        engine.setHook("POST", QStringLiteral("/guards/credential/c1/allow"),
                       {kInFlightMs, standin::Reply::json(QJsonObject{})});
        shootCard(
            ctx, QStringLiteral("cards_guards_busy"), 700, dark,
            [](StatusController *c) { return new GuardsCard(c); },
            [](QWidget *card) {
                if (auto *allow = card->findChild<cards::ActionButton *>(QStringLiteral("allowButton")))
                    allow->click();
            });
    }
    // The engine belongs to the Context and outlives this function, so hooks and status are put
    // back for whatever is rendered next.
    engine.clearHooks();
    engine.status() = original;
}
