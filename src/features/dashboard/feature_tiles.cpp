/*
 * Turns an engine status into twelve tile descriptions and shows them in a grid that reflows with
 * its width. featureTiles only builds values; TileGrid::setTiles makes a FeatureTile for each and
 * on later calls passes new content to the same tiles. A tile shows its switch and button row only
 * when the matching field is set, and takes its colour from whether it has something to warn
 * about. An empty callback is the shared sign that a control cannot be used now. The grid measures
 * and places its tiles with one routine, so both give the same heights.
 */
#include "features/dashboard/feature_tiles.h"

#include "core/engine/protection_state.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/text_block.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/page/card_kit.h"
#include "features/dashboard/dashboard_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel {

using dashboard::shortTime;
using dashboard::sizeText;

// ---- The twelve tiles ----

QList<TileContent> featureTiles(const EngineStatus &s, const TileActions &a, const QDateTime &now)
{
    // Switches act through the runner and are disabled while it runs.
    auto guarded = [&a](const std::function<void(bool)> &f) { return a.busy ? std::function<void(bool)>() : f; };
    // Both helpers give back an empty function while an action runs, which FeatureTile turns into
    // a disabled button. They refer to the caller's actions and are used only during this call;
    // the functions they return are copies.
    auto guardedPress = [&a](const std::function<void()> &f) { return a.busy ? std::function<void()>() : f; };
    QList<TileContent> tiles;

    TileContent realtime;
    realtime.icon = QStringLiteral("shield_moon_outlined");
    realtime.title = QStringLiteral("Real-time protection");
    realtime.text = s.realtimeRunning()
                        ? QStringLiteral("Checking new files in %1 folders").arg(s.realtimePaths().size())
                        : QStringLiteral("New files are not checked");
    // Setting a value is what gives a tile its switch. Tiles that leave it unset, such as the
    // quarantine, show none.
    realtime.value = s.realtimeRunning();
    realtime.onChanged = guarded(a.setRealtime);
    tiles << realtime;

    TileContent shield;
    shield.icon = QStringLiteral("lock_person_outlined");
    shield.title = QStringLiteral("Ransomware shield");
    if (s.shieldRunning()) {
        shield.text = QStringLiteral("Guarding %1 folders").arg(s.shieldFolders().size());
        if (!s.shieldAlerts().isEmpty())
            shield.text += QStringLiteral(" - %1 alerts").arg(s.shieldAlerts().size());
    } else {
        shield.text = QStringLiteral("Documents and photos are not guarded");
    }
    shield.value = s.shieldRunning();
    shield.onChanged = guarded(a.setShield);
    tiles << shield;

    TileContent rollback;
    rollback.icon = QStringLiteral("restore_page_outlined");
    rollback.title = QStringLiteral("Ransomware rollback");
    rollback.text = s.rollbackRunning() ? QStringLiteral("%1 files kept safe (%2)")
                                              .arg(groupedDigits(s.rollbackFiles()), sizeText(s.rollbackBytes()))
                                        : QStringLiteral("Turn on the ransomware shield to keep safe copies");
    rollback.warn = !s.rollbackRunning();
    // Without a recorded attack the button stays unset and the tile hides its whole button row.
    if (s.lastAttack())
        rollback.button = TileButton{QStringLiteral("Restore files"), QStringLiteral("restore"),
                                     guardedPress(a.restoreFiles), false};
    tiles << rollback;

    TileContent usb;
    usb.icon = QStringLiteral("usb");
    usb.title = QStringLiteral("USB auto-scan");
    usb.text = s.usbAutoscan() ? QStringLiteral("Drives are scanned when plugged in") : QStringLiteral("Off");
    usb.value = s.usbAutoscan();
    usb.onChanged = guarded(a.setUsbAutoscan);
    tiles << usb;

    TileContent database;
    database.icon = QStringLiteral("storage_outlined");
    database.title = QStringLiteral("Virus database");
    database.text = QStringLiteral("%1 rules, %2 signatures").arg(groupedDigits(s.yaraRules()), groupedDigits(s.signatures()));
    database.warn = protection::databaseStale(s, now);
    // The label must match the one DashboardPage::update gives the runner. During any other action
    // the button keeps its usual text but loses its callback. That includes "fix", even when the
    // fix itself is updating the database.
    if (a.what == QLatin1String("update"))
        database.button = TileButton{QStringLiteral("Updating…"), QString(), {}, true};
    else
        database.button = TileButton{QStringLiteral("Update now"), QStringLiteral("sync"), guardedPress(a.update), false};
    tiles << database;

    TileContent schedule;
    schedule.icon = QStringLiteral("event_repeat");
    schedule.title = QStringLiteral("Scheduled scan");
    schedule.text = s.nextScan() ? QStringLiteral("Next quick scan ") + shortTime(*s.nextScan(), now)
                                 : QStringLiteral("Off");
    // The full scan is not started through the runner, so this button stays usable while an action
    // runs.
    schedule.button = TileButton{QStringLiteral("Full scan"), QStringLiteral("travel_explore"), a.fullScan, false};
    tiles << schedule;

    TileContent quarantine;
    quarantine.icon = QStringLiteral("inventory_2_outlined");
    quarantine.title = QStringLiteral("Quarantine");
    quarantine.text = s.quarantineCount() != 0 ? QStringLiteral("%1 threats isolated").arg(s.quarantineCount())
                                               : QStringLiteral("No threats isolated");
    tiles << quarantine;

    TileContent web;
    web.icon = QStringLiteral("public");
    web.title = QStringLiteral("Web protection");
    const bool extension = s.web().extensionActive(now);
    // There are three states: on with an active extension shows the count, on without one asks for
    // the extension and sets warn, and off says so. Off needs no warn, because a switch that is
    // off already counts as a warning in FeatureTile::warning.
    if (s.web().enabled())
        web.text = extension ? QStringLiteral("%1 dangerous sites blocked today").arg(s.web().blockedToday())
                             : QStringLiteral("Add the browser extension to finish setup");
    else
        web.text = QStringLiteral("Phishing and malware sites are not blocked");
    web.value = s.web().enabled();
    web.onChanged = guarded(a.setWebProtection);
    web.warn = s.web().enabled() && !extension;
    web.button = TileButton{QStringLiteral("Internet Security"), QString(), a.openInternet, false};
    tiles << web;

    TileContent wifi;
    wifi.icon = QStringLiteral("wifi_password");
    wifi.title = QStringLiteral("Wi-Fi & firewall");
    wifi.text = QStringLiteral("Check your network, firewall and which apps are online");
    wifi.button = TileButton{QStringLiteral("Check"), QString(), a.openInternet, false};
    tiles << wifi;

    TileContent password;
    password.icon = QStringLiteral("password");
    password.title = QStringLiteral("Password breach check");
    password.text = QStringLiteral("Find out if your passwords were leaked");
    password.button = TileButton{QStringLiteral("Check"), QString(), a.openInternet, false};
    tiles << password;

    TileContent privacy;
    privacy.icon = QStringLiteral("privacy_tip_outlined");
    privacy.title = QStringLiteral("Privacy guard");
    privacy.text = s.remoteSession() ? QStringLiteral("Someone is controlling this Mac remotely")
                                     : QStringLiteral("Remote-access alarm, camera and microphone watch, extension check");
    privacy.warn = s.remoteSession();
    // The button closures keep this copy, since the actions they come from may be gone when the
    // button is pressed.
    auto open = a.open;
    privacy.button = TileButton{QStringLiteral("Open"), QString(),
                                open ? std::function<void()>([open] { open(3); }) : std::function<void()>(), false};
    tiles << privacy;

    TileContent home;
    home.icon = QStringLiteral("home_outlined");
    home.title = QStringLiteral("Smart Home");
    // An open question about the network goes before the device count, and the invitation comes
    // last. The warning below depends on the issues alone, whichever text is chosen.
    if (s.homeAsk())
        home.text = QStringLiteral("Is %1 your network? Say so to see its devices").arg(*s.homeAsk());
    else if (s.homeDevices() > 0)
        home.text = s.homeIssues() < 1
                        ? QStringLiteral("%1 devices on your network, none at risk").arg(s.homeDevices())
                        : QStringLiteral("%1 devices, %2 with a risky service open").arg(s.homeDevices()).arg(s.homeIssues());
    else
        home.text = QStringLiteral("See the devices on your home Wi-Fi");
    home.warn = s.homeIssues() > 0;
    home.button = TileButton{QStringLiteral("Open"), QString(),
                             open ? std::function<void()>([open] { open(4); }) : std::function<void()>(), false};
    tiles << home;

    return tiles;
}

// ---- SpinningIcon ----

SpinningIcon::SpinningIcon(QWidget *parent) : QWidget(parent), m_turn(new kit::Tween(1100, this))
{
    setFixedSize(18, 18);
    setAccessibleName(QString());
    connect(m_turn, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

SpinningIcon::~SpinningIcon() = default;

bool SpinningIcon::turning() const
{
    return m_turn->running();
}

void SpinningIcon::showEvent(QShowEvent *event)
{
    // The icon turns only while it is shown, so a hidden one causes no repaints. With reduced
    // motion it stays still.
    if (!reduceMotion())
        m_turn->resume(kit::Tween::Repeat::Loop);
    QWidget::showEvent(event);
}

void SpinningIcon::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void SpinningIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(0.6);
    // Moving the origin to the centre makes the icon turn about its middle. The square from -9 to
    // 9 then fills the 18 px widget, and a progress of 0.25 is a turn of 90 degrees.
    p.translate(width() / 2.0, height() / 2.0);
    // The sync glyph's arrows turn clockwise.
    p.rotate(360.0 * m_turn->progress());
    p.setPen(AppTheme::of(this).textButton);
    p.setFont(AppTheme::iconFont(18));
    p.drawText(QRectF(-9, -9, 18, 18), Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("sync")));
}

// ---- TileIcon ----

// The 40 px rounded square of a tile: a gradient of the tile colour from 28 % to 8 %, the icon in that colour;
// colour changes run over 300 ms.
class TileIcon : public QWidget
{
public:
    TileIcon(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon), m_run(new kit::Tween(300, this))
    {
        setFixedSize(40, 40);
        m_run->finish();
        connect(m_run, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    }
    void setIcon(const QString &icon)
    {
        if (icon != m_icon) {
            m_icon = icon;
            update();
        }
    }
    void setColor(const QColor &color, bool animate)
    {
        if (color == m_to)
            return;
        // A change in the middle of a run starts from the colour on screen, so nothing jumps; it
        // has to be read before m_to is replaced. For the first colour m_to is still invalid, so
        // both ends are equal and no animation starts.
        m_from = m_to.isValid() ? shown() : color;
        m_to = color;
        if (animate && m_from != m_to)
            m_run->start();
        else
            m_run->finish();
        update();
    }
    QColor shown() const { return m_run->running() ? kit::mix(m_from, m_to, m_run->value()) : m_to; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor c = shown();
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, kit::faded(c, 0.28));
        fill.setColorAt(1, kit::faded(c, 0.08));
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(square, fill);
        p.setPen(c);
        p.setFont(AppTheme::iconFont(21));
        p.drawText(QRectF(rect()), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
    }

private:
    QString m_icon;
    QColor m_from, m_to;
    kit::Tween *m_run;
};

// ---- FeatureTile ----

FeatureTile::FeatureTile(const TileContent &about, QWidget *parent) : GlassPanel(nullptr, QMargins(18, 18, 18, 16), parent)
{
    setLift(true);
    auto *content = new QWidget;
    // The fixed height keeps tiles with and without a button row equally tall.
    content->setFixedHeight(kContentHeight);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    m_icon = new TileIcon(about.icon, content);
    m_switch = new VantelSwitch(false, {}, content);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(m_switch, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(12);

    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_title->setFont(AppTheme::body(16, 600));
    column->addWidget(m_title);
    column->addSpacing(3);

    m_text = new TextBlock(QString(), content);
    m_text->setObjectName(QStringLiteral("tileText"));
    m_text->setFont(AppTheme::body(13));
    m_text->setLineHeight(1.35);
    // Longer text is cut to two lines here; setContent puts the whole text in the tooltip.
    m_text->setMaxLines(2);
    column->addWidget(m_text);
    column->addStretch(1);

    m_buttonRow = new QWidget(content);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    m_spinner = new SpinningIcon(m_buttonRow);
    m_button = new cards::ActionButton(QString(), QString(), cards::ActionButton::Style::Text, {}, m_buttonRow);
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    buttons->addWidget(m_button, 0, Qt::AlignVCenter);
    column->addWidget(m_buttonRow);

    setChild(content);
    // Fills the finished parts the same way as any later update, so it must come after all of them
    // are made.
    setContent(about);
}

FeatureTile::~FeatureTile() = default;

bool FeatureTile::warning() const
{
    // A switch that is off warns by itself; a tile without a switch warns only through its flag.
    // USB auto-scan turned off is a warning, the quarantine tile is not.
    return (m_content.value && !*m_content.value) || m_content.warn;
}

void FeatureTile::setContent(const TileContent &about)
{
    // Stored first, because restyle at the end asks warning(), which reads it.
    m_content = about;
    m_icon->setIcon(about.icon);
    m_title->setText(about.title);
    m_text->setText(about.text);
    m_text->setToolTip(cards::plainTip(about.text));
    setAccessibleName(about.title);

    m_switch->setVisible(about.value.has_value());
    m_switch->setValue(about.value.value_or(false));
    m_switch->setOnChanged(about.onChanged);
    m_switch->setAccessibleName(about.title);

    m_buttonRow->setVisible(about.button.has_value());
    if (about.button) {
        const TileButton &b = *about.button;
        m_spinner->setVisible(b.spinning);
        m_button->setLabel(b.label);
        m_button->setIconName(b.icon);
        m_button->setOnPressed(b.onPressed);
        m_button->setEnabled(bool(b.onPressed));
    } else {
        m_spinner->hide();
        // Drops the old callback, so the hidden button does not keep the closure of an earlier
        // status.
        m_button->setOnPressed({});
    }
    restyle();
}

void FeatureTile::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    // The colour fades only on a visible tile. The call from the constructor comes before the tile
    // is shown, so its first colour is set at once.
    m_icon->setColor(warning() ? c.warning : c.success, isVisible() && !reduceMotion());
    m_text->setColor(c.muted);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, AppTheme::of(this).onSurface);
    m_title->setPalette(pal);
}

void FeatureTile::changeEvent(QEvent *event)
{
    // A theme change arrives as a palette change, and the colours have to be read again. The
    // palette restyle sets belongs to the title label, so it does not lead back here.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    GlassPanel::changeEvent(event);
}

// ---- TileGrid ----

TileGrid::TileGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("featureTiles"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TileGrid::columnsFor(int width, int count)
{
    // A last row with a single tile is avoided by taking one column less: 9 tiles at 1400 px would
    // leave one over with 4 columns, so 3 are used. Twelve tiles divide evenly by 4 and by 3 and
    // keep their columns.
    int columns = width >= 1400 ? 4 : width >= 860 ? 3 : width >= 560 ? 2 : 1;
    if (columns >= 3 && count % columns == 1)
        --columns;
    return columns;
}

void TileGrid::setTiles(const QList<TileContent> &contents)
{
    // Tiles are made anew only when their number changes, as on the first call. Otherwise they are
    // updated in place, which keeps focus and running animations.
    if (contents.size() != m_tiles.size()) {
        qDeleteAll(m_fades);
        m_fades.clear();
        m_tiles.clear();
        for (qsizetype i = 0; i < contents.size(); ++i) {
            auto *tile = new FeatureTile(contents.at(i));
            // The tiles appear one after another: the first after 140 ms, the twelfth after 140 +
            // 45 * 11 = 635 ms.
            auto *fade = new EntranceFade(tile, 140 + 45 * int(i), this);
            // A child added to a parent that is already visible stays hidden until shown, and the
            // grid has no layout that would do it.
            fade->show();
            m_tiles << tile;
            m_fades << fade;
        }
        // Tab order follows the reading order of the grid.
        QWidget *previous = nullptr;
        for (FeatureTile *tile : std::as_const(m_tiles)) {
            for (QWidget *w : {static_cast<QWidget *>(tile->toggle()), static_cast<QWidget *>(tile->button())}) {
                if (previous)
                    QWidget::setTabOrder(previous, w);
                previous = w;
            }
        }
    } else {
        for (qsizetype i = 0; i < contents.size(); ++i)
            m_tiles.at(i)->setContent(contents.at(i));
    }
    // The parent layout is told that the height may differ. The tiles are also placed directly,
    // since an unchanged size brings no resize event.
    updateGeometry();
    arrange(width(), true);
}

int TileGrid::measure(int width) const
{
    // The cast is sound because arrange with apply set to false changes neither m_columns nor a
    // tile's geometry.
    return const_cast<TileGrid *>(this)->arrange(width, false);
}

int TileGrid::arrange(int width, bool apply)
{
    if (m_fades.isEmpty())
        return 0;
    const int columns = columnsFor(width, int(m_fades.size()));
    if (apply)
        m_columns = columns;
    const double tileWidth = double(width - kGap * (columns - 1)) / columns;
    int y = 0;
    for (qsizetype first = 0; first < m_fades.size(); first += columns) {
        const qsizetype last = std::min<qsizetype>(first + columns, m_fades.size());
        // All tiles of a row get the height of the tallest. It is measured at the width rounded
        // down, so a tile that ends up a pixel wider still has enough room.
        int rowHeight = 0;
        for (qsizetype i = first; i < last; ++i)
            rowHeight = std::max(rowHeight, m_fades.at(i)->heightForWidth(int(std::floor(tileWidth))));
        if (apply) {
            for (qsizetype i = first; i < last; ++i) {
                const int column = int(i - first);
                // Both edges are rounded from the exact position, so rounding errors do not add up
                // along the row and a full row ends exactly at the grid's width. Tiles may differ
                // by a pixel.
                const int x = int(std::lround(column * (tileWidth + kGap)));
                const int right = int(std::lround(column * (tileWidth + kGap) + tileWidth));
                m_fades.at(i)->setGeometry(x, y, right - x, rowHeight);
            }
        }
        y += rowHeight + kGap;
    }
    // The gap added after the last row is taken off again.
    return std::max(0, y - kGap);
}

int TileGrid::heightForWidth(int width) const
{
    return measure(width);
}

QSize TileGrid::sizeHint() const
{
    return {900, heightForWidth(900)};
}

QSize TileGrid::minimumSizeHint() const
{
    // The small minimum lets the page shrink the grid down to one column; the real height comes
    // from heightForWidth.
    return {200, 0};
}

void TileGrid::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

} // namespace vantel
