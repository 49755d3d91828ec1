/*
 * Builds two dashboard panels: a banner that leads to the open threats and a strip of four facts
 * about the engine. The strip keeps data and widgets apart: factsOf() turns an engine status into
 * plain texts, and setStatus() writes them by index into cells the constructor made once. Layout
 * is independent of content, so a resize only moves the cells between two grid shapes and leaves
 * their texts alone.
 */
#include "features/dashboard/dashboard_blocks.h"

#include "core/engine/protection_state.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/page/card_kit.h"
#include "features/dashboard/dashboard_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vantel {

using cards::Ink;

// ---- ThreatsBanner ----

ThreatsBanner::ThreatsBanner(std::function<void(int)> onOpen, QWidget *parent)
    : GlassPanel(nullptr, QMargins(20, 18, 20, 18), parent)
{
    setObjectName(QStringLiteral("threatsBanner"));
    setLift(true);
    // Shared by the panel and its button, so both lead to the same page. The test matters because
    // calling an empty std::function throws.
    auto open = [onOpen] {
        if (onOpen)
            onOpen(7);
    };
    setOnTap(open);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *icon = new cards::Glyph(QStringLiteral("gpp_bad_rounded"), 30, Ink::Danger, content);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QWidget(content);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = new cards::Text(QString(), 16.5, 650, Ink::OnSurface, texts);
    m_title->setObjectName(QStringLiteral("threatsBannerTitle"));
    auto *line = new cards::Text(QStringLiteral("See what each one is, then fix, ignore or trust it."), 13.5, 400,
                                 Ink::Muted, texts);
    column->addWidget(m_title);
    column->addWidget(line);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    m_review = new cards::ActionButton(QStringLiteral("Review threats"), QStringLiteral("arrow_forward_rounded"),
                                       cards::ActionButton::Style::Filled, open, content);
    m_review->setObjectName(QStringLiteral("reviewThreats"));
    m_review->setInk(Ink::Danger);
    row->addWidget(m_review, 0, Qt::AlignVCenter);
    setChild(content);
    // Gives the title and the accessible name a text before the first real count arrives.
    setCount(0);
}

// Only 1 takes the singular; 0 reads "0 threats need your decision".
QString ThreatsBanner::titleFor(qint64 count)
{
    return count == 1 ? QStringLiteral("1 threat needs your decision")
                      : QStringLiteral("%1 threats need your decision").arg(count);
}

// Changes the words only: a count of 0 does not hide the banner, so showing or hiding it is up to
// the owner.
void ThreatsBanner::setCount(qint64 count)
{
    m_title->setText(titleFor(count));
    setAccessibleName(titleFor(count));
}

// ---- FactsStrip ----

QList<FactsStrip::Fact> FactsStrip::factsOf(const EngineStatus &s, const QDateTime &now)
{
    using dashboard::shortTime;
    // The order of the facts is the order of the cells, since setStatus() pairs them by index.
    QList<Fact> facts;

    Fact scan{QStringLiteral("Last scan"), QStringLiteral("history"), QStringLiteral("Never"), QString()};
    if (const auto &last = s.lastScan()) {
        // A scan without a finish time is dated by its start.
        scan.value = shortTime(last->finishedAt().value_or(last->startedAt()), now);
        const QString files = groupedDigits(last->filesScanned());
        const int found = last->threatsFound();
        // Any count that is neither 1 nor above 0 reads as clean, so 0 threats gives the file
        // count followed by "clean".
        scan.second = found == 1  ? QStringLiteral("%1 files, 1 threat").arg(files)
                      : found > 0 ? QStringLiteral("%1 files, %2 threats").arg(files).arg(found)
                                  : QStringLiteral("%1 files, clean").arg(files);
    }
    facts << scan;

    // The two lines are worked out separately: the value from the time of the last update, the
    // second line from databaseStale().
    facts << Fact{QStringLiteral("Database"), QStringLiteral("update"),
                  s.lastUpdate() ? shortTime(*s.lastUpdate(), now) : QStringLiteral("Never updated"),
                  protection::databaseStale(s, now) ? QStringLiteral("Out of date") : QStringLiteral("Up to date")};
    facts << Fact{QStringLiteral("Quarantine"), QStringLiteral("inventory_2_outlined"),
                  QStringLiteral("%1 items").arg(s.quarantineCount()), QString()};
    facts << Fact{QStringLiteral("Next scan"), QStringLiteral("schedule"),
                  s.nextScan() ? shortTime(*s.nextScan(), now) : QStringLiteral("Not scheduled"), QString()};
    return facts;
}

FactsStrip::FactsStrip(QWidget *parent) : GlassPanel(nullptr, QMargins(20, 18, 20, 18), parent)
{
    setObjectName(QStringLiteral("factsStrip"));
    setLift(false);
    auto *content = new QWidget;
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(16);
    // Four cells to match the four facts of factsOf(); a fifth fact would be left out by
    // setStatus() until a cell is added here.
    for (int i = 0; i < 4; ++i) {
        Cell cell;
        cell.widget = new QWidget(content);
        auto *row = new QHBoxLayout(cell.widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto *icon = new cards::Glyph(QString(), 22, Ink::Accent, cell.widget);
        cell.icon = icon;
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        cell.label = new cards::Text(QString(), 11, 700, Ink::Muted, cell.widget);
        cell.label->setOneLine();
        QFont f = cell.label->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        cell.label->setFont(f);
        cell.value = new cards::Text(QString(), 15, 650, Ink::OnSurface, cell.widget);
        cell.value->setOneLine();
        cell.second = new cards::Text(QString(), 12.5, 400, Ink::Muted, cell.widget);
        cell.second->setOneLine();
        texts->addWidget(cell.label);
        texts->addWidget(cell.value);
        texts->addWidget(cell.second);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        m_cells << cell;
    }
    setChild(content);
    // m_columns is still 0, so this first call always places the cells.
    arrange();
}

void FactsStrip::setStatus(const EngineStatus &status)
{
    const QList<Fact> facts = factsOf(status);
    for (qsizetype i = 0; i < facts.size() && i < m_cells.size(); ++i) {
        const Fact &fact = facts.at(i);
        Cell &cell = m_cells[i];
        // The cast holds because the constructor puts a Glyph in each cell's icon, which is stored
        // as a plain QWidget.
        static_cast<cards::Glyph *>(cell.icon)->setIcon(fact.icon);
        cell.label->setTextAndTip(fact.label.toUpper());
        cell.value->setTextAndTip(fact.value);
        cell.second->setTextAndTip(fact.second);
        cell.second->setVisible(!fact.second.isEmpty());
        // Keeps the label's normal case, while the visible label is in capitals.
        cell.widget->setAccessibleName(fact.label);
    }
}

// QList::value() returns a default Cell with null pointers for an index out of range, so such an
// index gives an empty string.
QString FactsStrip::valueText(int cell) const
{
    return m_cells.value(cell).value ? m_cells.value(cell).value->text() : QString();
}

QString FactsStrip::secondText(int cell) const
{
    const Cell c = m_cells.value(cell);
    // isHidden() reports an explicit hide, unlike isVisible(), which is also false while the
    // window is not yet shown. The text is therefore readable before the strip appears.
    return c.second && !c.second->isHidden() ? c.second->text() : QString();
}

void FactsStrip::arrange()
{
    // Counts the width inside the insets. With insets of 20 on each side, a width of 760 leaves
    // 720 and gives four columns, while 759 gives two.
    const int columns = width() - insets().left() - insets().right() >= 720 ? 4 : 2;
    // Most resizes do not cross the limit and end here, without touching the grid.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Takes the cells out of their old places before they are added again; they remain children of
    // the content widget.
    for (const Cell &cell : std::as_const(m_cells))
        m_grid->removeWidget(cell.widget);
    // Fills row by row: with two columns, cell 2 goes to row 1, column 0 and cell 3 to row 1,
    // column 1.
    for (int i = 0; i < m_cells.size(); ++i)
        m_grid->addWidget(m_cells.at(i).widget, i / columns, i % columns);
    // Goes over all four columns, because a stretch left on columns 2 and 3 would keep reserving
    // width for them in the two-column shape.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // The number of rows has changed, so the parent layout must ask for the size again.
    updateGeometry();
}

void FactsStrip::resizeEvent(QResizeEvent *event)
{
    GlassPanel::resizeEvent(event);
    arrange();
}

} // namespace vantel
