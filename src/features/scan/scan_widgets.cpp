/*
 * Small building blocks for the scan widgets: plain-text labels, a text colour setter, a box that
 * adds space above its content, and a pill that paints itself. The pill's setter stores colours
 * and font, from which its size and painting follow.
 */
#include "features/scan/scan_widgets.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel::scanui {

// Works on a copy of the widget's palette, so the other colour roles stay as they are.
void setTextColor(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text, so that names containing markup characters appear literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// ---- Pill ----

Pill::Pill(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setPill(const QString &text, const QColor &textColor, const QColor &fill, int weight)
{
    setText(text);
    setAccessibleName(text);
    m_text = textColor;
    m_fill = fill;
    setFont(AppTheme::body(12, weight));
    // The size policy is fixed, so the pill follows a longer text only if the layout asks for the
    // size hint again.
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    const QFontMetrics m(font());
    // Leaves 10 px at each side and 4 px above and below, as the text is drawn centred.
    return {m.horizontalAdvance(text()) + 20, m.height() + 8};
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal r = box.height() / 2;
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    p.fillPath(path, m_fill);
    p.setPen(m_text);
    p.setFont(font());
    p.drawText(box, Qt::AlignCenter, text());
}

// The layout makes the box the parent of the content. Hide the box, not the content, to remove the
// space too.
QWidget *spacedAbove(QWidget *content, int space, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, space, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    return box;
}

} // namespace vantel::scanui
