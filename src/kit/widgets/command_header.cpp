/*
 * Paints the window's title bar and turns pointer input on it into window calls. CommandHeader
 * lays out a drag region, pill buttons and caption buttons, places the brand lockup and the busy
 * bar by hand, and watches the drag region through an event filter. Clicks and drags go out
 * through callWindow(). The maximise icon changes only when the window's state is read or its
 * listener reports an event, and the theme icon follows the theme controller in the same way. The
 * small controls each own tweens whose changes trigger repaints, and the paint code derives
 * opacity, colour and rotation from the tween values.
 */
#include "kit/widgets/command_header.h"

#include "core/crash_log.h"
#include "core/engine/engine_status.h"
#include "core/engine/status_controller.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/brand_marks.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/paint/easing.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace vantel {

namespace {

// Shared by the painted outline and by the inset of the busy bar in resizeEvent(), so the two stay
// matched when it changes.
constexpr qreal kBarRadius = 18;

QColor onSurface(const QWidget *w)
{
    return AppTheme::of(w).onSurface;
}

// A vertical hairline between groups of the bar.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(1, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ShieldColors::of(this).hairline);
    }
};

// Only the centre of the box is used: the glyph is neither scaled nor clipped to it. Opacity
// multiplies what the painter already has, and turns counts whole rotations, so 0.6 means 216
// degrees.
void drawGlyph(QPainter &p, const QRectF &box, const QString &glyph, qreal size, const QColor &color, qreal opacity = 1,
               qreal turns = 0)
{
    if (glyph.isEmpty() || opacity <= 0)
        return;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    // The origin moves to the centre first, so the rotation below spins the glyph in place instead
    // of swinging it around the widget's corner.
    p.translate(box.center());
    if (turns != 0)
        p.rotate(turns * 360.0);
    p.setFont(AppTheme::iconFont(size));
    p.setPen(color);
    // Twice the glyph size on each side, for example 34 x 34 for size 17, so a glyph a little
    // larger than its nominal size still centres properly.
    const QRectF square(-size, -size, 2 * size, 2 * size);
    p.drawText(square, Qt::AlignCenter, glyph);
    p.restore();
}

} // namespace

namespace titlebar {

// ---- PillButton --------------------------------------------------------------------------------------------------

PillButton::PillButton(const QString &iconName, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_glyph(AppTheme::iconGlyph(iconName)), m_hover(new kit::Tween(180, this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // At rest the tween has to stand at its end: hover() then gives 1 - 1 = 0 for a button that is
    // not hovered. From a value of 0 the button would first appear fully lit.
    m_hover->finish();
    connect(m_hover, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF fm(AppTheme::body(13, 600));
    // Left padding 14, icon 17, gap 7, the text, right padding 16. A text 30.2 wide gives 84.2,
    // rounded up to 85 so that the last letter is not cut. paintEvent() repeats these offsets and
    // the same font, so change both together.
    return {int(std::ceil(14 + 17 + 7 + fm.horizontalAdvance(text()) + 16)), 34};
}

// The tween runs forward in both directions of the hover, so its value is read as it is on the way
// in and mirrored on the way out.
double PillButton::hover() const
{
    return m_hovered ? m_hover->value() : 1.0 - m_hover->value();
}

void PillButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // Flag and progress flip together so that a reversal carries on from about where the fade
    // stood. Leaving at progress 0.3 continues from 0.7, and with a linear curve hover() reads 0.3
    // before and 1 - 0.7 = 0.3 after. Restarting from 0 would make the colour jump.
    m_hover->setProgress(1.0 - m_hover->progress());
    m_hover->resume(kit::Tween::Repeat::Once);
    QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover->setProgress(1.0 - m_hover->progress());
    m_hover->resume(kit::Tween::Repeat::Once);
    QAbstractButton::leaveEvent(event);
}

void PillButton::focusInEvent(QFocusEvent *event)
{
    // The focus ring is for keyboard users; a focus the window hands out on its own shows none.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PillButton::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const QColor ink = onSurface(this);
    const double h = hover();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget's bounds.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient wash(r.topLeft(), r.topRight());
    wash.setColorAt(0, kit::faded(c.brand, 0.18 + 0.14 * h));
    wash.setColorAt(1, kit::faded(c.accent, 0.08 + 0.10 * h));
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(c.brand, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), r.height() / 2, r.height() / 2);
    }
    // The icon spans x = 14 to 31 and the text starts 7 further on, at 38, as sizeHint() reckons.
    const QRectF iconBox(14, (height() - 17) / 2.0, 17, 17);
    drawGlyph(p, iconBox, m_glyph, 17, kit::faded(ink, 0.85));
    p.setFont(AppTheme::body(13, 600));
    p.setPen(ink);
    p.drawText(QRectF(iconBox.right() + 7, 0, width() - iconBox.right() - 7, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

// ---- CaptionButton -----------------------------------------------------------------------------------------------

CaptionButton::CaptionButton(const QString &iconName, const QString &tip, int iconSize, bool close, bool animatedIcon,
                             QWidget *parent)
    : QAbstractButton(parent), m_iconSize(iconSize), m_close(close), m_animatedIcon(animatedIcon),
      m_hover(new kit::Tween(140, this)), m_swap(new kit::Tween(350, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(40, 34);
    // Both tweens rest at their end: the hover reads 0, and the icon is not taken to be in the
    // middle of a swap.
    m_hover->finish();
    m_swap->finish();
    m_tip.setSingleShot(true);
    m_tip.setInterval(kTipDelayMs);
    connect(&m_tip, &QTimer::timeout, this, [this] {
        // The pointer is checked again when the timer fires. The tip text is read only now, so a
        // setIcon() during the wait shows the new wording.
        if (underMouse())
            QToolTip::showText(mapToGlobal(QPoint(0, height() + 6)), toolTip(), this);
    });
    connect(m_hover, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    connect(m_swap, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    // Runs after m_iconName is still empty, so the first icon passes the same-name check. There is
    // no earlier glyph either, so nothing animates.
    setIcon(iconName, tip);
    m_oldGlyph.clear();
    m_swap->finish();
}

// Changes tip, icon and optionally size in one call. A size of zero or less keeps the current one.
void CaptionButton::setIcon(const QString &iconName, const QString &tip, int iconSize)
{
    setToolTip(tip);
    setAccessibleName(tip);
    if (iconSize > 0)
        m_iconSize = iconSize;
    // A repeated icon name ends here, after the tip has been taken, so that a redundant call does
    // not restart the swap animation.
    if (iconName == m_iconName)
        return;
    m_oldGlyph = m_glyph;
    m_iconName = iconName;
    m_glyph = AppTheme::iconGlyph(iconName);
    // The swap starts only on buttons built with animatedIcon; on the others the new glyph
    // replaces the old one at the next paint.
    if (m_animatedIcon && !m_oldGlyph.isEmpty())
        m_swap->start();
    update();
}

double CaptionButton::hover() const
{
    return m_hovered ? m_hover->value() : 1.0 - m_hover->value();
}

void CaptionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover->setProgress(1.0 - m_hover->progress());
    m_hover->resume(kit::Tween::Repeat::Once);
    m_tip.start();
    QAbstractButton::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover->setProgress(1.0 - m_hover->progress());
    m_hover->resume(kit::Tween::Repeat::Once);
    // Stopping the timer cancels a tip that is still waiting, and hideText() removes one that is
    // already open.
    m_tip.stop();
    QToolTip::hideText();
    QAbstractButton::leaveEvent(event);
}

bool CaptionButton::event(QEvent *event)
{
    // The tip shows on our own 600 ms timer rather than the style's delay.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QAbstractButton::event(event);
}

void CaptionButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const QColor ink = kit::faded(onSurface(this), 0.78);
    const double h = hover();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = m_close ? QColor::fromRgba(0xFFE5484D) : kit::faded(onSurface(this), 0.08);
    p.setBrush(kit::faded(fill, h));
    // The hairline fades out as the hover fill fades in, so a fully hovered button has no outline.
    // A keyboard focus ring takes the place of the hairline whatever the hover.
    p.setPen(hasFocus() && m_keyboardFocus ? QPen(c.brand, 1.5) : QPen(kit::faded(c.hairline, 1.0 - h), 1));
    p.drawRoundedRect(r, 10, 10);
    // Only the close button changes its icon colour, towards white, to stay readable on the red
    // fill.
    const QColor iconColor = m_close ? kit::mix(ink, QColor(Qt::white), h) : ink;
    // Once the swap is over s is 1, which leaves the current glyph alone at full opacity.
    const double s = m_swap->running() ? m_swap->value() : 1.0;
    // The old glyph turns from 1.0 down to 0.6 of a rotation while the new one turns from 0.6 up
    // to 1.0. At s = 0.5 both are half opaque and stand at 0.8, or 288 degrees, so they cross at
    // the same angle.
    if (s < 1.0 && !m_oldGlyph.isEmpty())
        drawGlyph(p, r, m_oldGlyph, m_iconSize, iconColor, 1.0 - s, 1.0 - 0.4 * s);
    // A full turn looks the same as none, so the step from nearly 1.0 to 0.0 at the end shows no
    // jump.
    drawGlyph(p, r, m_glyph, m_iconSize, iconColor, s, s < 1.0 ? 0.6 + 0.4 * s : 0.0);
}

// ---- TitleBlock --------------------------------------------------------------------------------------------------

TitleBlock::TitleBlock(QWidget *parent) : QWidget(parent), m_change(new kit::Tween(300, this))
{
    setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_change->finish();
    connect(m_change, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

// Only a changed title cross-fades. A new subtitle under the same title is replaced in place, and
// the very first title appears at once because there is nothing to fade from.
void TitleBlock::setTexts(const QString &title, const QString &subtitle)
{
    if (title == m_title && subtitle == m_subtitle)
        return;
    const bool newTitle = title != m_title;
    if (newTitle && !m_title.isEmpty()) {
        // The outgoing texts must be saved before the members below are overwritten. If a change
        // is still running, its incoming title becomes the outgoing one and the fade starts again.
        m_oldTitle = m_title;
        m_oldSubtitle = m_subtitle;
        m_change->start();
    }
    m_title = title;
    m_subtitle = subtitle;
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // The size hint depends on the title's width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

bool TitleBlock::changing() const
{
    return m_change->running();
}

QSize TitleBlock::sizeHint() const
{
    const QFontMetrics fm(AppTheme::brand(16, 600, -0.2));
    // The subtitle's width is not counted; a subtitle that is too long is elided when painted.
    // Titles narrower than 160 still ask for 160.
    return {std::max(160, fm.horizontalAdvance(m_title)), 40};
}

QSize TitleBlock::minimumSizeHint() const
{
    // Far below the size hint, so a narrow window shortens the title with an ellipsis before the
    // buttons have to give way.
    return {60, 40};
}

void TitleBlock::paintTexts(QPainter &p, const QString &title, const QString &subtitle, double opacity, double shift)
{
    if (opacity <= 0)
        return;
    const QFont titleFont = AppTheme::brand(16, 600, -0.2);
    const QFont subFont = AppTheme::body(12);
    const QFontMetricsF tm(titleFont), sm(subFont);
    const qreal gap = 2;
    const qreal blockHeight = tm.height() + (subtitle.isEmpty() ? 0 : gap + sm.height());
    // The shift is measured in quarters of the block's height: for a block 36 high, a shift of 1
    // lowers the text by 9. Without a subtitle the block is the title line alone, which is
    // therefore centred by itself.
    const qreal top = (height() - blockHeight) / 2 + shift * blockHeight * 0.25;
    p.save();
    p.setOpacity(opacity);
    p.setFont(titleFont);
    p.setPen(onSurface(this));
    p.drawText(QRectF(0, top, width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title, Qt::ElideRight, width()));
    if (!subtitle.isEmpty()) {
        p.setFont(subFont);
        p.setPen(ShieldColors::of(this).muted);
        p.drawText(QRectF(0, top + tm.height() + gap, width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(subtitle, Qt::ElideRight, width()));
    }
    p.restore();
}

void TitleBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (m_change->running()) {
        const double t = m_change->value();
        // The old texts sink from their place while they fade out, and the new ones rise into
        // place from below as they fade in.
        paintTexts(p, m_oldTitle, m_oldSubtitle, 1.0 - t, t);
        paintTexts(p, m_title, m_subtitle, t, 1.0 - t);
    } else {
        paintTexts(p, m_title, m_subtitle, 1.0, 0.0);
    }
}

// ---- BusyBar -----------------------------------------------------------------------------------------------------

namespace {
constexpr qint64 kIndeterminateMs = 1800;

// Maps the cycle position t to the eased progress of one part of the cycle. The clamp holds the
// result at the curve's start before the part begins and at its end once it is over.
double interval(double t, double begin, double end, const paint::CubicBezier &curve)
{
    return curve.value(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
}
} // namespace

BusyBar::BusyBar(QWidget *parent) : QWidget(parent), m_fade(new kit::Tween(300, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(2);
    m_fade->finish();
    // Each step of the fade also checks the ticker, so it can stop once a fade-out has reached
    // zero.
    connect(m_fade, &kit::Tween::changed, this, [this] {
        sync();
        update();
    });
    connect(m_fade, &kit::Tween::finished, this, [this] { sync(); });
}

BusyBar::~BusyBar()
{
    // The ticker's callback captures this, so it must not outlive the bar.
    if (m_ticker)
        FrameTicker::instance().remove(m_ticker);
}

void BusyBar::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setAccessibleName(busy ? QStringLiteral("Busy") : QString());
    // The flag has already changed, so mirroring the progress keeps opacity() continuous. From
    // rest, switching off turns progress 1 into 0 and the opacity starts at 1 - 0 = 1, which also
    // makes sync() keep the ticker through the fade-out.
    m_fade->setProgress(1.0 - m_fade->progress());
    m_fade->resume(kit::Tween::Repeat::Once);
    sync();
    update();
}

double BusyBar::opacity() const
{
    // The fade's progress runs towards the new state: visible while busy, gone otherwise.
    return m_busy ? m_fade->value() : 1.0 - m_fade->value();
}

// Holds a frame callback exactly while the bar is busy or still visible, so an idle bar causes no
// repaints. An m_ticker of 0 means none is registered. Repeated calls change nothing, which lets
// setBusy() and both tween signals call it freely.
void BusyBar::sync()
{
    const bool needed = m_busy || opacity() > 0;
    if (needed && !m_ticker) {
        m_ticker = FrameTicker::instance().add([this](qint64 elapsed) {
            m_elapsed = elapsed;
            update();
        });
    } else if (!needed && m_ticker) {
        FrameTicker::instance().remove(m_ticker);
        m_ticker = 0;
    }
}

void BusyBar::paintEvent(QPaintEvent *)
{
    const double alpha = opacity();
    if (alpha <= 0)
        return;
    QPainter p(this);
    p.setOpacity(alpha);
    const QColor accent = ShieldColors::of(this).accent;
    // Position within the 1800 ms cycle, from 0 up to but not including 1. 2250 ms elapsed leaves
    // 450, so t = 0.25.
    const double t = double(m_elapsed % kIndeterminateMs) / kIndeterminateMs;
    const double w = width();
    // The two sweeping segments of an indeterminate bar.
    const double head1 = interval(t, 0.0, 750.0 / 1800, paint::CubicBezier(0.2, 0.0, 0.8, 1.0));
    // Each segment spans from its tail to its head, and the tail starts later. At 450 ms the first
    // head is 450 / 750 = 0.6 through its run and the tail (450 - 333) / 750 = 0.156, both before
    // easing. When head and tail are both at 0 or both at 1 the segment has no width, so the cycle
    // wraps without a visible jump.
    const double tail1 = interval(t, 333.0 / 1800, 1083.0 / 1800, paint::CubicBezier(0.4, 0.0, 1.0, 1.0));
    const double head2 = interval(t, 1000.0 / 1800, 1567.0 / 1800, paint::CubicBezier(0.0, 0.0, 0.65, 1.0));
    const double tail2 = interval(t, 1267.0 / 1800, 1.0, paint::CubicBezier(0.10, 0.0, 0.45, 1.0));
    p.fillRect(QRectF(tail1 * w, 0, (head1 - tail1) * w, height()), accent);
    p.fillRect(QRectF(tail2 * w, 0, (head2 - tail2) * w, height()), accent);
}

} // namespace titlebar

// ---- CommandHeader -----------------------------------------------------------------------------------------------

QString CommandHeader::themeIcon(int modeIndex)
{
    switch (modeIndex) {
    case 0: return QStringLiteral("brightness_auto");
    case 1: return QStringLiteral("light_mode");
    default: return QStringLiteral("dark_mode");
    }
}

QString CommandHeader::themeTip(int modeIndex)
{
    switch (modeIndex) {
    case 0: return QStringLiteral("Theme: follow macOS");
    case 1: return QStringLiteral("Theme: light");
    default: return QStringLiteral("Theme: dark");
    }
}

CommandHeader::CommandHeader(host::WindowManager *windows, ThemeController *theme, QWidget *parent)
    : QWidget(parent), m_windows(windows), m_theme(theme)
{
    // The widget is taller than the visible bar by the shadow margin above and below; barRect()
    // takes that margin off again.
    setFixedHeight(kBarHeight + 2 * kShadowMargin);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Title bar"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin + 14, kShadowMargin);
    row->setSpacing(8);

    // The drag region: brand area, divider and title block.
    m_drag = new QWidget(this);
    m_drag->setObjectName(QStringLiteral("dragRegion"));
    // The widgets inside the region do not handle the mouse, so Qt passes their events up to
    // m_drag, where this filter sees them.
    m_drag->installEventFilter(this);
    auto *drag = new QHBoxLayout(m_drag);
    drag->setContentsMargins(0, 0, 0, 0);
    drag->setSpacing(0);
    m_brandArea = new QWidget(m_drag);
    m_brandArea->setFixedWidth(m_brandWidth);
    // Watched for moves and resizes, because the lockup is outside the layout and has to follow
    // this placeholder.
    m_brandArea->installEventFilter(this);
    drag->addWidget(m_brandArea);
    // The lockup's glow reaches beyond the bar's height, so the lockup is placed over the brand area by hand, as a
    // child of the whole header, and lets the pointer through to the drag region.
    m_brand = new BrandLockup(ShieldColors::of(this).forState(m_state), 1.18, this);
    m_brand->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_brand, &BrandLockup::sizeHintChanged, this, &CommandHeader::placeBrand);
    drag->addWidget(new Divider(m_drag), 0, Qt::AlignVCenter);
    drag->addSpacing(20);
    m_titleBlock = new titlebar::TitleBlock(m_drag);
    drag->addWidget(m_titleBlock, 1);
    drag->addSpacing(12);
    row->addWidget(m_drag, 1);

    m_helpButton = new titlebar::PillButton(QStringLiteral("help_outline"), QStringLiteral("Help"), this);
    m_aboutButton = new titlebar::PillButton(QStringLiteral("info_outline"), QStringLiteral("About"), this);
    connect(m_helpButton, &QAbstractButton::clicked, this, [this] {
        if (m_help)
            m_help();
    });
    // The version is read at the moment of the click, so the dialog gets the latest one, or none
    // if no status document has arrived.
    connect(m_aboutButton, &QAbstractButton::clicked, this, [this] {
        if (m_about)
            m_about(m_version);
    });
    row->addWidget(m_helpButton, 0, Qt::AlignVCenter);
    row->addWidget(m_aboutButton, 0, Qt::AlignVCenter);

    // Without a theme controller the button shows the dark icon and clicking it does nothing.
    const int mode = m_theme ? int(m_theme->mode()) : int(ThemeMode::Dark);
    m_themeButton = new titlebar::CaptionButton(themeIcon(mode), themeTip(mode), 17, false, true, this);
    // The click only asks for the next mode. The icon is updated by followTheme() when the
    // controller reports the change.
    connect(m_themeButton, &QAbstractButton::clicked, this, [this] {
        if (m_theme)
            runInBackground(m_theme->cycle());
    });
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, &CommandHeader::followTheme);
    row->addSpacing(4);
    row->addWidget(m_themeButton, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    row->addSpacing(4);

    m_minimiseButton = new titlebar::CaptionButton(QStringLiteral("remove"), QStringLiteral("Minimise"), 17, false,
                                                   false, this);
    m_maximiseButton = new titlebar::CaptionButton(QStringLiteral("crop_square"), QStringLiteral("Maximise"), 16,
                                                   false, false, this);
    m_closeButton = new titlebar::CaptionButton(QStringLiteral("close"), QStringLiteral("Close"), 17, true, false, this);
    connect(m_minimiseButton, &QAbstractButton::clicked, this,
            [this] { callWindow([](host::WindowManager &w) { w.minimize(); }); });
    connect(m_maximiseButton, &QAbstractButton::clicked, this, &CommandHeader::toggleMaximize);
    connect(m_closeButton, &QAbstractButton::clicked, this,
            [this] { callWindow([](host::WindowManager &w) { w.close(); }); });
    for (QWidget *b : {m_minimiseButton, m_maximiseButton, m_closeButton})
        row->addWidget(b, 0, Qt::AlignVCenter);

    // Kept out of the layout; resizeEvent() places it on the bar's lower edge.
    m_busyBar = new titlebar::BusyBar(this);

    if (m_windows) {
        // The guarded pointer turns a notification into a no-op once the header is gone.
        QPointer<CommandHeader> self(this);
        m_listener = m_windows->addListener([self](host::WindowManager::Event e) {
            if (self)
                self->windowEvent(e);
        });
        try {
            // The listener reports only later changes, so the present state has to be asked for
            // once.
            setMaximised(m_windows->isMaximized());
        } catch (const std::exception &) {
            // Not knowing leaves the flag as it is.
        }
    }
}

CommandHeader::~CommandHeader()
{
    if (m_windows && m_listener)
        m_windows->removeListener(m_listener);
}

void CommandHeader::setBrandWidth(int width)
{
    // Stored before the area is resized, because that resize can reach placeBrand() through the
    // event filter, and placeBrand() limits the lockup to this width.
    m_brandWidth = width;
    m_brandArea->setFixedWidth(width);
}

void CommandHeader::setTitle(const QString &title, const QString &subtitle)
{
    m_titleBlock->setTexts(title, subtitle);
}

QString CommandHeader::title() const
{
    return m_titleBlock->title();
}

QString CommandHeader::subtitle() const
{
    return m_titleBlock->subtitle();
}

void CommandHeader::setState(ProtectionState state)
{
    // Kept so that changeEvent() can look up the colour for the same state again after a theme
    // change.
    m_state = state;
    m_brand->setColor(ShieldColors::of(this).forState(state));
}

void CommandHeader::setEngineVersion(const std::optional<QString> &version)
{
    m_version = version;
}

void CommandHeader::showStatus(const StatusController &status)
{
    setState(status.state());
    const std::optional<EngineStatus> &document = status.status();
    // Without a status document the version is cleared, so an old one does not linger.
    setEngineVersion(document ? std::optional<QString>(document->version()) : std::nullopt);
}

void CommandHeader::setBusy(bool busy)
{
    m_busyBar->setBusy(busy);
}

bool CommandHeader::busy() const
{
    return m_busyBar->busy();
}

void CommandHeader::followTheme()
{
    if (!m_theme)
        return;
    const int mode = int(m_theme->mode());
    m_themeButton->setIcon(themeIcon(mode), themeTip(mode));
}

// The common path for window calls made by the buttons and the drag region. Without a window
// manager it does nothing, and a std::exception from the call is recorded instead of escaping into
// Qt's event handling.
void CommandHeader::callWindow(const std::function<void(host::WindowManager &)> &call)
{
    if (!m_windows)
        return;
    // A refused window call is not this bar's to handle: it goes to the error log like any other stray error.
    try {
        call(*m_windows);
    } catch (const std::exception &error) {
        CrashLog::record(QStringLiteral("background"), error, CrashLog::currentStack());
    }
}

void CommandHeader::toggleMaximize()
{
    // The query and the action share one guarded call: if isMaximized() throws, neither action is
    // tried. The button's icon is left alone here and changes when the window's event arrives.
    callWindow([](host::WindowManager &w) {
        if (w.isMaximized())
            w.unmaximize();
        else
            w.maximize();
    });
}

void CommandHeader::windowEvent(host::WindowManager::Event event)
{
    if (event == host::WindowManager::Event::Maximize)
        setMaximised(true);
    else if (event == host::WindowManager::Event::Unmaximize)
        setMaximised(false);
}

// Only updates the flag and the button; it never asks the window to change, so it can be called
// from window events without a loop.
void CommandHeader::setMaximised(bool maximised)
{
    m_maximised = maximised;
    if (maximised)
        m_maximiseButton->setIcon(QStringLiteral("filter_none"), QStringLiteral("Restore"), 14);
    else
        m_maximiseButton->setIcon(QStringLiteral("crop_square"), QStringLiteral("Maximise"), 16);
    update();
}

void CommandHeader::placeBrand()
{
    const QSize hint = m_brand->sizeHint();
    const QPoint area = m_brandArea->mapTo(this, QPoint(0, 0));
    // A lockup wider than the brand area is cut to it, and a negative brand width counts as 0.
    // With a hint of 200 and a brand width of 180 the lockup gets 180.
    const int width = std::min(hint.width(), std::max(0, m_brandWidth));
    m_brand->setGeometry(area.x(), int(std::round(barRect().center().y() - hint.height() / 2.0)), width,
                         hint.height());
}

bool CommandHeader::eventFilter(QObject *watched, QEvent *event)
{
    // The area's position comes from the nested layouts, so the lockup is placed again whenever
    // they move or resize it.
    if (watched == m_brandArea && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBrand();
    if (watched != m_drag)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressAt = e->globalPosition().toPoint();
        }
        // Presses, moves and releases are only observed and continue to their normal handling.
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The drag waits for the platform's start distance, so a slightly shaky click does not
        // move the window. The distance is the sum of both axes: with a threshold of 10, a move of
        // 6 across and 4 down is enough.
        if (m_pressed && (e->buttons() & Qt::LeftButton) &&
            (e->globalPosition().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the call so that one press starts at most one drag, even if the
            // system takes over the pointer and the release never arrives here.
            m_pressed = false;
            callWindow([](host::WindowManager &w) { w.startDragging(); });
        }
        return false;
    }
    case QEvent::MouseButtonRelease: m_pressed = false; return false;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Movement after the double click must not start a drag on top of the maximise.
            m_pressed = false;
            toggleMaximize();
            return true;
        }
        return false;
    default: return false;
    }
}

QRectF CommandHeader::barRect() const
{
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

void CommandHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRectF bar = barRect();
    m_busyBar->setGeometry(QRectF(bar.left() + kBarRadius, bar.bottom() - 2, bar.width() - 2 * kBarRadius, 2).toRect());
}

void CommandHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The lockup keeps the colour it was given, so a new palette has to be pushed to it. Clearing
    // the key makes the next paint rebuild the shadow.
    if (event->type() == QEvent::PaletteChange) {
        m_brand->setColor(ShieldColors::of(this).forState(m_state));
        m_shadowKey.clear();
        update();
    }
}

void CommandHeader::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const QRectF bar = barRect();
    QPainterPath shape;
    shape.addRoundedRect(bar, kBarRadius, kBarRadius);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The soft shadow is blurred once per size and theme.
    const QColor shadow = c.shadow.alpha() != 0 ? c.shadow : QColor(0, 0, 0, 70);
    // Size and colour identify the cached image. A 900 x 80 header with the fallback colour gives
    // 900x80/1174405120, since alpha 70 sits in the top byte of the colour value.
    const QString key = QStringLiteral("%1x%2/%3").arg(width()).arg(height()).arg(shadow.rgba());
    if (key != m_shadowKey) {
        const qreal dpr = devicePixelRatioF();
        // Allocated in device pixels for sharp output on high-density screens. Setting the ratio
        // afterwards lets the painter below work in the same logical coordinates as the widget.
        m_shadow = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_shadow.setDevicePixelRatio(dpr);
        m_shadow.fill(Qt::transparent);
        QPainter sp(&m_shadow);
        sp.setRenderHint(QPainter::Antialiasing);
        kit::drawShadow(sp, shape, shadow, QPointF(0, 3), 10);
        // Clear mode erases the bar's shape from the image whatever the fill colour, which is why
        // the image needs an alpha channel.
        sp.setCompositionMode(QPainter::CompositionMode_Clear);
        sp.fillPath(shape, Qt::transparent); // the glass shows what is behind it, not its own shadow
        m_shadowKey = key;
    }
    p.drawImage(QPointF(0, 0), m_shadow);

    p.fillPath(shape, c.glass);
    // A tint over the glass, strongest at the left under the brand and gone by 70 percent of the
    // width, so the buttons at the right sit on plain glass.
    QLinearGradient wash(bar.topLeft(), bar.topRight());
    wash.setColorAt(0.0, kit::faded(c.brand, 0.26));
    wash.setColorAt(0.32, kit::faded(c.accent, 0.07));
    wash.setColorAt(0.7, kit::faded(c.accent, 0.0));
    p.fillPath(shape, wash);
    p.setPen(QPen(c.hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace vantel
