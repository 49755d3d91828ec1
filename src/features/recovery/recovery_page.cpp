/*
 * Asks the engine for its drives while the page is shown, keeps one of them chosen and passes the
 * list and the choice on to the tools below. An answer runs from load() to apply(), which settles
 * the choice, then to syncChooser() for the buttons and handDrive() for the tools; a click enters
 * the same path through choose(). The in-flight flag lets one request run at a time. The choice is
 * stored as a drive id and looked up in the current list, so a newer map of the same drive is
 * picked up without choosing again.
 */
#include "features/recovery/recovery_page.h"
#include "kit/widgets/focus_visible.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "features/recovery/drive_check_card.h"
#include "features/recovery/earlier_versions_card.h"
#include "features/recovery/recover_files_card.h"
#include "features/recovery/file_repair_card.h"
#include "features/recovery/usb_virus_card.h"
#include "kit/page/page_metrics.h"
#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

using cards::Ink;

namespace {

constexpr int kSide = 24;

// A layout's widget with side margins, so the cards' shadows have room.
QWidget *padded(QWidget *content, int bottom = 16)
{
    // The layout makes content a child of this room, so content's parentWidget() is the room.
    // syncChooser() and emptyShown() rely on that to hide or test a part together with its
    // margins.
    auto *room = new QWidget;
    auto *box = new QVBoxLayout(room);
    box->setContentsMargins(kSide, 0, kSide, bottom);
    box->setSpacing(0);
    box->addWidget(content);
    return room;
}

} // namespace

// ---- DriveChoice ----

DriveChoice::DriveChoice(const DriveMap &drive, bool chosen, QWidget *parent)
    : QAbstractButton(parent), m_fill(new kit::Tween(180, this))
{
    setObjectName(QStringLiteral("driveChoice"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fill, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    // Drive and state are set before describe(), which reads both. The fill starts at its end
    // value and the tween is finished, so a new button appears in its final look without a fade.
    m_chosen = chosen;
    m_fromOn = chosen ? 1.0 : 0.0;
    m_drive = drive;
    describe();
    m_fill->finish();
}

void DriveChoice::describe()
{
    // A chosen drive "Photos" with no medium or size known is read out as "Photos, External,
    // chosen". The state is part of the name because it is otherwise shown by colour alone, so
    // each change of drive or choice has to come through here again.
    setAccessibleName(title() + QStringLiteral(", ") + subtitle() +
                      (m_chosen ? QStringLiteral(", chosen") : QString()));
    setToolTip(cards::plainTip(title()));
}

double DriveChoice::onLevel() const
{
    // Blends from the level at the last switch to the new target. From 0 towards 1 with the tween
    // at 0.25 this gives 0.25. If the choice is taken back there, the start becomes 0.25 and the
    // target 0, so halfway through the way back the level is 0.125 and the fill never jumps.
    const double target = m_chosen ? 1.0 : 0.0;
    return std::clamp(m_fromOn + (target - m_fromOn) * m_fill->value(), 0.0, 1.0);
}

DriveChoice::~DriveChoice() = default;

void DriveChoice::setDrive(const DriveMap &drive, bool chosen)
{
    // The whole map is compared, not just the id, so a new name or size of the same drive also
    // reaches the button.
    const bool changed = drive != m_drive;
    if (!changed && chosen == m_chosen)
        return; // the drive poll hands the same drive back every few seconds
    m_drive = drive;
    if (chosen != m_chosen) {
        // The fill runs from where it is now towards the new look.
        m_fromOn = onLevel();
        // Set after onLevel() was read: the level depends on m_chosen through its target, and the
        // other order would start the fade from the wrong side.
        m_chosen = chosen;
        if (reduceMotion())
            m_fill->finish();
        else
            m_fill->start();
    }
    describe();
    // Title and subtitle decide the size hint, so the layout must ask for it again; a change of
    // the choice alone leaves the size as it was.
    if (changed)
        updateGeometry();
    update();
}

QString DriveChoice::title() const
{
    return driveTitle(m_drive);
}

QString DriveChoice::subtitle() const
{
    return drives::subtitle(m_drive);
}

QString DriveChoice::iconName() const
{
    return drives::icon(m_drive);
}

QSize DriveChoice::sizeHint() const
{
    // The wider of the two lines sets the width. A text 100 wide gives 68 + 100 = 168; one of 60
    // gives 128 and is raised to 150; one of 300 gives 368 and is cut to 340, where paintEvent()
    // shortens it with an ellipsis.
    const QFontMetricsF titleMetrics(AppTheme::body(14, 600));
    const QFontMetricsF subMetrics(AppTheme::body(12));
    const qreal text = std::max(titleMetrics.horizontalAdvance(title()), subMetrics.horizontalAdvance(subtitle()));
    // Icon, gaps and text; never wider than a narrow page allows.
    const int width = int(std::ceil(14 + 24 + 12 + text + 18));
    return {std::clamp(width, 150, 340), 58};
}

void DriveChoice::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DriveChoice::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DriveChoice::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter choose too, not only Space.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DriveChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    // Moved in by half a pixel so that the 1 px outline falls on whole pixels and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    // The glass fill, then the brand gradient over it as far as the choice has gone.
    const double on = onLevel();
    p.fillPath(shape, c.glass);
    p.setPen(QPen(c.hairline, 1));
    p.drawPath(shape);
    if (on > 0) {
        p.save();
        p.setOpacity(on);
        p.fillPath(shape, c.brandGradient(box));
        p.restore();
    }
    // The hover tint is left out on a chosen button, where it would lie over the brand gradient.
    if (m_hover && !m_chosen)
        p.fillPath(shape, kit::faded(c.brand, 0.06));
    if (kit::showsFocusRing(this)) {
        p.setPen(QPen(kit::faded(m_chosen ? QColor(Qt::white) : c.brand, 0.8), 1.5));
        p.drawPath(shape);
    }

    const QColor onSurface = AppTheme::of(this).onSurface;
    const bool raw = drives::raw(m_drive);
    // The colours follow the same level as the fill, so the text turns white at the pace at which
    // the gradient comes in beneath it. The warning colour of an unreadable drive therefore shows
    // only while its button is not fully chosen.
    const QColor iconColour = kit::mix(c.brand, Qt::white, on);
    const QColor titleColour = kit::mix(onSurface, Qt::white, on);
    const QColor subColour = kit::mix(raw ? c.warning : c.muted, kit::faded(Qt::white, 0.85), on);

    const QRectF iconBox(14, (height() - 24) / 2.0, 24, 24);
    p.setFont(AppTheme::iconFont(22));
    p.setPen(iconColour);
    p.drawText(iconBox, Qt::AlignCenter, AppTheme::iconGlyph(iconName()));

    const qreal x = iconBox.right() + 12;
    // Text starts at 14 + 24 + 12 = 50 and ends 14 before the edge, so 64 is taken off the width.
    // sizeHint() adds 68, which leaves 4 spare pixels, and a text that fits is not elided by
    // rounding.
    const qreal w = width() - x - 14;
    const QFont titleFont = AppTheme::body(14, 600);
    const QFont subFont = AppTheme::body(12);
    p.setFont(titleFont);
    p.setPen(titleColour);
    p.drawText(QRectF(x, 9, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(title(), Qt::ElideRight, w));
    p.setFont(subFont);
    p.setPen(subColour);
    p.drawText(QRectF(x, 30, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(subFont).elidedText(subtitle(), Qt::ElideRight, w));
}

// ---- RecoveryPage ----

RecoveryPage::RecoveryPage(StatusController *controller, host::FileSelection *files, QWidget *parent)
    : QWidget(parent), m_client(controller ? controller->client() : nullptr), m_files(files),
      m_poll(new cards::ShownPoll(this, kPollInterval, [this] {
          // A tick while the last request is still out is skipped: a late answer never brings back a drive
          // that a newer one no longer lists.
          if (!m_inFlight)
              runInBackground(load(), QStringLiteral("recovery drives"));
      }))
{
    setObjectName(QStringLiteral("recoveryPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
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
    column->setContentsMargins(0, 6, 0, 24 + kMascotStripHeight);
    column->setSpacing(0);

    auto *intro = new cards::Text(
        QStringLiteral("Get back deleted, hidden, overwritten and damaged files from this Mac, USB sticks, memory "
                       "cards and USB disks. Choose a drive:"),
        14, 400, Ink::Muted);
    intro->setObjectName(QStringLiteral("recoveryIntro"));
    intro->setLineHeight(1.4);
    column->addWidget(padded(intro, 14));

    // The chooser, or the panel that says why there is none.
    auto *emptyContent = new QWidget;
    auto *emptyRow = new QHBoxLayout(emptyContent);
    emptyRow->setContentsMargins(0, 0, 0, 0);
    emptyRow->setSpacing(14);
    emptyRow->addWidget(new cards::Glyph(QStringLiteral("usb_off"), 26, Ink::Muted), 0, Qt::AlignVCenter);
    m_emptyText = new cards::Text(QStringLiteral("Looking for drives…"), 14, 500, Ink::OnSurface);
    m_emptyText->setObjectName(QStringLiteral("recoveryNoDrives"));
    emptyRow->addWidget(m_emptyText, 1, Qt::AlignVCenter);
    m_empty = new GlassPanel(emptyContent, QMargins(18, 16, 18, 16));
    m_empty->setObjectName(QStringLiteral("recoveryEmpty"));
    column->addWidget(padded(m_empty));

    m_chooser = new QWidget;
    m_chooser->setObjectName(QStringLiteral("recoveryChooser"));
    m_flow = new cards::FlowLayout(m_chooser, 10, 10);
    column->addWidget(padded(m_chooser));

    // Null when the page was built without a controller; the cards are still created, and load()
    // passes the client to needClient() before using it.
    EngineClient *client = m_client;
    m_usb = new UsbVirusCard(client);
    m_check = new DriveCheckCard(client);
    auto *grid = new FeatureGrid({m_usb, m_check});
    grid->setObjectName(QStringLiteral("recoveryGrid"));
    column->addWidget(padded(grid, 0));
    // Being in this list is what makes a card receive the drives and the choice; handDrive()
    // serves the tools in this order.
    m_tools << m_usb << m_check;

    // The deleted-files card (given the client and the chosen drive) and the earlier-versions card (the client
    // only) are set into these two places.
    auto *recoverFiles = new QWidget;
    recoverFiles->setObjectName(QStringLiteral("recoverFilesSlot"));
    m_recoverFilesSlot = new QVBoxLayout(recoverFiles);
    m_recoverFilesSlot->setContentsMargins(0, 0, 0, 0);
    m_recoverFilesSlot->setSpacing(16);
    column->addWidget(padded(recoverFiles, 0));
    auto *earlier = new QWidget;
    earlier->setObjectName(QStringLiteral("earlierVersionsSlot"));
    m_earlierVersionsSlot = new QVBoxLayout(earlier);
    m_earlierVersionsSlot->setContentsMargins(0, 0, 0, 0);
    m_earlierVersionsSlot->setSpacing(16);
    column->addWidget(padded(earlier, 0));

    m_recoverFiles = new RecoverFilesCard(client, files);
    // The room below belongs to the card, so the slot has no bottom margin until a card is put in.
    m_recoverFilesSlot->setContentsMargins(0, 0, 0, 16);
    m_recoverFilesSlot->addWidget(m_recoverFiles);
    m_tools << m_recoverFiles;
    // Not added to m_tools, nor is the repair card below, so a change of drive is not passed to
    // either of them.
    m_versions = new EarlierVersionsCard(client, files);
    m_earlierVersionsSlot->setContentsMargins(0, 0, 0, 16);
    m_earlierVersionsSlot->addWidget(m_versions);

    m_repair = new FileRepairCard(client, files);
    column->addWidget(padded(m_repair));
    column->addStretch(1);
    m_scroll->setWidget(content);

    // Run once before any answer: the chooser shows the "Looking for drives…" panel, and the tools
    // start with an empty list and no drive.
    syncChooser();
    handDrive();
}

RecoveryPage::~RecoveryPage() = default;

void RecoveryPage::setPollInterval(std::chrono::milliseconds interval)
{
    m_poll->setInterval(interval);
}

std::chrono::milliseconds RecoveryPage::pollInterval() const
{
    return std::chrono::milliseconds(m_poll->interval());
}

bool RecoveryPage::polling() const
{
    return m_poll->isActive();
}

void RecoveryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A load at once each time the page shows; the poll goes on every 3 s while it stays shown.
    if (!m_inFlight)
        runInBackground(load(), QStringLiteral("recovery drives"));
}

QCoro::Task<> RecoveryPage::load()
{
    // The flag is tested here too, since load() is public and may be called while a request from
    // the poll or from showing the page is still out.
    if (m_inFlight)
        co_return;
    // The page or the client may be destroyed while the request is waited for, so both are held by
    // pointers that turn null and the page is tested again before its members are touched.
    QPointer<RecoveryPage> self(this);
    QPointer<EngineClient> client = m_client;
    m_inFlight = true;
    ++m_requests;
    QList<DriveMap> answer;
    bool ok = true;
    try {
        co_await cards::needClient(client);
        answer = co_await client->recoveryDrives();
    } catch (const EngineException &) {
        ok = false; // the last list and the choice stay; the next tick tries again
    } catch (...) {
        // Without this an unexpected error would leave the flag set, and each later load would
        // return at its first test.
        if (self)
            m_inFlight = false;
        throw;
    }
    // Must come before any member is used, on the failure path as well as after an answer.
    if (!self)
        co_return;
    m_inFlight = false;
    if (ok)
        apply(std::move(answer));
}

void RecoveryPage::apply(QList<DriveMap> list)
{
    // The first answer goes through even when it is empty and equals the initial list; otherwise
    // the panel would stay at "Looking for drives…" instead of saying that none were found.
    if (m_loaded && list == m_drives) {
        emit drivesLoaded(); // the same drives as the last poll: the chooser and the tools stay as they are
        return;
    }
    m_drives = std::move(list);
    m_loaded = true;
    // The choice survives as long as its id is listed. With "B" chosen and a new list of "A" and
    // "C", it moves to "A"; an empty list clears it, and the next drive to turn up is then chosen
    // by itself.
    bool kept = false;
    if (m_chosen)
        for (const DriveMap &drive : std::as_const(m_drives))
            kept = kept || driveLetter(drive) == *m_chosen;
    if (!kept)
        m_chosen = m_drives.isEmpty() ? std::nullopt : std::optional<QString>(driveLetter(m_drives.first()));
    syncChooser();
    handDrive();
    // Sent last, so a listener already finds the new list, choice and buttons in place. A failed
    // request sends nothing.
    emit drivesLoaded();
}

void RecoveryPage::choose(const QString &drive)
{
    // An id that is not in the list is ignored, which keeps m_chosen either empty or naming a
    // listed drive. Choosing the current drive again does nothing, so the tools are not handed it
    // a second time.
    bool listed = false;
    for (const DriveMap &d : std::as_const(m_drives))
        listed = listed || driveLetter(d) == drive;
    if (!listed || m_chosen == drive)
        return;
    m_chosen = drive;
    syncChooser();
    handDrive();
}

ChosenDrive RecoveryPage::chosenDrive() const
{
    // Returns the map from the current list rather than a stored copy, so its size, name and root
    // are those of the last applied answer.
    if (!m_chosen)
        return std::nullopt;
    for (const DriveMap &drive : m_drives)
        if (driveLetter(drive) == *m_chosen)
            return drive;
    return std::nullopt;
}

bool RecoveryPage::emptyShown() const
{
    // Asks whether the panel would show if the page did, so the answer is also right while the
    // page itself is hidden.
    return m_empty->parentWidget()->isVisibleTo(const_cast<RecoveryPage *>(this));
}

QString RecoveryPage::emptyText() const
{
    return m_emptyText->text();
}

void RecoveryPage::addDriveTool(DriveTool *tool)
{
    // A tool already listed is not added twice, as handDrive() would then serve it twice. The page
    // keeps the bare pointer and has no call that takes it out again, so the tool must live as
    // long as the page hands out drives.
    if (!tool || m_tools.contains(tool))
        return;
    m_tools.append(tool);
    tool->setDrives(m_drives);
    tool->setDrive(chosenDrive());
}

void RecoveryPage::handDrive()
{
    // Each tool gets the full list before the choice, so it already knows every listed drive when
    // it reacts to the chosen one. With nothing chosen the tools are handed an empty value, which
    // tells them to drop the former drive. This runs when the list or the choice changes, not on a
    // poll that brought the same list.
    const ChosenDrive drive = chosenDrive();
    for (DriveTool *tool : std::as_const(m_tools)) {
        tool->setDrives(m_drives);
        tool->setDrive(drive);
    }
}

void RecoveryPage::syncChooser()
{
    const bool none = m_drives.isEmpty();
    // The rooms round them, so that the hidden one leaves no gap.
    m_empty->parentWidget()->setVisible(none);
    m_chooser->parentWidget()->setVisible(!none);
    m_emptyText->setTextAndTip(m_loaded ? QStringLiteral("No drives were found. Plug in a USB stick, memory card or "
                                                         "USB disk. You can still repair a damaged file below.")
                                        : QStringLiteral("Looking for drives…"));

    // One choice per listed drive, in list order; existing buttons are kept and updated.
    while (m_choices.size() > m_drives.size()) {
        DriveChoice *gone = m_choices.takeLast();
        // Taken out of the layout and hidden at once, because deleteLater() removes the button
        // only when control is back in the event loop.
        m_flow->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < m_drives.size(); ++i) {
        const DriveMap &drive = m_drives.at(i);
        const bool chosen = m_chosen && driveLetter(drive) == *m_chosen;
        if (i < m_choices.size()) {
            // Buttons are matched by position, not by drive: when the first of three drives goes,
            // the first button takes over the second drive and the last button is removed. Keeping
            // the buttons also keeps the keyboard focus and a running fade.
            m_choices.at(i)->setDrive(drive, chosen);
            continue;
        }
        auto *choice = new DriveChoice(drive, chosen, m_chooser);
        // The drive is read from the button at the time of the click. A drive captured here would
        // be out of date once the button has been handed another one.
        connect(choice, &QAbstractButton::clicked, this, [this, choice] { choose(driveLetter(choice->drive())); });
        m_flow->addWidget(choice);
        m_choices.append(choice);
    }
    m_chooser->updateGeometry();
}

} // namespace vantel
