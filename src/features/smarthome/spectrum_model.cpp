/*
 * Turns Wi-Fi report entries, kept as JSON objects, into the positions, colours and sentences of a
 * spectrum chart. A band gives a span, the span selects the networks, paintOrder sorts them and
 * hillStyles assigns colours by place in that sorted list, so the steps depend on this order.
 * SpectrumGeometry maps channels and dBm to pixels for one size and span. The table in levelBands
 * ties the parts together, as it sets both the vertical scale and the height limits of a peak.
 */
#include "features/smarthome/spectrum_model.h"

#include "kit/theme/shield_colors.h"

#include <QColor>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace vantel::smarthome {

namespace {

// Prints -55.0 as "-55" and -55.5 as "-55.5". Whole values go through qint64 because
// QString::number keeps six significant digits of a double and would turn 1234567 into
// "1.23457e+06".
QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value);
}

} // namespace

const QList<LevelBand> &levelBands()
{
    // The order has to match the SignalLevel enumerators: bandOf uses the level as an index, and
    // y() takes the index as the quarter of the plot.
    static const QList<LevelBand> bands{{-40, -55, SignalLevel::Excellent},
                                        {-55, -67, SignalLevel::Good},
                                        {-67, -75, SignalLevel::Fair},
                                        {-75, -95, SignalLevel::Weak}};
    return bands;
}

LevelBand bandOf(SignalLevel level)
{
    return levelBands().at(int(level));
}

SignalLevel levelOf(double dbm)
{
    // An edge belongs to the stronger level: -55 is Excellent, -55.5 is Good and -75 is still
    // Fair.
    if (dbm >= -55)
        return SignalLevel::Excellent;
    if (dbm >= -67)
        return SignalLevel::Good;
    if (dbm >= -75)
        return SignalLevel::Fair;
    return SignalLevel::Weak;
}

SignalLevel levelOfNetwork(const QJsonObject &entry, const std::optional<QString> &quality)
{
    if (isMine(entry) && quality) {
        for (SignalLevel level :
             {SignalLevel::Excellent, SignalLevel::Good, SignalLevel::Fair, SignalLevel::Weak}) {
            // The match is exact and case-sensitive: "good" counts, while "Good" falls through to
            // the dBm rule below.
            if (levelName(level) == *quality)
                return level;
        }
    }
    return levelOf(entry.value(QStringLiteral("dbm")).toDouble());
}

QString levelLabel(SignalLevel level)
{
    switch (level) {
    case SignalLevel::Excellent:
        return QStringLiteral("Excellent");
    case SignalLevel::Good:
        return QStringLiteral("Good");
    case SignalLevel::Fair:
        return QStringLiteral("Fair");
    case SignalLevel::Weak:
        break;
    }
    return QStringLiteral("Weak");
}

QString levelName(SignalLevel level)
{
    return levelLabel(level).toLower();
}

QColor levelColour(SignalLevel level, const ShieldColors &colours)
{
    switch (level) {
    case SignalLevel::Excellent:
    case SignalLevel::Good:
        return colours.success;
    case SignalLevel::Fair:
        return colours.warning;
    case SignalLevel::Weak:
        break;
    }
    return colours.danger;
}

QString networkName(const QJsonObject &entry)
{
    const QJsonValue ssid = entry.value(QStringLiteral("ssid"));
    // A numeric ssid is accepted too, so 1234 gives "1234"; other JSON types count as no name.
    QString name = ssid.isString() ? ssid.toString().trimmed()
                                   : (ssid.isDouble() ? numberText(ssid.toDouble()) : QString());
    return name.isEmpty() ? QStringLiteral("Hidden network") : name;
}

int channelOf(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("channel")).toInt();
}

double widthOf(const QJsonObject &entry)
{
    const QJsonValue width = entry.value(QStringLiteral("width_mhz"));
    return width.isDouble() ? width.toDouble() : 20.0;
}

bool isMine(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("mine")).toBool(false);
}

bool isYours(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("yours")).toBool(false);
}

const QList<ChannelRange> &channelRanges()
{
    static const QList<ChannelRange> ranges{{32, 68, QStringLiteral("32–68")},
                                            {96, 144, QStringLiteral("96–144")},
                                            {149, 177, QStringLiteral("149–177")}};
    return ranges;
}

int autoRange(const QList<QJsonObject> &networks)
{
    // The fallback for an empty list. An own channel of 100 gives index 1, while 80 lies in a gap
    // between two ranges and ends at index 0.
    int channel = 36;
    const auto mine = std::find_if(networks.begin(), networks.end(), isMine);
    if (mine != networks.end())
        channel = channelOf(*mine);
    else if (!networks.isEmpty())
        channel = channelOf(networks.first());
    const QList<ChannelRange> &ranges = channelRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        if (channel >= ranges.at(i).first && channel <= ranges.at(i).last)
            return i;
    }
    return 0;
}

Span spanFor(const QList<QJsonObject> &networks, const QString &band, std::optional<int> chosenRange)
{
    if (is24(band))
        return Span{-1, 15};
    const QList<ChannelRange> &ranges = channelRanges();
    int index = chosenRange.value_or(autoRange(networks));
    if (index < 0 || index >= ranges.size())
        index = 0;
    return Span{ranges.at(index).first, ranges.at(index).last};
}

QList<QJsonObject> drawnNetworks(const QList<QJsonObject> &networks, const Span &span)
{
    QList<QJsonObject> drawn;
    for (const QJsonObject &entry : networks) {
        const int channel = channelOf(entry);
        // An 80 MHz hill reaches 8 channels to either side, so a network centred just past the
        // edge can still show its slope. For the span 32 to 68 this keeps channels 24 to 76.
        if (channel >= span.first - 8 && channel <= span.last + 8)
            drawn.append(entry);
    }
    return drawn;
}

std::optional<int> ownChannel(const QList<QJsonObject> &drawn)
{
    for (const QJsonObject &entry : drawn) {
        if (isMine(entry))
            return channelOf(entry);
    }
    return std::nullopt;
}

std::optional<int> bestChannel(std::optional<int> recommended, std::optional<int> own, const Span &span)
{
    if (!recommended || (own && *own == *recommended) || *recommended < span.first ||
        *recommended > span.last)
        return std::nullopt;
    return recommended;
}

QList<int> ticks(const Span &span, bool twoFour)
{
    const int step = twoFour ? 1 : 4;
    // Rounds up to a multiple of the step: 149 becomes 152, so that range is labelled 152, 156 and
    // on to 176. The division is done in double because integer division would drop the fraction
    // before ceil sees it.
    int start = int(std::ceil(double(span.first) / step)) * step;
    QList<int> out;
    for (int channel = start; channel <= span.last; channel += step) {
        if (channel >= 1)
            out.append(channel);
    }
    return out;
}

QList<LegendEntry> legendEntries(const QList<QJsonObject> &drawn, bool bestShown)
{
    bool own = false, router = false, neighbours = false;
    for (const QJsonObject &entry : drawn) {
        if (isMine(entry))
            own = true;
        else if (isYours(entry))
            router = true;
        else
            neighbours = true;
    }
    QList<LegendEntry> out;
    if (own)
        out.append({LegendRole::Own, LegendKind::Swatch, QStringLiteral("Your network")});
    if (router)
        out.append({LegendRole::Router, LegendKind::Swatch, QStringLiteral("Your router's other networks")});
    if (neighbours)
        out.append({LegendRole::Neighbours, LegendKind::Neighbours, QStringLiteral("Neighbours' networks")});
    if (bestShown)
        out.append({LegendRole::Best, LegendKind::Dash, QStringLiteral("Best channel")});
    return out;
}

QList<QJsonObject> paintOrder(const QList<QJsonObject> &drawn)
{
    QList<QJsonObject> ordered = drawn;
    // Later hills cover earlier ones, which leaves the own network on top. Two own entries compare
    // as equal, as the sort needs a consistent ordering, and so keep their report order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const bool mineA = isMine(a), mineB = isMine(b);
        if (mineA != mineB)
            return mineB;
        if (mineA)
            return false;
        return a.value(QStringLiteral("dbm")).toDouble() < b.value(QStringLiteral("dbm")).toDouble();
    });
    return ordered;
}

QList<HillStyle> hillStyles(const QList<QJsonObject> &ordered)
{
    QList<HillStyle> out;
    // Counts neighbours alone, so own and router hills in between use up no colour. The seventh
    // neighbour gets index 0 again.
    int neighbours = 0;
    for (const QJsonObject &entry : ordered) {
        if (isMine(entry))
            out.append({HillColour::Own, 0});
        else if (isYours(entry))
            out.append({HillColour::Router, 0});
        else
            out.append({HillColour::Neighbour, neighbours++ % 6});
    }
    return out;
}

// ---- SpectrumGeometry ----

SpectrumGeometry::SpectrumGeometry(QSizeF size, Span span, bool twoFour, std::optional<QString> quality)
    : m_size(size), m_span(span), m_twoFour(twoFour), m_quality(std::move(quality)),
      m_w(size.width() - kLeft - kRight), m_h(size.height() - kTop - kBottom)
{
}

double SpectrumGeometry::x(double channel) const
{
    // A chart 500 px wide has 410 px of plot; on the span -1 to 15, channel 7 lands at 80 + 8 / 16
    // * 410 = 285. Channels outside the span give positions outside the plot, and an empty span
    // divides by 1 instead of 0.
    const double range = double(m_span.last - m_span.first);
    return kLeft + (channel - m_span.first) / (range > 0 ? range : 1) * m_w;
}

double SpectrumGeometry::y(double dbm) const
{
    // Each band fills a quarter of the height however many dB it covers, so the scale is linear
    // only within a band. With a plot height of 234, -61 is halfway through the second band: 10 +
    // 234 * 1.5 / 4 = 97.75. The clamp keeps weaker and stronger values on the plot's edges.
    const double value = std::clamp(dbm, -95.0, -40.0);
    const QList<LevelBand> &bands = levelBands();
    int i = 0;
    while (i < bands.size() - 1 && bands.at(i).bottom > value)
        ++i;
    const LevelBand &band = bands.at(i);
    return kTop + m_h * (i + (band.top - value) / (band.top - band.bottom)) / 4.0;
}

double SpectrumGeometry::half(const QJsonObject &entry) const
{
    // Channel numbers are 5 MHz apart, so half a width in channels is MHz / 10: 80 MHz reaches 8
    // to either side. On 2.4 GHz the width is ignored; hills on 1 and 6 end at 3.2 and start at
    // 3.8, leaving a gap.
    return m_twoFour ? 2.2 : widthOf(entry) / 10.0;
}

double SpectrumGeometry::peakDbm(const QJsonObject &entry) const
{
    const LevelBand band = bandOf(levelOfNetwork(entry, m_quality));
    const double dbm = entry.value(QStringLiteral("dbm")).toDouble();
    // Keeps the peak inside the band of the level shown, even when the quality word and the dBm
    // disagree, and at least a fifth above the band's lower edge. With "good" and -80 dBm, the own
    // peak sits at -67 + 0.2 * 12 = -64.6.
    return std::clamp(dbm, band.bottom + 0.2 * (band.top - band.bottom), band.top);
}

QPainterPath SpectrumGeometry::hill(const QJsonObject &entry, double grow) const
{
    const double c = channelOf(entry);
    const double h = half(entry);
    // Growth scales the distance above the -95 floor in dBm, before y() bends the scale: 0 gives a
    // flat line and 1 the full peak.
    const double top = y((peakDbm(entry) + 95) * grow - 95);
    const double fl = y(-95);
    QPainterPath path;
    path.moveTo(x(c - h), fl);
    // Samples 41 points from the left foot (g = -1) to the right one (g = 1). The height follows
    // cosine to the power 1.6, so halfway out about 57 % is left. The max with 0 matters because a
    // negative base with a fractional exponent gives NaN.
    for (int i = 0; i <= 40; ++i) {
        const double g = i / 20.0 - 1;
        const double cosine = std::cos(g * M_PI / 2);
        const double f = cosine >= 1 ? 1 : std::pow(std::max(0.0, cosine), 1.6);
        path.lineTo(x(c + g * h), fl - f * (fl - top));
    }
    path.closeSubpath();
    return path;
}

QRectF SpectrumGeometry::labelPill(const QJsonObject &entry, QSizeF textSize) const
{
    const double w = textSize.width() + 16;
    const double h = textSize.height() + 8;
    QRectF pill(x(channelOf(entry)) - w / 2, y(peakDbm(entry)) - 19 - h / 2, w, h);
    // The right edge is checked after the left one, so it wins for a pill wider than the plot. The
    // position uses the full peak and does not follow the grow animation.
    if (pill.left() < kLeft + 2)
        pill.moveLeft(kLeft + 2);
    if (pill.right() > kLeft + m_w)
        pill.moveRight(kLeft + m_w);
    if (pill.top() < kTop)
        pill.moveTop(kTop);
    return pill;
}

QRectF tooltipBox(QPointF hover, QSizeF box, double chartWidth)
{
    double left = hover.x() + 14;
    double top = hover.y() - (box.height() + 8);
    left = std::min(left, chartWidth - box.width() - 4);
    top = std::max(top, 4.0);
    return QRectF(QPointF(left, top), box);
}

QStringList tooltipLines(const QJsonObject &entry, const std::optional<QString> &quality)
{
    QString role;
    if (isMine(entry))
        role = QStringLiteral("Your network, the one this Mac uses");
    else if (isYours(entry))
        role = QStringLiteral("Your router's other network");
    else
        role = QStringLiteral("A neighbour's network");
    // For the own network the word may come from quality, while the number printed next to it is
    // the raw dBm of the entry.
    const SignalLevel level = levelOfNetwork(entry, quality);
    return {networkName(entry), role,
            levelLabel(level) + QStringLiteral(" signal here (") +
                numberText(entry.value(QStringLiteral("dbm")).toDouble()) + QStringLiteral(" dBm)"),
            QStringLiteral("Channel ") + QString::number(channelOf(entry)) + QStringLiteral(", ") +
                QString::number(qint64(std::llround(widthOf(entry)))) + QStringLiteral(" MHz wide")};
}

bool overlap(const QJsonObject &a, const QJsonObject &b)
{
    // On 5 GHz the limit is the sum of both half widths: 80 and 20 MHz give 10, so channels 36 and
    // 44 overlap but 36 and 48 do not. On 2.4 GHz, 1 and 5 overlap and 1 and 6 do not. The band is
    // read from the first entry, so both have to be of the same band.
    const int gap = std::abs(channelOf(a) - channelOf(b));
    if (is24(a.value(QStringLiteral("band")).toString()))
        return gap < 5;
    return gap < (widthOf(a) + widthOf(b)) / 10.0;
}

QString verdict(const QList<QJsonObject> &spectrum, const QString &band,
                const QList<QJsonObject> &bandNetworks)
{
    const auto mine = std::find_if(spectrum.begin(), spectrum.end(), isMine);
    const bool hasMine = mine != spectrum.end();
    // The own network is looked up in the whole report, because the last sentence below names its
    // band when another band is shown.
    if (hasMine && mine->value(QStringLiteral("band")).toString() == band) {
        const QString name = networkName(*mine);
        const QString channel = QString::number(channelOf(*mine));
        qsizetype count = 0;
        for (const QJsonObject &entry : bandNetworks) {
            if (!isMine(entry) && overlap(*mine, entry))
                ++count;
        }
        if (count == 0)
            return name + QStringLiteral(" has channel ") + channel +
                   QStringLiteral(" to itself: no other network nearby uses it.");
        const QString who = count == 1 ? QStringLiteral("One other network shares")
                                       : QString::number(count) + QStringLiteral(" other networks share");
        return who + QStringLiteral(" the air with ") + name + QStringLiteral(" on channel ") + channel +
               QStringLiteral(", so they take turns and each is a little slower.");
    }
    if (bandNetworks.isEmpty())
        return QStringLiteral("No networks on ") + band + QStringLiteral(" are in range.");
    const qsizetype n = bandNetworks.size();
    const QString count =
        n == 1 ? QStringLiteral("One network") : QString::number(n) + QStringLiteral(" networks");
    const QString uses =
        hasMine ? mine->value(QStringLiteral("band")).toString() : QStringLiteral("the other band");
    return count + QStringLiteral(" on ") + band + QStringLiteral(" ") +
           (n == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
           QStringLiteral(" in range. Your Wi-Fi uses ") + uses +
           QStringLiteral(", so they don't slow it down.");
}

} // namespace vantel::smarthome
