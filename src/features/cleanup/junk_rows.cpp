/*
 * Draws the junk list and the parts of a category, and passes clicks on without changing the
 * selection itself. A CategoryRow gets its whole look from one RowState; a PartsPane gets a
 * category and a Selection, builds PartRows when the category changed and otherwise just refreshes
 * ticks and sums. Clicks leave as signals or through the Actions callbacks, and the new state
 * comes back through setState() or setCategory(). The animated widgets keep two numbers in a
 * Glide: the target, which getters and accessible names report, and the moving value, which is
 * painted.
 */
#include "features/cleanup/junk_rows.h"
#include "kit/widgets/focus_visible.h"

#include "core/format/format.h"
#include "features/cleanup/junk_palette.h"
#include "kit/page/card_kit.h"
#include "kit/page/glide.h"
#include "kit/page/tri_state_tick.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel::junk {

using cards::ActionButton;
using cards::Glyph;
using cards::Ink;
using cards::Text;

// ---- CountUp ----

CountUp::CountUp(qreal pixelSize, int weight, QWidget *parent)
    : QWidget(parent), m_glide(new cards::Glide(650, this))
{
    setFont(AppTheme::body(pixelSize, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_glide, &cards::Glide::changed, this, qOverload<>(&QWidget::update));
}

void CountUp::setBytes(qint64 bytes)
{
    // The target goes in first, because text() and sizeHint() both read it. The size policy is
    // fixed, so without updateGeometry() the layout would keep the width of the old number.
    m_glide->setTarget(double(bytes));
    setAccessibleName(text());
    updateGeometry();
}

qint64 CountUp::bytes() const
{
    return qint64(m_glide->target());
}

QString CountUp::text() const
{
    return formatBytes(m_glide->target());
}

QSize CountUp::sizeHint() const
{
    // Measured on the final text, so the width does not change with every step of the count. The
    // two extra characters leave some room for texts on the way that are wider.
    return {fontMetrics().horizontalAdvance(text()) + fontMetrics().averageCharWidth() * 2,
            fontMetrics().height()};
}

void CountUp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(ShieldColors::of(this).muted);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, formatBytes(m_glide->value()));
}

// ---- SizeBar ----

SizeBar::SizeBar(QWidget *parent) : QWidget(parent), m_glide(new cards::Glide(700, this))
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_glide, &cards::Glide::changed, this, qOverload<>(&QWidget::update));
}

void SizeBar::setBar(double fraction, const QColor &colour)
{
    // Even a tiny category keeps a visible sliver: a fraction of 0 becomes 0.02, and anything
    // above 1 becomes 1.
    m_glide->setTarget(std::clamp(fraction, 0.02, 1.0));
    // A new colour needs its own repaint, since the glide reports changes of the fill and knows
    // nothing of the colour.
    if (colour != m_colour) {
        m_colour = colour;
        update();
    }
}

double SizeBar::fill() const
{
    return m_glide->target();
}

void SizeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(ShieldColors::of(this).hairline);
    p.drawRoundedRect(QRectF(rect()), r, r);
    const double w = width() * std::clamp(m_glide->value(), 0.0, 1.0);
    // A fill narrower than the bar is high has no room for its round ends, so it is drawn at least
    // 2r wide: on a 100 px bar a value of 0.02 gives w = 2, drawn as a 4 px dot. At half a pixel
    // or less nothing is drawn, so the growth starts from an empty track.
    if (w > 0.5) {
        p.setBrush(m_colour);
        p.drawRoundedRect(QRectF(0, 0, std::max(w, 2 * r), height()), r, r);
    }
}

// ---- CategoryRow ----

CategoryRow::CategoryRow(QWidget *parent) : QWidget(parent), m_tint(new cards::Glide(200, this))
{
    setObjectName(QStringLiteral("junkCategoryRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(m_tint, &cards::Glide::changed, this, qOverload<>(&QWidget::update));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(10);
    m_tick = new cards::TriStateTick(QString());
    // The tap is passed on as tickTapped; the new tick of the row arrives later with setState().
    connect(m_tick, &cards::TriStateTick::tapped, this, &CategoryRow::tickTapped);
    row->addWidget(m_tick, 0, Qt::AlignVCenter);
    m_icon = new Glyph(QString(), 20, Ink::Muted);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    m_name = new Text(QString(), 14, 600);
    m_name->setOneLine();
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The name may shrink to 30 px while the DEEP label has a fixed size, so a narrow row takes
    // the room from the name. The stretch after both keeps the label next to the name.
    m_name->setMinimumWidth(30);
    nameLine->addWidget(m_name, 0, Qt::AlignVCenter);
    m_deep = new Text(QStringLiteral("DEEP"), 10, 800, Ink::Accent);
    m_deep->setWrap(false);
    m_deep->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nameLine->addWidget(m_deep, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    column->addLayout(nameLine);
    m_note = new Text(QString(), 12, 600, Ink::Warning);
    m_note->setOneLine();
    column->addWidget(m_note);
    m_size = new CountUp(12, 400);
    column->addWidget(m_size);
    column->addSpacing(2);
    m_bar = new SizeBar;
    column->addWidget(m_bar);
    row->addLayout(column, 1);
    m_chevron = new Glyph(QStringLiteral("chevron_right"), 20, Ink::Muted);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

void CategoryRow::setState(const RowState &state)
{
    m_state = state;
    const QJsonObject &c = state.category;
    const QString name = textOf(c, QStringLiteral("name"));
    m_tick->setAccessibleName(name);
    m_tick->setState(state.tick == Tick::On       ? Qt::Checked
                     : state.tick == Tick::Partly ? Qt::PartiallyChecked
                                                  : Qt::Unchecked);
    m_tick->setEnabled(state.tickEnabled);
    m_icon->setIcon(iconFor(keyOf(c)));
    // The text is set just when it differs, so frequent updates leave the label and its tip alone.
    if (m_name->text() != name)
        m_name->setTextAndTip(name);
    m_deep->setVisible(c.value(QStringLiteral("mode")).toString() == QLatin1String("deep"));
    // The note and the byte count share one place, and exactly one of them is visible. The count
    // is still filled further down while hidden, so it is right when the note goes back to the
    // plain size.
    m_note->setVisible(state.note.kind != Note::Size);
    m_size->setVisible(state.note.kind == Note::Size);
    if (state.note.kind != Note::Size) {
        m_note->setInk(state.note.kind == Note::InUse ? Ink::Warning : Ink::Brand);
        m_note->setTextAndTip(state.note.text);
    }
    m_size->setBytes(bytesOf(c));
    m_bar->setBar(state.fraction, state.colour);
    m_chevron->setVisible(hasParts(c));
    // The highlight is not switched but faded: paintEvent() draws the moving value, while
    // highlight() reports the target.
    m_tint->setTarget(state.highlighted ? 1.0 : 0.0);
    setAccessibleName(name);
}

QString CategoryRow::noteText() const
{
    return m_state.note.kind == Note::Size ? m_size->text() : m_state.note.text;
}

bool CategoryRow::deepLabelShown() const
{
    // isHidden() tells whether the label itself was hidden, so the answer also holds while the row
    // or its window is off screen, where isVisible() would be false.
    return !m_deep->isHidden();
}

bool CategoryRow::chevronShown() const
{
    return !m_chevron->isHidden();
}

double CategoryRow::highlight() const
{
    return m_tint->target();
}

void CategoryRow::paintEvent(QPaintEvent *)
{
    const double t = m_tint->value();
    // With the tint faded out and no focus ring due there is nothing to draw, and the background
    // behind the row shows through.
    if (t <= 0.001 && !kit::showsFocusRing(this))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = ShieldColors::of(this).brand;
    p.setPen(kit::showsFocusRing(this) ? QPen(withOpacity(brand, 0.5), 1.5) : Qt::NoPen);
    p.setBrush(withOpacity(brand, 0.10 * t));
    // The outline is pulled in by 1 px, so the 1.5 px focus line, which is centred on the edge, is
    // not cut off by the border of the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void CategoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must still be inside the row, so pressing, dragging away and letting go cancels
    // the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void CategoryRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- PartRow ----

namespace {

constexpr double kInUseOpacity = 0.6;

} // namespace

PartRow::PartRow(const QJsonObject &part, bool toBin, QWidget *parent) : QWidget(parent), m_part(part)
{
    setObjectName(QStringLiteral("junkPartRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 8, 6);
    row->setSpacing(10);
    const QString name = textOf(part, QStringLiteral("name"));
    const QString blocker = blockerOf(part);
    // A blocker decides the whole layout: with one, the row gets a lock and a hint to quit it;
    // without one, a tick box. In the first case m_tick stays null, and setTicked() and
    // mouseReleaseEvent() rely on that to leave the row alone.
    const bool inUse = !blocker.isEmpty();
    // A part in use is drawn at 60 %: its icons and texts carry the opacity themselves.
    const double opacity = inUse ? kInUseOpacity : 1.0;
    // Both helpers return widgets without a parent; this row becomes their parent once they are in
    // its layouts.
    const auto text = [opacity](const QString &value, qreal size, int weight, Ink ink) {
        auto *t = new Text(QString(), size, weight, ink);
        t->setOneLine();
        t->setTextAndTip(value);
        // The tip set just above is cleared again, so hovering over a text falls through to the
        // tip of the row, which holds the path.
        t->setToolTip(QString());
        t->setInkOpacity(opacity);
        return t;
    };
    const auto mark = [opacity](const QString &icon, Ink ink) {
        auto *g = new Glyph(icon, 18, ink);
        g->setFixedSize(20, 20);
        g->setOpacity(opacity);
        return g;
    };
    if (!inUse) {
        m_tick = new cards::TriStateTick(name);
        // The tick box and a click elsewhere on the row raise the same signal, so the owner
        // handles both alike.
        connect(m_tick, &cards::TriStateTick::tapped, this, &PartRow::toggled);
        row->addWidget(m_tick, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
    } else {
        auto *lock = mark(QStringLiteral("lock"), Ink::Warning);
        lock->setToolTip(cards::plainTip(QStringLiteral("In use by ") + blocker));
        row->addWidget(lock, 0, Qt::AlignVCenter);
    }
    row->addWidget(mark(toBin ? QStringLiteral("insert_drive_file") : QStringLiteral("folder"), Ink::Accent), 0,
                   Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(text(name, 13.5, 500, Ink::OnSurface));
    const QString note = textOf(part, QStringLiteral("note"));
    // The hint to quit the blocker comes before the note of the part. With neither, m_second stays
    // null and the row has a single line.
    if (inUse)
        m_second =
            text(QStringLiteral("Quit ") + blocker + QStringLiteral(" to clean this"), 12, 600, Ink::Warning);
    else if (!note.isEmpty())
        m_second = text(note, 12, 400, Ink::Muted);
    if (m_second)
        column->addWidget(m_second);
    row->addLayout(column, 1);
    auto *size = new Text(formatBytes(double(bytesOf(part))), 12.5, 400, Ink::Muted);
    size->setWrap(false);
    size->setInkOpacity(opacity);
    row->addWidget(size, 0, Qt::AlignVCenter);
    // The path shows after a short hover, as the engine sent it.
    setToolTip(cards::plainTip(textOf(part, QStringLiteral("path"))));
    setAccessibleName(name);
}

void PartRow::setTicked(bool ticked)
{
    // Rows in use have no tick box, so PartsPane can call this on all its rows without checking.
    if (m_tick)
        m_tick->setState(ticked ? Qt::Checked : Qt::Unchecked);
}

QString PartRow::secondLine() const
{
    return m_second ? m_second->text() : QString();
}

void PartRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggled();
}

// ---- PartsPane ----

PartsPane::PartsPane(bool header, Actions actions, QWidget *parent)
    : QWidget(parent), m_header(header), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("junkPartsPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Without a header m_title and m_description stay null, which is why setCategory() tests
    // m_header before using them.
    if (header) {
        m_title = new Text(QString(), 15, 700);
        m_title->setOneLine();
        column->addWidget(m_title);
        m_description = new Text(QString(), 12.5, 400, Ink::Muted);
        m_description->setLineHeight(1.3);
        column->addWidget(m_description);
    }
    m_buttons = new QWidget;
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    m_all = new ActionButton(QStringLiteral("Select all"), QString(), ActionButton::Style::Text, [this] {
        // The callbacks may be left empty, in which case a click does nothing.
        if (m_actions.selectAll)
            m_actions.selectAll();
    });
    m_all->setCompact(true);
    m_none = new ActionButton(QStringLiteral("Select none"), QString(), ActionButton::Style::Text, [this] {
        if (m_actions.selectNone)
            m_actions.selectNone();
    });
    m_none->setCompact(true);
    buttons->addWidget(m_all);
    buttons->addSpacing(10);
    buttons->addWidget(m_none);
    buttons->addStretch(1);
    m_selected = new Text(QString(), 12.5, 400, Ink::Muted);
    m_selected->setWrap(false);
    buttons->addWidget(m_selected);
    column->addWidget(m_buttons);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 6, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on
    column->addWidget(m_scroll, 1);

    // The list and this text have the same stretch and are shown in turn, so whichever is visible
    // fills the free height.
    m_empties = new Text(QString(), 13, 400, Ink::Muted);
    m_empties->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empties, 1);
}

void PartsPane::setCategory(const QJsonObject &category, const Selection &selection)
{
    // Compared before m_category is overwritten, and the assignment in turn must come before
    // rebuild(), which reads m_category. For an unchanged category the row widgets stay and just
    // their ticks are refreshed.
    const bool same = category == m_category;
    m_category = category;
    const bool parts = hasParts(category);
    if (m_header) {
        m_title->setTextAndTip(textOf(category, QStringLiteral("name")));
        m_description->setText(textOf(category, QStringLiteral("description")));
    }
    m_buttons->setVisible(parts);
    m_scroll->setVisible(parts);
    m_empties->setVisible(!parts);
    if (!parts) {
        m_empties->setText(QStringLiteral("Ticked, this empties it completely: ") +
                           formatBytes(double(bytesOf(category))) + QLatin1Char('.'));
        // The rows are rebuilt although they are hidden, so that rows() and headings() do not keep
        // describing the previous category.
        if (!same)
            rebuild();
        return;
    }
    if (!same)
        rebuild();
    // A category with no entry in chosenParts gives an empty set: its rows are unticked and
    // "Select none" is disabled.
    const QSet<QString> chosen = selection.chosenParts.value(keyOf(category));
    for (PartRow *row : std::as_const(m_rows))
        row->setTicked(chosen.contains(idOf(row->part())));
    m_all->setEnabled(!freePartsOf(category).isEmpty());
    m_none->setEnabled(!chosen.isEmpty());
    m_selected->setText(formatBytes(double(selectedOf(category, selection))) + QStringLiteral(" of ") +
                        formatBytes(double(bytesOf(category))));
}

void PartsPane::rebuild()
{
    // takeAt() hands over the layout item but does not delete its widget, so both are disposed of
    // here. The stretch at the end is an item without a widget.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, because a click on one of these rows may have led
            // here while its signal is still running. Hiding at once keeps the old rows from
            // showing among the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These hold plain pointers to the widgets just given up, so they are emptied before the new
    // rows go in.
    m_rows.clear();
    m_headings.clear();
    m_more = nullptr;
    const QList<QJsonObject> parts = partsOf(m_category);
    QSet<QString> sections;
    for (const QJsonObject &part : parts)
        sections.insert(textOf(part, QStringLiteral("section")));
    // Headings need at least two different sections; an empty section text counts as one of them.
    const bool withHeadings = sections.size() > 1;
    const bool toBin = m_category.value(QStringLiteral("to_bin")).toBool();
    QString previous;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QJsonObject &part = parts.at(i);
        const QString section = textOf(part, QStringLiteral("section"));
        // A heading goes in where the section changes, so parts of one section must be adjacent:
        // the order A, A, B, A gives the headings A, B and A again. The test for i == 0 is needed
        // because previous starts empty, and a first part with an empty section would match it.
        if (withHeadings && (i == 0 || section != previous)) {
            auto *heading = new Text(section.toUpper(), 11, 700, Ink::Muted);
            QFont f = heading->font();
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
            heading->setFont(f);
            heading->setContentsMargins(4, i == 0 ? 2 : 10, 0, 2);
            m_list->addWidget(heading);
            m_headings.append(heading);
        }
        previous = section;
        auto *row = new PartRow(part, toBin);
        const QString id = idOf(part);
        // The id is captured by value, since part refers into a list that ends with this function.
        connect(row, &PartRow::toggled, this, [this, id] {
            if (m_actions.togglePart)
                m_actions.togglePart(id);
        });
        m_list->addWidget(row);
        m_rows.append(row);
    }
    const int more = morePartsOf(m_category);
    if (!parts.isEmpty() && more > 0) {
        m_more = new Text(
            QStringLiteral("…and %1 smaller ones, cleaned with the rest when all are ticked.").arg(more), 12,
            400, Ink::Muted);
        m_more->setContentsMargins(4, 8, 0, 4);
        m_list->addWidget(m_more);
    }
    // The stretch must come last: it keeps a short list at the top instead of spreading its rows
    // over the height.
    m_list->addStretch(1);
}

QStringList PartsPane::headings() const
{
    QStringList out;
    for (Text *t : m_headings)
        out << t->text();
    return out;
}

QString PartsPane::moreLine() const
{
    return m_more ? m_more->text() : QString();
}

QString PartsPane::emptiesLine() const
{
    // m_empties keeps its old text while hidden, so the hidden state is checked before the text is
    // given out.
    return m_empties->isHidden() ? QString() : m_empties->text();
}

QString PartsPane::selectedLine() const
{
    return m_buttons->isHidden() ? QString() : m_selected->text();
}

} // namespace vantel::junk
