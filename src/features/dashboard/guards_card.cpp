/*
 * Shows two guards with their switches, status lines and latest catches, and sends the user's
 * choices to the engine. load() fetches the guard document together with the settings,
 * pollGuards() fetches the guard document alone once settings are held, and both end in
 * applyGuards(), which refreshes the tiles and rows. Fetches are numbered so that a late answer
 * can't replace a newer one. Switches, row buttons and Clear go through run() under a marker,
 * which syncBusy() uses to block the other controls and show progress on the right button.
 * Coroutines hold the card through QPointer because it can be deleted while they wait.
 */
#include "features/dashboard/guards_card.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

// These keys name the settings to save and also serve as the busy markers of the switches.
// kCredential is in addition the name of a section in the guard document, while the section that
// goes with kBehaviour is called attack_blocker.
const QString kAutoBlock = QStringLiteral("guard_auto_block");
const QString kCredential = QStringLiteral("credential_guard");
const QString kBehaviour = QStringLiteral("behavior_guard");

// Gives an empty string for a missing or null field, so callers can join or compare the result
// without checking first. Other values go through json::textOf, which lets a field that is not a
// string still be shown.
QString textIn(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : json::textOf(value);
}

// A missing key, or a value that is not a map, gives an empty object, so later lookups in it
// simply find nothing.
QJsonObject part(const QJsonObject &guards, const QString &key)
{
    return guards.value(key).toObject();
}

// The guard document is understood when both guards are maps.
bool understood(const QJsonObject &guards)
{
    // A document that fails this test is ignored by the callers, and the card keeps showing what
    // it had.
    return guards.value(kCredential).isObject() && guards.value(QStringLiteral("attack_blocker")).isObject();
}

// The status light of a tile. It stores the ink rather than a colour, so the colour is looked up
// again at each paint.
class Dot : public QWidget
{
public:
    explicit Dot(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(8, 8); }
    void setInk(Ink ink)
    {
        m_ink = ink;
        update();
    }
    Ink ink() const { return m_ink; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cards::inkColor(this, m_ink));
        p.drawEllipse(QRectF(rect()));
    }

private:
    Ink m_ink = Ink::Success;
};

// A row of the recent list, filled with its colour at 8 %.
class RecentRow : public QWidget
{
public:
    RecentRow(Ink ink, QWidget *parent = nullptr) : QWidget(parent), m_ink(ink) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        // The colour is resolved while painting, so the row needs no new fill when the palette
        // behind the ink changes.
        p.fillPath(shape, withOpacity(cards::inkColor(this, m_ink), 0.08));
    }

private:
    Ink m_ink;
};

} // namespace

// ---- GuardTile ----

GuardTile::GuardTile(const QString &icon, const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("guardTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *tile = new cards::IconTile(icon, 42, 13, 22);
    tile->setGradient(true);
    m_tile = tile;
    top->addWidget(tile, 0, Qt::AlignVCenter);
    auto *name = new cards::Text(title, 15, 700);
    name->setWrap(false);
    name->setObjectName(QStringLiteral("guardTitle"));
    top->addWidget(name, 1, Qt::AlignVCenter);
    // The switch and the gradient start as on and the dot starts as Success, so a new tile is
    // consistent in itself until the first setState().
    m_switch = new VantelSwitch(true);
    m_switch->setAccessibleName(title);
    top->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(top);
    auto *words = new cards::Text(description, 13, 400, Ink::Muted);
    words->setLineHeight(1.4);
    column->addWidget(words);
    // The stretch pushes the status row to the bottom edge, so the status lines of two equally
    // tall tiles stay level even when their descriptions wrap to different heights.
    column->addStretch(1);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_dot = new Dot;
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_status = new cards::Text(QString(), 12.5, 600, Ink::OnSurface);
    m_status->setOneLine();
    m_status->setObjectName(QStringLiteral("guardStatus"));
    statusRow->addWidget(m_status, 1, Qt::AlignVCenter);
    column->addLayout(statusRow);
}

// The switch, the gradient and the dot follow the setting, while the text reports what the guard
// itself says. The two can differ: a guard that is switched on but not running shows a Success dot
// beside "Off".
void GuardTile::setState(bool on, const QString &status)
{
    m_on = on;
    m_switch->setValue(on);
    static_cast<cards::IconTile *>(m_tile)->setGradient(on);
    static_cast<Dot *>(m_dot)->setInk(on ? Ink::Success : Ink::Warning);
    m_status->setTextAndTip(status);
}

void GuardTile::setOnChanged(std::function<void(bool)> onChanged)
{
    m_switch->setOnChanged(std::move(onChanged));
}

QString GuardTile::status() const
{
    return m_status->text();
}

void GuardTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset keeps the 1 px outline inside the widget. At a width of 200 the path
    // runs from 0.5 to 199.5, so the pen covers 0 to 200 and no edge is cut.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const ShieldColors &c = ShieldColors::of(this);
    p.fillPath(shape, c.glass);
    p.setPen(QPen(c.hairline, 1));
    p.drawPath(shape);
}

// ---- GuardsCard ----

GuardsCard::GuardsCard(StatusController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_client(controller ? controller->client() : nullptr),
      m_poll(new cards::ShownPoll(this, kPollInterval, [this] {
        // A tick while the last poll is still out is skipped.
        if (!m_polling)
            runInBackground(pollGuards(), QStringLiteral("behaviour protection"));
      }))
{
    m_runner = new cards::ActionRunner(this, controller);
    // One action at a time: the marker of the one that runs.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] {
        // The signal is handled for the start and the end of an action alike: a running one leaves
        // its key in m_busy, and an idle runner empties it. Taking the first key is enough because
        // syncBusy() blocks the other controls meanwhile.
        m_busy = m_runner->busy() ? std::optional<QString>(*m_runner->running().cbegin()) : std::nullopt;
        syncBusy();
    });
    setObjectName(QStringLiteral("guardsCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *title = new cards::Text(QStringLiteral("Behaviour protection"), 19, 650);
    title->setFont(AppTheme::brand(19, 650, -0.3));
    title->setWrap(false);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto *autoLabel = new cards::Text(QStringLiteral("Stop threats myself"), 13, 500, Ink::Muted);
    autoLabel->setWrap(false);
    header->addWidget(autoLabel, 0, Qt::AlignVCenter);
    m_autoBlock = new VantelSwitch(true);
    m_autoBlock->setAccessibleName(QStringLiteral("Stop threats myself"));
    m_autoBlock->setObjectName(QStringLiteral("autoBlockSwitch"));
    header->addWidget(m_autoBlock, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(4);
    auto *line = new cards::Text(
        QStringLiteral("Catches malware by what it does, even when no virus database knows it yet."), 13, 400,
        Ink::Muted);
    column->addWidget(line);
    column->addSpacing(16);

    m_credential = new GuardTile(
        QStringLiteral("key"), QStringLiteral("Credential Guard"),
        QStringLiteral(
            "Keeps password stealers away from the passwords, cookies and crypto wallets your browsers "
            "and apps have saved."));
    m_attack =
        new GuardTile(QStringLiteral("gpp_maybe"), QStringLiteral("Attack Blocker"),
                      QStringLiteral("Stops ransomware deleting your backups, fake \"paste this command\" "
                                     "pages, macro documents and attempts to switch protection off."));
    // The direction here is only a starting point; arrange() turns the same layout sideways when
    // there is room, without making the tiles again.
    m_tiles = new QBoxLayout(QBoxLayout::TopToBottom);
    m_tiles->setSpacing(12);
    m_tiles->addWidget(m_credential, 1);
    m_tiles->addWidget(m_attack, 1);
    column->addLayout(m_tiles);

    m_recentBox = new QWidget;
    auto *recent = new QVBoxLayout(m_recentBox);
    recent->setContentsMargins(0, 18, 0, 0);
    recent->setSpacing(8);
    auto *recentHeader = new QHBoxLayout;
    auto *recentTitle = new cards::Text(QStringLiteral("Recent"), 14, 700);
    recentTitle->setWrap(false);
    recentHeader->addWidget(recentTitle, 0, Qt::AlignVCenter);
    recentHeader->addStretch(1);
    // The button callback can run when the card is already going away, so it holds a QPointer and
    // checks it instead of capturing this.
    QPointer<GuardsCard> self(this);
    m_clear = new ActionButton(QStringLiteral("Clear"), QStringLiteral("cleaning_services"),
                               ActionButton::Style::Text, [self] {
                                   if (self)
                                       runInBackground(self->clear(), QStringLiteral("behaviour protection"));
                               });
    m_clear->setObjectName(QStringLiteral("clearButton"));
    recentHeader->addWidget(m_clear, 0, Qt::AlignVCenter);
    recent->addLayout(recentHeader);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    recent->addLayout(m_rows);
    // Hidden to match the empty m_shownRows. refresh() rebuilds only when the rows differ, so a
    // first answer without catches never touches this box.
    m_recentBox->hide();
    column->addWidget(m_recentBox);

    m_panel = new GlassPanel(content, QMargins(22, 20, 22, 22));
    m_panel->setLift(false);
    // Only the panel is hidden, not the card. It appears when refresh() finds that there is
    // something to present.
    m_panel->hide();
    outer->addWidget(m_panel);

    // This has to come after the widgets are made, since it gives the switches their callbacks.
    // The load comes last because its coroutine starts running at once.
    syncBusy();
    reload();
}

GuardsCard::~GuardsCard() = default;

void GuardsCard::setPollInterval(Ms interval)
{
    m_poll->setInterval(interval);
}

bool GuardsCard::polling() const
{
    return m_poll->isActive();
}

void GuardsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void GuardsCard::arrange()
{
    const QMargins insets = m_panel->insets();
    // The limit applies to the room inside the panel. With insets of 22 px on both sides the tiles
    // go side by side from a card width of 764 px.
    const bool side = width() - insets.left() - insets.right() >= 720;
    if (side == m_sideBySide)
        return;
    m_sideBySide = side;
    m_tiles->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void GuardsCard::reload()
{
    runInBackground(load(), QStringLiteral("behaviour protection"));
}

// Fetches the guard document and the settings and applies them only as a pair. If either request
// fails, or the guard document is not understood, nothing stored or shown changes.
QCoro::Task<> GuardsCard::load()
{
    if (!m_client)
        co_return;
    QPointer<GuardsCard> self(this);
    QPointer<EngineClient> client = m_client;
    // The number is taken before the requests go out, so it records the order of asking and not
    // the order in which the answers arrive.
    const quint64 ticket = ++m_issued;
    // Both requests go out at once; each is awaited so neither is left running unobserved.
    auto guardsCall = client->guards();
    auto settingsCall = client->settings();
    std::optional<QJsonObject> guards;
    std::optional<QJsonObject> settings;
    try {
        // Each wait has its own try block, so a failure here still leads on to the wait for the
        // settings. The failed half stays empty and is caught by the check below.
        guards = co_await std::move(guardsCall);
    } catch (const EngineException &) {
    }
    try {
        settings = co_await std::move(settingsCall);
    } catch (const EngineException &) {
    }
    // The card may have been deleted during either wait, so self is tested first, before any
    // member is touched.
    if (!self || !guards || !settings || !understood(*guards))
        co_return;
    m_settings = std::move(*settings);
    applyGuards(std::move(*guards), ticket);
}

// Asks for the guard document only and leaves the settings as the last load() stored them. A call
// while another poll is out returns without doing anything.
QCoro::Task<> GuardsCard::pollGuards()
{
    if (!m_client || m_polling)
        co_return;
    QPointer<GuardsCard> self(this);
    m_polling = true;
    // Clears the polling flag on every way out, including an exception and the early returns.
    // Without it one failed poll would stop polling for good. It keeps its own QPointer because
    // the card may be gone when the coroutine ends.
    struct Outstanding
    {
        QPointer<GuardsCard> card;
        ~Outstanding()
        {
            if (card)
                card->m_polling = false;
        }
    } outstanding{self};
    if (!m_settings) {
        // Until both have arrived the poll asks for both, so a card whose first load failed still shows up.
        co_await load();
        co_return;
    }
    // load() and the poll draw from the same counter, so their answers can be put in order. If
    // poll 4 answers after load 5 has been applied, the poll's answer is the older one and is
    // dropped.
    const quint64 ticket = ++m_issued;
    std::optional<QJsonObject> guards;
    try {
        guards = co_await m_client->guards();
    } catch (const EngineException &) {
    }
    if (!self || !guards || !understood(*guards))
        co_return;
    applyGuards(std::move(*guards), ticket);
}

// The one place where a guard document is stored. The caller has already checked that it is
// understood.
void GuardsCard::applyGuards(QJsonObject guards, quint64 ticket)
{
    // An answer older than the one on show is dropped.
    if (ticket < m_applied) {
        // A refresh is still needed although the guard document is dropped, because load() has
        // stored new settings just before this call and the switches must show them.
        refresh();
        return;
    }
    m_applied = ticket;
    // Read before refresh() changes it. isVisibleTo(this) tells whether the panel is shown
    // relative to the card, so the answer doesn't depend on the card's own page being on screen.
    const bool was = m_panel->isVisibleTo(this);
    m_guards = std::move(guards);
    refresh();
    // Emitted only when the panel appears or disappears, whereas loaded() follows each document
    // that is applied.
    if (was != present())
        emit presentChanged(present());
    emit loaded();
}

// A setting counts as on unless it is an explicit false. Settings that haven't arrived, a missing
// key and a value that is not a boolean all give true.
bool GuardsCard::setting(const QString &key) const
{
    if (!m_settings)
        return true;
    const QJsonValue value = m_settings->value(key);
    return value.isBool() ? value.toBool() : true;
}

// Names at most three and counts the rest: A, B, C, D, E becomes "A, B, C and 2 more". An empty
// list gets a general phrase, so that "Guarding" is never left without an object.
QString GuardsCard::listOf(const QStringList &names)
{
    if (names.isEmpty())
        return QStringLiteral("your browsers");
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           QString::number(names.size() - 3) + QStringLiteral(" more");
}

QString GuardsCard::credentialStatus() const
{
    const QJsonObject credential = m_guards ? part(*m_guards, kCredential) : QJsonObject();
    // Only a real JSON true counts as running. A missing field, or text such as "true", reads as
    // Off.
    if (credential.value(QStringLiteral("running")) != QJsonValue(true))
        return QStringLiteral("Off");
    QStringList names;
    for (const QJsonValue &name : credential.value(QStringLiteral("protecting")).toArray())
        names << (name.isString() ? name.toString() : json::textOf(name));
    return QStringLiteral("Guarding ") + listOf(names);
}

QString GuardsCard::attackStatus() const
{
    const QJsonObject attack = m_guards ? part(*m_guards, QStringLiteral("attack_blocker")) : QJsonObject();
    if (attack.value(QStringLiteral("running")) != QJsonValue(true))
        return QStringLiteral("Off");
    return QStringLiteral("Watching every new program (") + textIn(attack, "rules") +
           QStringLiteral(" attack patterns)");
}

// Merges the catches of both guards into one list and returns the five newest. The kind stored
// with each entry chooses its wording later, and is also sent to the engine with a decision.
QList<GuardsCard::Entry> GuardsCard::recent() const
{
    QList<Entry> all;
    if (!m_guards)
        return all;
    for (const QJsonObject &e : mapsIn(part(*m_guards, kCredential).value(QStringLiteral("catches"))))
        all.append({QStringLiteral("credential"), e});
    for (const QJsonObject &e :
         mapsIn(part(*m_guards, QStringLiteral("attack_blocker")).value(QStringLiteral("alerts"))))
        all.append({QStringLiteral("attack"), e});
    // Times are compared as text, newest first, which relies on the stamps sharing a form that
    // sorts by time. Entries without a time go last. The stable sort keeps equal times in the
    // order they were added, credential catches before attack alerts, so rows don't swap places
    // between polls.
    std::stable_sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        return textIn(a.entry, "at") > textIn(b.entry, "at");
    });
    return all.mid(0, 5);
}

// An attack brings its own title. A credential catch is either a staged copy, which has a fixed
// title, or an attempt to read, worded from the process and the product: "tool.exe tried to read
// Mail passwords".
QString GuardsCard::rowTitle(const Entry &e)
{
    if (e.kind == QLatin1String("attack"))
        return textIn(e.entry, "title");
    if (textIn(e.entry, "kind") == QLatin1String("staged"))
        return QStringLiteral("Copy of saved passwords deleted");
    return textIn(e.entry, "process") + QStringLiteral(" tried to read ") + textIn(e.entry, "product") +
           QStringLiteral(" passwords");
}

QString GuardsCard::rowDetail(const Entry &e)
{
    if (e.kind == QLatin1String("attack"))
        return textIn(e.entry, "process") + QStringLiteral(": ") + textIn(e.entry, "why");
    if (textIn(e.entry, "kind") == QLatin1String("staged"))
        return textIn(e.entry, "product") + QStringLiteral(": ") + textIn(e.entry, "path");
    return textIn(e.entry, "exe");
}

// An unknown or missing action is also labelled "Reported". Such a row gets no buttons, because
// decidable() looks at the action itself and not at this label.
QString GuardsCard::stateLabel(const QString &action)
{
    if (action == QLatin1String("paused"))
        return QStringLiteral("Paused, waiting for you");
    if (action == QLatin1String("stopped"))
        return QStringLiteral("Stopped");
    if (action == QLatin1String("deleted"))
        return QStringLiteral("Deleted");
    if (action == QLatin1String("removed"))
        return QStringLiteral("Removed");
    if (action == QLatin1String("allowed"))
        return QStringLiteral("Allowed");
    return QStringLiteral("Reported");
}

// Joins state, time and detail with dots. A time that can't be read and an empty detail are left
// out together with their separator, so "Stopped" can stand alone.
QString GuardsCard::rowLine(const Entry &e)
{
    QString line = stateLabel(textIn(e.entry, "action"));
    if (const std::optional<QDateTime> at = cards::engineTime(textIn(e.entry, "at")))
        line += QStringLiteral(" · ") + clock(*at);
    const QString detail = rowDetail(e);
    if (!detail.isEmpty())
        line += QStringLiteral(" · ") + detail;
    return line;
}

// A paused entry of either kind waits for an answer. A reported one can be decided only if it is
// an attack; a reported credential catch is shown without buttons.
bool GuardsCard::decidable(const Entry &e)
{
    const QString action = textIn(e.entry, "action");
    return action == QLatin1String("paused") ||
           (action == QLatin1String("reported") && e.kind == QLatin1String("attack"));
}

// Brings the widgets in line with the stored document and settings. It can be called at any time
// after construction, and when there is nothing to present it only hides the panel.
void GuardsCard::refresh()
{
    m_panel->setVisible(present());
    if (!present())
        return;
    m_credential->setState(setting(kCredential), credentialStatus());
    m_attack->setState(setting(kBehaviour), attackStatus());
    m_autoBlock->setValue(setting(kAutoBlock));
    const QList<Entry> rows = recent();
    // Polls often bring the same rows again. Comparing them first keeps the existing buttons, and
    // the hover or press on them, instead of replacing them at each poll.
    if (rows != m_shownRows) {
        m_shownRows = rows;
        rebuildRows();
    }
    // Must follow rebuildRows(), because new buttons know nothing of an action that is already
    // running and have to be given its busy state.
    syncBusy();
    updateGeometry();
}

void GuardsCard::rebuildRows()
{
    // Cleared first, since the list holds plain pointers to buttons that are about to be deleted
    // with their rows.
    m_rowButtons.clear();
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() lets a button finish the event it may be handling, but the row lives
            // on until the event loop gets to it. Hiding it now keeps it from showing among the
            // new rows.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_recentBox->setVisible(!m_shownRows.isEmpty());
    for (const Entry &e : std::as_const(m_shownRows)) {
        const bool allowed = textIn(e.entry, "action") == QLatin1String("allowed");
        const Ink ink = allowed ? Ink::Muted : Ink::Danger;
        auto *row = new RecentRow(ink);
        row->setObjectName(QStringLiteral("guardRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(14, 10, 12, 10);
        h->setSpacing(12);
        h->addWidget(new cards::Glyph(QStringLiteral("block"), 20, ink), 0, Qt::AlignVCenter);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        auto *title = new cards::Text(rowTitle(e), 13.5, 600);
        title->setOneLine();
        title->setObjectName(QStringLiteral("rowTitle"));
        words->addWidget(title);
        auto *second = new cards::Text(rowLine(e), 12, 400, Ink::Muted);
        second->setMaxLines(2);
        // The line is cut after two lines, so the tip carries the whole text.
        second->setToolTip(cards::plainTip(rowLine(e)));
        second->setObjectName(QStringLiteral("rowLine"));
        words->addWidget(second);
        h->addLayout(words, 1);
        if (decidable(e)) {
            QPointer<GuardsCard> self(this);
            // The callback holds its own copy of the entry, so a decision stays tied to the row
            // that was pressed even if the list changes afterwards.
            auto *allow =
                new ActionButton(QStringLiteral("Allow"), QString(), ActionButton::Style::Text, [self, e] {
                    if (self)
                        runInBackground(self->decide(e, false), QStringLiteral("behaviour protection"));
                });
            allow->setObjectName(QStringLiteral("allowButton"));
            // Must be spelled exactly as decide() builds its marker. For id 7 both give "7-allow";
            // if they differed, the button would be disabled during its own action instead of
            // showing progress.
            allow->setProperty("marker", textIn(e.entry, "id") + QStringLiteral("-allow"));
            allow->setProperty("busyLabel", QStringLiteral("Allowing…"));
            auto *remove =
                new ActionButton(QStringLiteral("Remove"), QString(), ActionButton::Style::Filled, [self, e] {
                    if (self)
                        runInBackground(self->decide(e, true), QStringLiteral("behaviour protection"));
                });
            remove->setInk(Ink::Danger);
            remove->setObjectName(QStringLiteral("removeButton"));
            remove->setProperty("marker", textIn(e.entry, "id") + QStringLiteral("-remove"));
            remove->setProperty("busyLabel", QStringLiteral("Removing…"));
            h->addWidget(allow, 0, Qt::AlignVCenter);
            h->addWidget(remove, 0, Qt::AlignVCenter);
            m_rowButtons << allow << remove;
        }
        m_rows->addWidget(row);
    }
}

// Spreads m_busy over the controls. While an action runs, the switches lose their callbacks and
// the buttons are disabled, except the one whose marker matches. A switch's marker is its settings
// key, which matches no button, so saving a switch blocks the buttons without any of them showing
// progress.
void GuardsCard::syncBusy()
{
    const bool busy = m_busy.has_value();
    QPointer<GuardsCard> self(this);
    const auto handler = [self](const QString &key) -> std::function<void(bool)> {
        return [self, key](bool value) {
            if (self)
                runInBackground(self->setSwitch(key, value), QStringLiteral("behaviour protection"));
        };
    };
    // A switch without a callback is disabled.
    m_autoBlock->setOnChanged(busy ? std::function<void(bool)>() : handler(kAutoBlock));
    m_credential->setOnChanged(busy ? std::function<void(bool)>() : handler(kCredential));
    m_attack->setOnChanged(busy ? std::function<void(bool)>() : handler(kBehaviour));
    m_clear->setEnabled(!busy || m_busy == QStringLiteral("clear"));
    m_clear->setBusy(m_busy == QStringLiteral("clear"), QStringLiteral("Clearing…"));
    for (ActionButton *button : std::as_const(m_rowButtons)) {
        const bool mine = m_busy && *m_busy == button->property("marker").toString();
        button->setEnabled(!busy || mine);
        button->setBusy(mine, button->property("busyLabel").toString());
    }
}

// The common path of the three kinds of action. The parameters are taken by value because a
// coroutine outlives the call that started it, and references to the caller's strings could be
// gone by then.
QCoro::Task<> GuardsCard::run(QString marker, std::function<QCoro::Task<>()> job, QString message)
{
    QPointer<GuardsCard> self(this);
    cards::ActionOptions options;
    options.key = marker;
    options.doneText = message;
    // The marker stays until the card shows the new state.
    options.busyThroughReload = true;
    // The reload can come after the card has been deleted, hence the QPointer.
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    // The guards' switches and decisions change what the status reports.
    options.refreshStatus = true;
    QCoro::Task<bool> task = m_runner->run(std::move(job), std::move(options));
    co_await std::move(task);
}

namespace {

// The jobs and messages of the actions, made outside the coroutines that run them.
using Job = std::function<QCoro::Task<>()>;
using cards::needClient;

// Sends an object with just the one changed key, so the other settings are not written back from
// the card's possibly outdated copy.
Job saveJob(QPointer<EngineClient> client, QString key, bool value)
{
    QJsonObject change;
    change.insert(key, value);
    // The captures live in the function object and not in the coroutine, so whoever calls a job
    // must keep that object alive until its task has finished. The same holds for the other jobs.
    return [client, change]() -> QCoro::Task<> {
        co_await needClient(client);
        co_await client->saveSettings(change);
    };
}

Job decideJob(QPointer<EngineClient> client, QString kind, QString id, QString decision)
{
    return [client, kind, id, decision]() -> QCoro::Task<> {
        co_await needClient(client);
        co_await client->guardDecide(kind, id, decision);
    };
}

Job clearJob(QPointer<EngineClient> client)
{
    return [client]() -> QCoro::Task<> {
        co_await needClient(client);
        co_await client->clearGuards();
    };
}

// The last line serves any key not tested above it, so a further switch needs its own case here or
// it would be announced as Attack Blocker.
QString switchMessage(const QString &key, bool value)
{
    if (key == kAutoBlock)
        return value ? QStringLiteral("Vantel pauses or stops attacks the moment it sees them.")
                     : QStringLiteral("Vantel only warns you; you decide every time.");
    if (key == kCredential)
        return value ? QStringLiteral("Credential Guard is on.") : QStringLiteral("Credential Guard is off.");
    return value ? QStringLiteral("Attack Blocker is on.") : QStringLiteral("Attack Blocker is off.");
}

// The kind is the one given in recent(). Allowing reads the same for both kinds; removing a
// credential catch is described as a move to Quarantine, and removing an attack only as a stop.
QString decisionMessage(const QString &kind, bool remove)
{
    if (!remove)
        return QStringLiteral("Allowed. Vantel won't stop it again.");
    if (kind == QLatin1String("credential"))
        return QStringLiteral("Stopped and moved to Quarantine.");
    return QStringLiteral("The program was stopped.");
}

// The word goes to the engine as the decision and also ends the busy marker, so changing it means
// changing the button markers in rebuildRows() too.
QString decisionWord(bool remove)
{
    return remove ? QStringLiteral("remove") : QStringLiteral("allow");
}

QString clearMessage()
{
    return QStringLiteral("Cleared. Anything still waiting for you stays.");
}

// Must stay equal to the text syncBusy() compares with, or the Clear button would not show its
// progress.
QString clearMarker()
{
    return QStringLiteral("clear");
}

} // namespace

QCoro::Task<> GuardsCard::setSwitch(QString key, bool value)
{
    Job job = saveJob(m_client, key, value);
    const QString message = switchMessage(key, value);
    co_await run(key, std::move(job), message);
}

// Takes the entry by value, since a refresh can replace the rows while the decision is on its way.
// The job and the message are complete before the wait, and the card is not used after it.
QCoro::Task<> GuardsCard::decide(Entry e, bool remove)
{
    const QString id = textIn(e.entry, "id");
    const QString decision = decisionWord(remove);
    const QString marker = id + QLatin1Char('-') + decision;
    Job job = decideJob(m_client, e.kind, id, decision);
    const QString message = decisionMessage(e.kind, remove);
    co_await run(marker, std::move(job), message);
}

QCoro::Task<> GuardsCard::clear()
{
    const QString marker = clearMarker();
    Job job = clearJob(m_client);
    const QString message = clearMessage();
    co_await run(marker, std::move(job), message);
}

} // namespace vantel
