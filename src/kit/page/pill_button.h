#pragma once
// The pill button of the sign-in forms and the dialogs: the fully rounded pill button with its own press effect.

#include <QAbstractButton>
#include <QColor>
#include <QList>

#include <functional>

namespace vantel {

namespace kit {
class Tween;
class ShapeShadowEffect;
} // namespace kit

// A rounded button 50 high. Without an action it is disabled (half opacity); busy shows a spinner and takes no
// presses; tonal gives a tinted fill with coloured text instead of the gradient; expand makes the content row
// as wide as the pill. A label too long for the pill shrinks to fit on its one line.
class PillButton : public QAbstractButton
{
    Q_OBJECT
public:
    PillButton(const QString &label, std::function<void()> onPressed = {}, QWidget *parent = nullptr);
    ~PillButton() override;

    void setLabel(const QString &label);
    void setIconName(const QString &icon);
    void setOnPressed(std::function<void()> onPressed);
    void setBusy(bool busy);
    void setTonal(bool tonal);
    void setExpand(bool expand);
    void setColors(const QList<QColor> &colors);
    bool busy() const { return m_busy; }
    bool tonal() const { return m_tonal; }
    bool expand() const { return m_expand; }
    bool actionable() const { return m_onPressed && !m_busy; }
    double targetOpacity() const { return actionable() || m_busy ? 1.0 : 0.5; }
    double shownOpacity() const;
    // The press scale: 0.975 while pressed, else 1 (reached over 140 ms).
    double pressScale() const;
    // The label's font size after shrinking to fit the width available.
    double labelSizeFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void sync();
    QColor foreground() const;
    QPainterPath shape() const;

    QString m_icon;
    std::function<void()> m_onPressed;
    bool m_busy = false;
    bool m_tonal = false;
    bool m_expand = false;
    QList<QColor> m_colors;
    bool m_pressed = false;
    double m_opacityFrom = 1;
    double m_scaleFrom = 1;
    QPointF m_rippleAt;
    kit::Tween *m_opacity;
    kit::Tween *m_press;
    kit::Tween *m_ripple;
    kit::Tween *m_spin;
    kit::ShapeShadowEffect *m_shadow;
};

} // namespace vantel
