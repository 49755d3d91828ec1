/*
 * Paints the shield mark and the two-line word mark, and combines them into a lockup with a
 * coloured glow and a tile with a breathing one. The mark is drawn by one function in a 100 x 100
 * space, which the widgets scale to their own size. Theme colours are looked up at paint time from
 * the widget's palette. The word mark's size depends on the theme as well, so a palette change
 * travels from it to its parent as a layout request, which the lockup answers by placing it again.
 */
#include "kit/widgets/brand_marks.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paced_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace vantel {

// The outline in 100 x 100 units, spanning 9..91 across and 4..97 down. It mirrors about x = 50
// (63 on the right pairs with 37 on the left), so a change to one side needs its counterpart on
// the other. Built once and shared.
const QPainterPath &shieldCrest()
{
    static const QPainterPath crest = [] {
        QPainterPath p;
        p.moveTo(50, 4);
        p.cubicTo(63, 11, 77, 14, 91, 14);
        p.lineTo(91, 47);
        p.cubicTo(91, 72, 73, 88, 50, 97);
        p.cubicTo(27, 88, 9, 72, 9, 47);
        p.lineTo(9, 14);
        p.cubicTo(23, 14, 37, 11, 50, 4);
        p.closeSubpath();
        return p;
    }();
    return crest;
}

void paintVantelMark(QPainter &painter, const QRectF &square)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // From here on everything is in hundredths of the square, the pen width included: on a 50 px
    // square the 10.5 stroke of the V is 5.25 px wide. Translating before scaling keeps the offset
    // in the caller's units.
    painter.scale(square.width() / 100.0, square.height() / 100.0);
    const QPainterPath &crest = shieldCrest();
    // Fixed colours rather than roles, so the mark looks the same in both themes.
    QLinearGradient fill(QPointF(12, 6), QPointF(88, 96));
    fill.setColorAt(0, QColor::fromRgba(0xFF2AA8FF));
    fill.setColorAt(0.55, QColor::fromRgba(0xFF1E9BF0));
    fill.setColorAt(1, QColor::fromRgba(0xFF19C7B5));
    painter.fillPath(crest, fill);
    // A soft light on the upper half.
    QPainterPath upper;
    upper.addRect(0, 0, 100, 46);
    QLinearGradient sheen(QPointF(0, 4), QPointF(0, 50));
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    // The intersection keeps the light inside the outline. The gradient runs on to 50 while the
    // area stops at 46, where the alpha is down to about 6, so the cut hardly shows.
    painter.fillPath(crest.intersected(upper), sheen);
    // The V.
    QPainterPath v;
    v.moveTo(30, 33);
    v.lineTo(50, 72);
    v.lineTo(70, 33);
    QPen pen(Qt::white, 10.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(v);
    painter.restore();
}

VantelMark::VantelMark(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Vantel"));
}

QSize VantelMark::sizeHint() const
{
    // Rounded up so that a fractional size is not clipped; painting still uses the exact size.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void VantelMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintVantelMark(p, QRectF(0, 0, m_size, m_size));
}

// The measures of both lines for the theme in force. sizeHint() and paintEvent() both take them
// from lines(), so the box and the text agree, and they are worked out afresh on each call because
// the theme can change in between.
struct Wordmark::Lines
{
    QFont top, bottom;
    qreal topHeight, bottomHeight, gap, width;
    bool dark;
};

Wordmark::Wordmark(qreal scale, QWidget *parent) : QWidget(parent), m_scale(scale)
{
    setAccessibleName(QStringLiteral("Vantel Antivirus"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Wordmark::Lines Wordmark::lines() const
{
    Lines l;
    l.dark = ShieldColors::isDarkPalette(this);
    const qreal topSize = 18 * m_scale;
    // Spacing is a share of the font size: at scale 1 the 18 px line gets 2.88 px after each
    // letter. The weight 650 rounds to the nominal 700.
    l.top = AppTheme::brand(topSize, 650, 0.16 * topSize);
    const qreal bottomSize = (l.dark ? 9.5 : 10) * m_scale;
    l.bottom = AppTheme::brand(bottomSize, l.dark ? 500 : 650, 0.42 * bottomSize);
    // Lines of height 1.0: each line is as tall as its font size.
    l.topHeight = topSize;
    l.bottomHeight = bottomSize;
    l.gap = 5 * m_scale;
    const QFontMetricsF a(l.top), b(l.bottom);
    // The spacing after the last letter is not part of the word.
    l.width = std::max(a.horizontalAdvance(QStringLiteral("VANTEL")) - 0.16 * topSize,
                       b.horizontalAdvance(QStringLiteral("ANTIVIRUS")) - 0.42 * bottomSize);
    return l;
}

QSize Wordmark::sizeHint() const
{
    const Lines l = lines();
    // At scale 1 the height is 34 in both themes (18 + 5 + 9.5 and 18 + 5 + 10 both round up to
    // 33, plus 1), so there only the width can differ.
    return QSize(int(std::ceil(l.width)) + 1, int(std::ceil(l.topHeight + l.gap + l.bottomHeight)) + 1);
}

void Wordmark::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // The themes use different weights and sizes: the word mark's box follows its text, however the theme
        // was reached (a parent learns of a palette change before its children do, so it is told again).
        if (parentWidget() && size() != sizeHint())
            QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
        // The fixed size policy makes the size hint the one size a layout gives, so the layout has
        // to ask for it again.
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void Wordmark::paintEvent(QPaintEvent *)
{
    const Lines l = lines();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Each line's text box is centred on its line of height 1.0.
    auto baselineOf = [](const QFont &font, qreal top, qreal height) {
        // Centres ascent plus descent on the line, even when they exceed it: ascent 18 and descent
        // 5 in an 18 px line put the baseline 15.5 below the top.
        const QFontMetricsF m(font);
        return top + (height - (m.ascent() + m.descent())) / 2 + m.ascent();
    };
    p.setFont(l.top);
    p.setPen(AppTheme::of(this).onSurface);
    p.drawText(QPointF(0, baselineOf(l.top, 0, l.topHeight)), QStringLiteral("VANTEL"));
    const qreal y = l.topHeight + l.gap;
    const QFontMetricsF bm(l.bottom);
    const qreal w = bm.horizontalAdvance(QStringLiteral("ANTIVIRUS"));
    QLinearGradient g(QPointF(0, 0), QPointF(w, 0));
    g.setColorAt(0, QColor::fromRgba(l.dark ? 0xFF4CB8FF : 0xFF0A6FC2));
    g.setColorAt(1, QColor::fromRgba(l.dark ? 0xFF2DD4BF : 0xFF0B8C7E));
    p.setFont(l.bottom);
    // drawText takes its colour from the pen, so the gradient goes in as the pen's brush. It
    // starts at x = 0, where the text starts.
    p.setPen(QPen(QBrush(g), 1));
    p.drawText(QPointF(0, baselineOf(l.bottom, y, l.bottomHeight)), QStringLiteral("ANTIVIRUS"));
}

BrandLockup::BrandLockup(QColor color, qreal scale, QWidget *parent)
    : QWidget(parent), m_from(color), m_to(color), m_scale(scale), m_wordmark(new Wordmark(scale, this)),
      m_run(new kit::Tween(800, this))
{
    m_run->finish();
    connect(m_run, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Vantel Antivirus"));
    // Needs the word mark, which the initialiser list has already created.
    place();
}

BrandLockup::~BrandLockup() = default;

void BrandLockup::setColor(const QColor &color)
{
    // Compared with the target, not the colour on screen, so repeating the same colour during a
    // run does not restart it.
    if (color == m_to)
        return;
    // Must come before the target is replaced and the run restarted: the new blend then begins at
    // the colour now visible, without a jump, even in the middle of an earlier run.
    m_from = shownColor();
    m_to = color;
    m_run->start();
}

QColor BrandLockup::shownColor() const
{
    return kit::mix(m_from, m_to, m_run->value());
}

void BrandLockup::setTextScale(qreal factor)
{
    // Zero, negative and NaN factors all fail the comparison and count as 1.
    m_textScale = factor > 0 ? factor : 1;
    updateGeometry();
    place();
}

qreal BrandLockup::markSide() const
{
    return 41.871 * m_textScale;
}

QSize BrandLockup::sizeHint() const
{
    const QSize word = m_wordmark->sizeHint();
    const qreal g = glowMargin();
    // The glow needs its margin above and below the mark, but on the right the word mark begins 10
    // px from the mark, over the glow. place() uses the same 10, and the two must stay equal.
    const qreal h = std::max(markSide() + 2 * g, qreal(word.height()));
    return QSize(int(std::ceil(g + markSide() + 10 + word.width())), int(std::ceil(h)));
}

void BrandLockup::resizeEvent(QResizeEvent *)
{
    place();
}

bool BrandLockup::event(QEvent *event)
{
    // This is the request the word mark posts after a theme change. place() gives it the size it
    // asks for, so a further request finds the sizes equal and the exchange ends.
    if (event->type() == QEvent::LayoutRequest && m_wordmark->size() != m_wordmark->sizeHint()) {
        updateGeometry();
        place();
        emit sizeHintChanged();
    }
    return QWidget::event(event);
}

void BrandLockup::place()
{
    const QSize word = m_wordmark->sizeHint();
    const qreal x = glowMargin() + markSide() + 10;
    m_wordmark->setGeometry(int(std::round(x)), int(std::round((height() - word.height()) / 2.0)), word.width(),
                            word.height());
}

void BrandLockup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = markSide();
    // Centred vertically like the word mark in place(), so the two stay aligned at any height.
    const QRectF mark(glowMargin(), (height() - m) / 2, m, m);
    const QRectF glow = mark.adjusted(-glowMargin(), -glowMargin(), glowMargin(), glowMargin());
    const QColor c = shownColor();
    QRadialGradient g(glow.center(), glow.width() / 2);
    g.setColorAt(0, kit::faded(c, ShieldColors::isDarkPalette(this) ? 0.34 : 0.26));
    g.setColorAt(1, kit::faded(c, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(glow);
    paintVantelMark(p, mark);
}

BrandTile::BrandTile(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Vantel"));
    // Muting can change while the tile is on screen, so the loop's conditions are judged again
    // then.
    connect(&FrameTicker::instance(), &FrameTicker::mutedChanged, this, [this] { pace(); });
}

BrandTile::~BrandTile()
{
    // The loop's callback writes to this object, so it is stopped before the members go. There is
    // no loop if pace() never ran.
    if (m_pace)
        m_pace->stop();
}

QSize BrandTile::sizeHint() const
{
    // The glow: 1.9 x size, swelling by 6 %.
    const int side = int(std::ceil(m_size * 1.9 * 1.06)) + 2;
    // For a size of 100 the glow reaches 201.4 px at its widest, giving a side of 204.
    return {side, side};
}

// With reduced motion the glow rests halfway, at scale 1.03 and opacity 0.875.
double BrandTile::breath() const
{
    return reduceMotion() ? 0.5 : kit::easeInOut(m_breath);
}

bool BrandTile::breathing() const
{
    return m_pace && m_pace->running();
}

void BrandTile::pace()
{
    // Made on the first call and reused afterwards; each step stores the raw position, which
    // breath() eases when painting.
    if (!m_pace)
        m_pace = std::make_unique<PacedLoop>([] { return 4000; },
                                             [this](double v) {
                                                 m_breath = v;
                                                 update();
                                             },
                                             true);
    m_pace->run(isVisible() && !FrameTicker::instance().muted() && !reduceMotion());
    // A loop that has just stopped brings no further frame, so this repaint shows the glow in its
    // present state.
    update();
}

void BrandTile::showEvent(QShowEvent *)
{
    pace();
}

void BrandTile::hideEvent(QHideEvent *)
{
    if (m_pace)
        m_pace->stop();
}

void BrandTile::paintEvent(QPaintEvent *)
{
    const ShieldColors &c = ShieldColors::of(this);
    const bool dark = ShieldColors::isDarkPalette(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // QRect::center() gives the index of the middle pixel, and the half moves to that pixel's
    // centre: a side of 203 gives 101 + 0.5.
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    const double e = breath();
    // The breathing glow.
    {
        p.save();
        p.translate(centre);
        // Scaling after the move to the centre makes the glow swell evenly on all sides.
        p.scale(1 + 0.06 * e, 1 + 0.06 * e);
        p.setOpacity(0.75 + 0.25 * e);
        const qreal r = 1.9 * m_size / 2;
        QRadialGradient g(QPointF(0, 0), r);
        g.setColorAt(0, kit::faded(c.accent, 0.5));
        g.setColorAt(0.38, kit::faded(c.brand, 0.26));
        // Transparent from here outwards, so the visible glow ends at 0.68 of the radius: about 65
        // px from the centre for a size of 100, against 50 for the tile's edge.
        g.setColorAt(0.68, kit::faded(c.brand, 0));
        g.setColorAt(1, kit::faded(c.brand, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r, r);
        // The tile below needs widget coordinates and full opacity again.
        p.restore();
    }
    // The tile itself never moves: painted once per theme and pixel density.
    const qreal ratio = devicePixelRatioF();
    // The picture's size is in device pixels, hence the factor: a side of 204 at ratio 1.5 is
    // compared with 306. Anything else the tile's look comes to depend on has to join this test,
    // or an old picture stays on screen.
    if (m_tile.isNull() || m_tileDark != dark || m_tile.devicePixelRatio() != ratio || m_tile.size() != size() * ratio) {
        m_tileDark = dark;
        m_tile = kit::blankPicture(size(), ratio);
        QPainter t(&m_tile);
        t.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(centre.x() - m_size / 2, centre.y() - m_size / 2, m_size, m_size);
        QPainterPath shape;
        shape.addRoundedRect(tile, 0.3 * m_size, 0.3 * m_size);
        // Drawn before the fill, which then covers the part of the shadow under the tile.
        kit::drawShadow(t, shape, kit::faded(c.brand, 0.35), QPointF(0, 0.12 * m_size), 0.4 * m_size);
        QLinearGradient fill(tile.topLeft(), tile.bottomRight());
        fill.setColorAt(0, QColor::fromRgba(dark ? 0xFF15365A : 0xFFFFFFFF));
        fill.setColorAt(1, QColor::fromRgba(dark ? 0xFF0A1A2E : 0xFFE4F1FB));
        t.fillPath(shape, fill);
        // White at about 16 % opacity; the 1 px line is centred on the outline, so half of it lies
        // outside the fill.
        t.setPen(QPen(QColor(255, 255, 255, 41), 1));
        t.setBrush(Qt::NoBrush);
        t.drawPath(shape);
        // For a size of 100 the mark's square is 82, leaving 9 px on each side; the crest fills 82
        // % of that width, about 67 px.
        const qreal mark = 0.82 * m_size;
        paintVantelMark(t, QRectF(centre.x() - mark / 2, centre.y() - mark / 2, mark, mark));
    }
    p.drawImage(QPointF(0, 0), m_tile);
}

} // namespace vantel
