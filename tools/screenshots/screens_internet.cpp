// The Internet Security page with the macOS firewall and with the profile firewall, light and dark, at the
// page area of a 1240 x 800 window and of the 1000 x 660 minimum, from the top, at the firewall and at the
// bottom; the page before the first status; and each of its dialogs (add a rule, with a problem, the
// extension steps for Firefox and for another browser, trusting a site, removing the own firewall group).

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "features/internet/extension_setup.h"
#include "features/internet/firewall_panels.h"
#include "features/internet/internet_page.h"
#include "features/internet/internet_panels.h"
#include "kit/page/card_kit.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

struct VariantClient : EngineClient
{
    using EngineClient::EngineClient;
    // Hands back the task of send() unawaited. The caller awaits it before it builds a page,
    // otherwise the page could load the firewall of the previous variant.
    QCoro::Task<QJsonValue> pick(QString variant)
    {
        return send("PUT", QStringLiteral("/standin/firewall"),
                    QJsonObject{{QStringLiteral("variant"), variant}});
    }
};

struct Size
{
    QSize size;
    QString name;
};

// Both entries are the window less 244 across and 84 down: 1240 x 800 gives 996 x 716, and 1000 x
// 660 gives 756 x 576. The order counts, because the picture before the first status takes
// kSizes[1] as the small one.
const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")},
                       {QSize(756, 576), QStringLiteral("small")}};

// A starter that starts nothing (the pictures open no browser).
bool noStart(const QString &, const QStringList &)
{
    // Answers true, so the page is told that the start worked and shows no failure for it.
    return true;
}

// A dialog drawn inside a page-sized stage, as the window shows it.
void shootDialog(screens::Context &ctx, QDialog *dialog, bool dark, const Size &size, const QString &name)
{
    auto *barrier = new QWidget;
    auto *layout = new QVBoxLayout(barrier);
    layout->setContentsMargins(20, 20, 20, 20);
    QWidget *stage = ctx.stage(barrier, dark, size.size, 0);
    // The Qt::Widget flag takes away the dialog's window nature. With its own flags it would stay
    // a separate top-level window and be missing from the picture of the stage.
    dialog->setParent(barrier, Qt::Widget);
    dialog->setPalette(stage->palette());
    // A child widget leaves its background unpainted by default, so without this the barrier would
    // show through the dialog.
    dialog->setAutoFillBackground(true);
    // The alignment keeps the dialog near its preferred size in the middle. Without it the layout
    // would stretch the dialog over the whole barrier.
    layout->addWidget(dialog, 0, Qt::AlignCenter);
    ctx.shoot(stage, name + QLatin1Char('_') + size.name + QLatin1Char('_') + screens::themeName(dark), 300);
}

} // namespace

VANTEL_SCREENS(internet)
{
    VariantClient variants(ctx.client().base());

    for (const QString &variant : {QStringLiteral("mac"), QStringLiteral("profiles")}) {
        // Set once for the twelve pages of a variant: two sizes, two themes and three scroll
        // positions.
        testing::await(variants.pick(variant));
        for (const Size &size : kSizes) {
            for (const bool dark : {false, true}) {
                // The word is both the switch for the scrolling below and the end of the file
                // name; the empty one stands for the top of the page.
                for (const QString &where :
                     {QString(), QStringLiteral("_lower"), QStringLiteral("_bottom")}) {
                    auto *host = new QWidget;
                    auto *status = new StatusController(&ctx.client(), host);
                    // Awaited before the page exists, so the page is built on a status that is
                    // already there. The "starting" pictures further down leave this step out on
                    // purpose.
                    testing::await(status->refresh());
                    auto *page = new InternetSecurityPage(status, noStart, host);
                    auto *layout = new QVBoxLayout(host);
                    layout->setContentsMargins(0, 0, 0, 0);
                    layout->addWidget(page);
                    QWidget *stage = ctx.stage(host, dark, size.size, 0);
                    stage->show();
                    screens::Context::settle(400);
                    page->linkPanel()->field()->setText(
                        QStringLiteral("http://login-verify-account.example/x"));
                    testing::await(page->linkPanel()->check());
                    page->passwordPanel()->field()->setText(QStringLiteral("sunshine1"));
                    testing::await(page->passwordPanel()->check());
                    // The two results can change the height of their panels, so the layout has to
                    // settle before a position or the scroll maximum is read.
                    screens::Context::settle(600);
                    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
                    if (where == QLatin1String("_lower")) {
                        // The firewall is found by its place as the fourth panel. When panels are
                        // added or reordered on the page, this index has to move with them.
                        QWidget *firewall = page->panels().at(3);
                        // Mapping to the scrolled widget gives a position that doesn't depend on
                        // the current scrolling. The 12 leaves a small gap above: a panel at y 900
                        // scrolls to 888, and the bar clamps what lies beyond its range.
                        bar->setValue(firewall->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y() - 12);
                    } else if (!where.isEmpty()) {
                        bar->setValue(bar->maximum());
                    }
                    ctx.shoot(stage,
                              QStringLiteral("internet_%1_%2_%3%4")
                                  .arg(variant, size.name, screens::themeName(dark), where),
                              500);
                }
            }
        }
    }
    // Every area gets the same context, so the profile variant would otherwise stay on for the
    // dialogs below and for the areas that run later.
    testing::await(variants.pick(QStringLiteral("mac")));

    for (const bool dark : {false, true}) {
        // Before the first status document.
        auto *host = new QWidget;
        auto *status = new StatusController(&ctx.client(), host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new InternetSecurityPage(status, noStart, host));
        ctx.shoot(ctx.stage(host, dark, kSizes[1].size, 0),
                  QStringLiteral("internet_starting_") + screens::themeName(dark), 300);

        for (const Size &size : kSizes) {
            // Says of every name that it is not there yet, so a clash of names can't be the
            // problem that the error picture shows.
            const auto exists = [](const QString &) { return false; };
            shootDialog(ctx, new internet::AddRuleDialog(nullptr, exists), dark, size,
                        QStringLiteral("internet_add_rule"));
            auto *failing = new internet::AddRuleDialog(nullptr, exists);
            failing->nameField()->setText(QStringLiteral("Block Game"));
            // Port numbers end at 65535, so 70000 is the mistake in an otherwise filled form.
            failing->portField()->setText(QStringLiteral("70000"));
            // Submitted before the dialog goes on its stage, so the problem is already part of its
            // layout when it is centred.
            failing->submit();
            shootDialog(ctx, failing, dark, size, QStringLiteral("internet_add_rule_error"));
            shootDialog(
                ctx,
                new internet::SetupStepsDialog(
                    nullptr, QStringLiteral("Firefox"),
                    QStringLiteral(
                        "/Library/Application Support/VantelAntivirus/extension/firefox/manifest.json")),
                dark, size, QStringLiteral("internet_steps_firefox"));
            shootDialog(ctx,
                        new internet::SetupStepsDialog(
                            nullptr, QStringLiteral("Vivaldi"),
                            QStringLiteral("/Library/Application Support/VantelAntivirus/extension/vivaldi")),
                        dark, size, QStringLiteral("internet_steps_other"));
            // Title and text come from the functions of the feature itself, so the picture follows
            // when the wording changes.
            shootDialog(
                ctx,
                new cards::ConfirmDialog(nullptr, internet::trustTitle(),
                                         internet::trustText(QStringLiteral("login-verify-account.example")),
                                         QStringLiteral("Trust site"), false),
                dark, size, QStringLiteral("internet_trust"));
            shootDialog(ctx,
                        new cards::ConfirmDialog(nullptr, internet::removeFirewallTitle(),
                                                 internet::removeFirewallText(), QStringLiteral("Remove"),
                                                 true),
                        dark, size, QStringLiteral("internet_remove_firewall"));
        }
    }
}
