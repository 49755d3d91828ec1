#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>

#include <functional>

namespace vantel {

namespace kit {
class Tween;
class ShapeShadowEffect;
} // namespace kit

// Paints the circular spinner of busy buttons in a square box.
void paintSpinner(QPainter &painter, const QRectF &box, const QColor &color, qreal stroke, double phase);

// The primary call to action: a gradient button with a sheen on hover, a press shrink and a busy spinner.
// Without an action it is disabled (45 % opacity); busy keeps full opacity, shows a spinner and takes no clicks.
class GradientButton : public QAbstractButton
{
    Q_OBJECT
public:
    // icon: a Material glyph name ("shield", "play_arrow_rounded").
    GradientButton(const QString &label, const QString &icon, std::function<void()> onPressed = {},
                   QWidget *parent = nullptr);
    ~GradientButton() override;

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setIconName(const QString &icon);
    void setOnPressed(std::function<void()> onPressed);
    bool hasAction() const { return bool(m_onPressed); }
    void setColors(const QList<QColor> &colors);
    void setForeground(const QColor &color);
    void setLarge(bool large);
    bool large() const { return m_large; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    bool actionable() const { return m_onPressed && !m_busy; }
    bool hovered() const { return m_hover; }
    // 1 when enabled or busy, else 0.45 (reached over 200 ms).
    double shownOpacity() const;
    double targetOpacity() const { return actionable() || m_busy ? 1.0 : 0.45; }
    bool sheenRunning() const;
    // The shadow as it stands: alpha of the first colour and blur radius.
    double shadowAlpha() const { return m_hover && actionable() ? 0.55 : 0.3; }
    double shadowBlur() const { return m_hover ? 26 : 16; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void sync();
    void applyShadow();
    QList<QColor> shownColors() const;
    QPainterPath shape() const;

    QString m_icon;
    std::function<void()> m_onPressed;
    QList<QColor> m_colors;
    QColor m_foreground = Qt::white;
    bool m_large = false;
    bool m_busy = false;
    bool m_hover = false;
    double m_opacityFrom = 1;
    kit::Tween *m_sheen;
    kit::Tween *m_opacity;
    kit::Tween *m_press;
    kit::Tween *m_spin;
    kit::Tween *m_box;
    double m_alphaFrom = 0.3, m_alphaTo = 0.3, m_blurFrom = 16, m_blurTo = 16;
    kit::ShapeShadowEffect *m_shadow;
};

} // namespace vantel
