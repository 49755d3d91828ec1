#pragma once
// A long list of things to pick (found files, kept versions): a model and one view that paints its rows in
// the cards' look, so tens of thousands of entries cost no widget each. A row: a check box in front, a title
// on one line, a muted subtitle, a small badge in a role colour and a bold trailing value (a size). A press
// on a row, or Space or Return on the current one, flips its tick through the model (Qt::CheckStateRole).

#include "kit/page/card_kit.h"

#include <QListView>
#include <QStyledItemDelegate>

namespace vantel::cards {

// The roles a pick list reads besides Qt::DisplayRole (the title) and Qt::CheckStateRole.
enum PickRole
{
    SubtitleRole = Qt::UserRole + 1,
    BadgeRole,    // the badge text; none when empty
    BadgeInkRole, // the badge's Ink, as int
    TrailingRole, // the value at the end of the row
    PickIdRole,   // the entry's id
};

class PickRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 58;
    static constexpr int kTrailingWidth = 84;

    explicit PickRowDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QFont m_title;
    QFont m_subtitle;
    QFont m_badge;
    QFont m_trailing;
    QFont m_check;
};

class PickListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 440;

    explicit PickListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Flips the tick of a row.
    void toggle(const QModelIndex &index);
    // As high as its rows (58 each), at least one row and at most 440; it scrolls beyond.
    int fittedHeight() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fit();
};

} // namespace vantel::cards
