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
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// ---- IconTile ----

IconTile::IconTile(const QString &icon, int side, qreal radius, qreal glyphSize, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_side(side), m_radius(radius), m_glyphSize(glyphSize)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::setIcon(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void IconTile::setGradient(bool glow)
{
    m_gradient = true;
    m_glow = glow;
    if (glow) {
        // The glow spills outside the tile: paint it as an effect of the widget.
        auto *shadow = new kit::ShapeShadowEffect([this] {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
            return path;
        }, this);
        setGraphicsEffect(shadow);
    }
    update();
}

void IconTile::setTinted(const QColor &color, double fillOpacity, const QColor &glyphColor)
{
    m_gradient = false;
    m_color = color;
    m_glyphColor = glyphColor;
    m_fillOpacity = fillOpacity;
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    if (auto *shadow = qobject_cast<kit::ShapeShadowEffect *>(graphicsEffect()); shadow && m_glow) {
        const QList<kit::Shadow> wanted{{kit::faded(c.brand, 0.3), QPointF(0, 4), 12}};
        if (shadow->shadows().size() != 1 || shadow->shadows().first().color != wanted.first().color)
            shadow->setShadows(wanted);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    QColor glyph = Qt::white;
    if (m_gradient) {
        p.fillPath(path, c.brandGradient(QRectF(rect())));
    } else {
        p.fillPath(path, kit::faded(m_color, m_fillOpacity));
        glyph = m_glyphColor.isValid() ? m_glyphColor : m_color;
    }
    p.setFont(AppTheme::iconFont(m_glyphSize));
    p.setPen(glyph);
    p.drawText(QRectF(rect()), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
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
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    const QFontMetrics m(font());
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

// ---- PageButton ----

PageButton::PageButton(const QString &label, const QString &icon, Look look, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_look(look), m_spin(new kit::Tween(1000, this))
{
    setText(label);
    setAccessibleName(label);
    setFont(AppTheme::body(13.5, 600));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_spin, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

PageButton::~PageButton() = default;

void PageButton::setLabel(const QString &label)
{
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
}

void PageButton::setIconName(const QString &icon)
{
    m_icon = icon;
    update();
}

void PageButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_spin->start(kit::Tween::Repeat::Loop);
    else
        m_spin->stop();
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QSize PageButton::sizeHint() const
{
    const QFontMetrics m(font());
    const int pad = m_look == Look::Text ? 10 : 16;
    return {pad + int(std::ceil(m_iconSize)) + 8 + m.horizontalAdvance(text()) + pad, 40};
}

void PageButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PageButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PageButton::mousePressEvent(QMouseEvent *event)
{
    if (m_busy) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void PageButton::keyPressEvent(QKeyEvent *event)
{
    if (m_busy && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PageButton::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const ThemeData theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool live = isEnabled() || m_busy;
    if (!live)
        p.setOpacity(0.45);
    const QColor primary = theme.primary;
    QColor fore = m_look == Look::Tonal ? primary : theme.textButton.isValid() ? theme.textButton : primary;
    if (m_look == Look::Outlined)
        fore = primary;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    if (m_look == Look::Tonal)
        p.fillPath(shape, kit::faded(primary, m_hover && !m_busy ? 0.22 : 0.15));
    else if (m_hover && live && !m_busy)
        p.fillPath(shape, kit::faded(primary, 0.08));
    if (m_look == Look::Outlined) {
        p.setPen(QPen(hasFocus() ? primary : c.hairline.alpha() > 0 ? kit::mix(c.hairline, primary, 0.35) : primary,
                      hasFocus() ? 1.6 : 1.0));
        p.drawPath(shape);
    } else if (hasFocus()) {
        p.setPen(QPen(primary, 1.6));
        p.drawPath(shape);
    }
    const QFontMetricsF m(font());
    const qreal iconSide = m_busy ? 16 : m_iconSize;
    const qreal contentWidth = iconSide + 8 + m.horizontalAdvance(text());
    qreal x = (width() - contentWidth) / 2;
    const QRectF iconBox(x, (height() - iconSide) / 2, iconSide, iconSide);
    if (m_busy) {
        paintSpinner(p, iconBox, fore, 2, m_spin->progress());
    } else {
        p.setPen(fore);
        p.setFont(AppTheme::iconFont(m_iconSize));
        p.drawText(iconBox.adjusted(-2, -2, 2, 2), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
    }
    x += iconSide + 8;
    p.setPen(fore);
    p.setFont(font());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

QWidget *spacedAbove(QWidget *content, int space, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, space, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    return box;
}

QString groupedDigits(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace vantel::scanui
