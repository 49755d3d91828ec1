/*
 * Lets the user search for big files or duplicates, tick results, and move them to the Trash or
 * shred them. Each mode has its own follower, whose job answers are stored per mode; the stored
 * answer of the shown mode is the source for the rows, the status line and the byte totals. A new
 * answer or a mode change rebuilds the rows, while a tick or a change in the action runner only
 * calls sync(), which brings buttons and ticks in line with the state. After a removal the stored
 * answer is edited in place, so the list shrinks without a new search.
 */
#include "features/cleanup/file_finder_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/json_value.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/dialog_wait.h"
#include "kit/page/job_follower.h"
#include "kit/page/segmented_choice.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/kit_paint.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// These texts serve at once as the values of the mode switch, the keys of the stored searches and
// followers, and the argument sent to the engine, so they must stay the same in all of these
// places.
const QString kLarge = QStringLiteral("large");
const QString kDuplicates = QStringLiteral("duplicates");
constexpr int kListMax = 420;

// Both kinds of separator count, whichever comes last. For "/home/a/b.txt" the cut is 7 and the
// name starts at 8. Without a separator the cut is -1, so the whole text is the name.
QString fileName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Keeps the closing separator, so "/home/a/b.txt" gives "/home/a/". A path without a separator
// gives an empty text.
QString folderOf(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(cut + 1);
}

// Day/month/year in local time, without leading zeros; empty when the value is no time.
QString dayOf(const QJsonValue &modified)
{
    if (!modified.isDouble())
        return {};
    // The value is read as whole seconds since the epoch, not milliseconds.
    const QDate day = QDateTime::fromSecsSinceEpoch(qint64(modified.toDouble())).toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QString pathOf(const QJsonObject &file)
{
    return file.value(QStringLiteral("path")).toString();
}

QList<QJsonObject> filesOf(const QJsonObject &set)
{
    return mapsIn(set.value(QStringLiteral("files")));
}

// The paths a shred answer lists under a key: texts, or maps with a "path".
QSet<QString> listedPaths(const QJsonValue &value)
{
    QSet<QString> out;
    // A value that is not an array gives an empty set, and entries that are neither text nor map
    // are passed over.
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isString())
            out.insert(entry.toString());
        else if (entry.isObject())
            out.insert(entry.toObject().value(QStringLiteral("path")).toString());
    }
    return out;
}

// The box of one set of copies: the glass colour with rounded corners.
class CopiesBox : public QWidget
{
public:
    CopiesBox() { setObjectName(QStringLiteral("finderSet")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, ShieldColors::of(this).glass);
        p.setPen(QPen(ShieldColors::of(this).hairline, 1));
        // The outline is moved in by half a pixel so that the one-pixel pen falls inside the
        // widget and is not cut at its edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A list that is as tall as its rows, up to a limit, and scrolls inside beyond it.
class FitScroll : public QScrollArea
{
public:
    explicit FitScroll(int limit) : m_limit(limit)
    {
        // With a fixed vertical policy the layout takes the height from sizeHint(), which is where
        // the limit is applied.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Rows that need 300 pixels under a limit of 420 give 300; rows that need 900 give 420 and
    // scroll. The height is asked for the viewport's width where the rows depend on it, with the
    // rows' own width standing in while the viewport has none.
    QSize sizeHint() const override
    {
        QWidget *rows = widget();
        if (!rows)
            return {0, 0};
        const int width = viewport()->width() > 0 ? viewport()->width() : rows->sizeHint().width();
        const int height =
            rows->hasHeightForWidth() ? rows->heightForWidth(width) : rows->sizeHint().height();
        return {rows->sizeHint().width(), std::min(m_limit, height)};
    }
    // The minimum height equals the wanted one, so a tight layout cannot squeeze the list below
    // it.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The rows' size changes reach the card's layout (a scroll area keeps them to itself).
    void follow(QWidget *rows) { rows->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A layout request on the rows means their size may have changed; updateGeometry() makes
        // the outer layout ask sizeHint() again. The base filter still runs, since QScrollArea
        // watches its widget for resizes itself.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int m_limit;
};

} // namespace

// Builds the controls, then one follower for each mode, and draws the empty state before the first
// answer can arrive. The button callbacks hold a guarded pointer to the card instead of a plain
// one.
FileFinderCard::FileFinderCard(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new cards::ActionRunner(this))
{
    setObjectName(QStringLiteral("fileFinderCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_modes = new cards::SegmentedChoice(
        {{QStringLiteral("Big files"), kLarge}, {QStringLiteral("Duplicates"), kDuplicates}});
    m_modes->setObjectName(QStringLiteral("finderMode"));
    connect(m_modes, &cards::SegmentedChoice::chosen, this, [this](const QString &mode) { setMode(mode); });

    m_body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    auto *fit = new FitScroll(kListMax);
    m_scroll = fit;
    m_scroll->setObjectName(QStringLiteral("finderList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 4, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(rows);
    rows->setAutoFillBackground(false);
    fit->follow(rows);
    bodyColumn->addWidget(m_scroll);

    QPointer<FileFinderCard> self(this);
    // Turns a member coroutine into a button callback: the card is checked at the click and the
    // task is then started without anyone waiting for it.
    const auto later = [self](auto member) {
        return [self, member] {
            if (self)
                runInBackground(((*self).*member)(), QStringLiteral("file finder"));
        };
    };
    m_search = new ActionButton(QStringLiteral("Search my files"), QStringLiteral("search"),
                                ActionButton::Style::Filled, later(&FileFinderCard::start));
    m_search->setObjectName(QStringLiteral("finderSearch"));
    m_pick = new ActionButton(QStringLiteral("Pick extra copies"), QString(), ActionButton::Style::Outlined,
                              [self] {
                                  if (self)
                                      self->chooseExtraCopies();
                              });
    m_pick->setObjectName(QStringLiteral("finderPick"));
    m_move = new ActionButton(QString(), QStringLiteral("delete_outline"), ActionButton::Style::Tonal,
                              later(&FileFinderCard::remove));
    m_move->setObjectName(QStringLiteral("finderMove"));
    m_shred = new ActionButton(QStringLiteral("Shred permanently"), QStringLiteral("local_fire_department"),
                               ActionButton::Style::Outlined, later(&FileFinderCard::shred));
    m_shred->setObjectName(QStringLiteral("finderShred"));

    FeatureCardOptions options;
    options.icon = QStringLiteral("folder_copy");
    options.title = QStringLiteral("Big and duplicate files");
    options.description = QStringLiteral(
        "Find what fills your drive: big files you may not need, and copies of the same file. Only "
        "your own folders are searched, and removed files go to the Trash, so you can get them "
        "back.");
    options.trailing = m_modes;
    options.body = m_body;
    options.actions = {m_search, m_pick, m_move, m_shred};
    options.status = QString();
    m_card = new FeatureCard(options);
    outer->addWidget(m_card);

    // Each mode is followed on its own, so a search in one goes on while the other is shown.
    for (const QString &mode : {kLarge, kDuplicates}) {
        auto *follower = new cards::JobFollower(this, m_poll, [self, mode]() -> QCoro::Task<QJsonObject> {
            // The client is looked up at each poll, and a null one goes to needClient() before
            // anything is called on it.
            QPointer<EngineClient> client = self ? self->m_client : nullptr;
            co_await cards::needClient(client);
            co_return co_await client->diskSearch(mode);
        });
        connect(follower, &cards::JobFollower::updated, this, [this, mode](const QJsonObject &job) {
            // An answer for the mode that is not shown is only stored; setMode() draws it when the
            // user switches over.
            m_searches.insert(mode, job);
            if (mode == m_mode)
                rebuildList();
        });
        m_followers.insert(mode, follower);
    }
    connect(m_runner, &cards::ActionRunner::changed, this, [this] { sync(); });

    rebuildList();
    // Both searches are read when the card first shows: one that runs or ended at the engine shows at once.
    for (cards::JobFollower *follower : std::as_const(m_followers))
        follower->follow();
}

FileFinderCard::~FileFinderCard() = default;

void FileFinderCard::setPollInterval(Ms interval)
{
    // The interval is kept as well as passed on, because start() uses it for the delay of its
    // second reading.
    m_poll = interval;
    for (cards::JobFollower *follower : std::as_const(m_followers))
        follower->setInterval(interval);
}

// Unknown modes are ignored. The switch is set before the comparison, so it matches the mode even
// when the call came from code and not from a click.
void FileFinderCard::setMode(const QString &mode)
{
    if (mode != kLarge && mode != kDuplicates)
        return;
    m_modes->setValue(mode);
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Ticks belong to the list they were made in and are not carried over to the other mode.
    m_chosen.clear();
    rebuildList();
}

std::optional<QJsonObject> FileFinderCard::search(const QString &mode) const
{
    const auto it = m_searches.constFind(mode);
    if (it == m_searches.constEnd())
        return std::nullopt;
    return *it;
}

cards::JobFollower *FileFinderCard::follower(const QString &mode) const
{
    return m_followers.value(mode);
}

// A mode without an answer yet, or whose answer has no text as its state, counts as idle.
QString FileFinderCard::state(const QString &mode) const
{
    const auto it = m_searches.constFind(mode);
    if (it == m_searches.constEnd())
        return QStringLiteral("idle");
    const QJsonValue value = it->value(QStringLiteral("state"));
    return value.isString() ? value.toString() : QStringLiteral("idle");
}

QList<QJsonObject> FileFinderCard::result(const QString &mode) const
{
    const auto it = m_searches.constFind(mode);
    if (it == m_searches.constEnd())
        return {};
    return mapsIn(it->value(QStringLiteral("result")));
}

void FileFinderCard::toggle(const QString &path)
{
    // remove() returns false when the path was not ticked, and that is the case in which it is
    // added.
    if (!m_chosen.remove(path))
        m_chosen.insert(path);
    sync();
}

// Ticks every copy but the first of each set, in the order the answer lists them; of three files,
// the second and third. That first file is the one the list marks as the oldest. Existing ticks
// are kept, so a first copy ticked by hand stays ticked.
void FileFinderCard::chooseExtraCopies()
{
    if (m_mode != kDuplicates)
        return;
    for (const QJsonObject &set : result(kDuplicates)) {
        const QList<QJsonObject> files = filesOf(set);
        for (qsizetype i = 1; i < files.size(); ++i)
            m_chosen.insert(pathOf(files.at(i)));
    }
    sync();
}

// A big file carries its own size, while a duplicate set has one size for each copy: two ticked
// copies in a set of 10 MB files add 20 MB.
qint64 FileFinderCard::chosenBytes() const
{
    double total = 0;
    for (const QJsonObject &item : result(m_mode)) {
        if (m_mode == kLarge) {
            if (m_chosen.contains(pathOf(item)))
                total += item.value(QStringLiteral("bytes")).toDouble();
            continue;
        }
        const double size = item.value(QStringLiteral("bytes")).toDouble();
        for (const QJsonObject &file : filesOf(item))
            if (m_chosen.contains(pathOf(file)))
                total += size;
    }
    return qint64(total);
}

// The set of ticks has no order, so the paths are taken in the order of the rows. A path listed in
// more than one row is returned once.
QStringList FileFinderCard::chosenInOrder() const
{
    QStringList out;
    for (const QString &path : m_rowPaths)
        if (m_chosen.contains(path) && !out.contains(path))
            out << path;
    return out;
}

QString FileFinderCard::statusText() const
{
    const QString s = state(m_mode);
    if (s == QLatin1String("running")) {
        // A running search that has not reported a count yet is shown with 0 files.
        const QJsonValue scanned = m_searches.value(m_mode).value(QStringLiteral("scanned"));
        return QStringLiteral("Looking through %1 files…")
            .arg(scanned.isUndefined() || scanned.isNull() ? QStringLiteral("0") : json::textOf(scanned));
    }
    if (s == QLatin1String("done")) {
        const QList<QJsonObject> found = result(m_mode);
        if (found.isEmpty())
            return m_mode == kLarge ? QStringLiteral("No files over 100 MB")
                                    : QStringLiteral("No duplicate files found");
        if (m_mode == kLarge)
            return QStringLiteral("%1 big files found").arg(found.size());
        double wasted = 0;
        // The waste is summed from the sets as stored; dropPaths() works it out again when copies
        // go, so this line stays true after a removal.
        for (const QJsonObject &set : found)
            wasted += set.value(QStringLiteral("wasted")).toDouble();
        return QStringLiteral("%1 sets of duplicates, %2 wasted").arg(found.size()).arg(formatBytes(wasted));
    }
    if (s == QLatin1String("failed"))
        return QStringLiteral("The search stopped. Try again.");
    // Idle and any state not handled above end here.
    return QStringLiteral("Not searched yet");
}

cards::Ink FileFinderCard::statusInk() const
{
    return state(m_mode) == QLatin1String("done") && !result(m_mode).isEmpty() ? Ink::Accent : Ink::Muted;
}

// The mode is taken at the click and used for the request, the key and the follower, so switching
// the list while the engine answers does not file the job under the wrong mode.
QCoro::Task<> FileFinderCard::start()
{
    QPointer<FileFinderCard> self(this);
    QPointer<EngineClient> client = m_client;
    const QString mode = m_mode;
    cards::ActionOptions options;
    // The mode is part of the key, so sync() shows the button as busy only for the list whose
    // start is under way.
    options.key = QStringLiteral("start:") + mode;
    options.exclusive = false;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine, so it is kept
    // in a local that lasts until the co_await below has ended.
    const cards::ActionRunner::Action action = [self, client, mode]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        const QJsonObject job = co_await client->startDiskSearch(mode);
        // The card may have been destroyed while the engine was answering.
        if (!self)
            co_return;
        self->m_chosen.clear();
        cards::JobFollower *follower = self->m_followers.value(mode);
        follower->take(job);
        // A start that does not say "running" yet is read once more a moment later.
        if (!follower->following())
            QTimer::singleShot(self->m_poll, follower, [follower] { follower->follow(); });
    };
    co_await m_runner->run(action, std::move(options));
}

// Takes files out of the stored answer of one mode and out of the ticks, and redraws if that mode
// is shown. Does nothing when the mode has no answer or there are no paths.
void FileFinderCard::dropPaths(const QString &mode, const QSet<QString> &paths)
{
    auto it = m_searches.find(mode);
    if (it == m_searches.end() || paths.isEmpty())
        return;
    QJsonArray kept;
    for (const QJsonObject &item : result(mode)) {
        if (mode == kLarge) {
            if (!paths.contains(pathOf(item)))
                kept.append(item);
            continue;
        }
        QJsonArray files;
        for (const QJsonObject &file : filesOf(item))
            if (!paths.contains(pathOf(file)))
                files.append(file);
        // A single file left is no longer a duplicate, so its set goes. Three copies of 10 MB that
        // lose one stay as a set of two with 10 MB wasted; if they lose two, the set disappears.
        if (files.size() < 2)
            continue;
        QJsonObject set = item;
        set.insert(QStringLiteral("files"), files);
        set.insert(QStringLiteral("wasted"),
                   set.value(QStringLiteral("bytes")).toDouble() * double(files.size() - 1));
        kept.append(set);
    }
    it->insert(QStringLiteral("result"), kept);
    for (const QString &path : paths)
        m_chosen.remove(path);
    if (mode == m_mode)
        rebuildList();
}

// The paths and the mode are fixed before the first wait, so ticks changed later do not alter what
// is sent to the engine.
QCoro::Task<> FileFinderCard::remove()
{
    const QStringList paths = chosenInOrder();
    // Removing and shredding shut each other out, because both work on the same ticked files.
    if (paths.isEmpty() || m_runner->busy(QStringLiteral("remove")) ||
        m_runner->busy(QStringLiteral("shred")))
        co_return;
    QPointer<FileFinderCard> self(this);
    QPointer<EngineClient> client = m_client;
    const QString mode = m_mode;
    cards::ActionOptions options;
    options.key = QStringLiteral("remove");
    options.exclusive = false;
    options.doneTitle = QStringLiteral("Files removed");
    const cards::ActionRunner::ActionWithOutcome action =
        [self, client, mode, paths]() -> QCoro::Task<cards::ActionRunner::Outcome> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->recycleFiles(paths);
        const QString text =
            QStringLiteral("Moved %1 files to the Trash, freeing %2. Empty the Trash to get the space back.")
                .arg(json::textOf(answer.value(QStringLiteral("moved"))),
                     formatBytes(answer.value(QStringLiteral("freed_bytes")).toDouble()));
        // The outcome text is made before this check and needs no card, so it is returned even if
        // the card is gone by now.
        if (self) {
            self->m_chosen.clear();
            self->dropPaths(mode, QSet<QString>(paths.begin(), paths.end()));
        }
        co_return cards::ActionRunner::Outcome{text, std::nullopt, std::nullopt};
    };
    co_await m_runner->runWithOutcome(action, std::move(options));
}

// Asks first, then shreds. The paths are taken before the question, so the number in its title and
// the files sent to the engine belong to the same choice.
QCoro::Task<> FileFinderCard::shred()
{
    const QStringList paths = chosenInOrder();
    if (paths.isEmpty() || m_runner->busy(QStringLiteral("remove")) ||
        m_runner->busy(QStringLiteral("shred")))
        co_return;
    QPointer<FileFinderCard> self(this);
    const qsizetype n = paths.size();
    const QString title = n == 1 ? QStringLiteral("Shred 1 file?") : QStringLiteral("Shred %1 files?").arg(n);
    // The dialog has this window as its parent and can be destroyed with it during the wait, hence
    // the guarded pointer and the check before deleteLater().
    QPointer<cards::ConfirmDialog> dialog = new cards::ConfirmDialog(
        window(), title,
        QStringLiteral(
            "Each file is overwritten, then deleted. It skips the Trash and cannot be recovered, by "
            "Vantel or anyone else. Use this only for files you never want back, like ones with "
            "sensitive data."),
        QStringLiteral("Shred permanently"), true);
    dialog->actionButton()->setIconName(QStringLiteral("local_fire_department"));
    const int answer = co_await cards::waitForDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // The card is checked as well as the answer, since its members are used from here on.
    if (answer != QDialog::Accepted || !self)
        co_return;

    QPointer<EngineClient> client = m_client;
    const QString mode = m_mode;
    cards::ActionOptions options;
    options.key = QStringLiteral("shred");
    options.exclusive = false;
    options.doneTitle = QStringLiteral("Files shredded");
    const cards::ActionRunner::ActionWithOutcome action =
        [self, client, mode, paths]() -> QCoro::Task<cards::ActionRunner::Outcome> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->shred(paths);
        // Only what the engine did not list as failed or refused is gone; the rest stays listed and ticked.
        const QSet<QString> asked(paths.begin(), paths.end());
        // Failed and refused files are treated alike, and entries that were not asked for are left
        // out. With five files asked, one failed and one refused, two stay and three are dropped
        // from the list.
        QSet<QString> leftAlone = listedPaths(answer.value(QStringLiteral("failed")));
        leftAlone.unite(listedPaths(answer.value(QStringLiteral("refused"))));
        leftAlone.intersect(asked);
        const QString shredded = json::textOf(answer.value(QStringLiteral("shredded")));
        const QString freed = formatBytes(answer.value(QStringLiteral("bytes")).toDouble());
        if (self) {
            // The ticks are set before the paths are dropped, because dropping redraws the rows
            // and each new tick box reads its state from this set.
            self->m_chosen = leftAlone;
            self->dropPaths(mode, asked - leftAlone);
            // dropPaths() returns without a redraw when no file was shredded or when the other
            // mode is shown; this call brings the buttons and ticks up to date in those cases too.
            self->sync();
        }
        if (leftAlone.isEmpty())
            co_return cards::ActionRunner::Outcome{
                QStringLiteral("Shredded %1 files, freeing %2. They cannot be recovered.")
                    .arg(shredded, freed),
                std::nullopt, std::nullopt};
        // A partly failed run is reported through the second text of the outcome, not the first,
        // and begins with what was shredded if the engine counted any.
        const qsizetype k = leftAlone.size();
        QString text =
            k == 1 ? QStringLiteral("1 file could not be shredded and was left as it is.")
                   : QStringLiteral("%1 files could not be shredded and were left as they are.").arg(k);
        if (answer.value(QStringLiteral("shredded")).toDouble() > 0)
            text = QStringLiteral("Shredded %1 files, freeing %2. ").arg(shredded, freed) + text;
        co_return cards::ActionRunner::Outcome{std::nullopt, text, std::nullopt};
    };
    co_await m_runner->runWithOutcome(action, std::move(options));
}

QStringList FileFinderCard::rowPaths() const
{
    return m_rowPaths;
}

QStringList FileFinderCard::oldestPaths() const
{
    return m_oldest;
}

// Besides building the widget, this records the row in the ticks, the row paths and the oldest
// paths, so rebuildList() has to empty those before the first call. The size is passed in because
// the copies of a set share one.
QWidget *FileFinderCard::fileRow(const QJsonObject &file, double bytes, bool oldest)
{
    const QString path = pathOf(file);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("finderRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 10, 6);
    h->setSpacing(10);
    auto *tick = new cards::TickBox(fileName(path));
    tick->setObjectName(QStringLiteral("finderTick"));
    // Set before the signal is connected, so restoring a tick does not count as a click.
    tick->setChecked(m_chosen.contains(path));
    QPointer<FileFinderCard> self(this);
    connect(tick, &QCheckBox::toggled, this, [self, path](bool on) {
        // toggle() flips the state, so a signal that only repeats what is already stored must not
        // reach it.
        if (self && on != self->m_chosen.contains(path))
            self->toggle(path);
    });
    m_ticks.insert(path, tick);
    h->addWidget(tick, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = new Text(QString(), 13.5, 600);
    name->setObjectName(QStringLiteral("finderName"));
    name->setOneLine();
    name->setTextAndTip(fileName(path));
    titleRow->addWidget(name, 1);
    if (oldest) {
        auto *mark = new Text(QStringLiteral("oldest copy"), 11.5, 600, Ink::Success);
        mark->setObjectName(QStringLiteral("finderOldest"));
        mark->setWrap(false);
        titleRow->addWidget(mark, 0, Qt::AlignVCenter);
        // The name as wide as it needs (cut when the row is short), the mark right after it.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        name->setMinimumWidth(24);
        // Takes back the stretch the name was added with; the empty stretch after the mark takes
        // the spare width instead.
        titleRow->setStretch(0, 0);
        titleRow->addStretch(1);
    }
    texts->addLayout(titleRow);
    QString sub = folderOf(path);
    const QString day = dayOf(file.value(QStringLiteral("modified")));
    if (!day.isEmpty())
        sub += QStringLiteral(" · ") + day;
    auto *where = new Text(QString(), 12, 400, Ink::Muted);
    where->setObjectName(QStringLiteral("finderWhere"));
    where->setOneLine();
    where->setTextAndTip(sub);
    texts->addWidget(where);
    h->addLayout(texts, 1);

    auto *size = new Text(formatBytes(bytes), 13, 700, Ink::Accent);
    size->setObjectName(QStringLiteral("finderSize"));
    size->setWrap(false);
    h->addWidget(size, 0, Qt::AlignVCenter);
    // Rows are built from top to bottom, so this list holds the order of display that
    // chosenInOrder() relies on.
    m_rowPaths << path;
    if (oldest)
        m_oldest << path;
    return row;
}

// Draws the stored answer of the shown mode from nothing. The path lists must be filled before
// sync() runs at the end, since it discards ticks whose path is not among them.
void FileFinderCard::rebuildList()
{
    // The tick boxes go away with their rows, so the pointers to them are dropped first.
    m_ticks.clear();
    m_rowPaths.clear();
    m_oldest.clear();
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() leaves the old row alive until control is back in the event loop;
            // hiding it keeps it from showing beside the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt() gives the layout item to the caller, and deleting the item does not delete its
        // widget. Spacings and the stretch have no widget and end here.
        delete item;
    }
    const QList<QJsonObject> found = result(m_mode);
    for (const QJsonObject &item : found) {
        if (m_mode == kLarge) {
            m_rows->addWidget(fileRow(item, item.value(QStringLiteral("bytes")).toDouble(), false));
            continue;
        }
        auto *box = new CopiesBox;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
        const double size = item.value(QStringLiteral("bytes")).toDouble();
        const QList<QJsonObject> files = filesOf(item);
        // Copies take their size from the set, and the first one gets the oldest mark.
        for (qsizetype i = 0; i < files.size(); ++i)
            column->addWidget(fileRow(files.at(i), size, i == 0));
        m_rows->addWidget(box);
        m_rows->addSpacing(10);
    }
    m_rows->addStretch(1);
    m_body->setVisible(!found.isEmpty());
    m_scroll->widget()->updateGeometry();
    m_scroll->updateGeometry();
    sync();
}

// Brings the status, the buttons and the ticks in line with the stored searches, the chosen paths
// and the runner. It builds no rows, so it is cheap enough for each tick and each change of the
// runner.
void FileFinderCard::sync()
{
    const QString s = state(m_mode);
    const bool running = s == QLatin1String("running");
    m_card->setStatus(statusText());
    m_card->setDotColor(cards::inkColor(this, statusInk()));
    // The button is busy both while the start request is on its way and while the engine reports a
    // running search.
    if (running || m_runner->busy(QStringLiteral("start:") + m_mode)) {
        m_search->setBusy(true, QStringLiteral("Searching…"));
    } else {
        m_search->setBusy(false);
        m_search->setLabel(s == QLatin1String("idle") ? QStringLiteral("Search my files")
                                                      : QStringLiteral("Search again"));
    }
    m_search->setEnabled(!running);
    m_pick->setVisible(m_mode == kDuplicates && !result(kDuplicates).isEmpty());

    // Ticks of files no longer listed do not count.
    for (auto it = m_chosen.begin(); it != m_chosen.end();)
        it = m_rowPaths.contains(*it) ? std::next(it) : m_chosen.erase(it);
    // Read after the pruning above, so the two file buttons are hidden when the last listed tick
    // is gone.
    const bool any = !m_chosen.isEmpty();
    // Either action locks both buttons and all tick boxes, while the busy text appears only on the
    // one that runs.
    const bool acting = m_runner->busy(QStringLiteral("remove")) || m_runner->busy(QStringLiteral("shred"));
    m_move->setLabel(
        QStringLiteral("Move %1 to Trash · %2").arg(m_chosen.size()).arg(formatBytes(chosenBytes())));
    m_move->setVisible(any);
    m_shred->setVisible(any);
    m_move->setEnabled(!acting);
    m_shred->setEnabled(!acting);
    m_move->setBusy(m_runner->busy(QStringLiteral("remove")), QStringLiteral("Moving…"));
    m_shred->setBusy(m_runner->busy(QStringLiteral("shred")), QStringLiteral("Shredding…"));
    for (auto it = m_ticks.cbegin(); it != m_ticks.cend(); ++it) {
        // Signals are held back because these changes come from the chosen paths; a toggled signal
        // here would lead into toggle() and back into this method.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(m_chosen.contains(it.key()));
        it.value()->setEnabled(!acting);
    }
    emit changed();
}

void FileFinderCard::changeEvent(QEvent *event)
{
    // The dot was given a finished colour, so it has to be worked out again from the new palette.
    if (event->type() == QEvent::PaletteChange)
        m_card->setDotColor(cards::inkColor(this, statusInk()));
    QWidget::changeEvent(event);
}

} // namespace vantel
