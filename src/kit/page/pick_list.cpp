/*
 * Shows a model's rows as a list of check boxes, with the tick kept in the model's CheckStateRole
 * and not in the view's selection. A click or key press goes through toggle, which writes the new
 * state to the model, and PickRowDelegate reads it back from there when it paints. The view also
 * sets its own height from the row count, refitting whenever the model is replaced, reset or
 * changes its rows.
 */
#include "kit/page/pick_list.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace vantel::cards {

namespace {
constexpr qreal kBox = 20;
constexpr qreal kBoxLeft = 6;
// 6 + 20 + 14 = 40 pixels from the row's left edge to the text.
constexpr qreal kTextLeft = kBoxLeft + kBox + 14;
constexpr qreal kGap = 12;
} // namespace

PickRowDelegate::PickRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_title(AppTheme::body(14, 600)), m_subtitle(AppTheme::body(12)),
      m_badge(AppTheme::body(11.5, 600)), m_trailing(AppTheme::body(13, 700)), m_check(AppTheme::iconFont(16))
{
}

QSize PickRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // An option without a width yet gets 400 as a stand-by, while the height is fixed, as
    // setUniformItemSizes in the view requires.
    return {option.rect.width() > 0 ? option.rect.width() : 400, kRowHeight};
}

void PickRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    const ShieldColors &c = ShieldColors::of(widget);
    const QColor onSurface = inkColor(widget, Ink::OnSurface);
    // Two pixels off the top and bottom leave a gap of four between neighbouring cards.
    const QRectF row = QRectF(option.rect).adjusted(0, 2, 0, -2);
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(row, 12, 12);
    // The checked tint comes first, so a checked row doesn't change under the mouse.
    if (checked)
        p->fillPath(shape, kit::faded(c.brand, 0.08));
    else if (option.state & QStyle::State_MouseOver)
        p->fillPath(shape, kit::faded(c.brand, 0.05));
    // The ring needs the list itself to have the keyboard focus as well as the row being current.
    if ((option.state & QStyle::State_HasFocus) && widget && widget->hasFocus()) {
        p->setPen(QPen(kit::faded(c.brand, 0.8), 1.5));
        p->drawPath(shape);
    }

    // The check box.
    const QRectF box(row.left() + kBoxLeft, row.center().y() - kBox / 2, kBox, kBox);
    QPainterPath boxShape;
    // Inset by half the 1.5 pen width, so the outline stays inside the 20 pixel box.
    boxShape.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    if (checked) {
        p->fillPath(boxShape, c.brandGradient(box));
        p->setFont(m_check);
        p->setPen(Qt::white);
        p->drawText(box, Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("check")));
    } else {
        p->setPen(QPen(c.muted, 1.5));
        p->drawPath(boxShape);
    }

    // From the right: the trailing value in a fixed width, then the badge.
    qreal right = row.right() - 8;
    // From here on, right is the edge still free. An empty trailing text or badge takes no room,
    // so what comes next moves into its place.
    const QString trailing = index.data(TrailingRole).toString();
    if (!trailing.isEmpty()) {
        p->setFont(m_trailing);
        p->setPen(c.accent);
        p->drawText(QRectF(right - kTrailingWidth, row.top(), kTrailingWidth, row.height()),
                    Qt::AlignRight | Qt::AlignVCenter, trailing);
        right -= kTrailingWidth + kGap;
    }
    const QString badge = index.data(BadgeRole).toString();
    if (!badge.isEmpty()) {
        const QColor ink = inkColor(widget, Ink(index.data(BadgeInkRole).toInt()));
        const QFontMetricsF metrics(m_badge);
        // Eight pixels of padding on each side: a text 47.3 wide gives 48 + 16 = 64.
        const qreal w = std::ceil(metrics.horizontalAdvance(badge)) + 16;
        const QRectF chip(right - w, row.center().y() - 11, w, 22);
        QPainterPath chipShape;
        chipShape.addRoundedRect(chip, 11, 11);
        p->fillPath(chipShape, kit::faded(ink, 0.14));
        p->setFont(m_badge);
        p->setPen(ink);
        p->drawText(chip, Qt::AlignCenter, badge);
        right = chip.left() - kGap;
    }

    // The title and the subtitle, each on one line, cut with an ellipsis.
    const qreal x = row.left() + kTextLeft;
    // In a row from 0 to 400 with neither extra, right is 392 and the text gets 352; a 64 wide
    // badge cuts that to 276. When the extras fill a narrow row the width stops at 0.
    const qreal w = std::max<qreal>(0, right - x);
    p->setFont(m_title);
    p->setPen(onSurface);
    p->drawText(QRectF(x, row.top() + 7, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(m_title).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, w));
    p->setFont(m_subtitle);
    p->setPen(c.muted);
    p->drawText(QRectF(x, row.top() + 29, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(m_subtitle).elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, w));
    // The view paints its rows with one painter, so font, pen and hints must not leak into the
    // next row.
    p->restore();
}

PickListView::PickListView(QWidget *parent) : QListView(parent)
{
    // The view doesn't take ownership of a delegate; the parent passed here does.
    setItemDelegate(new PickRowDelegate(this));
    setUniformItemSizes(true);
    // Selection is off because the check state says what is picked; the current row still moves
    // for the keyboard.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    // Hover tints need mouse moves without a pressed button.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // A thin bar of its own; a style sheet on the list itself would make its palette (and so the theme the
    // rows are painted in) transparent black.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 140, 160, 110); border-radius: 3px; min-height: "
        "24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fit();
}

void PickListView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    if (model) {
        // These signals can change the row count, and with it the height; a toggled row changes
        // only data and needs no refit.
        connect(model, &QAbstractItemModel::modelReset, this, &PickListView::fit);
        connect(model, &QAbstractItemModel::rowsInserted, this, &PickListView::fit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &PickListView::fit);
    }
    fit();
}

int PickListView::fittedHeight() const
{
    const int rows = model() ? model()->rowCount() : 0;
    // An empty list stays one row high, and past kMaxHeight the list stops growing and scrolls.
    return std::clamp(rows * PickRowDelegate::kRowHeight, PickRowDelegate::kRowHeight, kMaxHeight);
}

void PickListView::fit()
{
    setFixedHeight(fittedHeight());
}

void PickListView::toggle(const QModelIndex &index)
{
    if (!index.isValid() || !model())
        return;
    // A partly checked row counts as unchecked here and becomes checked.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The view keeps no copy of the state, so a model that refuses the change leaves the row as it
    // was.
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void PickListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current row the index is invalid and toggle does nothing, yet the key is still
        // consumed.
        toggle(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void PickListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid()) {
        // Makes the clicked row current, so the keyboard carries on from there.
        setCurrentIndex(index);
        toggle(index);
    }
}

} // namespace vantel::cards
