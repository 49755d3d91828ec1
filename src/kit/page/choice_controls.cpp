/*
 * Paints a tick box and a row of segments that leave the decision to their owner. A press goes out
 * as a signal, tapped or picked, and the displayed state moves only when the owner answers with
 * setState or setValue. The picker builds its buttons once in the constructor and keeps them in a
 * list beside their values; sync then derives every button's checked state from the one stored
 * value.
 */
#include "kit/page/choice_controls.h"

#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vantel::cards {

// ---- TickBox ----

TickBox::TickBox(const QString &accessibleName, QWidget *parent) : QCheckBox(parent)
{
    setTristate(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TickBox::setState(Qt::CheckState state)
{
    if (checkState() != state)
        setCheckState(state);
}

void TickBox::nextCheckState()
{
    // Qt calls this on a click to advance the state. Leaving out the base call keeps the box as it
    // is until the owner calls setState.
    emit tapped();
}

void TickBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QColor primary = inkColor(this, Ink::Primary);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(primary, 0.45), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    }
    if (checkState() == Qt::Unchecked) {
        p.setPen(QPen(withOpacity(inkColor(this, Ink::Muted), underMouse() ? 1.0 : 0.75), 1.6));
        p.setBrush(Qt::NoBrush);
        // The further inset is half the 1.6 pen, so the outline's outer edge lands on box and an
        // empty box looks as large as a filled one.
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
    // At the 20 by 20 size hint the centre is (10, 10), so the tick runs through (5.5, 10.2),
    // (8.7, 13.4) and (14.8, 6.6).
    QPainterPath tick;
    tick.moveTo(c.x() - 4.5, c.y() + 0.2);
    tick.lineTo(c.x() - 1.3, c.y() + 3.4);
    tick.lineTo(c.x() + 4.8, c.y() - 3.4);
    p.drawPath(tick);
}

// ---- SegmentedPicker ----

namespace {

class Segment : public QAbstractButton
{
public:
    Segment(const QString &label, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(AppTheme::body(13, 600));
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 28, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        const QColor primary = inkColor(this, Ink::Primary);
        // Checked wins over hover, so the chosen segment looks the same under the mouse; the focus
        // ring is drawn over either.
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(primary, 0.16));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(inkColor(this, Ink::Muted), 0.10));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        if (hasFocus()) {
            p.setPen(QPen(withOpacity(primary, 0.45), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        p.setFont(font());
        p.setPen(isChecked() ? primary : inkColor(this, Ink::Muted));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

class Frame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ShieldColors::of(this).hairline, 1));
        p.setBrush(Qt::NoBrush);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

} // namespace

SegmentedPicker::SegmentedPicker(const QList<QPair<QString, QString>> &segments, const QString &value,
                                 QWidget *parent)
    : QWidget(parent), m_value(value)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made without a parent, the frame and the segments get one from the layouts they are added
    // to, and that parent then owns them.
    auto *frame = new Frame;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (const auto &[label, v] : segments) {
        auto *button = new Segment(label);
        // A copy, since v refers into the caller's list, which may be gone by the time of a click.
        const QString chosen = v;
        // By the time clicked arrives, the checkable button has toggled itself. With value a shown
        // and b pressed, b is checked for a moment, sync puts a back, and b shows only after the
        // owner calls setValue.
        connect(button, &QAbstractButton::clicked, this, [this, chosen] {
            sync(); // the chosen segment shows what the owner decides, not the button's own toggle
            emit picked(chosen);
        });
        row->addWidget(button);
        m_buttons.append({v, button});
    }
    outer->addWidget(frame);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sync();
}

void SegmentedPicker::setValue(const QString &value)
{
    m_value = value;
    sync();
}

QAbstractButton *SegmentedPicker::segment(const QString &value) const
{
    for (const auto &[v, button] : m_buttons)
        if (v == value)
            return button;
    return nullptr;
}

void SegmentedPicker::sync()
{
    // The buttons are not exclusive among themselves, so each is set on its own; a value that
    // matches no segment leaves all of them unchecked.
    for (const auto &[v, button] : m_buttons) {
        button->setChecked(v == m_value);
        button->update();
    }
}

} // namespace vantel::cards
