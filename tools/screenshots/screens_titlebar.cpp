// The title bar in each protection state, light and dark, plus its busy, maximised and hovered looks.

#include "screen_registry.h"

#include "kit/theme/theme_controller.h"
#include "kit/widgets/command_header.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTemporaryDir>

using namespace vantel;

namespace {

// Draws the title bar on a strip 1240 px wide, with room for the shadow above and below the bar.
// Each theme pass takes one picture per protection state, then a busy one with two buttons
// hovered, then a narrow maximised one. The headers share the window control from ctx, so the
// maximised state is undone before the next pass.
const QSize kSize(1240, CommandHeader::kBarHeight + 2 * CommandHeader::kShadowMargin);

void hover(QWidget *w)
{
    // The same point, 5 px inside the widget, in widget, window and screen coordinates.
    QEnterEvent enter(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &enter);
    // underMouse() reads this attribute, so a widget that asks it while painting looks hovered
    // with the real pointer elsewhere.
    w->setAttribute(Qt::WA_UnderMouse, true);
}

} // namespace

VANTEL_SCREENS(titlebar)
{
    // Keeps ui.json in a throwaway folder, away from the user's own settings. It must outlive the
    // theme controllers that use the path.
    QTemporaryDir home;
    for (bool dark : {false, true}) {
        ThemeController theme(home.filePath(QStringLiteral("ui.json")), dark ? ThemeMode::Dark : ThemeMode::Light, true);
        for (const auto &[state, word] : screens::allStates()) {
            auto *header = new CommandHeader(&ctx.windows(), &theme);
            header->setState(state);
            header->setTitle(QStringLiteral("Protection"), QStringLiteral("Real-time shield, scans and threat history"));
            header->setEngineVersion(QStringLiteral("1.4.2"));
            ctx.shoot(ctx.stage(header, dark, kSize, 0), QStringLiteral("titlebar_%1_%2").arg(word, screens::themeName(dark)), 900);
        }

        // Busy, in system mode, with a long subtitle cut by an ellipsis and the close and minimise buttons hovered.
        ThemeController system(home.filePath(QStringLiteral("ui.json")), ThemeMode::System, true);
        auto *header = new CommandHeader(&ctx.windows(), &system);
        header->setState(ProtectionState::Threat);
        header->setTitle(QStringLiteral("Scan"),
                         QStringLiteral("Quick, full, custom and USB scans of every file, folder, archive and mail "
                                        "store on this Mac, with a live count of the files checked so far"));
        header->setBusy(true);
        auto *stage = ctx.stage(header, dark, kSize, 0);
        stage->show();
        hover(header->closeButton());
        hover(header->minimiseButton());
        ctx.shoot(stage, QStringLiteral("titlebar_busy_hover_") + screens::themeName(dark), 900);

        // Maximised: the middle caption button reads "Restore".
        ctx.windows().maximize();
        // Built after maximize(), so the header starts out in the maximised state.
        auto *maxed = new CommandHeader(&ctx.windows(), &theme);
        maxed->setState(ProtectionState::Attention);
        maxed->setTitle(QStringLiteral("Cleanup"), QStringLiteral("Junk files, big and duplicate files"));
        maxed->setBrandWidth(232);
        ctx.shoot(ctx.stage(maxed, dark, {1000, kSize.height()}, 0),
                  QStringLiteral("titlebar_maximised_narrow_") + screens::themeName(dark), 900);
        ctx.windows().unmaximize();
    }
}
