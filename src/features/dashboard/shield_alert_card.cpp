/*
 * Shows the engine's ransomware alerts as a card: what happened, one verdict for them all, and
 * buttons to scan, restore files, clear the alerts or stop a program. A status change reaches
 * follow() and then setAlerts(), which rebuilds the blocks if the list differs and calls count()
 * when the number of alerts moves. The count lands in m_restorable and, together with the
 * suspects, decides the verdict, its colour and the restore button. Stopping, dismissing and
 * restoring each ask first and then go through act(), whose runner drives m_busy and so the button
 * states.
 */
#include "features/dashboard/shield_alert_card.h"

#include "core/crash_log.h"
#include "core/engine/document_fields.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "core/platform/open_links.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/glass_panel.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

// A missing key and a JSON null both give an empty string, so callers test isEmpty() and can't
// tell a missing field from an empty one. Other values go through json::textOf, which is how the
// pid is read too.
QString textIn(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : json::textOf(value);
}

QList<QJsonObject> suspectsOf(const QJsonObject &alert)
{
    return mapsIn(alert.value(QStringLiteral("suspects")));
}

// When "stopped" is missing or isn't an object, toObject() gives an empty object and the name
// comes back empty. An empty name therefore means that no program was stopped.
QString stoppedName(const QJsonObject &alert)
{
    return textIn(alert.value(QStringLiteral("stopped")).toObject(), "name");
}

// The verdict box: the verdict's colour at 10 % behind an icon and the text.
class VerdictBox : public QWidget
{
public:
    explicit VerdictBox(QWidget *parent = nullptr) : QWidget(parent) {}
    // Only the ink is kept; the colour is looked up at each paint, so a change needs nothing more
    // than a repaint.
    void setInk(Ink ink)
    {
        m_ink = ink;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(shape, withOpacity(cards::inkColor(this, m_ink), 0.10));
    }

private:
    Ink m_ink = Ink::Warning;
};

// The fixed width makes the values of all detail rows start at the same x position, whatever the
// label says. Wrapping is off so that a label stays on one line.
cards::Text *detailLabel(const QString &text)
{
    auto *label = new cards::Text(text, 12.5, 400, Ink::Muted);
    label->setWrap(false);
    label->setFixedWidth(120);
    return label;
}

} // namespace

// Builds the fixed frame once: heading, an empty m_blocks column, verdict box and buttons. The
// alert blocks are filled in later by rebuildAlerts(), and the texts that depend on state by
// syncVerdict() and syncButtons(). A null controller is accepted; the card then has no client and
// follows no status.
ShieldAlertCard::ShieldAlertCard(StatusController *controller, std::function<void()> onScan, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_client(controller ? controller->client() : nullptr),
      m_onScan(std::move(onScan))
{
    m_runner = new cards::ActionRunner(this, controller);
    // One action at a time: the marker of the one that runs.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] {
        m_busy = m_runner->busy() ? std::optional<QString>(*m_runner->running().cbegin()) : std::nullopt;
        syncButtons();
    });
    setObjectName(QStringLiteral("shieldAlertCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new cards::Text(QStringLiteral("WHAT HAPPENED"), 12, 800, Ink::Danger);
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    heading->setFont(font);
    heading->setWrap(false);
    column->addWidget(heading);
    column->addSpacing(10);
    m_blocks = new QVBoxLayout;
    m_blocks->setSpacing(12);
    column->addLayout(m_blocks);
    column->addSpacing(18);

    auto *box = new VerdictBox;
    m_verdictBox = box;
    box->setObjectName(QStringLiteral("verdictBox"));
    auto *verdictRow = new QHBoxLayout(box);
    verdictRow->setContentsMargins(14, 14, 14, 14);
    verdictRow->setSpacing(12);
    m_verdictIcon = new cards::Glyph(QStringLiteral("warning"), 20, Ink::Warning);
    verdictRow->addWidget(m_verdictIcon, 0, Qt::AlignTop);
    m_verdict = new cards::Text(QString(), 13.5, 400, Ink::OnSurface);
    m_verdict->setLineHeight(1.45);
    m_verdict->setObjectName(QStringLiteral("verdictText"));
    verdictRow->addWidget(m_verdict, 1);
    column->addWidget(box);
    column->addSpacing(16);

    auto *buttons = new QWidget;
    auto *flow = new cards::FlowLayout(buttons, 12, 10);
    // The callbacks hold a guarded pointer, so a click handled after the card is gone does nothing
    // instead of touching freed memory.
    QPointer<ShieldAlertCard> self(this);
    m_scan = new ActionButton(QStringLiteral("Scan my Mac"), QStringLiteral("radar"),
                              ActionButton::Style::Filled, [self] {
                                  // onScan may be an empty function, and calling an empty
                                  // std::function throws, hence the second test.
                                  if (self && self->m_onScan)
                                      self->m_onScan();
                              });
    m_scan->setObjectName(QStringLiteral("scanButton"));
    // The label stays empty here because it carries the number of files; syncButtons() writes it
    // and decides whether the button shows at all.
    m_restore = new ActionButton(QString(), QStringLiteral("restore"), ActionButton::Style::Tonal, [self] {
        if (self)
            runInBackground(self->restore(), QStringLiteral("ransomware alert"));
    });
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    m_dismiss = new ActionButton(QStringLiteral("Nothing is wrong, clear it"), QStringLiteral("check"),
                                 ActionButton::Style::Outlined, [self] {
                                     if (self)
                                         runInBackground(self->dismiss(), QStringLiteral("ransomware alert"));
                                 });
    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    flow->addWidget(m_scan);
    flow->addWidget(m_restore);
    flow->addWidget(m_dismiss);
    column->addWidget(buttons);

    m_panel = new GlassPanel(content, QMargins(26, 22, 26, 20));
    m_panel->setLift(false);
    m_panel->hide();
    outer->addWidget(m_panel);

    if (controller)
        connect(controller, &StatusController::changed, this, &ShieldAlertCard::follow);
    // Has to come after the whole frame is built, since setAlerts() uses m_panel, m_blocks and the
    // verdict widgets. It also picks up alerts that were there before the signal was connected.
    // The two sync calls after it give the widgets their first state even when follow() returns
    // early for want of a controller.
    follow();
    syncVerdict();
    syncButtons();
}

ShieldAlertCard::~ShieldAlertCard() = default;

void ShieldAlertCard::follow()
{
    if (!m_controller)
        return;
    const std::optional<EngineStatus> &status = m_controller->status();
    // A status that hasn't arrived is treated like one without alerts: the card gets an empty
    // list.
    setAlerts(status ? status->shieldAlerts() : QList<QJsonObject>());
}

// Takes the full current list, not an addition to it. It runs on every status change, so the
// blocks are rebuilt only when the list really differs; otherwise the widgets would be thrown away
// and made again on each refresh.
void ShieldAlertCard::setAlerts(const QList<QJsonObject> &alerts)
{
    const bool same = alerts == m_alerts;
    m_alerts = alerts;
    if (!same)
        rebuildAlerts();
    m_panel->setVisible(present());
    // Counting asks the engine, so it is tied to the number of alerts and not to every status.
    // Going from 1 alert to 2 counts again; a second status with the same 2 doesn't. An empty list
    // never starts a count.
    if (!m_alerts.isEmpty() && m_alerts.size() != m_countedFor) {
        m_countedFor = m_alerts.size();
        reload();
    }
    syncVerdict();
}

void ShieldAlertCard::reload()
{
    runInBackground(count(), QStringLiteral("ransomware alert"));
}

// Asks the engine how many files can be restored and publishes the answer through m_restorable and
// counted(). Until the first answer m_restorable is empty, which verdict() shows as "Checking your
// files…". Without a client it returns and leaves the count as it was.
QCoro::Task<> ShieldAlertCard::count()
{
    if (!m_client)
        co_return;
    QPointer<ShieldAlertCard> self(this);
    // Tickets keep a slow old answer from replacing a newer one. If counts 1 and 2 are both under
    // way and 2 answers first, m_applied becomes 2 and the answer of 1 is dropped, because 1 < 2.
    const quint64 ticket = ++m_issued;
    qint64 restorable = 0;
    try {
        const QJsonObject answer = co_await m_client->rollbackStatus();
        restorable = fields::wholeNumber(answer.value(QStringLiteral("restorable"))).value_or(0);
    } catch (const EngineException &) {
        restorable = 0; // counts as nothing to restore
    }
    // The card can be destroyed during the wait, so self has to be tested before any member is
    // read, m_applied included.
    if (!self || ticket < m_applied)
        co_return;
    m_applied = ticket;
    m_restorable = restorable;
    syncVerdict();
    syncButtons();
    emit counted();
}

// Remembers the open state by alert key rather than in the widgets, because rebuildAlerts()
// replaces the widgets. That way an opened alert stays open when a new one arrives. Asking for the
// state it already has does nothing.
void ShieldAlertCard::setOpen(const QString &key, bool open)
{
    if (open == m_open.contains(key))
        return;
    if (open)
        m_open.insert(key);
    else
        m_open.remove(key);
    rebuildAlerts();
}

// ---- What the card says ----

QString ShieldAlertCard::keyOf(const QJsonObject &alert)
{
    // The time stands in as the key when an alert has no id. Alerts sharing a key also share their
    // open state.
    const QJsonValue id = alert.value(QStringLiteral("id"));
    return id.isUndefined() ? textIn(alert, "at") : json::textOf(id);
}

// Tells the two kinds of alert apart by the opening words of the engine's reason. The title and
// the explanation both depend on this exact prefix, so a change of that wording would turn decoy
// alerts into the "renamed at once" kind.
bool ShieldAlertCard::decoy(const QJsonObject &alert)
{
    return textIn(alert, "reason").startsWith(QLatin1String("protected decoy file"));
}

QString ShieldAlertCard::folderOf(const QString &path)
{
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (parts.size() < 2 || parts.at(parts.size() - 2).isEmpty())
        return QStringLiteral("a folder");
    return parts.at(parts.size() - 2);
}

// A time that can't be read is left out and the sentence ends without it.
QString ShieldAlertCard::titleOf(const QJsonObject &alert)
{
    const QString folder = folderOf(textIn(alert, "path"));
    const std::optional<QDateTime> at = cards::engineTime(textIn(alert, "at"));
    const QString time = at ? QStringLiteral(" at ") + clock(*at) : QString();
    if (decoy(alert)) {
        // The last word of the reason is taken as the verb: a reason ending in "deleted" gives
        // "was deleted". split() returns at least one part, so last() is valid.
        const QStringList words = textIn(alert, "reason").split(QLatin1Char(' '));
        return QStringLiteral("A decoy file in ") + folder + QStringLiteral(" was ") + words.last() + time;
    }
    return QStringLiteral("Many files in ") + folder + QStringLiteral(" were renamed at once") + time;
}

QString ShieldAlertCard::explanationOf(const QJsonObject &alert)
{
    if (decoy(alert))
        return QStringLiteral(
            "Vantel keeps a hidden decoy file in each protected folder. People and normal apps "
            "never open it, but ransomware encrypts every file it finds, so a change to it is an "
            "early warning.");
    return QStringLiteral(
               "Ransomware renames the files it encrypts, for example report.docx to report.docx.locked. (") +
           textIn(alert, "reason") + QStringLiteral(")");
}

// A stopped program takes precedence over the suspects, and then they aren't listed here at all.
// Otherwise each name appears once, in the order of its first appearance: suspects A, B, A give
// "A, B".
QString ShieldAlertCard::programLineOf(const QJsonObject &alert)
{
    const QString stopped = stoppedName(alert);
    if (!stopped.isEmpty())
        return QStringLiteral("Vantel stopped ") + stopped + QStringLiteral(".");
    QStringList names;
    for (const QJsonObject &suspect : suspectsOf(alert)) {
        const QString name = textIn(suspect, "name");
        if (!names.contains(name))
            names << name;
    }
    if (!names.isEmpty())
        return QStringLiteral("Busiest programs at the time: ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(". That alone doesn't make them the cause.");
    return QStringLiteral("No program was writing files at the time.");
}

// Uses the same test as programLineOf(), so the danger colour goes exactly with the "Vantel
// stopped" sentence.
cards::Ink ShieldAlertCard::programInkOf(const QJsonObject &alert)
{
    return stoppedName(alert).isEmpty() ? Ink::Muted : Ink::Danger;
}

// Day, month and year are written without leading zeros. Text that isn't a readable time is shown
// unchanged, so the details still show what the engine sent.
QString ShieldAlertCard::stamp(const QString &text)
{
    const std::optional<QDateTime> at = cards::engineTime(text);
    if (!at)
        return text;
    const QDate d = at->date();
    return QString::number(d.day()) + QLatin1Char('/') + QString::number(d.month()) + QLatin1Char('/') +
           QString::number(d.year()) + QStringLiteral(" at ") + clock(*at);
}

// The rate is converted with 1024 twice and kept to one decimal: 5242880 bytes per second gives
// "5.0 MB/s". A missing or non-numeric rate shows as 0.0.
QString ShieldAlertCard::programRow(const QJsonObject &suspect)
{
    const QJsonValue rate = suspect.value(QStringLiteral("bytes_per_sec"));
    const double perSecond = rate.isDouble() ? rate.toDouble() : 0;
    return textIn(suspect, "name") + QStringLiteral(" (process ") + textIn(suspect, "pid") +
           QStringLiteral("), writing ") + QString::number(perSecond / 1024 / 1024, 'f', 1) +
           QStringLiteral(" MB/s");
}

QString ShieldAlertCard::filesWord(qint64 n)
{
    return n == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

// Looks through every alert, not just the newest, because the card has a single verdict for all of
// them. One suspect in an older alert is enough.
bool ShieldAlertCard::anySuspect() const
{
    for (const QJsonObject &alert : m_alerts)
        if (!suspectsOf(alert).isEmpty())
            return true;
    return false;
}

// Needs a count that has arrived and is exactly 0. While m_restorable is empty this is false, so
// the card starts in the warning colour and doesn't give the all-clear early.
bool ShieldAlertCard::harmless() const
{
    return !anySuspect() && m_restorable && *m_restorable == 0;
}

// The order of the tests matters. The first return guards the dereferences of m_restorable below
// it, and harmless() must come before the "< 1" test, which would otherwise catch the same zero
// count and claim that a program was writing. With a count of 3 the text starts "3 of your files
// changed".
QString ShieldAlertCard::verdict() const
{
    if (!m_restorable)
        return QStringLiteral("Checking your files…");
    if (harmless())
        return QStringLiteral(
            "No program was writing files at the time and none of your files were damaged, so "
            "this was most likely harmless: a sync app such as OneDrive, or another antivirus, "
            "opening the decoy file. Run a scan to be sure, then clear the alert.");
    if (*m_restorable < 1)
        return QStringLiteral(
            "A program was writing a lot of files at the time. Run a scan; if your files open "
            "normally, clear the alert.");
    return QString::number(*m_restorable) +
           QStringLiteral(" of your files changed after the alert. If they no longer open, restore them from "
                          "Vantel's safe copies. Then run a scan.");
}

cards::Ink ShieldAlertCard::verdictInk() const
{
    return harmless() ? Ink::Success : Ink::Warning;
}

// ---- Building ----

void ShieldAlertCard::rebuildAlerts()
{
    // Cleared first, because these pointers belong to blocks that are about to be deleted and
    // syncButtons() would go on using them.
    m_stopButtons.clear();
    while (QLayoutItem *item = m_blocks->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The deletion is deferred because a rebuild can start from a click on a Details
            // button inside one of these blocks, and deleting it at once would destroy the button
            // while its handler runs. Hiding keeps the old block from showing until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget in it, so the item is deleted
        // separately.
        delete item;
    }
    // The latest alert leads.
    for (qsizetype i = m_alerts.size() - 1; i >= 0; --i)
        m_blocks->addWidget(makeAlert(m_alerts.at(i)));
    // The new stop buttons know nothing of an action under way; this gives them their busy or
    // disabled state.
    syncButtons();
}

// Builds one alert's block from the alert and the stored open state. Nothing in it is updated
// later except the stop buttons, so any other change to an alert needs a rebuild.
QWidget *ShieldAlertCard::makeAlert(const QJsonObject &alert)
{
    const QString key = keyOf(alert);
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("alertBlock"));
    auto *h = new QHBoxLayout(block);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new cards::Glyph(QStringLiteral("shield"), 22, Ink::Danger), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *title = new cards::Text(titleOf(alert), 15, 700);
    title->setObjectName(QStringLiteral("alertTitle"));
    column->addWidget(title);
    column->addSpacing(2);
    auto *explanation = new cards::Text(explanationOf(alert), 13, 400, Ink::Muted);
    explanation->setLineHeight(1.45);
    explanation->setObjectName(QStringLiteral("alertExplanation"));
    column->addWidget(explanation);
    column->addSpacing(4);
    auto *program = new cards::Text(programLineOf(alert), 13, 600, programInkOf(alert));
    program->setObjectName(QStringLiteral("alertProgram"));
    column->addWidget(program);
    const bool open = m_open.contains(key);
    if (open) {
        column->addSpacing(8);
        column->addWidget(makeDetails(alert));
    }
    column->addSpacing(4);
    QPointer<ShieldAlertCard> self(this);
    auto *toggle = new ActionButton(open ? QStringLiteral("Hide details") : QStringLiteral("Details"),
                                    open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                    ActionButton::Style::Text, [self, key, open] {
                                        // The handler keeps the open state from when the button
                                        // was made and asks for the opposite. setOpen() then
                                        // rebuilds the blocks, which brings a new button with the
                                        // reversed label and handler.
                                        if (self)
                                            self->setOpen(key, !open);
                                    });
    toggle->setCompact(true);
    toggle->setObjectName(QStringLiteral("detailsButton"));
    column->addWidget(toggle, 0, Qt::AlignLeft);
    h->addLayout(column, 1);
    return block;
}

// Builds the rows for the file, the reason, the time and one "Program" row per suspect. Unlike
// programLineOf() it doesn't merge equal names, since the process number, rate and path can
// differ. Each stop button is also added to m_stopButtons so that syncButtons() can reach it.
QWidget *ShieldAlertCard::makeDetails(const QJsonObject &alert)
{
    auto *details = new QWidget;
    details->setObjectName(QStringLiteral("alertDetails"));
    auto *rows = new QVBoxLayout(details);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const auto addRow = [rows](const QString &label, QWidget *value) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(detailLabel(label), 0, Qt::AlignTop);
        row->addWidget(value, 1);
        rows->addLayout(row);
    };
    const QString path = textIn(alert, "path");
    auto *file = new cards::SelectableText(path, 12.5, Ink::OnSurface);
    file->setObjectName(QStringLiteral("detailFile"));
    addRow(QStringLiteral("File"), file);
    auto *reason = new cards::Text(textIn(alert, "reason"), 12.5);
    reason->setObjectName(QStringLiteral("detailReason"));
    addRow(QStringLiteral("What changed"), reason);
    auto *when = new cards::Text(stamp(textIn(alert, "at")), 12.5);
    when->setObjectName(QStringLiteral("detailWhen"));
    addRow(QStringLiteral("When"), when);

    QPointer<ShieldAlertCard> self(this);
    for (const QJsonObject &suspect : suspectsOf(alert)) {
        auto *value = new QWidget;
        auto *v = new QVBoxLayout(value);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto *line = new cards::Text(programRow(suspect), 12.5, 600);
        line->setObjectName(QStringLiteral("detailProgram"));
        v->addWidget(line);
        const QString exe = textIn(suspect, "exe");
        if (!exe.isEmpty()) {
            auto *exeText = new cards::SelectableText(exe, 12, Ink::Muted);
            exeText->setObjectName(QStringLiteral("detailExe"));
            v->addWidget(exeText);
        }
        const QString name = textIn(suspect, "name");
        auto *stopButton =
            new ActionButton(QStringLiteral("Stop ") + name, QStringLiteral("stop_circle"),
                             ActionButton::Style::Text, [self, name] {
                                 if (self)
                                     runInBackground(self->stop(name), QStringLiteral("ransomware alert"));
                             });
        stopButton->setCompact(true);
        stopButton->setIconSize(16);
        stopButton->setInk(Ink::Danger);
        stopButton->setObjectName(QStringLiteral("stopButton"));
        // Must be the same text as the marker in stopQuestion(), as syncButtons() compares it with
        // m_busy. The marker holds the name only, so while "stop:foo" runs, every button for foo
        // shows "Stopping…".
        stopButton->setProperty("marker", QStringLiteral("stop:") + name);
        v->addSpacing(2);
        v->addWidget(stopButton, 0, Qt::AlignLeft);
        m_stopButtons << stopButton;
        addRow(QStringLiteral("Program"), value);
    }
    if (!path.isEmpty()) {
        rows->addSpacing(4);
        auto *reveal = new ActionButton(
            QStringLiteral("Show the decoy file in its folder"), QStringLiteral("folder_open"),
            ActionButton::Style::Text, [path] {
                // The path is passed as an argument and not captured: a coroutine copies its
                // by-value parameters into its own frame, while captures would vanish with the
                // temporary lambda at the end of this statement.
                runInBackground([](QString p) -> QCoro::Task<> { co_await revealFile(p); }(path),
                                QStringLiteral("ransomware alert"));
            });
        reveal->setCompact(true);
        reveal->setIconSize(16);
        reveal->setObjectName(QStringLiteral("revealButton"));
        rows->addWidget(reveal, 0, Qt::AlignLeft);
    }
    return details;
}

// Has to run after each change of the alerts or of m_restorable, as both feed harmless() and
// verdict().
void ShieldAlertCard::syncVerdict()
{
    const Ink ink = verdictInk();
    // The cast holds because the constructor puts a VerdictBox in m_verdictBox; another widget
    // there would make it undefined behaviour.
    static_cast<VerdictBox *>(m_verdictBox)->setInk(ink);
    m_verdictIcon->setInk(ink);
    m_verdictIcon->setIcon(harmless() ? QStringLiteral("info") : QStringLiteral("warning"));
    m_verdict->setTextAndTip(verdict());
}

// Brings all buttons in line with m_busy and m_restorable. It runs after a count, after a rebuild
// and whenever the runner changes. Restore shows only from 1 file up, so it is hidden while the
// count is still unknown.
void ShieldAlertCard::syncButtons()
{
    const bool busy = m_busy.has_value();
    const qint64 n = m_restorable.value_or(0);
    m_restore->setVisible(n >= 1);
    m_restore->setLabel(QStringLiteral("Restore ") + QString::number(n) + QLatin1Char(' ') + filesWord(n));
    m_scan->setEnabled(!busy);
    // The button whose marker is running stays enabled and shows its progress label; the others
    // are disabled until it ends. When nothing runs, all are enabled and none is busy.
    const auto mark = [this, busy](ActionButton *button, const QString &marker, const QString &label) {
        const bool mine = m_busy && *m_busy == marker;
        button->setEnabled(!busy || mine);
        button->setBusy(mine, label);
    };
    mark(m_restore, QStringLiteral("restore"), QStringLiteral("Restoring…"));
    mark(m_dismiss, QStringLiteral("dismiss"), QStringLiteral("Clearing…"));
    for (ActionButton *button : std::as_const(m_stopButtons))
        mark(button, button->property("marker").toString(), QStringLiteral("Stopping…"));
}

// ---- Actions ----

QCoro::Task<> ShieldAlertCard::act(QString marker, std::function<QCoro::Task<>()> action, QString message)
{
    QPointer<StatusController> controller = m_controller;
    cards::ActionOptions options;
    options.key = marker;
    options.doneText = message;
    // The card shows what the status reports: its reload is the status refresh, after a success only.
    options.busyThroughReload = true;
    options.reloadAfterFailure = false;
    // Captures the guarded controller rather than the card, so the refresh doesn't depend on the
    // card still being there.
    options.reload = [controller]() -> QCoro::Task<> {
        if (controller)
            co_await controller->refresh();
    };
    QCoro::Task<bool> task = m_runner->run(std::move(action), std::move(options));
    // Nothing after this wait touches a member, because the card may have been destroyed
    // meanwhile.
    co_await std::move(task);
}

namespace {

// The jobs of the confirmed actions, made outside the coroutines that run them.
using Job = std::function<QCoro::Task<>()>;
using cards::needClient;

// The coroutine reads client and name from the lambda's captures, which live in the Job and not in
// the coroutine frame. Whoever runs a Job must therefore keep it alive until its task has
// finished; the same goes for the two jobs below.
Job closeJob(QPointer<EngineClient> client, QString name)
{
    return [client, name]() -> QCoro::Task<> {
        co_await needClient(client);
        co_await client->closeApp(name);
    };
}

Job dismissJob(QPointer<EngineClient> client)
{
    // No alert is named in the call: clearing is one action for the whole card, not for a single
    // block.
    return [client]() -> QCoro::Task<> {
        co_await needClient(client);
        co_await client->dismissAlerts();
    };
}

// A restore that restored nothing is a failure; done is set once files came back.
Job restoreJob(QPointer<EngineClient> client, std::shared_ptr<bool> done)
{
    return [client, done]() -> QCoro::Task<> {
        co_await needClient(client);
        const QJsonObject answer = co_await client->restoreFiles();
        // A missing or unreadable "restored" counts as 0 and fails too. The throw comes before
        // done is set, so restore() sees false and doesn't count again.
        if (fields::wholeNumber(answer.value(QStringLiteral("restored"))).value_or(0) == 0)
            throw EngineException(QStringLiteral("No damaged files needed restoring."));
        *done = true;
    };
}

// Everything that sets one action apart: title, text and action go to the confirm dialog, marker
// and success to act(). The markers "restore" and "dismiss" and the "stop:" prefix are repeated in
// syncButtons() and makeDetails() and must stay equal there.
struct Question
{
    QString title;
    QString text;
    QString action;
    QString marker;
    QString success;
};

Question stopQuestion(const QString &name)
{
    return {
        QStringLiteral("Stop ") + name + QStringLiteral("?"),
        QStringLiteral("Every window of it closes, and anything unsaved in it is lost. Do this if you don't "
                       "recognise it or your files are being damaged."),
        QStringLiteral("Stop it"), QStringLiteral("stop:") + name, name + QStringLiteral(" was stopped.")};
}

Question dismissQuestion()
{
    return {QStringLiteral("Nothing is wrong?"),
            QStringLiteral(
                "Choose this if your files open normally and you recognise what was running. Vantel clears "
                "the alert and keeps watching."),
            QStringLiteral("Yes, clear the alert"), QStringLiteral("dismiss"),
            QStringLiteral("Alert cleared. The shield keeps watching.")};
}

Question restoreQuestion(qint64 n)
{
    return {QStringLiteral("Restore ") + QString::number(n) + QLatin1Char(' ') +
                ShieldAlertCard::filesWord(n) + QStringLiteral("?"),
            QStringLiteral(
                "Each file goes back to its last safe copy from before the alert. The current version is "
                "kept beside it as a .encrypted file, so nothing is lost."),
            QStringLiteral("Restore"), QStringLiteral("restore"), QStringLiteral("Your files are back.")};
}

} // namespace

// The name is taken by value because it has to outlive the wait for the dialog, by which time the
// button that passed it may have been rebuilt away.
QCoro::Task<> ShieldAlertCard::stop(QString name)
{
    if (m_busy)
        co_return;
    QPointer<ShieldAlertCard> self(this);
    const Question q = stopQuestion(name);
    const bool yes = co_await cards::ConfirmDialog::ask(this, q.title, q.text, q.action);
    // The card can go away while the dialog is open, so self is tested before m_client is read or
    // act() is called.
    if (!yes || !self)
        co_return;
    Job job = closeJob(m_client, name);
    co_await act(q.marker, std::move(job), q.success);
}

QCoro::Task<> ShieldAlertCard::dismiss()
{
    if (m_busy)
        co_return;
    QPointer<ShieldAlertCard> self(this);
    const Question q = dismissQuestion();
    const bool yes = co_await cards::ConfirmDialog::ask(this, q.title, q.text, q.action);
    if (!yes || !self)
        co_return;
    Job job = dismissJob(m_client);
    co_await act(q.marker, std::move(job), q.success);
}

QCoro::Task<> ShieldAlertCard::restore()
{
    // Nothing to restore, or no count yet, ends here without a dialog. This also makes the
    // dereference of m_restorable below valid.
    if (m_busy || m_restorable.value_or(0) < 1)
        co_return;
    QPointer<ShieldAlertCard> self(this);
    const Question q = restoreQuestion(*m_restorable);
    const bool yes = co_await cards::ConfirmDialog::ask(this, q.title, q.text, q.action);
    if (!yes || !self)
        co_return;
    // Shared between the job, which sets it, and this coroutine, which reads it after act(), since
    // act() itself returns no result.
    auto restored = std::make_shared<bool>(false);
    Job job = restoreJob(m_client, restored);
    co_await act(q.marker, std::move(job), q.success);
    // What is left to restore has changed: count again so the button and the verdict say so.
    if (*restored && self)
        co_await self->count();
}

} // namespace vantel
