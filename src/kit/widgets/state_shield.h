#pragma once

#include "core/engine/protection_state.h"
#include "kit/widgets/kit_paint.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

namespace vantel {

namespace kit {
class Tween;
}
class PacedLoop;

// The heartbeat's easing: a quick rise over the first 18 % of the beat, then a slow fall.
double beepCurve(double t);

// Paints the picture of a state: the shield in the state's colour with its sign, filling the square.
void paintStatePicture(QPainter &painter, const QRectF &square, ProtectionState state, const QWidget *themeOf);

// The large shield of the protection state: three glow layers around the outline, a heartbeat whose pace
// follows the state, and an optional comet running round the outline. The control is 1.45 x size square; the
// picture is 0.8 x size.
class StateShield : public QWidget
{
    Q_OBJECT
public:
    StateShield(ProtectionState state, qreal size, bool sweeping, QWidget *parent = nullptr);
    ~StateShield() override;

    static int periodMs(ProtectionState state);
    // How many sizes of the ripple's ring a beat goes through (the ring grows by under a pixel between two).
    static constexpr int kRippleSteps = 48;

    void setState(ProtectionState state);
    void setSweeping(bool sweeping);
    ProtectionState state() const { return m_state; }
    bool sweeping() const { return m_sweeping; }
    qreal nominalSize() const { return m_size; }

    // The beat the painters use (0.6 when the state is off or the platform asks for reduced motion).
    double beat() const;
    bool alive() const;
    bool beating() const;
    double sweep() const;
    bool cometRunning() const;
    QColor shownColor() const;
    // Sets the beat phase (tests and still renders).
    void setBeat(double value);
    // Sets the comet's place on the outline, stopping it (still renders).
    void setSweep(double value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void syncSweep();
    QPainterPath outline(qreal k) const;
    const QImage &glowLayer(bool pulse, const QColor &color, qreal ratio);
    const QImage &picture(ProtectionState state, qreal side, qreal ratio);
    void paintRipple(QPainter &p, const QColor &colour, double strength);

    ProtectionState m_state;
    ProtectionState m_oldState;
    qreal m_size;
    bool m_sweeping;
    double m_beat = 0;
    std::unique_ptr<PacedLoop> m_pace;
    kit::Tween *m_sweep;
    kit::Tween *m_colorRun;
    kit::Tween *m_fade;
    QColor m_fromColor, m_toColor;
    bool m_colorSet = false;
    struct Cache
    {
        QColor color;
        qreal ratio = 0;
        bool alive = false;
        bool dark = false;
        QImage image;
    } m_base, m_pulse;
    QHash<QString, QImage> m_pictures;
    // The blurred rim at its strongest, on the screen's pixels (its shape only changes with the size).
    struct RimKey
    {
        QRgb color = 0;
        double alpha = 0;
        double scale = 0;
        QSize size;
        bool operator==(const RimKey &) const = default;
    };
    struct Rim
    {
        RimKey key;
        QPointF origin;
        QImage image;
    } m_rim;
    // The ripple's ring, blurred, at each of a fixed set of its sizes along the beat: the strength of the ring
    // (alpha only, 255 at its strongest) on the screen's pixels, worked out when first shown and drawn as plain
    // copies in the ring's colour.
    struct RippleFrames
    {
        QSize size;
        double scale = 0;
        std::vector<QImage> masks; // Format_Alpha8, one per step; null until first shown
        std::vector<QPointF> origins;
        QImage coloured; // the one being drawn, in colour
    } m_ripple;
};

} // namespace vantel
