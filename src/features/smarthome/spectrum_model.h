#pragma once
// The layout of the Wi-Fi spectrum chart, free of widgets: signal levels and their bands, the channel span of
// a band (with the three 5 GHz ranges), which networks are drawn and in which order and colour, where a hill,
// a tick, a peak label and the tooltip go, and the analyzer's overlap rule and verdict sentence. The painter
// and the analyzer only read what these functions give.

#include <QJsonObject>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QColor;

namespace vantel {
class ShieldColors;
}

namespace vantel::smarthome {

// How strong a signal is, strongest first.
enum class SignalLevel
{
    Excellent,
    Good,
    Fair,
    Weak
};

struct LevelBand
{
    double top;    // the stronger edge, dBm
    double bottom; // the weaker edge
    SignalLevel level;
};

// The four bands, strongest first: -40..-55, -55..-67, -67..-75, -75..-95.
const QList<LevelBand> &levelBands();
LevelBand bandOf(SignalLevel level);

SignalLevel levelOf(double dbm);
// The own network ("mine" true) follows the engine's quality word when it names a level; every other entry,
// and the own one without such a word, goes by its "dbm".
SignalLevel levelOfNetwork(const QJsonObject &entry, const std::optional<QString> &quality);
QString levelLabel(SignalLevel level); // "Excellent" ...
QString levelName(SignalLevel level);  // "excellent" ...
QColor levelColour(SignalLevel level, const ShieldColors &colours);

// The entry's "ssid", trimmed; "Hidden network" when that leaves nothing.
QString networkName(const QJsonObject &entry);

// Reading an entry.
int channelOf(const QJsonObject &entry);
double widthOf(const QJsonObject &entry); // "width_mhz", 20 when absent
bool isMine(const QJsonObject &entry);
bool isYours(const QJsonObject &entry);

// One of the three 5 GHz channel ranges.
struct ChannelRange
{
    int first;
    int last;
    QString label;
};
const QList<ChannelRange> &channelRanges();

inline bool is24(const QString &band)
{
    return band == QStringLiteral("2.4 GHz");
}

struct Span
{
    int first = -1;
    int last = 15;
    bool operator==(const Span &) const = default;
};

// The range index the 5 GHz chart shows while none is chosen: the one holding the own network's channel, else
// the first network's, else 36; the first range when none holds it.
int autoRange(const QList<QJsonObject> &networks);
// The channels shown: -1..15 on 2.4 GHz; else the chosen range, or the automatic one.
Span spanFor(const QList<QJsonObject> &networks, const QString &band, std::optional<int> chosenRange);
// The networks within 8 channels of the span, in the given order.
QList<QJsonObject> drawnNetworks(const QList<QJsonObject> &networks, const Span &span);
// The channel of the first drawn network that is the own one.
std::optional<int> ownChannel(const QList<QJsonObject> &drawn);
// The recommended channel, when it is given, differs from the own channel and lies within the span.
std::optional<int> bestChannel(std::optional<int> recommended, std::optional<int> own, const Span &span);
// The tick channels: every channel on 2.4 GHz, every fourth on 5 GHz, 1 and above only.
QList<int> ticks(const Span &span, bool twoFour);

// The legend entries that apply, in order.
enum class LegendKind
{
    Swatch,
    Neighbours,
    Dash
};
enum class LegendRole
{
    Own,
    Router,
    Neighbours,
    Best
};
struct LegendEntry
{
    LegendRole role;
    LegendKind kind;
    QString label;
};
QList<LegendEntry> legendEntries(const QList<QJsonObject> &drawn, bool bestShown);

// The drawing order: the own network last, the others by "dbm", weakest first. Stable.
QList<QJsonObject> paintOrder(const QList<QJsonObject> &drawn);

// Which colour each network of the paint order takes.
enum class HillColour
{
    Own,
    Router,
    Neighbour
};
struct HillStyle
{
    HillColour colour;
    int neighbour = 0; // 0..5, for neighbours: the n-th neighbour drawn takes n mod 6
};
QList<HillStyle> hillStyles(const QList<QJsonObject> &ordered);

// The plot geometry of one paint.
class SpectrumGeometry
{
public:
    static constexpr double kLeft = 80;
    static constexpr double kRight = 10;
    static constexpr double kTop = 10;
    static constexpr double kBottom = 46;

    SpectrumGeometry(QSizeF size, Span span, bool twoFour, std::optional<QString> quality = std::nullopt);

    double plotWidth() const { return m_w; }
    double plotHeight() const { return m_h; }
    double floor() const { return kTop + m_h; }
    QRectF plotRect() const { return QRectF(kLeft, kTop, m_w, m_h); }

    double x(double channel) const;
    double y(double dbm) const;
    double half(const QJsonObject &entry) const;
    double peakDbm(const QJsonObject &entry) const;
    // The hill of an entry at a growth of 0..1 (already eased).
    QPainterPath hill(const QJsonObject &entry, double grow) const;

    // The pill of a peak label whose text measures textSize: centred on the peak, 19 px above it, kept
    // inside.
    QRectF labelPill(const QJsonObject &entry, QSizeF textSize) const;

    const Span &span() const { return m_span; }

private:
    QSizeF m_size;
    Span m_span;
    bool m_twoFour;
    std::optional<QString> m_quality;
    double m_w;
    double m_h;
};

// The tooltip box of the hovered point: 14 px right of it and its height plus 8 above, kept 4 px inside the
// chart's right edge and top.
QRectF tooltipBox(QPointF hover, QSizeF box, double chartWidth);

// The tooltip's four lines for a network.
QStringList tooltipLines(const QJsonObject &entry, const std::optional<QString> &quality);

// Whether two spectrum entries share the air: on 2.4 GHz when their channels are less than 5 apart; on 5 GHz
// when less than the sum of their widths over 10.
bool overlap(const QJsonObject &a, const QJsonObject &b);

// The analyzer's verdict on the shown band: spectrum is the whole report, bandNetworks its entries on band.
QString verdict(const QList<QJsonObject> &spectrum, const QString &band,
                const QList<QJsonObject> &bandNetworks);

} // namespace vantel::smarthome
