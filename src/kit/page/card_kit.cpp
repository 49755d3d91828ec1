/*
 * Supplies the parts that cards are built from: themed text, icons, buttons, a wrapping layout, a
 * confirm dialog, toasts, and timers tied to a widget's visibility. Colours are held as Ink values
 * and resolved by inkColor() against a widget's theme, either while painting or, for the two text
 * classes, again whenever the palette changes. ActionButton passes changes of label, handler and
 * busy state through sync(), which derives what the user sees from them. The deferred helpers hang
 * on the widget they serve, so pending work is dropped when that widget is destroyed.
 */
#include "kit/page/card_kit.h"
#include "kit/widgets/focus_visible.h"

#include "kit/page/dialog_wait.h"

#include "core/engine/document_fields.h"
#include "core/engine/engine_client.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/vantel_toast.h"

#include <QEvent>
#include <QKeySequence>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <coroutine>
#include <memory>

namespace vantel::cards {

// Inks that come straight from the theme, and plain white, are answered here, and the others go
// through roleOf(). The widget matters because the theme is looked up from it.
QColor inkColor(const QWidget *widget, Ink ink)
{
    const ThemeData theme = AppTheme::of(widget);
    const ShieldColors &c = ShieldColors::of(widget);
    switch (ink) {
    case Ink::OnSurface:
        return theme.onSurface;
    case Ink::Muted:
        return c.muted;
    case Ink::Primary:
        return theme.primary;
    case Ink::TextButton:
        return theme.textButton;
    case Ink::White:
        return QColor(Qt::white);
    default:
        return c.role(roleOf(ink));
    }
}

// Inks without a case of their own, such as OnSurface or White, come out as Brand, so a new Ink
// needs a case here or in inkColor() unless Brand is what it should show.
ShieldRole roleOf(Ink ink)
{
    switch (ink) {
    case Ink::Success:
        return ShieldRole::Success;
    case Ink::Danger:
        return ShieldRole::Danger;
    case Ink::Warning:
        return ShieldRole::Warning;
    case Ink::Accent:
        return ShieldRole::Accent;
    case Ink::Neutral:
        return ShieldRole::Neutral;
    case Ink::Muted:
        return ShieldRole::Muted;
    default:
        return ShieldRole::Brand;
    }
}

// The paragraph makes Qt treat the tip as rich text, which it wraps at a sensible width, and
// pre-wrap keeps the line breaks and spaces of the text. Escaping makes angle brackets and
// ampersands show as typed.
QString plainTip(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

std::optional<QDateTime> engineTime(const QString &text)
{
    return fields::localTime(text);
}

QFont bodyFont(qreal pixelSize, int weight)
{
    return AppTheme::body(pixelSize, weight);
}

// ---- Text ----

Text::Text(const QString &text, qreal pixelSize, int weight, Ink ink, QWidget *parent)
    : TextBlock(text, parent), m_ink(ink)
{
    setFont(bodyFont(pixelSize, weight));
    applyInk();
}

void Text::setInk(Ink ink)
{
    m_ink = ink;
    applyInk();
}

void Text::setInkOpacity(double opacity)
{
    m_inkOpacity = opacity;
    applyInk();
}

// The Ignored policy lets a layout make the text narrower than its hint, so a long value does not
// widen the card. The flag is set before setTextAndTip(), which adds a tip only to one-line texts.
void Text::setOneLine()
{
    m_oneLine = true;
    setWrap(false);
    setMaxLines(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextAndTip(text());
}

void Text::setTextAndTip(const QString &value)
{
    if (text() != value) {
        setText(value);
        updateGeometry();
    }
    // Outside the comparison above on purpose: setOneLine() passes the text already shown, and it
    // still needs its tip.
    if (m_oneLine)
        setToolTip(value.isEmpty() ? QString() : plainTip(value));
}

void Text::applyInk()
{
    const QColor ink = inkColor(this, m_ink);
    setColor(m_inkOpacity < 1.0 ? withOpacity(ink, m_inkOpacity) : ink);
}

void Text::changeEvent(QEvent *event)
{
    // The resolved colour is stored in the block, so a change of theme has to resolve the ink
    // anew.
    if (event->type() == QEvent::PaletteChange)
        applyInk();
    TextBlock::changeEvent(event);
}

void Text::showEvent(QShowEvent *event)
{
    // A Text may be constructed without a parent, as ConfirmDialog does, so the ink is resolved
    // again once it shows within its window.
    applyInk();
    TextBlock::showEvent(event);
}

// ---- SelectableText ----

SelectableText::SelectableText(const QString &text, qreal pixelSize, Ink ink, QWidget *parent)
    : QLabel(parent), m_ink(ink)
{
    // Set before the text, so that markup in it is shown literally instead of being detected as
    // rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(bodyFont(pixelSize));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The label wraps, so its height depends on its width, and layouts ask for that height only if
    // the policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(40);
    applyInk();
}

void SelectableText::setInk(Ink ink)
{
    m_ink = ink;
    applyInk();
}

void SelectableText::applyInk()
{
    // setPalette() sends a PaletteChange straight back to changeEvent(), which calls this method
    // again. The flag ends that loop after one round.
    if (m_applying)
        return;
    m_applying = true;
    QPalette p = palette();
    // The parent is asked because this label's own palette is overwritten below with the ink and
    // would no longer be a clean source for the theme.
    const QColor colour = inkColor(parentWidget() ? parentWidget() : this, m_ink);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    m_applying = false;
}

void SelectableText::changeEvent(QEvent *event)
{
    // A new parent counts as well, since the colours are looked up from it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyInk();
    QLabel::changeEvent(event);
}

// ---- Glyph ----

Glyph::Glyph(const QString &icon, qreal pixelSize, Ink ink, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(pixelSize), m_ink(ink)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void Glyph::setIcon(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void Glyph::setInk(Ink ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    update();
}

void Glyph::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize Glyph::sizeHint() const
{
    // Rounded up so that a fractional size keeps its room: 13.5 gives a 14 by 14 square.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void Glyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(m_opacity);
    p.setFont(AppTheme::iconFont(m_size));
    p.setPen(inkColor(this, m_ink));
    p.drawText(rect(), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
}

// ---- IconTile ----

IconTile::IconTile(const QString &icon, int side, int radius, qreal iconSize, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_side(side), m_radius(radius), m_iconSize(iconSize)
{
    setFixedSize(side, side);
}

void IconTile::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void IconTile::setTint(Ink ink, double fillOpacity)
{
    m_gradient = false;
    // An invalid colour hands the choice back to the ink, as paintEvent() prefers a valid m_color.
    m_color = QColor();
    m_ink = ink;
    m_fill = fillOpacity;
    update();
}

// Passing false does not leave the gradient mode: the tile turns a faint neutral with a white
// icon. Only setTint() and setTintColor() return to a tinted tile.
void IconTile::setGradient(bool on)
{
    m_gradient = true;
    m_gradientOn = on;
    update();
}

// An invalid glyph colour makes the icon take the tint colour itself.
void IconTile::setTintColor(const QColor &color, double fillOpacity, const QColor &glyph)
{
    m_gradient = false;
    m_color = color;
    m_glyph = glyph;
    m_fill = fillOpacity;
    update();
}

void IconTile::setGlow(bool glow)
{
    if (glow == m_glow)
        return;
    m_glow = glow;
    if (glow) {
        // The widget owns the effect, and passing nullptr below deletes it. The shape is computed
        // when the effect asks for it, so it follows the tile's current size. The shadow's colour
        // is left to paintEvent(), which knows the current theme.
        setGraphicsEffect(new kit::ShapeShadowEffect(
            [this] {
                QPainterPath path;
                path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
                return path;
            },
            this));
    } else {
        setGraphicsEffect(nullptr);
    }
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    if (auto *shadow = qobject_cast<kit::ShapeShadowEffect *>(graphicsEffect()); shadow && m_glow) {
        const QList<kit::Shadow> wanted{{kit::faded(c.brand, 0.3), QPointF(0, 4), 12}};
        // Compared first, so that the shadows are set on the first paint and after a change of the
        // brand colour, not on every repaint.
        if (shadow->shadows().size() != 1 || shadow->shadows().first().color != wanted.first().color)
            shadow->setShadows(wanted);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    QColor iconColour;
    // Three modes in order of precedence: an explicit colour outside gradient mode, the gradient
    // in its on or off look, and otherwise the ink, which colours both the icon and its fill.
    if (!m_gradient && m_color.isValid()) {
        p.fillPath(shape, withOpacity(m_color, m_fill));
        iconColour = m_glyph.isValid() ? m_glyph : m_color;
    } else if (m_gradient) {
        if (m_gradientOn)
            p.fillPath(shape, c.brandGradient(box));
        else
            p.fillPath(shape, withOpacity(c.neutral, 0.3));
        iconColour = Qt::white;
    } else {
        iconColour = inkColor(this, m_ink);
        p.fillPath(shape, withOpacity(iconColour, m_fill));
    }
    p.setFont(AppTheme::iconFont(m_iconSize));
    p.setPen(iconColour);
    p.drawText(box, Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
}

// ---- Spinner ----

Spinner::Spinner(int side, qreal stroke, Ink ink, QWidget *parent)
    : QWidget(parent), m_side(side), m_stroke(stroke), m_ink(ink), m_spin(new kit::Tween(1000, this))
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Working"));
    connect(m_spin, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

Spinner::~Spinner() = default;

void Spinner::showEvent(QShowEvent *)
{
    m_spin->resume(kit::Tween::Repeat::Loop);
}

void Spinner::hideEvent(QHideEvent *)
{
    // Stopping the tween while hidden ends the stream of repaint requests. The next show resumes
    // it.
    m_spin->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSpinner(p, QRectF(rect()), inkColor(this, m_ink), m_stroke, m_spin->progress());
}

// ---- ActionButton ----

namespace {
constexpr double kDisabledOpacity = 0.45;

// Picks dark or white text by the background's relative luminance, 0 for black and 1 for white.
// The channels are made linear first, since sRGB values do not grow evenly with light. Mid grey
// (128, 128, 128) comes to about 0.22 and gets white, pure yellow to about 0.93 and gets the dark
// colour.
QColor readableOn(const QColor &background)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * channel(background.red()) + 0.7152 * channel(background.green()) +
                     0.0722 * channel(background.blue());
    return l > 0.4 ? QColor::fromRgba(0xFF06111F) : QColor(Qt::white);
}
} // namespace

ActionButton::ActionButton(const QString &label, const QString &icon, Style style,
                           std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_icon(icon), m_style(style),
      m_onPressed(std::move(onPressed)), m_spin(new kit::Tween(1000, this))
{
    setText(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(bodyFont(13.5, 600));
    if (style == Style::Text)
        m_ink = Ink::TextButton;
    connect(m_spin, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    // The handler is read at the moment of the click, so setOnPressed() can replace it without a
    // new connection, and actionable() is asked again before it runs.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (actionable())
            m_onPressed();
    });
    sync();
}

ActionButton::~ActionButton() = default;

void ActionButton::setLabel(const QString &label)
{
    m_label = label;
    sync();
}

void ActionButton::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void ActionButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    sync();
}

void ActionButton::setInk(Ink ink)
{
    m_ink = ink;
    m_inkSet = true;
    update();
}

void ActionButton::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

void ActionButton::setIconSize(qreal size)
{
    m_iconSize = size;
    updateGeometry();
    update();
}

void ActionButton::setBusy(bool busy, const QString &busyLabel)
{
    m_busy = busy;
    m_busyLabel = busyLabel;
    sync();
}

// Brings text, accessible name, spinner and cursor in line with the stored state. Setters that
// change the label, the handler or the busy state must end here. It can be called repeatedly, as
// it acts on the state and not on what has changed.
void ActionButton::sync()
{
    // While busy without a busy label, the normal label stays.
    const QString shown = m_busy && !m_busyLabel.isEmpty() ? m_busyLabel : m_label;
    if (text() != shown) {
        setText(shown);
        // Labels may carry outside names ("AT&T"): an ampersand is text, never a keyboard shortcut.
        setShortcut(QKeySequence());
        updateGeometry();
    }
    // An icon-only button has no text to offer, so a name given to it from outside is left alone.
    if (!shown.isEmpty())
        setAccessibleName(shown);
    if (m_busy) {
        // A spin in progress is left running, so a new label during the work does not make the
        // spinner jump back to its start.
        if (!m_spin->running())
            m_spin->start(kit::Tween::Repeat::Loop);
    } else {
        m_spin->stop();
    }
    setCursor(actionable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QColor ActionButton::base() const
{
    return inkColor(this, m_ink);
}

// Has to use the same parts as paintEvent(): icon, gap of 8, text. A Filled button with an 18 px
// icon and 60 px of text is 20 + 26 + 60 + 20 - 4 = 122 wide and 40 high, and without the icon it
// is 100 wide. The spinner counts as an icon, because it is drawn in the icon's place.
QSize ActionButton::sizeHint() const
{
    const QFontMetricsF m(font());
    const bool hasIcon = m_busy || !m_icon.isEmpty();
    const qreal iconPart = hasIcon ? m_iconSize + 8 : 0;
    const qreal textWidth = m.horizontalAdvance(text());
    // A compact button has no side padding and sits in a line like text, so its height follows the
    // font or the icon, whichever is larger.
    if (m_compact)
        return QSize(int(std::ceil(iconPart + textWidth)) + 2,
                     int(std::ceil(std::max(m.height(), m_iconSize))) + 6);
    const int height = m_style == Style::Text ? 36 : 40;
    if (text().isEmpty())
        return QSize(height, height); // an icon alone
    const qreal pad = m_style == Style::Text ? 12 : 20;
    return QSize(int(std::ceil(pad + iconPart + textWidth + pad - (hasIcon ? 4 : 0))), height);
}

void ActionButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ActionButton::changeEvent(QEvent *event)
{
    // Enabling or disabling goes through sync() so that the cursor and the drawing follow.
    if (event->type() == QEvent::EnabledChange)
        sync();
    QAbstractButton::changeEvent(event);
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A busy button keeps its full opacity even when it cannot be pressed, so the spinner does not
    // look disabled.
    const bool live = actionable() || m_busy;
    p.setOpacity(live ? 1.0 : kDisabledOpacity);
    const QColor ink = base();
    const bool dark = ShieldColors::isDarkPalette(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_compact ? 6 : 12;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    // The colour for label, icon, hover tint and focus ring. It is the ink except on a filled
    // button, where the ink is the background and a readable contrast is needed.
    QColor foreground = ink;
    switch (m_style) {
    case Style::Filled:
        p.fillPath(shape, ink);
        foreground = readableOn(ink);
        break;
    case Style::Tonal:
        p.fillPath(shape, kit::faded(ink, dark ? 0.18 : 0.12));
        break;
    case Style::Outlined:
        p.setPen(QPen(kit::faded(inkColor(this, Ink::OnSurface), dark ? 0.28 : 0.22), 1));
        p.drawPath(shape);
        break;
    case Style::Text:
        break;
    }
    // Drawn after the style's own fill so the tint lies over it; a press is stronger than a hover.
    // Compact buttons show neither this nor the focus ring.
    if (actionable() && (m_hover || isDown()) && !m_compact)
        p.fillPath(shape, kit::faded(foreground, isDown() ? 0.14 : 0.08));
    if (kit::showsFocusRing(this) && !m_compact) {
        p.setPen(QPen(kit::faded(foreground, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

    const QFontMetricsF m(font());
    const bool hasIcon = m_busy || !m_icon.isEmpty();
    const qreal textWidth = m.horizontalAdvance(text());
    const qreal content = text().isEmpty() ? m_iconSize : (hasIcon ? m_iconSize + 8 : 0) + textWidth;
    // The content is centred in the actual width: 86 px of icon and text in a button 122 wide
    // starts at 18. Compact content starts at the left edge, to line up with text around it.
    qreal x = m_compact ? 0 : (width() - content) / 2;
    if (hasIcon) {
        const QRectF iconBox(x, (height() - m_iconSize) / 2, m_iconSize, m_iconSize);
        if (m_busy) {
            paintSpinner(p, iconBox.adjusted(1, 1, -1, -1), foreground, 2, m_spin->progress());
        } else {
            p.setFont(AppTheme::iconFont(m_iconSize));
            p.setPen(foreground);
            p.drawText(iconBox, Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
        }
        x += m_iconSize + 8;
    }
    p.setFont(font());
    p.setPen(foreground);
    // The 2 px of slack keep the last letter from being clipped when the measured width is
    // rounded.
    p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- FlowLayout ----

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_h(hSpacing), m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are deleted here. takeAt() returns null once
// the list is empty, which ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    // The layout owns the item from here on, until takeAt() hands it to the caller.
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // give null and not fail.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run of the same code that places the items, so the height promised to the parent
    // layout matches the lines that setGeometry() later makes.
    return place(QRect(0, 0, width, 0), false);
}

// The least width is that of the widest single item, as in the narrowest case the items stand one
// to a line. Hidden items take no part.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The preferred size is everything on one line: widths 50, 60 and 30 with a spacing of 8 give 156.
// The counter adds the gap before every shown item but the first.
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (shown++ ? m_h : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Breaks the shown items into lines, positions them if apply is set, and returns the total height
// with margins. It must stay free of side effects when apply is false, as heightForWidth() may run
// at any time.
int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed
    {
        QLayoutItem *item;
        int width;
        int height;
    };
    // Break the items into lines first: a centred line needs its width before its first item is placed.
    QList<QList<Placed>> lines;
    QList<int> lineWidths;
    int x = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area is narrowed to it, and its height is then asked for that
        // smaller width.
        const int w = std::min(hint.width(), area.width());
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
        // With an area of 200 and a spacing of 8, items of 90, 90 and 60 break after the second: x
        // is then 196, and 196 + 60 exceeds 200. The test for x > 0 keeps the first item of a line
        // from opening another, empty line.
        if (lines.isEmpty() || (x > 0 && x + w > area.width())) {
            lines.append(QList<Placed>());
            lineWidths.append(0);
            x = 0;
        }
        lines.last().append({item, w, h});
        // Leaves out the gap after the last item, which x includes. The line above measures 188,
        // not 196, and a centred one starts 6 px in.
        lineWidths.last() = x + w;
        x += w + m_h;
    }
    int y = area.y();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        int lineHeight = 0;
        for (const Placed &p : lines[l])
            lineHeight = std::max(lineHeight, p.height);
        int left = area.x() + (m_centred ? (area.width() - lineWidths[l]) / 2 : 0);
        for (const Placed &p : lines[l]) {
            // In a centred flow, lower items are also centred on the height of their line;
            // otherwise they align at the top.
            const int top = m_centred ? y + (lineHeight - p.height) / 2 : y;
            if (apply)
                p.item->setGeometry(QRect(QPoint(left, top), QSize(p.width, p.height)));
            left += p.width + m_h;
        }
        // The gap goes between lines only, not below the last.
        y += lineHeight + (l + 1 < lines.size() ? m_v : 0);
    }
    // The top margin is already within y, as area starts below it. Subtracting rect.y() makes the
    // result a height, wherever the rectangle lies.
    return y - rect.y() + contentsMargins().bottom();
}

// ---- ConfirmDialog ----

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &text,
                             const QString &action, bool danger)
    : QDialog(parent), m_title(title), m_text(text)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(title);
    setModal(true);
    // The dialog is a window of its own, so it copies the palette to open in the colours of its
    // parent.
    if (parent)
        setPalette(parent->palette());
    setMinimumWidth(380);
    setMaximumWidth(460);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new Text(title, 18, 700);
    // Replaces the body font that the Text constructor has set.
    heading->setFont(AppTheme::brand(18, 700));
    heading->setObjectName(QStringLiteral("confirmTitle"));
    column->addWidget(heading);
    column->addSpacing(12);
    auto *body = new Text(text, 14, 400, Ink::OnSurface);
    body->setLineHeight(1.45);
    body->setObjectName(QStringLiteral("confirmText"));
    column->addWidget(body);
    column->addSpacing(22);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Style::Text,
                                [this] { reject(); });
    m_cancel->setObjectName(QStringLiteral("confirmCancel"));
    m_action = new ActionButton(action, QString(), ActionButton::Style::Filled, [this] { accept(); });
    m_action->setObjectName(QStringLiteral("confirmAction"));
    if (danger)
        m_action->setInk(Ink::Danger);
    // The buttons are created without a parent; adding their row to the column makes the dialog
    // their owner.
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
}

// The strings are taken by value because a coroutine outlives the caller's temporaries once it
// suspends. The context is used only before the wait, so it may go away during it.
QCoro::Task<bool> ConfirmDialog::ask(QWidget *context, QString title, QString text, QString action,
                                     bool danger)
{
    QWidget *host = context ? context->window() : nullptr;
    // The dialog belongs to the host window and is destroyed with it, even in the middle of the
    // wait. The guarded pointer shows that afterwards.
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(host, title, text, action, danger);
    const int result = co_await waitForDialog(dialog);
    // Deleted through the event loop, since a signal of the dialog may still be running when the
    // coroutine resumes.
    if (dialog)
        dialog->deleteLater();
    // Cancel, and every other result than Accepted, counts as a no.
    co_return result == QDialog::Accepted;
}

// ---- ToastTarget ----

ToastTarget::ToastTarget(QWidget *card) : m_card(card), m_window(card ? card->window() : nullptr) {}

// Prefers the card, then falls back to the window noted at construction, so a message still
// appears after the card has gone. With neither left it is dropped.
void ToastTarget::success(const QString &message, const std::optional<QString> &title) const
{
    QWidget *where = m_card ? m_card.data() : m_window.data();
    if (where)
        VantelToast::showToast(where, message, ToastKind::Success, title);
}

void ToastTarget::error(const QString &message, const std::optional<QString> &title) const
{
    QWidget *where = m_card ? m_card.data() : m_window.data();
    if (where)
        VantelToast::showToast(where, message, ToastKind::Error, title);
}

// Ticks only while the card is shown, the first time one interval after the show. Create it before
// the card becomes visible, because the constructor does not start the timer. The card must not be
// null; it owns the timer.
ShownPoll::ShownPoll(QWidget *card, std::chrono::milliseconds interval, std::function<void()> tick) : QTimer(card)
{
    setInterval(interval);
    connect(this, &QTimer::timeout, this, std::move(tick));
    card->installEventFilter(this);
}

bool ShownPoll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        // Show also arrives when a minimised window is restored. A timer already running is then
        // left alone, so its countdown does not begin again.
        if (event->type() == QEvent::Show && !isActive())
            start();
        else if (event->type() == QEvent::Hide)
            stop();
    }
    return QTimer::eventFilter(watched, event);
}

namespace {
// Runs its function once, at the next Show of the widget it watches, then goes.
class OnShow : public QObject
{
public:
    // The watched widget is the parent, so if it is destroyed before it shows, this object goes
    // too and the function does not run.
    OnShow(QWidget *widget, std::function<void()> run) : QObject(widget), m_run(std::move(run))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Show) {
            auto run = std::move(m_run);
            deleteLater();
            // The filter sees the event before the widget does, so the call is put off until the
            // show has been handled. It is bound to the widget, as this object is about to be
            // deleted, and lapses if the widget goes first.
            if (run)
                QTimer::singleShot(0, parent(), run);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_run;
};
} // namespace

// For a visible widget the function runs at once, before this returns; otherwise it runs after the
// next show. Callers must cope with both. Without a widget it is dropped.
void whenShown(QWidget *widget, std::function<void()> run)
{
    if (!widget)
        return;
    if (widget->isVisible())
        run();
    else
        new OnShow(widget, std::move(run));
}

// The delay passes first and only then is visibility checked, so a hidden card does not retry
// until it is shown again. If the widget is destroyed meanwhile, nothing runs.
void retryWhenShown(QWidget *widget, std::chrono::milliseconds delay, std::function<void()> run)
{
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(delay, widget, [guard, run = std::move(run)] { whenShown(guard, run); });
}

// Must be awaited: in a coroutine the exception is kept in the task and reaches the caller at
// co_await. It tests the client at that moment only, so after a later suspension the pointer may
// be null again.
QCoro::Task<> needClient(const QPointer<EngineClient> &client)
{
    if (!client)
        throw EngineException(engine_messages::notRunning, std::nullopt, true);
    co_return;
}

} // namespace vantel::cards
