// The Performance page, light and dark, at the page area of a 1240 x 800 window and of the 1000 x 660
// minimum, from the top and scrolled to the updater; the whole page long; and the power card in its Windows
// variant.

#include "screen_registry.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "features/performance/app_updater_card.h"
#include "features/performance/performance_page.h"
#include "features/performance/power_card.h"
#include "standin_engine.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

// A page area and the word that stands for it in the picture names. Here the word is the width of
// the window, not of the page: "1240" goes with a page 996 wide.
struct Size
{
    QSize size;
    QString name;
};

// Builds a fresh page on its own controller and hands the page back through out, so that a caller
// can steer it. Controller and page are children of the host and are deleted with it; the page
// pointer must not be used after that.
QWidget *pageHost(screens::Context &ctx, PerformancePage **out)
{
    auto *host = new QWidget;
    auto *controller = new StatusController(&ctx.client(), host);
    auto *page = new PerformancePage(controller, {}, host);
    auto *layout = new QVBoxLayout(host);
    // Without margins the page gets the full stage, so its width is exactly the one in the size
    // table.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    *out = page;
    return host;
}

} // namespace

VANTEL_SCREENS(performance)
{
    const QList<Size> sizes{{QSize(996, 716), QStringLiteral("1240")},
                            {QSize(756, 576), QStringLiteral("1000")}};
    for (const Size &size : sizes)
        for (bool dark : {false, true}) {
            PerformancePage *page = nullptr;
            QWidget *stage = ctx.stage(pageHost(ctx, &page), dark, size.size, 0);
            stage->show();
            // Gives the page's first loads and its opening movements time to finish, as nothing
            // here awaits them one by one.
            screens::Context::settle(1800);
            ctx.shoot(stage, QStringLiteral("performance_%1_%2").arg(size.name, screens::themeName(dark)),
                      300);
        }
    // Scrolled by the health card's fixes to the power card and to the updater.
    for (const QString &fix : {QStringLiteral("power"), QStringLiteral("updates")})
        for (const Size &size : sizes)
            for (bool dark : {false, true}) {
                PerformancePage *page = nullptr;
                QWidget *stage = ctx.stage(pageHost(ctx, &page), dark, size.size, 0);
                stage->show();
                screens::Context::settle(1500);
                // Called only after the page was shown and had settled, since the place of a card
                // is known only once the layout has run.
                page->openFix(fix);
                // A second wait, so the picture shows the page after the scrolling has come to
                // rest.
                screens::Context::settle(900);
                ctx.shoot(
                    stage,
                    QStringLiteral("performance_%1_%2_%3").arg(size.name, screens::themeName(dark), fix),
                    300);
            }
    // The whole page at once.
    for (const Size &size : sizes)
        for (bool dark : {false, true}) {
            PerformancePage *page = nullptr;
            // Only the height changes. The width stays that of the real page, so texts wrap and
            // cards fall into columns as they do in the window.
            QWidget *stage = ctx.stage(pageHost(ctx, &page), dark, QSize(size.size.width(), 3000), 0);
            stage->show();
            screens::Context::settle(1800);
            ctx.shoot(stage,
                      QStringLiteral("performance_%1_%2_whole").arg(size.name, screens::themeName(dark)),
                      300);
        }

    // Cards in other states: the Windows power plans of a laptop, a failed first load, and the updater while
    // jobs run and one has failed.
    standin::Engine &engine = ctx.engine();
    // What the engine would answer on a Windows laptop. The second plan is the active one and
    // carries no description, so the picture shows a plan with that text and one without. Its guid
    // is the card's own constant, so the two can't drift apart.
    const QJsonObject windowsPower{
        {QStringLiteral("supported"), true},
        {QStringLiteral("mac"), false},
        {QStringLiteral("laptop"), true},
        {QStringLiteral("plans"),
         QJsonArray{
             QJsonObject{{QStringLiteral("guid"), QStringLiteral("381b4222-f694-41f0-9685-ff5bb260df2e")},
                         {QStringLiteral("name"), QStringLiteral("Balanced")},
                         {QStringLiteral("active"), false},
                         {QStringLiteral("description"), QStringLiteral("Speed when you need it.")}},
             QJsonObject{{QStringLiteral("guid"), PowerCard::kPowerSaver},
                         {QStringLiteral("name"), QStringLiteral("Power saver")},
                         {QStringLiteral("active"), true}}}}};
    for (bool dark : {false, true}) {
        engine.setHook("GET", QStringLiteral("/speed/power"), {0, standin::Reply::json(windowsPower)});
        auto *power = new PowerCard(&ctx.client());
        QWidget *stage = ctx.stage(power, dark, QSize(470, 470));
        stage->show();
        screens::Context::settle(900);
        ctx.shoot(stage, QStringLiteral("performance_power_windows_%1").arg(screens::themeName(dark)), 300);
        // Takes the Windows answer away before the failing one is set for the same path.
        engine.clearHooks();

        engine.setHook("GET", QStringLiteral("/speed/power"),
                       {0, standin::Reply::error(500, QStringLiteral("The power service did not answer."))});
        // A new card, because the failed state belongs to a first load; the card above already
        // holds plans.
        auto *failed = new PowerCard(&ctx.client());
        stage = ctx.stage(failed, dark, QSize(470, 300));
        stage->show();
        screens::Context::settle(700);
        ctx.shoot(stage, QStringLiteral("performance_power_failed_%1").arg(screens::themeName(dark)), 300);
        // Cleared in each round, so neither the updater card nor a later area meets the 500.
        engine.clearHooks();
    }
    for (bool dark : {false, true}) {
        auto *updater = new AppUpdaterCard(&ctx.client());
        QWidget *stage = ctx.stage(updater, dark, QSize(720, 760));
        stage->show();
        // Lets the list of apps arrive first, so that the update has rows to show its progress in.
        screens::Context::settle(600);
        // Started without awaiting it. An awaited update would come back only when its jobs are
        // over, and the running state would be gone before the picture.
        runInBackground(
            updater->update({QStringLiteral("com.spotify.client"), QStringLiteral("com.apple.Keynote")}),
            QStringLiteral("screens"));
        screens::Context::settle(700);
        ctx.shoot(stage, QStringLiteral("performance_updater_running_%1").arg(screens::themeName(dark)), 300);
    }
}
