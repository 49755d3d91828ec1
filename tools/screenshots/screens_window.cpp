// The whole window: the Protection and Settings pages, light and dark, at 1240 x 800 and at the 1000 x 660 minimum.

#include "screen_registry.h"

#include "app/app_shell.h"
#include "app/root_view.h"
#include "core/engine/status_controller.h"
#include "kit/theme/theme_controller.h"
#include "features/account/account_service.h"
#include "standin_engine.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace vantel;

// Opens the whole application window once per shot and theme, against the engine that ctx runs.
// The start page travels through an environment variable, so it is set before each window is
// built. Booting is turned off in the options and run by hand, so that it has finished before the
// picture is taken.
VANTEL_SCREENS(window)
{
    QTemporaryDir home;
    const QUrl engine = ctx.client().base();
    ctx.engine(); // started
    auto account = QCoro::waitFor(AccountService::load(nullptr, QUrl(QStringLiteral("http://127.0.0.1:9"))));
    struct Shot
    {
        int page;
        QString word;
        QSize size;
    };
    // Page 0 appears twice, so the word, not the page, keeps the file names apart.
    const QList<Shot> shots = {{0, QStringLiteral("protection"), {1240, 800}},
                               {10, QStringLiteral("settings"), {1240, 800}},
                               {0, QStringLiteral("protection_small"), {1000, 660}}};
    for (bool dark : {false, true}) {
        ThemeController theme(home.filePath(QStringLiteral("ui.json")), dark ? ThemeMode::Dark : ThemeMode::Light, true);
        for (const Shot &shot : shots) {
            qputenv("VANTEL_START_PAGE", QByteArray::number(shot.page));
            AppShellOptions options;
            options.engineAddress = engine;
            options.boot = false;
            auto *root = new VantelAntivirusApp(&theme, account.get(), &ctx.windows(), options);
            root->resize(shot.size);
            QCoro::waitFor(root->shell()->statusController()->boot());
            ctx.shoot(root, QStringLiteral("window_%1_%2").arg(shot.word, screens::themeName(dark)), 1500);
        }
    }
    // Cleared so that windows opened later in this process do not start on the last page used
    // here.
    qunsetenv("VANTEL_START_PAGE");
}
