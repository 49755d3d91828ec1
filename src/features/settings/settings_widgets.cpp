/*
 * Builds the pieces of the settings page: titled panels that hold rows, rows that hold controls,
 * theme preview tiles, and two modal questions for adding an exclusion. Sections and rows lay out
 * their fixed parts in the constructor and keep pointers to the inner layouts, which later calls
 * fill. A theme tile only reports a tap through its callback; its selected look changes when
 * setSelected is called. The dialogs take their wording from the settings rules, and askText and
 * askScope open them, wait for the result as coroutines, read the answer and then dispose of the
 * dialog.
 */
#include "features/settings/settings_widgets.h"

#include "features/settings/settings_rules.h"
#include "kit/page/dialog_wait.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace vantel::settings {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

// ---- Section ----

Section::Section(const QString &icon, const QString &title, const QString &description, QWidget *parent)
    : GlassPanel(nullptr, QMargins(20, 18, 20, 20), parent), m_title(title)
{
    setObjectName(QStringLiteral("settingsSection"));
    setAccessibleName(title);
    // Built without a parent and handed over at the end by setChild, since the base class is
    // constructed before there is any content to give it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    auto *tile = new cards::IconTile(icon, 42, 12, 22);
    tile->setGradient(true);
    head->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *heading = new Text(title, 17, 700);
    heading->setFont(AppTheme::brand(17, 700));
    heading->setObjectName(QStringLiteral("sectionTitle"));
    auto *about = new Text(description, 13, 400, Ink::Muted);
    about->setObjectName(QStringLiteral("sectionDescription"));
    texts->addWidget(heading);
    texts->addWidget(about);
    // The stretch gives the texts all the width the icon tile leaves over.
    head->addLayout(texts, 1);
    column->addLayout(head);
    column->addSpacing(16);
    // Starts empty and is kept as a member, because addRow fills it after construction.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(10);
    column->addLayout(m_rows);
    setChild(content);
}

// Rows appear from top to bottom in the order of the calls.
void Section::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

// ---- Row ----

Row::Row(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    build(new cards::Glyph(icon, 22, Ink::Accent), title, subtitle);
}

// Takes a ready-made widget in place of an icon. Null is allowed: the texts then start at the left
// margin.
Row::Row(QWidget *leading, const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    build(leading, title, subtitle);
}

// Shared by both constructors and meant to run once per row, as it installs the row's layout. It
// sets up three areas from left to right: the leading widget, a stretching text column and the
// trailing controls. The last two stay reachable through members for setChoice and addTrailing.
void Row::build(QWidget *leading, const QString &title, const QString &subtitle)
{
    setObjectName(QStringLiteral("settingsRow"));
    setAccessibleName(title);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 12, 12, 12);
    line->setSpacing(14);
    if (leading)
        line->addWidget(leading, 0, Qt::AlignTop);
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(3);
    m_title = new Text(title, 14, 600);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_subtitle = new Text(subtitle, 12.5, 400, Ink::Muted);
    m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_subtitle);
    line->addLayout(m_texts, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(10);
    line->addLayout(m_trailing);
}

void Row::setSubtitle(const QString &subtitle)
{
    // An unchanged text is not set again, so a refresh with the same values leaves the label
    // alone.
    if (m_subtitle->text() != subtitle)
        m_subtitle->setText(subtitle);
    // A hidden label takes no space in the layout, so a row with an empty subtitle shrinks to its
    // title, and a later non-empty text brings the label back.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

// Controls line up from left to right in the order of the calls, at the right end of the row.
void Row::addTrailing(QWidget *control)
{
    m_trailing->addWidget(control, 0, Qt::AlignVCenter);
}

// Puts the choice under the subtitle, inside the text column, so it lines up with the texts and
// not with the icon. It appends and replaces nothing: a second call would add another widget below
// the first.
void Row::setChoice(QWidget *choice)
{
    m_texts->addSpacing(8);
    m_texts->addWidget(choice);
}

void Row::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    QPainterPath shape;
    // The half-pixel inset puts the centre of the 1-pixel outline in the middle of a pixel. On the
    // widget's very edge, half of the line would be cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(shape, c.glass);
    p.setPen(QPen(c.hairline, 1));
    p.drawPath(shape);
}

// ---- ThemeTile ----

namespace {
// The colours of one theme preview. They are fixed rather than taken from the current theme, so
// the light preview stays light while the app is dark, and the other way round.
struct Miniature
{
    QColor page;
    QColor panel;
    QColor bar;
};

const Miniature kLight{QColor::fromRgba(0xFFEEF5FA), QColor(Qt::white), QColor::fromRgba(0xFFD5E2EE)};
const Miniature kDark{QColor::fromRgba(0xFF06111F), QColor::fromRgba(0xFF13253D), QColor::fromRgba(0xFF223A57)};

// Draws a small app window into box. The sidebar's width and the panels' sizes follow from the
// box, so the same code serves a full-width preview and the two half-width ones of the System
// tile.
void paintMiniature(QPainter &p, const QRectF &box, const Miniature &m, const QColor &brand)
{
    QPainterPath frame;
    frame.addRoundedRect(box, 8, 8);
    // Saved because the clip, pen and brush set below must not reach the caller: a clip left in
    // place would cut off the mark and label that the tile draws under the preview.
    p.save();
    p.setClipPath(frame);
    p.fillRect(box, m.page);
    // The sidebar with four short bars, the first in the brand colour.
    const QRectF side(box.left(), box.top(), box.width() * 0.24, box.height());
    p.fillRect(side, m.panel);
    for (int i = 0; i < 4; ++i) {
        // Bars start 14, 26, 38 and 50 below the top and are 5 high, so the last one ends at 55,
        // well inside the 92 that the tile gives a preview.
        const QRectF bar(side.left() + 6, side.top() + 14 + i * 12, side.width() - 12, 5);
        QPainterPath rounded;
        rounded.addRoundedRect(bar, 2.5, 2.5);
        p.fillPath(rounded, i == 0 ? brand : m.bar);
    }
    // The header bar with a brand dot, and two panels.
    const double left = side.right() + 6;
    const double width = box.right() - 6 - left;
    const QRectF header(left, box.top() + 6, width, 12);
    QPainterPath headerPath;
    headerPath.addRoundedRect(header, 4, 4);
    p.fillPath(headerPath, m.panel);
    p.setPen(Qt::NoPen);
    p.setBrush(brand);
    p.drawEllipse(QPointF(header.left() + 8, header.center().y()), 3, 3);
    const double panelTop = header.bottom() + 6;
    const double panelHeight = box.bottom() - 6 - panelTop;
    for (int i = 0; i < 2; ++i) {
        // Each panel gives up 3 of its half, which leaves a gap of 6. With a width of 116 the
        // panels are 55 wide and start at 0 and 61, so the second ends exactly at 116, level with
        // the header.
        const QRectF panel(left + i * (width / 2 + 3), panelTop, width / 2 - 3, panelHeight);
        QPainterPath panelPath;
        panelPath.addRoundedRect(panel, 5, 5);
        p.fillPath(panelPath, m.panel);
    }
    p.restore();
}
} // namespace

// The tween drives the fade between the unselected and selected look: each change it reports
// repaints the tile, and paintEvent works out the blend from its value.
ThemeTile::ThemeTile(ThemeMode mode, const QString &label, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_label(label), m_onTap(std::move(onTap)),
      m_fade(new kit::Tween(200, this, kit::easeOut))
{
    setObjectName(QStringLiteral("themeTile"));
    setAccessibleName(label);
    setFixedSize(190, 136);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_fade, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

ThemeTile::~ThemeTile() = default;

// Switches the selected look, fading from whatever is on screen now. A call with the current state
// does nothing, so it doesn't restart a running fade.
void ThemeTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    // Has to be read before the members below change. If a fade from 0 to 1 is turned back when
    // the tween stands at 0.6, the new fade starts from 0.6 and runs to 0, without a jump.
    const double now = m_fade->running() ? m_from + (m_to - m_from) * m_fade->value() : (m_selected ? 1.0 : 0.0);
    m_selected = selected;
    m_from = now;
    m_to = selected ? 1 : 0;
    // Gives assistive tools the state that is otherwise only painted.
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    // With reduced motion, or while the tile is hidden, there is no fade to watch, so the new
    // state is shown at once.
    if (reduceMotion() || !isVisible())
        m_fade->finish();
    else
        m_fade->start();
    update();
}

void ThemeTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    // The same formula as in setSelected, and the two must stay alike: that one takes its starting
    // point from what is painted here.
    const double t = m_fade->running() ? m_from + (m_to - m_from) * m_fade->value() : (m_selected ? 1.0 : 0.0);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    p.fillPath(shape, kit::mix(c.glass, kit::faded(c.brand, 0.16), t));
    // The fill blends gradually with t, but the outline changes colour in one step, halfway
    // through the fade.
    p.setPen(QPen(t > 0.5 ? kit::faded(c.brand, 0.6) : c.hairline, m_keyboardFocus ? 2.5 : 1));
    // Keyboard focus overrides the outline chosen above, whether or not the tile is selected.
    if (m_keyboardFocus)
        p.setPen(QPen(c.accent, 2.5));
    p.drawPath(shape);

    // In the fixed 190 by 136 tile, box is 188 wide and the preview is 168 by 92.
    const QRectF mini(box.left() + 10, box.top() + 10, box.width() - 20, 92);
    if (m_mode == ThemeMode::System) {
        // Both themes side by side with a gap of 6: a preview width of 168 gives two halves of 81.
        const double half = (mini.width() - 6) / 2;
        paintMiniature(p, QRectF(mini.left(), mini.top(), half, mini.height()), kLight, c.brand);
        paintMiniature(p, QRectF(mini.left() + half + 6, mini.top(), half, mini.height()), kDark, c.brand);
    } else {
        paintMiniature(p, mini, m_mode == ThemeMode::Dark ? kDark : kLight, c.brand);
    }

    // The check (filled in the brand role) or the empty circle, then the label.
    const QRectF mark(box.left() + 12, mini.bottom() + 10, 16, 16);
    // The mark and the label's weight follow m_selected and not t, so they switch at once while
    // the background is still fading.
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.brand);
        p.drawEllipse(mark);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(mark.left() + 4.2, mark.center().y() + 0.3);
        tick.lineTo(mark.left() + 7, mark.bottom() - 4.5);
        tick.lineTo(mark.right() - 3.8, mark.top() + 5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(c.muted, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    p.setPen(cards::inkColor(this, Ink::OnSurface));
    p.setFont(AppTheme::body(13.5, m_selected ? 700 : 500));
    // Starts 4 above the 16-high mark and is 24 high, so both share the same vertical centre.
    p.drawText(QRectF(mark.right() + 8, mark.top() - 4, box.right() - mark.right() - 16, 24),
               Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

void ThemeTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only inside the tile, so a press can still be cancelled by dragging off
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Space, Return and the keypad's Enter do the same as a click. Other keys go to the base class, so
// that the parent widget can still handle them.
void ThemeTile::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ThemeTile::focusInEvent(QFocusEvent *event)
{
    // The focus outline is meant for people moving with Tab or Shift+Tab. Focus gained by a click,
    // or set from code with another reason, doesn't show it.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void ThemeTile::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

// ---- The two questions ----

namespace {
// Setup shared by both dialogs: modal, between 400 and 480 wide, and coloured like the parent. A
// dialog is a window of its own and doesn't inherit its parent widget's palette by default, hence
// the attribute and the explicit copy.
void dialogFrame(QDialog *dialog, QWidget *parent)
{
    dialog->setAttribute(Qt::WA_WindowPropagation);
    dialog->setModal(true);
    if (parent)
        dialog->setPalette(parent->palette());
    dialog->setMinimumWidth(400);
    dialog->setMaximumWidth(480);
}
} // namespace

// Asks for one line of text, with the wording askTextFor gives for the kind. The dialog only ends
// as accepted or rejected; askText reads the field afterwards.
AskTextDialog::AskTextDialog(QWidget *parent, const QString &kind) : QDialog(parent)
{
    const AskText ask = askTextFor(kind);
    m_titleText = ask.title;
    setObjectName(QStringLiteral("askTextDialog"));
    setWindowTitle(ask.title);
    dialogFrame(this, parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new Text(ask.title, 18, 700);
    heading->setFont(AppTheme::brand(18, 700));
    column->addWidget(heading);
    column->addSpacing(10);
    auto *help = new Text(ask.help, 13, 400, Ink::Muted);
    help->setObjectName(QStringLiteral("askTextHelp"));
    column->addWidget(help);
    column->addSpacing(14);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("askTextField"));
    m_field->setPlaceholderText(ask.hint);
    m_field->setMinimumHeight(36);
    column->addWidget(m_field);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Style::Text, [this] { reject(); });
    m_cancel->setObjectName(QStringLiteral("askTextCancel"));
    m_next = new ActionButton(QStringLiteral("Next"), QString(), ActionButton::Style::Filled, [this] { accept(); });
    m_next->setObjectName(QStringLiteral("askTextNext"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_next);
    column->addLayout(buttons);
    // Return in the field does the same as the Next button. Neither checks the text, so an empty
    // field is accepted too.
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_field->setFocus();
    // Must come after the buttons' layout has joined the column: only then are the buttons
    // children of this dialog, and setTabOrder needs both widgets in the same window.
    setTabOrder(m_field, m_cancel);
    setTabOrder(m_cancel, m_next);
}

namespace {
// One choice of the scope dialog: its title over its subtitle.
class ScopeOption : public QAbstractButton
{
public:
    ScopeOption(const QString &title, const QString &subtitle, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(2);
        auto *head = new Text(title, 14, 600);
        auto *sub = new Text(subtitle, 12.5, 400, Ink::Muted);
        // The texts cover most of the button. Letting the mouse through them makes hovering and
        // clicking on a text count for the button itself.
        head->setAttribute(Qt::WA_TransparentForMouseEvents);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(head);
        column->addWidget(sub);
    }
    // Size and height come from the layout installed in the constructor, which therefore has to be
    // there before either is asked for. Height depends on width, so a narrower dialog can give the
    // option more height.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ShieldColors &c = ShieldColors::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(shape, underMouse() ? kit::faded(c.brand, 0.12) : c.glass);
        // Unlike ThemeTile, this shows the outline for any focus, also after a click.
        p.setPen(QPen(hasFocus() ? c.accent : c.hairline, hasFocus() ? 2 : 1));
        p.drawPath(shape);
    }
    // Entering and leaving must repaint, because paintEvent picks the fill by whether the mouse is
    // over the button.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};
} // namespace

// Offers the three scopes as large buttons. There is no separate confirm button: a click on an
// option both chooses and closes.
AskScopeDialog::AskScopeDialog(QWidget *parent, const QString &kind) : QDialog(parent)
{
    setObjectName(QStringLiteral("askScopeDialog"));
    setWindowTitle(QStringLiteral("Where should this apply?"));
    dialogFrame(this, parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);
    auto *heading = new Text(QStringLiteral("Where should this apply?"), 18, 700);
    heading->setFont(AppTheme::brand(18, 700));
    column->addWidget(heading);
    column->addSpacing(4);
    // "all" is not tested for in scopeLabel or scopeSubtitle; it gets its wording from their final
    // return.
    const QStringList scopes{QStringLiteral("all"), QStringLiteral("scan"), QStringLiteral("realtime")};
    for (const QString &scope : scopes) {
        auto *option = new ScopeOption(scopeLabel(scope), scopeSubtitle(scope, kind));
        option->setObjectName(QStringLiteral("scope_") + scope);
        // The scope is captured by copy, since the list it comes from is gone once the constructor
        // returns.
        connect(option, &QAbstractButton::clicked, this, [this, scope] {
            // Set before accept, so the choice is in place when the dialog's end lets askScope go
            // on and read it.
            m_chosen = scope;
            accept();
        });
        column->addWidget(option);
        m_options.append({scope, option});
    }
}

// Looks up the button for a scope; null for one that the dialog doesn't offer. The button belongs
// to the dialog and goes away with it.
QAbstractButton *AskScopeDialog::option(const QString &scope) const
{
    for (const auto &[key, button] : m_options)
        if (key == scope)
            return button;
    return nullptr;
}

// Yields nullopt when the question is cancelled and a string, possibly empty, when it is accepted,
// so callers can tell the two apart. The kind is taken by value because a coroutine's reference
// parameter could dangle after the first suspension.
QCoro::Task<std::optional<QString>> askText(QWidget *context, QString kind)
{
    // The dialog is a child of the context's window and is destroyed along with it. QPointer then
    // turns null, which the check after the wait relies on.
    QPointer<AskTextDialog> dialog = new AskTextDialog(context ? context->window() : nullptr, kind);
    const int result = co_await cards::waitForDialog(dialog);
    std::optional<QString> text;
    if (dialog) {
        if (result == QDialog::Accepted)
            text = dialog->field()->text();
        // The answer has already been copied out above; clearing the field first would lose it.
        dialog->field()->clear();
        // Deferred to the event loop, because the dialog's own code may still be running further
        // up the call stack when the wait ends.
        dialog->deleteLater();
    }
    co_return text;
}

// Works like askText, including the case where the window disappears during the wait, but yields
// one of the scope names.
QCoro::Task<std::optional<QString>> askScope(QWidget *context, QString kind)
{
    QPointer<AskScopeDialog> dialog = new AskScopeDialog(context ? context->window() : nullptr, kind);
    const int result = co_await cards::waitForDialog(dialog);
    std::optional<QString> scope;
    if (dialog) {
        // Accepting alone isn't enough: without a chosen option the result stays nullopt, so a
        // caller never receives an empty scope.
        if (result == QDialog::Accepted && !dialog->chosen().isEmpty())
            scope = dialog->chosen();
        dialog->deleteLater();
    }
    co_return scope;
}

} // namespace vantel::settings
