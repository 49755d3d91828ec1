/*
 * Lists the junk the engine finds, lets the user tick categories or single parts, cleans the
 * ticked ones behind a progress dialog and then scans again. Scan and clean run through one action
 * runner under the keys "scan" and "clean"; its change signal calls sync(), which redraws the card
 * from the stored list, selection, open key and flags. Code that changes this state calls sync()
 * afterwards. The card's coroutines test a QPointer after waiting, and a mode serial rejects scans
 * begun before a switch. Rows are kept by key: syncList() fills them, placeRows() puts them in the
 * wide or narrow layout, and chainFocus() runs last.
 */
#include "features/cleanup/junk_card.h"

#include "core/activity_monitor.h"
#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "features/cleanup/junk_palette.h"
#include "features/cleanup/junk_rows.h"
#include "features/cleanup/junk_scan_progress.h"
#include "features/cleanup/junk_summary.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/glide.h"
#include "kit/page/segmented_choice.h"
#include "kit/page/tri_state_tick.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/feature_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using namespace junk;

namespace {

// The dot takes the warning ink only above this many bytes; a total of exactly 1073741824 still
// gets the success ink.
constexpr qint64 kOneGiB = 1073741824;
// Width of the card's body in pixels, inclusive: at 720 the parts pane stands beside the list, at
// 719 it sits under the open row.
constexpr int kWideFrom = 720;

// The hairline between the list and the parts pane, 24 px wide.
class Divider : public QWidget
{
public:
    Divider()
    {
        setFixedWidth(24);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // With a width of 24 the line runs from x = 11.5 to x = 12.5, and the colour is read at
        // each paint, so a theme change needs no stored state here.
        p.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), ShieldColors::of(this).hairline);
    }
};

// The parameters are taken by value on purpose: a coroutine keeps its own copies in its frame, so
// they outlive the lambda that started it. References would dangle after the first suspension.
QCoro::Task<QJsonObject> cleanCall(QPointer<EngineClient> client, QStringList keys, QJsonObject parts)
{
    co_await cards::needClient(client);
    co_return co_await client->cleanJunk(keys, parts);
}

QCoro::Task<QJsonValue> cancelCall(QPointer<EngineClient> client)
{
    co_await cards::needClient(client);
    co_return co_await client->cancelClean();
}

} // namespace

QString JunkCard::description()
{
    return QStringLiteral(
        "Free up space taken by temporary files, browser and app caches, logs, crash reports and the Trash. "
        "Deep also finds what Xcode, Android Studio and other developer tools make again by themselves "
        "(never "
        "your projects, archives or simulators), and old installers. Open a category to choose exactly what "
        "goes. Files in use are never touched.");
}

// Builds both layouts once, up front; later code only shows, hides and refills them. The closing
// sync() sets labels and visibility, so it has to come after all the widgets it touches exist.
JunkCard::JunkCard(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new cards::ActionRunner(this)),
      m_cleanBytes(new cards::Glide(650, this))
{
    setObjectName(QStringLiteral("junkCard"));
    connect(m_runner, &cards::ActionRunner::changed, this, &JunkCard::sync);
    // Between two calls of sync() the count-up rewrites just the button's label. It stays out
    // while cleaning, when the button shows its busy text.
    connect(m_cleanBytes, &cards::Glide::changed, this, [this] {
        // sync() keeps the target at the selected bytes, or at 0 when nothing is selected.
        if (m_cleanBytes->target() > 0 && !cleaning())
            m_clean->setLabel(QStringLiteral("Clean ") + formatBytes(m_cleanBytes->value()));
    });

    m_picker = new cards::SegmentedChoice({{QStringLiteral("Quick"), QStringLiteral("quick")},
                                           {QStringLiteral("Deep"), QStringLiteral("deep")}});
    m_picker->setValue(m_mode);
    m_picker->setObjectName(QStringLiteral("junkModePicker"));
    connect(m_picker, &cards::SegmentedChoice::chosen, this, &JunkCard::setMode);

    m_body = new QWidget;
    // The layout depends on the body's own width, not the card's, so its resize events are watched
    // in eventFilter().
    m_body->installEventFilter(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(0);
    m_progressBox = new QVBoxLayout;
    body->addLayout(m_progressBox);

    m_listBox = new QWidget;
    auto *list = new QVBoxLayout(m_listBox);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    m_summary = new JunkSummary([this](const QString &key) { openCategory(key); });
    list->addWidget(m_summary);

    m_wideBox = new QWidget;
    m_wideBox->setFixedHeight(520);
    auto *wide = new QHBoxLayout(m_wideBox);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(0);
    m_rowScroll = new QScrollArea;
    m_rowScroll->setFixedWidth(300);
    m_rowScroll->setFrameShape(QFrame::NoFrame);
    m_rowScroll->setWidgetResizable(true);
    m_rowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowScroll->setAutoFillBackground(false);
    m_rowScroll->viewport()->setAutoFillBackground(false);
    auto *rowList = new QWidget;
    rowList->setAutoFillBackground(false);
    m_wideRows = new QVBoxLayout(rowList);
    m_wideRows->setContentsMargins(0, 0, 4, 0);
    m_wideRows->setSpacing(2);
    m_rowScroll->setWidget(rowList);
    rowList->setAutoFillBackground(false); // setWidget turns it on
    wide->addWidget(m_rowScroll);
    wide->addWidget(new Divider);
    // Both panes share these actions. The pane pointer and its key are read at the click, not when
    // the lambdas are made: at that moment the pane is still being constructed, and later it shows
    // one category after another.
    const auto paneActions = [this](bool wideLayout) {
        PartsPane::Actions a;
        auto currentKey = [this, wideLayout]() -> QString {
            PartsPane *p = wideLayout ? m_widePane : m_narrowPane;
            return p ? p->key() : QString();
        };
        a.togglePart = [this, currentKey](const QString &id) { togglePart(currentKey(), id); };
        a.selectAll = [this, currentKey] { selectAll(currentKey()); };
        a.selectNone = [this, currentKey] { selectNone(currentKey()); };
        return a;
    };
    m_widePane = new PartsPane(true, paneActions(true));
    wide->addWidget(m_widePane, 1);
    list->addWidget(m_wideBox);

    m_narrowBox = new QWidget;
    m_narrowRows = new QVBoxLayout(m_narrowBox);
    m_narrowRows->setContentsMargins(0, 0, 0, 0);
    m_narrowRows->setSpacing(2);
    m_narrowPaneBox = new QWidget(m_narrowBox); // owned by the narrow list also while the wide one shows
    m_narrowPaneBox->setFixedHeight(320);
    auto *narrowPane = new QVBoxLayout(m_narrowPaneBox);
    narrowPane->setContentsMargins(40, 4, 0, 8);
    m_narrowPane = new PartsPane(false, paneActions(false));
    narrowPane->addWidget(m_narrowPane);
    m_narrowPaneBox->hide();
    list->addWidget(m_narrowBox);
    body->addWidget(m_listBox);

    // The buttons come after the list in the focus chain, as they stand below it.
    const auto startScan = [this] { runInBackground(load(), QStringLiteral("junk scan")); };
    m_scan = new ActionButton(QString(), QStringLiteral("search"), ActionButton::Style::Filled, startScan);
    m_scan->setObjectName(QStringLiteral("junkScan"));
    m_rescan = new ActionButton(QString(), QStringLiteral("refresh"), ActionButton::Style::Text, startScan);
    m_rescan->setObjectName(QStringLiteral("junkRescan"));
    m_clean = new ActionButton(QString(), QStringLiteral("auto_delete"), ActionButton::Style::Filled,
                               [this] { runInBackground(clean(), QStringLiteral("junk clean")); });
    m_clean->setObjectName(QStringLiteral("junkClean"));

    FeatureCardOptions options;
    options.icon = QStringLiteral("cleaning_services");
    options.title = QStringLiteral("Junk cleaner");
    options.description = description();
    options.trailing = m_picker;
    options.body = m_body;
    options.actions = {m_scan, m_rescan, m_clean};
    options.status = QStringLiteral("Not scanned yet");
    m_card = new FeatureCard(options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    sync();
}

JunkCard::~JunkCard() = default;

// The runner is the only record of a running scan. The key must match the one load() puts in its
// options, or the card would never look busy.
bool JunkCard::scanning() const
{
    return m_runner->busy(QStringLiteral("scan"));
}

bool JunkCard::cleaning() const
{
    return m_runner->busy(QStringLiteral("clean"));
}

// Before a scan this is 0 even if m_selection still holds ticks from the mode shown earlier.
qint64 JunkCard::selectedBytes() const
{
    return m_categories ? selectedTotal(*m_categories, m_selection) : 0;
}

// Gives a copy, and nothing for an unknown key or before the first scan, so the choice methods can
// ignore a key that has gone from the list.
std::optional<QJsonObject> JunkCard::categoryOf(const QString &key) const
{
    if (m_categories)
        for (const QJsonObject &c : *m_categories)
            if (keyOf(c) == key)
                return c;
    return std::nullopt;
}

// ---- Scan ----

QCoro::Task<> JunkCard::load(bool afterClean)
{
    // One scan runs at a time. A second request returns at once, without waiting for the first to
    // finish.
    if (scanning()) {
        // The scan under way brings the fresh list.
        if (afterClean) {
            m_updating = true;
            sync();
        }
        co_return;
    }
    QPointer<JunkCard> self(this);
    m_updating = afterClean;
    // Serial and mode are fixed at the start; scanOnce() compares this serial with the current one
    // when the answer arrives.
    const quint64 serial = m_modeSerial;
    const QString mode = m_mode;
    cards::ActionOptions options;
    options.key = QStringLiteral("scan");
    options.exclusive = false;
    std::exception_ptr unexpected;
    // Named before they are awaited: g++ 12 destroys the temporaries of a co_await expression twice.
    cards::ActionRunner::Action action = [this, serial, mode, afterClean] {
        return scanOnce(serial, mode, afterClean);
    };
    try {
        QCoro::Task<bool> running = m_runner->run(std::move(action), options);
        co_await std::move(running);
    } catch (...) {
        // Held back so that the updating flag is cleared and scanEnded goes out on failure too;
        // the exception travels on after that.
        unexpected = std::current_exception();
    }
    if (self) {
        m_updating = false;
        sync();
        emit scanEnded();
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
}

// The mode is a copy, and the client pointer is copied below, because this coroutine may still be
// waiting when the card is destroyed.
QCoro::Task<QJsonArray> JunkCard::fetch(QString mode)
{
    QPointer<JunkCard> self(this);
    QPointer<EngineClient> client = m_client;
    // Refusals with retries at 0, 1 and 2 lead to another call and the one at 3 is thrown on, so
    // the engine is asked four times at most. Other errors leave on their first occurrence, as
    // does a refusal once the card is gone.
    for (int retries = 0;; ++retries) {
        co_await cards::needClient(client);
        try {
            co_return co_await client->speedJunk(mode);
        } catch (const EngineException &error) {
            // The engine is busy with another junk job: ask again at once, three times at most.
            if (error.statusCode() != 409 || retries >= 3 || !self)
                throw;
        }
    }
}

QCoro::Task<> JunkCard::scanOnce(quint64 serial, QString mode, bool afterClean)
{
    QPointer<JunkCard> self(this);
    QJsonArray answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonArray> counted = ActivityMonitor::instance().run(fetch(mode));
        answer = co_await std::move(counted);
    } catch (const EngineException &) {
        // Engine failures are kept instead of thrown at once, so that the check below can drop
        // those that belong to a mode the user has left. Other exceptions pass straight through.
        failure = std::current_exception();
    }
    // An answer or failure for a card that is gone, or for the mode before a switch, is dropped.
    if (!self || serial != m_modeSerial)
        co_return;
    if (failure)
        std::rethrow_exception(failure); // the runner shows it
    take(answer, afterClean);
}

// Replaces list, selection and open category together, so ticks made on the previous list don't
// survive a scan. The first category starts open; an empty answer leaves none open but still
// counts as scanned, which shows "No junk found".
void JunkCard::take(const QJsonArray &answer, bool afterClean)
{
    m_categories = categoriesOf(answer);
    m_selection = defaultSelection(*m_categories, afterClean);
    m_openKey = m_categories->isEmpty() ? std::nullopt : std::optional<QString>(keyOf(m_categories->first()));
    sync();
}

// ---- Clean ----

QCoro::Task<> JunkCard::clean()
{
    // While m_updating is set the list is only an estimate made after the last clean, so a new
    // clean waits for the fresh scan.
    if (!m_categories || cleaning() || m_updating || selectedBytes() <= 0)
        co_return;
    QPointer<JunkCard> self(this);
    // Cleared here and set at the end of cleanRun(), so a cancelled or failed dialog leads to no
    // new scan.
    m_cleanedOnce = false;
    cards::ActionOptions options;
    options.key = QStringLiteral("clean");
    options.exclusive = false;
    std::exception_ptr unexpected;
    cards::ActionRunner::Action action = [this] { return cleanRun(); };
    try {
        QCoro::Task<bool> running = m_runner->run(std::move(action), options);
        co_await std::move(running);
    } catch (...) {
        // The exception is stored because co_await is not allowed inside a catch block, and
        // cleanEnded must go out in either case.
        unexpected = std::current_exception();
    }
    if (self) {
        emit cleanEnded();
        if (m_cleanedOnce && !unexpected) {
            QCoro::Task<> reload = load(true);
            co_await std::move(reload);
        }
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
}

QCoro::Task<> JunkCard::cleanRun()
{
    QPointer<JunkCard> self(this);
    // List and selection are copied because the members can change while the dialog is awaited.
    // The request and the list worked out afterwards then rest on the same data.
    const QList<QJsonObject> before = *m_categories;
    const Selection chosen = m_selection;
    const CleanRequest request = cleanRequestOf(before, chosen);
    if (request.keys.isEmpty())
        co_return;
    QList<RocketStep> steps;
    // The dialog names the first five selected categories at most. With seven selected, two go
    // unnamed, yet request.keys still carries everything to clean.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, request.selected.size()); ++i) {
        // A category called "Browser caches" gives the step "Clearing browser caches…" and, when
        // done, "Browser caches cleared".
        const QString name = textOf(request.selected.at(i), QStringLiteral("name"));
        steps.append({QStringLiteral("Clearing ") + name.toLower() + QStringLiteral("…"),
                      name + QStringLiteral(" cleared")});
    }
    QPointer<EngineClient> client = m_client;
    const bool installers = request.installers;
    // These lambdas capture copies and no card pointer, so the dialog can call them without
    // depending on the card's lifetime.
    auto task = [client, keys = request.keys, parts = request.parts] {
        return cleanCall(client, keys, parts);
    };
    auto summary = [installers](const QJsonObject &a) { return cleanSummary(a, installers); };
    auto cancel = [client] { return cancelCall(client); };
    QCoro::Task<std::optional<QJsonObject>> dialog =
        showRocketProgress(this, QStringLiteral("Cleaning your Mac"), steps, std::move(task),
                           std::move(summary), std::move(cancel), m_timings);
    const std::optional<QJsonObject> answer = co_await std::move(dialog);
    if (!self || !answer)
        co_return; // cancelled or failed: the list and the choice stay as they were
    const QJsonValue freed = answer->value(QStringLiteral("freed_bytes"));
    // JSON numbers arrive as doubles; a missing or non-numeric field counts as 0 freed bytes.
    m_freed = freed.isDouble() ? qint64(freed.toDouble()) : 0;
    // A provisional list, derived from the copy without asking the engine, stands in until
    // load(true) brings the real one.
    m_categories = afterClean(before, request.keys, chosen);
    // The cleaned categories lose their ticks, both as a whole and by part; the ticks on the
    // others stay.
    for (const QString &key : request.keys) {
        m_selection.chosenParts.insert(key, QSet<QString>());
        m_selection.wholeTicked.remove(key);
    }
    m_updating = true; // until the fresh list comes
    m_cleanedOnce = true;
}

// ---- Choice ----

void JunkCard::setMode(const QString &mode)
{
    // Choosing the current mode again only puts the picker back in step. The serial stays the
    // same, so a running scan remains valid and the list is kept.
    if (mode == m_mode) {
        m_picker->setValue(m_mode);
        return;
    }
    m_mode = mode;
    ++m_modeSerial; // a scan still out belongs to the other mode
    // An unset list means "not scanned", which is different from an empty one. The selection can
    // stay, since nothing reads it without a list and take() replaces it.
    m_categories.reset();
    m_openKey.reset();
    // The next list counts up afresh.
    for (QWidget *fade : std::as_const(m_fadeOf)) {
        // Hidden at once because deleteLater() waits for the event loop, and the old rows would
        // stay on screen until then.
        fade->hide();
        fade->deleteLater();
    }
    // Wrappers, rows and order must be emptied together: syncList() expects a wrapper for each key
    // in m_rowOf, and rows() looks up each key in m_order.
    m_fadeOf.clear();
    m_rowOf.clear();
    m_order.clear();
    m_summary->total()->glide()->jumpTo(0);
    m_picker->setValue(m_mode);
    sync();
}

// Ticking a row also opens its category, so the parts affected by the tick come into view.
void JunkCard::toggleCategory(const QString &key)
{
    const std::optional<QJsonObject> c = categoryOf(key);
    if (!c)
        return;
    m_openKey = key;
    // The namespace is needed: inside the class the plain name finds the member, which hides the
    // free function.
    junk::toggleCategory(*c, m_selection);
    sync();
}

// Acts only on an id among the category's free parts; an unknown id or a part that isn't free
// changes nothing.
void JunkCard::togglePart(const QString &key, const QString &id)
{
    const std::optional<QJsonObject> c = categoryOf(key);
    if (!c)
        return;
    for (const QJsonObject &part : freePartsOf(*c))
        if (idOf(part) == id) {
            junk::togglePart(key, id, m_selection);
            sync();
            return;
        }
}

void JunkCard::selectAll(const QString &key)
{
    if (const std::optional<QJsonObject> c = categoryOf(key)) {
        junk::selectAll(*c, m_selection);
        sync();
    }
}

void JunkCard::selectNone(const QString &key)
{
    if (const std::optional<QJsonObject> c = categoryOf(key)) {
        junk::selectNone(*c, m_selection);
        sync();
    }
}

// In the narrow layout a second tap on the open row closes it. The wide pane always shows some
// category, so there a second tap leaves it open.
void JunkCard::tapCategory(const QString &key)
{
    if (!m_wide && m_openKey == key)
        m_openKey.reset();
    else
        m_openKey = key;
    sync();
}

// Unlike tapCategory(), this never closes: pressing the chip of an open category keeps it open.
void JunkCard::openCategory(const QString &key)
{
    m_openKey = key;
    sync();
}

// ---- What shows ----

QString JunkCard::statusText() const
{
    return m_card->statusText()->text();
}

QColor JunkCard::statusColour() const
{
    return statusColour(m_categories ? foundTotal(*m_categories) : 0);
}

// The total is passed in so that sync(), which already has it, need not add it up again.
QColor JunkCard::statusColour(qint64 found) const
{
    if (!m_categories)
        return cards::inkColor(this, Ink::Muted);
    return cards::inkColor(this, found > kOneGiB ? Ink::Warning : Ink::Success);
}

bool JunkCard::listShown() const
{
    // isHidden() reads the widget's own flag, so the answer holds even while the window around it
    // isn't on screen, where isVisible() would say false.
    return !m_listBox->isHidden();
}

QList<CategoryRow *> JunkCard::rows() const
{
    QList<CategoryRow *> out;
    for (const QString &key : m_order)
        out.append(m_rowOf.value(key));
    return out;
}

CategoryRow *JunkCard::rowOf(const QString &key) const
{
    return m_rowOf.value(key);
}

// Returns the pane of the current layout, or null when the list is hidden or, in the narrow
// layout, when no category with parts is open.
PartsPane *JunkCard::pane() const
{
    if (!listShown())
        return nullptr;
    if (m_wide)
        return m_wideBox->isHidden() ? nullptr : m_widePane;
    return m_narrowPaneBox->isHidden() ? nullptr : m_narrowPane;
}

// Derives everything on show from the stored state, so it can be called after any change and as
// often as needed. It ends with changed(), whether or not anything differs.
void JunkCard::sync()
{
    const qint64 found = m_categories ? foundTotal(*m_categories) : 0;
    const qint64 selected = selectedBytes();
    const bool busyScan = scanning();
    const bool busyClean = cleaning();
    const bool deep = m_mode == QLatin1String("deep");
    const QString scanLabel = deep ? QStringLiteral("Deep scan") : QStringLiteral("Quick scan");
    QString status;
    if (!m_categories) {
        status = busyScan ? (deep ? QStringLiteral("Doing a deep scan of your Mac…")
                                  : QStringLiteral("Measuring how much junk there is…"))
                          : QStringLiteral("Not scanned yet");
    } else if (m_updating) {
        // Comes before the total because the amounts are provisional until the scan after a clean
        // has ended.
        status =
            QStringLiteral("Freed ") + formatBytes(double(m_freed)) + QStringLiteral(" · updating the list…");
    } else if (found > 0) {
        status = formatBytes(double(selected)) + QStringLiteral(" selected of ") + formatBytes(double(found)) +
                 QStringLiteral(" found");
    } else {
        status = QStringLiteral("No junk found");
    }
    m_card->setStatus(status);
    m_card->setDotColor(statusColour(found));

    // Buttons.
    m_scan->setVisible(!m_categories);
    m_rescan->setVisible(m_categories.has_value());
    m_clean->setVisible(m_categories.has_value());
    m_scan->setLabel(scanLabel);
    m_rescan->setLabel(scanLabel);
    m_scan->setBusy(busyScan, QStringLiteral("Scanning…"));
    m_rescan->setBusy(busyScan, QStringLiteral("Scanning…"));
    m_rescan->setEnabled(!busyScan && !busyClean && !m_updating);
    m_clean->setBusy(busyClean, QStringLiteral("Cleaning…"));
    m_clean->setEnabled(!busyClean && !m_updating && selected > 0);
    if (selected <= 0) {
        // A target of 0 also keeps the count-up handler from writing "Clean …" over the prompt set
        // on the next line.
        m_cleanBytes->jumpTo(0);
        m_clean->setLabel(QStringLiteral("Select what to clean"));
    } else {
        m_cleanBytes->setTarget(double(selected));
        m_clean->setLabel(QStringLiteral("Clean ") + formatBytes(m_cleanBytes->value()));
    }
    // Assistive tools get the final amount, not the numbers the label passes through while it
    // counts.
    m_clean->setAccessibleName(selected > 0 ? QStringLiteral("Clean ") + formatBytes(double(selected))
                                            : QStringLiteral("Select what to clean"));

    // The progress view lives only while the first scan of a mode runs.
    const bool progress = busyScan && !m_categories;
    if (progress && !m_progress) {
        m_progress = new JunkScanProgress(m_client, &junk::iconFor);
        m_progressBox->addWidget(m_progress);
    } else if (!progress && m_progress) {
        m_progressBox->removeWidget(m_progress);
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }

    const bool list = m_categories && !m_categories->isEmpty();
    m_listBox->setVisible(list);
    m_body->setVisible(progress || list);
    if (list)
        syncList(selected);
    emit changed();
}

// Needs a list with at least one category: it dereferences m_categories and may take
// order.first(). Both callers check this first.
void JunkCard::syncList(qint64 selected)
{
    const QList<QJsonObject> &cats = *m_categories;
    m_summary->setData(cats, selected);

    // Rows: kept by key, so their count-ups and bars glide from where they stand.
    QList<QString> order;
    for (const QJsonObject &c : cats)
        order.append(keyOf(c));
    // Rows whose category is gone leave both maps in the same step. erase() returns the next
    // position, so the loop advances itself only when it keeps a row.
    for (auto it = m_rowOf.begin(); it != m_rowOf.end();) {
        if (!order.contains(it.key())) {
            QWidget *fade = m_fadeOf.take(it.key());
            fade->hide();
            fade->deleteLater();
            it = m_rowOf.erase(it);
        } else {
            ++it;
        }
    }
    const qint64 largest = largestOf(cats);
    const ShieldColors &colors = ShieldColors::of(this);
    // The open category: in the wide layout the pane's category (the first when none matches).
    QString shownKey;
    // If the open key matches nothing, the wide layout falls back to the first category and the
    // narrow one shows none. m_openKey itself isn't changed.
    if (m_openKey && categoryOf(*m_openKey))
        shownKey = *m_openKey;
    else if (m_wide)
        shownKey = order.first();
    for (qsizetype i = 0; i < cats.size(); ++i) {
        const QJsonObject &c = cats.at(i);
        const QString key = order.at(i);
        CategoryRow *row = m_rowOf.value(key);
        if (!row) {
            row = new CategoryRow;
            connect(row, &CategoryRow::tapped, this, [this, key] { tapCategory(key); });
            connect(row, &CategoryRow::tickTapped, this, [this, key] { toggleCategory(key); });
            m_rowOf.insert(key, row);
            m_fadeOf.insert(key, new EntranceFade(row, int(30 * i)));
        }
        RowState state;
        state.category = c;
        state.tick = tickOf(c, m_selection);
        // A category without parts can always be ticked; one with parts needs at least one free
        // part.
        state.tickEnabled = !hasParts(c) || !freePartsOf(c).isEmpty();
        state.note = noteOf(c, m_selection);
        // Bars are relative to the largest category, not the total: with 4 GB as the largest, a 1
        // GB category fills a quarter.
        state.fraction = double(bytesOf(c)) / double(largest);
        state.colour = colourAt(colors, i);
        state.highlighted = key == shownKey;
        row->setState(state);
    }
    m_order = order;
    placeRows();

    const std::optional<QJsonObject> open = shownKey.isEmpty() ? std::nullopt : categoryOf(shownKey);
    if (m_wide && open)
        m_widePane->setCategory(*open, m_selection);
    if (!m_wide && open && hasParts(*open))
        m_narrowPane->setCategory(*open, m_selection);
    // Must follow placeRows(), because pane() judges by the visibility set there.
    chainFocus();
}

void JunkCard::chainFocus()
{
    // Tab goes the way the eye does: the mode, the chips, each row (its tick box first) with the parts pane
    // where it stands, then the buttons below.
    QList<QWidget *> chain;
    // Starts from the picker's last segment, so Tab moves from the picker into the list.
    if (!m_picker->segments().isEmpty())
        chain << m_picker->segments().last();
    for (SummaryChip *chip : m_summary->chips())
        chain << chip;
    PartsPane *shownPane = pane();
    const auto addPane = [&chain](PartsPane *p) {
        chain << p->selectAllButton() << p->selectNoneButton();
        // Parts without a tick box are left out, as they offer nothing to focus.
        for (PartRow *row : p->rows())
            if (row->tickBox())
                chain << row->tickBox();
    };
    for (const QString &key : std::as_const(m_order)) {
        CategoryRow *row = m_rowOf.value(key);
        chain << row->tickBox() << row;
        if (shownPane == m_narrowPane && m_openKey == key)
            addPane(m_narrowPane);
    }
    if (shownPane == m_widePane)
        addPane(m_widePane);
    // The first-scan button is absent because sync() hides it once a list exists.
    chain << m_rescan << m_clean;
    // setTabOrder() links one pair at a time, so the chain is built from neighbours, each second
    // widget being the first of the next pair.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void JunkCard::placeRows()
{
    const QString openKey = m_openKey.value_or(QString());
    const std::optional<QJsonObject> open = categoryOf(openKey);
    const bool narrowPane = !m_wide && open && hasParts(*open);
    QVBoxLayout *target = m_wide ? m_wideRows : m_narrowRows;
    QVBoxLayout *other = m_wide ? m_narrowRows : m_wideRows;
    // Take everything out of both lists, then put the rows back in order where they belong.
    for (QVBoxLayout *layout : {other, target})
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    for (const QString &key : m_order) {
        QWidget *fade = m_fadeOf.value(key);
        target->addWidget(fade);
        fade->show();
        // The narrow pane goes directly under its open row, and only if that category has parts.
        if (narrowPane && key == openKey)
            target->addWidget(m_narrowPaneBox);
    }
    m_narrowPaneBox->setVisible(narrowPane);
    // Takes up the spare height so that a short list stays at the top of the scroll area.
    if (m_wide)
        target->addStretch(1);
    m_wideBox->setVisible(m_wide);
    m_narrowBox->setVisible(!m_wide);
}

bool JunkCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        const bool wide = m_body->width() >= kWideFrom;
        // Resizes that stay on one side of the limit do nothing; going from 730 to 710 moves the
        // rows once. The event is passed on, not consumed.
        if (wide != m_wide) {
            m_wide = wide;
            if (m_categories && !m_categories->isEmpty())
                syncList(selectedBytes());
            emit changed();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JunkCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Row and dot colours are worked out in sync() and handed over as values, so a new palette
    // needs another pass to reach them.
    if (event->type() == QEvent::PaletteChange)
        sync();
}

} // namespace vantel
