/*
 * Lists the files held in quarantine and lets the user restore or delete each one. reload() asks
 * the engine and leaves either items or a failure behind, and sync() turns these into one of three
 * views: spinner, failure with a retry button, or the list. A card only reports the menu choice
 * through its callbacks; the page carries it out in act(), whose options include a reload of the
 * list. Overlapping reloads are told apart by a counter, so only the latest request changes the
 * page.
 */
#include "features/quarantine/quarantine_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "kit/page/page_metrics.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/state_shield.h"
#include "kit/widgets/vantel_toast.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/load_state.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// Shared by the cards and the top row, which keeps the count line flush with the cards' edges.
constexpr int kSide = 24;

// The card with room round it for its shadow (the fade would clip it at the card's edges) and the gap below
// it.
QWidget *padded(QWidget *card)
{
    auto *room = new QWidget;
    auto *box = new QVBoxLayout(room);
    // The bottom 14 is the gap between cards, since the list layout itself has no spacing.
    box->setContentsMargins(kSide, 2, kSide, 14);
    box->addWidget(card);
    return room;
}

// The protected state's picture, drawn in the square of the widget.
class StatePicture : public QWidget
{
public:
    explicit StatePicture(int side, QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(side, side);
        setAccessibleName(QStringLiteral("Protected"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The state is fixed: this picture belongs to the empty list and does not follow the app's
        // real protection state.
        paintStatePicture(p, QRectF(rect()), ProtectionState::Protected, this);
    }
};

} // namespace

// ---- QuarantineCard ----

QuarantineCard::QuarantineCard(const QuarantineItem &item, std::function<void()> restore,
                               std::function<void()> remove, QWidget *parent)
    : GlassPanel(nullptr, QMargins(18, 16, 12, 16), parent), m_item(item)
{
    // The panel was given no child in the initialiser list; the content is built here and handed
    // over with setChild() at the end.
    setObjectName(QStringLiteral("quarantineCard"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *lock = new cards::IconTile(QStringLiteral("lock_outline"), 40, 12, 22);
    lock->setTint(Ink::Danger, 0.14);
    row->addWidget(lock, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new Text(QString(), 15, 650);
    m_title->setObjectName(QStringLiteral("quarantineTitle"));
    m_title->setOneLine();
    m_title->setTextAndTip(item.threatName());
    m_path = new Text(QString(), 12.5, 400, Ink::Muted);
    m_path->setObjectName(QStringLiteral("quarantinePath"));
    m_path->setOneLine();
    m_path->setTextAndTip(item.originalPath());
    m_time = new Text(QString(), 12.5, 400, Ink::Muted);
    m_time->setObjectName(QStringLiteral("quarantineTime"));
    m_time->setOneLine();
    m_time->setTextAndTip(item.quarantinedAt());
    texts->addWidget(m_title);
    texts->addWidget(m_path);
    texts->addWidget(m_time);
    row->addLayout(texts, 1);

    // The card is the menu's parent, so the menu is destroyed with it when the list is rebuilt.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("quarantineMenu"));
    QAction *restoreAction = m_menu->addAction(QStringLiteral("Restore"));
    restoreAction->setObjectName(QStringLiteral("restore"));
    // The connection keeps its own copy of the callback, so the card needs no member for it.
    connect(restoreAction, &QAction::triggered, this, [restore] { restore(); });
    QAction *deleteAction = m_menu->addAction(QStringLiteral("Delete for good"));
    deleteAction->setObjectName(QStringLiteral("deleteForGood"));
    connect(deleteAction, &QAction::triggered, this, [remove] { remove(); });
    // The closure is made before m_menuButton is assigned. That works because it captures `this`
    // and reads the member only when the button is pressed.
    m_menuButton =
        new ActionButton(QString(), QStringLiteral("more_vert_rounded"), ActionButton::Style::Text, [this] {
            // Opens the menu at the button's lower left corner: for a button 32 high, the point is
            // 32 below its top. popup() returns at once and does not wait for a choice.
            m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
        });
    m_menuButton->setObjectName(QStringLiteral("quarantineMenuButton"));
    m_menuButton->setAccessibleName(QStringLiteral("Actions"));
    m_menuButton->setToolTip(QStringLiteral("Restore or delete"));
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    setChild(content);
}

QString QuarantineCard::title() const
{
    return m_title->text();
}

QString QuarantineCard::pathLine() const
{
    return m_path->text();
}

QString QuarantineCard::timeLine() const
{
    return m_time->text();
}

// ---- QuarantinePage ----

QuarantinePage::QuarantinePage(EngineClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    // act() runs restores and deletions through this one runner.
    m_runner = new cards::ActionRunner(this);
    setObjectName(QStringLiteral("quarantinePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Stands in for the list while there is nothing to show. Its spinner, text and retry button
    // are kept as members because sync() switches them one by one.
    auto *state = new LoadState(QStringLiteral("quarantine"), kMascotStripHeight,
                                [this] { runInBackground(reload(), QStringLiteral("quarantine")); });
    m_centre = state;
    m_spinner = state->spinner();
    m_failureText = state->text();
    m_retry = state->retryButton();
    outer->addWidget(m_centre);

    // Shares the outer layout with the load state; sync() shows exactly one of the two.
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    // The side margins sit inside each block, so the cards' shadows have room to spread.
    column->setContentsMargins(0, 6, 0, 24 + kMascotStripHeight);
    // No common spacing, because the blocks bring their own gaps.
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(kSide, 0, kSide, 0);
    top->setSpacing(8);
    m_count = new Text(QString(), 14, 500, Ink::Muted);
    m_count->setObjectName(QStringLiteral("quarantineCount"));
    m_count->setWrap(false);
    top->addWidget(m_count, 1, Qt::AlignVCenter);
    m_refresh = new ActionButton(QStringLiteral("Refresh"), QStringLiteral("refresh_rounded"),
                                 ActionButton::Style::Text,
                                 [this] { runInBackground(reload(), QStringLiteral("quarantine")); });
    m_refresh->setObjectName(QStringLiteral("quarantineRefresh"));
    top->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addSpacing(4);

    auto *emptyContent = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyContent);
    emptyColumn->setContentsMargins(0, 12, 0, 12);
    emptyColumn->setSpacing(10);
    emptyColumn->addWidget(new StatePicture(84), 0, Qt::AlignHCenter);
    auto *emptyTitle = new Text(QStringLiteral("Nothing in quarantine"), 18, 700);
    emptyTitle->setFont(AppTheme::brand(18, 700));
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyLine =
        new Text(QStringLiteral("Threats Vantel isolates will appear here."), 14, 400, Ink::Muted);
    emptyLine->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyLine);
    auto *emptyPanel = new GlassPanel(emptyContent, QMargins(24, 28, 24, 28));
    emptyPanel->setObjectName(QStringLiteral("quarantineEmpty"));
    // m_emptyFade and m_empty point to the same widget, once as a fade and once as the thing to
    // show or hide.
    m_emptyFade = new EntranceFade(padded(emptyPanel), 0);
    m_empty = m_emptyFade;
    m_empty->hide();
    column->addWidget(m_empty);

    // The cards get a layout of their own, so sync() can empty it without touching the top row,
    // the empty panel or the stretch.
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    column->addWidget(list);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Comes after setWidget(), because setTabOrder needs both widgets in the same window and the
    // content had no parent before.
    QWidget::setTabOrder(m_refresh, m_retry);

    // With neither items nor a failure yet, this shows the spinner before the first request goes
    // out.
    sync();
    runInBackground(reload(), QStringLiteral("quarantine"));
}

QuarantinePage::~QuarantinePage() = default;

// Asks the engine for the list and replaces what the page shows. Without a client it returns
// before the counter moves, leaving the page as it is. Items already on show stay up until the
// answer arrives.
QCoro::Task<> QuarantinePage::reload()
{
    QPointer<QuarantinePage> self(this);
    QPointer<EngineClient> client = m_client;
    if (!client)
        co_return;
    // Each request remembers its number. If 4 and 5 overlap and the answer to 4 comes last, 4 no
    // longer equals m_requests and that answer is dropped.
    const quint64 request = ++m_requests;
    std::optional<QList<QuarantineItem>> items;
    std::optional<QString> failure;
    // Afterwards exactly one of `items` and `failure` is set. Exceptions are caught here so that
    // the page can show their message.
    try {
        QCoro::Task<QList<QuarantineItem>> call = client->quarantine();
        items = co_await std::move(call);
    } catch (const EngineException &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // A newer request decides what shows.
    if (!self || request != m_requests)
        co_return;
    // A failed reload also clears the old items, so the failure view replaces a list that was on
    // show.
    m_items = std::move(items);
    m_failure = std::move(failure);
    m_retry->setBusy(false);
    sync();
    emit reloaded();
}

// Takes the item by value, so the coroutine holds its own copy: the card and the closure that
// started it can be gone before the question is answered.
QCoro::Task<> QuarantinePage::confirmRestore(QuarantineItem item)
{
    QPointer<QuarantinePage> self(this);
    const QString text =
        item.threatName() + QStringLiteral(" will go back to\n") + item.originalPath() +
        QStringLiteral("\n\nOnly restore files you trust. Vantel will stop detecting this file.");
    QCoro::Task<bool> asking =
        cards::ConfirmDialog::ask(this, QStringLiteral("Restore this file?"), text, QStringLiteral("Restore"));
    const bool yes = co_await std::move(asking);
    // The page and the client are looked at again after the question, since either can disappear
    // while it is open. `self` is tested before m_client, which is a member of the page.
    if (!yes || !self || !m_client)
        co_return;
    QPointer<EngineClient> client = m_client;
    const QString id = item.id();
    QCoro::Task<> acting = act([client, id] { return client->restore(id); }, QStringLiteral("File restored."));
    co_await std::move(acting);
}

// The item is a copy for the same reason as in confirmRestore(): the reload that follows can
// remove the card behind this call.
QCoro::Task<> QuarantinePage::deleteForGood(QuarantineItem item)
{
    if (!m_client)
        co_return;
    QPointer<EngineClient> client = m_client;
    const QString id = item.id();
    QCoro::Task<> acting =
        act([client, id] { return client->deleteQuarantined(id); }, QStringLiteral("Deleted for good."));
    co_await std::move(acting);
}

// Common path for restoring and deleting: wraps the engine call as an action for the runner, with
// the text for success and a reload of the list. The JSON value the call returns is not used.
QCoro::Task<> QuarantinePage::act(std::function<QCoro::Task<QJsonValue>()> call, QString message)
{
    QPointer<QuarantinePage> self(this);
    cards::ActionOptions options;
    options.doneText = message;
    options.exclusive = false;
    // Checks the page first, as it may have been closed while the engine was working.
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->reload();
    };
    // `call` is moved into the closure. A coroutine lambda reads its captures from the closure
    // object, not from its own frame, so the closure has to outlive the run.
    cards::ActionRunner::Action action = [call = std::move(call)]() -> QCoro::Task<> { co_await call(); };
    QCoro::Task<bool> task = m_runner->run(std::move(action), std::move(options));
    co_await std::move(task);
}

// Derives the view from m_items and m_failure: neither set gives the spinner, a failure gives its
// text and the retry button, items alone give the list. Tests go by has_value(), so a failure with
// an empty message still counts as one.
void QuarantinePage::sync()
{
    const bool listed = m_items.has_value() && !m_failure;
    m_centre->setVisible(!listed);
    m_scroll->setVisible(listed);
    m_spinner->setVisible(!m_items && !m_failure);
    m_failureText->setVisible(m_failure.has_value());
    m_retry->setVisible(m_failure.has_value());
    m_failureText->setText(m_failure.value_or(QString()));
    if (!listed)
        return;

    const QList<QuarantineItem> &items = *m_items;
    m_count->setText(items.size() == 1 ? QStringLiteral("1 item")
                                       : QStringLiteral("%1 items").arg(items.size()));
    m_empty->setVisible(items.isEmpty());
    // An unchanged list keeps its cards, and with them the focus and an open menu. The first empty
    // answer also ends here, as m_shown and m_cards both start empty.
    if (items == m_shown && m_cards.size() == items.size())
        return;
    // takeAt() only detaches the layout item, so the widget and the item are disposed of
    // separately. deleteLater() waits for the event loop, because a handler of the card may still
    // be running; hide() takes it off the screen until then.
    while (QLayoutItem *old = m_list->takeAt(0)) {
        if (QWidget *w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    m_cards.clear();
    // Tab order starts at the refresh button and passes through the menu buttons from top to
    // bottom.
    QWidget *previous = m_refresh;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Copied for the closures, which outlive this loop and must not depend on m_items,
        // replaced at each reload.
        const QuarantineItem item = items.at(i);
        auto *card = new QuarantineCard(
            item, [this, item] { runInBackground(confirmRestore(item), QStringLiteral("quarantine")); },
            [this, item] { runInBackground(deleteForGood(item), QStringLiteral("quarantine")); });
        m_cards.append(card);
        // The second argument rises by 40 per card: 0, 40, 80. The widget is added before
        // setTabOrder, which needs it in the same window as the previous one.
        m_list->addWidget(new EntranceFade(padded(card), int(40 * i)));
        QWidget::setTabOrder(previous, card->menuButton());
        previous = card->menuButton();
    }
    // Recorded after the cards exist, for the comparison at the next call.
    m_shown = items;
}

// True only before the first outcome. A later reload keeps the old items or failure until its
// answer arrives, so the spinner does not return.
bool QuarantinePage::loadingShown() const
{
    return !m_items && !m_failure;
}

QString QuarantinePage::failureText() const
{
    return m_failure.value_or(QString());
}

// The label keeps its old text while a failure is shown, so it is read only when the list is on
// view.
QString QuarantinePage::countText() const
{
    return m_items && !m_failure ? m_count->text() : QString();
}

// An empty list the engine has confirmed, as opposed to one not loaded yet or one that failed to
// load.
bool QuarantinePage::emptyShown() const
{
    return m_items && !m_failure && m_items->isEmpty();
}

} // namespace vantel
