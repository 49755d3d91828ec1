#pragma once
// The summary above the junk list: the total found counting up, what is selected, a bar stacked from the
// largest categories and a chip for each of them that opens its category.

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vantel {

class ShieldColors;

namespace cards {
class FlowLayout;
class Text;
} // namespace cards

namespace junk {

class GradientBytes;

// One entry of the summary: a category of the six largest, or "Everything else" (no key).
struct SummaryEntry
{
    QString name;
    qint64 bytes = 0;
    QColor colour;
    std::optional<QString> key;
    bool operator==(const SummaryEntry &) const = default;
};
QList<SummaryEntry> summaryEntries(const QList<QJsonObject> &categories, const ShieldColors &colors);
// The share of each segment of the stacked bar, in thousandths of the total (at least 1); none for entries of
// 0 bytes or when the total is 0.
QList<int> barShares(const QList<SummaryEntry> &entries);

class StackedBar : public QWidget
{
    Q_OBJECT
public:
    explicit StackedBar(QWidget *parent = nullptr);
    void setEntries(const QList<SummaryEntry> &entries);
    // The tooltip of the segment at a point, empty outside every segment.
    QString tipAt(const QPoint &pos) const;
    QSize sizeHint() const override { return {300, 14}; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    QList<QPair<QRectF, int>> segments() const; // rectangle and entry index
    QList<SummaryEntry> m_entries;
};

class SummaryChip : public QWidget
{
    Q_OBJECT
public:
    SummaryChip(const SummaryEntry &entry, std::function<void(const QString &)> onTap,
                QWidget *parent = nullptr);
    const SummaryEntry &entry() const { return m_entry; }
    // Taps it as a click would.
    void tap();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    SummaryEntry m_entry;
    std::function<void(const QString &)> m_onTap;
};

class JunkSummary : public QWidget
{
    Q_OBJECT
public:
    using OnTap = std::function<void(const QString &key)>;
    explicit JunkSummary(OnTap onTap, QWidget *parent = nullptr);

    // Glides to the new figures; chips and bar change only where the entries changed.
    void setData(const QList<QJsonObject> &categories, qint64 selectedBytes);

    const QList<SummaryEntry> &entries() const { return m_entries; }
    QString totalText() const;
    QString selectedLine() const;
    QList<SummaryChip *> chips() const { return m_chips; }
    StackedBar *bar() const { return m_bar; }
    GradientBytes *total() const { return m_total; }

protected:
    void changeEvent(QEvent *) override;

private:
    // The bar takes the entries; the chips are made again only when the entries changed.
    void showEntries(const QList<SummaryEntry> &entries);
    void rebuildChips();
    OnTap m_onTap;
    QList<QJsonObject> m_categories;
    QList<SummaryEntry> m_entries;
    GradientBytes *m_total;
    cards::Text *m_selected;
    StackedBar *m_bar;
    QWidget *m_chipBox;
    cards::FlowLayout *m_chipFlow;
    QList<SummaryChip *> m_chips;
};

} // namespace junk
} // namespace vantel
