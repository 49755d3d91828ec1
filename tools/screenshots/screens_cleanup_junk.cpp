// The junk cleaner card: idle, scanning (the ring at 0, 50 and 100 %), listed in the wide and the narrow
// layout, and the clean dialog when it is done; light and dark, at the card widths of the two page sizes.

#include "screen_registry.h"

#include "app/app_shell.h"
#include "app/root_view.h"
#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "features/account/account_service.h"
#include "features/cleanup/junk_card.h"
#include "features/cleanup/junk_palette.h"
#include "features/cleanup/junk_rows.h"
#include "features/cleanup/junk_scan_progress.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/rocket_progress.h"
#include "standin_engine.h"
#include "standin_junk.h"
#include "standin_util.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace vantel;
namespace util = standin::util;

namespace {

struct JunkClient : EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> junk(QJsonObject body)
    {
        return send("PUT", QStringLiteral("/standin/junk"), body);
    }
    QCoro::Task<QJsonValue> step(int steps)
    {
        return send("POST", QStringLiteral("/standin/junk/step"),
                    QJsonObject{{QStringLiteral("steps"), steps}});
    }
};

struct Width
{
    int width;
    QString name;
};
// The card's width on the page of a 1240 x 800 window and of a 1000 x 660 one.
const Width kWidths[] = {{948, QStringLiteral("wide")}, {708, QStringLiteral("narrow")}};

// Builds a progress report by hand, so the ring can be drawn without a scan. The bytes found grow
// in proportion to the step: 3 of 5 gives 1288490188 * 3 / 5 = 773094112, and 6 of 5 goes past the
// full amount to 1546188225. The LL suffix keeps the product in 64 bits, as it would overflow a
// 32-bit int from step 2 on; std::max avoids a division by zero for 0 of 0.
QJsonObject progressAt(int step, int steps)
{
    return QJsonObject{{QStringLiteral("scanning"), true},
                       {QStringLiteral("steps"), steps},
                       {QStringLiteral("step"), step},
                       {QStringLiteral("category"), QStringLiteral("Browser cache")},
                       {QStringLiteral("key"), QStringLiteral("browser")},
                       {QStringLiteral("path"),
                        QStringLiteral("/Users/sam/Library/Caches/Google/Chrome/Default/Cache/Cache_Data/"
                                       "f_00a3b1c2d3e4f5a6b7c8d9e0")},
                       {QStringLiteral("found"), 1288490188LL * step / std::max(1, steps)}};
}

} // namespace

VANTEL_SCREENS(cleanup_junk)
{
    // Uses the same base address as the context's client, so what is set here is what the cards
    // see.
    JunkClient hooks(ctx.client().base());
    forceReduceMotion(true); // stills: count-ups and glides at their end values

    for (const bool dark : {false, true}) {
        const QString theme = screens::themeName(dark);
        // Sent again for each theme, because the last block of the loop runs a clean and the next
        // pass needs the full list to start from.
        testing::await(
            hooks.junk(QJsonObject{{QStringLiteral("categories"), util::arrayOf(standin::junkFixture())}}));
        for (const Width &w : kWidths) {
            // Idle.
            {
                // The card stays idle because nothing calls load() on it.
                auto *card = new JunkCard(&ctx.client());
                ctx.shoot(ctx.stage(card, dark, {w.width, 300}),
                          QStringLiteral("junk_idle_%1_%2").arg(w.name, theme));
            }
            // Scanning, the first scan of the quick mode, held at its third step.
            {
                // With a pace of -1 the scan moves on only when hooks.step() is called, so the
                // picture doesn't depend on timing.
                testing::await(hooks.junk(QJsonObject{{QStringLiteral("pace_ms"), -1}}));
                auto *card = new JunkCard(&ctx.client());
                QWidget *stage = ctx.stage(card, dark, {w.width, 470});
                stage->show();
                // Runs in the background, since waiting for load() here would block before the
                // steps that let the scan go on. The short settle after it gives the scan time to
                // start before it is stepped.
                runInBackground(card->load(), QStringLiteral("screens"));
                screens::Context::settle(100);
                testing::await(hooks.step(3));
                screens::Context::settle(700);
                // The progress view can be null, so it is checked; the fixed phase makes the
                // animation stop at the same point in each run.
                if (card->progressView())
                    card->progressView()->setPhase(0.3);
                ctx.shoot(stage, QStringLiteral("junk_scanning_%1_%2").arg(w.name, theme), 100);
                testing::await(hooks.step(20)); // the held scan ends
                // Back to a scan that needs no stepping. The awaited load() calls further down
                // depend on this.
                testing::await(hooks.junk(QJsonObject{{QStringLiteral("pace_ms"), 0}}));
            }
            // Listed after a deep scan.
            {
                auto *card = new JunkCard(&ctx.client());
                card->setMode(QStringLiteral("deep"));
                // A first guess at the height, chosen by width: 948 gets 1060 and 708 gets 1500.
                // The true height is known only once the list is loaded and a category is open.
                QWidget *stage = ctx.stage(card, dark, {w.width, w.width >= 900 ? 1060 : 1500});
                stage->show();
                testing::await(card->load());
                card->openCategory(QStringLiteral("app_caches"));
                card->togglePart(QStringLiteral("app_caches"), QStringLiteral("music"));
                screens::Context::settle(200);
                // As tall as the card needs.
                const int h = card->layout()->totalHeightForWidth(w.width);
                // A layout without a usable height for this width gives no positive number, and
                // the first guess then stays.
                if (h > 0)
                    stage->resize(stage->width(), h + 48);
                screens::Context::settle(100);
                ctx.shoot(stage, QStringLiteral("junk_listed_%1_%2").arg(w.name, theme));
            }
        }

        // The ring at 0, 50 and 100 %.
        for (const auto &[step, steps, name] :
             {std::tuple{0, 0, "0"}, std::tuple{3, 5, "50"}, std::tuple{6, 5, "100"}}) {
            // The last string of each tuple goes only into the picture's name; what the ring shows
            // follows from the step and steps handed to take().
            auto *view = new junk::JunkScanProgress(nullptr, &junk::iconFor);
            view->take(progressAt(step, steps));
            view->setPhase(0.25);
            ctx.shoot(ctx.stage(view, dark, {640, 200}),
                      QStringLiteral("junk_ring_%1_%2").arg(QLatin1String(name), theme));
        }

        // The clean dialog, done.
        {
            auto *barrier = new screens::Barrier;
            auto *layout = new QVBoxLayout(barrier);
            layout->setContentsMargins(30, 30, 30, 30);
            auto *card = new JunkCard(&ctx.client());
            card->hide();
            RocketTimings fast;
            // Short delays, so that the clean can reach its done state within the 600 ms settle
            // below.
            fast.stepInterval = std::chrono::milliseconds(40);
            fast.doneDelay = std::chrono::milliseconds(40);
            card->setCleanTimings(fast);
            QWidget *stage = ctx.stage(barrier, dark, {440, 640}, 0);
            // The hidden card has to sit under the stage, so that the search below can reach the
            // dialog opened by its clean.
            card->setParent(stage);
            stage->show();
            testing::await(card->load());
            runInBackground(card->clean(), QStringLiteral("screens"));
            screens::Context::settle(600);
            if (auto *dialog = stage->findChild<RocketProgressDialog *>()) {
                // Qt::Widget turns the dialog from a window of its own into a plain child, so it
                // is drawn inside the stage. setParent() also hides a widget, hence the show()
                // after it.
                dialog->setParent(barrier, Qt::Widget);
                layout->addWidget(dialog, 0, Qt::AlignCenter);
                dialog->show();
            }
            ctx.shoot(stage, QStringLiteral("junk_clean_dialog_%1").arg(theme), 400);
        }
    }
    // The Clean-up page in the window, listed after a quick scan, at both window sizes.
    {
        QTemporaryDir home;
        // Declared outside the loops because each window borrows the raw pointer from it.
        auto account =
            QCoro::waitFor(AccountService::load(nullptr, QUrl(QStringLiteral("http://127.0.0.1:9"))));
        testing::await(
            hooks.junk(QJsonObject{{QStringLiteral("categories"), util::arrayOf(standin::junkFixture())}}));
        // Set before the windows are built and removed after the loops, so it doesn't leak into
        // screens shot later in the same process.
        qputenv("VANTEL_START_PAGE", "5");
        for (const bool dark : {false, true}) {
            ThemeController theme(home.filePath(QStringLiteral("ui.json")),
                                  dark ? ThemeMode::Dark : ThemeMode::Light, true);
            for (const QSize size : {QSize(1240, 800), QSize(1000, 660)}) {
                AppShellOptions options;
                options.engineAddress = ctx.client().base();
                // The automatic boot is turned off so that it can be awaited explicitly below,
                // before the window is shown.
                options.boot = false;
                auto *root = new VantelAntivirusApp(&theme, account.get(), &ctx.windows(), options);
                root->resize(size);
                QCoro::waitFor(root->shell()->statusController()->boot());
                root->show();
                screens::Context::settle(200);
                if (auto *card = root->findChild<JunkCard *>())
                    testing::await(card->load());
                ctx.shoot(root,
                          QStringLiteral("junk_window_%1_%2")
                              .arg(size.width() >= 1240 ? QStringLiteral("large") : QStringLiteral("small"),
                                   screens::themeName(dark)),
                          800);
            }
        }
        qunsetenv("VANTEL_START_PAGE");
    }
    testing::await(hooks.junk(QJsonObject{{QStringLiteral("pace_ms"), QJsonValue()}}));
    // Lifts the override from the top, so later screens get their normal motion setting back.
    forceReduceMotion(std::nullopt);
}
