/*
 * Shows the engine's drives with their fill bars and, below them, connected volumes that can be
 * mounted. load() fetches both lists and stores them together, and sync() turns them into the
 * status, the accent and the rows. mount() sends one request through the action runner, lets the
 * engine settle and loads again. m_mounting remembers which volumes are under way, so rows rebuilt
 * in the meantime get their busy state back. Inks are kept next to the colours made from them, so
 * a palette change can colour the card anew.
 */
#include "features/performance/drives_card.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "features/performance/perf_common.h"
#include "kit/page/action_runner.h"
#include "kit/page/bars.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/glass_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using namespace performance;

namespace {
// Suspends the calling coroutine without blocking the event loop. The timer lives in the
// coroutine's frame and so lasts through the wait.
QCoro::Task<> waitFor(Ms delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// Sets *mounted only once the request has come back without an exception. The flag belongs to the
// caller, which has to outlive this task.
QCoro::Task<> mountOne(QPointer<EngineClient> client, int disk, int partition, bool *mounted)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonValue> call = client->mountVolume(disk, partition);
    co_await std::move(call);
    *mounted = true;
}

} // namespace

// After a mount that went through, the engine needs a moment before the new drive shows in its lists.
QCoro::Task<> DrivesCard::settleAndLoad(QPointer<DrivesCard> self, Ms settle, bool mounted)
{
    // After a failed mount there is nothing new to read, so both the wait and the reload are
    // skipped.
    if (!mounted)
        co_return;
    // The card can be deleted during this wait, which is why the function is static and asks the
    // guarded pointer afterwards.
    co_await waitFor(settle);
    if (self)
        co_await self->load();
}

namespace {
} // namespace

// Ties a volume to its entry in m_mounting and to its mount button. Without the colon, disk 1
// partition 12 and disk 11 partition 2 would share a key.
QString DrivesCard::volumeKey(const QJsonObject &volume)
{
    return textIn(volume, QStringLiteral("disk_number")) + QLatin1Char(':') +
           textIn(volume, QStringLiteral("partition_number"));
}

// Falls back to the "drive" field for a drive without a name, so that the status line and the row
// name it alike.
QString DrivesCard::driveName(const QJsonObject &drive)
{
    const QString name = textIn(drive, QStringLiteral("name"));
    return name.isEmpty() ? textIn(drive, QStringLiteral("drive")) : name;
}

// Matches these two words exactly; a missing or unknown health value does not count as poor and
// gets no badge.
bool DrivesCard::poorHealth(const QJsonObject &drive)
{
    const QString health = drive.value(QStringLiteral("health")).toString();
    return health == QLatin1String("Warning") || health == QLatin1String("Unhealthy");
}

// The limit is the one at which barInk() turns to Danger. Keep the two equal, or the status line
// and the bar contradict each other.
bool DrivesCard::full(const QJsonObject &drive)
{
    return numberIn(drive, QStringLiteral("used_percent")) >= 90;
}

// Tested from the top down: 92 gives Danger, 85 Warning and 79.9 Brand. At 85 the bar already
// warns while full() does not yet count the drive.
Ink DrivesCard::barInk(double usedPercent)
{
    if (usedPercent >= 90)
        return Ink::Danger;
    if (usedPercent >= 80)
        return Ink::Warning;
    return Ink::Brand;
}

DrivesCard::DrivesCard(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new cards::ActionRunner(this))
{
    setObjectName(QStringLiteral("drivesCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<DrivesCard> self(this);
    m_refresh = new ActionButton(QString(), QStringLiteral("refresh"), ActionButton::Style::Text, [self] {
        if (self)
            runInBackground(self->load(), QStringLiteral("drives card"));
    });
    m_refresh->setObjectName(QStringLiteral("drivesRefresh"));
    m_refresh->setToolTip(QStringLiteral("Check again, for a drive just plugged in"));
    m_refresh->setAccessibleName(QStringLiteral("Check again, for a drive just plugged in"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new cards::SweepBar(4);
    column->addWidget(m_bar);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(12);
    column->addLayout(m_rows);
    FeatureCardOptions options;
    options.icon = QStringLiteral("storage");
    options.title = QStringLiteral("Drives");
    options.description =
        QStringLiteral("How full each drive is. macOS keeps its drives optimised by itself.");
    options.trailing = m_refresh;
    options.body = body;
    options.status = QString();
    m_card = new FeatureCard(options);
    outer->addWidget(m_card);
    // m_drives is still unset here, so this draws the "Reading your drives…" state with the
    // sweeping bar.
    sync();
    // Comes after the widgets are made, because load() sets the refresh button busy before its
    // first wait.
    runInBackground(load(), QStringLiteral("drives card"));
}

DrivesCard::~DrivesCard() = default;

QString DrivesCard::statusText() const
{
    return m_card->statusText()->text();
}

// Asks for the drives and then for the unmounted volumes, and stores neither until both have
// answered. A failure in either request leaves both lists as they were.
QCoro::Task<> DrivesCard::load()
{
    QPointer<DrivesCard> self(this);
    QPointer<EngineClient> client = m_client;
    m_busy = true;
    m_refresh->setBusy(true);
    try {
        co_await cards::needClient(client);
        QCoro::Task<QJsonArray> drivesCall = client->drives();
        const QJsonArray drives = co_await std::move(drivesCall);
        // Asked a second time because the client can go away while the first list is awaited.
        co_await cards::needClient(client);
        QCoro::Task<QJsonArray> unmountedCall = client->unmountedDrives();
        const QJsonArray unmounted = co_await std::move(unmountedCall);
        // The answers can arrive after the card is gone, so the members are written only behind
        // this check. The one after the catch covers the failure path as well.
        if (self) {
            m_drives = mapsIn(drives);
            m_unmounted = mapsIn(unmounted);
            sync();
            emit loaded();
        }
    } catch (const EngineException &) {
        // What is shown stays; the refresh button tries again.
    }
    if (!self)
        co_return;
    m_busy = false;
    m_refresh->setBusy(false);
}

// Mounts one volume and keeps its button busy until the runner has finished, reload included. The
// volume is taken by value, since the row it came from may be replaced during the wait.
QCoro::Task<> DrivesCard::mount(QJsonObject volume)
{
    const QString key = volumeKey(volume);
    // A second press for the same volume is ignored. Other volumes have other keys and are not
    // held up here.
    if (m_mounting.contains(key))
        co_return;
    QPointer<DrivesCard> self(this);
    QPointer<EngineClient> client = m_client;
    // Copied now so that the reload step needs nothing from the card until the wait is over.
    const Ms settle = m_settle;
    m_mounting.insert(key);
    syncMounting();
    cards::ActionOptions options;
    // The counter gives each call a key of its own; what stops a double mount is m_mounting, not
    // this key.
    options.key = QStringLiteral("mount %1").arg(++m_presses);
    options.exclusive = false;
    options.doneText = QStringLiteral("Windows is asking for your permission to mount this drive.");
    // The volume stays in its mounting state through the reload after a mount that went through.
    bool mounted = false;
    // mounted is a local of this coroutine, captured by reference here and in the action. That
    // holds because the coroutine stays suspended below until the run ends; neither lambda may be
    // kept for longer.
    options.reload = [self, settle, &mounted] { return settleAndLoad(self, settle, mounted); };
    const int disk = volume.value(QStringLiteral("disk_number")).toInt();
    const int partition = volume.value(QStringLiteral("partition_number")).toInt();
    cards::ActionRunner::Action action = [client, disk, partition, &mounted] {
        return mountOne(client, disk, partition, &mounted);
    };
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(options));
    co_await std::move(running);
    if (!self)
        co_return;
    // Done after success and failure alike, so a volume that could not be mounted can be tried
    // again.
    m_mounting.remove(key);
    syncMounting();
}

// Redraws the status and the accent each time, but the rows only when a list has changed. The
// status takes the most serious case first: poor health, then a full drive, then an unmounted
// volume. With one drive failing and another full, only the failing one is named.
void DrivesCard::sync()
{
    const bool loaded = m_drives.has_value();
    // Only the first read shows the sweeping bar; later loads show on the refresh button.
    m_bar->setVisible(!loaded);
    if (!loaded) {
        m_card->setStatus(QStringLiteral("Reading your drives…"));
        m_statusInk = Ink::Muted;
        m_tileInk.reset();
    } else {
        QStringList poor;
        QStringList fullNames;
        for (const QJsonObject &d : *m_drives) {
            if (poorHealth(d))
                poor << driveName(d);
            if (full(d))
                fullNames << driveName(d);
        }
        if (!poor.isEmpty()) {
            m_card->setStatus(poor.join(QStringLiteral(", ")) + QStringLiteral(" needs repairing"));
            m_statusInk = Ink::Danger;
        } else if (!fullNames.isEmpty()) {
            m_card->setStatus(fullNames.join(QStringLiteral(", ")) + QStringLiteral(" is almost full"));
            m_statusInk = Ink::Warning;
        } else if (m_unmounted && !m_unmounted->isEmpty()) {
            m_card->setStatus(QStringLiteral("A connected drive isn't mounted yet"));
            m_statusInk = Ink::Warning;
        } else {
            m_card->setStatus(QStringLiteral("Plenty of space on every drive"));
            m_statusInk = Ink::Success;
        }
        // The accent follows the drives alone: a volume waiting to be mounted turns the status dot
        // to warning but leaves the tile plain.
        if (!poor.isEmpty())
            m_tileInk = Ink::Danger;
        else if (!fullNames.isEmpty())
            m_tileInk = Ink::Warning;
        else
            m_tileInk.reset();
    }
    m_card->setDotColor(cards::inkColor(this, m_statusInk));
    m_card->setAccent(m_tileInk ? std::optional<QColor>(cards::inkColor(this, *m_tileInk)) : std::nullopt);

    // An unset list counts as empty here, so the code below need not tell "not read yet" from
    // "none found".
    const QList<QJsonObject> drives = m_drives.value_or(QList<QJsonObject>{});
    const QList<QJsonObject> volumes = m_unmounted.value_or(QList<QJsonObject>{});
    // Returning here keeps the present row widgets, and with them the busy state of their mount
    // buttons.
    if (drives == m_shownDrives && volumes == m_shownVolumes)
        return;
    // The rows change only when the lists do (a new row's bar grows in when it first shows).
    for (QWidget *row : m_driveRows + m_volumeRows) {
        m_rows->removeWidget(row);
        // deleteLater() removes the row only once the event loop runs again, so it is hidden until
        // then.
        row->hide();
        row->deleteLater();
    }
    m_driveRows.clear();
    m_volumeRows.clear();
    for (const QJsonObject &d : drives) {
        QWidget *row = driveRow(d);
        m_rows->addWidget(row);
        row->show();
        m_driveRows << row;
    }
    for (const QJsonObject &v : volumes) {
        QWidget *row = volumeRow(v);
        m_rows->addWidget(row);
        row->show();
        m_volumeRows << row;
    }
    m_shownDrives = drives;
    m_shownVolumes = volumes;
    // New mount buttons start idle; a volume that is still in m_mounting has to be shown as busy
    // again.
    syncMounting();
}

// Builds one line of name, media, health badge and free space, with the fill bar under it. Media
// and badge are left out when there is nothing to say.
QWidget *DrivesCard::driveRow(const QJsonObject &drive)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("driveRow"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    const bool system = isTrue(drive, QStringLiteral("system"));
    line->addWidget(
        new cards::Glyph(system ? QStringLiteral("laptop") : QStringLiteral("storage"), 18, Ink::Muted), 0,
        Qt::AlignVCenter);
    auto *name = new Text(QString(), 14, 650);
    name->setObjectName(QStringLiteral("driveName"));
    name->setOneLine();
    name->setTextAndTip(driveName(drive));
    // The name takes only the width it needs, so the media text and the badge follow it directly,
    // and the stretch further on pushes the free space to the right edge.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line->addWidget(name, 0, Qt::AlignVCenter);
    const QString media = textIn(drive, QStringLiteral("media"));
    if (!media.isEmpty()) {
        auto *mediaText = new Text(QString(), 11.5, 500, Ink::Muted);
        mediaText->setObjectName(QStringLiteral("driveMedia"));
        mediaText->setOneLine();
        mediaText->setTextAndTip(media);
        mediaText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        line->addWidget(mediaText, 0, Qt::AlignVCenter);
    }
    // Both poor states use the Danger ink and differ only in words: "Unhealthy" reads "Needs
    // repair", and "Warning" reads "Worth checking".
    if (poorHealth(drive)) {
        auto *badge = new QWidget;
        badge->setObjectName(QStringLiteral("healthBadge"));
        auto *b = new QHBoxLayout(badge);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(3);
        b->addWidget(new cards::Glyph(QStringLiteral("error"), 14, Ink::Danger), 0, Qt::AlignVCenter);
        auto *badgeText =
            new Text(drive.value(QStringLiteral("health")).toString() == QLatin1String("Unhealthy")
                         ? QStringLiteral("Needs repair")
                         : QStringLiteral("Worth checking"),
                     11.5, 700, Ink::Danger);
        badgeText->setObjectName(QStringLiteral("healthBadgeText"));
        badgeText->setWrap(false);
        b->addWidget(badgeText, 0, Qt::AlignVCenter);
        line->addWidget(badge, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    auto *space = new Text(QStringLiteral("%1 free of %2")
                               .arg(formatBytes(numberIn(drive, QStringLiteral("free"))),
                                    formatBytes(numberIn(drive, QStringLiteral("total")))),
                           12, 500, Ink::Muted);
    space->setObjectName(QStringLiteral("driveSpace"));
    space->setWrap(false);
    line->addWidget(space, 0, Qt::AlignVCenter);
    column->addLayout(line);
    const double used = numberIn(drive, QStringLiteral("used_percent"));
    auto *bar = new cards::FillBar(8, barInk(used));
    bar->setObjectName(QStringLiteral("driveBar"));
    // The engine gives a percentage and the bar takes a fraction: 85 becomes 0.85.
    bar->setFraction(used / 100);
    bar->setGrowOnShow(900);
    column->addWidget(bar);
    return row;
}

// The raw flag picks the icon, the explanation and the tint together, so a volume whose file
// system can't be read stands out from one that only lacks a drive letter.
QWidget *DrivesCard::volumeRow(const QJsonObject &volume)
{
    const bool raw = isTrue(volume, QStringLiteral("raw"));
    auto *content = new QWidget;
    auto *h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new cards::Glyph(raw ? QStringLiteral("sd_card_alert") : QStringLiteral("usb"), 22,
                                  raw ? Ink::Warning : Ink::Muted),
                 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new Text(QString(), 13.5, 650);
    title->setObjectName(QStringLiteral("volumeTitle"));
    title->setOneLine();
    title->setTextAndTip(textIn(volume, QStringLiteral("name")) + QStringLiteral(" · ") +
                         formatBytes(numberIn(volume, QStringLiteral("bytes"))));
    texts->addWidget(title);
    auto *line =
        new Text(raw ? QStringLiteral("Connected, but Windows can't read its file system yet — mounting it "
                                      "lets Vantel check whether it can be repaired")
                     : QStringLiteral("Connected, but Windows hasn't given it a drive letter"),
                 12, 400, raw ? Ink::Warning : Ink::Muted);
    line->setObjectName(QStringLiteral("volumeLine"));
    texts->addWidget(line);
    h->addLayout(texts, 1);
    QPointer<DrivesCard> self(this);
    // The lambda keeps its own copy of the volume, so a press does not depend on m_unmounted,
    // which a load can replace at any time.
    auto *mount =
        new ActionButton(QStringLiteral("Mount"), QStringLiteral("power_settings_new"),
                         ActionButton::Style::Tonal, [self, volume] {
                             if (self)
                                 runInBackground(self->mount(volume), QStringLiteral("drives card"));
                         });
    mount->setObjectName(QStringLiteral("mountButton"));
    // syncMounting() reads this key from the button, so it must be made by the same volumeKey()
    // that mount() uses.
    mount->setProperty("volumeKey", volumeKey(volume));
    h->addWidget(mount, 0, Qt::AlignVCenter);
    auto *box = new GlassPanel(content, QMargins(12, 10, 12, 10));
    box->setObjectName(QStringLiteral("volumeRow"));
    box->setLift(false);
    box->setTint(cards::inkColor(this, raw ? Ink::Warning : Ink::Brand));
    return box;
}

// Each row in m_volumeRows comes from volumeRow(), which gives it a "mountButton". The found
// pointer is used without a check, so a kind of row without that button must not be added to the
// list.
void DrivesCard::syncMounting()
{
    for (QWidget *row : std::as_const(m_volumeRows)) {
        auto *button = row->findChild<ActionButton *>(QStringLiteral("mountButton"));
        button->setBusy(m_mounting.contains(button->property("volumeKey").toString()),
                        QStringLiteral("Mounting…"));
    }
}

void DrivesCard::changeEvent(QEvent *event)
{
    // The card is handed finished colours, not inks, so they have to be worked out again from the
    // stored inks when the palette changes.
    if (event->type() == QEvent::PaletteChange) {
        m_card->setDotColor(cards::inkColor(this, m_statusInk));
        m_card->setAccent(m_tileInk ? std::optional<QColor>(cards::inkColor(this, *m_tileInk))
                                    : std::nullopt);
    }
    QWidget::changeEvent(event);
}

} // namespace vantel
