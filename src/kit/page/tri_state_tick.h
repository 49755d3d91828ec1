#pragma once
// A tick box with three states (on, off, partly) that reports taps and shows only the state it is given: the
// owner's model decides what a tap changes.

#include <QCheckBox>
#include <QString>

namespace vantel::cards {

class TriStateTick : public QCheckBox
{
    Q_OBJECT
public:
    explicit TriStateTick(const QString &accessibleName, QWidget *parent = nullptr);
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

} // namespace vantel::cards
