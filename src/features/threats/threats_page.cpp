/*
 * Shows the open threats above the trusted files, blocked entries and dealt-with threats, and
 * sends the user's decisions to the engine. load() fetches the data into member lists, and sync()
 * turns those lists and the flags beside them into widgets, so handlers change state first and
 * then call sync(). Actions are coroutines that ask a question where one is needed, call the
 * engine and load again on success. The page can be destroyed while one of them waits, so they
 * hold a QPointer to it and test that before touching members. m_busy marks a running apply() and
 * m_checking a running recheck, while choices and unfolded rows are kept by threat id, which lets
 * them outlive a reload.
 */
#include "features/threats/threats_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "kit/page/page_metrics.h"
#include "kit/theme/app_theme.h"
#include "kit/scenes/shield_guard.h"
#include "kit/widgets/state_shield.h"
#include "kit/widgets/vantel_toast.h"
#include "kit/page/load_state.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using namespace threats;

namespace {

constexpr int kSide = 24;

// A missing key and a value of another type both read as an empty string, so callers can test for
// emptiness and need no separate check for presence.
QString textOf(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isString() ? v.toString() : QString();
}

// A missing, non-numeric or fractional value counts as 0: 3 gives 3, while "3" and 2.5 give 0.
qint64 countOf(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isDouble() ? v.toInteger(0) : 0;
}

// Anything but an array gives an empty list. An array element that isn't an object is kept as an
// empty object, so the result has as many entries as the array.
QList<QJsonObject> mapsOf(const QJsonValue &list)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : list.toArray())
        out.append(v.toObject());
    return out;
}

// Empties a list before it is built anew. takeAt() hands the layout item to the caller, and
// deleting the item does not delete its widget, so both have to be disposed of here.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, so a row whose own click is still being handled
            // isn't destroyed under it. Until then the widget would stay on screen outside any
            // layout, hence hide() first.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// Takes the toast host instead of the page, because apply() and checkAgain() still report their
// outcome when the page was destroyed during the engine call.
void toast(const QPointer<ToastHost> &host, const QString &message, ToastKind kind,
           const std::optional<QString> &title = std::nullopt)
{
    VantelToast::showToast(host, message, kind, title);
}

} // namespace

ThreatsPage::ThreatsPage(StatusController *status, QWidget *parent) : QWidget(parent), m_status(status)
{
    m_runner = new cards::ActionRunner(this, status);
    setObjectName(QStringLiteral("threatsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Before the first good load: a spinner, or why the load failed and a way to try again.
    auto *state = new LoadState(QStringLiteral("threats"), kMascotStripHeight,
                                [this] { runInBackground(load(), QStringLiteral("threats")); });
    // The page keeps direct pointers to the parts of the load state, because sync() switches the
    // spinner, the text and the retry button one by one.
    m_centre = state;
    m_spinner = state->spinner();
    m_centreText = state->text();
    m_retry = state->retryButton();
    outer->addWidget(m_centre);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    // The side margins sit inside each block, so the panels' shadows have room to spread.
    column->setContentsMargins(0, 6, 0, 24 + kMascotStripHeight);
    // No common spacing: the blocks bring their own gaps, such as the top margin in section(), so
    // a hidden section leaves no empty space behind.
    column->setSpacing(0);
    auto *header = new QWidget;
    auto *headerBox = new QVBoxLayout(header);
    headerBox->setContentsMargins(kSide, 0, kSide, 0);
    headerBox->addWidget(buildHeader());
    column->addWidget(header);
    column->addSpacing(14);

    auto *rows = new QWidget;
    m_rowList = new QVBoxLayout(rows);
    m_rowList->setContentsMargins(kSide, 0, kSide, 0);
    m_rowList->setSpacing(10);
    column->addWidget(rows);

    // The two clear buttons have to exist before the section() calls below, which place them in
    // the heading rows and thereby give them a parent.
    m_clearBlocked = new ActionButton(QStringLiteral("Clear"), QStringLiteral("cleaning_services_rounded"),
                                      ActionButton::Style::Text,
                                      [this] { runInBackground(clearBlocked(), QStringLiteral("threats")); });
    m_clearBlocked->setObjectName(QStringLiteral("clearBlocked"));
    m_clearHistory = new ActionButton(QStringLiteral("Clear old threats"),
                                      QStringLiteral("cleaning_services_rounded"), ActionButton::Style::Text,
                                      [this] { runInBackground(clearHistory(), QStringLiteral("threats")); });
    m_clearHistory->setObjectName(QStringLiteral("clearHistory"));
    m_trustedBox =
        section(QStringLiteral("Trusted by you"),
                QStringLiteral("Vantel never warns about these exact files. Untrust one to check it again."),
                nullptr, &m_trustedList, false);
    m_blockedBox = section(QStringLiteral("Blocked by behaviour protection"), QString(), m_clearBlocked,
                           &m_blockedList, true);
    m_historyBox = section(QStringLiteral("Dealt with"), QString(), m_clearHistory, &m_historyList, true);
    // Sections start hidden, and syncSections() shows those that have entries.
    for (QWidget *box : {m_trustedBox, m_blockedBox, m_historyBox}) {
        box->hide();
        column->addWidget(box);
    }
    // Takes up the spare height, so a short page keeps its blocks at the top instead of spreading
    // them out.
    column->addStretch(1);
    m_scroll->setWidget(m_content);

    // Nothing is loaded yet, so this first sync() puts up the spinner and returns early. It needs
    // the widgets created above, and load() calls it again once the answers are in.
    sync();
    runInBackground(load(), QStringLiteral("threats"));
}

ThreatsPage::~ThreatsPage() = default;

// Null without a status controller or without a client, so callers test the result. Those that ask
// the user a question look it up after the answer, since the client may have changed while the
// dialog was open.
EngineClient *ThreatsPage::client() const
{
    return m_status ? m_status->client() : nullptr;
}

// Builds both faces of the header, the all-clear one and the one for open threats, inside one
// panel. syncHeader() later shows one of them and fills in the texts and numbers, which is why the
// title and line labels start empty here.
QWidget *ThreatsPage::buildHeader()
{
    auto *header = new QWidget;
    auto *v = new QVBoxLayout(header);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // All clear: the guarded shield, the title and the two counts.
    m_allClear = new QWidget;
    auto *clear = new QHBoxLayout(m_allClear);
    clear->setContentsMargins(0, 0, 0, 0);
    clear->setSpacing(18);
    auto *scene = new QWidget;
    scene->setObjectName(QStringLiteral("guardScene"));
    auto *sceneBox = new QVBoxLayout(scene);
    sceneBox->setContentsMargins(30, 30, 30, 30);
    m_guard = new ShieldGuard(new StateShield(ProtectionState::Protected, 120, false), 120, 52, 86,
                              GuardSides::Around, true);
    sceneBox->addWidget(m_guard, 0, Qt::AlignCenter);
    clear->addWidget(scene, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addStretch(1);
    auto *title = new Text(QStringLiteral("All clear"), 24, 700);
    title->setFont(AppTheme::brand(24, 700));
    title->setObjectName(QStringLiteral("allClearTitle"));
    texts->addWidget(title);
    auto *line = new Text(
        QStringLiteral("No threats need your attention. Everything Vantel found has been dealt with."), 14,
        400, Ink::Muted);
    line->setLineHeight(1.4);
    texts->addWidget(line);
    texts->addSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    m_stopped = new StatChip(QStringLiteral("gpp_good_rounded"), Ink::Success);
    m_trustedChip = new StatChip(QStringLiteral("verified_rounded"), Ink::Accent);
    chips->addWidget(m_stopped);
    chips->addWidget(m_trustedChip);
    chips->addStretch(1);
    texts->addLayout(chips);
    texts->addStretch(1);
    clear->addLayout(texts, 1);
    v->addWidget(m_allClear);

    // Open threats: the tick box, the title and the bulk actions.
    m_openHeader = new QWidget;
    auto *open = new QVBoxLayout(m_openHeader);
    open->setContentsMargins(0, 0, 0, 0);
    open->setSpacing(14);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    // The tick box doesn't change its own state on a tap. The tap goes to tapAll(), which changes
    // m_chosen, and syncHeader() then sets the tick from the count of chosen threats.
    m_allTick = new TickBox(QStringLiteral("Choose all threats"));
    m_allTick->setObjectName(QStringLiteral("chooseAll"));
    connect(m_allTick, &TickBox::tapped, this, &ThreatsPage::tapAll);
    top->addWidget(m_allTick, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new Text(QString(), 20, 650);
    m_title->setFont(AppTheme::brand(20, 650));
    m_title->setObjectName(QStringLiteral("threatsTitle"));
    m_line = new Text(QString(), 13.5, 400, Ink::Muted);
    m_line->setObjectName(QStringLiteral("threatsLine"));
    titles->addWidget(m_title);
    titles->addWidget(m_line);
    top->addLayout(titles, 1);
    open->addLayout(top);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(32, 0, 0, 0);
    buttons->setSpacing(10);
    // targets() is evaluated at the click, so the button acts on the ticks as they are then. No
    // row id is passed to apply(), and that is how syncHeader() knows to show the progress on this
    // button and not on a row.
    m_fixAll = new ActionButton(
        QStringLiteral("Fix all"), QStringLiteral("healing_rounded"), ActionButton::Style::Filled, [this] {
            runInBackground(apply(targets(), QStringLiteral("quarantine")), QStringLiteral("threats"));
        });
    m_fixAll->setInk(Ink::Danger);
    m_fixAll->setObjectName(QStringLiteral("fixAll"));
    m_ignoreAll = new ActionButton(
        QStringLiteral("Ignore all"), QStringLiteral("visibility_off_rounded"), ActionButton::Style::Outlined,
        [this] { runInBackground(apply(targets(), QStringLiteral("ignore")), QStringLiteral("threats")); });
    m_ignoreAll->setObjectName(QStringLiteral("ignoreAll"));
    m_check = new ActionButton(QStringLiteral("Check again"), QStringLiteral("refresh_rounded"),
                               ActionButton::Style::Outlined,
                               [this] { runInBackground(checkAgain(), QStringLiteral("threats")); });
    m_check->setObjectName(QStringLiteral("checkAgain"));
    m_check->setIconSize(16);
    buttons->addWidget(m_fixAll);
    buttons->addWidget(m_ignoreAll);
    buttons->addWidget(m_check);
    buttons->addStretch(1);
    open->addLayout(buttons);
    v->addWidget(m_openHeader);

    auto *panel = new GlassPanel(header, QMargins(22, 20, 22, 20));
    panel->setObjectName(QStringLiteral("threatsHeader"));
    return panel;
}

// Builds a heading with an optional note and action button, and hands the empty layout for the
// rows back through list, which must not be null. With panel set, the rows share one glass panel
// without gaps. Otherwise they stand 10 apart directly on the page, as suits TrustedRow, which is
// a panel itself.
QWidget *ThreatsPage::section(const QString &heading, const QString &note, ActionButton *action,
                              QVBoxLayout **list, bool panel)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 26, 0, 0);
    v->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(kSide, 0, kSide, 0);
    top->setSpacing(8);
    auto *title = new Text(heading, 16, 600);
    title->setWrap(false);
    top->addWidget(title, 1, Qt::AlignVCenter);
    if (action)
        top->addWidget(action, 0, Qt::AlignVCenter);
    v->addLayout(top);
    if (!note.isEmpty()) {
        v->addSpacing(4);
        auto *line = new Text(note, 13, 400, Ink::Muted);
        line->setContentsMargins(kSide, 0, kSide, 0);
        v->addWidget(line);
    }
    v->addSpacing(10);
    auto *holder = new QWidget;
    *list = new QVBoxLayout(holder);
    (*list)->setSpacing(panel ? 0 : 10);
    if (panel) {
        (*list)->setContentsMargins(0, 0, 0, 0);
        // The side margin goes on a wrapper around the panel and not on the panel, which leaves
        // the panel's shadow room to spread inside the block.
        auto *room = new QWidget;
        auto *roomBox = new QVBoxLayout(room);
        roomBox->setContentsMargins(kSide, 0, kSide, 0);
        roomBox->addWidget(new GlassPanel(holder, QMargins(0, 6, 0, 6)));
        v->addWidget(room);
    } else {
        (*list)->setContentsMargins(kSide, 0, kSide, 0);
        v->addWidget(holder);
    }
    return box;
}

// ---- Loading ----

QCoro::Task<> ThreatsPage::load()
{
    // Fetches all lists and replaces the shown ones in a single step. It handles engine errors
    // itself, so callers that await it don't see an EngineException from these requests, and
    // loaded() is emitted after a success as well as after such a failure.
    QPointer<ThreatsPage> self(this);
    EngineClient *c = client();
    if (!c)
        co_return;
    std::optional<QString> failure;
    try {
        // The three lists at the same time, then the guards.
        auto threatsTask = c->threats();
        auto historyTask = c->threatHistory();
        auto trustedTask = c->trustedFiles();
        QList<QJsonObject> open = co_await std::move(threatsTask);
        QList<QJsonObject> history = co_await std::move(historyTask);
        QList<QJsonObject> trusted = co_await std::move(trustedTask);
        QCoro::Task<QJsonObject> guardsTask = c->guards();
        const QJsonObject guards = co_await std::move(guardsTask);
        // The page may have been destroyed during the awaits above, and from here on members are
        // written.
        if (!self)
            co_return;
        // The members are assigned after all four answers have arrived. If one request fails, the
        // old lists stay together as they were, instead of new threats appearing next to an old
        // history.
        m_threats = std::move(open);
        m_history = std::move(history);
        m_trusted = std::move(trusted);
        QList<Blocked> blocked;
        // The two guards keep their entries under different keys, "catches" and "alerts". They are
        // merged into one list, and the kind stored with each entry keeps the source known for its
        // texts. A missing guard contributes nothing.
        for (const QJsonObject &e : mapsOf(guards.value(QStringLiteral("credential_guard"))
                                               .toObject()
                                               .value(QStringLiteral("catches"))))
            blocked.append({QStringLiteral("credential"), e});
        for (const QJsonObject &e : mapsOf(
                 guards.value(QStringLiteral("attack_blocker")).toObject().value(QStringLiteral("alerts"))))
            blocked.append({QStringLiteral("attack"), e});
        // Sorts by "at" in descending text order, which is newest first for timestamps that sort
        // as text. Entries without a text time compare as empty and go last, and equal times keep
        // their order, credential entries before attack entries.
        std::stable_sort(blocked.begin(), blocked.end(), [](const Blocked &a, const Blocked &b) {
            return a.entry.value(QStringLiteral("at")).toString() >
                   b.entry.value(QStringLiteral("at")).toString();
        });
        m_blocked = std::move(blocked);
        // Choices are held as ids, so those whose threat is gone must be dropped. With a and b
        // chosen and b and c open now, b alone stays chosen.
        QSet<QString> openIds;
        for (const QJsonObject &t : *m_threats)
            openIds.insert(textOf(t, QStringLiteral("id")));
        m_chosen.removeIf([&](const QString &id) { return !openIds.contains(id); });
        m_loadError.reset();
    } catch (const EngineException &e) {
        failure = e.message();
    }
    if (!self)
        co_return;
    // The message reaches the screen while no load has succeeded yet. After a first good load
    // sync() no longer shows the centre area, so a failed reload leaves the existing rows in
    // place.
    if (failure)
        m_loadError = failure;
    // Runs after success and failure alike, so the button can be pressed again if the retry failed
    // too.
    m_retry->setBusy(false);
    sync();
    emit loaded();
}

// ---- Acting on threats ----

QList<QJsonObject> ThreatsPage::targets() const
{
    // What the bulk buttons act on: the chosen threats in list order, or all open ones when none
    // is chosen. Of three open threats with two ticked it returns two, and with no tick it returns
    // three, matching the "Fix 2" and "Fix all" labels.
    if (!m_threats)
        return {};
    QList<QJsonObject> chosen;
    for (const QJsonObject &t : *m_threats)
        if (m_chosen.contains(textOf(t, QStringLiteral("id"))))
            chosen.append(t);
    return chosen.isEmpty() ? *m_threats : chosen;
}

QCoro::Task<bool> ThreatsPage::confirm(QString title, QString body, QString action, bool danger)
{
    return cards::ConfirmDialog::ask(this, title, body, action, danger);
}

QCoro::Task<> ThreatsPage::refreshStatus()
{
    if (QPointer<StatusController> status = m_status)
        co_await status->refresh();
}

// Runs one action on the threats in turn. The parameters are taken by value because the coroutine
// outlives the click that started it, and references to the caller's data would dangle after the
// first suspension. fromRow is the id of the row whose button was pressed, empty for the header's
// buttons.
QCoro::Task<> ThreatsPage::apply(QList<QJsonObject> list, QString action, QString fromRow)
{
    if (list.isEmpty() || m_busy)
        co_return;
    QPointer<ThreatsPage> self(this);
    QPointer<StatusController> status = m_status;
    // The question names a single threat by its file and several by their number: "setup.exe" for
    // one, "3 threats" for three.
    const QString label = list.size() == 1 ? fileName(textOf(list.first(), QStringLiteral("path")))
                                           : QStringLiteral("%1 threats").arg(list.size());
    if (const std::optional<Question> q = applyQuestion(action, int(list.size()), label)) {
        QCoro::Task<bool> asking = confirm(q->title, q->body, q->action, q->danger);
        const bool yes = co_await std::move(asking);
        // m_busy isn't set while the question is open, so another action may have started in the
        // meantime. It is tested again here, together with the page itself, to keep two runs from
        // overlapping.
        if (!yes || !self || m_busy)
            co_return;
    }
    EngineClient *c = client();
    if (!c)
        co_return;
    // Fetched while the page still exists. The toasts after the loop may come when this can no
    // longer be used to find the host.
    const QPointer<ToastHost> host = ToastHost::of(this);
    // The three fields belong together: syncHeader() and syncRows() read them to lock the buttons
    // and to pick the one that shows progress. They are set before sync() and reset together after
    // the loop.
    m_busy = true;
    m_runningAction = action;
    m_runningRow = fromRow;
    sync();

    int done = 0;
    std::optional<QString> lastError;
    // A failure doesn't stop the loop, and the text of the last one is kept. If the second of
    // three threats fails, the other two are still handled, and the user sees a success toast for
    // 2 followed by one error toast.
    for (const QJsonObject &t : list) {
        const QString id = textOf(t, QStringLiteral("id"));
        try {
            QCoro::Task<QJsonObject> call = c->handleThreat(id, action);
            co_await std::move(call);
            ++done;
        } catch (const EngineException &e) {
            lastError = e.message();
        }
    }
    if (done >= 1)
        toast(host, appliedMessage(action, done), ToastKind::Success, appliedTitle(action));
    if (lastError)
        toast(host, *lastError, ToastKind::Error);
    // The choice has been used up, so it is dropped even when some threats failed. The lock is
    // released before load(), so the buttons work again while the new lists are on their way.
    if (self) {
        m_chosen.clear();
        m_busy = false;
        m_runningAction.clear();
        m_runningRow.clear();
        sync();
        co_await load();
    }
    // Outside the page check on purpose of the flow: the threats were handled in the engine
    // whether or not the page still exists, so the overall status is refreshed either way.
    if (status)
        co_await status->refresh();
}

// Has the engine look at the chosen threats again. It uses its own flag instead of m_busy, so the
// rows stay usable meanwhile, and unlike apply() it leaves the choice in place.
QCoro::Task<> ThreatsPage::checkAgain()
{
    if (m_checking || m_busy)
        co_return;
    EngineClient *c = client();
    if (!c)
        co_return;
    QPointer<ThreatsPage> self(this);
    QPointer<StatusController> status = m_status;
    const QPointer<ToastHost> host = ToastHost::of(this);
    m_checking = true;
    sync();
    std::optional<QString> failure;
    try {
        // A copy, because the user can tick or untick rows while the request runs. It is empty
        // when nothing is chosen.
        const QStringList ids = m_chosen;
        QCoro::Task<QJsonObject> call = c->recheckThreats(ids);
        const QJsonObject answer = co_await std::move(call);
        const QString message = recheckMessage(countOf(answer, QStringLiteral("resolved")),
                                               countOf(answer, QStringLiteral("still_threats")));
        toast(host, message, ToastKind::Info, QStringLiteral("Checked"));
        // Reached after a successful recheck. If the recheck throws, the reload and the status
        // refresh are skipped and the lists stay as they were. An engine error inside load() is
        // handled there and doesn't end up in the catch below.
        if (self)
            co_await load();
        if (status)
            co_await status->refresh();
    } catch (const EngineException &e) {
        failure = e.message();
    }
    if (failure)
        toast(host, *failure, ToastKind::Error);
    // Comes after success and failure, since a flag left set would make every later call return at
    // the top.
    if (self) {
        m_checking = false;
        sync();
    }
}

// Adds an exclusion for the threat's folder when how is "folder", and for its detection name with
// any other value. For "/srv/files/a.exe" the folder is "/srv/files". For "/a.exe" it is "/", and
// the method returns without asking.
QCoro::Task<> ThreatsPage::exclude(QJsonObject threat, QString how)
{
    QPointer<ThreatsPage> self(this);
    const bool folder = how == QLatin1String("folder");
    const QString where = folderOf(textOf(threat, QStringLiteral("path")));
    const QString name = textOf(threat, QStringLiteral("name"));
    // Excluding the root would stop every scan of the disk.
    if (folder && isRootFolder(where))
        co_return;
    // An exclusion by name needs a name, and an entry without one would give a question about an
    // empty pair of quotes.
    if (!folder && name.isEmpty())
        co_return;
    // The quotes are for the question's texts. The value sent to the engine further down is the
    // bare name.
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    const QString title =
        folder ? QStringLiteral("Exclude this folder?") : QStringLiteral("Never report %1?").arg(quoted);
    const QString body =
        folder ? QStringLiteral("Vantel won't scan or warn about anything in %1. Only do this for a "
                                "folder you trust.")
                     .arg(where)
               : QStringLiteral("Vantel stops reporting anything detected as %1, on every file. You "
                                "can undo this in Settings.")
                     .arg(quoted);
    QCoro::Task<bool> asking = confirm(title, body, QStringLiteral("Exclude"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    EngineClient *c = client();
    if (!c)
        co_return;
    const QString type = folder ? QStringLiteral("path") : QStringLiteral("threat");
    const QString value = folder ? where : name;
    cards::ActionOptions options;
    options.doneText = QStringLiteral("Excluded. Manage exclusions in Settings.");
    options.exclusive = false;
    options.refreshStatus = true;
    // The options and the action are handed to the runner and run later, so they capture guarded
    // pointers and copies instead of this or the raw client pointer.
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    QPointer<EngineClient> client = c;
    cards::ActionRunner::Action action = [client, type, value]() -> QCoro::Task<> {
        if (client)
            co_await client->addExclusion(type, value, QStringLiteral("all"));
    };
    QCoro::Task<bool> task = m_runner->run(std::move(action), std::move(options));
    co_await std::move(task);
}

// Withdraws trust from a file after a question. The hash identifies the file for the engine, and
// the title serves the texts alone. Both are copies taken when the row was built, so a reload that
// replaces the row during the question doesn't matter.
QCoro::Task<> ThreatsPage::untrust(QString sha256, QString title)
{
    QPointer<ThreatsPage> self(this);
    QPointer<StatusController> status = m_status;
    QCoro::Task<bool> asking = confirm(
        QStringLiteral("Stop trusting %1?").arg(title),
        QStringLiteral(
            "Vantel will treat it as a threat again: scans and real-time protection report it, and it "
            "goes back on your list to fix."),
        QStringLiteral("Untrust"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    EngineClient *c = client();
    if (!c)
        co_return;
    cards::ActionOptions options;
    options.doneText = QStringLiteral("%1 is no longer trusted.").arg(title);
    options.exclusive = false;
    // A refusal changes nothing: no reload and no status refresh then.
    options.reloadAfterFailure = false;
    // Page and status are tested separately, so the status is still refreshed if the page has gone
    // by then.
    options.reload = [self, status]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
        if (status)
            co_await status->refresh();
    };
    QPointer<EngineClient> client = c;
    cards::ActionRunner::Action action = [client, sha256]() -> QCoro::Task<> {
        if (client)
            co_await client->untrust(sha256);
    };
    QCoro::Task<bool> task = m_runner->run(std::move(action), std::move(options));
    co_await std::move(task);
}

// Empties the blocked list without a question, unlike clearHistory(). The shared work of running
// the call, reporting the count and reloading is in clearList().
QCoro::Task<> ThreatsPage::clearBlocked()
{
    if (!client() || m_busy)
        co_return;
    QCoro::Task<> clearing = clearList(
        [client = QPointer<EngineClient>(client())]() -> QCoro::Task<qint64> {
            co_await cards::needClient(client);
            const qint64 n = co_await client->clearGuards();
            co_return n;
        },
        QStringLiteral("Cleared 1 entry."), QStringLiteral("Cleared %1 entries."));
    co_await std::move(clearing);
}

// Asks first, then empties the list of dealt-with threats. The client is looked up again after the
// answer, because the check at the top says nothing about the time after the dialog.
QCoro::Task<> ThreatsPage::clearHistory()
{
    if (m_busy)
        co_return;
    QPointer<ThreatsPage> self(this);
    QCoro::Task<bool> asking =
        confirm(QStringLiteral("Clear old threats?"),
                QStringLiteral("The list of threats already dealt with is emptied. Quarantined "
                               "files stay in Quarantine, and files you trust stay trusted."),
                QStringLiteral("Clear"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self || !client())
        co_return;
    QCoro::Task<> clearing = clearList(
        [client = QPointer<EngineClient>(client())]() -> QCoro::Task<qint64> {
            co_await cards::needClient(client);
            const qint64 n = co_await client->clearThreatHistory();
            co_return n;
        },
        QStringLiteral("Cleared 1 old entry."), QStringLiteral("Cleared %1 old entries."));
    co_await std::move(clearing);
}

// Runs a call that returns how many entries it removed and builds the toast from that number. one
// is used as it stands for exactly 1, and many must contain %1: 5 gives "Cleared 5 entries." and 0
// gives "Cleared 0 entries."
QCoro::Task<> ThreatsPage::clearList(std::function<QCoro::Task<qint64>()> call, QString one, QString many)
{
    QPointer<ThreatsPage> self(this);
    cards::ActionOptions options;
    options.exclusive = false;
    options.reloadAfterFailure = false;
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so
    // that object must live until its task has finished. That is why it is moved into the runner,
    // with call and the two texts copied into it.
    cards::ActionRunner::ActionWithOutcome action = [call, one, many]() -> QCoro::Task<cards::ActionRunner::Outcome> {
        const qint64 n = co_await call();
        cards::ActionRunner::Outcome outcome;
        outcome.doneText = n == 1 ? one : many.arg(n);
        co_return outcome;
    };
    QCoro::Task<bool> task = m_runner->runWithOutcome(std::move(action), std::move(options));
    co_await std::move(task);
}

// ---- Choosing ----

void ThreatsPage::tapAll()
{
    // Chooses all threats unless all are chosen already, in which case it clears the choice. A
    // partial choice is completed: with one of three ticked, a tap ticks the other two, and the
    // next tap clears all three.
    if (!m_threats || m_threats->isEmpty())
        return;
    bool all = true;
    for (const QJsonObject &t : *m_threats)
        all = all && m_chosen.contains(textOf(t, QStringLiteral("id")));
    if (all) {
        m_chosen.clear();
    } else {
        for (const QJsonObject &t : *m_threats) {
            const QString id = textOf(t, QStringLiteral("id"));
            if (!m_chosen.contains(id))
                m_chosen.append(id);
        }
    }
    sync();
}

// Adds the id at most once, so repeated calls with the same value don't change the list.
void ThreatsPage::choose(const QString &id, bool chosen)
{
    if (chosen && !m_chosen.contains(id))
        m_chosen.append(id);
    else if (!chosen)
        m_chosen.removeAll(id);
    sync();
}

void ThreatsPage::toggleDetails(const QString &id)
{
    if (m_unfolded.contains(id))
        m_unfolded.remove(id);
    else
        m_unfolded.insert(id);
    sync();
}

// ---- What the page shows ----

void ThreatsPage::sync()
{
    const bool ready = m_threats.has_value();
    m_centre->setVisible(!ready);
    m_scroll->setVisible(ready);
    m_spinner->setVisible(!ready && !m_loadError);
    m_centreText->setVisible(!ready && m_loadError);
    m_retry->setVisible(!ready && m_loadError);
    m_centreText->setText(m_loadError.value_or(QString()));
    // The parts below read *m_threats, which must not be done before it has a value.
    if (!ready)
        return;
    syncHeader();
    syncRows();
    syncSections();

    // Keyboard order follows the screen: header, rows, then the sections.
    QList<QWidget *> chain{m_allTick, m_fixAll, m_ignoreAll, m_check};
    // The chain is built after syncRows() and syncSections(), since those may have replaced the
    // widgets it lists.
    for (ThreatRow *row : m_rowOrder)
        chain << row->tickBox() << row->fixButton() << row->ignoreButton() << row->safeButton()
              << row->deleteButton() << row->detailsButton();
    for (TrustedRow *row : trustedRows())
        chain << row->untrustButton();
    chain << m_clearBlocked << m_clearHistory;
    // Qt sets the order between two widgets at a time, so neighbours are linked pairwise. One open
    // threat and no trusted file give 4 + 6 + 2 = 12 widgets and 11 links.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void ThreatsPage::syncHeader()
{
    const QList<QJsonObject> &open = *m_threats;
    const bool clear = open.isEmpty();
    m_allClear->setVisible(clear);
    m_openHeader->setVisible(!clear);
    if (m_guard)
        m_guard->setActive(clear);
    m_stopped->setValue(int(m_history.size()), m_history.size() == 1 ? QStringLiteral("threat stopped")
                                                                     : QStringLiteral("threats stopped"));
    m_trustedChip->setValue(int(m_trusted.size()), m_trusted.size() == 1 ? QStringLiteral("file you trust")
                                                                         : QStringLiteral("files you trust"));
    // Without open threats the other face is hidden, so its labels and buttons need no update.
    if (clear)
        return;

    // k counts open threats that are chosen, and it drives the tick and the labels. With three
    // open, k = 0 gives an empty tick and "Fix all", k = 2 a partial tick and "Fix 2", and k = 3 a
    // full tick and "Fix 3".
    int k = 0;
    for (const QJsonObject &t : open)
        k += m_chosen.contains(textOf(t, QStringLiteral("id"))) ? 1 : 0;
    const qsizetype n = open.size();
    m_allTick->setState(k == 0 ? Qt::Unchecked : k == n ? Qt::Checked : Qt::PartiallyChecked);
    m_title->setText(n == 1 ? QStringLiteral("1 threat needs your decision")
                            : QStringLiteral("%1 threats need your decision").arg(n));
    m_line->setText(
        k > 0 ? QStringLiteral("%1 chosen").arg(k)
              : QStringLiteral("Fix locks them away in Quarantine, where they can't run. Tick some to act "
                               "on just those."));
    m_fixAll->setLabel(k > 0 ? QStringLiteral("Fix %1").arg(k) : QStringLiteral("Fix all"));
    m_ignoreAll->setLabel(k > 0 ? QStringLiteral("Ignore %1").arg(k) : QStringLiteral("Ignore all"));
    m_check->setLabel(k > 0 ? QStringLiteral("Check %1 again").arg(k) : QStringLiteral("Check again"));

    // An action started from a row locks the header's buttons, but its progress belongs on that
    // row. So the header shows progress only when no row id was recorded.
    const bool fromHeader = m_busy && m_runningRow.isEmpty();
    m_fixAll->setBusy(fromHeader && m_runningAction == QLatin1String("quarantine"),
                      QStringLiteral("Fixing…"));
    m_ignoreAll->setBusy(fromHeader && m_runningAction == QLatin1String("ignore"),
                         QStringLiteral("Ignoring…"));
    // The running button stays enabled, so it shows its progress instead of looking greyed out,
    // while the other is disabled. busy() is read here, so the setBusy() calls have to come first.
    m_fixAll->setEnabled(!m_busy || m_fixAll->busy());
    m_ignoreAll->setEnabled(!m_busy || m_ignoreAll->busy());
    m_check->setBusy(m_checking, QStringLiteral("Checking…"));
    m_check->setEnabled(m_checking || !m_busy);
}

// Matches the row widgets to the open threats by id. Existing rows are reused and given the new
// data, new threats get a row, and rows without a threat are removed, so a reload doesn't rebuild
// what stays.
void ThreatsPage::syncRows()
{
    QList<ThreatRow *> order;
    QSet<QString> seen;
    for (const QJsonObject &t : *m_threats) {
        const QString id = textOf(t, QStringLiteral("id"));
        // m_rows holds one row per id, so a repeated id is skipped. Otherwise the same widget
        // would enter the order twice.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        ThreatRow *row = m_rows.value(id);
        if (!row) {
            ThreatRow::Actions actions;
            actions.choose = [this, id](bool chosen) { choose(id, chosen); };
            // The callbacks keep the id and look the row up when they run. They thus act on the
            // threat data the row holds at that moment, not on the data it was created with, and
            // do nothing if the row has gone.
            actions.apply = [this, id](const QString &action) {
                if (const ThreatRow *r = m_rows.value(id))
                    runInBackground(apply({r->threat()}, action, id), QStringLiteral("threats"));
            };
            actions.exclude = [this, id](const QString &how) {
                if (const ThreatRow *r = m_rows.value(id))
                    runInBackground(exclude(r->threat(), how), QStringLiteral("threats"));
            };
            actions.toggleDetails = [this, id] { toggleDetails(id); };
            row = new ThreatRow(t, std::move(actions));
            m_rows.insert(id, row);
        }
        row->setThreat(t);
        order.append(row);
    }
    // Rows of threats that are gone.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        // erase() returns the next valid iterator, so the loop must not advance again after it.
        // The row is deleted later through the event loop, because this sync() may have been
        // started by one of its own buttons.
        if (!seen.contains(it.key())) {
            m_rowList->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // A box layout appends at the end, so a changed order is restored by taking out all rows and
    // adding them back in sequence. With the order unchanged the layout is left alone.
    if (order != m_rowOrder) {
        for (ThreatRow *row : order)
            m_rowList->removeWidget(row);
        for (ThreatRow *row : order)
            m_rowList->addWidget(row);
        m_rowOrder = order;
    }
    for (ThreatRow *row : order) {
        row->setChosen(m_chosen.contains(row->id()));
        row->setUnfolded(m_unfolded.contains(row->id()));
        row->setBusy(m_busy);
        const bool running = m_busy && m_runningRow == row->id();
        row->setRunning(running ? m_runningAction : QString());
        // A new row is created without a parent and gets one from the layout above. Shown before
        // that, it would open as a window of its own.
        row->show();
    }
}

void ThreatsPage::syncSections()
{
    m_clearBlocked->setEnabled(!m_busy);
    m_clearHistory->setEnabled(!m_busy);
    // The rows are rebuilt when the data differ from m_shownTrusted, the copy taken at the last
    // build. That copy has to be updated along with the rows, or the next sync() would rebuild
    // them again.
    if (m_trusted != m_shownTrusted || m_trustedList->isEmpty() != m_trusted.isEmpty()) {
        clearLayout(m_trustedList);
        for (const QJsonObject &entry : m_trusted) {
            const QString sha = textOf(entry, QStringLiteral("sha256"));
            const QString title = trustedTitle(entry);
            m_trustedList->addWidget(new TrustedRow(entry, [this, sha, title] {
                runInBackground(untrust(sha, title), QStringLiteral("threats"));
            }));
        }
        m_shownTrusted = m_trusted;
    }
    // Blocked has no comparison of its own, so kind and entry are packed into JSON objects, which
    // can be compared with the last ones shown. The kind is included because it can affect a row's
    // texts.
    QList<QJsonObject> blockedData;
    for (const Blocked &b : m_blocked)
        blockedData.append(QJsonObject{{QStringLiteral("kind"), b.kind}, {QStringLiteral("entry"), b.entry}});
    if (blockedData != m_shownBlocked || m_blockedList->isEmpty() != m_blocked.isEmpty()) {
        clearLayout(m_blockedList);
        for (const Blocked &b : m_blocked) {
            const QString action = textOf(b.entry, QStringLiteral("action"));
            m_blockedList->addWidget(new ListLine(QStringLiteral("block_rounded"), blockedInk(action),
                                                  blockedTitle(b), blockedLine(b), blockedTip(b)));
        }
        m_shownBlocked = blockedData;
    }
    // Shows at most the first kHistoryRows entries, and a shorter list comes through whole. The
    // count in the header chip still uses the full history.
    const QList<QJsonObject> historyShown = m_history.mid(0, kHistoryRows);
    if (historyShown != m_shownHistory || m_historyList->isEmpty() != historyShown.isEmpty()) {
        clearLayout(m_historyList);
        for (const QJsonObject &entry : historyShown) {
            const HistoryLook look = historyLook(textOf(entry, QStringLiteral("status")));
            const QString path = textOf(entry, QStringLiteral("path"));
            m_historyList->addWidget(
                new ListLine(look.icon, look.ink, fileName(path), historyLine(entry), path));
        }
        m_shownHistory = historyShown;
    }
    m_trustedBox->setVisible(!m_trusted.isEmpty());
    m_blockedBox->setVisible(!m_blocked.isEmpty());
    m_historyBox->setVisible(!m_history.isEmpty());
}

bool ThreatsPage::loadingShown() const
{
    return !m_threats && !m_loadError;
}

QString ThreatsPage::centreMessage() const
{
    // The error counts as shown while no load has succeeded. After a later failure m_loadError may
    // be set, but this still returns an empty string because the rows are on screen.
    return !m_threats && m_loadError ? m_centreText->text() : QString();
}

bool ThreatsPage::allClearShown() const
{
    return m_threats && m_threats->isEmpty();
}

QString ThreatsPage::headerTitle() const
{
    return allClearShown() ? QStringLiteral("All clear") : m_title->text();
}

QString ThreatsPage::headerLine() const
{
    return m_line->text();
}

QStringList ThreatsPage::statTexts() const
{
    return {m_stopped->text(), m_trustedChip->text()};
}

QList<ThreatRow *> ThreatsPage::rows() const
{
    return m_rowOrder;
}

// Collects the widgets of type T in layout order and skips items that hold something else. Rows
// taken out by clearLayout() but not yet deleted don't appear, since they are no longer in the
// layout.
template <class T> static QList<T *> widgetsOf(QVBoxLayout *layout)
{
    QList<T *> out;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *w = qobject_cast<T *>(layout->itemAt(i)->widget()))
            out.append(w);
    return out;
}

QList<TrustedRow *> ThreatsPage::trustedRows() const
{
    return widgetsOf<TrustedRow>(m_trustedList);
}

QList<ListLine *> ThreatsPage::blockedRows() const
{
    return widgetsOf<ListLine>(m_blockedList);
}

QList<ListLine *> ThreatsPage::historyRows() const
{
    return widgetsOf<ListLine>(m_historyList);
}

bool ThreatsPage::trustedShown() const
{
    return m_threats && !m_trusted.isEmpty();
}

bool ThreatsPage::blockedShown() const
{
    return m_threats && !m_blocked.isEmpty();
}

bool ThreatsPage::historyShown() const
{
    return m_threats && !m_history.isEmpty();
}

} // namespace vantel
