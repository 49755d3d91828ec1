// The whole window at the 1000 x 660 minimum, light and dark, with what opens over it: the sidebar as it scrolls,
// the Pause menu, a threat's "It's safe" menu and a quarantined item's menu in the kit's look, and a confirmation
// over the dimmed window.

#include "screen_registry.h"

#include "app/app_shell.h"
#include "app/destinations.h"
#include "app/root_view.h"
#include "core/engine/status_controller.h"
#include "kit/page/card_kit.h"
#include "kit/theme/theme_controller.h"
#include "features/account/account_service.h"
#include "features/dashboard/status_hero.h"
#include "features/threats/threat_rows.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace vantel;

namespace {

// The window with the given windows over it (menus, dialogs), as the user sees them.
void shootWithOverlays(screens::Context &ctx, QWidget *root, const QList<QWidget *> &over, const QString &name)
{
    QImage picture = root->grab().toImage();
    {
        QPainter p(&picture);
        for (QWidget *w : over)
            if (w && w->isVisible())
                p.drawPixmap(w->geometry().topLeft() - root->mapToGlobal(QPoint(0, 0)), w->grab());
    }
    auto *shot = new QLabel;
    shot->setPixmap(QPixmap::fromImage(picture));
    shot->resize(picture.size() / picture.devicePixelRatio());
    ctx.shoot(shot, name, 50);
}

QMenu *visibleMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            return menu;
    return nullptr;
}

} // namespace

VANTEL_SCREENS(ux)
{
    QTemporaryDir home;
    const QUrl engine = ctx.client().base();
    ctx.engine(); // started
    auto account = QCoro::waitFor(AccountService::load(nullptr, QUrl(QStringLiteral("http://127.0.0.1:9"))));
    for (bool dark : {false, true}) {
        const QString theme = screens::themeName(dark);
        ThemeController controller(home.filePath(QStringLiteral("ui.json")), dark ? ThemeMode::Dark : ThemeMode::Light,
                                   true);
        auto open = [&](int page) {
            qputenv("VANTEL_START_PAGE", QByteArray::number(page));
            AppShellOptions options;
            options.engineAddress = engine;
            options.boot = false;
            auto *root = new VantelAntivirusApp(&controller, account.get(), &ctx.windows(), options);
            root->resize(1000, 660);
            root->move(60, 40);
            QCoro::waitFor(root->shell()->statusController()->boot());
            root->show();
            screens::Context::settle(1200);
            return root;
        };

        // The Pause menu on the Protection page.
        {
            QWidget *root = open(pages::kProtection);
            if (auto *pause = root->findChild<PauseButton *>()) {
                for (QWidget *w = pause->parentWidget(); w; w = w->parentWidget())
                    if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                        scroll->ensureWidgetVisible(pause, 0, 120);
                        break;
                    }
                screens::Context::settle(100);
                pause->openMenu();
            }
            screens::Context::settle(300);
            shootWithOverlays(ctx, root, {visibleMenu()}, QStringLiteral("ux_pause_menu_") + theme);
            if (QMenu *menu = visibleMenu())
                menu->close();
            delete root;
        }
        // A threat's "It's safe" menu, and the sidebar scrolled to the Threats item.
        {
            QWidget *root = open(pages::kThreats);
            if (auto *row = root->findChild<threats::ThreatRow *>())
                row->safeButton()->click();
            screens::Context::settle(300);
            shootWithOverlays(ctx, root, {visibleMenu()}, QStringLiteral("ux_safe_menu_") + theme);
            if (QMenu *menu = visibleMenu())
                menu->close();
            delete root;
        }
        // A confirmation over the dimmed window.
        {
            QWidget *root = open(pages::kQuarantine);
            // An item's menu: "Delete for good" in the danger colour.
            if (auto *more = root->findChild<cards::ActionButton *>(QStringLiteral("quarantineMenuButton")))
                more->click();
            screens::Context::settle(300);
            shootWithOverlays(ctx, root, {visibleMenu()}, QStringLiteral("ux_quarantine_menu_") + theme);
            if (QMenu *menu = visibleMenu())
                menu->close();
            auto asking = cards::ConfirmDialog::ask(root, QStringLiteral("Restore this file?"),
                                                    QStringLiteral("It goes back to where it was found. Vantel will "
                                                                   "no longer keep it apart."),
                                                    QStringLiteral("Restore"));
            screens::Context::settle(500);
            auto *dialog = root->findChild<cards::ConfirmDialog *>();
            shootWithOverlays(ctx, root, {dialog}, QStringLiteral("ux_confirm_") + theme);
            if (dialog)
                dialog->reject();
            screens::Context::settle(50);
            delete root;
        }
    }
    qunsetenv("VANTEL_START_PAGE");
}
