#pragma once
// A modal card over the whole window: the window behind is dimmed by a barrier of black at 45 %, the card sits
// centred (at most the window's height less 80), a click on the barrier or Escape closes it. It comes in with an
// ease-out fade. Await it with waitForDialog.

#include <QDialog>
#include <QPointer>

class QPainter;

namespace vantel::kit {
class Tween;
}

namespace vantel::cards {

class BarrierDialog : public QDialog
{
    Q_OBJECT
public:
    // parent: any widget of the window to cover. card: the content, owned by the dialog.
    BarrierDialog(QWidget *parent, QWidget *card, int cardWidth);
    ~BarrierDialog() override;

    QWidget *card() const { return m_card; }
    // The part of the dialog the card takes (the rest is barrier).
    QRect cardRect() const;
    // The entrance's progress, 0 to 1 (eased).
    double entrance() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cover();
    void place();
    QPointer<QWidget> m_window;
    QWidget *m_card;
    int m_cardWidth;
    kit::Tween *m_in;
};

// The rounded surface of a dialog's card, in the theme's card colour with a hairline edge.
class DialogSurface : public QWidget
{
    Q_OBJECT
public:
    explicit DialogSurface(QWidget *parent = nullptr);
    static constexpr int kRadius = 22;
    static constexpr double kShade = 0.45; // how dark the window behind a dialog goes
    // The card's rounded surface and hairline edge in a rectangle, in the theme of the widget given.
    static void paintSurface(QPainter &p, const QRectF &rect, const QWidget *themeOf);
    // Clips a widget to the card's rounded outline.
    static void roundToCard(QWidget *widget);
    // Puts the content in a scroll area that fills the card; the card asks for the content's whole height (the
    // dialog caps it at the window's height less 80 and the rest scrolls).
    void setScrollingContent(QWidget *content);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

} // namespace vantel::cards
