#pragma once
// Two thin bars the cards share: one that sweeps while a load of unknown length runs, and a rounded bar
// filled to a fraction on the hairline track (how full a drive is, a gauge), which can grow into place when
// it first shows.

#include "kit/page/card_kit.h"

#include <QWidget>

namespace vantel::kit {
class Tween;
}

namespace vantel::cards {

// A thin indeterminate progress bar: a segment that sweeps across the track for as long as it is shown.
class SweepBar : public QWidget
{
    Q_OBJECT
public:
    explicit SweepBar(int thickness, QWidget *parent = nullptr);
    ~SweepBar() override;
    QSize sizeHint() const override { return {120, m_thickness}; }
    QSize minimumSizeHint() const override { return {24, m_thickness}; }
    bool sweeping() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_thickness;
    kit::Tween *m_sweep;
};

// A rounded bar filled to a fraction (clamped to 0..1) in an ink, on the hairline track.
class FillBar : public QWidget
{
    Q_OBJECT
public:
    FillBar(int thickness, Ink ink, QWidget *parent = nullptr);
    ~FillBar() override;

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    void setInk(Ink ink);
    Ink ink() const { return m_ink; }
    // The first time the bar shows, its fill grows from 0 over the duration (ease-out cubic); still when
    // animations are reduced.
    void setGrowOnShow(int durationMs);
    // The part of the bar drawn filled now.
    double shownFraction() const;

    QSize sizeHint() const override { return {120, m_thickness}; }
    QSize minimumSizeHint() const override { return {24, m_thickness}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    int m_thickness;
    Ink m_ink;
    double m_fraction = 0;
    kit::Tween *m_grow = nullptr;
    bool m_grown = false;
};

} // namespace vantel::cards
