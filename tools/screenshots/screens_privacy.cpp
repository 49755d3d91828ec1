// The Privacy page, light and dark, at the page area of a 1240 x 800 window and of the 1000 x 660 minimum (its
// top and scrolled down), its first load failing, and each card in its main states.

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "features/privacy/data_leak_card.h"
#include "features/privacy/privacy_page.h"
#include "features/privacy/scam_shield_card.h"
#include "features/privacy/shredder_card.h"
#include "features/privacy/trust_card.h"
#include "kit/page/file_chooser.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

struct Size
{
    QSize size;
    QString name;
};

const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")}, {QSize(756, 576), QStringLiteral("small")}};

// Sets page to the new page and returns the host around it. Both the page and its controller
// belong to the host, so page is valid only as long as the stage keeps the host alive.
QWidget *pageHost(screens::Context &ctx, PrivacyPage *&page)
{
    auto *host = new QWidget;
    auto *status = new StatusController(&ctx.client(), host);
    page = new PrivacyPage(status, host);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return host;
}

} // namespace

VANTEL_SCREENS(privacy)
{
    for (const Size &size : kSizes) {
        for (const bool dark : {false, true}) {
            // Shared by the three pictures of a size and theme, for example "small_" and then the
            // theme's name.
            const QString suffix = size.name + QLatin1Char('_') + screens::themeName(dark);
            // The number picks the scroll position below and also the word in kPlaces: 0 stays at
            // the top, 1 goes to the extensions card, 2 to the end. A new place needs an entry in
            // both.
            for (const int place : {0, 1, 2}) {
                PrivacyPage *page = nullptr;
                QWidget *stage = ctx.stage(pageHost(ctx, page), dark, size.size, 0);
                stage->show();
                // The scroll range and the card positions are right only after the first loads
                // have filled the page.
                screens::Context::settle(700);
                // Takes the first scroll area found under the page. Without one nothing scrolls,
                // and the three pictures would look the same.
                if (auto *scroll = page->findChild<QScrollArea *>()) {
                    QScrollBar *bar = scroll->verticalScrollBar();
                    if (place == 1)
                        bar->setValue(page->extensionsCard()->mapTo(scroll->widget(), QPoint(0, 0)).y() - 8);
                    else if (place == 2)
                        bar->setValue(bar->maximum());
                }
                static const char *kPlaces[] = {"top", "cards", "end"};
                ctx.shoot(stage, QStringLiteral("privacy_") + QLatin1String(kPlaces[place]) + QLatin1Char('_') + suffix,
                          500);
            }
        }
    }

    for (const bool dark : {false, true}) {
        const QString theme = screens::themeName(dark);
        // The first load failing: the message and " Trying again…".
        ctx.engine().setHook("GET", QStringLiteral("/guard/privacy"),
                             standin::Hook{0, standin::Reply::error(503, QStringLiteral("The engine is starting up.")), 1});
        // pageHost runs after the hook is set, so the very first request of this page meets the
        // 503.
        PrivacyPage *failing = nullptr;
        ctx.shoot(ctx.stage(pageHost(ctx, failing), dark, kSizes[1].size, 0), QStringLiteral("privacy_failed_") + theme,
                  500);

        // The scam check with a verdict.
        auto *scam = new ScamShieldCard(&ctx.client());
        // The text mixes urgency, a fee, a link, a phone number and a prize, which gives the check
        // several kinds of signs to report at once.
        scam->field()->setPlainText(QStringLiteral(
            "URGENT: your parcel is held. Pay the fee at secure-verify.example or call +91 98765 43210 to claim your prize."));
        QWidget *scamStage = ctx.stage(scam, dark, {720, 760});
        scamStage->show();
        // Waits for the whole check, so the verdict is on the card before the shot and not only
        // its busy state.
        testing::await(scam->check());
        ctx.shoot(scamStage, QStringLiteral("privacy_scam_verdict_") + theme, 600);

        // The breach check with two addresses.
        auto *leaks = new DataLeakCard(&ctx.client());
        QWidget *leakStage = ctx.stage(leaks, dark, {620, 760});
        leakStage->show();
        screens::Context::settle(300);
        // The address goes in as an argument, so this check needs nothing typed into the card.
        testing::await(leaks->check(QStringLiteral("jo@example.org")));
        ctx.shoot(leakStage, QStringLiteral("privacy_leaks_") + theme, 400);

        // The shredder with files listed, and after a shred that left one alone.
        cards::setChooserForTests([](cards::ChooseKind, const cards::ChooseOptions &) {
            // Answers at once with three fixed paths, whatever kind of choice is asked for. No
            // file dialog opens, which would wait for a user who isn't there.
            return QStringList{QStringLiteral("/Users/sam/Documents/Tax return 2019.pdf"),
                               QStringLiteral("/Users/sam/Pictures/passport-scan.jpg"),
                               QStringLiteral("/Users/sam/Library/in-use.sqlite")};
        });
        auto *shredder = new ShredderCard(&ctx.client());
        QWidget *shredStage = ctx.stage(shredder, dark, {720, 420});
        shredStage->show();
        // Reads the chooser set above, so this call has to come before the chooser is reset.
        testing::await(shredder->addFiles());
        ctx.shoot(shredStage, QStringLiteral("privacy_shredder_listed_") + theme, 300);
        // The chooser is shared beyond this card; left in place, it would hand the same three
        // paths to whatever asks for files next.
        cards::setChooserForTests({});

        // The transparency report with its details.
        auto *trust = new TrustCard(&ctx.client());
        QWidget *trustStage = ctx.stage(trust, dark, {620, 620});
        trustStage->show();
        screens::Context::settle(300);
        // It is a toggle, so it is called exactly once on a new card. The wait before it lets the
        // report load first.
        trust->toggleDetails();
        ctx.shoot(trustStage, QStringLiteral("privacy_trust_details_") + theme, 300);
    }
}
