#pragma once
// Choice controls of the cards: a tick box with three states that reports taps and shows only the state it
// is given (the card's model decides), and a picker of a few segments, one of them chosen.

#include <QCheckBox>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace vantel::cards {

class TickBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TickBox(const QString &accessibleName, QWidget *parent = nullptr);
    void setState(Qt::CheckState state);
    QSize sizeHint() const override { return {20, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Pressed (mouse or keyboard); the owner sets the new state.
    void tapped();

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// Segments side by side in one rounded frame; the chosen one filled. No check marks. Always enabled.
class SegmentedPicker : public QWidget
{
    Q_OBJECT
public:
    // segments: (label, value) pairs in order.
    SegmentedPicker(const QList<QPair<QString, QString>> &segments, const QString &value,
                    QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const { return m_value; }
    // The segment button of a value (tests press it).
    QAbstractButton *segment(const QString &value) const;

signals:
    // A segment was pressed (also the chosen one); the owner decides what changes.
    void picked(const QString &value);

private:
    void sync();
    QList<QPair<QString, QAbstractButton *>> m_buttons;
    QString m_value;
};

} // namespace vantel::cards
