/*
 * Restyles scroll bars and menus on top of Fusion, which still draws everything else. Scroll bar
 * geometry comes from sliderRect alone, so painting, sub-control rectangles and hit tests agree.
 * Menu items are measured in sizeFromContents and painted in drawControl, and the two have to use
 * the same paddings and font. Colours are looked up for the widget at each painting, so nothing of
 * the theme is stored here. While a menu is being shown, an event filter installed by polish moves
 * it inside its owner's window.
 */
#include "kit/widgets/kit_style.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/focus_visible.h"
#include "kit/widgets/kit_paint.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace vantel::kit {

namespace {

constexpr int kMenuPad = 6;        // room between the menu's edge and its items
constexpr int kMenuItemHeight = 34;
constexpr int kMenuTextPad = 14;   // text inset inside an item
// Shortest slider, so that long content still leaves something to grab; pixelMetric reports it and
// sliderRect applies it.
constexpr int kMinSlider = 32;

bool isDanger(const QMenu *menu, const QRect &itemRect)
{
    if (!menu)
        return false;
    // The style option carries no action, so the action is found by the middle of the item's
    // rectangle. Its property is the one markDanger sets.
    const QAction *action = menu->actionAt(itemRect.center());
    return action && action->property("danger").toBool();
}

// The menu's edge and separators: the theme's hairline, or a faint muted line where the theme has none.
QColor menuLine(const ShieldColors &c)
{
    return c.hairline.alpha() > 0 ? c.hairline : faded(c.muted, 0.3);
}

// A vertical or horizontal scroll bar's slider inside the bar's rectangle.
QRect sliderRect(const QStyleOptionSlider &bar)
{
    const bool vertical = bar.orientation == Qt::Vertical;
    const QRect r = bar.rect;
    const int length = vertical ? r.height() : r.width();
    // Widened before subtracting, because the distance between two int limits can overflow an int.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    // Nothing to scroll: the empty rectangle makes drawComplexControl paint no slider.
    if (range <= 0)
        return {};
    // The slider takes the page's share of the whole: length 400, range 900 and page step 100 give
    // 400 * 100 / 1000 = 40.
    int slider = int(qint64(length) * bar.pageStep / std::max<qint64>(1, range + bar.pageStep));
    // A page step of 10 in a total of 1000 would give 4 and is raised to 32. On a bar shorter than
    // 32 the lower limit shrinks with it, since std::clamp needs its limits in order.
    slider = std::clamp(slider, std::min(kMinSlider, length), length);
    const int pos = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - slider,
                                                    bar.upsideDown);
    return vertical ? QRect(r.x(), r.y() + pos, r.width(), slider) : QRect(r.x() + pos, r.y(), slider, r.height());
}

} // namespace

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("kit"));
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kBarExtent;
    case PM_ScrollBarSliderMin:
        return kMinSlider;
    case PM_ScrollView_ScrollBarSpacing:
    // The bar sits right beside the content, with neither gap nor overlap.
    case PM_ScrollView_ScrollBarOverlap:
        return 0;
    case PM_MenuPanelWidth:
        // Matches the one-pixel line that drawPrimitive draws around the menu.
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return kMenuPad;
    case PM_SubMenuOverlap:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ScrollBar_ContextMenu:
        return 0;
    case SH_ScrollView_FrameOnlyAroundContents:
        return 1;
    case SH_ScrollBar_LeftClickAbsolutePosition:
        // A left click on the track jumps to that place instead of moving by a page.
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                               const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            switch (sub) {
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
                // Empty rectangles: the bar has no arrow buttons, and the groove takes the full
                // length.
                return {};
            case SC_ScrollBarGroove:
                return bar->rect;
            case SC_ScrollBarSlider:
                return sliderRect(*bar);
            case SC_ScrollBarSubPage:
            case SC_ScrollBarAddPage: {
                // The pages fill what the slider leaves free. QRect::bottom() is the last row
                // inside, hence the + 1: in a bar of rows 0 to 399 with a slider at 180 to 219,
                // the page before is 180 high and the one after starts at 220 and is 180 high too.
                const QRect s = sliderRect(*bar);
                const QRect r = bar->rect;
                const bool vertical = bar->orientation == Qt::Vertical;
                if (sub == SC_ScrollBarSubPage)
                    return vertical ? QRect(r.x(), r.y(), r.width(), s.y() - r.y())
                                    : QRect(r.x(), r.y(), s.x() - r.x(), r.height());
                return vertical ? QRect(r.x(), s.bottom() + 1, r.width(), r.bottom() - s.bottom())
                                : QRect(s.right() + 1, r.y(), r.right() - s.right(), r.height());
            }
            default:
                return {};
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QStyle::SubControl KitStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                   const QPoint &pos, const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        // Asks subControlRect instead of measuring again, so a press meets the slider where it is
        // painted. The arrow buttons and the groove are never reported.
        for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sub, widget).contains(pos))
                return sub;
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar)
            return;
        const ShieldColors &c = ShieldColors::of(widget);
        const QRect slider = sliderRect(*bar);
        if (slider.isEmpty())
            return;
        // The second test keeps the slider thick while it is the active part, even if the pointer
        // has left the bar during a drag.
        const bool hot = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
        const bool vertical = bar->orientation == Qt::Vertical;
        // A thin rounded slider on no track: 6 px, 8 px under the pointer.
        const qreal thickness = hot ? 8 : 6;
        // Only the painted shape is narrowed, centred across the bar and 2 px shorter at each end;
        // the area that takes the pointer keeps the bar's full width.
        QRectF shape = QRectF(slider);
        if (vertical)
            shape = QRectF(shape.center().x() - thickness / 2, shape.top() + 2, thickness, shape.height() - 4);
        else
            shape = QRectF(shape.left() + 2, shape.center().y() - thickness / 2, shape.width() - 4, thickness);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(faded(c.muted, hot ? 0.6 : 0.35));
        painter->drawRoundedRect(shape, thickness / 2, thickness / 2);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        // Rings are for keyboard focus: none after a click.
        if (!keyboardFocusMode())
            return;
        break;
    case PE_PanelMenu:
    case PE_FrameMenu: {
        const ThemeData t = AppTheme::of(widget);
        const ShieldColors &c = t.colors;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Panel and frame share the outline below; only the panel fills the background.
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, t.surface);
        painter->setPen(QPen(menuLine(c), 1));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel inwards, so the 1 px pen covers whole pixels along the inner edge instead
        // of straddling it.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    case PE_PanelScrollAreaCorner:
        return; // no light square where two bars meet
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    switch (element) {
    // drawComplexControl paints the whole bar itself, so its single parts must add nothing.
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
    case CE_ScrollBarFirst:
    case CE_ScrollBarLast:
    case CE_ScrollBarSlider:
        return;
    case CE_MenuEmptyArea:
        painter->fillRect(option->rect, AppTheme::of(widget).surface);
        return;
    case CE_MenuItem: {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!item)
            break;
        const ThemeData t = AppTheme::of(widget);
        const ShieldColors &c = t.colors;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Each item fills its own background first, because the rounded highlight leaves the
        // corners open.
        painter->fillRect(option->rect, t.surface);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = option->rect.center().y();
            painter->setPen(QPen(menuLine(c), 1));
            painter->drawLine(option->rect.left() + 8, y, option->rect.right() - 8, y);
            painter->restore();
            return;
        }
        const bool enabled = item->state & State_Enabled;
        // A disabled item gets no highlight, even when the keyboard lands on it.
        const bool selected = enabled && (item->state & State_Selected);
        const bool danger = isDanger(qobject_cast<const QMenu *>(widget), option->rect);
        QColor ink = danger ? c.danger : t.onSurface;
        if (!enabled)
            ink = faded(ink, 0.38);
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(danger ? faded(c.danger, 0.12) : faded(c.brand, 0.14));
            // One pixel less above and below, so the highlight of a 34 px item is 32 high and does
            // not touch its neighbours.
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0, 1, 0, -1), 8, 8);
        }
        // The space left for the label. Check mark and icon each move its left edge on: with both,
        // the label starts at 14 + 26 + 28 = 68. sizeFromContents adds the same widths.
        QRect text = option->rect.adjusted(kMenuTextPad, 0, -kMenuTextPad, 0);
        if (item->checkType != QStyleOptionMenuItem::NotCheckable) {
            if (item->checked) {
                QFont icon = AppTheme::iconFont(16);
                painter->setFont(icon);
                painter->setPen(danger ? ink : (enabled ? c.accent : ink));
                painter->drawText(QRect(text.left(), text.top(), 18, text.height()), Qt::AlignCenter,
                                  AppTheme::iconGlyph(QStringLiteral("check_rounded")));
            }
            // Applied to unchecked items as well, so a label does not shift when its item is
            // toggled.
            text.setLeft(text.left() + 26);
        }
        if (!item->icon.isNull()) {
            const QRect iconBox(text.left(), option->rect.center().y() - 9, 18, 18);
            item->icon.paint(painter, iconBox, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
            text.setLeft(text.left() + 28);
        }
        QFont font = item->font;
        font.setPixelSize(14);
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        painter->setFont(font);
        painter->setPen(ink);
        QString label = item->text;
        QString shortcut;
        // Qt puts the shortcut after a tab in the item's text: "Save\tCtrl+S" becomes a label on
        // the left and a shortcut on the right.
        if (const int tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
            shortcut = label.mid(tab + 1);
            label = label.left(tab);
        }
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextSingleLine, label);
        if (!shortcut.isEmpty()) {
            painter->setPen(faded(c.muted, enabled ? 1.0 : 0.38));
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
        }
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    if (type == CT_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator)
                return {size.width(), 9};
            QFont font = item->font;
            font.setPixelSize(14);
            // Measured in the heavier weight of a selected item, so the label still fits when the
            // pointer reaches it.
            font.setWeight(QFont::DemiBold);
            const QFontMetrics metrics(font);
            QString label = item->text;
            // Four spaces stand in for the tab and keep the label and its shortcut apart.
            label.replace(QLatin1Char('\t'), QStringLiteral("    "));
            label.remove(QLatin1Char('&'));
            int width = metrics.horizontalAdvance(label) + 2 * kMenuTextPad;
            if (item->checkType != QStyleOptionMenuItem::NotCheckable)
                width += 26;
            if (!item->icon.isNull())
                width += 28;
            // A label 90 wide needs 90 + 28 = 118 and gets the minimum of 168; with a check mark
            // and an icon it needs 172 and gets that.
            return {std::max(width, 168), kMenuItemHeight};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QScrollBar *>(widget)) {
        // Makes the bar repaint when the pointer enters or leaves, which the thicker slider
        // depends on.
        widget->setAttribute(Qt::WA_Hover);
        // The bar has no track and leaves most of its area unpainted, so what lies behind it must
        // be drawn first.
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    } else if (qobject_cast<QMenu *>(widget)) {
        widget->installEventFilter(this);
    }
}

void KitStyle::unpolish(QWidget *widget)
{
    // Undoes what polish did, so a menu given another style is no longer moved by this one.
    if (qobject_cast<QMenu *>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool KitStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *menu = qobject_cast<QMenu *>(watched);
        // A menu without a parent widget has no window to stay in and is left where it opened.
        QWidget *owner = menu ? menu->parentWidget() : nullptr;
        // A menu opens inside its window: moved in from the edge it would cross.
        if (owner && owner->window() && owner->window() != menu) {
            QWidget *window = owner->window();
            // In global coordinates, like the geometry of a popup menu.
            const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
            QRect wanted = menu->geometry();
            if (wanted.bottom() > area.bottom()) {
                // No room below the control that opened it: above that control instead.
                QWidget *anchor = QApplication::widgetAt(wanted.topLeft() + QPoint(2, -3));
                if (anchor && anchor->window() == window) {
                    // Leaves a gap of 4 px: a control at 500 and a menu 200 high give 296. If that
                    // would cross the window's top edge, the menu keeps its place here and
                    // menuPlaceInWindow pushes it up.
                    const int top = anchor->mapToGlobal(QPoint(0, 0)).y() - wanted.height() - 4;
                    if (top >= area.top())
                        wanted.moveTop(top);
                }
            }
            const QRect placed = menuPlaceInWindow(wanted, area);
            if (placed != menu->geometry())
                menu->move(placed.topLeft());
        }
    }
    // The event is passed on, so the menu still handles its own showing.
    return QProxyStyle::eventFilter(watched, event);
}

// Moves without resizing. Left and top are settled last, so they win when the menu is larger than
// the window: in rows 0 to 299, a menu 400 high at 50 first goes to -100 and then to 0, which
// keeps its first items in view.
QRect menuPlaceInWindow(const QRect &menu, const QRect &window)
{
    QRect placed = menu;
    if (placed.right() > window.right())
        placed.moveRight(window.right());
    if (placed.bottom() > window.bottom())
        placed.moveBottom(window.bottom());
    if (placed.left() < window.left())
        placed.moveLeft(window.left());
    if (placed.top() < window.top())
        placed.moveTop(window.top());
    return placed;
}

// Sets the property that isDanger reads when the item is painted; a null action is ignored.
void markDanger(QAction *action)
{
    if (action)
        action->setProperty("danger", true);
}

void installAppStyle()
{
    startFollowingFocus();
    // A repeated call keeps the style already in place, which saves polishing all widgets again.
    if (qobject_cast<KitStyle *>(QApplication::style()))
        return;
    // QApplication takes ownership of the style and deletes it.
    QApplication::setStyle(new KitStyle);
}

} // namespace vantel::kit
