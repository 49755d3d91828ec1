// The deleted-files card and the earlier-versions card of the Recovery page: with results (some picked),
// while a deep search runs, with the overwritten files shown and a kind chosen, and without backups; light
// and dark, at the card widths of the page area of a 1240 x 800 window and of the 1000 x 660 minimum. Also
// the page itself, scrolled down to the two cards.

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "features/recovery/earlier_versions_card.h"
#include "features/recovery/found_files_model.h"
#include "features/recovery/recover_files_card.h"
#include "features/recovery/recovery_page.h"
#include "features/recovery/versions_model.h"
#include "kit/page/search_field.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

struct ScriptClient : EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> job(QString name, QJsonObject doc)
    {
        return send("PUT", QStringLiteral("/standin/recovery/jobs/") + name, doc);
    }
    QCoro::Task<QJsonValue> items(QString name, QJsonObject body)
    {
        return send("PUT", QStringLiteral("/standin/recovery/items/") + name, body);
    }
};

// A file selection that never shows a dialog.
class NoFiles : public host::FileSelection
{
public:
    // Calls back at once with an empty selection, so code waiting for the answer still goes on, as
    // it would after a cancelled dialog.
    void openFiles(QWidget *, const Options &, bool, Done done) override { done({}); }
    void chooseFolder(QWidget *, const Options &, Done done) override { done({}); }
};

struct Size
{
    QSize size;
    QString name;
};

// These are page areas, not card widths: 48 comes off each width below, which gives cards of 948
// and 708.
const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")},
                       {QSize(756, 576), QStringLiteral("small")}};

// The drive path here equals the one given to startRecoveryScan, which ties the card's chosen
// drive to the scanned one. Keep the two the same.
QJsonObject sandisk()
{
    return QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/SANDISK")},
                       {QStringLiteral("name"), QStringLiteral("SANDISK")},
                       {QStringLiteral("kind"), QStringLiteral("removable")},
                       {QStringLiteral("media"), QStringLiteral("USB")},
                       {QStringLiteral("fs"), QStringLiteral("ExFAT")},
                       {QStringLiteral("size"), 32015679488.0},
                       {QStringLiteral("root"), QStringLiteral("/Volumes/SANDISK")}};
}

// Shoots one card at a page's card width, its stage fitted to the card's height.
void shootCard(screens::Context &ctx, const QString &name, bool dark, int width, QWidget *card,
               const std::function<void()> &prepare = {})
{
    auto *host = new QWidget;
    // The new parent takes ownership of the card, so callers must not delete it; their pointer is
    // only borrowed for the prepare callback.
    card->setParent(host);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    // The stretch takes up the spare height of the tall first stage, so the card stays at the top
    // instead of being pulled to 1400.
    column->addStretch(1);
    QWidget *stage = ctx.stage(host, dark, QSize(width, 1400));
    stage->show();
    screens::Context::settle(400);
    // Runs after the first settle, when the card has had time to load the rows that picks and
    // filters act on. The second settle lets the layout follow before the height is read.
    if (prepare) {
        prepare();
        screens::Context::settle(300);
    }
    // Wrapped text makes the height depend on the width, so heightForWidth is asked first;
    // sizeHint serves cards without that dependency.
    const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    // Adds back the 48 taken off by the caller: a card 708 wide and 600 high gets a stage of 756 x
    // 648. A height below 40, even a negative one, counts as 40.
    stage->resize(width + 48, std::max(height, 40) + 48);
    ctx.shoot(stage, name + QLatin1Char('_') + screens::themeName(dark), 400);
}

} // namespace

VANTEL_SCREENS(recovery_files)
{
    standin::Engine &engine = ctx.engine();
    ScriptClient script(ctx.client().base());
    NoFiles files;
    engine.setPace(0);

    // A deep search of the stick that has ended, and a folder's versions.
    testing::await(ctx.client().startRecoveryScan(QStringLiteral("/Volumes/SANDISK"), true));
    // Twenty steps bring the deep search to its end; the same search is stepped only 6 times
    // further down to catch it under way.
    engine.step(20);
    testing::await(ctx.client().startEarlierVersions(QStringLiteral("/Users/sam/Documents/Thesis")));
    engine.step(10);

    for (const Size &size : kSizes) {
        const int width = size.size.width() - 48;
        for (const bool dark : {false, true}) {
            auto *files1 = new RecoverFilesCard(&ctx.client(), &files);
            files1->setDrives({sandisk()});
            files1->setDrive(sandisk());
            // The callback captures the pointer by value. The card stays valid while it runs,
            // because shootCard calls it before returning.
            shootCard(ctx, QStringLiteral("recovery_files_results_") + size.name, dark, width, files1,
                      [files1] {
                          for (qint64 id : {1, 4, 5})
                              files1->model()->setPicked(id, true);
                      });

            auto *versions = new EarlierVersionsCard(&ctx.client(), &files);
            shootCard(ctx, QStringLiteral("recovery_versions_results_") + size.name, dark, width, versions,
                      [versions] {
                          versions->model()->setPicked(2, true);
                          versions->model()->setPicked(4, true);
                      });
        }
    }

    const int width = kSizes[1].size.width() - 48;
    for (const bool dark : {false, true}) {
        // Overwritten files let in, photos only, a word typed.
        auto *card = new RecoverFilesCard(&ctx.client(), &files);
        card->setDrives({sandisk()});
        card->setDrive(sandisk());
        shootCard(ctx, QStringLiteral("recovery_files_filtered"), dark, width, card, [card] {
            // Poor files are hidden until this is switched off; the kind and the typed word then
            // narrow the larger list.
            card->model()->setHidePoor(false);
            card->model()->setKind(QStringLiteral("photo"));
            card->searchField()->edit()->setText(QStringLiteral("file"));
            card->model()->setPicked(14, true);
        });
        auto *nothing = new RecoverFilesCard(&ctx.client(), &files);
        nothing->setDrives({sandisk()});
        nothing->setDrive(sandisk());
        shootCard(ctx, QStringLiteral("recovery_files_nothing_matches"), dark, width, nothing,
                  [nothing] { nothing->searchField()->edit()->setText(QStringLiteral("tax 1999")); });
    }

    // The searched drive chosen on the page, scrolled down to the two cards.
    for (const bool dark : {false, true}) {
        auto *host = new QWidget;
        auto *status = new StatusController(&ctx.client(), host);
        auto *page = new RecoveryPage(status, &files, host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QWidget *stage = ctx.stage(host, dark, kSizes[0].size, 0);
        stage->show();
        screens::Context::settle(500);
        page->choose(QStringLiteral("/Volumes/SANDISK"));
        screens::Context::settle(300);
        QWidget *content = page->scrollArea()->widget();
        // mapTo gives the card's place inside the scrolled content, whatever the current scroll
        // position. A card at y 640 scrolls to 620, leaving 20 above it, and the scroll bar clamps
        // a value outside its range.
        page->scrollArea()->verticalScrollBar()->setValue(
            page->recoverFilesCard()->mapTo(content, QPoint(0, 0)).y() - 20);
        ctx.shoot(stage, QStringLiteral("recovery_files_page_") + screens::themeName(dark), 500);
    }

    // A deep search under way, and a search that found no backups.
    testing::await(script.items(QStringLiteral("versions"), {{QStringLiteral("time_machine"), false}}));
    testing::await(ctx.client().startEarlierVersions(QStringLiteral("/Users/sam/Pictures")));
    engine.step(10);
    // Started only after the versions job has had its ten steps, so those steps do not carry this
    // search past the moment wanted.
    testing::await(ctx.client().startRecoveryScan(QStringLiteral("/Volumes/SANDISK"), true));
    engine.step(6);
    for (const bool dark : {false, true}) {
        auto *card = new RecoverFilesCard(&ctx.client(), &files);
        card->setDrives({sandisk()});
        card->setDrive(sandisk());
        shootCard(ctx, QStringLiteral("recovery_files_deep_running"), dark, width, card);
        shootCard(ctx, QStringLiteral("recovery_versions_no_backups"), dark, width,
                  new EarlierVersionsCard(&ctx.client(), &files));
    }
    // With the pace at 0 the search would otherwise stay half done in the shared engine and show
    // up in later pictures.
    testing::await(ctx.client().cancelRecovery(QStringLiteral("scan")));
    testing::await(script.items(QStringLiteral("versions"), {{QStringLiteral("time_machine"), true}}));
    engine.setPace(250);
}
