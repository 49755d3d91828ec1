/*
 * Draws Wi-Fi networks as hills over a channel axis and wraps that drawing in a widget with a
 * legend, a range button and a tooltip. setData and chooseRange store the inputs, refresh the
 * header through syncHeader and request a repaint; the plot's paint event then pulls a fresh
 * SpectrumScene from the chart and hands it to paintSpectrum. Pointer moves travel the other way:
 * the plot reports them to the chart, which stores the point back in the plot, and the next paint
 * decides which hill was hit. The pictures that rarely change are kept in function-local statics
 * shared by all charts in the process and not locked, so painting has to stay on one thread.
 */
#include "features/smarthome/spectrum_chart.h"

#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paint/blur.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel::smarthome {

namespace {

// The metrics are built from peakName and peakMine, and members are initialised in declaration
// order, so both fonts must stay declared above them.
struct Fonts
{
    QFont bandLabel = AppTheme::body(12, 700);
    QFont tick = AppTheme::body(11, 400);
    QFont tickBold = AppTheme::body(11, 700);
    QFont axisTitle = AppTheme::body(12, 600);
    QFont peakName = AppTheme::body(11.5, 700);
    QFont peakMine = AppTheme::body(11.5, 500);
    QFont tipTitle = AppTheme::body(12.5, 700);
    QFont tipLevel = AppTheme::body(11.5, 700);
    QFont tipLine = AppTheme::body(11.5, 500);
    QFontMetricsF peakNameMetrics{peakName};
    QFontMetricsF peakMineMetrics{peakMine};
};

const Fonts &fonts()
{
    // Built on the first call rather than at program start, because QFont and QFontMetricsF need
    // the application object to exist.
    static const Fonts f;
    return f;
}

// One line of text centred vertically on the point; moved left by half its width (centre) or all of it
// (right).
void drawText(QPainter &p, const QString &text, QPointF at, const QFont &font, const QColor &colour,
              Qt::Alignment align)
{
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = at.x();
    if (align & Qt::AlignHCenter)
        x -= width / 2;
    else if (align & Qt::AlignRight)
        x -= width;
    p.setFont(font);
    p.setPen(colour);
    // QPainter places text by its baseline, so the middle of the line is converted. With ascent
    // 10, descent 3 and y = 50 the baseline is 50 - 6.5 + 10 = 53.5, and the line spans 43.5 to
    // 56.5.
    p.drawText(QPointF(x, at.y() - (metrics.ascent() + metrics.descent()) / 2 + metrics.ascent()), text);
}

// The glow of the own hill: its outline widened and blurred. The blurred picture is made once for the fully
// grown hill (at half resolution: a sigma of 4 px is smooth enough for that) and, while the hill grows,
// stretched from the floor to the hill's height, so that a frame of the grow animation stays cheap.
struct GlowPicture
{
    // Everything the picture depends on, joined into one string; any difference makes drawGlow
    // build a new picture.
    QString key;
    QImage image;
    QRectF box;  // where the picture goes for the fully grown hill
    double peak; // the fully grown hill's top
};

// The cache has a single slot: another hill, plot size, pixel ratio or colour replaces the
// picture. Only the target rectangle depends on grow, so grow is deliberately no part of the key.
void drawGlow(QPainter &p, const SpectrumGeometry &geo, const QJsonObject &entry, double grow,
              const QColor &colour)
{
    constexpr double kWidth = 6, kSigma = 4;
    static GlowPicture cache;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPainterPath full = geo.hill(entry, 1);
    // The left, top and width of the full outline stand in for the entry itself, so changed
    // network data that leaves these the same reuses the picture.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(geo.plotWidth())
                            .arg(geo.plotHeight())
                            .arg(ratio)
                            .arg(colour.rgba())
                            .arg(full.boundingRect().left())
                            .arg(full.boundingRect().top()) +
                        QString::number(full.boundingRect().width());
    if (cache.key != key) {
        QPainterPathStroker stroker;
        stroker.setWidth(kWidth);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath stroke = stroker.createStroke(full);
        // Half of the device resolution: a ratio of 2 gives one picture pixel per logical unit, a
        // ratio of 1 gives one per two units.
        const double scale = 0.5 * ratio;
        // A Gaussian has practically faded out after three sigmas, here 12 units, so this margin
        // keeps the blur from being cut off at the picture's edge.
        const double spread = kSigma * 3;
        const QRectF box = stroke.boundingRect().adjusted(-spread, -spread, spread, spread);
        const QSize pixels(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale)));
        // Returns before the cache is touched, so an earlier picture and its key remain a matching
        // pair.
        if (pixels.isEmpty())
            return;
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the mask is read by the blur.
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.scale(scale, scale);
            // Scaling is set before the move, so the move is in logical units and the box's top
            // left corner lands on pixel 0,0.
            m.translate(-box.topLeft());
            m.fillPath(stroke, colour);
        }
        // Sigma is scaled along with the picture to keep the blur 4 logical units wide. The box is
        // computed back from whole pixels, so rounding up doesn't distort it: at scale 0.5 a width
        // of 101 becomes 51 pixels, and the box is stored as 102 wide.
        cache = GlowPicture{key, paint::gaussianBlur(mask, kSigma * scale),
                            QRectF(box.topLeft(), QSizeF(pixels) / scale), full.boundingRect().top()};
    }
    const double floor = geo.floor();
    const double height = floor - cache.peak;
    // The grown share of the full height. With the floor at 300, the full peak at 100 and the
    // current top at 200, this is 100 / 200 = 0.5. A hill without height gets 1, which avoids a
    // division by zero.
    const double stretch = height > 0 ? (floor - geo.hill(entry, grow).boundingRect().top()) / height : 1;
    if (stretch <= 0.001)
        return;
    // Distances above and below the floor shrink by the same factor, so the floor line itself
    // stays fixed. With the floor at 300, a box top of 85 and a stretch of 0.5, the target starts
    // at 300 - 215 * 0.5 = 192.5.
    const QRectF target(QPointF(cache.box.left(), floor - (floor - cache.box.top()) * stretch),
                        QPointF(cache.box.right(), floor + (cache.box.bottom() - floor) * stretch));
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, cache.image);
    p.restore();
}

// drawText with the font's measures at hand (the peak labels, drawn on every frame).
void drawMeasured(QPainter &p, const QString &text, QPointF at, const QFont &font,
                  const QFontMetricsF &metrics, const QColor &colour)
{
    // The point's x is the left edge of the text; there is no alignment here, so callers add up
    // widths themselves.
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(at.x(), at.y() - (metrics.ascent() + metrics.descent()) / 2 + metrics.ascent()), text);
}

double lineHeight(const QFont &font, double factor)
{
    // QFont::pixelSize is -1 for a font sized in points, so the fonts passed here must be sized in
    // pixels.
    return font.pixelSize() * factor;
}

} // namespace

// ---- Palette ----

SpectrumPalette SpectrumPalette::forTheme(bool dark)
{
    const ThemeData theme = AppTheme::data(dark);
    SpectrumPalette p;
    p.roles = theme.colors;
    p.own = theme.colors.brand;
    p.router = theme.colors.accent;
    p.grid = kit::faded(theme.onSurface, 0.08);
    p.axis = kit::faded(theme.onSurface, 0.22);
    p.muted = theme.colors.muted;
    p.text = theme.onSurface;
    p.surface = theme.surface;
    // The order matters: HillStyle::neighbour indexes this list, and the legend shows its first
    // three colours as dots, so at least three must remain.
    for (QRgb rgb : {0x8B5CF6u, 0xF59E0Bu, 0xEC4899u, 0x64748Bu, 0x10B981u, 0xEF4444u})
        p.neighbours.append(QColor::fromRgb(rgb));
    return p;
}

SpectrumPalette SpectrumPalette::of(const QWidget *widget)
{
    // The theme follows the widget's own palette. Callers ask again on each paint, so no colours
    // have to be stored and updated in the widgets.
    return forTheme(ShieldColors::isDarkPalette(widget));
}

QColor SpectrumPalette::colourOf(const HillStyle &style) const
{
    switch (style.colour) {
    case HillColour::Own:
        return own;
    case HillColour::Router:
        return router;
    case HillColour::Neighbour:
        // Leaves the switch for the shared lookup below, which needs the neighbour index.
        break;
    }
    // Indexes past the end wrap round: with six colours, index 7 gives the second one. The index
    // must not be negative, because the remainder would then be negative too.
    return neighbours.at(style.neighbour % neighbours.size());
}

// ---- Painting ----

SpectrumScene sceneFor(const QList<QJsonObject> &networks, const QString &band,
                       std::optional<int> chosenRange, std::optional<int> recommended,
                       std::optional<QString> quality, double grow)
{
    SpectrumScene scene;
    // The span comes first because the drawn networks and the best channel are both worked out
    // from it. The hover point is not set here; the chart's scene() adds it.
    scene.span = spanFor(networks, band, chosenRange);
    scene.twoFour = is24(band);
    scene.drawn = drawnNetworks(networks, scene.span);
    scene.best = bestChannel(recommended, ownChannel(scene.drawn), scene.span);
    scene.quality = std::move(quality);
    scene.grow = grow;
    return scene;
}

// The still part of the chart: the signal-level bands, the axes, the channel ticks and the best channel. Kept
// while the size, the span, the marked channels and the colours stay the same.
QImage background(QPainter &painter, QSizeF size, const SpectrumScene &scene, std::optional<int> own,
                  const SpectrumPalette &palette)
{
    static QString cachedKey;
    static QImage cached;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The value -999 marks a missing channel, so that "none" and a real channel give different
    // keys. The text colour changes with the theme and stands for the colours derived from it.
    const QString key = QStringLiteral("%1x%2@%3|%4-%5|%6|%7|%8|%9")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(scene.span.first)
                            .arg(scene.span.last)
                            .arg(scene.best.value_or(-999))
                            .arg(own.value_or(-999))
                            .arg(palette.text.rgba())
                            .arg(palette.roles.success.rgba());
    if (key == cachedKey)
        return cached;
    // The picture has device pixels but carries the ratio, so all drawing below uses logical units
    // and stays sharp on high-density screens.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Fonts &f = fonts();
    const SpectrumGeometry geo(size, scene.span, scene.twoFour, scene.quality);
    const double left = SpectrumGeometry::kLeft;
    const double right = left + geo.plotWidth();
    const double top = SpectrumGeometry::kTop;
    const double floor = geo.floor();
    // The signal-level bands, strongest at the top.
    const QList<LevelBand> &bands = levelBands();
    for (int i = 0; i < bands.size(); ++i) {
        const LevelBand &band = bands.at(i);
        const QColor colour = levelColour(band.level, palette.roles);
        const double y0 = geo.y(band.top), y1 = geo.y(band.bottom);
        QColor fill = colour;
        // Alpha runs to 255, so these are faint tints of about 7 and 4 percent, with the strongest
        // band slightly more visible.
        fill.setAlpha(i == 0 ? 18 : 11);
        p.fillRect(QRectF(left, y0, geo.plotWidth(), y1 - y0), fill);
        // Each line sits on the upper edge of its band; the first band is left out, so lines
        // appear only between bands.
        if (i > 0) {
            p.setPen(QPen(palette.grid, 1));
            p.drawLine(QPointF(left, y0), QPointF(right, y0));
        }
        drawText(p, levelLabel(band.level), QPointF(70, (y0 + y1) / 2), f.bandLabel, colour, Qt::AlignRight);
    }

    // The axes.
    p.setPen(QPen(palette.axis, 1.2));
    p.drawLine(QPointF(left, floor), QPointF(right, floor));
    p.drawLine(QPointF(left, top), QPointF(left, floor));

    // The channel ticks.
    for (int channel : ticks(scene.span, scene.twoFour)) {
        const double x = geo.x(channel);
        p.setPen(QPen(palette.axis, 1.2));
        p.drawLine(QPointF(x, floor), QPointF(x, floor + 5));
        QColor colour = palette.muted;
        bool bold = false;
        // A channel that is both the best and the own one is shown as the best, since this test
        // comes first.
        if (scene.best && *scene.best == channel) {
            colour = palette.roles.success;
            bold = true;
        } else if (own && *own == channel) {
            colour = palette.text;
            bold = true;
        }
        drawText(p, QString::number(channel), QPointF(x, floor + 15), bold ? f.tickBold : f.tick, colour,
                 Qt::AlignHCenter);
    }
    drawText(p, QStringLiteral("Channel"), QPointF(left + geo.plotWidth() / 2, floor + 34), f.axisTitle,
             palette.muted, Qt::AlignHCenter);

    // The best channel.
    if (scene.best) {
        QPen dash(kit::faded(palette.roles.success, 0.7), 1.4);
        // Dash lengths are given in multiples of the pen width, so dividing by 1.4 gives dashes
        // and gaps of 4 units. Qt's default square cap would lengthen each dash into the gaps,
        // hence the flat cap.
        dash.setDashPattern({4 / 1.4, 4 / 1.4});
        dash.setCapStyle(Qt::FlatCap);
        p.setPen(dash);
        const double x = geo.x(*scene.best);
        p.drawLine(QPointF(x, top), QPointF(x, floor));
    }

    // The painter has to finish before the image is copied: QImage shares its pixels between
    // copies only while nothing is painting on it.
    p.end();
    cachedKey = key;
    cached = image;
    return cached;
}

// The peak labels of the networks whose channel lies within the span. Kept while the networks, the size, the
// span and the colours stay the same.
QImage peakLabels(QPainter &painter, QSizeF size, const SpectrumScene &scene,
                  const QList<QJsonObject> &ordered, const QList<HillStyle> &styles,
                  const SpectrumPalette &palette)
{
    // The networks are compared by value next to the string key, because names and channels affect
    // the labels but don't appear in the key.
    static QList<QJsonObject> cachedNetworks;
    static QString cachedKey;
    static QImage cached;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2@%3|%4-%5|%6|%7|%8|%9")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(scene.span.first)
                            .arg(scene.span.last)
                            .arg(scene.quality.value_or(QString()))
                            .arg(palette.own.rgba())
                            .arg(palette.surface.rgba())
                            .arg(palette.neighbours.value(0).rgba());
    if (key == cachedKey && ordered == cachedNetworks)
        return cached;
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Fonts &f = fonts();
    const SpectrumGeometry geo(size, scene.span, scene.twoFour, scene.quality);
    for (int i = 0; i < ordered.size(); ++i) {
        const QJsonObject &entry = ordered.at(i);
        const int channel = channelOf(entry);
        // Skipping keeps the loop index, so styles.at(i) still belongs to ordered.at(i) for the
        // labels that follow.
        if (channel < scene.span.first || channel > scene.span.last)
            continue;
        const bool mine = isMine(entry);
        const QString name = networkName(entry);
        const QString suffix = mine ? QStringLiteral("  ·  Your network") : QString();
        const double nameWidth = f.peakNameMetrics.horizontalAdvance(name);
        // The name and the suffix use different weights, so they are measured apart and added. The
        // suffix later starts at the pill's left edge plus 8 plus the name's width.
        const double width = nameWidth + (mine ? f.peakMineMetrics.horizontalAdvance(suffix) : 0);
        const double height = lineHeight(f.peakName, 1.2);
        const QRectF pill = geo.labelPill(entry, QSizeF(width, height));
        p.setPen(Qt::NoPen);
        p.setBrush(mine ? palette.own : kit::faded(palette.surface, 0.92));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const QColor ink = mine ? QColor(Qt::white) : palette.colourOf(styles.at(i));
        // The text starts 8 units in and 4 down from the pill's corner. These insets have to agree
        // with the padding that labelPill adds around the size it is given.
        const double middle = pill.top() + 4 + height / 2;
        drawMeasured(p, name, QPointF(pill.left() + 8, middle), f.peakName, f.peakNameMetrics, ink);
        if (mine)
            drawMeasured(p, suffix, QPointF(pill.left() + 8 + nameWidth, middle), f.peakMine,
                         f.peakMineMetrics, ink);
    }
    p.end();
    cachedKey = key;
    cachedNetworks = ordered;
    cached = image;
    return cached;
}

// Paints back to front: background, hills, labels, tooltip. The return value is the network under
// scene.hover, or empty when there is no pointer or it hits no hill.
std::optional<QJsonObject> paintSpectrum(QPainter &p, QSizeF size, const SpectrumScene &scene,
                                         const SpectrumPalette &palette)
{
    const Fonts &f = fonts();
    const SpectrumGeometry geo(size, scene.span, scene.twoFour, scene.quality);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The bands, axes, ticks and best channel change only with the span: drawn once into a picture.
    const std::optional<int> own = ownChannel(scene.drawn);
    p.drawImage(QPointF(0, 0), background(p, size, scene, own, palette));

    // The hills, weakest first, the own network on top.
    const QList<QJsonObject> ordered = paintOrder(scene.drawn);
    // Styles are computed for the sorted list, so both lists share one index from here on, in
    // peakLabels too.
    const QList<HillStyle> styles = hillStyles(ordered);
    QHash<QString, QColor> remembered;
    std::optional<QJsonObject> hovered;
    std::optional<QColor> hoveredColour;
    // The clip keeps hills that reach past the span off the axis labels. It is undone before the
    // peak labels and the tooltip, which may extend beyond the plot area.
    p.save();
    p.setClipRect(geo.plotRect());
    for (int i = 0; i < ordered.size(); ++i) {
        const QJsonObject &entry = ordered.at(i);
        const bool mine = isMine(entry);
        const QColor colour = palette.colourOf(styles.at(i));
        remembered.insert(entry.value(QStringLiteral("bssid")).toVariant().toString(), colour);
        const QPainterPath hill = geo.hill(entry, scene.grow);
        const QRectF bounds = hill.boundingRect();
        // The gradient spans the hill's current bounds, so the fade from crest to floor shrinks
        // and grows with the hill.
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
        gradient.setColorAt(0, kit::faded(colour, mine ? 0.42 : 0.26));
        gradient.setColorAt(1, kit::faded(colour, 0.02));
        // The fill's edge lies under the antialiased outline: filled without antialiasing, which is much
        // cheaper.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(hill, gradient);
        p.setRenderHint(QPainter::Antialiasing, true);
        // At the start of the animation the hill is practically flat and gets no glow. The glow
        // goes between fill and outline, so the outline stays crisp on top.
        if (mine && bounds.height() > 0.5)
            drawGlow(p, geo, entry, scene.grow, kit::faded(colour, 0.35));
        p.setPen(QPen(colour, mine ? 2.6 : 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hill);
        // A later hit overwrites an earlier one, so where hills overlap the one painted last, on
        // top, wins. The test uses the hill as currently grown, so the result can change while the
        // pointer rests.
        if (scene.hover && hill.contains(*scene.hover)) {
            hovered = entry;
            hoveredColour = colour;
        }
    }
    p.restore();

    // The peak labels, once the hills have nearly grown. They sit at the fully grown peaks, so they stay put
    // while the hills finish growing: drawn once into a picture.
    if (scene.grow > 0.85)
        p.drawImage(QPointF(0, 0), peakLabels(p, size, scene, ordered, styles, palette));

    // The tooltip of the hill under the pointer.
    if (scene.hover && hovered) {
        const QStringList lines = tooltipLines(*hovered, scene.quality);
        const SignalLevel level = levelOfNetwork(*hovered, scene.quality);
        // Fonts and inks are matched to the tooltip lines by position, so tooltipLines must return
        // no more than four lines, with the level as the third.
        const QList<const QFont *> lineFonts{&f.tipTitle, &f.tipLine, &f.tipLevel, &f.tipLine};
        const QList<QColor> inks{palette.text, palette.muted, levelColour(level, palette.roles),
                                 palette.muted};
        double widest = 0, height = 0;
        for (int i = 0; i < lines.size(); ++i) {
            widest = std::max(widest, QFontMetricsF(*lineFonts.at(i)).horizontalAdvance(lines.at(i)));
            height += lineHeight(*lineFonts.at(i), 1.25) + 3;
        }
        // The extra width of 24 is 14 to the left of the text, clear of the colour strip, and 10
        // to the right. The extra height of 16 is 8 above and 8 below, besides the 3 that follows
        // each line.
        const QRectF box = tooltipBox(*scene.hover, QSizeF(widest + 24, height + 16), size.width());
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        kit::drawShadow(p, shape, QColor(0, 0, 0, 46), QPointF(0, 3), 8 / 0.57735);
        p.setPen(Qt::NoPen);
        p.setBrush(palette.surface);
        p.drawPath(shape);
        p.save();
        // The strip is a plain rectangle; clipping it to the box gives it the box's rounded
        // corners.
        p.setClipPath(shape);
        const QColor strip = remembered.value(hovered->value(QStringLiteral("bssid")).toVariant().toString(),
                                              hoveredColour.value_or(palette.own));
        p.fillRect(QRectF(box.left(), box.top(), 4, box.height()), strip);
        p.restore();
        double y = box.top() + 8;
        for (int i = 0; i < lines.size(); ++i) {
            const double h = lineHeight(*lineFonts.at(i), 1.25);
            drawText(p, lines.at(i), QPointF(box.left() + 14, y + h / 2), *lineFonts.at(i), inks.at(i),
                     Qt::AlignLeft);
            // Must advance by the same amount that was added to the height above, or the text
            // would drift out of the box.
            y += h + 3;
        }
    }
    p.restore();
    return hovered;
}

// ---- Widgets ----

namespace {

// The mark of a legend entry: a swatch, the neighbour dots or a dashed line.
class LegendMark : public QWidget
{
public:
    // The fixed sizes match the coordinates used in paintEvent, so a change to one needs a change
    // to the other.
    LegendMark(LegendEntry entry, QWidget *parent = nullptr) : QWidget(parent), m_entry(std::move(entry))
    {
        switch (m_entry.kind) {
        case LegendKind::Swatch:
            setFixedSize(18, 10);
            break;
        case LegendKind::Neighbours:
            setFixedSize(26, 10);
            break;
        case LegendKind::Dash:
            setFixedSize(14, 14);
            break;
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SpectrumPalette palette = SpectrumPalette::of(this);
        switch (m_entry.kind) {
        case LegendKind::Swatch: {
            // Swatches come in two colours only: any role other than Own gets the router's.
            const QColor colour = m_entry.role == LegendRole::Own ? palette.own : palette.router;
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, colour);
            g.setColorAt(1, kit::faded(colour, 0.35));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(rect(), 5, 5);
            break;
        }
        case LegendKind::Neighbours:
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 3; ++i) {
                p.setBrush(kit::faded(palette.neighbours.at(i), 0.85));
                // Dots 10 wide are placed every 8 units, so neighbours overlap by 2 and the last
                // one ends at 16 + 10 = 26, the widget's fixed width.
                p.drawEllipse(QRectF(i * 8, 0, 10, 10));
            }
            break;
        case LegendKind::Dash: {
            QPen pen(palette.roles.success, 2);
            // Multiples of the pen width of 2 again: dashes of 3 and gaps of 2 units.
            pen.setDashPattern({3 / 2.0, 2 / 2.0});
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(QPointF(7, 0), QPointF(7, 14));
            break;
        }
        }
    }

private:
    LegendEntry m_entry;
};

} // namespace

// The 5 GHz range menu's button: "Channels ", the range and a chevron.
class RangeButton : public QAbstractButton
{
public:
    explicit RangeButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Show other channels"));
        setFocusPolicy(Qt::StrongFocus);
    }
    // The full text is set for the button's text and its accessible name, while painting uses
    // m_label alone to give it a bolder font. The new label can change the width, so the layout is
    // told as well.
    void setRange(const QString &label)
    {
        m_label = label;
        setText(QStringLiteral("Channels ") + label);
        setAccessibleName(text());
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // Measured with the same two fonts that paintEvent uses. The 20 covers the gap of 2 and
        // the chevron's 18; the 4 added below covers the margin of 2 at the left and 2 spare at
        // the right.
        const double w = QFontMetricsF(AppTheme::body(12.5)).horizontalAdvance(QStringLiteral("Channels ")) +
                         QFontMetricsF(AppTheme::body(12.5, 700)).horizontalAdvance(m_label) + 20;
        return QSize(int(std::ceil(w)) + 4, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SpectrumPalette palette = SpectrumPalette::of(this);
        const double mid = height() / 2.0;
        const QFont plain = AppTheme::body(12.5), bold = AppTheme::body(12.5, 700);
        drawText(p, QStringLiteral("Channels "), QPointF(2, mid), plain, palette.muted, Qt::AlignLeft);
        const double x = 2 + QFontMetricsF(plain).horizontalAdvance(QStringLiteral("Channels "));
        drawText(p, m_label, QPointF(x, mid), bold, palette.router, Qt::AlignLeft);
        const double cx = x + QFontMetricsF(bold).horizontalAdvance(m_label) + 2;
        p.setFont(AppTheme::iconFont(18));
        p.setPen(palette.muted);
        p.drawText(QRectF(cx, 0, 18, height()), Qt::AlignCenter,
                   AppTheme::iconGlyph(QStringLiteral("expand_more")));
        if (hasFocus()) {
            p.setPen(QPen(kit::faded(palette.router, 0.6), 1));
            p.setBrush(Qt::NoBrush);
            // Moving the frame in by half a pixel centres the one-pixel line on whole pixels and
            // keeps it inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    }

private:
    QString m_label;
};

// The plot: paints the scene of its chart and follows the pointer.
class SpectrumPlot : public QWidget
{
public:
    explicit SpectrumPlot(WifiSpectrumChart *chart) : QWidget(chart), m_chart(chart)
    {
        // Without tracking, Qt sends move events only while a mouse button is held, and hovering
        // would go unnoticed.
        setMouseTracking(true);
        setFixedHeight(WifiSpectrumChart::kPlotHeight);
        setMinimumWidth(200);
        setAccessibleName(QStringLiteral("Wi-Fi networks by channel"));
    }
    // The pointer position in plot coordinates, written by the chart's setHover and read back
    // through scene(); empty while the pointer is outside.
    std::optional<QPointF> hover;
    // The hit found by the latest paint, so it trails hover until the next repaint has run.
    std::optional<QJsonObject> hovered;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        SpectrumScene scene = m_chart->scene();
        hovered = paintSpectrum(p, size(), scene, SpectrumPalette::of(this));
    }
    void mouseMoveEvent(QMouseEvent *event) override { m_chart->setHover(event->position()); }
    void leaveEvent(QEvent *) override { m_chart->setHover(std::nullopt); }

private:
    // Also the parent widget, so it is not owned here.
    WifiSpectrumChart *m_chart;
};

// syncHeader uses the legend layout, the range button and the plot, so it must come last, after
// all three exist.
WifiSpectrumChart::WifiSpectrumChart(QWidget *parent) : QWidget(parent), m_grow(new kit::Tween(kGrowMs, this))
{
    setObjectName(QStringLiteral("wifiSpectrumChart"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_legendBox = new QWidget;
    m_legendFlow = new cards::FlowLayout(m_legendBox, 16, 6);
    m_legendFlow->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_legendBox, 1);
    m_rangeButton = new RangeButton;
    m_rangeButton->setObjectName(QStringLiteral("spectrumRange"));
    connect(m_rangeButton, &QAbstractButton::clicked, this, [this] {
        // Built anew on each click, so the check mark reflects the current range. popup returns at
        // once, and the menu deletes itself when it closes.
        QMenu *menu = buildRangeMenu();
        menu->popup(m_rangeButton->mapToGlobal(QPoint(0, m_rangeButton->height())));
    });
    header->addWidget(m_rangeButton, 0, Qt::AlignTop);
    column->addLayout(header);
    m_plot = new SpectrumPlot(this);
    column->addWidget(m_plot);
    // update has several overloads; qOverload<>() selects the one without arguments. Each
    // animation step thus only schedules a repaint, and the progress is read when painting.
    connect(m_grow, &kit::Tween::changed, m_plot, qOverload<>(&QWidget::update));
    syncHeader();
}

WifiSpectrumChart::~WifiSpectrumChart() = default;

void WifiSpectrumChart::setData(QList<QJsonObject> networks, QString band, std::optional<int> recommended,
                                std::optional<QString> quality)
{
    // Both comparisons must run before the moves below, which leave the parameters without their
    // values.
    const bool newBand = band != m_band;
    const bool same =
        !newBand && networks == m_networks && recommended == m_recommended && quality == m_quality;
    m_networks = std::move(networks);
    m_band = std::move(band);
    m_recommended = recommended;
    m_quality = std::move(quality);
    if (newBand) {
        // A chosen range is an index for the band it was picked in, so a new band returns to the
        // automatic choice. Before the first show no animation is started, since showEvent does
        // that.
        m_range.reset();
        if (m_everShown)
            regrow();
    }
    // A new band never counts as the same, so the header is refreshed for it even if the networks
    // are equal.
    if (same)
        return;
    syncHeader();
    m_plot->update();
}

void WifiSpectrumChart::chooseRange(std::optional<int> range)
{
    // An empty value goes back to the automatic range; otherwise it is an index into
    // channelRanges(). The hills grow again even if the same range is picked.
    m_range = range;
    syncHeader();
    regrow();
}

Span WifiSpectrumChart::span() const
{
    return spanFor(m_networks, m_band, m_range);
}

double WifiSpectrumChart::grow() const
{
    // The tween runs on raw progress and easing is applied on reading, so everything drawn in a
    // frame follows the same curve.
    return kit::easeOutCubic(m_grow->progress());
}

bool WifiSpectrumChart::growing() const
{
    return m_grow->running();
}

SpectrumScene WifiSpectrumChart::scene() const
{
    SpectrumScene s = sceneFor(m_networks, m_band, m_range, m_recommended, m_quality, grow());
    // Taken from the plot at paint time, so a hover change needs only a repaint and no rebuilt
    // state.
    s.hover = m_plot->hover;
    return s;
}

QWidget *WifiSpectrumChart::rangeButton() const
{
    return m_rangeButton;
}

QWidget *WifiSpectrumChart::plot() const
{
    return m_plot;
}

std::optional<QJsonObject> WifiSpectrumChart::hovered() const
{
    return m_plot->hovered;
}

void WifiSpectrumChart::setHover(std::optional<QPointF> point)
{
    // Repeated reports of the same position, or of no position, cause no repaint.
    if (point == m_plot->hover)
        return;
    m_plot->hover = point;
    m_plot->update();
}

QMenu *WifiSpectrumChart::buildRangeMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("spectrumRangeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // With no explicit choice, the range picked automatically is the one shown as checked.
    const int present = m_range.value_or(autoRange(m_networks));
    const QList<ChannelRange> &ranges = channelRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        QAction *action = menu->addAction(QStringLiteral("Channels ") + ranges.at(i).label);
        action->setCheckable(true);
        action->setChecked(i == present);
        if (i == present)
            menu->setActiveAction(action);
        // The index is captured by value because the loop variable is gone by the time the action
        // fires. Picking an entry makes the range explicit, even if it equals the automatic one.
        connect(action, &QAction::triggered, this, [this, i] { chooseRange(i); });
    }
    return menu;
}

void WifiSpectrumChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The growth plays on the first show only; hiding and showing the chart again leaves the hills
    // as they are.
    if (!m_everShown) {
        m_everShown = true;
        regrow();
    }
}

void WifiSpectrumChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The plot reads its colours from the palette when painting, so a repaint is enough to follow
    // a theme change.
    if (event->type() == QEvent::PaletteChange)
        m_plot->update();
}

void WifiSpectrumChart::regrow()
{
    // With reduced motion the tween is put at its end, and the repaint is requested directly
    // instead of relying on animation steps.
    if (reduceMotion()) {
        m_grow->finish();
        m_plot->update();
        return;
    }
    m_grow->start();
}

void WifiSpectrumChart::syncHeader()
{
    // Growth has no effect on the legend, the best channel or the descriptions, so the scene is
    // taken as fully grown.
    const SpectrumScene s = sceneFor(m_networks, m_band, m_range, m_recommended, m_quality, 1);
    const QList<LegendEntry> legend = legendEntries(s.drawn, s.best.has_value());
    // Entries are compared by role alone, so new data with the same roles in the same order keeps
    // the existing widgets. The sizes are checked first because std::equal reads as many elements
    // from the second list as the first one has.
    const bool sameLegend =
        legend.size() == m_legend.size() &&
        std::equal(legend.begin(), legend.end(), m_legend.begin(),
                   [](const LegendEntry &a, const LegendEntry &b) { return a.role == b.role; });
    if (!sameLegend || m_legendFlow->count() != legend.size()) {
        // takeAt hands over the layout item but not its widget, so both are released here: the
        // item at once, the widget later from the event loop, after events in progress are done.
        while (QLayoutItem *item = m_legendFlow->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        for (const LegendEntry &entry : legend) {
            auto *item = new QWidget;
            auto *row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(7);
            row->addWidget(new LegendMark(entry), 0, Qt::AlignVCenter);
            auto *label = new cards::Text(entry.label, 12, 400, cards::Ink::Muted);
            label->setWrap(false);
            row->addWidget(label, 0, Qt::AlignVCenter);
            m_legendFlow->addWidget(item);
        }
        m_legend = legend;
    }
    // What the hills show, for screen readers: one line per network drawn.
    QStringList lines;
    for (const QJsonObject &entry : paintOrder(s.drawn))
        lines << tooltipLines(entry, m_quality).join(QStringLiteral(", "));
    m_plot->setAccessibleDescription(lines.join(QLatin1Char('\n')));
    m_rangeButton->setVisible(!is24(m_band));
    // The label is updated even while the button is hidden on 2.4 GHz, so it is already right when
    // the button appears.
    m_rangeButton->setRange(channelRanges().at(m_range.value_or(autoRange(m_networks))).label);
}

} // namespace vantel::smarthome
