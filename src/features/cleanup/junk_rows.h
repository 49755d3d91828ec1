#pragma once
// The rows of the junk list: a category row (tick box, icon, name, note, size bar), the pane of a category's
// parts with its part rows, and the small gliding pieces they use (a byte count that counts up, a size bar
// that grows).

#include "features/cleanup/junk_model.h"
#include "kit/page/card_kit.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace vantel {

namespace kit {
class Tween;
}

namespace cards {
class ActionButton;
class Glide;
class Glyph;
class Text;
class TriStateTick;
} // namespace cards

namespace junk {

// A byte count that counts up from 0 over 650 ms when first shown and glides to each new value.
class CountUp : public QWidget
{
    Q_OBJECT
public:
    CountUp(qreal pixelSize, int weight, QWidget *parent = nullptr);
    void setBytes(qint64 bytes);
    qint64 bytes() const;
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    cards::Glide *m_glide;
};

// A 4 px bar on a hairline track whose fill (0.02 to 1) grows from 0 over 700 ms and glides on change.
class SizeBar : public QWidget
{
    Q_OBJECT
public:
    explicit SizeBar(QWidget *parent = nullptr);
    void setBar(double fraction, const QColor &colour);
    double fill() const; // the fill it settles at
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    cards::Glide *m_glide;
    QColor m_colour;
};

// What a category row shows.
struct RowState
{
    QJsonObject category;
    Tick tick = Tick::Off;
    bool tickEnabled = true;
    Note note;
    double fraction = 0;
    QColor colour;
    bool highlighted = false;
};

class CategoryRow : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryRow(QWidget *parent = nullptr);
    void setState(const RowState &state);
    const RowState &state() const { return m_state; }
    QString key() const { return keyOf(m_state.category); }
    cards::TriStateTick *tickBox() const { return m_tick; }
    // The note as it reads (the size when it is the plain size).
    QString noteText() const;
    bool deepLabelShown() const;
    bool chevronShown() const;
    SizeBar *sizeBar() const { return m_bar; }
    double highlight() const;

signals:
    void tapped();
    void tickTapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    RowState m_state;
    cards::TriStateTick *m_tick;
    cards::Glyph *m_icon;
    cards::Text *m_name;
    cards::Text *m_deep;
    cards::Text *m_note;
    CountUp *m_size;
    SizeBar *m_bar;
    cards::Glyph *m_chevron;
    cards::Glide *m_tint;
};

class PartRow : public QWidget
{
    Q_OBJECT
public:
    PartRow(const QJsonObject &part, bool toBin, QWidget *parent = nullptr);
    void setTicked(bool ticked);
    bool inUse() const { return !blockerOf(m_part).isEmpty(); }
    const QJsonObject &part() const { return m_part; }
    cards::TriStateTick *tickBox() const { return m_tick; }
    QString secondLine() const;

signals:
    void toggled();

protected:
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QJsonObject m_part;
    cards::TriStateTick *m_tick = nullptr;
    cards::Text *m_second = nullptr;
};

// The parts of one category, with "Select all", "Select none" and the selected size; or, for a category
// without parts, what ticking it does.
class PartsPane : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const QString &id)> togglePart;
        std::function<void()> selectAll;
        std::function<void()> selectNone;
    };
    PartsPane(bool header, Actions actions, QWidget *parent = nullptr);
    void setCategory(const QJsonObject &category, const Selection &selection);
    QString key() const { return keyOf(m_category); }
    QList<PartRow *> rows() const { return m_rows; }
    // The section headings and the line on the smaller items, as shown.
    QStringList headings() const;
    QString moreLine() const;
    QString emptiesLine() const;
    QString selectedLine() const;
    cards::ActionButton *selectAllButton() const { return m_all; }
    cards::ActionButton *selectNoneButton() const { return m_none; }

private:
    void rebuild();
    bool m_header;
    Actions m_actions;
    QJsonObject m_category;
    cards::Text *m_title = nullptr;
    cards::Text *m_description = nullptr;
    QWidget *m_buttons;
    cards::ActionButton *m_all;
    cards::ActionButton *m_none;
    cards::Text *m_selected;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QList<PartRow *> m_rows;
    QList<cards::Text *> m_headings;
    cards::Text *m_more = nullptr;
    cards::Text *m_empties;
};

} // namespace junk
} // namespace vantel
