/*
 * Shows options as pills that fade between a plain and a gradient look. A press on an unselected
 * pill calls the owner's callback and leaves the highlight alone; the owner answers with setValue,
 * which passes the choice to each pill through setSelected. Pills and options are kept in two
 * lists matched by index, so their order must stay the same.
 */
#include "kit/page/choice_pills.h"

#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vantel::cards {

namespace {
constexpr qreal kTextSize = 13;
constexpr int kPadX = 14;
constexpr int kHeight = 32;
} // namespace

ChoicePill::ChoicePill(const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_fade(new kit::Tween(180, this, kit::easeOut))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_fade, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

ChoicePill::~ChoicePill() = default;

void ChoicePill::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    // Taken from the blend on screen before m_from and m_to change, so a reversal in mid-fade does
    // not jump. Deselected when the tween is at 0.6 on its way from 0 to 1, the pill fades from
    // 0.6 to 0.
    const double now = m_from + (m_to - m_from) * m_fade->value();
    m_selected = selected;
    m_from = now;
    m_to = selected ? 1 : 0;
    // setChecked has no effect on a button that is not checkable, so this comes first.
    setCheckable(true);
    setChecked(selected);
    setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (reduceMotion() || !isVisible())
        m_fade->finish();
    else
        m_fade->start();
    updateGeometry();
    update();
}

QSize ChoicePill::sizeHint() const
{
    // Measured in the bold weight even when unselected, so choosing a pill does not widen it and
    // rewrap the row.
    const QFontMetricsF bold(AppTheme::body(kTextSize, 700));
    return {int(std::ceil(bold.horizontalAdvance(text()))) + 2 * kPadX, kHeight};
}

void ChoicePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    // The share of the selected look, from 0 to 1. Once the tween stops, m_selected alone decides
    // it.
    const double t = m_fade->running() ? m_from + (m_to - m_from) * m_fade->value() : (m_selected ? 1.0 : 0.0);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(shape, c.subtle);
    if (t > 0) {
        p.setOpacity(t);
        p.fillPath(shape, c.brandGradient(box));
        p.setOpacity(1);
    }
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(c.accent, 2));
        p.drawPath(shape);
    }
    const QColor ink = kit::mix(inkColor(this, Ink::OnSurface), QColor(Qt::white), t);
    p.setPen(ink);
    p.setFont(AppTheme::body(kTextSize, m_selected ? 700 : 500));
    p.drawText(box, Qt::AlignCenter, text());
}

void ChoicePill::focusInEvent(QFocusEvent *event)
{
    // Only focus gained by Tab or Shift+Tab shows the ring; focus from a mouse click does not.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ChoicePill::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

ChoicePills::ChoicePills(Options options, std::function<void(const QVariant &)> onChanged, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_onChanged(std::move(onChanged))
{
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[value, label] : m_options) {
        auto *pill = new ChoicePill(label, this);
        connect(pill, &QAbstractButton::clicked, this, [this, pill, v = value] {
            if (pill->selected() || !m_onChanged)
                return;
            m_onChanged(v);
        });
        flow->addWidget(pill);
        m_pills << pill;
    }
}

void ChoicePills::setValue(const QVariant &value)
{
    m_value = value;
    // An invalid value means no choice. Without the isValid check it would match an option whose
    // own value is invalid.
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills.at(i)->setSelected(value.isValid() && m_options.at(i).first == value);
}

QString ChoicePills::selectedLabel() const
{
    for (ChoicePill *pill : m_pills)
        if (pill->selected())
            return pill->text();
    return {};
}

} // namespace vantel::cards
