/*
 * Draws the large status panel: a shield scene with a state line, headline, explanation, check
 * chips and action buttons. Data enters through setInputs(), which derives the texts and the main
 * button with functions that work from a HeroInputs alone and then pushes the results into the
 * child widgets. Width takes another path: resizeEvent() chooses the wide or narrow form and
 * arrange() turns the layout to match. Both paths reach makeScene(), which reads the stored inputs
 * and the wide flag. In setInputs() the order counts, since crossFade() must picture the old texts
 * before the new ones are set.
 */
#include "features/dashboard/status_hero.h"

#include "core/engine/engine_exception.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/scenes/shield_guard.h"
#include "kit/widgets/state_shield.h"
#include "kit/widgets/text_block.h"
#include "kit/page/card_kit.h"
#include "features/dashboard/dashboard_text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

// Gradient pairs for the buttons: red for urgent choices and for Fix issues in the Threat state,
// amber for Fix issues in other states.
const QList<QColor> kRed{QColor(0xFFC8233A), QColor(0xFFFF7A59)};
const QList<QColor> kAmber{QColor(0xFFD98A0B), QColor(0xFFF2C94C)};

QColor stateColor(const QWidget *w, const HeroInputs &in)
{
    return ShieldColors::of(w).forState(in.state);
}

QIcon glyphIcon(const QString &name, const QColor &color)
{
    // The pixmap has 40 pixels a side at a ratio of 2, so the painter works in a 20 by 20 space
    // and the glyph stays sharp on dense screens.
    QPixmap pixmap(QSize(40, 40));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(AppTheme::iconFont(20));
    p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, AppTheme::iconGlyph(name));
    // The painter has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

// Sets both text roles, so the colour does not depend on which of them the label draws with. The
// rest of its palette is kept.
void setInk(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

} // namespace

// ---- StateDot ----

// The 8 px dot of the state line with a soft glow of its colour.
class StateDot : public QWidget
{
public:
    // The box is 18 px wide to hold the glow, whose radius is 9; the dot itself has a radius of 4.
    explicit StateDot(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }
    void setColor(const QColor &color)
    {
        if (color != m_color) {
            m_color = color;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre is taken in floating point: 9, 9 for an 18 px box. QRect::center() would
        // round down to 8, 8 and cut the glow off on one side.
        const QPointF c = QRectF(rect()).center();
        QRadialGradient glow(c, 9);
        glow.setColorAt(0, kit::faded(m_color, 0.7));
        glow.setColorAt(0.45, kit::faded(m_color, 0.35));
        glow.setColorAt(1, kit::faded(m_color, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 9, 9);
        p.setBrush(m_color);
        p.drawEllipse(c, 4, 4);
    }

private:
    QColor m_color;
};

// ---- WrapRow ----

// Lays its widgets out in lines that wrap, at the start or centred.
class WrapRow : public QWidget
{
public:
    WrapRow(int hSpacing, int vSpacing, QWidget *parent) : QWidget(parent), m_h(hSpacing), m_v(vSpacing)
    {
        // Height for width has to be set on the policy too, or a parent layout would not ask
        // heightForWidth() and wrapped lines would get the height of a single one.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget *w)
    {
        w->setParent(this);
        m_items.append(w);
    }
    void setCentered(bool centered)
    {
        m_centered = centered;
        arrange(width(), true);
    }
    // The inset belongs to the row and not to the parent layout, so the gap goes away when the row
    // has no item to show.
    void setTopInset(int inset)
    {
        m_top = inset;
        updateGeometry();
    }
    void relayout()
    {
        updateGeometry();
        arrange(width(), true);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // The wish is for one line: the widths of the shown items with a gap between neighbours, and
    // the tallest item's height. Wrapping comes in through heightForWidth().
    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        for (QWidget *item : m_items)
            if (!item->isHidden()) {
                w += item->sizeHint().width() + (w ? m_h : 0);
                h = std::max(h, item->sizeHint().height());
            }
        return {w, h ? h + m_top : 0};
    }
    QSize minimumSizeHint() const override
    {
        int w = 0;
        for (QWidget *item : m_items)
            if (!item->isHidden())
                w = std::max(w, item->sizeHint().width());
        // The widest single item is the least width, since lines can break between items but not
        // inside one.
        return {w, 0};
    }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }
    bool event(QEvent *e) override
    {
        // The row has no QLayout, so it must place its items itself when a child's size hint or
        // visibility changes.
        if (e->type() == QEvent::LayoutRequest)
            arrange(width(), true);
        return QWidget::event(e);
    }

private:
    // One routine both measures and places, so the height promised to the parent layout matches
    // what is laid out. With apply false it moves nothing and returns the height needed at the
    // given width.
    int arrange(int width, bool apply) const
    {
        QList<QList<QWidget *>> lines;
        QList<int> widths;
        int x = 0;
        for (QWidget *item : m_items) {
            // isHidden() asks about the item itself, so items are counted even before the row is
            // on screen.
            if (item->isHidden())
                continue;
            const int w = item->sizeHint().width();
            // A line breaks before an item that would overflow, but not before the first item of a
            // line, so an item wider than the row still gets a line. With three items of 100, a
            // gap of 8 and a width of 220, the second ends at 208 and stays; the third would end
            // at 316 and wraps.
            if (lines.isEmpty() || (x > 0 && x + m_h + w > width)) {
                lines.append(QList<QWidget *>());
                widths.append(0);
                x = 0;
            }
            x += (x ? m_h : 0) + w;
            lines.last().append(item);
            widths.last() = x;
        }
        if (lines.isEmpty())
            return 0;
        int y = m_top;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            int lineHeight = 0;
            for (QWidget *item : lines[i])
                lineHeight = std::max(lineHeight, item->sizeHint().height());
            if (apply) {
                // Clamped to zero, so a line wider than the row starts at the left edge rather
                // than outside it.
                int left = m_centered ? std::max(0, (width - widths[i]) / 2) : 0;
                for (QWidget *item : lines[i]) {
                    const QSize s = item->sizeHint();
                    // Items of different heights share a centre line.
                    item->setGeometry(left, y + (lineHeight - s.height()) / 2, s.width(), s.height());
                    left += s.width() + m_h;
                }
            }
            y += lineHeight + m_v;
        }
        // Takes off the gap added after the last line. Two lines of 30 with a gap of 8 and an
        // inset of 18 give 18 + 38 + 38 - 8 = 86.
        return y - m_v;
    }

    QList<QWidget *> m_items;
    int m_h, m_v;
    int m_top = 0;
    bool m_centered = false;
};

// ---- DetailBox ----

// Holds the sentence under the headline at most 500 px wide, at the start or centred.
class DetailBox : public QWidget
{
public:
    DetailBox(TextBlock *text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        text->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setCentered(bool centered)
    {
        m_centered = centered;
        place();
    }
    void relayout()
    {
        updateGeometry();
        place();
    }
    bool hasHeightForWidth() const override { return true; }
    // Measured at the clamped text width, the same one place() uses, so the box is as high as the
    // text it holds.
    int heightForWidth(int width) const override { return m_text->heightForWidth(textWidth(width)); }
    QSize sizeHint() const override
    {
        const int w = std::min(kMax, m_text->sizeHint().width());
        return {w, m_text->heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

    static constexpr int kMax = 500;

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // Never below 1, so the text is not measured at a zero width before the first layout.
    int textWidth(int width) const { return std::max(1, std::min(width, kMax)); }
    void place()
    {
        const int w = textWidth(width());
        // In a box 800 px wide the text gets 500 and starts at 150 when centred; in one of 300 it
        // fills the box and starts at 0.
        const int x = m_centered ? (width() - w) / 2 : 0;
        m_text->setGeometry(x, 0, w, m_text->heightForWidth(w));
    }
    TextBlock *m_text;
    bool m_centered = false;
};

// ---- CheckChip ----

CheckChip::CheckChip(const QString &label, bool on, QWidget *parent)
    : QWidget(parent), m_label(label), m_on(on), m_fade(new kit::Tween(300, this, kit::easeInOut))
{
    setFont(AppTheme::body(12.5, 600));
    setAccessibleName(label);
    setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
    // A new chip has no change to show, so it begins with the fade at its end.
    m_fade->finish();
    connect(m_fade, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

CheckChip::~CheckChip() = default;

QColor CheckChip::target() const
{
    const ShieldColors &c = ShieldColors::of(this);
    return m_on ? c.success : c.warning;
}

// Starts a fade from the colour on screen now to the colour of the new state. Setting the same
// state again returns early and does not restart a running fade.
void CheckChip::setOn(bool on)
{
    if (on == m_on)
        return;
    const double t = m_fade->value();
    // Has to come before m_on changes, since target() reads it. If the last fade is halfway, the
    // mixed colour becomes the new start, so a quick flip does not jump. With no valid end colour
    // yet, the old state's colour is the start.
    m_from = m_to.isValid() ? kit::mix(m_from, m_to, t) : target();
    m_on = on;
    m_to = target();
    setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
    m_fade->start();
    update();
}

QSize CheckChip::sizeHint() const
{
    const QFontMetrics m(font());
    // The terms are left padding, icon, gap, label and right padding. paintEvent() uses the same
    // numbers: the label starts at 34, which is 12 + 16 + 6.
    return {12 + 16 + 6 + m.horizontalAdvance(m_label) + 14, 30};
}

void CheckChip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The stored fade colours belong to the old palette. Clearing the end colour makes
        // paintEvent() take target() from the new one.
        m_to = QColor();
        m_fade->finish();
        update();
    }
    QWidget::changeEvent(event);
}

void CheckChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The end colour is asked for afresh and not read from m_to; m_to just tells whether a fade is
    // valid.
    const QColor color = m_fade->running() && m_to.isValid() ? kit::mix(m_from, target(), m_fade->value()) : target();
    QPainterPath pill;
    // Half a pixel inwards puts the 1 px outline on pixel centres and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, kit::faded(color, 0.10));
    p.setPen(QPen(kit::faded(color, 0.28), 1));
    p.drawPath(pill);
    p.setPen(color);
    p.setFont(AppTheme::iconFont(16));
    p.drawText(QRectF(12, 0, 16, height()), Qt::AlignCenter,
               AppTheme::iconGlyph(m_on ? QStringLiteral("check_circle") : QStringLiteral("error")));
    p.setFont(font());
    p.drawText(QRectF(34, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// ---- PauseButton ----

PauseButton::PauseButton(QWidget *parent) : QAbstractButton(parent)
{
    setFont(AppTheme::body(14, 600));
    setText(QStringLiteral("Pause"));
    setAccessibleName(QStringLiteral("Pause"));
    setToolTip(QStringLiteral("Pause protection"));
    setFocusPolicy(Qt::StrongFocus);
    // Disabled until setOnPause() brings a callback.
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

// The callback also decides whether the button can be used: an empty one disables it and restores
// the arrow cursor. StatusHero passes an empty one whenever it hides the button.
void PauseButton::setOnPause(PauseAction onPause)
{
    m_onPause = std::move(onPause);
    setEnabled(bool(m_onPause));
    setCursor(m_onPause ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// The minutes are the value handed to the callback; no value means the pause has no set end.
QList<std::pair<QString, std::optional<int>>> PauseButton::entries()
{
    return {{QStringLiteral("For 15 minutes"), 15},
            {QStringLiteral("For 1 hour"), 60},
            {QStringLiteral("Until I resume it"), std::nullopt}};
}

// Builds a new menu per opening, so the icons take the ink of the current theme. Returns the open
// menu, or null when there is no callback.
QMenu *PauseButton::openMenu()
{
    if (!m_onPause)
        return nullptr;
    // A menu left from an earlier opening is dropped first, so there are not two at once.
    if (m_menu)
        m_menu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("pauseMenu"));
    const QColor ink = AppTheme::of(this).onSurface;
    const auto list = entries();
    for (const auto &[label, minutes] : list) {
        const QString icon = minutes ? QStringLiteral("timer") : QStringLiteral("pause_circle_outline");
        QAction *action = menu->addAction(glyphIcon(icon, ink), label);
        // The menu carries "until resumed" as -2; any negative choice goes on as none.
        const int carried = minutes.value_or(-2);
        // The callback is checked again because a status change can clear it while the menu is
        // open. Choosing an hour passes 60; the last entry carries -2 and passes no value.
        connect(action, &QAction::triggered, this, [this, carried] {
            if (m_onPause)
                m_onPause(carried < 0 ? std::nullopt : std::optional<int>(carried));
        });
    }
    m_menu = menu;
    // popup() returns at once, so the choice arrives later through the action's signal. The menu
    // opens 4 px below the button.
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    return menu;
}

QSize PauseButton::sizeHint() const
{
    const QFontMetrics m(font());
    // The terms are left padding, pause icon, gap, text, gap, arrow and right padding;
    // paintEvent() steps along the same numbers.
    return {12 + 18 + 6 + m.horizontalAdvance(text()) + 4 + 18 + 10, 40};
}

void PauseButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PauseButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PauseButton::changeEvent(QEvent *event)
{
    // Nothing is stored for drawing, so a repaint is enough: paintEvent() reads the enabled state
    // and the theme each time.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void PauseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const ThemeData theme = AppTheme::of(this);
    const QColor ink = theme.textButton;
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, 12, 12);
    // A press shows a stronger fill than the pointer resting on the button, and a disabled button
    // shows neither.
    if (isEnabled() && (m_hover || isDown()))
        p.fillPath(shape, kit::faded(ink, isDown() ? 0.14 : 0.08));
    if (hasFocus()) {
        p.setPen(QPen(kit::faded(ink, 0.7), 1.5));
        p.drawPath(shape);
    }
    qreal x = 12;
    p.setPen(ink);
    p.setFont(AppTheme::iconFont(18));
    p.drawText(QRectF(x, 0, 18, height()), Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("pause_rounded")));
    // The icon's 18 px and the gap of 6, which brings the text to 36.
    x += 24;
    const QFontMetricsF m(font());
    p.setFont(font());
    p.drawText(QRectF(x, 0, m.horizontalAdvance(text()) + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += m.horizontalAdvance(text()) + 4;
    p.setPen(ShieldColors::of(this).muted);
    p.setFont(AppTheme::iconFont(18));
    p.drawText(QRectF(x, 0, 18, height()), Qt::AlignCenter, AppTheme::iconGlyph(QStringLiteral("arrow_drop_down")));
}

// ---- StatusHero ----

StatusHero::StatusHero(QWidget *parent)
    : GlassPanel(nullptr, QMargins(20, 20, 20, 20), parent), m_fade(new kit::Tween(400, this, kit::easeInOut))
{
    setObjectName(QStringLiteral("statusHero"));
    setLift(false);
    m_content = new QWidget;
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(48);

    m_sceneBox = new QWidget(m_content);
    auto *sceneLayout = new QVBoxLayout(m_sceneBox);
    sceneLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_sceneBox, 0, Qt::AlignCenter);

    m_texts = new QWidget(m_content);
    auto *column = new QVBoxLayout(m_texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_stateLine = new QWidget(m_texts);
    auto *line = new QHBoxLayout(m_stateLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_dot = new StateDot(m_stateLine);
    m_stateLabel = new QLabel(m_stateLine);
    // Plain text, so the label does not read its content as markup.
    m_stateLabel->setTextFormat(Qt::PlainText);
    m_stateLabel->setObjectName(QStringLiteral("heroStateLabel"));
    QFont stateFont = AppTheme::body(12.5, 700);
    stateFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    m_stateLabel->setFont(stateFont);
    m_divider = new QWidget(m_stateLine);
    m_divider->setFixedSize(1, 14);
    m_divider->setAutoFillBackground(true);
    m_dbLabel = new QLabel(m_stateLine);
    m_dbLabel->setTextFormat(Qt::PlainText);
    m_dbLabel->setObjectName(QStringLiteral("heroDatabaseLabel"));
    m_dbLabel->setFont(AppTheme::body(12.5, 500));
    line->addWidget(m_dot);
    line->addSpacing(6);
    line->addWidget(m_stateLabel);
    line->addSpacing(12);
    line->addWidget(m_divider, 0, Qt::AlignVCenter);
    line->addSpacing(12);
    line->addWidget(m_dbLabel);
    column->addWidget(m_stateLine);
    column->addSpacing(14);

    m_headline = new TextBlock(QString(), m_texts);
    m_headline->setObjectName(QStringLiteral("heroHeadline"));
    m_headline->setFont(AppTheme::brand(38, 700, -1));
    m_headline->setLineHeight(1.1);
    m_headline->setAccessibleName(QString());
    column->addWidget(m_headline);
    column->addSpacing(10);

    m_detail = new TextBlock(QString(), m_texts);
    m_detail->setObjectName(QStringLiteral("heroDetail"));
    m_detail->setFont(AppTheme::body(14.5));
    m_detail->setLineHeight(1.45);
    m_detailBox = new DetailBox(m_detail, m_texts);
    column->addWidget(m_detailBox);

    m_chipRow = new WrapRow(8, 8, m_texts);
    // The gap above the chips is part of their row, so it goes away with them when there is no
    // status.
    m_chipRow->setTopInset(18);
    // The order is fixed: setInputs() reaches these chips by index, as 0, 1 and 2.
    for (const QString &label : {QStringLiteral("Real-time protection"), QStringLiteral("Ransomware shield"),
                                 QStringLiteral("Virus database")}) {
        auto *chip = new CheckChip(label, true);
        m_chipRow->add(chip);
        m_chips << chip;
    }
    column->addWidget(m_chipRow);
    column->addSpacing(24);

    m_actionRow = new WrapRow(12, 12, m_texts);
    m_primary = new GradientButton(QStringLiteral("Start protection"), QStringLiteral("power_settings_new"));
    m_primary->setObjectName(QStringLiteral("heroPrimary"));
    m_primary->setLarge(true);
    m_primary->setForeground(Qt::white);
    m_fix = new GradientButton(QStringLiteral("Fix issues"), QStringLiteral("auto_fix_high"));
    m_fix->setObjectName(QStringLiteral("heroFix"));
    m_fix->setLarge(true);
    m_fix->setForeground(Qt::white);
    m_fullScan = new cards::ActionButton(QStringLiteral("Full scan"), QStringLiteral("travel_explore"),
                                         cards::ActionButton::Style::Text);
    m_fullScan->setObjectName(QStringLiteral("heroFullScan"));
    m_pause = new PauseButton;
    m_pause->setObjectName(QStringLiteral("heroPause"));
    m_actionRow->add(m_primary);
    m_actionRow->add(m_fix);
    m_actionRow->add(m_fullScan);
    m_actionRow->add(m_pause);
    column->addWidget(m_actionRow);

    // With a stretch of 1 the texts take the width that the fixed scene box leaves.
    m_row->addWidget(m_texts, 1, Qt::AlignVCenter);
    setChild(m_content);

    // The new texts and the pictures of the old ones share one tween in opposite directions: at
    // 0.25 the new ones stand at 0.25 and the old ones at 0.75. Widgets without an opacity effect
    // are passed over.
    connect(m_fade, &kit::Tween::changed, this, [this] {
        const double t = m_fade->value();
        for (QWidget *w : {static_cast<QWidget *>(m_stateLine), static_cast<QWidget *>(m_headline)})
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()))
                effect->setOpacity(t);
        for (const QPointer<QWidget> &ghost : std::as_const(m_ghosts))
            if (ghost)
                if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(ghost->graphicsEffect()))
                    effect->setOpacity(1 - t);
    });
    connect(m_fade, &kit::Tween::finished, this, &StatusHero::endCrossFade);
    // A fade cut short by muted animations ends at once, so the new texts are never left hidden.
    connect(&FrameTicker::instance(), &FrameTicker::mutedChanged, this, [this](bool muted) {
        if (muted && !m_ghosts.isEmpty()) {
            m_fade->stop();
            endCrossFade();
        }
    });

    // Runs last, once the widgets these calls reach exist. The empty inputs give the texts and
    // buttons a defined state before the first real status arrives. That first call does not fade,
    // because no state has been shown yet.
    makeScene();
    arrange();
    setInputs(HeroInputs{});
}

StatusHero::~StatusHero() = default;

// Brings the scene into line with m_wide and m_inputs. It is called on each setInputs(), so it
// keeps the widgets when the size is unchanged and builds new ones when the form switches between
// 210 and 160.
void StatusHero::makeScene()
{
    const qreal size = m_wide ? 210 : 160;
    // A paused engine counts as inactive even when the state is Protected.
    const bool active = m_inputs.state == ProtectionState::Protected && !(m_inputs.status && m_inputs.status->paused());
    if (m_guard) {
        m_guard->configure(size, 0.44 * size, 0.72 * size, m_wide ? GuardSides::Around : GuardSides::Both);
        // The same size means the shield can stay, and its state is set by setInputs(). Replacing
        // it here would throw the widgets away on each status change.
        if (m_shield && m_shield->nominalSize() == size) {
            m_guard->setActive(active);
            return;
        }
        delete m_guard;
    }
    m_shield = new StateShield(m_inputs.state, size, false);
    m_shield->setObjectName(QStringLiteral("heroShield"));
    m_guard = new ShieldGuard(m_shield, size, 0.44 * size, 0.72 * size,
                              m_wide ? GuardSides::Around : GuardSides::Both, active, m_sceneBox);
    m_guard->setAccessibleName(protection::label(m_inputs.state));
    m_sceneBox->layout()->addWidget(m_guard);
    // The box is fixed to the guard's size, so the row gives the spare width to the texts and not
    // to the scene.
    m_sceneBox->setFixedSize(m_guard->sizeHint());
}

// Applies m_wide to the layout: side by side with the texts at the left, or stacked and centred.
// Set m_wide before calling it.
void StatusHero::arrange()
{
    m_row->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_row->setSpacing(m_wide ? 48 : 20);
    const Qt::Alignment textAlign = m_wide ? Qt::AlignLeft : Qt::AlignHCenter;
    // An empty alignment lets the texts fill their whole cell in the narrow form, which their own
    // centring needs.
    m_row->setAlignment(m_texts, m_wide ? Qt::AlignVCenter : Qt::Alignment());
    m_row->setAlignment(m_sceneBox, Qt::AlignCenter);
    auto *column = static_cast<QVBoxLayout *>(m_texts->layout());
    column->setAlignment(m_stateLine, textAlign);
    m_detailBox->setCentered(!m_wide);
    m_headline->setAlignment(textAlign | Qt::AlignTop);
    m_detail->setAlignment(textAlign | Qt::AlignTop);
    m_chipRow->setCentered(!m_wide);
    m_actionRow->setCentered(!m_wide);
    // The scene's size depends on m_wide, so a change of form needs it rebuilt.
    makeScene();
    m_arranged = true;
    updateGeometry();
}

void StatusHero::resizeEvent(QResizeEvent *event)
{
    // The threshold is compared with the room inside the panel, without its insets. arrange() runs
    // just when the form flips, not on each step of a resize.
    const int contentWidth = width() - insets().left() - insets().right();
    const bool wide = contentWidth >= kWideFrom;
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
    GlassPanel::resizeEvent(event);
}

void StatusHero::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    GlassPanel::changeEvent(event);
}

// Sets again the colours that were pushed into child widgets, which would otherwise keep the old
// theme. It reads m_inputs, so setInputs() calls it after storing them.
void StatusHero::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    const ThemeData theme = AppTheme::of(this);
    setTint(stateColor(this, m_inputs));
    m_dot->setColor(stateColor(this, m_inputs));
    setInk(m_stateLabel, stateColor(this, m_inputs));
    setInk(m_dbLabel, c.muted);
    QPalette pal = m_divider->palette();
    pal.setColor(QPalette::Window, c.hairline);
    m_divider->setPalette(pal);
    m_headline->setColor(theme.onSurface);
    m_detail->setColor(c.muted);
}

// Brings the panel to its final look at whatever point the fade stands. It can be called with no
// fade running, which crossFade() relies on.
void StatusHero::endCrossFade()
{
    for (const QPointer<QWidget> &ghost : std::as_const(m_ghosts))
        if (ghost)
            ghost->deleteLater();
    m_ghosts.clear();
    // Setting no effect deletes the one installed, which leaves the new texts fully opaque.
    m_stateLine->setGraphicsEffect(nullptr);
    m_headline->setGraphicsEffect(nullptr);
}

void StatusHero::crossFade()
{
    // Clears a fade still under way, so pictures from two changes do not pile up. This also
    // happens when the checks below decide against a new fade.
    endCrossFade();
    // The old state line and headline fade out over the new ones. While animations are muted the new texts
    // show at once: a fade that waits would keep the old state on show.
    if (reduceMotion() || !isVisible() || FrameTicker::instance().muted())
        return;
    for (QWidget *w : {m_stateLine, static_cast<QWidget *>(m_headline)}) {
        // A widget without a size or hidden has no picture worth fading.
        if (w->width() <= 0 || w->height() <= 0 || w->isHidden())
            continue;
        auto *ghost = new QLabel(w->parentWidget());
        // The picture is a copy of the widget with its children, so it keeps the old text after
        // the live widget changes. The label sits at the same place in the same parent but outside
        // the layout, so it moves nothing.
        ghost->setPixmap(w->grab());
        ghost->setGeometry(w->geometry());
        ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost->setAccessibleName(QString());
        auto *fadeOut = new QGraphicsOpacityEffect(ghost);
        fadeOut->setOpacity(1);
        ghost->setGraphicsEffect(fadeOut);
        ghost->show();
        m_ghosts << ghost;
        auto *fadeIn = new QGraphicsOpacityEffect(w);
        // The live widget starts invisible and comes in with the tween, which is started once the
        // pictures are in place.
        fadeIn->setOpacity(0);
        w->setGraphicsEffect(fadeIn);
    }
    m_fade->start();
}

namespace {
// No status document, and the reason is an error rather than a start under way: what protection is like is not
// known, so the hero does not say it is off.
bool statusUnknown(const HeroInputs &in)
{
    return !in.status && in.message && !in.message->startsWith(QLatin1String("Starting"));
}
} // namespace

// The unknown case comes first, since the state in the inputs says nothing reliable without a
// status. A pause hides the state's own label.
QString StatusHero::stateLabelOf(const HeroInputs &in)
{
    if (statusUnknown(in))
        return QStringLiteral("STATUS UNKNOWN");
    const QString label = in.status && in.status->paused() ? QStringLiteral("Paused") : protection::label(in.state);
    return label.toUpper();
}

// Tested from the special to the general: a start under way, a pause, an unknown status, then the
// headline of the state. Without a status and without a message it is the state that speaks.
QString StatusHero::headlineOf(const HeroInputs &in)
{
    if (!in.status && in.message && in.message->startsWith(QLatin1String("Starting")))
        return QStringLiteral("Starting protection");
    if (in.status && in.status->paused())
        return QStringLiteral("Protection is paused");
    if (statusUnknown(in)) {
        // The message can be read without a check here, since statusUnknown() is true just when
        // there is one.
        if (*in.message == engine_messages::notRunning || *in.message == engine_messages::tooSlow)
            return QStringLiteral("The Vantel engine cannot be reached");
        return QStringLiteral("Vantel can't read the protection status");
    }
    return protection::headline(in.state);
}

// Gives the sentence under the headline. With no status it is the engine message itself, or the
// hint to start the engine. A running fix goes before a pause, and both go before the state.
QString StatusHero::detail(const HeroInputs &in)
{
    if (!in.status)
        return in.message.value_or(QStringLiteral("Start the Vantel engine to turn protection on."));
    const EngineStatus &s = *in.status;
    const bool stale = protection::databaseStale(s);
    if (in.fixing)
        return stale ? QStringLiteral("Fixing: getting the newest virus database. This can take a minute.")
                     : QStringLiteral("Fixing: turning protection back on…");
    if (s.paused()) {
        const QString head =
            QStringLiteral("Real-time protection, the ransomware shield, USB scanning and web blocking are off. ");
        // No end time means the pause lasts until the user ends it, so no return is promised.
        if (!s.pausedUntil())
            return head + QStringLiteral("They stay off until you resume them.");
        return head + QStringLiteral("They come back on automatically at %1.").arg(clock(*s.pausedUntil()));
    }
    switch (in.state) {
    case ProtectionState::Protected:
        return QStringLiteral(
            "Real-time protection and the ransomware shield are on, and the virus database is current.");
    case ProtectionState::Threat: {
        // Several causes can hold at once, and just the first is explained: a remote session, then
        // shield alerts, then open threats.
        if (s.remoteSession()) {
            QString name;
            for (const RemoteTool &tool : s.remoteTools())
                if (tool.inSession()) {
                    name = tool.name();
                    break;
                }
            return QStringLiteral("%1 is letting someone control this Mac right now. If a caller asked you to "
                                  "install it, it is a scam: end the session.")
                .arg(name);
        }
        if (!s.shieldAlerts().isEmpty())
            return QStringLiteral(
                "Vantel's ransomware shield noticed something. See what happened and what to do below.");
        // A count below one with the Threat state gets a sentence without a number.
        if (s.threatsOpen() < 1)
            return QStringLiteral("The last scan found threats that are not in quarantine yet.");
        if (s.threatsOpen() == 1)
            return QStringLiteral(
                "Vantel found 1 threat that needs your decision. Open Threats to see each one and fix them.");
        return QStringLiteral(
                   "Vantel found %1 threats that need your decision. Open Threats to see each one and fix them.")
            .arg(s.threatsOpen());
    }
    case ProtectionState::Off:
        return QStringLiteral("Real-time protection and the ransomware shield are both switched off.");
    case ProtectionState::Attention:
    case ProtectionState::Checking: {
        // One sentence per problem, joined by spaces. With real-time protection off and an old
        // database it reads "Real-time protection is off. The virus database is out of date." If
        // none applies the text is empty.
        QStringList parts;
        if (!s.realtimeRunning())
            parts << QStringLiteral("Real-time protection is off.");
        if (!s.shieldRunning())
            parts << QStringLiteral("The ransomware shield is off.");
        if (stale)
            parts << QStringLiteral("The virus database is out of date.");
        return parts.join(QLatin1Char(' '));
    }
    }
    return {};
}

// Picks the one main button by the first case that fits, so the order is the ranking: reaching the
// engine, ending a remote session, restoring files, ending a pause, scanning.
PrimaryChoice StatusHero::primaryOf(const HeroInputs &in)
{
    using Kind = PrimaryChoice::Kind;
    // Uses the same start action as the next case but offers it as a retry, because the status
    // could not be read and protection may well be on.
    if (statusUnknown(in))
        return {Kind::Start, QStringLiteral("Try again"), QStringLiteral("refresh"), false, in.start};
    if (!in.status)
        return {Kind::Start, QStringLiteral("Start protection"), QStringLiteral("power_settings_new"), false, in.start};
    if (in.status->remoteSession())
        return {Kind::EndRemote, QStringLiteral("End remote session"), QStringLiteral("phonelink_erase_rounded"), true,
                in.endRemote};
    // Needs both the Threat state and a restore action; without the action the choice falls
    // through to resuming or scanning.
    if (in.state == ProtectionState::Threat && in.restore)
        return {Kind::Restore, QStringLiteral("Restore my files"), QStringLiteral("restore_rounded"), true, in.restore};
    if (in.status->paused())
        return {Kind::Resume, QStringLiteral("Resume protection"), QStringLiteral("play_arrow_rounded"), false,
                in.resume};
    // The label stays while the engine is busy, but the action passed on is empty, so a second
    // scan is not started from here.
    return {Kind::SmartScan, QStringLiteral("Run Smart Scan"), QStringLiteral("radar"), false,
            in.busy ? HeroAction() : in.quickScan};
}

// Takes a full new set of inputs and brings the child widgets into line with it. Nothing is merged
// with the earlier set, so the caller must fill in all fields, callbacks included.
void StatusHero::setInputs(const HeroInputs &inputs)
{
    // False on the first call, when there is nothing to fade from. A new message counts as well as
    // a new state, since without a status the message decides the label and headline.
    const bool stateChanged = m_shownState && (*m_shownState != inputs.state || m_shownMessage != inputs.message);
    if (stateChanged)
        crossFade();
    // Stored before makeScene() and restyle() run, because both read m_inputs and not the
    // argument.
    m_inputs = inputs;
    m_shownState = inputs.state;
    m_shownMessage = inputs.message;
    const std::optional<EngineStatus> &status = inputs.status;

    // Shield scene.
    if (m_shield)
        m_shield->setState(inputs.state);
    makeScene();
    if (m_guard)
        m_guard->setAccessibleName(protection::label(inputs.state));

    // State line.
    m_stateLabel->setText(stateLabelOf(inputs));
    // The divider and the database label show together, so no lone line is left when the time of
    // the last update is not known.
    const bool hasUpdate = status && status->lastUpdate();
    m_divider->setVisible(hasUpdate);
    m_dbLabel->setVisible(hasUpdate);
    if (hasUpdate)
        m_dbLabel->setText(QStringLiteral("Database updated ") + dashboard::shortTime(*status->lastUpdate()));

    m_headline->setText(headlineOf(inputs));
    m_detail->setText(detail(inputs));

    // Chips.
    m_chipRow->setVisible(status.has_value());
    // Without a status the chips are hidden and keep their last values, so they do not claim that
    // something is off.
    if (status) {
        m_chips[0]->setOn(status->realtimeRunning());
        m_chips[1]->setOn(status->shieldRunning());
        m_chips[2]->setOn(!protection::databaseStale(*status));
    }

    // Actions.
    const PrimaryChoice primary = primaryOf(inputs);
    m_primaryKind = primary.kind;
    m_primary->setLabel(primary.label);
    m_primary->setIconName(primary.icon);
    m_primary->setColors(primary.red ? kRed : QList<QColor>{});
    m_primary->setOnPressed(primary.action);
    m_primary->setAccessibleName(primary.label);

    // The button exists for the caller's fix action alone; the state just picks its colour, red
    // for Threat and amber otherwise.
    const bool showFix = bool(inputs.fix);
    m_fix->setVisible(showFix);
    if (showFix) {
        m_fix->setLabel(inputs.fixing ? QStringLiteral("Fixing…") : QStringLiteral("Fix issues"));
        m_fix->setAccessibleName(m_fix->label());
        m_fix->setBusy(inputs.fixing);
        m_fix->setColors(inputs.state == ProtectionState::Threat ? kRed : kAmber);
        m_fix->setOnPressed(inputs.fix);
    } else {
        // The busy mark and the callback are cleared on hiding, so the button does not come back
        // with either left over.
        m_fix->setBusy(false);
        m_fix->setOnPressed({});
    }
    // Full scan gives way to Fix issues, so the two are not shown together.
    const bool showFull = !showFix && status && inputs.fullScan;
    m_fullScan->setVisible(showFull);
    m_fullScan->setOnPressed(inputs.busy ? HeroAction() : inputs.fullScan);
    m_fullScan->setEnabled(!inputs.busy);

    // Pausing needs a status, an engine not already paused and an action from the caller. While
    // paused, the main button can offer Resume instead.
    const bool showPause = status && !status->paused() && inputs.pause;
    m_pause->setVisible(showPause);
    m_pause->setOnPause(showPause ? inputs.pause : PauseAction());

    // Comes last, when texts and visibility are final: the rows and the text box place their
    // children by hand and would otherwise keep the geometry of the earlier content.
    restyle();
    m_detailBox->relayout();
    m_chipRow->relayout();
    m_actionRow->relayout();
    m_texts->updateGeometry();
    updateGeometry();
}

} // namespace vantel
