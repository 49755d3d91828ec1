/*
 * Implements a small rounded button that can be shown as chosen. setLabel() and setChosen() ignore
 * unchanged values and otherwise request a repaint, and the enter and leave handlers keep m_hover
 * for the painting. The size depends on the label alone, not on the chosen state.
 */
#include "kit/page/tag_pill.h"

#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantel::cards {

namespace {
constexpr qreal kTextSize = 13;
// Padding on each side of the label, counted twice in sizeHint().
constexpr int kPadX = 14;
constexpr int kHeight = 32;
} // namespace

TagPill::TagPill(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
}

void TagPill::setLabel(const QString &label)
{
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

void TagPill::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    // QAbstractButton ignores setChecked() while it is not checkable, so this has to come first.
    setCheckable(true);
    setChecked(chosen);
    update();
}

QSize TagPill::sizeHint() const
{
    // Measured in the bold weight used when chosen, so choosing a pill does not widen it and shift
    // its neighbours. A label 61.2 wide gives 62 + 28 = 90.
    const QFontMetricsF bold(AppTheme::body(kTextSize, 700));
    return {int(std::ceil(bold.horizontalAdvance(text()))) + 2 * kPadX, kHeight};
}

void TagPill::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TagPill::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TagPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    if (m_chosen) {
        p.fillPath(shape, kit::faded(c.brand, 0.18));
    } else {
        p.fillPath(shape, c.glass);
        p.setPen(QPen(c.hairline, 1));
        p.drawPath(shape);
        // The hover tint applies only to an unchosen pill and is laid over the glass fill.
        if (m_hover)
            p.fillPath(shape, kit::faded(c.brand, 0.06));
    }
    if (hasFocus()) {
        p.setPen(QPen(kit::faded(c.brand, 0.8), 1.5));
        // Follows the same outline as the hairline and so covers it while focused.
        p.drawPath(shape);
    }
    p.setPen(m_chosen ? c.brand : inkColor(this, Ink::OnSurface));
    p.setFont(AppTheme::body(kTextSize, m_chosen ? 700 : 500));
    p.drawText(box, Qt::AlignCenter, text());
}

} // namespace vantel::cards
