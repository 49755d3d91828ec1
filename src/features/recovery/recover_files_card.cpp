/*
 * Drives the card that searches a drive for deleted files and saves the picked ones to a folder
 * elsewhere. The engine owns both jobs, search and restore; the card keeps the last state seen of
 * each and polls them together. Each round arrives in take(), which stores the two states, loads
 * the found files into the model when the round brings them, reports a restore that has just ended
 * and then calls sync(). Texts, button states and the visible part of the body are derived from
 * that stored state in sync() and syncResults(), so code that changes it has to end in one of
 * them. Button presses run as coroutines, and the user can change or close things while one of
 * them waits.
 */
#include "features/recovery/recover_files_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/format/format.h"
#include "core/platform/local_paths.h"
#include "core/platform/volumes.h"
#include "features/recovery/found_files_model.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/file_chooser.h"
#include "kit/page/job_follower.h"
#include "kit/page/pick_list.h"
#include "kit/page/progress_line.h"
#include "kit/page/search_field.h"
#include "kit/page/tag_pill.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

// These two words serve both as the job names sent to the engine and as the keys of a poll round,
// so the calls and the lookups in take() have to change together.
const QString kScan = QStringLiteral("scan");
const QString kRestore = QStringLiteral("restore");
const QString kRunning = QStringLiteral("running");

bool isRunning(const QJsonObject &job)
{
    return recovery::jobState(job) == kRunning;
}

// Stands in for both jobs until the first round arrives, so that the first sync() reads a state
// that is neither running nor ended.
QJsonObject idleJob()
{
    return QJsonObject{{QStringLiteral("state"), QStringLiteral("idle")}};
}

// Keeps "not given" apart from "given but empty": a missing or null value yields nothing, while an
// empty string comes back as an empty string. sync() depends on this for "fs", where nothing at
// all means that the file list could not be read.
std::optional<QString> optionalText(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return drives::text(map, key);
}

// Called while the base class is being initialised, before the card's own members exist, so it
// works from its arguments alone. The status is a placeholder that sync() replaces at the end of
// the constructor.
FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("restore");
    o.title = QStringLiteral("Recover deleted files");
    o.description = QStringLiteral(
        "Bring back deleted files, even from a drive that was formatted. Stop using the drive until you are "
        "done: "
        "anything new saved to it can overwrite deleted files. Recovered files are saved to another drive.");
    o.body = body;
    o.actions = std::move(actions);
    o.status = QStringLiteral("Not searched yet");
    return o;
}

} // namespace

// Carries the widgets from makeParts() into the constructor. The base class needs the body and the
// buttons before the card's members can be set, so they are built first and handed to both from
// here. The pointers have no defaults; makeParts() has to fill every one.
struct RecoverFilesCard::Parts
{
    QWidget *body;
    QWidget *noteBox;
    cards::Text *note;
    cards::ProgressLine *progress;
    QWidget *results;
    QWidget *pillRow;
    QList<cards::TagPill *> kindPills;
    cards::SearchField *field;
    cards::TagPill *hidePoor;
    ActionButton *chooseAll;
    cards::PickListView *list;
    cards::Text *nothing;
    ActionButton *search;
    ActionButton *deep;
    ActionButton *stop;
    ActionButton *stopRestore;
    ActionButton *recover;
    ActionButton *open;
};

// Runs before the card exists, so it connects nothing and reads no card state. The body's widgets
// get their parent through the layouts; the action buttons have none yet and reach the base class
// through options().
RecoverFilesCard::Parts RecoverFilesCard::makeParts()
{
    Parts parts;
    parts.body = new QWidget;
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    parts.note = new cards::Text(QString(), 13, 400, Ink::OnSurface);
    parts.note->setObjectName(QStringLiteral("recoverFilesNote"));
    parts.noteBox = recovery::noteBox(parts.note);
    column->addWidget(parts.noteBox);

    parts.progress = new cards::ProgressLine;
    parts.progress->setObjectName(QStringLiteral("recoverFilesProgress"));
    column->addWidget(parts.progress);

    parts.results = new QWidget;
    parts.results->setObjectName(QStringLiteral("recoverFilesResults"));
    auto *results = new QVBoxLayout(parts.results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(10);
    parts.pillRow = new QWidget;
    auto *pills = new cards::FlowLayout(parts.pillRow, 8, 8);
    for (const auto &kind : FoundFilesModel::kinds()) {
        auto *pill = new cards::TagPill(kind.second);
        pill->setObjectName(QStringLiteral("kindPill_") + kind.first);
        // The pill remembers its kind here; the click handler and syncResults() read it back to
        // know which filter the pill stands for.
        pill->setProperty("kind", kind.first);
        pills->addWidget(pill);
        parts.kindPills << pill;
    }
    results->addWidget(parts.pillRow);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    parts.field = new cards::SearchField(QStringLiteral("Find by name or folder"));
    parts.field->setObjectName(QStringLiteral("recoverFilesSearch"));
    row->addWidget(parts.field, 1);
    // The empty label is filled by syncResults(), since it depends on the number of overwritten
    // files and on the filter. The button that chooses all rows works the same way.
    parts.hidePoor = new cards::TagPill(QString());
    parts.hidePoor->setObjectName(QStringLiteral("recoverFilesHidePoor"));
    row->addWidget(parts.hidePoor, 0, Qt::AlignVCenter);
    parts.chooseAll = new ActionButton(QString(), QString(), ActionButton::Style::Text);
    parts.chooseAll->setObjectName(QStringLiteral("recoverFilesChooseAll"));
    row->addWidget(parts.chooseAll, 0, Qt::AlignVCenter);
    results->addLayout(row);

    parts.list = new cards::PickListView;
    parts.list->setObjectName(QStringLiteral("recoverFilesList"));
    parts.list->setAccessibleName(QStringLiteral("Found files"));
    results->addWidget(parts.list);
    // Takes the place of the list when the filter leaves no rows; syncResults() shows one or the
    // other.
    parts.nothing = new cards::Text(QStringLiteral("Nothing matches"), 13.5, 500, Ink::Muted);
    parts.nothing->setObjectName(QStringLiteral("recoverFilesNothing"));
    parts.nothing->setAlignment(Qt::AlignCenter);
    parts.nothing->setMinimumHeight(58);
    results->addWidget(parts.nothing);
    column->addWidget(parts.results);

    parts.search = new ActionButton(QStringLiteral("Search for deleted files"), QStringLiteral("search"),
                                    ActionButton::Style::Filled);
    parts.search->setObjectName(QStringLiteral("recoverFilesSearchButton"));
    parts.deep = new ActionButton(QStringLiteral("Deep search"), QStringLiteral("explore"),
                                  ActionButton::Style::Tonal);
    parts.deep->setObjectName(QStringLiteral("recoverFilesDeep"));
    parts.stop =
        new ActionButton(QStringLiteral("Stop"), QStringLiteral("stop"), ActionButton::Style::Outlined);
    parts.stop->setObjectName(QStringLiteral("recoverFilesStop"));
    parts.stopRestore =
        new ActionButton(QStringLiteral("Stop recovering"), QString(), ActionButton::Style::Outlined);
    parts.stopRestore->setObjectName(QStringLiteral("recoverFilesStopRestore"));
    // Has no label yet because the text carries the number and size of the picks; sync() sets it
    // before the button is shown.
    parts.recover = new ActionButton(QString(), QStringLiteral("download"), ActionButton::Style::Filled);
    parts.recover->setObjectName(QStringLiteral("recoverFilesRecover"));
    parts.open = new ActionButton(QStringLiteral("Open recovered files"), QStringLiteral("folder_open"),
                                  ActionButton::Style::Text);
    parts.open->setObjectName(QStringLiteral("recoverFilesOpen"));
    return parts;
}

// Delegates so that makeParts() runs once and the same widgets reach both the base class and the
// members.
RecoverFilesCard::RecoverFilesCard(EngineClient *client, host::FileSelection *files, QWidget *parent)
    : RecoverFilesCard(client, files, makeParts(), parent)
{
}

// The base class is initialised first and takes the body and buttons, then the members keep
// pointers to the same widgets. The order of the action list is separate from visibility, which
// sync() decides button by button.
RecoverFilesCard::RecoverFilesCard(EngineClient *client, host::FileSelection *files, Parts parts,
                                   QWidget *parent)
    : FeatureCard(options(parts.body, {parts.stop, parts.search, parts.deep, parts.stopRestore, parts.recover,
                                       parts.open}),
                  parent),
      m_client(client), m_files(files), m_scan(idleJob()), m_restore(idleJob()),
      m_model(new FoundFilesModel(this)), m_runner(new cards::ActionRunner(this)), m_body(parts.body),
      m_noteBox(parts.noteBox), m_note(parts.note), m_progress(parts.progress), m_results(parts.results),
      m_pillRow(parts.pillRow), m_kindPills(parts.kindPills), m_field(parts.field),
      m_hidePoor(parts.hidePoor), m_chooseAll(parts.chooseAll), m_list(parts.list), m_nothing(parts.nothing),
      m_search(parts.search), m_deep(parts.deep), m_stop(parts.stop), m_stopRestore(parts.stopRestore),
      m_recover(parts.recover), m_open(parts.open)
{
    setObjectName(QStringLiteral("recoverFilesCard"));
    m_list->setModel(m_model);

    // One poll round: the search job, then the restore job; and the files of a search seen to end (or, on the
    // first round, of one that ended before the card showed).
    QPointer<RecoverFilesCard> self(this);
    QPointer<EngineClient> reader = m_client;
    m_follower = new cards::JobFollower(this, kPollInterval, [self, reader]() -> QCoro::Task<QJsonObject> {
        co_await cards::needClient(reader);
        QString job = kScan;
        const QJsonObject scan = co_await reader->recoveryStatus(job);
        job = kRestore;
        const QJsonObject restore = co_await reader->recoveryStatus(job);
        QJsonObject round{{kScan, scan}, {kRestore, restore}};
        if (!self)
            co_return round;
        const QString state = recovery::jobState(scan);
        // m_scan still holds the state of the round before, so "running" there and something else
        // now means that the search has just ended. In the next round m_scan is no longer running
        // and the items are not fetched again.
        const bool wanted = isRunning(self->m_scan) || self->m_loadNext;
        // Anything other than running or idle counts as ended here, so a cancelled or failed
        // search loads its files too. An idle job has never searched and has nothing to load.
        if (wanted && state != kRunning && state != QLatin1String("idle")) {
            const QJsonObject items = co_await reader->recoveryItems();
            round.insert(QStringLiteral("items"), items);
        }
        co_return round;
    });
    // A round counts as running while either job runs, so the restore is followed in the same way
    // as the search.
    m_follower->setRunning([](const QJsonObject &round) {
        return isRunning(round.value(kScan).toObject()) || isRunning(round.value(kRestore).toObject());
    });
    // A failed round is tried again after 3 s, whether or not a job was running, until one succeeds.
    m_follower->setRetryInterval(kRetryInterval);
    m_follower->setRetryWhenIdle(true);
    connect(m_follower, &cards::JobFollower::updated, this, &RecoverFilesCard::take);
    // busy() reads the runner, so a starting or finishing action changes which buttons are
    // enabled. Changed picks also need the full sync(), because the recover button shows their
    // number and size.
    connect(m_runner, &cards::ActionRunner::changed, this, &RecoverFilesCard::sync);
    connect(m_model, &FoundFilesModel::picksChanged, this, &RecoverFilesCard::sync);
    // A new filter alters only the pills, the row above the list and the list itself, so the
    // smaller refresh is enough.
    connect(m_model, &FoundFilesModel::filtered, this, &RecoverFilesCard::syncResults);

    for (cards::TagPill *pill : std::as_const(m_kindPills))
        connect(pill, &QAbstractButton::clicked, this,
                [this, pill] { m_model->setKind(pill->property("kind").toString()); });
    connect(m_hidePoor, &QAbstractButton::clicked, this,
            [this] { m_model->setHidePoor(!m_model->hidePoor()); });
    connect(m_field, &cards::SearchField::textChanged, this,
            [this](const QString &text) { m_model->setQuery(text); });
    m_chooseAll->setOnPressed([this] { m_model->toggleVisible(); });

    m_search->setOnPressed(
        [this] { runInBackground(recovery::pressed(start(false)), QStringLiteral("recover files")); });
    m_deep->setOnPressed(
        [this] { runInBackground(recovery::pressed(start(true)), QStringLiteral("recover files")); });
    m_stop->setOnPressed(
        [this] { runInBackground(recovery::pressed(cancel(kScan)), QStringLiteral("recover files")); });
    m_stopRestore->setOnPressed(
        [this] { runInBackground(recovery::pressed(cancel(kRestore)), QStringLiteral("recover files")); });
    m_recover->setOnPressed(
        [this] { runInBackground(recovery::pressed(recover()), QStringLiteral("recover files")); });
    // The folder is read at the press, not when the handler is set, so it is the one of the latest
    // restore job.
    m_open->setOnPressed([this] {
        const QString folder = drives::text(m_restore, QStringLiteral("folder"));
        runInBackground(recovery::pressed(openExistingFolder(folder)), QStringLiteral("recover files"));
    });

    // Gives the widgets their idle look before the first answer comes, because makeParts() leaves
    // labels empty and shows everything.
    sync();
    // The first round (once the card shows) also loads the files of a search that ended earlier.
    m_follower->follow();
}

RecoverFilesCard::~RecoverFilesCard() = default;

// An empty value means that no drive is chosen. A chosen drive is also remembered under its id, so
// that searchedDrive() can still find its root after another one has been chosen.
void RecoverFilesCard::setDrive(const ChosenDrive &drive)
{
    m_drive = drive;
    if (drive && !driveLetter(*drive).isEmpty())
        m_seen.insert(driveLetter(*drive), *drive);
    sync();
}

// Adds or overwrites entries and removes none: a drive that drops out of the list keeps its last
// known map, which refusal() may need for files found on it earlier.
void RecoverFilesCard::setDrives(const QList<DriveMap> &drives)
{
    for (const DriveMap &drive : drives)
        if (!driveLetter(drive).isEmpty())
            m_seen.insert(driveLetter(drive), drive);
}

bool RecoverFilesCard::searching() const
{
    return isRunning(m_scan);
}

bool RecoverFilesCard::restoring() const
{
    return isRunning(m_restore);
}

// Covers starting a search or a restore, up to the engine's answer. Stop requests run under other
// keys and do not count, and the jobs themselves are told by searching() and restoring().
bool RecoverFilesCard::busy() const
{
    return m_runner->busy(QStringLiteral("start")) || m_runner->busy(QStringLiteral("recover"));
}

// Names the drive that the files came from, which need not be the chosen one. The chosen drive's
// name is used if the ids match, then the name in the search job, then the bare id, and an empty
// text when no files were loaded either.
QString RecoverFilesCard::fromName() const
{
    if (m_drive && m_itemsDrive && driveLetter(*m_drive) == *m_itemsDrive)
        return drives::text(*m_drive, QStringLiteral("name"));
    const QString name = drives::text(m_scan, QStringLiteral("name"));
    if (!name.isEmpty())
        return name;
    return m_itemsDrive.value_or(QString());
}

// Known only while the chosen drive is the one the files came from; otherwise empty, and callers
// fall back on fromName().
QString RecoverFilesCard::fromRoot() const
{
    if (m_drive && m_itemsDrive && driveLetter(*m_drive) == *m_itemsDrive)
        return drives::text(*m_drive, QStringLiteral("root"));
    return {};
}

// Looks the drive up by id, first as the chosen drive and then among the remembered ones. Unlike
// fromRoot(), it still finds the drive after the user has chosen another.
std::optional<DriveMap> RecoverFilesCard::searchedDrive() const
{
    // The drive of the files on show; before any were loaded, the drive of the search job.
    const QString id = m_itemsDrive ? *m_itemsDrive : drives::text(m_scan, QStringLiteral("drive"));
    if (id.isEmpty())
        return std::nullopt;
    if (m_drive && driveLetter(*m_drive) == id)
        return *m_drive;
    const auto seen = m_seen.constFind(id);
    if (seen != m_seen.constEnd())
        return *seen;
    return std::nullopt;
}

// Returns the message to show when the folder must not be used, and nothing when the restore may
// go on. recover() asks this before it sends anything to the engine.
std::optional<QString> RecoverFilesCard::refusal(const QString &dest) const
{
    // Saving onto the drive that holds the deleted files can overwrite them. What counts is the volume the
    // bytes would land on, told by its device id: a folder anywhere on the searched volume is refused, the
    // system drive "/" included, also when another drive has been chosen since the search; a folder on
    // another volume (one mounted under the searched root included) is fine.
    const std::optional<DriveMap> searched = searchedDrive();
    if (!searched)
        return std::nullopt; // never listed while the card was shown: nothing tells where it is mounted
    const QString root = drives::text(*searched, QStringLiteral("root"));
    if (root.isEmpty())
        return std::nullopt; // not mounted
    bool onIt = false;
    // The outer test asks whether the volumes could be compared at all, the inner value whether
    // they are the same. A plain "different" is a valid answer and must not lead into the path
    // comparison below.
    if (const std::optional<bool> same = sameVolume(dest, root)) {
        onIt = *same;
    } else {
        // Either volume cannot be told: fall back on the paths themselves.
        const QString cleanRoot = QDir::cleanPath(root);
        const QString cleanDest = QDir::cleanPath(dest);
        // The slash keeps similar names apart: with the root /Volumes/USB, the folder
        // /Volumes/USB/out is refused but /Volumes/USB2 is not. The root "/" needs its own test,
        // since adding a slash gives "//", which no cleaned path below it starts with; every
        // folder is refused then.
        onIt = cleanRoot == QLatin1String("/") || cleanDest == cleanRoot ||
               cleanDest.startsWith(cleanRoot + QLatin1Char('/'));
    }
    if (!onIt)
        return std::nullopt;
    // The name can be empty, for instance when the matching drive has no name in its map, so the
    // drive's title fills the gap in the message.
    QString name = fromName();
    if (name.isEmpty())
        name = driveTitle(*searched);
    return QStringLiteral("Choose a folder on another drive. Saving to ") + name +
           QStringLiteral(" could overwrite the very files you are recovering.");
}

// Takes in one round. The job states are stored first because applyItems() and sync() read them;
// the visible state is refreshed last, once everything has settled. Both keys are read each time,
// so a round that lacks one would blank that job.
void RecoverFilesCard::take(const QJsonObject &round)
{
    // Has to be read before m_restore is overwritten. Comparing before and after makes the result
    // message appear once, in the round where the restore stops running, and not again in later
    // rounds.
    const bool restoreWasRunning = restoring();
    m_scan = round.value(kScan).toObject();
    m_restore = round.value(kRestore).toObject();
    // The request to load an earlier search's files is used up by the first round that gets here;
    // from then on only a search seen running leads to a load.
    m_loadNext = false;
    if (round.contains(QStringLiteral("items")))
        applyItems(round.value(QStringLiteral("items")).toObject());
    if (restoreWasRunning && !restoring())
        restoreFinished(m_restore);
    sync();
}

// The drive id has to be stored before the place is worked out, because fromRoot() and fromName()
// compare it with the chosen drive. The place is the root when that is known, else the name.
void RecoverFilesCard::applyItems(const QJsonObject &answer)
{
    m_itemsDrive = optionalText(answer, QStringLiteral("drive"));
    m_itemsFs = optionalText(answer, QStringLiteral("fs"));
    m_model->setPlace(fromRoot().isEmpty() ? fromName() : fromRoot());
    m_model->setItems(answer.value(QStringLiteral("items")));
}

// Reports the end of a restore seen running. A failed job shows only its own message; other end
// states, a cancelled one included, get the summary of what was saved.
void RecoverFilesCard::restoreFinished(const QJsonObject &job)
{
    const cards::ToastTarget toasts(this);
    if (recovery::jobState(job) == QLatin1String("failed")) {
        toasts.error(drives::text(job, QStringLiteral("message")));
        return; // the picks stay, for another try
    }
    // The job lists the failed and damaged files; only the lengths of those lists are shown. With
    // 2 failed and 1 damaged, both sentences follow the summary and the message is shown as an
    // error, even though files were saved.
    const int failed = recovery::listLength(job, QStringLiteral("failed"));
    const int damaged = recovery::listLength(job, QStringLiteral("damaged"));
    QString text = recovery::countText(job, QStringLiteral("restored")) + QStringLiteral(" files (") +
                   formatBytes(job.value(QStringLiteral("bytes")).toDouble(0)) +
                   QStringLiteral(") saved in ") + drives::text(job, QStringLiteral("folder")) +
                   QLatin1Char('.');
    if (failed > 0)
        text += QLatin1Char(' ') + QString::number(failed) + QStringLiteral(" couldn't be saved.");
    if (damaged > 0)
        text += QLatin1Char(' ') + QString::number(damaged) +
                QStringLiteral(" came back incomplete, because parts of the drive couldn't be read.");
    if (job.value(QStringLiteral("no_space")).toBool(false))
        text += QStringLiteral(" The drive you are saving to is full.");
    const QString title = QStringLiteral("Files recovered");
    if (failed > 0 || damaged > 0)
        toasts.error(text, title);
    else
        toasts.success(text, title);
    // The picks are emptied after a summary also when some files could not be saved; only a failed
    // job, which returned above, keeps them.
    m_model->clearPicks();
}

// Starts a quick or deep search of the chosen drive. The result is false when the search is not
// allowed or the user declines; otherwise it is what the runner reports.
QCoro::Task<bool> RecoverFilesCard::start(bool deep)
{
    if (!m_drive || busy() || searching() || restoring())
        co_return false;
    // A copy, because the chosen drive can change while the question below is open; the search
    // goes to the drive that was chosen at the press.
    const DriveMap drive = *m_drive;
    const bool raw = drives::raw(drive);
    // A drive that does not say whether it can be searched counts as searchable, here and in
    // sync().
    const bool searchable = drive.value(QStringLiteral("can_search")).toBool(true);
    // A raw drive has no file list that can be read, so only the deep search is let through.
    if (!searchable || (raw && !deep))
        co_return false;
    QPointer<RecoverFilesCard> self(this);
    if (deep) {
        QCoro::Task<bool> asking = cards::ConfirmDialog::ask(
            this, QStringLiteral("Deep search?"),
            QStringLiteral(
                "Deep search reads the whole drive and finds photos, videos, documents and zips by what's "
                "inside them, even after the drive was formatted. Their names can't be found, so they "
                "come back numbered.\n\nIt can take from a few minutes to an hour on a big drive. You "
                "can stop it at any time and keep what was found."),
            QStringLiteral("Search"));
        const bool yes = co_await std::move(asking);
        // The card may have been destroyed while the question was open, so it is checked before
        // any member is touched again.
        if (!yes || !self)
            co_return false;
    }
    const QString id = driveLetter(drive);
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::Action action = [self, client, id, deep]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->startRecoveryScan(id, deep);
        if (!self)
            co_return;
        // The old files and picks go only after the engine has answered; if the call throws, this
        // is not reached and they stay. The restore state is passed along unchanged because take()
        // reads both jobs from a round.
        self->m_model->clear();
        // Followed every second while it runs.
        self->m_follower->take(QJsonObject{{kScan, answer}, {kRestore, self->m_restore}});
    };
    cards::ActionOptions how;
    // busy() asks for this exact key; changing it here alone would leave the buttons enabled while
    // the search starts.
    how.key = QStringLiteral("start");
    how.button = deep ? m_deep : m_search;
    how.busyLabel = QStringLiteral("Starting…");
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(how));
    co_return co_await std::move(running);
}

// Asks for a folder, checks it and hands the picked ids to the engine. The call only starts the
// restore: progress and result come through the poll and take().
QCoro::Task<bool> RecoverFilesCard::recover()
{
    if (m_model->picked().isEmpty() || busy() || searching() || restoring())
        co_return false;
    QPointer<RecoverFilesCard> self(this);
    cards::ChooseOptions choose;
    choose.confirmLabel = QStringLiteral("Save here");
    QCoro::Task<QStringList> choosing = cards::choosePaths(m_files, this, cards::ChooseKind::Folder, choose);
    const QStringList chosen = co_await std::move(choosing);
    // An empty list means that no folder was chosen, which ends the action quietly with the picks
    // untouched.
    if (!self || chosen.isEmpty())
        co_return false;
    const QString dest = chosen.first();
    if (const std::optional<QString> why = refusal(dest)) {
        cards::ToastTarget(this).error(*why);
        co_return false;
    }
    // Read after the folder was chosen and copied into the action, so picks changed later do not
    // alter the request. Picks hidden by the filter are included.
    const QStringList ids = m_model->picked().texts();
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::Action action = [self, client, ids, dest]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->restoreRecovered(ids, dest);
        // The answer is the new restore job. The search state goes with it unchanged, since a
        // round without it would reset the search to an empty job and lose the status line.
        if (self)
            self->m_follower->take(QJsonObject{{kScan, self->m_scan}, {kRestore, answer}});
    };
    cards::ActionOptions how;
    how.key = QStringLiteral("recover");
    how.button = m_recover;
    how.busyLabel = QStringLiteral("Starting…");
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(how));
    co_return co_await std::move(running);
}

// Takes the job name by value, so the coroutine keeps its own copy while it waits. It changes no
// job state itself: a cancelled search is noticed by the next round, which then loads the files
// found so far.
QCoro::Task<bool> RecoverFilesCard::cancel(QString job)
{
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::Action action = [client, job]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        co_await client->cancelRecovery(job);
    };
    // The running poll sees the job end.
    cards::ActionOptions how;
    // The job name makes the key differ for each job, giving "stop-scan" or "stop-restore". busy()
    // looks for neither, so stopping does not count as starting something.
    how.key = QStringLiteral("stop-") + job;
    how.button = job == kScan ? m_stop : m_stopRestore;
    how.busyLabel = QStringLiteral("Stopping…");
    how.exclusive = false;
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(how));
    co_return co_await std::move(running);
}

// Returns the note only when it is on show within the card, else an empty text. isVisibleTo()
// judges relative to the card, so the answer holds even while the card itself is hidden.
QString RecoverFilesCard::noteText() const
{
    return m_noteBox->isVisibleTo(const_cast<RecoverFilesCard *>(this)) &&
                   m_body->isVisibleTo(const_cast<RecoverFilesCard *>(this))
               ? m_note->text()
               : QString();
}

bool RecoverFilesCard::resultsShown() const
{
    auto *me = const_cast<RecoverFilesCard *>(this);
    return m_body->isVisibleTo(me) && m_results->isVisibleTo(me);
}

// Needs the results to be on show as well, because syncResults() also turns this text on when the
// model is empty and the whole results part is hidden.
bool RecoverFilesCard::nothingMatchesShown() const
{
    return resultsShown() && m_nothing->isVisibleTo(const_cast<RecoverFilesCard *>(this));
}

// Rebuilds the card's look from the stored state and keeps no history, so it can be called at any
// time and as often as needed. The status line, the dot, the buttons and the body are decided
// separately.
void RecoverFilesCard::sync()
{
    const QString scanState = recovery::jobState(m_scan);
    const bool isSearching = searching();
    const bool isRestoring = restoring();
    const bool raw = m_drive && drives::raw(*m_drive);
    const bool searchable = m_drive && m_drive->value(QStringLiteral("can_search")).toBool(true);
    // A cancelled search counts as ended because its files are kept and shown. A failed one does
    // not, so its message takes the status line.
    const bool ended = scanState == QLatin1String("done") || scanState == QLatin1String("cancelled");
    // Counts the whole list, not the rows on show. If the filter hides every file, the results
    // stay visible and the user can still change the filter.
    const int count = m_model->total();

    // The status line: the first rule that applies.
    QString status;
    if (isRestoring) {
        status = QStringLiteral("Recovering files… ") +
                 recovery::countText(m_restore, QStringLiteral("found")) + QStringLiteral(" saved");
    } else if (isSearching) {
        const QString phase = drives::text(m_scan, QStringLiteral("phase"));
        const QString found = recovery::countText(m_scan, QStringLiteral("found"));
        if (phase == QLatin1String("starting")) {
            status = QStringLiteral("Waiting for your Mac's password…");
        } else if (phase == QLatin1String("deep")) {
            // The job gives a fraction from 0 to 1: 0.426 becomes 42.6 and is shown as 43%. A
            // missing value shows as 0%.
            const double progress = m_scan.value(QStringLiteral("progress")).toDouble(0);
            status = QStringLiteral("Searching the whole of ") + jobDrive(m_scan) +
                     QStringLiteral(" for files… ") + QString::number(std::lround(progress * 100)) +
                     QStringLiteral("% · ") + found + QStringLiteral(" found");
        } else {
            status = QStringLiteral("Reading ") + jobDrive(m_scan) + QStringLiteral("'s list of files… ") +
                     found + QStringLiteral(" deleted files found");
        }
    } else if (ended && count == 0 && !m_itemsFs) {
        // Reached when the answer had no "fs" or a null one: the list could not be read, which is
        // a different result from a list that was read and held no deleted files.
        status = QStringLiteral("Vantel can't read this drive's file list. Try Deep search.");
    } else if (ended && count == 0) {
        status = QStringLiteral("No deleted files found on ") + fromName() +
                 QStringLiteral(". Try Deep search to look for files by their contents.");
    } else if (ended) {
        // With 12 files, 5 of them good, and a cancelled search on a drive named USB, the line
        // reads "12 files found on USB, 5 with a good chance of coming back (search stopped
        // early)".
        status = QString::number(count) + QStringLiteral(" files found on ") + fromName();
        if (m_model->goodCount() > 0)
            status += QStringLiteral(", ") + QString::number(m_model->goodCount()) +
                      QStringLiteral(" with a good chance of coming back");
        if (scanState == QLatin1String("cancelled"))
            status += QStringLiteral(" (search stopped early)");
    } else if (scanState == QLatin1String("failed")) {
        const QString message = drives::text(m_scan, QStringLiteral("message"));
        status = message.isEmpty() ? QStringLiteral("The search stopped.") : message;
    } else if (raw) {
        // Comes after the job states, so a raw drive whose deep search has ended shows that result
        // and not this hint.
        status = QStringLiteral("macOS can't read this drive. Deep search can still find its files.");
    } else if (m_drive && !searchable) {
        status = QStringLiteral("Can't be searched");
    } else {
        status = QStringLiteral("Not searched yet");
    }
    // The dot, whatever the line says.
    const Ink ink = scanState == QLatin1String("failed") ? Ink::Danger
                    : ended && count > 0                 ? Ink::Success
                    : raw                                ? Ink::Warning
                                                         : Ink::Muted;
    // Kept for changeEvent(), which has to work out the dot's color again without a full sync.
    m_ink = ink;
    recovery::setStatus(this, status, ink);

    // The actions.
    const bool working = busy();
    m_stop->setVisible(isSearching);
    m_search->setVisible(!isSearching);
    m_deep->setVisible(!isSearching);
    // Leaves out a running search, because both start buttons are hidden then. A raw drive passes
    // here but enables only the deep search, matching the check in start().
    const bool canStart = m_drive && searchable && !working && !isRestoring;
    m_search->setEnabled(canStart && !raw);
    m_deep->setEnabled(canStart);
    m_stopRestore->setVisible(isRestoring);
    const PickedIds &picked = m_model->picked();
    // Without picks the button is hidden and its old label is left alone; the label is renewed
    // whenever there is something to recover.
    m_recover->setVisible(!isRestoring && !picked.isEmpty());
    if (!picked.isEmpty())
        m_recover->setLabel(QStringLiteral("Recover ") + QString::number(picked.size()) +
                            QStringLiteral(" · ") + formatBytes(m_model->pickedBytes()));
    m_recover->setEnabled(!working && !isSearching);
    // Shown only after a completed restore that names its folder, since the press handler opens
    // exactly that path.
    m_open->setVisible(!isRestoring && recovery::jobState(m_restore) == QLatin1String("done") &&
                       !drives::text(m_restore, QStringLiteral("folder")).isEmpty());

    // The body: the first rule that applies.
    const bool jobRuns = isSearching || isRestoring;
    bool note = false;
    QString noteText;
    // A drive that can't be searched shows its own note even when files of an earlier search are
    // loaded, but a running job comes first so that its progress stays visible.
    if (m_drive && !searchable && !jobRuns) {
        note = true;
        noteText = drives::text(*m_drive, QStringLiteral("note"));
    } else if (!jobRuns && count == 0 && m_drive &&
               drives::text(*m_drive, QStringLiteral("media")) == QLatin1String("SSD")) {
        // Shown only before there are files: once a search has found some, the results take this
        // space.
        note = true;
        noteText =
            QStringLiteral("This is an SSD. An SSD erases deleted files within seconds, so files found here "
                           "often come back empty. If you lost a file from this drive, try \"Restore earlier "
                           "versions\" below first.");
    }
    // At most one of note, bar and results is true: the note needs no job running, the bar needs
    // one, and the results need neither a note nor a job.
    const bool bar = !note && jobRuns;
    const bool results = !note && !jobRuns && count > 0;
    m_noteBox->setVisible(note);
    if (note)
        m_note->setTextAndTip(noteText);
    m_progress->setVisible(bar);
    if (bar) {
        // The restore is preferred if both jobs run, as in the status line. A progress that is not
        // a number is passed on as unknown, not as 0.
        const QJsonValue value = (isRestoring ? m_restore : m_scan).value(QStringLiteral("progress"));
        m_progress->setValue(value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt);
    }
    m_results->setVisible(results);
    // With nothing to show, the whole body is hidden, not just its three parts.
    m_body->setVisible(note || bar || results);
    // Set on every sync and not only with new files, because choosing another drive changes
    // whether the root is known.
    m_model->setPlace(fromRoot().isEmpty() ? fromName() : fromRoot());
    syncResults();
}

// Refreshes the filter row and the list from the model. sync() ends with it, and a filter change
// calls it directly.
void RecoverFilesCard::syncResults()
{
    for (cards::TagPill *pill : std::as_const(m_kindPills)) {
        const QString kind = pill->property("kind").toString();
        const int n = m_model->countOfKind(kind);
        // The label is looked up again from the kinds, because the pill's own text already ends in
        // the last count; adding to that text would pile up numbers.
        QString label;
        for (const auto &entry : FoundFilesModel::kinds())
            if (entry.first == kind)
                label = entry.second;
        pill->setLabel(label + QLatin1Char(' ') + QString::number(n));
        // Kinds without files are hidden, but "all" stays at 0 so that there is a way back to the
        // full list.
        pill->setVisible(kind == QLatin1String("all") || n > 0);
        pill->setChosen(kind == m_model->kind());
    }
    const int poor = m_model->poorCount();
    m_hidePoor->setVisible(poor > 0);
    // The label says what a press will do, not what holds now: while overwritten files are hidden
    // it offers to show them, with their number.
    m_hidePoor->setLabel(m_model->hidePoor() ? QStringLiteral("Show ") + QString::number(poor) +
                                                   QStringLiteral(" overwritten")
                                             : QStringLiteral("Hide overwritten"));
    const int visible = m_model->visibleCount();
    // toggleVisible() makes the same test, so the label matches the press: "Clear" unpicks the
    // rows on show, and picks hidden by the filter stay.
    const bool all = m_model->allVisiblePicked();
    m_chooseAll->setLabel(all ? QStringLiteral("Clear")
                              : QStringLiteral("Choose all ") + QString::number(visible));
    m_chooseAll->setEnabled(visible > 0);
    m_list->setVisible(visible > 0);
    m_nothing->setVisible(visible == 0);
}

// The dot holds a finished color, not an ink, so it must be worked out again when the palette
// changes, for example between light and dark.
void RecoverFilesCard::changeEvent(QEvent *event)
{
    FeatureCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setDotColor(cards::inkColor(this, m_ink));
}

} // namespace vantel
