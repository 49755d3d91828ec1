// The Settings page, light and dark, at the page area of a 1240 x 800 window and of the 1000 x 660 minimum:
// its top, scrolled to the exclusions and the alerts, and after a failed load.

#include "screen_registry.h"

#include "features/settings/settings_page.h"
#include "features/settings/settings_widgets.h"
#include "kit/theme/theme_controller.h"
#include "standin_engine.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace vantel;

namespace {

// Photographs the settings page at three scroll places for each size and theme, then once per
// theme with its settings request answered by an error. A new theme controller and page are made
// for each picture, so no scroll position carries over. The controllers use a file in a temporary
// directory.
struct Size
{
    QSize size;
    QString name;
};

const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")}, {QSize(756, 576), QStringLiteral("small")}};

} // namespace

VANTEL_SCREENS(settings)
{
    // Must outlive the theme controllers below, because the directory is deleted when this object
    // goes.
    QTemporaryDir dir;
    for (const Size &size : kSizes) {
        for (const bool dark : {false, true}) {
            const QString suffix = size.name + QLatin1Char('_') + screens::themeName(dark);
            for (const int place : {0, 1, 2}) {
                ThemeController theme(dir.filePath(QStringLiteral("ui.json")), dark ? ThemeMode::Dark : ThemeMode::Light,
                                      true);
                auto *page = new SettingsPage(&ctx.client(), &theme);
                QWidget *stage = ctx.stage(page, dark, size.size, 0);
                stage->show();
                // The sections need their final positions before one is used to work out a scroll
                // value.
                screens::Context::settle(600);
                if (auto *scroll = page->findChild<QScrollArea *>()) {
                    QScrollBar *bar = scroll->verticalScrollBar();
                    // Picks the fifth section by position, so a change in the page's section order
                    // changes what is shown. A section at y 900 scrolls to 892.
                    if (place == 1)
                        bar->setValue(page->sections().at(4)->mapTo(scroll->widget(), QPoint(0, 0)).y() - 8);
                    else if (place == 2)
                        bar->setValue(bar->maximum());
                }
                // Indexed by place, so the order must match the 0, 1, 2 of the loop.
                static const char *kPlaces[] = {"top", "exclusions", "end"};
                ctx.shoot(stage, QStringLiteral("settings_") + QLatin1String(kPlaces[place]) + QLatin1Char('_') + suffix,
                          300);
            }
        }
    }
    for (const bool dark : {false, true}) {
        // Set on each pass and before the page is built, so the page's first load meets the error.
        ctx.engine().setHook(
            "GET", QStringLiteral("/settings"),
            standin::Hook{0, standin::Reply::error(503, QStringLiteral("The engine is starting up.")), 1});
        ThemeController theme(dir.filePath(QStringLiteral("ui.json")), ThemeMode::Dark, true);
        ctx.shoot(ctx.stage(new SettingsPage(&ctx.client(), &theme), dark, kSizes[1].size, 0),
                  QStringLiteral("settings_failed_") + screens::themeName(dark), 500);
    }
}
