/*
 * Shows one engine job, the drive repair, and lets the user start it for the chosen drive. start()
 * asks, calls the engine and hands the answer to the follower; the follower and the action runner
 * both signal into sync(), which works out the status line, the buttons and the body afresh. The
 * job belongs to the machine and not to the chosen drive, so sync() reads the two separately. The
 * follower must exist before the first sync(), because job() reads from it.
 */
#include "features/recovery/drive_check_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/json_value.h"
#include "core/engine/status_controller.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/job_follower.h"
#include "kit/page/progress_line.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/glass_panel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("handyman");
    o.title = QStringLiteral("Repair a corrupted drive");
    o.description = QStringLiteral(
        "For a drive that says it's damaged or won't mount, or has folders that won't open. macOS's own First Aid "
        "fixes the drive's file list without erasing it.");
    o.body = body;
    o.actions = std::move(actions);
    o.status = QStringLiteral("Not checked yet");
    return o;
}

// A missing or empty state reads as "idle", so {} and {"state": ""} both fall through the state
// branches of sync() to the text about the drive itself.
QString state(const QJsonObject &job)
{
    const QString value = drives::text(job, QStringLiteral("state"));
    return value.isEmpty() ? QStringLiteral("idle") : value;
}

} // namespace

// The widgets are made before the card because FeatureCard takes the body and the buttons in its
// options.
DriveCheckCard::Parts DriveCheckCard::makeParts()
{
    Parts parts;
    parts.body = new QWidget;
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    parts.progress = new cards::ProgressLine;
    parts.progress->setObjectName(QStringLiteral("driveCheckProgress"));
    column->addWidget(parts.progress);
    parts.log = new QPlainTextEdit;
    parts.log->setObjectName(QStringLiteral("driveCheckLog"));
    parts.log->setReadOnly(true);
    // setReadOnly() chooses interaction flags of its own, so keyboard selection has to be added
    // after it.
    parts.log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping, each log line takes one row, which sync() relies on when it computes the
    // height from the number of lines.
    parts.log->setLineWrapMode(QPlainTextEdit::NoWrap);
    parts.log->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    parts.log->setFont(mono);
    parts.log->viewport()->setAutoFillBackground(false);
    parts.log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // On the glass fill.
    column->addWidget(new GlassPanel(parts.log, QMargins(12, 10, 12, 10)));
    parts.found = new cards::Text(QString(), 13, 400, Ink::Muted);
    parts.found->setObjectName(QStringLiteral("driveCheckFound"));
    column->addWidget(parts.found);
    parts.check = new ActionButton(QStringLiteral("Check and repair"), QStringLiteral("build"),
                                   ActionButton::Style::Tonal);
    parts.check->setObjectName(QStringLiteral("driveCheckStart"));
    parts.details = new ActionButton(QStringLiteral("Details"), QString(), ActionButton::Style::Text);
    parts.details->setObjectName(QStringLiteral("driveCheckDetails"));
    return parts;
}

DriveCheckCard::DriveCheckCard(EngineClient *client, QWidget *parent) : DriveCheckCard(client, makeParts(), parent)
{
}

DriveCheckCard::DriveCheckCard(EngineClient *client, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body, {parts.check, parts.details}), parent), m_client(client),
      m_runner(new cards::ActionRunner(this)), m_body(parts.body), m_progress(parts.progress), m_log(parts.log),
      m_found(parts.found), m_check(parts.check), m_details(parts.details)
{
    setObjectName(QStringLiteral("driveCheckCard"));
    // The poll holds its own guarded pointer to the client instead of the card, so nothing in it
    // touches the card after a suspension.
    QPointer<EngineClient> reader = m_client;
    m_follower = new cards::JobFollower(this, kPollInterval, [reader]() -> QCoro::Task<QJsonObject> {
        co_await cards::needClient(reader);
        const QString job = QStringLiteral("repair");
        co_return co_await reader->recoveryStatus(job);
    });
    // A failed read while the check runs is tried again at the same pace, so the card never stays on
    // "Checking" after the check ended; a failed read of a job that is not running ends the following.
    m_follower->setRetryInterval(kPollInterval);
    connect(m_follower, &cards::JobFollower::updated, this, &DriveCheckCard::sync);
    connect(m_runner, &cards::ActionRunner::changed, this, &DriveCheckCard::sync);
    m_check->setOnPressed([this] { runInBackground(recovery::pressed(start()), QStringLiteral("drive check")); });
    m_details->setOnPressed([this] { toggleLog(); });
    sync();
    // A check started earlier (here or elsewhere) is picked up once the card shows.
    m_follower->follow();
}

QJsonObject DriveCheckCard::job() const
{
    const QJsonObject last = m_follower->last();
    return last.isEmpty() ? QJsonObject{{QStringLiteral("state"), QStringLiteral("idle")}} : last;
}

bool DriveCheckCard::running() const
{
    return state(job()) == QLatin1String("running");
}

// A log that is not a list gives no lines. A null entry becomes an empty line instead of being
// dropped: ["a", null, "b"] gives three lines, the middle one blank.
QStringList DriveCheckCard::logLines() const
{
    QStringList lines;
    const QJsonValue log = job().value(QStringLiteral("log"));
    if (!log.isArray())
        return lines;
    for (const QJsonValue &line : log.toArray())
        lines << (line.isNull() ? QString() : json::textOf(line));
    return lines;
}

void DriveCheckCard::setDrive(const ChosenDrive &drive)
{
    m_drive = drive;
    sync();
}

void DriveCheckCard::toggleLog()
{
    m_showLog = !m_showLog;
    sync();
}

QCoro::Task<bool> DriveCheckCard::start()
{
    // The conditions that disable the button in sync() are tested again, since start() is public
    // and can be called without the button.
    if (!m_drive || drives::raw(*m_drive) || running() || m_runner->busy())
        co_return false;
    // A copy, because setDrive() can replace m_drive while the question is open; the drive that
    // gets checked must be the one the question named.
    const DriveMap drive = *m_drive;
    const bool system = drives::flag(drive, QStringLiteral("system"));
    QPointer<DriveCheckCard> self(this);
    QCoro::Task<bool> asking =
        system ? cards::ConfirmDialog::ask(
                     this, QStringLiteral("Check this Mac's drive?"),
                     QStringLiteral("First Aid checks the Mac's own drive while you keep working. macOS can only "
                                    "repair it from macOS Recovery, so if anything is wrong Vantel tells you how."),
                     QStringLiteral("Check"))
               : cards::ConfirmDialog::ask(
                     this, QStringLiteral("Check and repair ") + driveTitle(drive) + QLatin1Char('?'),
                     QStringLiteral("Close any files open on the drive first. macOS's First Aid unmounts it for a "
                                    "moment while it checks and repairs it, then puts it back.\n\nIf you want to "
                                    "recover deleted files from this drive, do that first: a repair can tidy away "
                                    "what is left of them."),
                     QStringLiteral("Check and repair"));
    const bool yes = co_await std::move(asking);
    // The card may have been destroyed while the dialog was open, so self is tested before
    // m_client is read.
    if (!yes || !self)
        co_return false;
    const QString id = driveLetter(drive);
    QPointer<EngineClient> client = m_client;
    // Captures copies and guarded pointers rather than this, because the card can go away while
    // the engine answers. In that case only the hand-over to the follower is skipped.
    cards::ActionRunner::Action action =
        [self, client, id]() -> QCoro::Task<> {
            co_await cards::needClient(client);
            const QJsonObject answer = co_await client->startDriveCheck(id);
            if (self)
                self->m_follower->take(answer); // follows it every 2 s while it runs
        };
    // Named, so that no temporary lives across the suspension.
    QCoro::Task<bool> running = m_runner->run(std::move(action), cards::ActionOptions{});
    co_return co_await std::move(running);
}

// Keeps no result but m_ink. The job's state is tested before the drive's, so a running or
// finished check keeps its status line even when a raw drive is chosen meanwhile.
void DriveCheckCard::sync()
{
    const QJsonObject current = job();
    const QString st = state(current);
    const bool raw = m_drive && drives::raw(*m_drive);
    QString status;
    Ink ink = Ink::Muted;
    if (st == QLatin1String("running")) {
        // The drive is named from the job, not from m_drive, since the user may have chosen
        // another one after the check began.
        status = QStringLiteral("Checking ") + jobDrive(current) +
                 QStringLiteral(" … this can take a while on big drives");
        ink = Ink::Accent;
    } else if (st == QLatin1String("done")) {
        // A job that is done still has an outcome of its own: "failed" gives Danger, "scheduled"
        // gives Accent, and any other value, a missing one included, gives Success.
        const QString outcome = drives::text(current, QStringLiteral("outcome"));
        status = jobDrive(current) + QLatin1Char(' ') + drives::text(current, QStringLiteral("summary"));
        ink = outcome == QLatin1String("failed")      ? Ink::Danger
              : outcome == QLatin1String("scheduled") ? Ink::Accent
                                                      : Ink::Success;
    } else if (st == QLatin1String("failed")) {
        // Here the job itself broke off, unlike a done job whose outcome is "failed".
        const QString message = drives::text(current, QStringLiteral("message"));
        status = message.isEmpty() ? QStringLiteral("The check stopped.") : message;
        ink = Ink::Danger;
    } else if (raw) {
        status = QStringLiteral("macOS can't read this drive's file system, so it can't be repaired in place. "
                                "Recover its files below first.");
        ink = Ink::Warning;
    } else {
        status = QStringLiteral("Not checked yet");
    }
    // Kept for changeEvent(), which has to resolve the same ink again in a new palette.
    m_ink = ink;
    recovery::setStatus(this, status, ink);

    const bool isRunning = st == QLatin1String("running");
    const bool busy = m_runner->busy();
    const bool system = m_drive && drives::flag(*m_drive, QStringLiteral("system"));
    m_check->setLabel(isRunning ? QStringLiteral("Checking…")
                      : system  ? QStringLiteral("Check")
                                : QStringLiteral("Check and repair"));
    m_check->setBusy(isRunning || busy);
    // A running check of one drive blocks the button for the others too, as the card follows a
    // single repair job.
    m_check->setEnabled(m_drive && !raw && !isRunning && !busy);

    const QStringList lines = logLines();
    m_details->setVisible(!lines.isEmpty());
    m_details->setLabel(m_showLog ? QStringLiteral("Hide details") : QStringLiteral("Details"));

    // The body: the first rule that applies.
    const QString found = drives::text(current, QStringLiteral("found_folder"));
    m_progress->setVisible(isRunning);
    // The wish to see the log outlasts a run: m_showLog is kept while the progress line takes its
    // place, and the log returns once the job has ended with lines to show.
    const bool showLog = !isRunning && m_showLog && !lines.isEmpty();
    // The parent is the glass panel the log was put in by makeParts(); hiding the log alone would
    // leave an empty panel.
    m_log->parentWidget()->setVisible(showLog);
    // Setting the text resets the scroll position and the selection, so unchanged text is left
    // alone while polls and drive updates keep calling sync().
    if (showLog && m_log->toPlainText() != lines.join(QLatin1Char('\n'))) {
        m_log->setPlainText(lines.join(QLatin1Char('\n')));
        // As high as its lines, at most 220; it scrolls beyond.
        const int lineHeight = QFontMetrics(m_log->font()).lineSpacing();
        // Room for the lines, the document's margin, the frame and a scroll bar for lines wider than the card.
        const int wanted = int(lines.size()) * lineHeight + 2 * int(m_log->document()->documentMargin()) +
                           2 * m_log->frameWidth() + m_log->horizontalScrollBar()->sizeHint().height() + 6;
        // With a line spacing of 15, a margin of 4, no frame and a scroll bar 14 high, 5 lines
        // want 75 + 8 + 0 + 14 + 6 = 103 pixels; 20 lines want 328 and are held at 220.
        m_log->setFixedHeight(std::min(wanted, 220));
    }
    const bool showFound = !isRunning && !showLog && !found.isEmpty();
    m_found->setVisible(showFound);
    if (showFound)
        m_found->setTextAndTip(QStringLiteral("Pieces of lost files were saved in ") + found +
                               QStringLiteral(". Files there are named FILE0000.CHK; rename one to .jpg, .docx or "
                                              ".pdf to try opening it."));
    // With the progress line, the log and the note all hidden, the body is hidden too, so it takes
    // no space.
    m_body->setVisible(isRunning || showLog || showFound);
    if (showLog) {
        QPalette p = m_log->palette();
        p.setColor(QPalette::Text, AppTheme::of(this).onSurface);
        m_log->setPalette(p);
    }
}

void DriveCheckCard::changeEvent(QEvent *event)
{
    FeatureCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The dot holds a resolved colour, so m_ink is resolved again. Setting the log's palette
        // sends the change event to the log and not to the card, so this does not call itself.
        setDotColor(cards::inkColor(this, m_ink));
        QPalette p = m_log->palette();
        p.setColor(QPalette::Text, AppTheme::of(this).onSurface);
        m_log->setPalette(p);
    }
}

} // namespace vantel
