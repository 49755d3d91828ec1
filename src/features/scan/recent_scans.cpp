/*
 * Shows the newest scans of the engine's history as rows in a panel that stays hidden until a
 * first load has ended. The constructor and a changed reload key start load, which waits for the
 * engine, keeps the newest six in m_scans and calls rebuild. A generation number lets only the
 * latest request change what is shown, while m_loads counts the requests still under way. rebuild
 * makes new rows only when the list differs from m_shown, and m_rowParts keeps their widgets so
 * that a theme change can recolour them in place.
 */
#include "features/scan/recent_scans.h"

#include "core/crash_log.h"
#include "core/engine/document_fields.h"
#include "core/engine/engine_client.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/text_block.h"
#include "kit/page/card_kit.h"
#include "features/scan/scan_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel {

using namespace scanui;

// "quick" and "smart" share one name, and a kind not known here is listed as a custom scan.
std::pair<QString, QString> recentKind(const QString &kind)
{
    if (kind == QLatin1String("quick") || kind == QLatin1String("smart"))
        return {QStringLiteral("Smart Scan"), QStringLiteral("bolt_rounded")};
    if (kind == QLatin1String("full"))
        return {QStringLiteral("Full scan"), QStringLiteral("travel_explore_rounded")};
    if (kind == QLatin1String("usb"))
        return {QStringLiteral("USB drive"), QStringLiteral("usb_rounded")};
    return {QStringLiteral("Custom scan"), QStringLiteral("folder_open_rounded")};
}

// The status is tested before the count, so a cancelled scan that had found 3 threats reads
// "Stopped", not "3 threats".
RecentResult recentResult(const ScanRecord &record, const QWidget *themeOf)
{
    const ShieldColors &c = ShieldColors::of(themeOf);
    if (record.status() == QLatin1String("running"))
        return {QStringLiteral("Running"), c.accent};
    if (record.status() == QLatin1String("cancelled"))
        return {QStringLiteral("Stopped"), c.muted};
    if (record.threatsFound() < 1)
        return {QStringLiteral("Clean"), c.success};
    if (record.threatsFound() == 1)
        return {QStringLiteral("1 threat"), c.danger};
    return {QStringLiteral("%1 threats").arg(record.threatsFound()), c.danger};
}

QString recentDetail(const ScanRecord &record, const QDateTime &now)
{
    // A start time that can't be read leaves the age empty rather than dropping the line.
    const std::optional<QDateTime> started = fields::localTime(record.startedAt());
    const QString age = started ? ago(*started, now) : QString();
    return age + QStringLiteral("  ·  ") + groupedDigits(record.filesScanned()) + QStringLiteral(" files checked");
}

QList<ScanRecord> newestSix(QList<ScanRecord> scans)
{
    // Start times are compared as text, which follows time order as long as they share one format
    // and offset. Scans with equal times keep the engine's order.
    std::stable_sort(scans.begin(), scans.end(),
                     [](const ScanRecord &a, const ScanRecord &b) { return a.startedAt() > b.startedAt(); });
    // mid stops at the end of the list, so fewer than six scans are returned as they are.
    return scans.mid(0, 6);
}

QString RecentScans::noScansText()
{
    return QStringLiteral("No scans yet. A Smart Scan checks the places threats usually hide, in a few minutes, while "
                          "you keep working.");
}

RecentScans::RecentScans(EngineClient *client, QString reloadKey, QWidget *parent)
    : QWidget(parent), m_client(client), m_key(std::move(reloadKey))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_headIcon = new cards::Glyph(QStringLiteral("history_rounded"), 20, cards::Ink::Accent, body);
    m_heading = plainLabel(QStringLiteral("Recent scans"), AppTheme::brand(16, 650), body);
    m_heading->setObjectName(QStringLiteral("recentHeading"));
    head->addWidget(m_headIcon, 0, Qt::AlignVCenter);
    head->addWidget(m_heading, 0, Qt::AlignVCenter);
    head->addStretch(1);
    column->addLayout(head);
    column->addSpacing(8);

    m_empty = new QWidget(body);
    auto *emptyRow = new QHBoxLayout(m_empty);
    emptyRow->setContentsMargins(0, 14, 0, 14);
    emptyRow->setSpacing(12);
    m_emptyIcon = new cards::Glyph(QStringLiteral("radar_rounded"), 28, cards::Ink::Muted, m_empty);
    m_emptyText = new TextBlock(noScansText(), m_empty);
    m_emptyText->setObjectName(QStringLiteral("recentEmpty"));
    m_emptyText->setFont(AppTheme::body(13.5));
    m_emptyText->setLineHeight(1.4);
    emptyRow->addWidget(m_emptyIcon, 0, Qt::AlignVCenter);
    emptyRow->addWidget(m_emptyText, 1);
    column->addWidget(m_empty);

    m_list = new QWidget(body);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_list);

    m_panel = new GlassPanel(body, QMargins(20, 16, 20, 10), this);
    m_panel->setObjectName(QStringLiteral("recentScans"));
    outer->addWidget(m_panel);
    m_panel->hide(); // nothing at all before the first load has ended
    restyle();
    // The first load has to start here, since setReloadKey does nothing when given the key already
    // set.
    runInBackground(load(), QStringLiteral("recent scans"));
}

RecentScans::~RecentScans() = default;

void RecentScans::setReloadKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    runInBackground(load(), QStringLiteral("recent scans"));
}

QCoro::Task<> RecentScans::load()
{
    // With the client gone the load ends at once: nothing is counted and loaded is not emitted.
    if (!m_client)
        co_return;
    // The widget can be destroyed while the engine is answering, so this pointer has to be tested
    // before any member is touched after the wait.
    QPointer<RecentScans> self(this);
    // If loads 1 and 2 overlap and 2 answers first, m_generation is already 2, so the late answer
    // of load 1 is dropped.
    const quint64 generation = ++m_generation;
    // A count rather than a flag, because loads can overlap; loading() stays true until the last
    // one has ended.
    ++m_loads;
    std::optional<QList<ScanRecord>> answer;
    std::optional<QString> failure;
    try {
        answer = co_await m_client->history();
    } catch (const EngineException &e) {
        // The list on show stays; with nothing on show, the list tells why it is empty.
        failure = e.message();
    }
    if (!self)
        co_return;
    // Outdated loads are counted down too, or loading() would never turn false again.
    --m_loads;
    // An answer to an older request never replaces a newer one.
    if (generation == m_generation) {
        // A load that worked stores no failure here, which clears the message of an earlier one.
        // If the very first load fails, the list becomes empty instead of unset, so that rebuild
        // shows the panel with the reason.
        m_failure = failure;
        if (answer)
            m_scans = newestSix(std::move(*answer));
        else if (!m_scans)
            m_scans = QList<ScanRecord>();
        rebuild();
    }
    // Comes after rebuild, so a listener already finds the new rows; it is also sent for failed
    // and outdated loads.
    emit loaded();
}

void RecentScans::rebuild()
{
    if (!m_scans)
        return;
    m_panel->show();
    // Set before the comparison below, so a new failure message appears even when the list itself
    // has not changed.
    m_emptyText->setText(m_failure ? QStringLiteral("Recent scans can't be shown right now. ") + *m_failure
                                   : noScansText());
    m_empty->setVisible(m_scans->isEmpty());
    m_list->setVisible(!m_scans->isEmpty());
    // An unchanged list keeps its row widgets, so a reload does not make them fade in again.
    if (m_shown == m_scans)
        return;
    m_shown = m_scans;
    // takeAt hands over the layout item, and deleting it does not delete its widget. The widget is
    // hidden at once because deleteLater acts only when control is back in the event loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These entries point into the rows just discarded, so they must go before new ones are added.
    m_rowParts.clear();
    // Taken once, so that the ages of all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < m_scans->size(); ++i) {
        const ScanRecord &scan = m_scans->at(i);
        const auto [name, icon] = recentKind(scan.kind());

        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("recentRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 7, 0, 7);
        h->setSpacing(12);
        auto *tile = new cards::IconTile(icon, 34, 10, 18, row);
        h->addWidget(tile, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = plainLabel(name, AppTheme::body(14, 600), row);
        title->setObjectName(QStringLiteral("recentName"));
        auto *detail = plainLabel(recentDetail(scan, now), AppTheme::body(12.5), row);
        detail->setObjectName(QStringLiteral("recentDetail"));
        // The width of a long detail text is ignored, so it cannot force the row, and with it the
        // panel, to grow wider.
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        auto *pill = new Pill(row);
        pill->setObjectName(QStringLiteral("recentResult"));
        h->addWidget(pill, 0, Qt::AlignVCenter);
        m_rowParts.append({scan, tile, title, detail, pill});
        // This also fills in the pill's text, so it must run before the accessible name below
        // reads it.
        styleRow(m_rowParts.last());
        row->setAccessibleName(name + QStringLiteral(", ") + pill->text());
        // The fade wrapper is what sits in the layout, so it is also what the clearing loop above
        // takes out. Its number runs from 0 for the first row to 200 for the sixth.
        m_rows->addWidget(new EntranceFade(row, 40 * i, m_list));
    }
    updateGeometry();
}

// Works the result out again from the row's own copy of the scan, because the pill's colours
// depend on the current theme. It serves both new rows and a palette change.
void RecentScans::styleRow(const Row &row)
{
    const ShieldColors &c = ShieldColors::of(this);
    const RecentResult result = recentResult(row.scan, this);
    row.tile->setTintColor(c.brand, 0.12, c.accent);
    setTextColor(row.name, AppTheme::of(this).onSurface);
    setTextColor(row.detail, c.muted);
    row.result->setPill(result.text, result.color, kit::faded(result.color, 0.13), 700);
}

QList<QStringList> RecentScans::rows() const
{
    QList<QStringList> out;
    // isHidden tells whether the list itself was hidden, so rows are reported even while the
    // window is not on screen.
    if (!m_scans || m_list->isHidden())
        return out;
    for (const Row &row : m_rowParts)
        out.append({row.name->text(), row.detail->text(), row.result->text()});
    return out;
}

QString RecentScans::emptyText() const
{
    // Empty both before the first load has ended and while there are scans to list.
    return m_scans && m_scans->isEmpty() ? m_emptyText->text() : QString();
}

// Colours the fixed texts only, so it can run in the constructor before there are rows; styleRow
// does the rest.
void RecentScans::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    setTextColor(m_heading, AppTheme::of(this).onSurface);
    m_emptyText->setColor(c.muted);
}

void RecentScans::changeEvent(QEvent *event)
{
    // Rows are recoloured in place, without a rebuild or a new request to the engine.
    if (event->type() == QEvent::PaletteChange) {
        restyle();
        for (const Row &row : m_rowParts)
            styleRow(row);
    }
    QWidget::changeEvent(event);
}

} // namespace vantel
