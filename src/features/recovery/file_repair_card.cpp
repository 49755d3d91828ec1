/*
 * Has one chosen file repaired by the engine and keeps the engine's JSON answer in m_result, from
 * which the card's texts and button visibility are derived. pick() stores that answer inside an
 * action run by m_runner, and the runner's changed signal leads to sync(), which rereads the
 * answer and the busy state and updates the widgets. showCopy() takes the saved path from the same
 * answer. Choosing, repairing and showing are coroutines, so the card may be destroyed while one
 * of them is suspended.
 */
#include "features/recovery/file_repair_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "core/platform/local_paths.h"
#include "features/recovery/drive_tool.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/file_chooser.h"
#include "kit/widgets/glass_panel.h"

#include <QEvent>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("healing");
    o.title = QStringLiteral("Repair a damaged file");
    o.description = QStringLiteral(
        "A document that won't open or a photo that shows half grey, often after a copy was cut short or a drive "
        "was pulled out too soon. Vantel saves what it can into a new copy and never changes the original.");
    o.body = body;
    o.actions = std::move(actions);
    return o;
}

} // namespace

// Extensions are given without a dot. sync() words the supported formats separately, so a change
// here does not reach the status line.
cards::ChooseOptions FileRepairCard::chooserOptions()
{
    cards::ChooseOptions o;
    o.confirmLabel = QStringLiteral("Repair");
    o.filterLabel = QStringLiteral("Documents, zips and pictures");
    o.extensions = {QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("docm"),
                    QStringLiteral("xlsm"), QStringLiteral("pptm"), QStringLiteral("odt"),  QStringLiteral("ods"),
                    QStringLiteral("odp"),  QStringLiteral("epub"), QStringLiteral("zip"),  QStringLiteral("jpg"),
                    QStringLiteral("jpeg"), QStringLiteral("png")};
    return o;
}

// Builds the widgets before the card exists, because the base class constructor already needs them
// in its options. The body is the panel wrapped round the note.
FileRepairCard::Parts FileRepairCard::makeParts()
{
    Parts parts;
    parts.note = new cards::Text(QString(), 13, 400, Ink::OnSurface);
    parts.note->setObjectName(QStringLiteral("fileRepairNote"));
    auto *panel = new GlassPanel(parts.note, QMargins(14, 12, 14, 12));
    parts.body = panel;
    parts.choose = new ActionButton(QStringLiteral("Choose a file"), QStringLiteral("file_open"),
                                    ActionButton::Style::Tonal);
    parts.choose->setObjectName(QStringLiteral("fileRepairChoose"));
    parts.reveal = new ActionButton(QStringLiteral("Show repaired copy"), QStringLiteral("folder_open"),
                                    ActionButton::Style::Text);
    parts.reveal->setObjectName(QStringLiteral("fileRepairReveal"));
    return parts;
}

FileRepairCard::FileRepairCard(EngineClient *client, host::FileSelection *files, QWidget *parent)
    : FileRepairCard(client, files, makeParts(), parent)
{
}

FileRepairCard::FileRepairCard(EngineClient *client, host::FileSelection *files, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body, {parts.choose, parts.reveal}), parent), m_client(client), m_files(files),
      m_runner(new cards::ActionRunner(this)), m_body(parts.body), m_note(parts.note), m_choose(parts.choose),
      m_reveal(parts.reveal)
{
    setObjectName(QStringLiteral("fileRepairCard"));
    m_choose->setOnPressed([this] { runInBackground(recovery::pressed(pick()), QStringLiteral("file repair")); });
    m_reveal->setOnPressed([this] { runInBackground(recovery::pressed(showCopy()), QStringLiteral("file repair")); });
    connect(m_runner, &cards::ActionRunner::changed, this, &FileRepairCard::sync);
    // Sets the starting state: with no answer yet, the body and the reveal button are hidden.
    sync();
}

bool FileRepairCard::busy() const
{
    return m_runner->busy();
}

QString FileRepairCard::output() const
{
    return m_result ? drives::text(*m_result, QStringLiteral("output")) : QString();
}

QCoro::Task<bool> FileRepairCard::pick()
{
    if (m_runner->busy())
        co_return false;
    // Turns null when the card is destroyed, so it has to be tested after a co_await before any
    // member is touched.
    QPointer<FileRepairCard> self(this);
    QCoro::Task<QStringList> choosing = cards::choosePaths(m_files, this, cards::ChooseKind::File, chooserOptions());
    const QStringList paths = co_await std::move(choosing);
    // The busy state is tested again because another run may have begun while the chooser was
    // open. The self test must come before self->m_runner.
    if (paths.isEmpty() || !self || self->m_runner->busy())
        co_return false;
    const std::optional<QString> path = paths.first();
    QPointer<EngineClient> client = m_client;
    const QString file = *path;
    // Captures guarded pointers and a copy of the path instead of this, since the card can go away
    // during the repair.
    cards::ActionRunner::Action action =
        [self, client, file]() -> QCoro::Task<> {
            try {
                co_await cards::needClient(client);
                const QJsonObject answer = co_await client->repairFile(file);
                if (self)
                    self->m_result = answer;
            } catch (const EngineException &) {
                // A failure also drops the answer of an earlier repair. If a.docx was repaired and
                // b.zip then fails, output() is empty and the card no longer offers the copy of
                // a.docx.
                if (self)
                    self->m_result.reset();
                throw; // the runner shows the message
            }
        };
    // Named, so that no temporary lives across the suspension.
    QCoro::Task<bool> running = m_runner->run(std::move(action), cards::ActionOptions{});
    co_return co_await std::move(running);
}

QCoro::Task<bool> FileRepairCard::showCopy()
{
    const QString path = output();
    // Made before the wait, so that only locals are used after it and the card's members are not
    // needed.
    const cards::ToastTarget toasts(this);
    // Only an absolute path of a file that is there now goes to the file manager.
    const bool shown = co_await revealExistingFile(path);
    if (!shown)
        toasts.error(QStringLiteral("The repaired copy can't be shown. It may have been moved or deleted."));
    co_return shown;
}

void FileRepairCard::sync()
{
    const QString out = output();
    if (out.isEmpty()) {
        recovery::setStatus(this, QStringLiteral("Works with Word, Excel, PowerPoint, OpenDocument, zip, JPEG and PNG files"),
                            Ink::Muted);
        m_savedDot = false;
    } else {
        // The later of the two separators wins, and -1 for neither makes mid(0) return the whole
        // text. For "/tmp/out/a.docx" cut is 8, so the name starts at 9: "a.docx".
        const qsizetype cut = std::max(out.lastIndexOf(QLatin1Char('/')), out.lastIndexOf(QLatin1Char('\\')));
        recovery::setStatus(this, QStringLiteral("Saved ") + out.mid(cut + 1), Ink::Success);
        m_savedDot = true;
    }
    const bool busy = m_runner->busy();
    m_choose->setBusy(busy);
    m_choose->setEnabled(!busy);
    m_reveal->setVisible(!out.isEmpty());
    // Depends on the answer, not on a saved path, so a repair that produced no copy can still show
    // its note.
    m_body->setVisible(m_result.has_value());
    m_note->setTextAndTip(m_result ? drives::text(*m_result, QStringLiteral("note")) : QString());
}

void FileRepairCard::changeEvent(QEvent *event)
{
    FeatureCard::changeEvent(event);
    // The dot holds a colour worked out from the palette, so it is worked out again here;
    // m_savedDot remembers which ink sync() chose last.
    if (event->type() == QEvent::PaletteChange)
        setDotColor(cards::inkColor(this, m_savedDot ? Ink::Success : Ink::Muted));
}

} // namespace vantel
