// The Recovery page with three drives, the empty chooser, and each drive tool in its main states, light and
// dark, at the page area of a 1240 x 800 window and of the 1000 x 660 minimum.

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "features/recovery/drive_check_card.h"
#include "features/recovery/file_repair_card.h"
#include "features/recovery/recovery_page.h"
#include "features/recovery/usb_virus_card.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

// A client that can also set the stand-in's drive list.
struct DriveClient : EngineClient
{
    using EngineClient::EngineClient;
    // usb maps a drive's id to the state that a check of it shall find, such as "infected". Both
    // keys are sent in every call, so leaving usb out sends an empty map. The call takes effect
    // only once the returned task has run, so callers await it.
    QCoro::Task<QJsonValue> setDrives(QJsonArray drives, QJsonObject usb = {})
    {
        return send("PUT", QStringLiteral("/standin/recovery/drives"),
                    QJsonObject{{QStringLiteral("drives"), drives}, {QStringLiteral("usb"), usb}});
    }
};

// A file selection that picks one file and never shows a dialog.
class PickedFile : public host::FileSelection
{
public:
    // Calls done before it returns, with the same one document every time, so a card's pick() goes
    // straight on to the repair without waiting for a user.
    void openFiles(QWidget *, const Options &, bool, Done done) override
    {
        done({QStringLiteral("/Users/sam/Documents/Quarterly report.docx")});
    }
    // Answers with an empty result, so a request for a folder ends at once too.
    void chooseFolder(QWidget *, const Options &, Done done) override { done({}); }
};

// One entry of the drive list in the engine's JSON form. The id is also the mount point in "root",
// and internal fills "system" as well, so the built-in drive counts as the system drive. Every
// entry says APFS; a state that needs another file system changes its own copy. The size is a
// double, as JSON numbers are, and byte counts of this order fit in it exactly.
QJsonObject drive(const char *id, const char *name, const char *kind, const char *media, double size, bool internal)
{
    return QJsonObject{{QStringLiteral("drive"), QLatin1String(id)},
                       {QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("kind"), QLatin1String(kind)},
                       {QStringLiteral("media"), QLatin1String(media)},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("internal"), internal},
                       {QStringLiteral("system"), internal},
                       {QStringLiteral("fs"), QStringLiteral("APFS")},
                       {QStringLiteral("root"), QLatin1String(id)}};
}

// The order is relied on below, where drives are picked by index: 0 is the built-in drive, 1 is
// SANDISK and 2 is CAMERA.
QJsonArray threeDrives()
{
    return QJsonArray{drive("/", "Macintosh HD", "fixed", "SSD", 494384795648.0, true),
                      drive("/Volumes/SANDISK", "SANDISK", "removable", "USB", 32015679488.0, false),
                      drive("/Volumes/CAMERA", "CAMERA", "removable", "SD card", 63864569856.0, false)};
}

struct Size
{
    QSize size;
    QString name;
};

// kSizes[1], the small one, also serves alone for the pictures that are taken at one size only.
const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")}, {QSize(756, 576), QStringLiteral("small")}};

// Used both for the stage and for asking the card its height, so the measured height belongs to
// the width that is drawn.
constexpr int kCardWidth = 466;

// Shoots one card at the width of a half row, its stage fitted to the card's height.
void shootCard(screens::Context &ctx, const QString &name, bool dark, QWidget *card,
               const std::function<void()> &prepare = {})
{
    auto *host = new QWidget;
    card->setParent(host);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    // Takes up the spare height of the 1200 high stage, so the card keeps its own height at the
    // top and isn't stretched.
    column->addStretch(1);
    QWidget *stage = ctx.stage(host, dark, QSize(kCardWidth, 1200));
    stage->show();
    screens::Context::settle(300);
    // Runs only after the card was shown and had its first loads, because checks and the log need
    // the loaded state. The second wait lets the layout follow what it changed.
    if (prepare) {
        prepare();
        screens::Context::settle(300);
    }
    // Measured after prepare, as a result or an open log makes the card taller. A card with
    // wrapping text has to be asked for its height at this width; its plain size hint may assume
    // another one.
    const int height = card->hasHeightForWidth() ? card->heightForWidth(kCardWidth) : card->sizeHint().height();
    // Adds 48 in both directions around the card: a card 300 high gets a stage of 514 x 348. The
    // lower bound of 40 keeps a card without a useful height from shrinking the stage to nothing,
    // which then is 88 high.
    stage->resize(kCardWidth + 48, std::max(height, 40) + 48);
    ctx.shoot(stage, QStringLiteral("recovery_") + name + QLatin1Char('_') + screens::themeName(dark), 400);
}

// An index outside the array gives an undefined value and so an empty object, not a crash. A wrong
// index therefore shows up only in the picture.
ChosenDrive driveOf(const QJsonArray &drives, int index)
{
    return drives.at(index).toObject();
}

} // namespace

VANTEL_SCREENS(recovery)
{
    standin::Engine &engine = ctx.engine();
    DriveClient drives(ctx.client().base());
    // One selection serves every page and card below; they get its address, so it stands at the
    // top of the function and not inside a loop.
    PickedFile picked;
    QJsonArray original;
    // Keeps the drive list as it was before this area changes it, to be put back by the last
    // statement.
    for (const QJsonObject &d : testing::await(ctx.client().recoveryDrives()))
        original.append(d);

    // The page with three drives, the stick chosen and checked, the built-in drive's check on its way.
    testing::await(drives.setDrives(threeDrives(), {{QStringLiteral("/Volumes/SANDISK"), QStringLiteral("infected")},
                                                    {QStringLiteral("/Volumes/CAMERA"), QStringLiteral("hidden")}}));
    // Holds for the whole area until the pace is set again at its end, so states added in between
    // run at this pace too.
    engine.setPace(0);
    // Started once, ahead of the loops, so all four page pictures meet the same check of the
    // built-in drive while the stick is the chosen one.
    testing::await(ctx.client().startDriveCheck(QStringLiteral("/")));
    for (const Size &size : kSizes) {
        for (const bool dark : {false, true}) {
            auto *host = new QWidget;
            auto *status = new StatusController(&ctx.client(), host);
            auto *page = new RecoveryPage(status, &picked, host);
            auto *layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(page);
            QWidget *stage = ctx.stage(host, dark, size.size, 0);
            stage->show();
            screens::Context::settle(400);
            // The page needs its drive list before a drive in it can be chosen, hence the wait
            // above. The check after this line works on the drive chosen here, so the two can't
            // change places.
            page->choose(QStringLiteral("/Volumes/SANDISK"));
            testing::await(page->usbCard()->check());
            screens::Context::settle(300);
            const QString suffix = size.name + QLatin1Char('_') + screens::themeName(dark);
            ctx.shoot(stage, QStringLiteral("recovery_page_") + suffix, 500);
        }
    }

    // Lower down: the file repair card after a repair.
    for (const bool dark : {false, true}) {
        auto *host = new QWidget;
        auto *status = new StatusController(&ctx.client(), host);
        auto *page = new RecoveryPage(status, &picked, host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QWidget *stage = ctx.stage(host, dark, kSizes[1].size, 0);
        stage->show();
        screens::Context::settle(400);
        // Gets its file from picked and comes back when the repair is over, so the saved result is
        // on the card.
        testing::await(page->fileRepairCard()->pick());
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        // Read after the repair, because the result can lengthen the page and move its end.
        bar->setValue(bar->maximum());
        ctx.shoot(stage, QStringLiteral("recovery_page_lower_small_") + screens::themeName(dark), 500);
    }

    // No drives yet, and none at all.
    for (const bool found : {false, true}) {
        // The list is empty in both rounds, and the hook makes the difference. In the first the
        // request for drives fails with a 503, so the page is still looking; in the second it gets
        // a true empty list and can say that there are no drives.
        testing::await(drives.setDrives({}));
        if (!found)
            engine.setHook("GET", QStringLiteral("/recovery/drives"),
                           standin::Hook{0, standin::Reply::error(503, QStringLiteral("Starting")), -1});
        for (const bool dark : {false, true}) {
            auto *host = new QWidget;
            auto *status = new StatusController(&ctx.client(), host);
            auto *layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new RecoveryPage(status, &picked, host));
            ctx.shoot(ctx.stage(host, dark, kSizes[1].size, 0),
                      QStringLiteral("recovery_page_") + (found ? QStringLiteral("no_drives_") : QStringLiteral("looking_")) +
                          screens::themeName(dark),
                      600);
        }
        // Comes after both themes, as each of them builds a new page that has to meet the same
        // answer.
        engine.clearHooks();
    }
    testing::await(drives.setDrives(threeDrives()));
    // The same drives as a local list, so the cards can be given a drive directly without a page
    // that chooses it.
    const QJsonArray list = threeDrives();

    // The USB card: each drive state.
    for (const bool dark : {false, true}) {
        // Set again for each theme, because the first round ends with CAMERA repaired. Without
        // this the second theme would have no hidden files left to find.
        testing::await(drives.setDrives(threeDrives(), {{QStringLiteral("/Volumes/SANDISK"), QStringLiteral("infected")},
                                                        {QStringLiteral("/Volumes/CAMERA"), QStringLiteral("hidden")}}));
        const auto usb = [&](const QString &name, const ChosenDrive &d, bool check, bool fix) {
            auto *card = new UsbVirusCard(&ctx.client());
            card->setDrive(d);
            shootCard(ctx, QStringLiteral("usb_") + name, dark, card, [card, check, fix] {
                if (check)
                    testing::await(card->check());
                // Comes after the check, since there is nothing to fix until the check has found
                // something.
                if (fix)
                    testing::await(card->fix());
            });
        };
        QJsonObject unmounted = list.at(1).toObject();
        // A drive without "root" has no mount point, which is how the card can tell that it isn't
        // mounted. Only this copy loses the key; the list keeps it.
        unmounted.remove(QStringLiteral("root"));
        usb(QStringLiteral("built_in"), driveOf(list, 0), false, false);
        usb(QStringLiteral("not_checked"), driveOf(list, 1), false, false);
        usb(QStringLiteral("not_mounted"), unmounted, false, false);
        usb(QStringLiteral("infected"), driveOf(list, 1), true, false);
        usb(QStringLiteral("hidden"), driveOf(list, 2), true, false);
        usb(QStringLiteral("cleaned"), driveOf(list, 2), true, true);
        // Uses the drive that the line above has just repaired: a new card checks it and finds
        // nothing. Moved up, it would show hidden files again.
        usb(QStringLiteral("clean"), driveOf(list, 2), true, false);
    }

    // The drive check card: idle, running, done with its log open, failed, and a drive macOS can't read.
    for (const bool dark : {false, true}) {
        // Shows the card with the given job as the engine's answer. The job is made up here and no
        // drive check is started, so a state such as "running" stands still for as long as the
        // picture takes.
        const auto check = [&](const QString &name, const ChosenDrive &d, std::optional<QJsonObject> job,
                               bool log) {
            // Set before the card is made, so its first request already gets this job.
            if (job)
                engine.setHook("GET", QStringLiteral("/recovery/repair"),
                               standin::Hook{0, standin::Reply::json(*job), -1});
            auto *card = new DriveCheckCard(&ctx.client());
            card->setDrive(d);
            shootCard(ctx, QStringLiteral("drive_check_") + name, dark, card, [card, log] {
                if (log)
                    card->toggleLog();
            });
            // Removed after each shot, so the next state doesn't start with this job's answer.
            engine.clearHooks();
        };
        QJsonObject raw = list.at(1).toObject();
        // insert replaces the value under an existing key, so the copy says RAW in place of APFS
        // and is otherwise the same stick.
        raw.insert(QStringLiteral("fs"), QStringLiteral("RAW"));
        const QJsonObject idle{{QStringLiteral("state"), QStringLiteral("idle")}};
        check(QStringLiteral("idle"), driveOf(list, 1), idle, false);
        check(QStringLiteral("running"), driveOf(list, 1),
              QJsonObject{{QStringLiteral("state"), QStringLiteral("running")},
                          {QStringLiteral("name"), QStringLiteral("SANDISK")}},
              false);
        // The one state with its log opened, so it is also the one whose job carries log lines.
        check(QStringLiteral("done_log"), driveOf(list, 1),
              QJsonObject{{QStringLiteral("state"), QStringLiteral("done")},
                          {QStringLiteral("name"), QStringLiteral("SANDISK")},
                          {QStringLiteral("outcome"), QStringLiteral("repaired")},
                          {QStringLiteral("summary"), QStringLiteral("was repaired.")},
                          {QStringLiteral("log"),
                           QJsonArray{QStringLiteral("Started file system repair on disk4s1 SANDISK"),
                                      QStringLiteral("Checking file system and repairing if necessary."),
                                      QStringLiteral("Checking the catalog file."),
                                      QStringLiteral("Invalid node structure. Rebuilding the catalog B-tree."),
                                      QStringLiteral("The volume SANDISK was repaired successfully."),
                                      QStringLiteral("File system check exit code is 0.")}}},
              true);
        // Differs from the finished job above by its "scheduled" outcome and by the folder for
        // recovered files, which gives the card one more thing to show.
        check(QStringLiteral("found_folder"), driveOf(list, 1),
              QJsonObject{{QStringLiteral("state"), QStringLiteral("done")},
                          {QStringLiteral("name"), QStringLiteral("SANDISK")},
                          {QStringLiteral("outcome"), QStringLiteral("scheduled")},
                          {QStringLiteral("summary"), QStringLiteral("will be repaired when it is next mounted.")},
                          {QStringLiteral("found_folder"), QStringLiteral("/Volumes/SANDISK/FOUND.000")}},
              false);
        // A failed job carries a message in place of the outcome and summary of a finished one.
        check(QStringLiteral("failed"), driveOf(list, 1),
              QJsonObject{{QStringLiteral("state"), QStringLiteral("failed")},
                          {QStringLiteral("message"),
                           QStringLiteral("First Aid couldn't unmount SANDISK. Close the files open on it.")}},
              false);
        // Uses the idle job, as the line below does, so what sets these two apart from the plain
        // idle picture comes from the drive alone.
        check(QStringLiteral("raw"), raw, idle, false);
        check(QStringLiteral("system"), driveOf(list, 0), idle, false);
    }

    // The file repair card before and after a repair.
    for (const bool dark : {false, true}) {
        // No prepare step, so the card appears as it is before a file is picked.
        shootCard(ctx, QStringLiteral("file_repair_initial"), dark, new FileRepairCard(&ctx.client(), &picked));
        auto *card = new FileRepairCard(&ctx.client(), &picked);
        // A second card of its own; the pick runs once the card is on its stage, and the height is
        // measured with the saved result in it.
        shootCard(ctx, QStringLiteral("file_repair_saved"), dark, card, [card] { testing::await(card->pick()); });
    }

    // Ends the pace of 0 from above, as the areas that run later share this engine.
    engine.setPace(250);
    // Puts the kept list back and gives both sticks their findings again, since the repair of
    // CAMERA changed them and the drives were replaced several times.
    testing::await(drives.setDrives(original, {{QStringLiteral("/Volumes/SANDISK"), QStringLiteral("infected")},
                                               {QStringLiteral("/Volumes/CAMERA"), QStringLiteral("hidden")}}));
}
