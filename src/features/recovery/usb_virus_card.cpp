/*
 * Checks the chosen drive for the traces of a USB virus that hides files, lists what was found and
 * lets the engine undo it. check() and fix() share one runner, so one job runs at a time, and each
 * keeps its answer only if its drive is still the chosen one. A check has to come first: its
 * answer decides whether a fix is offered, and a finished fix replaces that answer. sync() derives
 * the status, the buttons and the findings from the drive and these two answers, and runs whenever
 * the runner or the drive changes.
 */
#include "features/recovery/usb_virus_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/status_controller.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/widgets/glass_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    // The status set here lasts until the constructor's first sync().
    FeatureCardOptions o;
    o.icon = QStringLiteral("folder_special");
    o.title = QStringLiteral("Files gone after a USB virus");
    o.description = QStringLiteral(
        "A common USB virus hides your files and folders and leaves shortcuts with the same names. Your files are "
        "still there. Vantel shows them again and puts the virus in quarantine. The virus can't run on a Mac, so "
        "this is a safe place to clean a stick that caught it on a Windows PC.");
    o.body = body;
    o.actions = std::move(actions);
    o.status = QStringLiteral("Not checked yet");
    return o;
}

// The outcome of a fix as one sentence, and whether some items could not be changed.
std::pair<QString, bool> fixSentence(const QJsonObject &fix)
{
    QString text = recovery::countText(fix, QStringLiteral("unhidden")) + QStringLiteral(" hidden items are back");
    // Left out when nothing was quarantined, as on a drive that had hidden files but no virus.
    if (fix.value(QStringLiteral("quarantined")).toDouble(0) >= 1)
        text += QStringLiteral(" and ") + recovery::countText(fix, QStringLiteral("quarantined")) +
                QStringLiteral(" virus files are in quarantine");
    text += QLatin1Char('.');
    // Three entries in "failed" add " 3 items couldn't be changed." and make the second value
    // true, which has fix() report the text as an error.
    const int failed = recovery::listLength(fix, QStringLiteral("failed"));
    if (failed > 0)
        text += QLatin1Char(' ') + QString::number(failed) + QStringLiteral(" items couldn't be changed.");
    return {text, failed > 0};
}

} // namespace

UsbVirusCard::Parts UsbVirusCard::makeParts()
{
    // The base class takes the body and the buttons in its constructor, before any member of this
    // card exists. They are therefore built first and carried in Parts to the second constructor,
    // which hands them to the base and then keeps the pointers.
    Parts parts;
    parts.body = new QWidget;
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    parts.lines = new QVBoxLayout(content);
    parts.lines->setContentsMargins(0, 0, 0, 0);
    parts.lines->setSpacing(8);
    auto *box = new GlassPanel(content, QMargins(14, 12, 14, 12));
    box->setObjectName(QStringLiteral("usbFindings"));
    parts.box = box;
    column->addWidget(box);
    parts.check = new ActionButton(QStringLiteral("Check drive"), QStringLiteral("search"), ActionButton::Style::Tonal);
    parts.check->setObjectName(QStringLiteral("usbCheck"));
    // Has no label yet, since the wording depends on the check; sync() sets it.
    parts.fix = new ActionButton(QString(), QStringLiteral("auto_fix_high"), ActionButton::Style::Filled);
    parts.fix->setObjectName(QStringLiteral("usbFix"));
    return parts;
}

UsbVirusCard::UsbVirusCard(EngineClient *client, QWidget *parent) : UsbVirusCard(client, makeParts(), parent) {}

UsbVirusCard::UsbVirusCard(EngineClient *client, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body, {parts.check, parts.fix}), parent), m_client(client),
      m_runner(new cards::ActionRunner(this)), m_checkButton(parts.check), m_fixButton(parts.fix),
      m_body(parts.body), m_box(parts.box), m_lines(parts.lines)
{
    setObjectName(QStringLiteral("usbVirusCard"));
    m_checkButton->setOnPressed([this] { runInBackground(recovery::pressed(check()), QStringLiteral("usb virus")); });
    m_fixButton->setOnPressed([this] { runInBackground(recovery::pressed(fix()), QStringLiteral("usb virus")); });
    // The jobs below only store their answers; this connection is what brings them to the screen.
    connect(m_runner, &cards::ActionRunner::changed, this, &UsbVirusCard::sync);
    sync();
}

bool UsbVirusCard::busy() const
{
    return m_runner->busy();
}

bool UsbVirusCard::internal() const
{
    // False also when no drive is chosen, so callers that need a drive test m_drive themselves.
    return m_drive && drives::flag(*m_drive, QStringLiteral("internal"));
}

bool UsbVirusCard::notMounted() const
{
    // A missing, null or empty "root" counts as not mounted; with no drive chosen the answer is
    // false.
    return m_drive && drives::text(*m_drive, QStringLiteral("root")).isEmpty();
}

bool UsbVirusCard::fixOffered() const
{
    // One hidden item is enough even without a virus, because the fix also shows files again.
    // Without a check answer nothing is offered, and so not right after a fix either.
    return m_check && (drives::flag(*m_check, QStringLiteral("infected")) ||
                       recovery::listLength(*m_check, QStringLiteral("hidden")) >= 1);
}

void UsbVirusCard::setDrive(const ChosenDrive &drive)
{
    const std::optional<QString> id = drive ? std::optional<QString>(driveLetter(*drive)) : std::nullopt;
    // The results are dropped when the drive differs from the one they were read from. A new map
    // of the same drive, for example with another size, keeps them. Coming back to a drive after
    // choosing another shows "Not checked yet", as its results were cleared on the way.
    if (id != m_checkedDrive) {
        m_check.reset();
        m_fix.reset();
    }
    m_drive = drive;
    sync();
}

QCoro::Task<bool> UsbVirusCard::check()
{
    // The same conditions enable the button in sync(); they are tested here as well because
    // check() can be called without it.
    if (!m_drive || internal() || notMounted() || m_runner->busy())
        co_return false;
    const QString id = driveLetter(*m_drive);
    // sync() looks at the fix before the check, so an old "Cleaned" line would otherwise hide the
    // result of the new check.
    m_fix.reset();
    // The card or the client may be gone when the engine answers, so the action holds guarded
    // pointers and its own copy of the id instead of reading the members later.
    QPointer<UsbVirusCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::Action action =
        [self, client, id]() -> QCoro::Task<> {
            co_await cards::needClient(client);
            const QJsonObject answer = co_await client->checkUsbVirus(id);
            // An answer for a drive that is no longer the chosen one is dropped.
            if (self && self->m_drive && driveLetter(*self->m_drive) == id) {
                self->m_check = answer;
                // Stored together with the answer, so that setDrive() can tell which drive the
                // results belong to.
                self->m_checkedDrive = id;
            }
        };
    // Named, so that no temporary lives across the suspension.
    QCoro::Task<bool> running = m_runner->run(std::move(action), cards::ActionOptions{});
    co_return co_await std::move(running);
}

QCoro::Task<bool> UsbVirusCard::fix()
{
    // An offered fix implies a finished check of the chosen drive, since setDrive() clears the
    // check when the drive changes.
    if (!m_drive || !fixOffered() || m_runner->busy())
        co_return false;
    const QString id = driveLetter(*m_drive);
    QPointer<UsbVirusCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionRunner::ActionWithOutcome action =
        [self, client, id]() -> QCoro::Task<cards::ActionRunner::Outcome> {
            co_await cards::needClient(client);
            const QJsonObject answer = co_await client->fixUsbVirus(id);
            // The toast tells what happened on the drive either way; the card keeps it only while that drive
            // is still the chosen one.
            if (self && self->m_drive && driveLetter(*self->m_drive) == id) {
                self->m_fix = answer;
                // The findings describe the drive before the fix. Clearing them hides the fix
                // button and the findings box, and another fix needs a new check first.
                self->m_check.reset();
            }
            const auto [text, partly] = fixSentence(answer);
            cards::ActionRunner::Outcome outcome;
            if (partly)
                outcome.errorText = text; // some items could not be changed
            else
                outcome.doneText = text;
            outcome.title = QStringLiteral("USB drive cleaned");
            co_return outcome;
        };
    // Named, so that no temporary lives across the suspension.
    QCoro::Task<bool> running = m_runner->runWithOutcome(std::move(action), cards::ActionOptions{});
    co_return co_await std::move(running);
}

QList<UsbVirusCard::Line> UsbVirusCard::findingLines() const
{
    QList<Line> out;
    // Follows the fix offer: shortcuts or payloads without the "infected" flag and without hidden
    // items give no lines. For an infected drive with 4 shortcuts, no payloads, no autorun entry
    // and 9 hidden items the result is two lines, the shortcuts in the danger colour and the
    // hidden items in the warning colour.
    if (!m_check || !fixOffered() || internal())
        return out;
    const int shortcuts = recovery::listLength(*m_check, QStringLiteral("shortcuts"));
    const int payloads = recovery::listLength(*m_check, QStringLiteral("payloads"));
    const int hidden = recovery::listLength(*m_check, QStringLiteral("hidden"));
    const QJsonValue autorun = m_check->value(QStringLiteral("autorun"));
    if (shortcuts > 0)
        out.append({QStringLiteral("link_off"),
                    QString::number(shortcuts) + QStringLiteral(" fake shortcuts that run the virus"), Ink::Danger});
    if (payloads > 0)
        out.append({QStringLiteral("bug_report"), QString::number(payloads) + QStringLiteral(" virus files"),
                    Ink::Danger});
    // The presence of the entry is what counts; its content is not looked at.
    if (!autorun.isUndefined() && !autorun.isNull())
        out.append({QStringLiteral("play_disabled"), QStringLiteral("An autorun.inf that starts it"), Ink::Danger});
    if (hidden > 0)
        out.append({QStringLiteral("visibility_off"),
                    QString::number(hidden) + QStringLiteral(" of your files and folders hidden"), Ink::Warning});
    return out;
}

QStringList UsbVirusCard::findings() const
{
    QStringList out;
    // Tested relative to the card, so the texts are also returned while the card itself is not on
    // screen.
    if (!m_body->isVisibleTo(this))
        return out;
    for (const Line &line : m_shownLines)
        out << line.text;
    return out;
}

void UsbVirusCard::sync()
{
    // The status line: the first rule that applies.
    QString status;
    Ink ink = Ink::Muted;
    const int hidden = m_check ? recovery::listLength(*m_check, QStringLiteral("hidden")) : 0;
    // The order matters. What rules out a check comes first, then the fix, because a finished fix
    // has cleared m_check and would otherwise read "Not checked yet". With no drive chosen both
    // early tests are false and that text is what shows.
    if (internal()) {
        status = QStringLiteral("For USB sticks, memory cards and USB disks. Choose one above to check it.");
    } else if (notMounted()) {
        status = QStringLiteral("macOS hasn't opened this drive. Check and repair it first, or recover its files.");
        ink = Ink::Warning;
    } else if (m_fix) {
        status = QStringLiteral("Cleaned: ") + recovery::countText(*m_fix, QStringLiteral("unhidden")) +
                 QStringLiteral(" items shown again, ") +
                 recovery::countText(*m_fix, QStringLiteral("shortcuts_removed")) +
                 QStringLiteral(" fake shortcuts removed. Scan the drive on the Scan page to be sure.");
        ink = Ink::Success;
    } else if (!m_check) {
        status = QStringLiteral("Not checked yet");
    } else if (drives::flag(*m_check, QStringLiteral("infected"))) {
        status = QStringLiteral("A USB virus has hidden files on this drive");
        ink = Ink::Danger;
    } else if (hidden == 0) {
        status = QStringLiteral("No sign of a USB virus. ") + recovery::countText(*m_check, QStringLiteral("checked")) +
                 QStringLiteral(" items checked.");
        ink = Ink::Success;
    } else {
        // Three hidden items without the infected flag give "3 hidden items found, but no virus",
        // and the fix button then reads "Show files".
        status = QString::number(hidden) + QStringLiteral(" hidden items found, but no virus");
        ink = Ink::Warning;
    }
    // Kept for changeEvent(), which needs the ink again when the palette changes.
    m_ink = ink;
    recovery::setStatus(this, status, ink);

    const bool busy = m_runner->busy();
    const bool offer = fixOffered();
    // Both jobs share the runner, which doesn't say here which one is running. The offer decides
    // which button carries the busy mark: a first check has no answer yet, so it marks the check
    // button, while a fix keeps its offer until the engine answers.
    m_checkButton->setBusy(busy && !offer);
    m_checkButton->setEnabled(m_drive && !internal() && !notMounted() && !busy);
    m_fixButton->setVisible(offer);
    m_fixButton->setLabel(m_check && drives::flag(*m_check, QStringLiteral("infected"))
                              ? QStringLiteral("Remove virus and show files")
                              : QStringLiteral("Show files"));
    m_fixButton->setBusy(busy && offer);
    m_fixButton->setEnabled(!busy);

    // The findings box.
    const QList<Line> lines = findingLines();
    // sync() runs often, so the rows are rebuilt only when a line changed. The icon needs no
    // comparing because each kind of line has one fixed icon and its own wording.
    const bool same = lines.size() == m_shownLines.size() &&
                      std::equal(lines.cbegin(), lines.cend(), m_shownLines.cbegin(), [](const Line &a, const Line &b) {
                          return a.text == b.text && a.ink == b.ink;
                      });
    if (!same) {
        // takeAt() hands over the layout item but not the row in it. The item is deleted here and
        // the row separately, or the old rows would stay on the panel under the new ones.
        while (QLayoutItem *item = m_lines->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        for (const Line &line : lines) {
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(10);
            h->addWidget(new cards::Glyph(line.icon, 18, line.ink), 0, Qt::AlignTop);
            auto *text = new cards::Text(line.text, 13.5, 500, line.ink);
            text->setObjectName(QStringLiteral("usbFinding"));
            h->addWidget(text, 1);
            m_lines->addWidget(row);
        }
        // findings() reads this copy, so it must match the rows just built.
        m_shownLines = lines;
    }
    // Hiding the body removes the empty glass panel along with its rows.
    m_body->setVisible(!lines.isEmpty());
}

void UsbVirusCard::changeEvent(QEvent *event)
{
    FeatureCard::changeEvent(event);
    // The dot was given a finished colour, so it has to be worked out again from the stored ink
    // for the new palette. The status text and the rows are not rebuilt for this.
    if (event->type() == QEvent::PaletteChange)
        setDotColor(cards::inkColor(this, m_ink));
}

} // namespace vantel
