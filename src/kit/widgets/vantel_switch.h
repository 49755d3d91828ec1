#pragma once

#include <QAbstractButton>

#include <functional>

class QLabel;

namespace vantel {

namespace kit {
class Tween;
class ShapeShadowEffect;
} // namespace kit

// The interface's own on/off switch. A click (or Space) calls onChanged with the negated value; the switch
// never flips by itself: its owner sets the new value (usually once the engine has answered). Without a
// callback it is disabled: 45 % opacity, no clicks, no press feedback (hover is still tracked).
class VantelSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit VantelSwitch(bool value = false, std::function<void(bool)> onChanged = {}, QWidget *parent = nullptr);
    ~VantelSwitch() override;

    void setValue(bool value);
    bool value() const { return m_value; }
    void setOnChanged(std::function<void(bool)> onChanged);
    bool hasAction() const { return bool(m_onChanged); }
    bool hovered() const { return m_hover; }
    bool pressedDown() const { return m_pressed; }
    // 1 when enabled, 0.45 when disabled (reached over 200 ms).
    double shownOpacity() const;
    // Where the thumb stands: 0 at the left end, 1 at the right end (it overshoots a little while moving).
    double thumbPosition() const;

    QSize sizeHint() const override { return {52, 30}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    bool event(QEvent *) override;

private:
    void setPressed(bool pressed);
    void sync();
    void updateShadow();

    bool m_value;
    std::function<void(bool)> m_onChanged;
    bool m_hover = false;
    bool m_pressed = false;
    double m_thumbFrom = 0, m_widthFrom = 24, m_opacityFrom = 1, m_fillFrom = 0;
    kit::Tween *m_thumb;
    kit::Tween *m_fill;
    kit::Tween *m_glyph;
    kit::Tween *m_width;
    kit::Tween *m_opacity;
    kit::ShapeShadowEffect *m_shadow;
};

// A list row with a title, a subtitle and a switch at its end. When a callback is given a click anywhere on the
// row calls it with the negated value; otherwise the row does not react and the switch is disabled.
class VantelSwitchTile : public QWidget
{
    Q_OBJECT
public:
    VantelSwitchTile(const QString &title, const QString &subtitle, bool value,
                     std::function<void(bool)> onChanged = {}, QWidget *parent = nullptr);

    void setValue(bool value);
    bool value() const;
    void setOnChanged(std::function<void(bool)> onChanged);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    VantelSwitch *toggle() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void mouseReleaseEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void restyle();
    QLabel *m_title;
    QLabel *m_subtitle;
    VantelSwitch *m_switch;
    std::function<void(bool)> m_onChanged;
};

} // namespace vantel
