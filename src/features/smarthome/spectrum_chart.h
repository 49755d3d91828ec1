#pragma once
// The Wi-Fi spectrum chart: the networks of one band as hills over their channels, over the four signal-level
// bands, with a legend, the 5 GHz range menu, peak labels, a tooltip for the hill under the pointer and a
// grow animation on the shared frame ticker (a still frame when animations are reduced). The layout comes
// from spectrum_model.h; this file only paints it.

#include "features/smarthome/spectrum_model.h"
#include "kit/theme/shield_colors.h"

#include <QAbstractButton>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <optional>

class QMenu;
class QPainter;

namespace vantel::kit {
class Tween;
}
namespace vantel::cards {
class FlowLayout;
}

namespace vantel::smarthome {

// The colours and fonts of one paint, taken from the theme.
struct SpectrumPalette
{
    QColor own;
    QColor router;
    QColor grid;
    QColor axis;
    QColor muted;
    QColor text;
    QColor surface;
    ShieldColors roles;
    QList<QColor> neighbours;

    static SpectrumPalette of(const QWidget *widget);
    static SpectrumPalette forTheme(bool dark);
    QColor colourOf(const HillStyle &style) const;
};

// What one paint draws.
struct SpectrumScene
{
    QList<QJsonObject> drawn; // the networks within reach of the span, in report order
    Span span;
    bool twoFour = false;
    double grow = 1; // eased, 0..1
    std::optional<int> best;
    std::optional<QString> quality;
    std::optional<QPointF> hover;
};

// Paints the plot into a rectangle of the given size at the painter's origin; gives the hovered network.
std::optional<QJsonObject> paintSpectrum(QPainter &painter, QSizeF size, const SpectrumScene &scene,
                                         const SpectrumPalette &palette);

// The scene of a chart's data at a growth.
SpectrumScene sceneFor(const QList<QJsonObject> &networks, const QString &band,
                       std::optional<int> chosenRange, std::optional<int> recommended,
                       std::optional<QString> quality, double grow);

class SpectrumPlot;
class RangeButton;

class WifiSpectrumChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 290;
    static constexpr int kGrowMs = 900;

    explicit WifiSpectrumChart(QWidget *parent = nullptr);
    ~WifiSpectrumChart() override;

    // A new band resets the chosen range and regrows the hills; the same band keeps both.
    void setData(QList<QJsonObject> networks, QString band, std::optional<int> recommended,
                 std::optional<QString> quality);

    // Picks a 5 GHz range (none: automatic) and regrows the hills.
    void chooseRange(std::optional<int> range);

    const QList<QJsonObject> &networks() const { return m_networks; }
    QString band() const { return m_band; }
    std::optional<int> chosenRange() const { return m_range; }
    Span span() const;
    // The grow value as the painter gets it (eased).
    double grow() const;
    bool growing() const;
    SpectrumScene scene() const;
    QList<LegendEntry> legend() const { return m_legend; }
    QWidget *rangeButton() const;
    QWidget *plot() const;
    // The range menu as it opens (built anew each time).
    QMenu *buildRangeMenu();
    // The network under the pointer after the last paint.
    std::optional<QJsonObject> hovered() const;
    void setHover(std::optional<QPointF> point);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SpectrumPlot;
    void regrow();
    void syncHeader();

    QList<QJsonObject> m_networks;
    QString m_band;
    std::optional<int> m_recommended;
    std::optional<QString> m_quality;
    std::optional<int> m_range;
    bool m_everShown = false;
    QList<LegendEntry> m_legend;
    kit::Tween *m_grow;
    QWidget *m_legendBox;
    cards::FlowLayout *m_legendFlow;
    RangeButton *m_rangeButton;
    SpectrumPlot *m_plot;
};

} // namespace vantel::smarthome
