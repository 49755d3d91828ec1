/*
 * Draws the navigation panel: a scrolling column of items, one per destination, and the account
 * card below it. A click calls the select callback with a page index; the selection comes back
 * through Sidebar::update(), which also spreads the scan, threat, protection and account values.
 * The highlight behind the selected item is not part of any item: an event filter paints it on the
 * block that holds them, so it can slide from row to row. Items and card redraw from their own
 * tweens, and the setters do nothing when the value is unchanged, so frequent updates do not
 * restart animations.
 */
#include "app/sidebar.h"
#include "kit/widgets/focus_visible.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {
QColor onSurface(const QWidget *w)
{
    return AppTheme::of(w).onSurface;
}

// With reduced motion the tween goes straight to its end, so the new look appears without steps in
// between.
void startOrFinish(kit::Tween *tween)
{
    if (reduceMotion())
        tween->finish();
    else
        tween->start();
}
} // namespace

// ---- NavItem ----

NavItem::NavItem(const Destination &destination, QWidget *parent)
    : QAbstractButton(parent), m_destination(destination), m_hover(new kit::Tween(160, this, kit::easeOut)),
      m_spin(new kit::Tween(900, this))
{
    setText(destination.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    // A button keeps its whole width by default; an item gives way to the scroll bar's lane in a low window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The item starts at rest. paintEvent() reads a finished tween on an item without the pointer
    // as no hover at all; a value of 0 would draw it fully lit.
    m_hover->finish();
    connect(m_hover, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    connect(m_spin, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    updateAccessibleText();
}

// The badge and the busy ring are only painted, so a screen reader learns of them here, for
// example "Threats, 3" or "Scan, busy".
void NavItem::updateAccessibleText()
{
    QString name = m_destination.label;
    if (m_badge > 0)
        name += QStringLiteral(", %1").arg(m_badge);
    if (m_busy)
        name += QStringLiteral(", busy");
    setAccessibleName(name);
}

void NavItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // An item that loses the selection without the pointer on it fades from the hover look back to
    // rest, as after a leave.
    startOrFinish(m_hover);
    update();
}

void NavItem::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // The ring turns until stop() is called. With reduced motion it is not started and
    // paintEvent() draws a still arc.
    if (busy && !reduceMotion())
        m_spin->start(kit::Tween::Repeat::Loop);
    else
        m_spin->stop();
    updateAccessibleText();
    update();
}

void NavItem::setBadge(int count)
{
    if (m_badge == count)
        return;
    m_badge = count;
    updateAccessibleText();
    update();
}

void NavItem::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    startOrFinish(m_hover);
}

void NavItem::leaveEvent(QEvent *)
{
    m_hovered = false;
    startOrFinish(m_hover);
}

// The item acts on the press itself, not on the release.
void NavItem::mousePressEvent(QMouseEvent *event)
{
    // The base class does not see a left press, so it cannot add a click of its own on release.
    // The keyboard still works through QAbstractButton's key handling.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void NavItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted without the base class, because the press has already done the work.
    event->accept();
}

void NavItem::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const QColor base = onSurface(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Hover fades in the subtle fill and the brighter text; the selected item leaves the fill to the highlight.
    const double t = m_hover->value();
    // One tween serves both directions: its value counts from 0 to 1 towards the state set last. A
    // quarter of the way through a leave, t = 0.25 gives 0.75, and the text opacity is 0.62 + 0.28
    // * 0.75 = 0.83.
    const double towards = m_hovered ? t : 1.0 - t;
    const double textOpacity = m_selected ? 1.0 : 0.62 + (0.90 - 0.62) * towards;
    const QColor text = kit::faded(base, textOpacity);
    if (!m_selected && towards > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, kit::faded(c.subtle, towards));
    }
    if (kit::showsFocusRing(this)) {
        p.setPen(QPen(c.brand, 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }

    int x = 14;
    const int mid = height() / 2;
    // The selected item shows the filled glyph, the others the outlined one.
    const QString &icon = m_selected ? m_destination.filledIcon : m_destination.outlinedIcon;
    p.setFont(AppTheme::iconFont(20, icon));
    p.setPen(m_selected ? c.accent : text);
    p.drawText(QRect(x, mid - 12, 24, 24), Qt::AlignCenter, AppTheme::iconGlyph(icon));
    // The glyph box is 24 wide with a gap of 12, so the label starts at 14 + 24 + 12 = 50.
    x += 24 + 12;

    // `right` moves left as the ring and the badge take their room, and the label gets what
    // remains. In an item 200 wide it goes from 188 to 166 after the ring and to 138 after a badge
    // of 20, leaving 138 - 50 = 88 for the label.
    int right = width() - 12;
    if (m_busy) {
        const QRectF ring(right - 14, mid - 7, 14, 14);
        p.setPen(QPen(kit::faded(c.accent, 0.25), 2));
        p.drawEllipse(ring);
        p.setPen(QPen(c.accent, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // makes the ring turn clockwise. A progress of 0.25 gives -1440, a quarter turn. The still
        // arc starts at 90 degrees, the top.
        const int start = reduceMotion() ? 90 * 16 : int(-m_spin->progress() * 360 * 16);
        p.drawArc(ring, start, 100 * 16);
        right -= 14 + 8;
    }
    if (m_badge > 0) {
        const QString digits = QString::number(m_badge);
        QFont f = AppTheme::body(11, 700);
        // Digits 7 pixels wide would need 19 and get the minimum of 20, which makes the pill a
        // circle; digits 15 wide give 27.
        const int w = std::max(20, QFontMetrics(f).horizontalAdvance(digits) + 12);
        const QRectF pill(right - w, mid - 10, w, 20);
        QPainterPath shape;
        shape.addRoundedRect(pill, 10, 10);
        p.fillPath(shape, c.danger);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, digits);
        right -= w + 8;
    }

    QFont label = AppTheme::body(13.5, m_selected ? 600 : 500);
    p.setFont(label);
    p.setPen(text);
    // The width is held at 0 or more, as ring and badge can use up a narrow item. A label that
    // does not fit ends in an ellipsis.
    const QRect labelRect(x, 0, std::max(0, right - x), height());
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(label).elidedText(m_destination.label, Qt::ElideRight, labelRect.width()));
}

// ---- ProfileCard ----

ProfileCard::ProfileCard(QWidget *parent) : QAbstractButton(parent), m_hover(new kit::Tween(180, this, kit::easeOut))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(70);
    // As in NavItem, a finished tween means the resting look for the first paint.
    m_hover->finish();
    connect(m_hover, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    setAccessibleName(nameLine());
}

QString ProfileCard::nameLine() const
{
    // A missing address and an empty one are treated alike; paintEvent() makes the same test
    // before it draws a letter in the avatar.
    return m_email && !m_email->isEmpty() ? *m_email : QStringLiteral("My account");
}

QString ProfileCard::stateLine() const
{
    // A pause takes the place of the state's own label, while the dot and the text keep the colour
    // of m_state.
    return m_paused ? QStringLiteral("Protection paused") : protection::label(m_state);
}

void ProfileCard::setAccount(const std::optional<QString> &email)
{
    if (m_email == email)
        return;
    m_email = email;
    setAccessibleName(nameLine());
    setAccessibleDescription(stateLine());
    update();
}

void ProfileCard::setProtection(ProtectionState state, bool paused)
{
    // The state line depends on both values, so a change in either one has to refresh the text and
    // the description.
    if (m_state == state && m_paused == paused)
        return;
    m_state = state;
    m_paused = paused;
    setAccessibleDescription(stateLine());
    update();
}

void ProfileCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    startOrFinish(m_hover);
}

void ProfileCard::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    startOrFinish(m_hover);
}

void ProfileCard::leaveEvent(QEvent *)
{
    m_hovered = false;
    startOrFinish(m_hover);
}

void ProfileCard::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const bool lit = m_selected || m_hovered;
    const double t = m_hover->value();
    // Selected and hovered share one lit look. `amount` runs from 0 to 1 on the way to it and from
    // 1 to 0 on the way back, and mixes the two fills below.
    const double amount = lit ? t : 1.0 - t;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(card, kit::mix(c.subtle, kit::faded(c.brand, 0.16), amount));
    if (kit::showsFocusRing(this)) {
        p.setPen(QPen(c.brand, 1.5));
        p.drawPath(card);
    }

    // Avatar: the brand gradient with the address's first letter, or a person.
    const QRectF avatar(12, 10, 30, 30);
    QPainterPath circle;
    circle.addEllipse(avatar);
    p.fillPath(circle, c.brandGradient(avatar));
    p.setPen(Qt::white);
    if (m_email && !m_email->isEmpty()) {
        p.setFont(AppTheme::brand(14, 650));
        // The first character, a whole surrogate pair when it is one.
        const QString first = m_email->at(0).isHighSurrogate() && m_email->size() > 1 ? m_email->left(2) : m_email->left(1);
        p.drawText(avatar, Qt::AlignCenter, first.toUpper());
    } else {
        p.setFont(AppTheme::iconFont(18));
        p.drawText(avatar, Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("person")));
    }

    const QColor text = AppTheme::of(this).onSurface;
    // QRectF::right() is x plus width, so this is 12 + 30 + 10 = 52. On a card 200 wide the name
    // gets 200 - 52 - 18 - 10 = 120 pixels and ends at 172, just before the chevron's box at 174.
    const int nameLeft = int(avatar.right()) + 10;
    const int chevronWidth = 18;
    const QRect nameRect(nameLeft, 10, width() - nameLeft - chevronWidth - 10, 30);
    QFont nameFont = AppTheme::body(13, 600);
    p.setFont(nameFont);
    p.setPen(text);
    p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(nameFont).elidedText(nameLine(), Qt::ElideRight, nameRect.width()));
    p.setFont(AppTheme::iconFont(18));
    p.setPen(c.muted);
    p.drawText(QRect(width() - chevronWidth - 8, 10, chevronWidth, 30), Qt::AlignCenter,
               AppTheme::iconGlyph(QStringLiteral("chevron_right")));

    // Second row: the state dot with its glow, and the state line.
    const QColor stateColour = c.forState(m_state);
    // The centre at y = 54 is the middle of the state line's rectangle, which starts at 44 and is
    // 20 high.
    const QPointF dot(18, 54);
    kit::drawShadow(p, [&] {
        QPainterPath glow;
        glow.addEllipse(dot, 4, 4);
        return glow;
    }(), kit::faded(stateColour, 0.7), {0, 0}, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(stateColour);
    p.drawEllipse(dot, 4, 4);
    QFont stateFont = AppTheme::body(12, 600);
    p.setFont(stateFont);
    p.setPen(stateColour);
    const QRect stateRect(30, 44, width() - 40, 20);
    p.drawText(stateRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(stateFont).elidedText(stateLine(), Qt::ElideRight, stateRect.width()));
}

// ---- Sidebar ----

Sidebar::Sidebar(std::function<void(int)> select, QWidget *parent)
    : QWidget(parent), m_select(std::move(select)), m_move(new kit::Tween(160, this, kit::easeOutCubic)),
      m_fade(new kit::Tween(200, this, kit::easeOut))
{
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(0);

    auto *caption = m_caption = new QLabel(QStringLiteral("MENU"), this);
    caption->setObjectName(QStringLiteral("sidebarCaption"));
    QFont captionFont = AppTheme::body(10.5, 700);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    caption->setFont(captionFont);
    caption->setContentsMargins(12, 0, 0, 10);
    layout->addWidget(caption);

    // The items scroll when the window is too low for all of them; the highlight is painted on the block
    // behind them, so it scrolls along.
    m_block = new QWidget;
    // Lets eventFilter() paint the highlight on the block without a widget class of its own for
    // it.
    m_block->installEventFilter(this);
    auto *scroller = m_scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("sidebarItems"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setObjectName(QStringLiteral("sidebarViewport"));
    // Keeps the panel painted by the sidebar visible behind the items.
    scroller->viewport()->setAutoFillBackground(false);
    m_block->setObjectName(QStringLiteral("sidebarBlock"));
    kit::markFocusBlock(m_block);

    auto *items = new QVBoxLayout(m_block);
    items->setContentsMargins(0, 0, 0, 0);
    // Spacing plus item height makes one kRowStep, so row i starts at i * kRowStep. highlightTop()
    // relies on this to find the row.
    items->setSpacing(kRowStep - NavItem::kHeight);
    for (int i = 0; i < destinations().size(); ++i) {
        auto *item = new NavItem(destinations().at(i), m_block);
        // The loop index is captured by value and serves as the page index, because the items
        // follow the order of destinations().
        connect(item, &NavItem::clicked, this, [this, i] {
            if (m_select)
                m_select(i);
        });
        items->addWidget(item);
        m_items << item;
    }
    // setWidget() switches the background fill on, so the line that turns it off has to come after
    // it.
    scroller->setWidget(m_block);
    m_block->setAutoFillBackground(false); // the scroll area fills its content by default
    // Stops the scroll area from growing past its rows in a tall window.
    scroller->setMaximumHeight(destinations().size() * kRowStep);
    layout->addWidget(scroller, 1);
    layout->addStretch(0);
    layout->addSpacing(8);
    m_profile = new ProfileCard(this);
    // The card sends 99, the value of pages::kAccount, which no item in the list has.
    connect(m_profile, &ProfileCard::clicked, this, [this] {
        if (m_select)
            m_select(99);
    });
    layout->addWidget(m_profile);

    m_move->finish();
    m_fade->finish();
    connect(m_move, &kit::Tween::changed, m_block, qOverload<>(&QWidget::update));
    connect(m_fade, &kit::Tween::changed, m_block, qOverload<>(&QWidget::update));
    // Comes last because update() reaches into the items, the block and the profile card.
    update(0, false, 0, ProtectionState::Checking, false, std::nullopt);
    colourCaption();
}

int Sidebar::highlightTop() const
{
    // The account page's 99 is held at row 10, the last one, so the highlight never travels far
    // below the list. The limit has to match the last index of destinations().
    return std::clamp(m_index, 0, 10) * kRowStep;
}

double Sidebar::highlightOpacity() const
{
    const double target = highlightShown() ? 1.0 : 0.0;
    // Blends from the opacity at the last change to the target. Going from 1 to 0, a fade value of
    // 0.25 gives 0.75.
    return m_fromOpacity + (target - m_fromOpacity) * m_fade->value();
}

// This method hides QWidget::update(), so the plain repaint at the end has to name its class.
void Sidebar::update(int pageIndex, bool scanRunning, int openThreats, ProtectionState state, bool paused,
                     const std::optional<QString> &email)
{
    if (pageIndex != m_index) {
        // Start the slide and the fade from wherever the highlight is now.
        m_fromTop = m_fromTop + (highlightTop() - m_fromTop) * m_move->value();
        m_fromOpacity = highlightOpacity();
        m_index = pageIndex;
        startOrFinish(m_move);
        startOrFinish(m_fade);
        if (highlightShown())
            m_scroller->ensureWidgetVisible(m_items.at(m_index), 0, 0);
    }
    // All rows are set on each call, so the row that was selected before is cleared too. Only the
    // Scan row can be busy and only the Threats row can carry a badge; a negative count shows
    // none.
    for (int i = 0; i < m_items.size(); ++i) {
        m_items[i]->setSelected(i == m_index);
        m_items[i]->setBusy(i == pages::kScan && scanRunning);
        m_items[i]->setBadge(i == pages::kThreats ? std::max(0, openThreats) : 0);
    }
    m_profile->setSelected(m_index == pages::kAccount);
    m_profile->setProtection(state, paused);
    m_profile->setAccount(email);
    QWidget::update();
    m_block->update();
}

void Sidebar::paintEvent(QPaintEvent *)
{
    // The panel is one picture per size and colours: a small animation next to it repaints a strip of it many
    // times a second, and filling the whole rounded panel again each time is the dear part.
    const ShieldColors &c = ShieldColors::of(this);
    const qreal ratio = devicePixelRatioF();
    // The key has to name everything the picture depends on. A further colour used in the drawing
    // below must be added here, or the old picture would stay after a theme change.
    const PanelKey key{size(), c.shadow.rgba(), c.glass.rgba(), c.hairline.rgba(), ratio};
    if (key != m_panelKey) {
        m_panel = kit::blankPicture(size(), ratio);
        QPainter p(&m_panel);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath panel;
        // The half pixel inset centres the one pixel outline on whole pixels, so it stays sharp
        // and inside the widget.
        panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        if (c.shadow.alpha() > 0)
            kit::drawShadow(p, panel, c.shadow, {0, 6}, 18);
        p.fillPath(panel, c.glass);
        p.setPen(QPen(c.hairline, 1));
        p.drawPath(panel);
        m_panelKey = key;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_panel);
}

void Sidebar::revealSelected()
{
    // The chosen item stays in view in a window too low for all items (also when the window opens on it).
    if (highlightShown() && m_items.value(m_index))
        QTimer::singleShot(0, this, [this] {
            if (highlightShown() && m_items.value(m_index))
                m_scroller->ensureWidgetVisible(m_items.at(m_index), 0, 0);
        });
}

void Sidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    revealSelected();
}

void Sidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    revealSelected();
}

void Sidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The caption has a palette colour of its own, set by hand, so it must be taken from the theme
    // again. Only the label's palette is changed, which does not bring the sidebar back here.
    if (event->type() == QEvent::PaletteChange)
        colourCaption();
}

void Sidebar::colourCaption()
{
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::WindowText, ShieldColors::of(this).muted);
    m_caption->setPalette(pal);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the block handles its own paint event, and the items are painted
    // after the block, so the highlight lies beneath them. The event is passed on to the base
    // class and not consumed.
    if (watched == m_block && event->type() == QEvent::Paint)
        paintHighlight();
    return QWidget::eventFilter(watched, event);
}

void Sidebar::paintHighlight()
{
    const double opacity = highlightOpacity();
    if (opacity <= 0)
        return;
    const ShieldColors &c = ShieldColors::of(this);
    QPainter p(m_block);
    p.setRenderHint(QPainter::Antialiasing);
    // The same blend as in update(), so a slide that is interrupted goes on from the spot last
    // painted.
    const double top = m_fromTop + (highlightTop() - m_fromTop) * m_move->value();
    const QRectF box(0, top, m_block->width(), NavItem::kHeight);
    QLinearGradient wash(box.topLeft(), box.topRight());
    // Both ends of the wash scale with the fade: at an opacity of 0.5 they are 0.12 and 0.05.
    wash.setColorAt(0, kit::faded(c.brand, 0.24 * opacity));
    wash.setColorAt(1, kit::faded(c.accent, 0.10 * opacity));
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, wash);
}

} // namespace vantel
