/*
 * Shows the startup items the engine reports as new or changed, and sends the user's Keep or
 * Remove choice back. reload() starts load() in the background; load() asks the engine, has
 * reportsOf() check the answer and passes the list to apply(), which rebuilds the rows when the
 * list differs. A choice goes through decide() to the action runner, which is given load() as its
 * reload step. Two pieces of state tie this together: the request tickets, which keep an old
 * answer from replacing a newer one, and the set of running decisions, which syncDeciding() turns
 * into spinners.
 */
#include "features/dashboard/startup_card.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "kit/page/first_load.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/glass_panel.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QTimer>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

// A report without an "item" map gives an empty object, so the row is still built, with empty
// texts.
QJsonObject itemOf(const QJsonObject &report)
{
    return report.value(QStringLiteral("item")).toObject();
}

// This text is the key for both m_rowOf and m_deciding, so the two must get it from here. A
// missing or null id gives an empty string.
QString idOf(const QJsonObject &item)
{
    const QJsonValue id = item.value(QStringLiteral("id"));
    return id.isUndefined() || id.isNull() ? QString() : json::textOf(id);
}

QString textIn(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : json::textOf(value);
}

// The match is exact, so a missing verdict, or one in another case, does not count as malicious.
bool malicious(const QJsonObject &report)
{
    return report.value(QStringLiteral("verdict")).toString() == QLatin1String("malicious");
}

// The reports of an answer: the list under "recent" (missing means none); anything else is not understood.
QList<QJsonObject> reportsOf(const QJsonObject &answer)
{
    const QJsonValue recent = answer.value(QStringLiteral("recent"));
    if (recent.isUndefined() || recent.isNull())
        return {};
    if (!recent.isArray())
        throw EngineException(engine_messages::notUnderstood);
    QList<QJsonObject> out;
    for (const QJsonValue &entry : recent.toArray()) {
        // One entry of the wrong kind rejects the whole answer. load() catches the exception like
        // any other engine error, so the list on show stays instead of being replaced by a partial
        // one.
        if (!entry.isObject())
            throw EngineException(engine_messages::notUnderstood);
        out.append(entry.toObject());
    }
    return out;
}

} // namespace

StartupCard::StartupCard(StatusController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_client(controller ? controller->client() : nullptr),
      m_poll(new cards::ShownPoll(this, kPollInterval, [this] {
        // A tick while the last request is still out is skipped.
        if (m_loading == 0)
            reload();
      })),
      m_firstLoad(new cards::FirstLoad(this, controller, [this] { reload(); }))
{
    m_runner = new cards::ActionRunner(this, controller);
    // The runner owns the truth about what is running. m_deciding is a copy taken on each change,
    // so the rows follow it without asking the runner.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] {
        m_deciding = m_runner->running();
        syncDeciding();
    });
    setObjectName(QStringLiteral("startupCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    m_tile = new cards::IconTile(QStringLiteral("rocket_launch"), 40, 12, 22);
    heading->addWidget(m_tile, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(3);
    m_title = new cards::Text(QString(), 16, 700);
    m_title->setObjectName(QStringLiteral("startupTitle"));
    words->addWidget(m_title);
    auto *line = new cards::Text(
        QStringLiteral(
            "Malware sets itself up to start this way. If you didn't just install what it belongs to, "
            "remove it."),
        12.5, 400, Ink::Muted);
    line->setLineHeight(1.35);
    words->addWidget(line);
    heading->addLayout(words, 1);
    column->addLayout(heading);
    column->addSpacing(10);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);

    m_panel = new GlassPanel(content, QMargins(20, 20, 20, 20));
    m_panel->setLift(false);
    // The panel stays hidden until apply() gets a list with something in it, so an unanswered
    // first request leaves no empty card.
    m_panel->hide();
    outer->addWidget(m_panel);

    reload();
}

StartupCard::~StartupCard() = default;

void StartupCard::setPollInterval(Ms interval)
{
    m_poll->setInterval(interval);
}

bool StartupCard::polling() const
{
    return m_poll->isActive();
}

void StartupCard::reload()
{
    runInBackground(load(), QStringLiteral("startup items"));
}

// Runs as a coroutine that may resume after the card is gone or after a newer request has been
// answered; both are checked after the wait, before members are touched.
QCoro::Task<> StartupCard::load()
{
    if (!m_client)
        co_return;
    QPointer<StartupCard> self(this);
    // Tickets rise by one per request. If requests 1 and 2 are both out and 2 is answered first,
    // m_applied becomes 2, and the late answer 1 is dropped because 1 < 2.
    const quint64 ticket = ++m_issued;
    // Counts the request as outstanding until this load ends, however it ends.
    struct Outstanding
    {
        // A guarded pointer, because this object lives in the coroutine's frame and its destructor
        // can run after the card was destroyed. The poll skips its tick while the count is above
        // zero.
        QPointer<StartupCard> card;
        explicit Outstanding(StartupCard *c) : card(c) { ++c->m_loading; }
        ~Outstanding()
        {
            if (card)
                --card->m_loading;
        }
    } outstanding(this);
    QList<QJsonObject> recent;
    bool ok = true;
    try {
        recent = reportsOf(co_await m_client->startupItems());
    } catch (const EngineException &) {
        ok = false; // the list on show stays
    }
    if (!self)
        co_return;
    if (!ok) {
        // Zero means no answer has been applied yet. After the first one, a failure just leaves
        // the list as it is and the next poll tick asks again.
        if (m_applied == 0)
            m_firstLoad->failed(); // the engine may not be up yet
        co_return;
    }
    if (ticket < m_applied)
        co_return;
    m_applied = ticket;
    m_firstLoad->loaded();
    apply(std::move(recent));
    emit loaded();
}

// The item is taken by value because the coroutine goes on after the click handler that passed it
// has returned.
QCoro::Task<> StartupCard::decide(QJsonObject item, bool remove)
{
    const QString id = idOf(item);
    if (!m_client)
        co_return;
    QPointer<StartupCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    // The id is the runner's key, which syncDeciding() looks up to swap the buttons of that row
    // for its spinner.
    options.key = id;
    options.exclusive = false;
    options.busyThroughReload = true; // the row stays marked until the list no longer holds it
    // Keep leaves the text unset. Removing an item named "Helper" gives "Helper won't start with
    // your Mac any more.", followed by the note on Quarantine.
    if (remove)
        options.doneText = textIn(item, "name") + QStringLiteral(" won't start with your ") + platformWord() +
                           QStringLiteral(" any more. Its entry is in Quarantine if you need it back.");
    options.reloadAfterFailure = false; // a refused decision leaves the list as it is
    // Awaiting load() makes this step last until the fresh list is applied, not just until it is
    // asked for. A lambda's captures live in the lambda object, not in the coroutine's frame, so
    // the function must outlive the task it returns.
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    cards::ActionRunner::Action action = [client, id, remove]() -> QCoro::Task<> {
        if (remove)
            co_await client->removeStartupItem(id);
        else
            co_await client->keepStartupItem(id);
    };
    QCoro::Task<bool> task = m_runner->run(std::move(action), std::move(options));
    co_await std::move(task);
}

// Takes the new list and decides how much has to change. An equal list keeps the row widgets, so a
// poll that brings nothing new does not disturb a row the user is about to click.
void StartupCard::apply(QList<QJsonObject> recent)
{
    // Read before m_recent is replaced, since present() looks at that list. Going from 0 to 2
    // items emits presentChanged(true); going from 2 to 3 emits nothing.
    const bool wasPresent = present();
    const bool same = recent == m_recent;
    m_recent = std::move(recent);
    if (!same)
        rebuildRows();
    m_panel->setVisible(present());
    // The gap below the card belongs to the card itself, so it goes away together with the panel
    // when the list is empty.
    layout()->setContentsMargins(0, 0, 0, present() ? 16 : 0);
    updateGeometry();
    if (wasPresent != present())
        emit presentChanged(present());
}

QString StartupCard::title() const
{
    if (m_recent.size() == 1)
        return QStringLiteral("Something new starts with your ") + platformWord();
    return QString::number(m_recent.size()) + QStringLiteral(" new things start with your ") + platformWord();
}

QWidget *StartupCard::rowOf(const QString &id) const
{
    const auto it = m_rowOf.constFind(id);
    return it == m_rowOf.constEnd() ? nullptr : it->widget;
}

void StartupCard::rebuildRows()
{
    for (const Row &row : std::as_const(m_rowOf)) {
        // deleteLater() keeps the widget alive until control returns to the event loop, so it is
        // hidden at once to keep it from showing beside the new rows.
        row.widget->hide();
        row.widget->deleteLater();
    }
    m_rowOf.clear();
    // takeAt() hands over the layout item, which has to be deleted here. Deleting it does not
    // delete the widget it held.
    while (QLayoutItem *item = m_rows->takeAt(0))
        delete item;

    bool danger = false;
    for (const QJsonObject &report : std::as_const(m_recent)) {
        // One malicious report is enough to turn the heading tile to the danger colour, whatever
        // its place in the list.
        danger = danger || malicious(report);
        const Row row = makeRow(report);
        m_rows->addWidget(row.widget);
        const QString id = idOf(itemOf(report));
        if (!m_rowOf.contains(id))
            m_rowOf.insert(id, row);
    }
    m_tile->setTint(danger ? Ink::Danger : Ink::Warning, 0.14);
    m_title->setTextAndTip(title());
    // New rows start with their buttons shown. A decision can still be running when the list is
    // rebuilt, so the waiting state has to be put back.
    syncDeciding();
}

StartupCard::Row StartupCard::makeRow(const QJsonObject &report)
{
    const QJsonObject item = itemOf(report);
    const QString verdict = report.value(QStringLiteral("verdict")).toString();
    Row row;
    row.widget = new QWidget;
    row.widget->setObjectName(QStringLiteral("startupRow"));
    auto *h = new QHBoxLayout(row.widget);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(0);

    // A verdict other than "malicious" or "clean", or none at all, gets the question mark and the
    // muted ink chosen below.
    const QString icon = verdict == QLatin1String("malicious") ? QStringLiteral("gpp_bad")
                         : verdict == QLatin1String("clean")   ? QStringLiteral("verified_user")
                                                               : QStringLiteral("help_outline");
    const Ink ink = verdict == QLatin1String("malicious") ? Ink::Danger
                    : verdict == QLatin1String("clean")   ? Ink::Success
                                                          : Ink::Muted;
    auto *glyph = new cards::Glyph(icon, 20, ink);
    glyph->setObjectName(QStringLiteral("verdictIcon"));
    h->addWidget(glyph, 0, Qt::AlignVCenter);
    h->addSpacing(10);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    auto *name = new cards::Text(textIn(item, "name"), 14, 600);
    name->setOneLine();
    // The name may shrink while the tag beside it is fixed, so in a narrow row the name gives way
    // and the tag stays whole.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name->setObjectName(QStringLiteral("itemName"));
    nameLine->addWidget(name, 0, Qt::AlignVCenter);
    QString tag;
    Ink tagInk = Ink::Muted;
    // Malice outranks the kind of change: a "startup.changed" report with a malicious verdict is
    // tagged MALWARE, not CHANGED.
    if (malicious(report)) {
        tag = QStringLiteral("MALWARE");
        tagInk = Ink::Danger;
    } else if (report.value(QStringLiteral("type")).toString() == QLatin1String("startup.changed")) {
        tag = QStringLiteral("CHANGED");
    } else {
        tag = textIn(item, "kind").toUpper();
    }
    auto *tagLabel = new cards::Text(tag, 10.5, 800, tagInk);
    tagLabel->setWrap(false);
    tagLabel->setObjectName(QStringLiteral("itemTag"));
    tagLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nameLine->addWidget(tagLabel, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    column->addLayout(nameLine);
    const QString program = textIn(item, "program");
    if (!program.isEmpty()) {
        auto *programLine = new cards::Text(program, 12, 400, Ink::Muted);
        QFont mono(QStringLiteral("monospace"));
        // The style hint lets Qt pick another fixed-width font where no family has this name.
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        programLine->setFont(mono);
        programLine->setOneLine();
        programLine->setObjectName(QStringLiteral("itemProgram"));
        column->addWidget(programLine);
    }
    h->addLayout(column, 1);
    h->addSpacing(8);

    row.buttons = new QWidget;
    auto *b = new QHBoxLayout(row.buttons);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(6);
    QPointer<StartupCard> self(this);
    // The handler holds its own copy of the item, so it acts on what this row shows even if
    // m_recent has been replaced since.
    auto *keep = new ActionButton(QStringLiteral("Keep"), QString(), ActionButton::Style::Text, [self, item] {
        if (self)
            runInBackground(self->decide(item, false), QStringLiteral("startup items"));
    });
    keep->setObjectName(QStringLiteral("keepButton"));
    auto *remove =
        new ActionButton(QStringLiteral("Remove"), QString(), ActionButton::Style::Tonal, [self, item] {
            if (self)
                runInBackground(self->decide(item, true), QStringLiteral("startup items"));
        });
    remove->setObjectName(QStringLiteral("removeButton"));
    b->addWidget(keep);
    b->addWidget(remove);
    h->addWidget(row.buttons, 0, Qt::AlignVCenter);
    // Shares the end of the row with the buttons; syncDeciding() shows one or the other.
    row.spinner = new cards::Spinner(20, 2.4);
    row.spinner->hide();
    h->addWidget(row.spinner, 0, Qt::AlignVCenter);
    return row;
}

void StartupCard::syncDeciding()
{
    for (auto it = m_rowOf.cbegin(); it != m_rowOf.cend(); ++it) {
        const bool waiting = m_deciding.contains(it.key());
        it->buttons->setVisible(!waiting);
        it->spinner->setVisible(waiting);
    }
}

} // namespace vantel
