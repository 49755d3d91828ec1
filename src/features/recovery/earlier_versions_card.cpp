/*
 * Finds Time Machine copies of the files in a chosen folder and saves the picked ones where the
 * user says, through two engine jobs, the search and the restore. Both travel together in one
 * round object, whether the follower's poll reads it or search() and recover() put it together.
 * take() stores the two jobs and passes found versions to the model, and sync() derives what the
 * card shows; signals of the runner and the model lead to sync() too. A round must carry both
 * jobs, since take() overwrites both. The card starts neither job while the other runs.
 */
#include "features/recovery/earlier_versions_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/format/format.h"
#include "core/platform/local_paths.h"
#include "features/recovery/drive_tool.h"
#include "features/recovery/versions_model.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/file_chooser.h"
#include "kit/page/job_follower.h"
#include "kit/page/pick_list.h"
#include "kit/page/progress_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

// This name and the next serve twice: as the job the engine is asked about and as that job's key
// in a round.
const QString kVersions = QStringLiteral("versions");
const QString kRestore = QStringLiteral("versions-restore");
const QString kRunning = QStringLiteral("running");

bool isRunning(const QJsonObject &job)
{
    return recovery::jobState(job) == kRunning;
}

// Used for both jobs until the first round arrives, which keeps sync() on the invitation to choose
// a folder.
QJsonObject idleJob()
{
    return QJsonObject{{QStringLiteral("state"), QStringLiteral("idle")}};
}

FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("history");
    o.title = QStringLiteral("Restore earlier versions");
    o.description = QStringLiteral("Time Machine keeps copies of your files, on its backup disk and every "
                                   "hour on the Mac itself. From them "
                                   "Vantel can bring back files that were deleted, overwritten, damaged or "
                                   "encrypted by ransomware since, even "
                                   "on an SSD. Choose the folder the files were in.");
    o.body = body;
    o.actions = std::move(actions);
    o.status = QStringLiteral("Choose a folder you lost files from");
    return o;
}

} // namespace

// Carries the widgets from makeParts() to the private constructor: FeatureCard needs the body and
// the buttons in its options, so they have to exist before the base class is built.
struct EarlierVersionsCard::Parts
{
    QWidget *body;
    cards::ProgressLine *progress;
    QWidget *listPart;
    ActionButton *chooseAll;
    cards::PickListView *list;
    ActionButton *search;
    ActionButton *stop;
    ActionButton *setUp;
    ActionButton *stopRestore;
    ActionButton *recover;
    ActionButton *open;
};

EarlierVersionsCard::Parts EarlierVersionsCard::makeParts()
{
    Parts parts;
    parts.body = new QWidget;
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    parts.progress = new cards::ProgressLine;
    parts.progress->setObjectName(QStringLiteral("versionsProgress"));
    column->addWidget(parts.progress);

    parts.listPart = new QWidget;
    auto *list = new QVBoxLayout(parts.listPart);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch(1);
    parts.chooseAll = new ActionButton(QString(), QString(), ActionButton::Style::Text);
    parts.chooseAll->setObjectName(QStringLiteral("versionsChooseAll"));
    top->addWidget(parts.chooseAll);
    list->addLayout(top);
    parts.list = new cards::PickListView;
    parts.list->setObjectName(QStringLiteral("versionsList"));
    parts.list->setAccessibleName(QStringLiteral("Earlier versions"));
    list->addWidget(parts.list);
    column->addWidget(parts.listPart);

    parts.search = new ActionButton(QStringLiteral("Choose a folder"), QStringLiteral("folder"),
                                    ActionButton::Style::Tonal);
    parts.search->setObjectName(QStringLiteral("versionsSearch"));
    parts.stop =
        new ActionButton(QStringLiteral("Stop"), QStringLiteral("stop"), ActionButton::Style::Outlined);
    parts.stop->setObjectName(QStringLiteral("versionsStop"));
    parts.setUp =
        new ActionButton(QStringLiteral("Set up Time Machine"), QString(), ActionButton::Style::Filled);
    parts.setUp->setObjectName(QStringLiteral("versionsSetUp"));
    parts.stopRestore =
        new ActionButton(QStringLiteral("Stop recovering"), QString(), ActionButton::Style::Outlined);
    parts.stopRestore->setObjectName(QStringLiteral("versionsStopRestore"));
    parts.recover = new ActionButton(QString(), QStringLiteral("download"), ActionButton::Style::Filled);
    parts.recover->setObjectName(QStringLiteral("versionsRecover"));
    parts.open = new ActionButton(QStringLiteral("Open recovered files"), QStringLiteral("folder_open"),
                                  ActionButton::Style::Text);
    parts.open->setObjectName(QStringLiteral("versionsOpen"));
    return parts;
}

EarlierVersionsCard::EarlierVersionsCard(EngineClient *client, host::FileSelection *files, QWidget *parent)
    : EarlierVersionsCard(client, files, makeParts(), parent)
{
}

EarlierVersionsCard::EarlierVersionsCard(EngineClient *client, host::FileSelection *files, Parts parts,
                                         QWidget *parent)
    : FeatureCard(options(parts.body, {parts.stop, parts.search, parts.setUp, parts.stopRestore,
                                       parts.recover, parts.open}),
                  parent),
      m_client(client), m_files(files), m_versions(idleJob()), m_restore(idleJob()),
      m_model(new VersionsModel(this)), m_runner(new cards::ActionRunner(this)), m_body(parts.body),
      m_progress(parts.progress), m_listPart(parts.listPart), m_chooseAll(parts.chooseAll),
      m_list(parts.list), m_search(parts.search), m_stop(parts.stop), m_setUp(parts.setUp),
      m_stopRestore(parts.stopRestore), m_recover(parts.recover), m_open(parts.open)
{
    setObjectName(QStringLiteral("earlierVersionsCard"));
    m_list->setModel(m_model);

    // One poll round: the search job, then the restore job, and the versions of a search seen to end "done".
    QPointer<EarlierVersionsCard> self(this);
    QPointer<EngineClient> reader = m_client;
    m_follower = new cards::JobFollower(this, kPollInterval, [self, reader]() -> QCoro::Task<QJsonObject> {
        co_await cards::needClient(reader);
        QString job = kVersions;
        const QJsonObject versions = co_await reader->recoveryStatus(job);
        job = kRestore;
        const QJsonObject restore = co_await reader->recoveryStatus(job);
        QJsonObject round{{kVersions, versions}, {kRestore, restore}};
        if (!self)
            co_return round;
        // m_versions still holds the previous state here, because take() runs only after this
        // round is returned. Running before and done now means the versions are fetched. On the
        // next poll the stored state is already done, so they are not fetched again unless
        // m_loadNext asks for it.
        const bool wanted = isRunning(self->m_versions) || self->m_loadNext;
        if (wanted && recovery::jobState(versions) == QLatin1String("done")) {
            const QJsonObject items = co_await reader->earlierVersions();
            round.insert(QStringLiteral("items"), items);
        }
        co_return round;
    });
    // A round has no state of its own, so the follower is told to count it as running while either
    // job in it runs.
    m_follower->setRunning([](const QJsonObject &round) {
        return isRunning(round.value(kVersions).toObject()) || isRunning(round.value(kRestore).toObject());
    });
    m_follower->setRetryInterval(kRetryInterval);
    // Failed rounds are retried even when no job is known to run, so a card opened while the
    // engine can't answer still learns of a job already under way.
    m_follower->setRetryWhenIdle(true);
    connect(m_follower, &cards::JobFollower::updated, this, &EarlierVersionsCard::take);
    connect(m_runner, &cards::ActionRunner::changed, this, &EarlierVersionsCard::sync);
    connect(m_model, &VersionsModel::picksChanged, this, &EarlierVersionsCard::sync);

    m_chooseAll->setOnPressed([this] { m_model->toggleAll(); });
    m_search->setOnPressed(
        [this] { runInBackground(recovery::pressed(search()), QStringLiteral("earlier versions")); });
    m_stop->setOnPressed([this] { runInBackground(cancel(kVersions), QStringLiteral("earlier versions")); });
    m_stopRestore->setOnPressed(
        [this] { runInBackground(cancel(kRestore), QStringLiteral("earlier versions")); });
    m_setUp->setOnPressed(
        [this] { runInBackground(recovery::pressed(turnOn()), QStringLiteral("earlier versions")); });
    m_recover->setOnPressed(
        [this] { runInBackground(recovery::pressed(recover()), QStringLiteral("earlier versions")); });
    m_open->setOnPressed([this] {
        // The folder is read at the moment of the press, from the last restore job, so it is the
        // place that job saved to and not the folder that was searched.
        const QString folder = drives::text(m_restore, QStringLiteral("folder"));
        runInBackground(recovery::pressed(openExistingFolder(folder)), QStringLiteral("earlier versions"));
    });

    sync();
    m_follower->follow();
}

EarlierVersionsCard::~EarlierVersionsCard() = default;

// The start folder when choosing where to save, and when choosing what to search as long as no
// folder is known.
QString EarlierVersionsCard::documents()
{
    return QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/Documents");
}

bool EarlierVersionsCard::searching() const
{
    return isRunning(m_versions);
}

bool EarlierVersionsCard::restoring() const
{
    return isRunning(m_restore);
}

// Covers only the two actions that must not overlap; the set-up runs under the key "turn-on" and
// leaves search and recovery available.
bool EarlierVersionsCard::busy() const
{
    return m_runner->busy(QStringLiteral("search")) || m_runner->busy(QStringLiteral("recover"));
}

// The zero counts only after a finished search; an idle, running or failed one says nothing about
// backups. Done with 0 snapshots is true, while done with 5 snapshots and no versions found is
// false.
bool EarlierVersionsCard::noBackups() const
{
    return recovery::jobState(m_versions) == QLatin1String("done") && m_snapshots == 0;
}

// isVisibleTo() asks whether the part would show if the card did, so the answer also holds while
// the card itself is hidden.
bool EarlierVersionsCard::listShown() const
{
    auto *me = const_cast<EarlierVersionsCard *>(this);
    return m_body->isVisibleTo(me) && m_listPart->isVisibleTo(me);
}

void EarlierVersionsCard::take(const QJsonObject &round)
{
    // Taken before m_restore is overwritten, because the end of a restore is seen only as running
    // before and not running now. A restore that ended before the card first heard of it brings no
    // toast, as the card starts from idle.
    const bool restoreWasRunning = restoring();
    m_versions = round.value(kVersions).toObject();
    m_restore = round.value(kRestore).toObject();
    // The request to load holds for one round, whether or not that round brought the versions.
    m_loadNext = false;
    if (round.contains(QStringLiteral("items")))
        applyItems(round.value(QStringLiteral("items")).toObject());
    if (restoreWasRunning && !restoring())
        restoreFinished(m_restore);
    sync();
}

void EarlierVersionsCard::applyItems(const QJsonObject &answer)
{
    const QJsonValue folder = answer.value(QStringLiteral("folder"));
    // A missing or null folder gives no value rather than an empty string, so the next search
    // starts in documents() instead of at an empty path.
    m_folder = folder.isUndefined() || folder.isNull()
                   ? std::nullopt
                   : std::optional<QString>(drives::text(answer, QStringLiteral("folder")));
    // Set before the model is filled, because a picksChanged from the model runs sync(), which
    // reads this count.
    m_snapshots = answer.value(QStringLiteral("snapshots")).toInt(0);
    m_model->setItems(answer.value(QStringLiteral("items")));
}

void EarlierVersionsCard::restoreFinished(const QJsonObject &job)
{
    const cards::ToastTarget toasts(this);
    // A failed restore returns before the picks are cleared, so the user can try again with the
    // same ones.
    if (recovery::jobState(job) == QLatin1String("failed")) {
        toasts.error(drives::text(job, QStringLiteral("message")));
        return;
    }
    // Files that could not be saved do not make the job itself fail. With 12 restored and 2 listed
    // under "failed", the text ends in "2 couldn't be saved." and goes out as an error toast; the
    // picks are cleared all the same.
    const int failed = recovery::listLength(job, QStringLiteral("failed"));
    QString text = recovery::countText(job, QStringLiteral("restored")) + QStringLiteral(" files saved in ") +
                   drives::text(job, QStringLiteral("folder")) +
                   QStringLiteral(", in a folder named after the date of each version.");
    const QString title = QStringLiteral("Earlier versions recovered");
    if (failed > 0) {
        text += QLatin1Char(' ') + QString::number(failed) + QStringLiteral(" couldn't be saved.");
        toasts.error(text, title);
    } else {
        toasts.success(text, title);
    }
    m_model->clearPicks();
}

QCoro::Task<bool> EarlierVersionsCard::search()
{
    // busy() covers the moment of starting a job, searching() and restoring() the time the job
    // then runs in the engine.
    if (busy() || searching() || restoring())
        co_return false;
    QPointer<EarlierVersionsCard> self(this);
    cards::ChooseOptions choose;
    choose.confirmLabel = QStringLiteral("Search this folder");
    // Opens at the last known folder, so searching again nearby takes fewer steps.
    choose.startFolder = m_folder.value_or(documents());
    QCoro::Task<QStringList> choosing = cards::choosePaths(m_files, this, cards::ChooseKind::Folder, choose);
    const QStringList chosen = co_await std::move(choosing);
    // An empty list means nothing was chosen. The card may be gone by now too, so self is checked
    // before any member is read.
    if (!self || chosen.isEmpty())
        co_return false;
    const QString folder = chosen.first();
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::Action action = [self, client, folder]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->startEarlierVersions(folder);
        if (!self)
            co_return;
        // Reached only once the engine has answered, so a call that throws leaves the old folder
        // and versions in place.
        self->m_folder = folder;
        self->m_model->clear();
        // The known restore job goes along unchanged, because take() would otherwise store an
        // empty one.
        self->m_follower->take(QJsonObject{{kVersions, answer}, {kRestore, self->m_restore}});
    };
    cards::ActionOptions how;
    how.key = QStringLiteral("search");
    how.button = m_search;
    how.busyLabel = QStringLiteral("Starting…");
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(how));
    co_return co_await std::move(running);
}

QCoro::Task<bool> EarlierVersionsCard::recover()
{
    if (m_model->picked().isEmpty() || busy() || searching() || restoring())
        co_return false;
    QPointer<EarlierVersionsCard> self(this);
    cards::ChooseOptions choose;
    choose.confirmLabel = QStringLiteral("Save here");
    choose.startFolder = documents();
    QCoro::Task<QStringList> choosing = cards::choosePaths(m_files, this, cards::ChooseKind::Folder, choose);
    const QStringList chosen = co_await std::move(choosing);
    if (!self || chosen.isEmpty())
        co_return false;
    const QString dest = chosen.first();
    // Read after the folder was chosen, so these are the picks as they stand then. The action gets
    // its own copy, because a round can refill the model during the call.
    const QStringList ids = m_model->picked().texts();
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::Action action = [self, client, ids, dest]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->restoreEarlierVersions(ids, dest);
        // An answer that says the restore is running makes restoring() true, which is what later
        // lets take() notice its end.
        if (self)
            self->m_follower->take(QJsonObject{{kVersions, self->m_versions}, {kRestore, answer}});
    };
    cards::ActionOptions how;
    how.key = QStringLiteral("recover");
    how.button = m_recover;
    how.busyLabel = QStringLiteral("Starting…");
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(how));
    co_return co_await std::move(running);
}

QCoro::Task<bool> EarlierVersionsCard::turnOn()
{
    QPointer<EarlierVersionsCard> self(this);
    QPointer<EngineClient> client = m_client;
    QString drive = drives::text(m_versions, QStringLiteral("drive"));
    if (drive.isEmpty())
        drive = QStringLiteral("mac");
    cards::ActionRunner::Action action = [self, client, drive]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        co_await client->enableEarlierVersions(drive);
        if (self) {
            self->m_turnedOn = true;
            self->sync();
        }
    };
    cards::ActionOptions how;
    how.key = QStringLiteral("turn-on");
    how.button = m_setUp;
    how.busyLabel = QStringLiteral("Setting up…");
    how.exclusive = false;
    how.doneTitle = QStringLiteral("Set up Time Machine");
    how.doneText = QStringLiteral("Choose a backup disk in Time Machine's settings. From then on your Mac "
                                  "keeps hourly versions of your files. "
                                  "Files lost before today can't come back this way; try \"Recover deleted "
                                  "files\" for those on a USB drive.");
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(how));
    co_return co_await std::move(running);
}

// The job name is taken by value, because the coroutine goes on after the press handler has
// returned.
QCoro::Task<> EarlierVersionsCard::cancel(QString job)
{
    // No toast either way: the running poll sees the job end, or go on.
    QPointer<EngineClient> client = m_client;
    co_await cards::needClient(client);
    co_await client->cancelRecovery(job);
}

// Derives everything visible from the two jobs, the model, the runner, the last snapshot count and
// m_turnedOn. It runs for each round and each change of picks, so it only sets widgets and does
// not call the engine.
void EarlierVersionsCard::sync()
{
    const QString state = recovery::jobState(m_versions);
    const bool isSearching = searching();
    const bool isRestoring = restoring();
    const bool none = noBackups();
    const bool configured = m_versions.value(QStringLiteral("configured")).toBool(false);
    const int count = m_model->total();
    const QString snapshots = QString::number(m_snapshots);

    QString status;
    // The first branch that fits wins. A running restore comes before anything about the search.
    // The no-backups branches come before the done ones, since having no backups is itself a done
    // search and would otherwise read as nothing deleted or changed.
    if (isRestoring) {
        status = QStringLiteral("Recovering files… ") +
                 recovery::countText(m_restore, QStringLiteral("found")) + QStringLiteral(" saved");
    } else if (isSearching) {
        const QString phase = drives::text(m_versions, QStringLiteral("phase"));
        if (phase == QLatin1String("starting"))
            status = QStringLiteral("Starting…");
        else if (phase == QLatin1String("snapshots"))
            status =
                QStringLiteral("Looking for Time Machine backups… enter your Mac's password if it asks, to "
                               "include the snapshots kept on this Mac");
        else
            status = QStringLiteral("Comparing ") + drives::text(m_versions, QStringLiteral("snapshots")) +
                     QStringLiteral(" snapshots with your files… ") +
                     recovery::countText(m_versions, QStringLiteral("found")) + QStringLiteral(" found");
    } else if (none && m_turnedOn) {
        // After a set-up this hint replaces both no-backups messages, even while the last search
        // still says Time Machine is not configured.
        status = QStringLiteral("Once Time Machine has a backup disk, it backs up your Mac every hour.");
    } else if (none && configured) {
        status = QStringLiteral(
            "Time Machine has no backups of this folder here. Connect your Time Machine disk and "
            "search again.");
    } else if (none) {
        status = QStringLiteral(
            "Time Machine isn't set up, so this Mac keeps no earlier versions. Set it up so files "
            "can be brought back next time.");
    } else if (state == QLatin1String("done") && count == 0) {
        status = QStringLiteral("Nothing in ") + m_folder.value_or(QString()) +
                 QStringLiteral(" was deleted or changed since Time Machine's ") + snapshots +
                 QStringLiteral(" backups.");
    } else if (state == QLatin1String("done")) {
        status = QString::number(count) + QStringLiteral(" earlier versions found in ") + snapshots +
                 QStringLiteral(" Time Machine backups");
    } else if (state == QLatin1String("failed")) {
        const QString message = drives::text(m_versions, QStringLiteral("message"));
        status = message.isEmpty() ? QStringLiteral("The search stopped.") : message;
    } else {
        status = QStringLiteral("Choose a folder you lost files from");
    }
    // The dot follows the search alone: failed gives Danger, no backups before a set-up gives
    // Warning, 3 versions found give Success, and a done search that found none stays Muted.
    Ink ink = Ink::Muted;
    if (state == QLatin1String("failed"))
        ink = Ink::Danger;
    else if (none && !m_turnedOn)
        ink = Ink::Warning;
    else if (state == QLatin1String("done") && count > 0)
        ink = Ink::Success;
    m_ink = ink;
    recovery::setStatus(this, status, ink);

    const bool working = busy();
    m_stop->setVisible(isSearching);
    m_search->setVisible(!isSearching);
    m_search->setLabel(state == QLatin1String("idle") ? QStringLiteral("Choose a folder")
                                                      : QStringLiteral("Search another folder"));
    m_search->setEnabled(!working && !isRestoring);
    // Offered only while Time Machine is not configured; when it is, the status asks for the
    // backup disk instead.
    m_setUp->setVisible(none && !m_turnedOn && !configured);
    m_stopRestore->setVisible(isRestoring);
    const PickedIds &picked = m_model->picked();
    m_recover->setVisible(!isRestoring && !picked.isEmpty());
    if (!picked.isEmpty())
        m_recover->setLabel(QStringLiteral("Recover ") + QString::number(picked.size()) +
                            QStringLiteral(" · ") + formatBytes(m_model->pickedBytes()));
    m_recover->setEnabled(!working && !isSearching);
    m_open->setVisible(!isRestoring && recovery::jobState(m_restore) == QLatin1String("done") &&
                       !drives::text(m_restore, QStringLiteral("folder")).isEmpty());

    const bool bar = isSearching || isRestoring;
    // The progress line and the list exclude each other: while a job runs, versions still in the
    // model are not shown.
    const bool list = !bar && count > 0;
    m_progress->setVisible(bar);
    if (bar) {
        // The restore's progress is used when a restore runs, otherwise the search's. Anything but
        // a number, such as null or a missing key, is passed as no value rather than as 0.
        const QJsonValue value = (isRestoring ? m_restore : m_versions).value(QStringLiteral("progress"));
        m_progress->setValue(value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt);
    }
    m_listPart->setVisible(list);
    if (list)
        m_chooseAll->setLabel(m_model->allPicked() ? QStringLiteral("Clear")
                                                   : QStringLiteral("Choose all ") + QString::number(count));
    m_body->setVisible(bar || list);
}

void EarlierVersionsCard::changeEvent(QEvent *event)
{
    FeatureCard::changeEvent(event);
    // The dot was given a resolved colour, so the ink kept by sync() is resolved again in the new
    // palette.
    if (event->type() == QEvent::PaletteChange)
        setDotColor(cards::inkColor(this, m_ink));
}

} // namespace vantel
