#pragma once
// A row of joined segments of which one is chosen (a segmented button without check marks), and a tick box
// drawn in the theme's colours.

#include <QAbstractButton>
#include <QCheckBox>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

namespace vantel::cards {

class SegmentedChoice : public QWidget
{
    Q_OBJECT
public:
    // segments: (label, value) in order; the first is chosen until setValue says otherwise.
    SegmentedChoice(const QList<QPair<QString, QString>> &segments, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    // Chooses a segment without telling (no chosen() signal); an unknown value changes nothing.
    void setValue(const QString &value);
    QAbstractButton *segment(const QString &value) const;
    QList<QAbstractButton *> segments() const { return m_buttons; }

signals:
    // The user chose another segment.
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<QAbstractButton *> m_buttons;
    QStringList m_values;
    QString m_value;
};

// A check box whose box follows the theme (primary colour when ticked), with its label as plain text.
class TickBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TickBox(const QString &accessibleName = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace vantel::cards
