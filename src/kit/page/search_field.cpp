/*
 * Wraps a frameless line edit in a painted rounded box with an icon. Editing, focus and text live
 * in the inner edit, whose textChanged signal is passed on, while the box paints the background
 * and border around it. Palette changes recolour the edit through applyInk(), and an event filter
 * repaints the border when the edit gains or loses focus.
 */
#include "kit/page/search_field.h"

#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace vantel::cards {

SearchField::SearchField(const QString &hint, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(8);
    m_icon = new Glyph(QStringLiteral("search"), 18, Ink::Muted);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_edit = new QLineEdit;
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    m_edit->setFrame(false);
    m_edit->setClearButtonEnabled(true);
    m_edit->setFont(AppTheme::body(13.5));
    // The border painted in paintEvent shows the focus, so the native ring is turned off.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    // Giving focus to the field puts the cursor in the inner edit.
    setFocusProxy(m_edit);
    // QLineEdit::textChanged also fires for changes made in code, so setText() with a different
    // text reaches listeners too.
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::textChanged);
    applyInk();
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString &text)
{
    m_edit->setText(text);
}

void SearchField::applyInk()
{
    QPalette p = m_edit->palette();
    const QColor text = inkColor(this, Ink::OnSurface);
    // Colours set on the edit itself no longer follow the parent's palette, so they have to be set
    // again on each theme change.
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, inkColor(this, Ink::Muted));
    m_edit->setPalette(p);
}

void SearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyInk();
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus changes happen in the child and would not repaint this widget, whose border depends on
    // them. The event is only observed and still reaches the edit.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    // Half a pixel of inset centres the one-pixel border on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, c.glass);
    p.setPen(QPen(m_edit->hasFocus() ? kit::faded(c.brand, 0.8) : c.hairline, m_edit->hasFocus() ? 1.5 : 1));
    p.drawPath(shape);
}

} // namespace vantel::cards
