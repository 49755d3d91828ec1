/*
 * Turns a list of category objects into a headline total, a stacked bar and a row of chips. The
 * categories become summary entries, each with a name, bytes, a colour and perhaps a key, and the
 * bar and the chips draw from that one list. New data and palette changes take the same path:
 * entries are computed afresh, the bar and the chip row each compare them with what they hold, and
 * equal entries cause no work. A tap on a chip hands its key to the callback given to the summary.
 */
#include "features/cleanup/junk_summary.h"
#include "kit/widgets/focus_visible.h"

#include "core/format/format.h"
#include "features/cleanup/junk_model.h"
#include "features/cleanup/junk_palette.h"
#include "features/cleanup/junk_scan_progress.h"
#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace vantel::junk {

using cards::Ink;

// Takes the first six categories in the order given and does no sorting, so the caller's order
// decides which get an entry of their own.
QList<SummaryEntry> summaryEntries(const QList<QJsonObject> &categories, const ShieldColors &colors)
{
    QList<SummaryEntry> out;
    const qint64 total = foundTotal(categories);
    qint64 listed = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(6, categories.size()); ++i) {
        const QJsonObject &c = categories.at(i);
        out.append({textOf(c, QStringLiteral("name")), bytesOf(c), colourAt(colors, i), keyOf(c)});
        listed += bytesOf(c);
    }
    // With a total of 1000 and 940 in the first six, this adds an entry of 60. It has no key,
    // which is what makes its chip inert.
    if (total - listed > 0)
        out.append({QStringLiteral("Everything else"), total - listed, colourAt(colors, 6), std::nullopt});
    return out;
}

// The result is either empty or has one share per entry at the same index, so callers can go from
// a share back to its entry. Negative byte counts weigh nothing.
QList<int> barShares(const QList<SummaryEntry> &entries)
{
    qint64 total = 0;
    for (const SummaryEntry &e : entries)
        total += std::max<qint64>(0, e.bytes);
    QList<int> shares;
    if (total <= 0)
        return shares;
    // 1 byte beside 999,999 rounds to 0 thousandths and is raised to 1, giving shares of 1000 and
    // 1. The shares therefore need not add up to 1000.
    for (const SummaryEntry &e : entries)
        shares.append(e.bytes > 0 ? std::max(1, int(std::lround(double(e.bytes) / double(total) * 1000)))
                                  : 0);
    return shares;
}

// ---- StackedBar ----

StackedBar::StackedBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void StackedBar::setEntries(const QList<SummaryEntry> &entries)
{
    // Colour is part of the comparison, so a theme change with the same figures still gets through
    // and repaints.
    if (entries == m_entries)
        return;
    m_entries = entries;
    QStringList parts;
    for (const SummaryEntry &e : entries)
        parts << e.name + QStringLiteral(" · ") + formatBytes(double(e.bytes));
    setAccessibleName(parts.join(QStringLiteral(", ")));
    update();
}

// Divides by the actual sum of the shares, not by 1000, so that the segments fill the width
// exactly: shares 1000 and 1 on 300 pixels give about 299.7 and 0.3.
QList<QPair<QRectF, int>> StackedBar::segments() const
{
    const QList<int> shares = barShares(m_entries);
    int sum = 0;
    for (int s : shares)
        sum += s;
    QList<QPair<QRectF, int>> out;
    if (sum <= 0)
        return out;
    double x = 0;
    for (qsizetype i = 0; i < shares.size(); ++i) {
        // A skipped entry takes no width, but the index stored below still counts it, so it stays
        // valid for m_entries.
        if (shares.at(i) <= 0)
            continue;
        const double w = width() * double(shares.at(i)) / sum;
        out.append({QRectF(x, 0, w, height()), int(i)});
        x += w;
    }
    return out;
}

// QRectF::contains includes the edges, so a point on a shared edge gets the left segment's tip.
QString StackedBar::tipAt(const QPoint &pos) const
{
    for (const auto &[rect, index] : segments())
        if (rect.contains(QPointF(pos)))
            return m_entries.at(index).name + QStringLiteral(" · ") +
                   formatBytes(double(m_entries.at(index).bytes));
    return {};
}

// The tip depends on the position, so it is built on request here instead of being set as the
// widget's fixed tooltip.
bool StackedBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), cards::plainTip(tip), this);
        return true;
    }
    return QWidget::event(event);
}

void StackedBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Clipping to a pill shape rounds the outer ends, while the segments themselves stay plain
    // rectangles.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    // The track goes down first: it shows through the gaps between segments and is all that is
    // seen when there are none.
    p.setBrush(ShieldColors::of(this).hairline);
    p.drawRect(rect());
    for (const auto &[r, index] : segments()) {
        p.setBrush(m_entries.at(index).colour);
        // A hairline of space between neighbours.
        p.drawRect(r.adjusted(0, 0, r.right() < width() - 0.5 ? -1.5 : 0, 0));
    }
}

// ---- SummaryChip ----

SummaryChip::SummaryChip(const SummaryEntry &entry, std::function<void(const QString &)> onTap,
                         QWidget *parent)
    : QWidget(parent), m_entry(entry), m_onTap(std::move(onTap))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(entry.name + QStringLiteral(" ") + formatBytes(double(entry.bytes)));
    // Without a key the chip gets no hand cursor and no keyboard focus, matching tap(), which then
    // does nothing.
    if (entry.key) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleDescription(QStringLiteral("Opens this category"));
    }
}

QSize SummaryChip::sizeHint() const
{
    const QFontMetrics name(AppTheme::body(12.5, 600));
    const QFontMetrics size(AppTheme::body(12.5, 400));
    // Left margin, dot, gap, name, gap, size, right margin. paintEvent uses the same offsets, so
    // change both together: a name of 60 and a size of 40 give 146.
    return {12 + 9 + 7 + name.horizontalAdvance(m_entry.name) + 6 +
                size.horizontalAdvance(formatBytes(double(m_entry.bytes))) + 12,
            30};
}

void SummaryChip::tap()
{
    if (m_entry.key && m_onTap)
        m_onTap(*m_entry.key);
}

void SummaryChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the chip before release does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void SummaryChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SummaryChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(kit::showsFocusRing(this) ? QPen(withOpacity(m_entry.colour, 0.8), 1.5) : Qt::NoPen);
    p.setBrush(withOpacity(m_entry.colour, 0.10));
    p.drawRoundedRect(r, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(m_entry.colour);
    p.drawEllipse(QRectF(12, height() / 2.0 - 4.5, 9, 9));
    const QFont nameFont = AppTheme::body(12.5, 600);
    p.setFont(nameFont);
    p.setPen(cards::inkColor(this, Ink::OnSurface));
    const int x = 12 + 9 + 7;
    const int nameW = QFontMetrics(nameFont).horizontalAdvance(m_entry.name);
    // The extra pixel keeps a rounded-down text width from clipping the last letter.
    p.drawText(QRect(x, 0, nameW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_entry.name);
    p.setFont(AppTheme::body(12.5, 400));
    p.setPen(ShieldColors::of(this).muted);
    p.drawText(QRect(x + nameW + 6, 0, width() - x - nameW - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
               formatBytes(double(m_entry.bytes)));
}

// ---- JunkSummary ----

JunkSummary::JunkSummary(OnTap onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("junkSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    m_total = new GradientBytes(44, 800, 900);
    m_total->setObjectName(QStringLiteral("junkSummaryTotal"));
    header->addWidget(m_total, 0, Qt::AlignBottom);
    m_selected = new cards::Text(QString(), 15, 400, Ink::Muted);
    m_selected->setObjectName(QStringLiteral("junkSummarySelected"));
    m_selected->setContentsMargins(0, 0, 0, 8);
    header->addWidget(m_selected, 1, Qt::AlignBottom);
    column->addLayout(header);
    m_bar = new StackedBar;
    column->addWidget(m_bar);
    m_chipBox = new QWidget;
    m_chipFlow = new cards::FlowLayout(m_chipBox, 8, 8);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipBox);
}

void JunkSummary::setData(const QList<QJsonObject> &categories, qint64 selectedBytes)
{
    // Kept so that changeEvent can compute the entries again without new data.
    m_categories = categories;
    m_total->setBytes(foundTotal(categories));
    m_selected->setTextAndTip(QStringLiteral("found  ·  ") + formatBytes(double(selectedBytes)) +
                              QStringLiteral(" selected"));
    showEntries(summaryEntries(categories, ShieldColors::of(this)));
}

void JunkSummary::showEntries(const QList<SummaryEntry> &entries)
{
    m_bar->setEntries(entries);
    if (entries != m_entries) {
        m_entries = entries;
        rebuildChips();
    }
}

QString JunkSummary::totalText() const
{
    return m_total->text();
}

QString JunkSummary::selectedLine() const
{
    return m_selected->text();
}

// Replaces all the chips, since a chip's entry is fixed when it is made.
void JunkSummary::rebuildChips()
{
    for (SummaryChip *chip : std::as_const(m_chips)) {
        m_chipFlow->removeWidget(chip);
        // Deletion waits for the event loop, so a chip whose own tap leads here outlives its
        // handler. Hiding it keeps it from showing beside the new chips until then.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const SummaryEntry &e : std::as_const(m_entries)) {
        auto *chip = new SummaryChip(e, m_onTap);
        m_chipFlow->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipBox->updateGeometry();
}

// Entries carry their colours as values, so a new palette needs new entries. The total and the
// selected line are left as they are.
void JunkSummary::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The palette's colours follow the theme.
        showEntries(summaryEntries(m_categories, ShieldColors::of(this)));
    }
}

} // namespace vantel::junk
