/*
 * Builds the scan page and keeps it in step with the ScanController. Buttons, the path field and
 * the drive tiles start controller coroutines in the background; the controller's changed() signal
 * then runs sync(), which reads record, running state and error again and updates each section.
 * External drives take a second path: a timer asks the engine through loadDrives(), and a changed
 * list goes to syncDrives(). The constructor must create the widgets before it calls restyle() and
 * sync(), because both use them without null checks.
 */
#include "features/scan/scan_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/json_value.h"
#include "core/format/format.h"
#include "kit/page/card_kit.h"
#include "kit/page/page_metrics.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/text_block.h"
#include "kit/widgets/vantel_toast.h"
#include "features/scan/recent_scans.h"
#include "features/scan/scan_controller.h"
#include "features/scan/scan_progress_panel.h"
#include "features/scan/scan_widgets.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

using namespace scanui;

namespace {

// Pixels between neighbouring cards, used both across a row and between rows.
constexpr int kCardGap = 14;

// A value of an engine map as text; nothing there reads as empty.
QString textAt(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    return json::textOf(v);
}

// Anything that is not a JSON number, a missing key included, reads as 0. driveDetail() relies on
// this to treat an unknown size like no size.
double numberAt(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

// The pixmap has 36 by 36 real pixels at a ratio of 2, so the painter works in an 18 by 18 space
// and the glyph stays sharp on high-density screens.
QIcon glyphIcon(const QString &name, const QColor &color)
{
    QPixmap pixmap(QSize(36, 36));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(color);
    p.setFont(AppTheme::iconFont(18));
    p.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, AppTheme::iconGlyph(name));
    p.end();
    return QIcon(pixmap);
}

// Blocks in a modal dialog that opens in the home folder and returns the one path picked.
// Cancelling gives nullopt, which browse() takes as "leave the field alone".
std::optional<QString> systemChooser(QWidget *parent, bool folder, const QString &confirm)
{
    // Qt's own dialog, so that the confirm text shows on its button.
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(QDir::homePath());
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setLabelText(QFileDialog::Accept, confirm);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

// ---- ScanTypeCard ----

ScanTypeCard::ScanTypeCard(const QString &icon, const QString &title, const QString &description,
                           GradientButton *button, QWidget *extra, QWidget *parent)
    : GlassPanel(nullptr, QMargins(18, 16, 18, 16), parent), m_button(button)
{
    setLift(true);
    auto *content = new QWidget;
    // A common minimum height keeps cards with little text from ending up much lower than the
    // others when each stands in a row of its own.
    content->setMinimumHeight(168);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *tile = new cards::IconTile(icon, 40, 12, 21, content);
    tile->setGradient(true);
    tile->setGlow(true);
    m_title = plainLabel(title, AppTheme::body(16.5, 600), content);
    m_title->setObjectName(QStringLiteral("scanTypeTitle"));
    head->addWidget(tile, 0, Qt::AlignVCenter);
    head->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(head);
    column->addSpacing(10);

    m_description = new TextBlock(description, content);
    m_description->setObjectName(QStringLiteral("scanTypeDescription"));
    m_description->setFont(AppTheme::body(13));
    m_description->setLineHeight(1.4);
    column->addWidget(m_description);
    // The stretch takes up spare height, so the buttons sit at the bottom and line up across cards
    // that arrange() gives the same row height.
    column->addStretch(1);
    column->addSpacing(12);
    // Only the custom scan card passes an extra row; the other two leave it null.
    if (extra) {
        extra->setParent(content);
        column->addWidget(extra);
        column->addSpacing(10);
    }
    button->setParent(content);
    column->addWidget(button, 0, Qt::AlignLeft);
    setChild(content);
    setAccessibleName(title);
    // Both texts must exist by now, since restyle() colours them without a check.
    restyle();
}

QString ScanTypeCard::title() const
{
    return m_title->text();
}

void ScanTypeCard::restyle()
{
    setTextColor(m_title, AppTheme::of(this).onSurface);
    m_description->setColor(ShieldColors::of(this).muted);
}

// Theme colours are copied into the child widgets, so they have to be set again when the palette
// changes. Without this the card would keep the colours of the old theme.
void ScanTypeCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    GlassPanel::changeEvent(event);
}

// ---- ScanChooser ----

ScanChooser::ScanChooser(QList<ScanTypeCard *> cards, QWidget *parent) : QWidget(parent), m_cards(std::move(cards))
{
    // The fade puts its opacity effect on the box around the card, so that the card keeps its shadow.
    for (int i = 0; i < m_cards.size(); ++i)
        m_fades << new EntranceFade(spacedAbove(m_cards.at(i), 0), 60 * i, this);
    // The flag makes the parent layout ask heightForWidth(), because the height needed depends on
    // how many columns fit and how the card texts wrap.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Lays the cards out row by row and returns the total height; with apply false it only measures,
// so heightForWidth() and the real layout can't disagree. Each row is as high as its tallest card,
// and the last row may be only partly filled.
int ScanChooser::arrange(int width, bool apply) const
{
    const int columns = columnsFor(width);
    const double cardWidth = double(width - kCardGap * (columns - 1)) / columns;
    int y = 0;
    for (int first = 0; first < m_fades.size(); first += columns) {
        int rowHeight = 0;
        const int last = std::min<int>(first + columns, int(m_fades.size()));
        for (int i = first; i < last; ++i) {
            // Rounded down so that the height is measured at the narrowest width a card can get
            // below. A card that turns out one pixel wider still has room for its text.
            const int w = int(std::floor(cardWidth));
            rowHeight = std::max(rowHeight, m_fades.at(i)->heightForWidth(w));
        }
        if (apply) {
            for (int i = first; i < last; ++i) {
                const int column = i - first;
                // Both edges are rounded from the exact position, so rounding errors don't add up
                // along the row. With 3 columns in 750 pixels a card is 240.67 wide: the cards
                // span 0 to 241, 255 to 495 and 509 to 750, and the last one ends exactly at the
                // edge.
                const int x = int(std::lround(column * (cardWidth + kCardGap)));
                const int right = int(std::lround(column * (cardWidth + kCardGap) + cardWidth));
                m_fades.at(i)->setGeometry(x, y, right - x, rowHeight);
            }
        }
        y += rowHeight + kCardGap;
    }
    // Each row added a gap below itself, so the last one is taken off again. With no cards y is 0,
    // and the lower bound keeps the result from being -14.
    return std::max(0, y - kCardGap);
}

int ScanChooser::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize ScanChooser::sizeHint() const
{
    return {760, heightForWidth(760)};
}

QSize ScanChooser::minimumSizeHint() const
{
    return {240, 0};
}

void ScanChooser::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

// There is no QLayout here to react when a card's size needs change. updateGeometry() passes the
// news up to the parent layout, and arranging at once covers the case where this widget keeps its
// size and so gets no resize event.
bool ScanChooser::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

// ---- EjectButton ----

EjectButton::EjectButton(std::function<QCoro::Task<>()> eject, QWidget *parent)
    : QWidget(parent), m_eject(std::move(eject))
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    m_button = new cards::ActionButton(QStringLiteral("Eject"), QStringLiteral("eject_rounded"),
                                       cards::ActionButton::Style::Text, [] {}, this);
    m_button->setObjectName(QStringLiteral("ejectButton"));
    m_button->setIconSize(20);
    h->addWidget(m_button);
    // The button's own callback is empty; the press is handled here so that it can run as a
    // coroutine. A click during a running eject is dropped, so a drive isn't asked to eject twice
    // from the same tile.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (!m_button->busy())
            runInBackground(press(), QStringLiteral("eject"));
    });
}

bool EjectButton::busy() const
{
    return m_button->busy();
}

QCoro::Task<> EjectButton::press()
{
    QPointer<EjectButton> self(this);
    m_button->setBusy(true, QString::fromUtf8("Ejecting…"));
    // The action outlives the tile when the eject removes it from the list.
    auto eject = m_eject;
    // A lambda coroutine reads its captures from the function object it was called on, so the
    // local copy must live until this await ends. Calling m_eject directly would leave it reading
    // freed memory once the tile is deleted.
    co_await eject();
    if (!self)
        co_return;
    m_button->setBusy(false);
}

// ---- DriveTile ----

DriveTile::DriveTile(const QJsonObject &drive, std::function<QCoro::Task<>()> eject, QWidget *parent)
    : GlassPanel(nullptr, QMargins(18, 14, 18, 14), parent), m_drive(drive)
{
    setLift(true);
    setObjectName(QStringLiteral("driveTile"));
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // Only the kind "disk" gets the storage icon; any other kind, or none, is drawn as a USB
    // device.
    const bool disk = textAt(drive, QStringLiteral("kind")) == QLatin1String("disk");
    m_icon = new cards::IconTile(disk ? QStringLiteral("storage_rounded") : QStringLiteral("usb_rounded"), 46, 14,
                                 24, row);
    m_icon->setGradient(true);
    h->addWidget(m_icon, 0, Qt::AlignVCenter);
    h->addSpacing(14);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new TextBlock(ScanPage::driveTitle(drive), row);
    m_title->setObjectName(QStringLiteral("driveTitle"));
    m_title->setFont(AppTheme::body(16, 600));
    m_title->setWrap(false);
    m_title->setMaxLines(1);
    // With the Ignored policy a long drive name doesn't widen the tile: the title takes the width
    // left over beside the buttons and stays on one line.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    const std::optional<QString> detail = ScanPage::driveDetail(drive);
    // Kept as a flag because restyle() picks the colour of the detail line from it on each palette
    // change.
    m_warning = ScanPage::isRaw(drive);
    m_detail = new TextBlock(detail.value_or(QString()), row);
    m_detail->setObjectName(QStringLiteral("driveDetail"));
    m_detail->setFont(AppTheme::body(13));
    // A drive without a known size has no detail, and hiding the line also takes its spacing away.
    // detail() reads this hidden state back.
    m_detail->setVisible(detail.has_value());
    texts->addWidget(m_detail);
    h->addLayout(texts, 1);
    h->addSpacing(12);

    m_eject = new EjectButton(std::move(eject), row);
    h->addWidget(m_eject, 0, Qt::AlignVCenter);
    h->addSpacing(8);
    m_scan = new GradientButton(QStringLiteral("Scan"), QStringLiteral("play_arrow_rounded"), {}, row);
    m_scan->setObjectName(QStringLiteral("driveScan"));
    h->addWidget(m_scan, 0, Qt::AlignVCenter);
    setChild(row);
    setAccessibleName(m_title->text());
    restyle();
}

// An empty function takes the action away. syncDrives() uses that while a scan runs and for drives
// with no readable file system.
void DriveTile::setScanAction(std::function<void()> scan)
{
    m_scan->setOnPressed(std::move(scan));
}

QString DriveTile::title() const
{
    return m_title->text();
}

QString DriveTile::detail() const
{
    return m_detail->isHidden() ? QString() : m_detail->text();
}

void DriveTile::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    m_title->setColor(AppTheme::of(this).onSurface);
    m_detail->setColor(m_warning ? c.warning : c.muted);
}

void DriveTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    GlassPanel::changeEvent(event);
}

// ---- ScanPage: pure parts ----

QString ScanPage::resolvedPath(const QString &text)
{
    // Turns typed text into the absolute path sent to the engine; empty text stays empty, so that
    // pathProblem() can ask for a path. With the home folder /Users/me, "~/a/../b" becomes
    // /Users/me/a/../b and then /Users/me/b, while "Downloads" becomes /Users/me/Downloads. Only a
    // lone "~" or a leading "~/" is expanded, so "~x" counts as a relative name inside the home
    // folder.
    QString path = cleanPath(text);
    if (path.isEmpty())
        return path;
    // "~" and "~/..." name the home folder, as a terminal would read them.
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // A relative path is read from the home folder; the engine is always sent an absolute, clean path.
    if (QDir::isRelativePath(path))
        path = QDir::home().absoluteFilePath(path);
    return QDir::cleanPath(path);
}

// Returns the message to show, or nullopt when the path can be scanned. It expects the result of
// resolvedPath(): a raw "~/x" would be looked up literally and not found.
std::optional<QString> ScanPage::pathProblem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("Choose a folder or file with Browse, or type its path.");
    // exists() follows links, so a link counts when its target is there.
    if (!QFileInfo::exists(path))
        return QStringLiteral("Vantel can't find that folder or file. Check the path, or use Browse.");
    return std::nullopt;
}

// The drive value may be a letter or a mount path. "E:\" is cut down to "E", so the label "KEY"
// gives "KEY (E:)"; a value that starts with a slash, such as "/Volumes/KEY", gives the label
// alone.
QString ScanPage::driveTitle(const QJsonObject &drive)
{
    QString letter = textAt(drive, QStringLiteral("drive"));
    letter.remove(QLatin1Char('\\')).remove(QLatin1Char(':'));
    const QString label = textAt(drive, QStringLiteral("label"));
    if (letter.startsWith(QLatin1Char('/')))
        return label;
    return label + QStringLiteral(" (") + letter + QStringLiteral(":)");
}

QString ScanPage::rawWarning()
{
    return QStringLiteral("Windows can't read this drive. Recovery can still find its files.");
}

// The comparison is exact and case-sensitive. The result decides the warning text and its colour,
// and it also withholds the tile's scan action.
bool ScanPage::isRaw(const QJsonObject &drive)
{
    return textAt(drive, QStringLiteral("fs")) == QLatin1String("RAW");
}

// The raw warning comes first, whatever size the engine reports. Otherwise used space is size
// minus free: 64 GB with 24 GB free reads as 40 GB used of 64 GB. A size of 0 or less gives no
// line at all.
std::optional<QString> ScanPage::driveDetail(const QJsonObject &drive)
{
    if (isRaw(drive))
        return rawWarning();
    const double size = numberAt(drive, QStringLiteral("size"));
    if (size > 0) {
        const double free = numberAt(drive, QStringLiteral("free"));
        return formatBytes(size - free) + QStringLiteral(" used of ") + formatBytes(size);
    }
    return std::nullopt;
}

// ---- ScanPage ----

ScanPage::ScanPage(ScanController *controller, QWidget *parent) : ScanPage(controller, Options(), parent) {}

// The controller may be null: the page then shows the chooser, its start buttons do nothing and no
// drives are queried. The five sections are added top to bottom, and sync() relies on the chooser
// being at index 0 of the column.
ScanPage::ScanPage(ScanController *controller, Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(options), m_pathChooser(&systemChooser)
{
    setObjectName(QStringLiteral("scanPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    // The extra bottom margin lets the last section scroll clear of the mascot strip.
    m_column->setContentsMargins(24, 0, 24, 24 + kMascotStripHeight);
    m_column->setSpacing(0);

    // 1. The chooser (or, with a record, the progress panel in its place).
    m_column->addWidget(buildChooser());

    // 2. External devices.
    auto *drives = new QWidget;
    auto *driveColumn = new QVBoxLayout(drives);
    driveColumn->setContentsMargins(0, 0, 0, 0);
    driveColumn->setSpacing(0);
    m_drivesHeading = plainLabel(QStringLiteral("External devices"), AppTheme::body(16, 600), drives);
    m_drivesHeading->setObjectName(QStringLiteral("drivesHeading"));
    driveColumn->addWidget(m_drivesHeading);
    driveColumn->addSpacing(10);
    m_driveList = new QVBoxLayout;
    m_driveList->setSpacing(0);
    driveColumn->addLayout(m_driveList);
    // The spacing above a section belongs to its box. The box is therefore what gets shown and
    // hidden, so that a hidden section leaves no gap behind.
    m_drivesBox = spacedAbove(drives, 22, content);
    m_drivesBox->hide();
    m_column->addWidget(m_drivesBox);

    // 3. The controller's error.
    m_error = new TextBlock;
    m_error->setObjectName(QStringLiteral("scanError"));
    m_error->setFont(AppTheme::body(13.5, 500));
    m_errorBox = spacedAbove(m_error, 12, content);
    m_errorBox->hide();
    m_column->addWidget(m_errorBox);

    // 4. Recent scans.
    m_recent = new RecentScans(controller ? controller->client() : nullptr, QStringLiteral("none"));
    m_recentBox = spacedAbove(m_recent, 18, content);
    m_column->addWidget(m_recentBox);

    // 5. The threats the followed scan found.
    auto *threats = new QWidget;
    m_threatList = new QVBoxLayout(threats);
    m_threatList->setContentsMargins(0, 0, 0, 0);
    m_threatList->setSpacing(0);
    auto *threatPanel = new GlassPanel(threats, QMargins(0, 8, 0, 8));
    threatPanel->setObjectName(QStringLiteral("scanThreats"));
    m_threatsBox = spacedAbove(threatPanel, 18, content);
    m_threatsBox->hide();
    m_column->addWidget(m_threatsBox);
    m_column->addStretch(1);
    // The scroll area is given the content only after its layout is in place, as QScrollArea
    // requires for a widget to show up properly.
    m_scroll->setWidget(content);

    if (controller)
        connect(controller, &ScanController::changed, this, &ScanPage::sync);
    m_drivePoll.setInterval(m_options.drivePoll);
    connect(&m_drivePoll, &QTimer::timeout, this, &ScanPage::pollDrives);
    restyle();
    // The first sync() brings the page to the controller's present state, because a scan may
    // already be running when the page is built and changed() might not come for a while.
    sync();
    // The first query goes out now; the timer alone would leave the drive list empty for a whole
    // interval.
    runInBackground(loadDrives(), QStringLiteral("drives"));
    m_drivePoll.start();
}

ScanPage::~ScanPage()
{
    m_drivePoll.stop();
}

// Creates the three cards along with their buttons and actions. m_startActions and m_startButtons
// share one order, quick, full, custom: sync() pairs them by index, and the Enter key in the path
// field looks at index 2. A new card needs an entry at the same place in both lists.
QWidget *ScanPage::buildChooser()
{
    auto startOf = [this](const QString &kind) {
        return [this, kind] {
            if (m_controller)
                runInBackground(m_controller->start(kind), QStringLiteral("scan"));
        };
    };
    m_startActions = {startOf(QStringLiteral("quick")), startOf(QStringLiteral("full")),
                      [this] { runInBackground(scanCustom(), QStringLiteral("scan")); }};
    auto *smart = new GradientButton(QStringLiteral("Start"), QStringLiteral("play_arrow_rounded"), m_startActions[0]);
    smart->setObjectName(QStringLiteral("startSmart"));
    auto *full = new GradientButton(QStringLiteral("Start"), QStringLiteral("play_arrow_rounded"), m_startActions[1]);
    full->setObjectName(QStringLiteral("startFull"));
    auto *custom = new GradientButton(QStringLiteral("Scan"), QStringLiteral("play_arrow_rounded"), m_startActions[2]);
    custom->setObjectName(QStringLiteral("startCustom"));
    m_startButtons = {smart, full, custom};

    // buildCustomRow() runs inside this list and creates m_path and m_browse, so neither may be
    // used before this statement.
    QList<ScanTypeCard *> cards{
        new ScanTypeCard(QStringLiteral("bolt_rounded"), QStringLiteral("Smart Scan"),
                         QStringLiteral("Programs running now, programs that start with macOS, Downloads, Desktop and "
                                        "temporary files. Takes a few minutes."),
                         smart),
        new ScanTypeCard(QStringLiteral("travel_explore_rounded"), QStringLiteral("Full scan"),
                         QStringLiteral("Every file on every local drive, including inside ZIP archives. Can take an "
                                        "hour or more."),
                         full),
        new ScanTypeCard(QStringLiteral("folder_open_rounded"), QStringLiteral("Custom scan"),
                         QStringLiteral("One folder or file you choose."), custom, buildCustomRow()),
    };
    // Tab goes through the cards as they read: Start, Start, the path, Browse, Scan.
    QWidget::setTabOrder(full, m_path);
    QWidget::setTabOrder(m_path, m_browse);
    QWidget::setTabOrder(m_browse, custom);
    m_chooser = new ScanChooser(cards);
    m_chooser->setObjectName(QStringLiteral("scanChooser"));
    return m_chooser;
}

QWidget *ScanPage::buildCustomRow()
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *field = new QVBoxLayout;
    field->setSpacing(4);
    m_path = new QLineEdit(row);
    m_path->setObjectName(QStringLiteral("customPath"));
    m_path->setPlaceholderText(QStringLiteral("Path"));
    m_path->setAccessibleName(QStringLiteral("Path"));
    m_path->setFont(AppTheme::body(13.5));
    m_path->setMinimumHeight(40);
    m_path->setMinimumWidth(60);
    field->addWidget(m_path);
    m_pathErrorText = new TextBlock(QString(), row);
    m_pathErrorText->setObjectName(QStringLiteral("customPathError"));
    m_pathErrorText->setFont(AppTheme::body(12));
    m_pathErrorText->setMaxLines(4);
    m_pathErrorText->hide();
    field->addWidget(m_pathErrorText);
    h->addLayout(field, 1);
    m_browse = new cards::ActionButton(QStringLiteral("Browse"), QStringLiteral("folder_open_rounded"),
                                       cards::ActionButton::Style::Outlined, [] {}, row);
    m_browse->setObjectName(QStringLiteral("browse"));
    // Aligned to the top so that Browse stays level with the field when the error text opens below
    // it.
    h->addWidget(m_browse, 0, Qt::AlignTop);

    // Any edit withdraws the message, since it was about the old text. The check spares a full
    // restyle on each keystroke when no message is on show.
    connect(m_path, &QLineEdit::textChanged, this, [this] {
        if (m_pathError)
            setPathError(std::nullopt);
    });
    // Enter does what the Scan button does. sync() takes the button's action away while a scan
    // runs, so the key is dead for the same time.
    connect(m_path, &QLineEdit::returnPressed, this, [this] {
        if (m_startButtons.value(2) && m_startButtons.at(2)->hasAction())
            runInBackground(scanCustom(), QStringLiteral("scan"));
    });
    connect(m_browse, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        const QColor ink = AppTheme::of(this).onSurface;
        QAction *folder = menu.addAction(glyphIcon(QStringLiteral("folder_rounded"), ink),
                                         QStringLiteral("Choose a folder…"));
        menu.addAction(glyphIcon(QStringLiteral("insert_drive_file_rounded"), ink), QStringLiteral("Choose a file…"));
        QPointer<ScanPage> self(this);
        QAction *chosen = menu.exec(m_browse->mapToGlobal(QPoint(0, m_browse->height() + 4)));
        if (!self || !chosen)
            return;
        // A dismissed menu has already returned above, so anything but the folder entry is the
        // file entry.
        browse(chosen == folder);
    });
    return row;
}

// Fills the path field from the chooser and doesn't start a scan; that still takes the Scan button
// or Enter. A cancelled dialog or an empty result leaves the typed text as it was.
void ScanPage::browse(bool folder)
{
    if (!m_pathChooser)
        return;
    QPointer<ScanPage> self(this);
    const std::optional<QString> chosen = m_pathChooser(
        this, folder, folder ? QStringLiteral("Scan this folder") : QStringLiteral("Scan this file"));
    if (!self || !chosen || chosen->isEmpty())
        return;
    // Replacing the text clears a message on show.
    m_path->setText(*chosen);
}

void ScanPage::browseFolder()
{
    browse(true);
}

void ScanPage::browseFile()
{
    browse(false);
}

// Checks the typed path and hands it to the controller as a custom scan. The path is resolved on
// each start and the field keeps the text as typed.
QCoro::Task<> ScanPage::scanCustom()
{
    const QString path = resolvedPath(m_path->text());
    const std::optional<QString> message = pathProblem(path);
    // Tested before the message is shown, so that a bad path raises no error while another scan is
    // running.
    if (!m_controller || m_controller->running())
        co_return;
    if (message) {
        setPathError(message);
        co_return;
    }
    QStringList paths;
    paths.append(path);
    co_await m_controller->start(QString::fromLatin1("custom"), paths);
}

// The one place that changes the path error, so text, visibility, the "invalid" property and the
// border colour stay together. nullopt clears all of them. m_pathError must be set first, because
// restyle() picks the border from it.
void ScanPage::setPathError(std::optional<QString> message)
{
    m_pathError = std::move(message);
    m_pathErrorText->setText(m_pathError.value_or(QString()));
    m_pathErrorText->setVisible(m_pathError.has_value());
    m_path->setProperty("invalid", m_pathError.has_value());
    restyle();
}

void ScanPage::pollDrives()
{
    // One query at a time from the timer: a slow answer is never overtaken by the next tick's.
    if (m_driveQueries > 0)
        return;
    runInBackground(loadDrives(), QStringLiteral("drives"));
}

QCoro::Task<> ScanPage::loadDrives()
{
    if (!m_controller || !m_controller->client())
        co_return;
    QPointer<ScanPage> self(this);
    // Numbers the queries in the order they are sent. Suppose the timer sends query 4 and a
    // finished eject sends query 5: if 5 is answered first, m_driveApplied becomes 5, and the late
    // answer 4 is dropped because 4 > 5 is false. Without this, the ejected drive could come back
    // into the list.
    const quint64 seq = ++m_driveSeq;
    // A count and not a flag, since the reload after an eject doesn't go through pollDrives() and
    // can overlap a timer query. Polling resumes when the count is back at 0.
    ++m_driveQueries;
    std::optional<QList<QJsonObject>> answer;
    try {
        answer = co_await m_controller->client()->externalDrives();
    } catch (const EngineException &) {
        // Silent: the last list stays.
    }
    if (!self)
        co_return;
    --m_driveQueries;
    // An answer to an older query never replaces a newer one.
    if (answer && seq > m_driveApplied) {
        m_driveApplied = seq;
        // An unchanged list is left alone, so the regular polls don't rebuild the tiles under the
        // pointer.
        if (*answer != m_drives) {
            m_drives = std::move(*answer);
            syncDrives();
        }
    }
    // Sent after a failed or outdated answer too, so it means that a query has ended, not that the
    // list changed.
    emit drivesLoaded();
}

// The drive is taken by value, so it stays valid in the coroutine after its tile is gone. An
// engine error becomes a toast and ends here, which lets EjectButton::press() go on and clear its
// busy state.
QCoro::Task<> ScanPage::eject(QJsonObject drive)
{
    if (!m_controller || !m_controller->client())
        co_return;
    QPointer<ScanPage> self(this);
    const QString label = textAt(drive, QString::fromLatin1("label"));
    const QString name = textAt(drive, QString::fromLatin1("drive"));
    try {
        co_await m_controller->client()->ejectDrive(name);
    } catch (const EngineException &e) {
        if (self)
            VantelToast::showToast(this, e.message(), ToastKind::Error);
        co_return;
    }
    if (!self)
        co_return;
    VantelToast::showToast(this, QString::fromLatin1("You can now unplug it."), ToastKind::Success,
                           label + QString::fromLatin1(" is safe to remove"));
    // Reloads at once so that the ejected drive leaves the list without waiting for the next poll.
    runInBackground(loadDrives(), QString::fromLatin1("drives"));
}

// Rebuilds what the page shows from the controller's state alone, so it can run any number of
// times and in any state. It runs once from the constructor and then on each changed(), which
// during a scan means about once per poll.
void ScanPage::sync()
{
    const std::optional<ScanRecord> record = m_controller ? m_controller->record() : std::nullopt;
    const bool running = m_controller && m_controller->running();

    // 1. Chooser or progress panel.
    m_chooser->setVisible(!record);
    // While a scan runs the buttons get an empty action, and they get their own back by index
    // afterwards. scanCustom() and the controller check again, so a start that slips through does
    // nothing.
    for (int i = 0; i < m_startButtons.size(); ++i)
        m_startButtons.at(i)->setOnPressed(running ? std::function<void()>() : m_startActions.value(i));
    m_browse->setEnabled(!running);
    if (record) {
        // The panel is made for the first record and then updated in place, so its entrance fade
        // plays once per scan and not on each poll.
        if (!m_progress) {
            m_progress = new ScanProgressPanel;
            m_progressFade = new EntranceFade(m_progress, 0);
            // Index 1 is right after the chooser, which is hidden now, so the panel appears in its
            // place above the drives.
            m_column->insertWidget(1, m_progressFade);
        }
        // The panel keeps these callbacks, so they hold a guarded pointer and do nothing once the
        // controller is gone.
        QPointer<ScanController> controller = m_controller;
        std::function<void()> stop;
        std::function<void()> newScan;
        // Just one of the two callbacks is set: a running scan can be stopped, a finished one can
        // be cleared to bring the chooser back.
        if (running)
            stop = [controller] {
                if (controller)
                    runInBackground(controller->cancel(), QStringLiteral("scan"));
            };
        else
            newScan = [controller] {
                if (controller)
                    controller->clear();
            };
        m_progress->setScan(*record, std::move(stop), std::move(newScan), m_controller->cancelling(),
                            m_controller->error());
    } else if (m_progress) {
        m_progressFade->hide();
        // This can run from inside the panel's own button: newScan calls clear(), which emits
        // changed(), which leads here. Deleting the panel directly would destroy it while its
        // handler is still on the stack. The null pointers make the next record build a new one.
        m_progressFade->deleteLater();
        m_progressFade = nullptr;
        m_progress = nullptr;
    }

    // 2. Drives.
    syncDrives();

    // 3. Error.
    const std::optional<QString> error = m_controller ? m_controller->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_errorBox->setVisible(error.has_value());

    // 4. Recent scans, told to load again whenever the followed scan changes state.
    m_recentBox->setVisible(!record || !running);
    // The key joins id and status, so it stays the same from poll to poll and changes when the
    // scan ends or another one is followed. Without a record it is "none", the value the list was
    // created with.
    m_recent->setReloadKey(record ? record->id() + QLatin1Char(':') + record->status() : QStringLiteral("none"));

    // 5. Threats found.
    syncThreats();
}

// Called both when the drive list changes and when the controller does. Tiles are rebuilt only for
// a changed list, but their scan actions and the visibility of the section are set each time,
// since these depend on the scan.
void ScanPage::syncDrives()
{
    const bool hasRecord = m_controller && m_controller->record();
    const bool running = m_controller && m_controller->running();
    QList<QJsonObject> shown;
    for (DriveTile *tile : m_driveTiles)
        shown << tile->drive();
    if (shown != m_drives) {
        for (DriveTile *tile : m_driveTiles) {
            // Hidden at once so that old and new tiles are never seen together. Deletion waits for
            // the event loop, because a tile may still be handling an event of its own.
            tile->hide();
            tile->deleteLater();
        }
        m_driveTiles.clear();
        // Takes out the spacers as well as the tiles' items; spacers belong to no widget and would
        // pile up with each rebuild. Deleting a layout item doesn't delete its widget, so the
        // tiles are still there for deleteLater().
        while (QLayoutItem *item = m_driveList->takeAt(0))
            delete item;
        for (const QJsonObject &drive : m_drives) {
            QPointer<ScanPage> self(this);
            // The action holds its own copy of the drive and a guarded page pointer, so it stays
            // usable after the tile or the page has gone.
            auto *tile = new DriveTile(drive, [self, drive]() -> QCoro::Task<> {
                if (self)
                    co_await self->eject(drive);
            });
            m_driveList->addWidget(tile);
            m_driveList->addSpacing(10);
            m_driveTiles << tile;
        }
    }
    for (DriveTile *tile : m_driveTiles) {
        if (running || isRaw(tile->drive())) {
            tile->setScanAction({});
        } else {
            // The drive's own name is the single path of a "usb" scan. It is copied into the
            // action, which therefore doesn't refer to the tile.
            const QString name = textAt(tile->drive(), QStringLiteral("drive"));
            QPointer<ScanController> controller = m_controller;
            tile->setScanAction([controller, name] {
                if (controller)
                    runInBackground(controller->start(QStringLiteral("usb"), {name}), QStringLiteral("scan"));
            });
        }
    }
    // Any record hides the section, a finished one too, until clear() removes it. The tiles are
    // kept meanwhile and polling goes on, so the list is up to date when it returns.
    m_drivesBox->setVisible(!hasRecord && !m_drives.isEmpty());
}

void ScanPage::syncThreats()
{
    // The conditional yields a temporary copy, and binding it to a const reference keeps that copy
    // alive to the end of the method.
    const std::optional<ScanRecord> &record = m_controller ? m_controller->record() : std::nullopt;
    const QList<Threat> threats = record ? record->threats() : QList<Threat>();
    // Each poll brings a complete list, so it is compared with the one on show, and the tiles are
    // rebuilt only when it differs. Threats can therefore appear while the scan is still running.
    if (threats != m_shownThreats) {
        m_shownThreats = threats;
        for (ThreatTile *tile : m_threatTiles) {
            tile->hide();
            // This list holds no spacers, and a layout drops a widget's item when the widget is
            // destroyed, so no items need to be removed by hand.
            tile->deleteLater();
        }
        m_threatTiles.clear();
        for (const Threat &threat : threats) {
            auto *tile = new ThreatTile(threat);
            m_threatList->addWidget(tile);
            m_threatTiles << tile;
        }
    }
    m_threatsBox->setVisible(!threats.isEmpty());
}

// Applies the theme colours to the parts that hold their own copy of them. It runs on
// construction, on a palette change and whenever the path error changes, as the error decides the
// border and focus colours of the field.
void ScanPage::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    const ThemeData theme = AppTheme::of(this);
    setTextColor(m_drivesHeading, theme.onSurface);
    m_error->setColor(c.danger);
    m_pathErrorText->setColor(c.danger);
    const QColor border = m_pathError ? c.danger : c.hairline;
    const QColor focus = m_pathError ? c.danger : theme.primary;
    // The field's own look (a style sheet on the field alone; nothing above it is pinned).
    m_path->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 10px; padding: 0 10px; selection-background-color: %5; }"
                                         "QLineEdit:focus { border: 1.5px solid %4; }"
                                         "QLineEdit:disabled { color: %6; }")
                              .arg(c.glass.name(QColor::HexArgb), theme.onSurface.name(QColor::HexArgb),
                                   border.name(QColor::HexArgb), focus.name(QColor::HexArgb),
                                   kit::faded(theme.primary, 0.35).name(QColor::HexArgb),
                                   c.muted.name(QColor::HexArgb)));
    // The placeholder colour isn't part of the style sheet above, so it goes in through the
    // palette. The palette is set on the field and not on the page, so it doesn't trigger the
    // page's changeEvent() and loop back here.
    QPalette palette = m_path->palette();
    palette.setColor(QPalette::PlaceholderText, c.muted);
    m_path->setPalette(palette);
    // A slim scroll bar that sits quietly on the page background.
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                       "QScrollBar::handle:vertical:hover { background: %2; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(kit::faded(c.muted, 0.35).name(QColor::HexArgb), kit::faded(c.muted, 0.6).name(QColor::HexArgb)));
}

void ScanPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// The getters from here on test isHidden() and not isVisible(): it reports what sync() decided for
// the section even while the page itself is off screen, where isVisible() would be false for
// everything.
bool ScanPage::drivesShown() const
{
    return !m_drivesBox->isHidden();
}

bool ScanPage::chooserShown() const
{
    return !m_chooser->isHidden();
}

bool ScanPage::recentShown() const
{
    return !m_recentBox->isHidden();
}

// A hidden box reads as no error, which matches sync() showing the box only when the controller
// has one.
QString ScanPage::errorText() const
{
    return m_errorBox->isHidden() ? QString() : m_error->text();
}

bool ScanPage::threatsShown() const
{
    return !m_threatsBox->isHidden();
}

} // namespace vantel
