#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

class QPainter;

namespace vantel {

class ShieldColors;

namespace kit {
class Tween;
class ShapeShadowEffect;
} // namespace kit

// The card surface of the interface: a translucent rounded panel with a soft shadow that can lift under the
// pointer, carry a coloured tint and react to clicks (and to Enter or Space when it has the focus).
class GlassPanel : public QWidget
{
    Q_OBJECT
public:
    explicit GlassPanel(QWidget *child = nullptr, QMargins insets = QMargins(20, 20, 20, 20), QWidget *parent = nullptr);
    ~GlassPanel() override;

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    void setInsets(QMargins insets);
    QMargins insets() const { return m_insets; }
    // A tap action makes the panel clickable and focusable; none leaves the pointer shape to what lies under it.
    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return bool(m_onTap); }
    // The tint's colour runs from the old to the new colour over 800 ms.
    void setTint(std::optional<QColor> tint);
    std::optional<QColor> tint() const { return m_tint; }
    void setLift(bool lift);
    bool lift() const { return m_lift; }
    bool hovered() const { return m_hover; }
    bool lifted() const { return m_hover && m_lift; }
    // How far the lift has gone (0 resting, 1 lifted).
    double liftProgress() const;

    static constexpr qreal kRadius = 20;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void setHover(bool hover);
    void relayout();
    void updateShadows();
    QPainterPath shape() const;
    void paintSurface(QPainter &p, const ShieldColors &c, double v, const std::optional<QColor> &tint,
                      bool ring) const;

    QVBoxLayout *m_layout;
    QWidget *m_child = nullptr;
    QMargins m_insets;
    std::function<void()> m_onTap;
    std::optional<QColor> m_tint;
    QColor m_tintFrom;
    bool m_lift = false;
    bool m_hover = false;
    bool m_liftTarget = false;
    kit::Tween *m_liftRun;
    kit::Tween *m_tintRun;
    kit::ShapeShadowEffect *m_shadow;
    // The surface at rest, and the size and colours it was painted for.
    QImage m_surface;
    // What the picture of the surface at rest depends on.
    struct SurfaceKey
    {
        QSize size;
        QRgb subtle = 0, glass = 0, tint = 0, ring = 0;
        double lift = 0;
        double ratio = 0;
        bool operator==(const SurfaceKey &) const = default;
    };
    std::optional<SurfaceKey> m_surfaceKey;
};

} // namespace vantel
