/*
 * Provides a row of exclusive buttons that reports a newly clicked value, and a self-painted check
 * box. SegmentedChoice keeps buttons and values in two parallel lists, so an index found in one
 * addresses the other. A click updates m_value and emits chosen(), whereas setValue() checks the
 * button directly and stays silent.
 */
#include "kit/page/segmented_choice.h"

#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vantel::cards {

namespace {

// One checkable button of the row. Auto-exclusivity works among siblings of the same parent, so
// checking one clears the others in its row, and clicking the checked one leaves it checked.
class Segment : public QAbstractButton
{
public:
    Segment(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(bodyFont(13, 600));
        setAccessibleName(label);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        // Leaves 14 on each side of the label: text 60 wide gives a segment 88 wide.
        return {m.horizontalAdvance(text()) + 28, 34};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = inkColor(this, Ink::Primary);
        const bool dark = ShieldColors::isDarkPalette(this);
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(box, 9, 9);
            p.fillPath(shape, kit::faded(primary, dark ? 0.26 : 0.16));
        } else if (underMouse()) {
            QPainterPath shape;
            shape.addRoundedRect(box, 9, 9);
            p.fillPath(shape, kit::faded(inkColor(this, Ink::OnSurface), 0.06));
        }
        if (hasFocus()) {
            p.setPen(QPen(kit::faded(primary, 0.7), 1.5));
            p.drawRoundedRect(box, 9, 9);
        }
        p.setFont(font());
        p.setPen(isChecked() ? primary : inkColor(this, Ink::OnSurface));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The hover fill depends on underMouse(), so entering and leaving each need a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

} // namespace

SegmentedChoice::SegmentedChoice(const QList<QPair<QString, QString>> &segments, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The margin keeps the segments, which paint over their parent, off the one-pixel outline.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (const auto &[label, value] : segments) {
        auto *button = new Segment(label, this);
        button->setObjectName(QStringLiteral("segment_") + value);
        row->addWidget(button);
        m_buttons << button;
        m_values << value;
        // Listens to clicked rather than toggled, because setChecked() in setValue() emits only
        // the latter. The lambda holds its own copy of the value, as the caller's list may be gone
        // by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, value = value] {
            // Clicking the segment already chosen still emits clicked, so it is filtered out here.
            if (value == m_value)
                return;
            // Stored before the signal, so a slot that calls value() gets the new choice.
            m_value = value;
            emit chosen(value);
        });
    }
    // With no segments the value stays empty and segment() returns null.
    if (!m_buttons.isEmpty()) {
        m_buttons.first()->setChecked(true);
        m_value = m_values.first();
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedChoice::setValue(const QString &value)
{
    // If a value occurs twice, the first segment holding it is used.
    const qsizetype i = m_values.indexOf(value);
    if (i < 0)
        return;
    m_value = value;
    m_buttons.at(i)->setChecked(true);
}

QAbstractButton *SegmentedChoice::segment(const QString &value) const
{
    const qsizetype i = m_values.indexOf(value);
    return i < 0 ? nullptr : m_buttons.at(i);
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ShieldColors::isDarkPalette(this);
    p.setPen(QPen(kit::faded(inkColor(this, Ink::OnSurface), dark ? 0.28 : 0.22), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- TickBox ----

TickBox::TickBox(const QString &accessibleName, QWidget *parent) : QCheckBox(parent)
{
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TickBox::sizeHint() const
{
    // Fits the 18 box plus the focus ring, which lies 3 outside it on each side.
    return {24, 24};
}

bool TickBox::hitButton(const QPoint &pos) const
{
    // The whole widget takes clicks, independent of the style's own check box area, because the
    // box is painted here without the style.
    return rect().contains(pos);
}

void TickBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = inkColor(this, Ink::Primary);
    const QRectF box = QRectF(0, 0, 18, 18).translated((width() - 18) / 2.0, (height() - 18) / 2.0);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    if (isChecked()) {
        QPainterPath shape;
        shape.addRoundedRect(box, 5, 5);
        p.fillPath(shape, primary);
        QPen pen(QColor(Qt::white), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        // The tick is placed relative to the box. In a 24 by 24 widget the box starts at (3, 3),
        // so the stroke runs from (7.2, 12.3) down to (10.6, 16.4) and up to (17.2, 8).
        tick.moveTo(box.left() + 4.2, box.center().y() + 0.3);
        tick.lineTo(box.left() + 7.6, box.bottom() - 4.6);
        tick.lineTo(box.right() - 3.8, box.top() + 5.0);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(kit::faded(inkColor(this, Ink::OnSurface), 0.5), 1.6));
        // Insetting by half the pen width makes the outline's outer edge match the filled box, so
        // ticking does not change its size.
        p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 5, 5);
    }
    if (hasFocus()) {
        p.setPen(QPen(kit::faded(primary, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 7, 7);
    }
}

} // namespace vantel::cards
