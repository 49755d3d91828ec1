#pragma once
// The application's one style: the toolkit's standard controls (scroll bars, menus, focus frames) drawn in the
// kit's look, and where focus rings belong.

#include <QProxyStyle>

class QWidget;
class QMenu;

namespace vantel::kit {

// Scroll bars slim and rounded in the theme's muted ink, with no arrow buttons and no track of their own; menus on
// the theme's surface with rounded highlights, an item whose action carries the property "danger" in the danger
// colour; menus kept inside their window; focus frames of standard controls only after keyboard navigation.
class KitStyle : public QProxyStyle
{
    Q_OBJECT
public:
    KitStyle();

    static constexpr int kBarExtent = 10;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &pos,
                                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs KitStyle as the application's style (once) and starts following how focus moves; the shell and the
// screen renders call it at start-up.
void installAppStyle();

// Places a menu that is about to show inside its parent's window (it opens downwards and right of the point
// asked where it fits, else it is moved in from the edge it crosses).
QRect menuPlaceInWindow(const QRect &menu, const QRect &window);

// Marks a menu entry as destructive: the kit's menus draw it in the danger colour.
void markDanger(QAction *action);

} // namespace vantel::kit
