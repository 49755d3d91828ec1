/*
 * Keeps a list of paths picked in file choosers and sends it to the engine to be shredded once the
 * user has confirmed. Everything meets in sync(), which redraws the rows, the status and the
 * buttons from m_paths, m_summary and the runner's busy state, so a change to any of these has to
 * be followed by a call to it. The engine's answer decides which paths stay listed. The coroutines
 * guard the card with a QPointer, since it can be destroyed while a chooser, the question or the
 * engine call is pending.
 */
#include "features/privacy/shredder_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "features/privacy/privacy_text.h"
#include "features/privacy/privacy_widgets.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/file_chooser.h"
#include "kit/theme/shield_colors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// Builds what the base class needs before the card's own members exist. The status sentence is
// also the fallback in sync(), so the two have to change together.
FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("delete_forever");
    o.title = QStringLiteral("File shredder");
    o.description = QStringLiteral("Deleted files can usually be recovered. Shredding overwrites them first, so nobody "
                                   "can bring them back: for old tax papers, ID scans and anything private before you "
                                   "sell or give away a Mac.");
    o.body = body;
    o.actions = std::move(actions);
    o.status = QStringLiteral("macOS's own folders and Vantel's data are always protected");
    return o;
}

// One listed path on the glass role, with its close button.
class PathRow : public QWidget
{
public:
    // The layout reparents `remove` to this row, which is what lets removeButtons() find it with
    // findChild and makes it go when the row goes.
    PathRow(const QString &path, ActionButton *remove)
    {
        setObjectName(QStringLiteral("shredPath"));
        setAccessibleName(path);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 4, 6);
        row->setSpacing(10);
        row->addWidget(new cards::Glyph(QStringLiteral("insert_drive_file"), 18, Ink::Muted));
        auto *text = new Text(QString(), 13);
        text->setOneLine();
        text->setTextAndTip(path);
        row->addWidget(text, 1);
        row->addWidget(remove);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        // The colour is looked up at paint time, so nothing has to be refreshed here when the
        // palette changes, only repainted.
        p.fillPath(shape, ShieldColors::of(this).glass);
    }
};

} // namespace

// Creates the widgets ahead of the card, because the FeatureCard base takes the body and the
// buttons in its constructor, before any member of ShredderCard is initialised.
ShredderCard::Parts ShredderCard::makeParts()
{
    Parts parts{};
    parts.body = new QWidget;
    parts.rows = new QVBoxLayout(parts.body);
    parts.rows->setContentsMargins(0, 0, 0, 0);
    parts.rows->setSpacing(6);
    parts.addFiles = new ActionButton(QStringLiteral("Add files"), QStringLiteral("note_add"), ActionButton::Style::Outlined);
    parts.addFolder =
        new ActionButton(QStringLiteral("Add a folder"), QStringLiteral("create_new_folder"), ActionButton::Style::Outlined);
    // The label is left empty here; sync() writes it with the number of listed paths.
    parts.shred = new ActionButton(QString(), QStringLiteral("delete_forever"), ActionButton::Style::Filled);
    return parts;
}

ShredderCard::ShredderCard(EngineClient *client, QWidget *parent) : ShredderCard(client, makeParts(), parent) {}

ShredderCard::ShredderCard(EngineClient *client, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body, {parts.addFiles, parts.addFolder, parts.shred}), parent), m_client(client),
      m_runner(new cards::ActionRunner(this)), m_body(parts.body), m_rows(parts.rows), m_addFiles(parts.addFiles),
      m_addFolder(parts.addFolder), m_shred(parts.shred)
{
    setObjectName(QStringLiteral("shredderCard"));
    m_addFiles->setObjectName(QStringLiteral("addFiles"));
    m_addFolder->setObjectName(QStringLiteral("addFolder"));
    m_shred->setObjectName(QStringLiteral("shred"));
    m_shred->setInk(Ink::Danger);
    m_addFiles->setOnPressed([this] { runInBackground(addFiles(), QStringLiteral("shredder")); });
    m_addFolder->setOnPressed([this] { runInBackground(addFolder(), QStringLiteral("shredder")); });
    m_shred->setOnPressed([this] { runInBackground(shred(), QStringLiteral("shredder")); });
    // The runner's busy state feeds the enabled and visible states of the buttons, so each change
    // it reports leads to a redraw.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] { sync(); });
    sync();
}

bool ShredderCard::busy() const
{
    return m_runner->busy();
}

// Collects the close buttons in row order, which is the order of m_paths. The lookup goes by the
// object name given in sync(); if the two names differ, the list holds null pointers.
QList<ActionButton *> ShredderCard::removeButtons() const
{
    QList<ActionButton *> out;
    for (QWidget *row : m_rowWidgets)
        out << row->findChild<ActionButton *>(QStringLiteral("removePath"));
    return out;
}

// Appends the paths that are not listed yet, keeping their order. With /a listed, adding /a, /b
// and /b gives /a, /b. The comparison is on the exact string, so two spellings of one location
// count as two entries. An empty list changes nothing but still redraws.
void ShredderCard::add(const QStringList &paths)
{
    for (const QString &path : paths)
        if (!m_paths.contains(path))
            m_paths << path;
    sync();
}

QCoro::Task<> ShredderCard::addFiles()
{
    QPointer<ShredderCard> self(this);
    cards::ChooseOptions how;
    how.confirmLabel = QStringLiteral("Add to shredder");
    const QStringList chosen = co_await cards::choosePaths(this, cards::ChooseKind::Files, how);
    if (self)
        add(chosen);
}

QCoro::Task<> ShredderCard::addFolder()
{
    QPointer<ShredderCard> self(this);
    cards::ChooseOptions how;
    how.confirmLabel = QStringLiteral("Add to shredder");
    const QStringList chosen = co_await cards::choosePaths(this, cards::ChooseKind::Folder, how);
    // first() needs a non-empty list, hence the check before it. One folder is taken per call.
    if (self && !chosen.isEmpty())
        add({chosen.first()});
}

// Ignored while a run is going, so the list shown stays in step with the one sent. `path` can
// refer to the string held by the pressed button's closure, and sync() discards that row, so it
// must not be read after that call.
void ShredderCard::removePath(const QString &path)
{
    if (m_runner->busy())
        return;
    m_paths.removeAll(path);
    sync();
}

// Asks first, then hands the work to the runner. An empty list or a running action ends it before
// the question appears.
QCoro::Task<> ShredderCard::shred()
{
    if (m_paths.isEmpty() || m_runner->busy())
        co_return;
    QPointer<ShredderCard> self(this);
    const bool yes = co_await cards::ConfirmDialog::ask(
        this, privacy::shredQuestion(int(m_paths.size())),
        QStringLiteral("They are gone for good. Not even the Trash or recovery tools can bring them back."),
        QStringLiteral("Shred"), true);
    // The question can stay open for long: the card may be gone or no longer on show by the time
    // it is answered, and then nothing is shredded.
    if (!self || !yes || !isVisible())
        co_return;
    // The run works on its own copy of the list, which is later compared with what the engine left
    // alone.
    const QStringList sending = m_paths;
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions how;
    how.button = m_shred;
    how.busyLabel = QStringLiteral("Shredding…");
    how.doneTitle = QStringLiteral("Shredded");
    // Named before the await: g++ 12 destroys a temporary closure inside a co_await expression twice.
    cards::ActionRunner::ActionWithOutcome action = [self, client, sending]() -> QCoro::Task<cards::ActionRunner::Outcome> {
        // Has to come before `client` is dereferenced, because the QPointer turns null if the
        // client is destroyed.
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->shred(sending);
        const privacy::ShredOutcome outcome = privacy::shredOutcome(answer);
        if (self) {
            // Kept until the next answer; adding or removing paths afterwards does not reset it.
            self->m_summary = outcome.summary;
            // What the engine left alone stays listed; the rest is gone.
            QStringList kept;
            // With /a, /b and /c sent and only /b left alone, one failure makes the sum 1 and /b
            // stays listed. With both counts at 0 the list is emptied.
            if (outcome.failed + outcome.refused > 0) {
                for (const QString &path : sending)
                    if (outcome.leftAlone.contains(path))
                        kept << path;
            }
            self->m_paths = kept;
            self->sync();
        }
        cards::ActionRunner::Outcome shown;
        if (outcome.failed + outcome.refused > 0) {
            shown.errorText = outcome.summary;
            shown.title = QStringLiteral("Some items were left alone");
        } else {
            shown.doneText = outcome.summary;
            shown.title = QStringLiteral("Shredded");
        }
        co_return shown;
    };
    co_await m_runner->runWithOutcome(std::move(action), how);
}

// Rebuilds all rows instead of patching them, so it is also the place where focus has to be
// carried over.
void ShredderCard::sync()
{
    const bool busy = m_runner->busy();
    setStatus(m_summary.value_or(QStringLiteral("macOS's own folders and Vantel's data are always protected")));
    setDotColor(cards::inkColor(this, m_summary ? Ink::Success : Ink::Muted));

    // The old rows are about to be discarded, so the index of the one holding the focus is noted
    // first; -1 means the focus was elsewhere.
    int focused = -1;
    for (int i = 0; i < m_rowWidgets.size(); ++i)
        if (m_rowWidgets.at(i)->isAncestorOf(QApplication::focusWidget()))
            focused = i;
    privacy::clearLayout(m_rows);
    m_rowWidgets.clear();
    for (const QString &path : std::as_const(m_paths)) {
        // The closure takes its own copy of the path, since the list it came from can change while
        // the button exists.
        auto *remove = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text,
                                        [this, path] { removePath(path); });
        remove->setObjectName(QStringLiteral("removePath"));
        remove->setCompact(true);
        remove->setToolTip(QStringLiteral("Remove from the list"));
        remove->setAccessibleName(QStringLiteral("Remove from the list"));
        remove->setEnabled(!busy);
        auto *row = new PathRow(path, remove);
        m_rows->addWidget(row);
        m_rowWidgets << row;
    }
    m_body->setVisible(!m_paths.isEmpty());
    if (focused >= 0) {
        const QList<ActionButton *> removes = removeButtons();
        // Focus goes to the row now at the same index, or to the last one. If the third of three
        // rows is removed, index 2 is cut to 1 and the new last row gets it. With no rows left it
        // goes to the add button.
        if (!removes.isEmpty())
            removes.at(std::min(focused, int(removes.size()) - 1))->setFocus(Qt::OtherFocusReason);
        else
            m_addFiles->setFocus(Qt::OtherFocusReason);
    }

    m_addFiles->setEnabled(!busy);
    m_addFolder->setEnabled(!busy);
    // Stays visible during a run even if the list becomes empty, because the run shows its busy
    // label on this button.
    m_shred->setVisible(!m_paths.isEmpty() || busy);
    // During a run the label is left to the runner, which was given its own busy text.
    if (!busy)
        m_shred->setLabel(QStringLiteral("Shred ") + QString::number(m_paths.size()));
    emit updated();
}

} // namespace vantel
