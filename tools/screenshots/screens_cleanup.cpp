// The Cleanup page with results (big files ticked, then the duplicates with the extra copies picked, then
// opened on the uninstaller), light and dark, at the page area of a 1240 x 800 window and of the 1000 x 660
// minimum; a search that runs, the uninstaller's failed first load and the leftovers dialog.

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "features/cleanup/cleanup_page.h"
#include "features/cleanup/file_finder_card.h"
#include "features/cleanup/uninstaller_card.h"
#include "kit/page/job_follower.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

struct CleanupClient : EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> put(QJsonObject state)
    {
        return send("PUT", QStringLiteral("/standin/cleanup"), state);
    }
};

struct Size
{
    QSize size;
    QString name;
};

const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")},
                       {QSize(756, 576), QStringLiteral("small")}};

struct Shown
{
    QWidget *stage;
    CleanupPage *page;
};

Shown showPage(screens::Context &ctx, bool dark, QSize size, std::optional<QString> focus)
{
    auto *host = new QWidget;
    auto *status = new StatusController(&ctx.client(), host);
    auto *page = new CleanupPage(status, std::move(focus), host);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    QWidget *stage = ctx.stage(host, dark, size, 0);
    stage->show();
    screens::Context::settle(400);
    // The stage is not put on a screen: one render stands for the page's first frame.
    (void)stage->grab();
    return {stage, page};
}

} // namespace

VANTEL_SCREENS(cleanup)
{
    standin::Engine &engine = ctx.engine();
    const int pace = engine.pace();
    engine.setPace(0);
    CleanupClient seeder(ctx.client().base());
    // As a Windows engine would list them, so the preinstalled apps show too.
    testing::await(seeder.put(QJsonObject{{QStringLiteral("sample_bloatware"), true}}));
    // Both searches have run to their end.
    testing::await(ctx.client().startDiskSearch(QStringLiteral("large")));
    testing::await(ctx.client().startDiskSearch(QStringLiteral("duplicates")));
    engine.step(40);

    for (const Size &size : kSizes) {
        for (const bool dark : {false, true}) {
            const QString suffix = size.name + QLatin1Char('_') + screens::themeName(dark);

            // The top: big files with two ticked.
            {
                Shown shown = showPage(ctx, dark, size.size, std::nullopt);
                FileFinderCard *finder = shown.page->finderCard();
                const QStringList paths = finder->rowPaths();
                for (int i = 0; i < 2 && i < paths.size(); ++i)
                    finder->toggle(paths.at(i));
                screens::Context::settle(150);
                ctx.shoot(shown.stage, QStringLiteral("cleanup_big_") + suffix);
            }
            // Opened on the file finder, duplicates with the extra copies picked.
            {
                Shown shown = showPage(ctx, dark, size.size, QStringLiteral("disk"));
                FileFinderCard *finder = shown.page->finderCard();
                finder->setMode(QStringLiteral("duplicates"));
                finder->chooseExtraCopies();
                screens::Context::settle(700);
                ctx.shoot(shown.stage, QStringLiteral("cleanup_duplicates_") + suffix);
            }
            // Opened on the uninstaller.
            {
                Shown shown = showPage(ctx, dark, size.size, QStringLiteral("uninstall"));
                screens::Context::settle(700);
                ctx.shoot(shown.stage, QStringLiteral("cleanup_uninstaller_") + suffix);
            }
        }
    }

    // A search that runs, and the uninstaller after a failed first load (light, the small page).
    testing::await(seeder.put(QJsonObject{
        {QStringLiteral("large"), QJsonObject{{QStringLiteral("state"), QStringLiteral("running")}}}}));
    engine.step(3);
    engine.setHook(
        "GET", QStringLiteral("/speed/programs"),
        standin::Hook{0, standin::Reply::error(503, QStringLiteral("The program list is not ready yet.")),
                      -1});
    {
        Shown shown = showPage(ctx, false, kSizes[1].size, std::nullopt);
        QScrollBar *bar = shown.page->scrollArea()->verticalScrollBar();
        bar->setValue(shown.page->finderCard()->mapTo(shown.page->scrollArea()->widget(), QPoint(0, 0)).y());
        screens::Context::settle(200);
        ctx.shoot(shown.stage, QStringLiteral("cleanup_running_small_light"));
    }
    engine.clearHooks();
    engine.step(40);

    // The leftovers dialog over the page, dark.
    {
        Shown shown = showPage(ctx, true, kSizes[0].size, QStringLiteral("uninstall"));
        UninstallerCard *card = shown.page->uninstallerCard();
        QList<QJsonObject> leftovers{
            QJsonObject{{QStringLiteral("path"), QStringLiteral("~/Library/Application Support/Spotify")},
                        {QStringLiteral("bytes"), 24117248}},
            QJsonObject{{QStringLiteral("path"), QStringLiteral("~/Library/Caches/com.spotify.client")},
                        {QStringLiteral("bytes"), 8388608}},
            QJsonObject{
                {QStringLiteral("path"), QStringLiteral("~/Library/Preferences/com.spotify.client.plist")},
                {QStringLiteral("bytes"), 12288}}};
        auto *dialog = new LeftoversDialog(card->window(), QStringLiteral("Spotify"), leftovers);
        dialog->setTicked(leftovers.last().value(QStringLiteral("path")).toString(), false);
        dialog->show();
        screens::Context::settle(300);
        ctx.shoot(dialog, QStringLiteral("cleanup_leftovers_dark"));
        delete shown.stage;
    }
    engine.setPace(pace);
}
