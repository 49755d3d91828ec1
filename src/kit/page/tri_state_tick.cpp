/*
 * Draws a tick box by hand and turns a press into a request instead of a change. The press ends in
 * nextCheckState(), which emits tapped() and leaves the state alone; the owner answers through
 * setState(), and paintEvent() draws whatever state is then current.
 */
#include "kit/page/tri_state_tick.h"
#include "kit/widgets/focus_visible.h"

#include "kit/page/card_kit.h"
#include "kit/theme/shield_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace vantel::cards {

TriStateTick::TriStateTick(const QString &accessibleName, QWidget *parent) : QCheckBox(parent)
{
    setTristate(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TriStateTick::setState(Qt::CheckState state)
{
    if (checkState() != state)
        setCheckState(state);
}

// QCheckBox calls this on a click and would cycle the state here. With only the signal emitted,
// the box keeps its look until setState() is called.
void TriStateTick::nextCheckState()
{
    emit tapped();
}

void TriStateTick::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QColor primary = inkColor(this, Ink::Primary);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (kit::showsFocusRing(this)) {
        p.setPen(QPen(withOpacity(primary, 0.45), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    }
    if (checkState() == Qt::Unchecked) {
        p.setPen(QPen(withOpacity(inkColor(this, Ink::Muted), underMouse() ? 1.0 : 0.75), 1.6));
        p.setBrush(Qt::NoBrush);
        // The 1.6 wide pen is centred on the path, so the 0.8 inset keeps the stroke's outer edge
        // flush with the filled box of the other two states.
        p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 4.5, 4.5);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawRoundedRect(box, 5, 5);
    const bool dark = ShieldColors::isDarkPalette(this);
    p.setPen(QPen(dark ? QColor(0x0F, 0x1E, 0x33) : QColor(Qt::white), 2.2, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    const QPointF c = box.center();
    if (checkState() == Qt::PartiallyChecked) {
        p.drawLine(QPointF(c.x() - 4.5, c.y()), QPointF(c.x() + 4.5, c.y()));
        return;
    }
    QPainterPath tick;
    tick.moveTo(c.x() - 4.5, c.y() + 0.2);
    tick.lineTo(c.x() - 1.3, c.y() + 3.4);
    tick.lineTo(c.x() + 4.8, c.y() - 3.4);
    p.drawPath(tick);
}

} // namespace vantel::cards
