// The spectrum chart's layout and the analyzer's rules as plain functions: signal levels, the channel span
// and its ranges, the drawn networks, the best channel, ticks, the plot geometry, the paint order and
// colours, the peak label and tooltip places, the overlap rule and the verdict sentences.

#include "features/smarthome/spectrum_model.h"

#include <QJsonArray>
#include <QTest>

using namespace vantel::smarthome;

namespace {

// Builds one network entry in the form the model reads. The bssid is made from channel and dBm
// alone, so two entries with the same pair share it even when their names differ. "mine" marks the
// network this Mac uses, "yours" another network of the same router.
QJsonObject net(const char *ssid, const char *band, int channel, int dbm, bool mine = false,
                bool yours = false, std::optional<int> width = std::nullopt)
{
    QJsonObject e{{QStringLiteral("ssid"), QString::fromUtf8(ssid)},
                  {QStringLiteral("bssid"), QStringLiteral("b-%1-%2").arg(channel).arg(dbm)},
                  {QStringLiteral("band"), QLatin1String(band)},
                  {QStringLiteral("channel"), channel},
                  {QStringLiteral("dbm"), dbm},
                  {QStringLiteral("mine"), mine},
                  {QStringLiteral("yours"), yours}};
    // The key is left out when no width is given, so the tests also reach the model's own default
    // of 20 MHz.
    if (width)
        e.insert(QStringLiteral("width_mhz"), *width);
    return e;
}

using Nets = QList<QJsonObject>;

} // namespace

// Qt Test stores row values by meta type, so QTest::addColumn and QFETCH need these types
// declared. The macro must stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Nets)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

class SpectrumModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first, then the test once per row. The rows sit on
    // both sides of each limit: -55, -67 and -75 still belong to the better level, and one dB less
    // falls to the next.
    void levels_data()
    {
        QTest::addColumn<double>("dbm");
        QTest::addColumn<int>("level");
        QTest::newRow("-30") << -30.0 << int(SignalLevel::Excellent);
        QTest::newRow("-55") << -55.0 << int(SignalLevel::Excellent);
        QTest::newRow("-56") << -56.0 << int(SignalLevel::Good);
        QTest::newRow("-67") << -67.0 << int(SignalLevel::Good);
        QTest::newRow("-68") << -68.0 << int(SignalLevel::Fair);
        QTest::newRow("-75") << -75.0 << int(SignalLevel::Fair);
        QTest::newRow("-76") << -76.0 << int(SignalLevel::Weak);
    }
    void levels()
    {
        QFETCH(double, dbm);
        QFETCH(int, level);
        QCOMPARE(int(levelOf(dbm)), level);
    }

    // A known quality word overrides the measured strength of the own network: -80 dBm is Weak by
    // number but reads Excellent here. An unknown word, or none, falls back to the level by dBm.
    void ownNetworkFollowsTheQualityWord()
    {
        const QJsonObject own = net("Home", "5 GHz", 36, -80, true);
        QCOMPARE(levelOfNetwork(own, QStringLiteral("excellent")), SignalLevel::Excellent);
        QCOMPARE(levelOfNetwork(own, QStringLiteral("nonsense")), SignalLevel::Weak);
        QCOMPARE(levelOfNetwork(own, std::nullopt), SignalLevel::Weak);
        // Only the own network follows the word.
        QCOMPARE(levelOfNetwork(net("Other", "5 GHz", 36, -80), QStringLiteral("excellent")),
                 SignalLevel::Weak);
        QCOMPARE(levelLabel(SignalLevel::Fair), QStringLiteral("Fair"));
    }

    // Names are trimmed, and a blank or absent one gets a fixed text. Markup comes back unchanged,
    // so code that shows a name as rich text has to escape it first.
    void names()
    {
        QCOMPARE(networkName(net("  Cafe  ", "5 GHz", 36, -60)), QStringLiteral("Cafe"));
        QCOMPARE(networkName(net("   ", "5 GHz", 36, -60)), QStringLiteral("Hidden network"));
        QCOMPARE(networkName(QJsonObject{}), QStringLiteral("Hidden network"));
        QCOMPARE(networkName(net("<b>x</b>", "5 GHz", 36, -60)), QStringLiteral("<b>x</b>"));
    }

    // On 5 GHz the span is one of three ranges: 32 to 68, 96 to 144 or 149 to 177. A chosen index
    // wins, then the own network's channel decides, then that of the first network, and 32 to 68
    // remains when none of these gives a range.
    void spans_data()
    {
        QTest::addColumn<Nets>("networks");
        QTest::addColumn<QString>("band");
        QTest::addColumn<std::optional<int>>("chosen");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("2.4 GHz is fixed")
            << Nets{net("A", "2.4 GHz", 6, -50, true)} << "2.4 GHz" << std::optional<int>() << -1 << 15;
        QTest::newRow("own on 149") << Nets{net("A", "5 GHz", 36, -50), net("B", "5 GHz", 149, -50, true)}
                                    << "5 GHz" << std::optional<int>() << 149 << 177;
        // List order decides here, not strength: both entries have -50 dBm, and the one on 100
        // comes first.
        QTest::newRow("first on 100, none own")
            << Nets{net("A", "5 GHz", 100, -50), net("B", "5 GHz", 36, -50)} << "5 GHz"
            << std::optional<int>() << 96 << 144;
        QTest::newRow("no networks") << Nets{} << "5 GHz" << std::optional<int>() << 32 << 68;
        QTest::newRow("channel in no range")
            << Nets{net("A", "5 GHz", 80, -50)} << "5 GHz" << std::optional<int>() << 32 << 68;
        // The chosen value is an index from zero, so 2 means the third range, even though the own
        // network on 36 is then not drawn.
        QTest::newRow("chosen range wins")
            << Nets{net("A", "5 GHz", 36, -50, true)} << "5 GHz" << std::optional<int>(2) << 149 << 177;
    }
    void spans()
    {
        QFETCH(Nets, networks);
        QFETCH(QString, band);
        QFETCH(std::optional<int>, chosen);
        QFETCH(int, first);
        QFETCH(int, last);
        const Span span = spanFor(networks, band, chosen);
        QCOMPARE(span.first, first);
        QCOMPARE(span.last, last);
    }

    // A network is kept up to 8 channels beyond either end of the span, which is half the width of
    // an 80 MHz hill, so a hill centred outside can still show its slope. For 32 to 68 that keeps
    // 24 and 76 and drops 23 and 77.
    void drawnAndBest()
    {
        const Span span{32, 68};
        const Nets all{net("edge low", "5 GHz", 24, -60), net("too low", "5 GHz", 23, -60),
                       net("own", "5 GHz", 44, -50, true), net("edge high", "5 GHz", 76, -60),
                       net("too high", "5 GHz", 77, -60)};
        const Nets drawn = drawnNetworks(all, span);
        QCOMPARE(drawn.size(), 3);
        QCOMPARE(networkName(drawn.at(0)), QStringLiteral("edge low"));
        QCOMPARE(networkName(drawn.at(2)), QStringLiteral("edge high"));
        QCOMPARE(ownChannel(drawn), std::optional<int>(44));
        // A best channel is only offered as a change the chart can show. With no own network to
        // compare against, only the span matters.
        QCOMPARE(bestChannel(52, 44, span), std::optional<int>(52));
        QCOMPARE(bestChannel(44, 44, span), std::nullopt);  // the own channel
        QCOMPARE(bestChannel(149, 44, span), std::nullopt); // outside the span
        QCOMPARE(bestChannel(std::nullopt, 44, span), std::nullopt);
        QCOMPARE(bestChannel(68, std::nullopt, span), std::optional<int>(68)); // inclusive
    }

    // On 2.4 GHz the span starts at -1 but the ticks start at 1. On 5 GHz the ticks are the
    // multiples of 4 inside the span, so 149 to 177 starts at 152 and ends at 176.
    void tickChannels()
    {
        QList<int> oneToFifteen;
        for (int c = 1; c <= 15; ++c)
            oneToFifteen << c;
        QCOMPARE(ticks(Span{-1, 15}, true), oneToFifteen);
        QCOMPARE(ticks(Span{32, 68}, false), (QList<int>{32, 36, 40, 44, 48, 52, 56, 60, 64, 68}));
        QCOMPARE(ticks(Span{96, 144}, false).first(), 96);
        QCOMPARE(ticks(Span{96, 144}, false).last(), 144);
        QCOMPARE(ticks(Span{149, 177}, false), (QList<int>{152, 156, 160, 164, 168, 172, 176}));
    }

    // The margins are 80 px left, 10 right, 10 above and 46 below, so 490 by 346 leaves a plot of
    // 400 by 290. Channels are spaced evenly: 50 is halfway from 32 to 68 and lands at 80 + 200 =
    // 280.
    void geometry()
    {
        const SpectrumGeometry g(QSizeF(490, 346), Span{32, 68}, false);
        QCOMPARE(g.plotWidth(), 400.0);
        QCOMPARE(g.plotHeight(), 290.0);
        QCOMPARE(g.x(32), 80.0);
        QCOMPARE(g.x(68), 480.0);
        QCOMPARE(g.x(50), 280.0);
        QCOMPARE(g.y(-30), 10.0); // clamped to -40, the top
        QCOMPARE(g.y(-40), 10.0);
        // Height is not linear in dBm over the whole scale. The four bands between -40, -55, -67,
        // -75 and -95 get 72.5 px each, and only inside a band is it linear. So -71, halfway
        // through the third band, lies at 10 + 2.5 * 72.5 = 191.25.
        QCOMPARE(g.y(-55), 10 + 290 / 4.0);
        QCOMPARE(g.y(-67), 10 + 290 / 2.0);
        QCOMPARE(g.y(-71), 10 + 290 * (2 + 0.5) / 4);
        QCOMPARE(g.y(-95), 300.0);
        QCOMPARE(g.y(-120), 300.0);
        QCOMPARE(g.floor(), 300.0);
    }

    // Half-widths count channel numbers, which are 5 MHz apart: 80 MHz covers 16 of them, so half
    // is 8. On 2.4 GHz the result stays 2.2 even though this entry says 40 MHz, which by the same
    // sum would give 4.
    void halfWidths()
    {
        const SpectrumGeometry twoFour(QSizeF(500, 346), Span{-1, 15}, true);
        QCOMPARE(twoFour.half(net("A", "2.4 GHz", 13, -60, false, false, 40)), 2.2);
        const SpectrumGeometry five(QSizeF(500, 346), Span{32, 68}, false);
        QCOMPARE(five.half(net("A", "5 GHz", 36, -60, false, false, 80)), 8.0);
        QCOMPARE(five.half(net("A", "5 GHz", 36, -60)), 2.0); // 20 MHz when absent
    }

    // The peak is the dBm value held inside the band of the network's level, with the band's lower
    // end raised by 20 %. The weak band is 20 dB deep, so its lowest peak is -95 + 4 = -91 and a
    // very faint network still has a hill.
    void peaks_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<std::optional<QString>>("quality");
        QTest::addColumn<double>("peak");
        QTest::newRow("strong stops at -40")
            << net("A", "5 GHz", 36, -30) << std::optional<QString>() << -40.0;
        QTest::newRow("weak floor is 20 % up its band")
            << net("A", "5 GHz", 36, -95) << std::optional<QString>() << -91.0;
        // With a quality word the band comes from the word: "weak" pulls -60 down to -75, the top
        // of its band, and "excellent" lifts -80 to -55 + 3 = -52.
        QTest::newRow("own weak at -60")
            << net("A", "5 GHz", 36, -60, true) << std::optional<QString>("weak") << -75.0;
        QTest::newRow("own excellent at -80")
            << net("A", "5 GHz", 36, -80, true) << std::optional<QString>("excellent") << -52.0;
        QTest::newRow("in its band") << net("A", "5 GHz", 36, -70) << std::optional<QString>() << -70.0;
    }
    void peaks()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(std::optional<QString>, quality);
        QFETCH(double, peak);
        const SpectrumGeometry g(QSizeF(500, 346), Span{32, 68}, false, quality);
        QCOMPARE(g.peakDbm(entry), peak);
    }

    // Growth scales the dBm above -95 before the value is turned into pixels. For a peak of -40,
    // half growth gives 55 * 0.5 - 95 = -67.5, which is not half the pixel height because the
    // bands differ in depth.
    void hillsGrowFromTheFloor()
    {
        const SpectrumGeometry g(QSizeF(490, 346), Span{32, 68}, false);
        const QJsonObject entry = net("A", "5 GHz", 50, -40, false, false, 80);
        const QPainterPath flat = g.hill(entry, 0);
        QCOMPARE(flat.boundingRect().height(), 0.0);
        const QPainterPath grown = g.hill(entry, 1);
        const QRectF bounds = grown.boundingRect();
        QCOMPARE(bounds.top(), g.y(-40));
        QCOMPARE(bounds.bottom(), g.floor());
        QCOMPARE(bounds.left(), g.x(42));
        QCOMPARE(bounds.right(), g.x(58));
        QVERIFY(grown.elementCount() >= 42); // the start, 41 points (the first on the start), the close
        // Half grown is half as tall in dBm.
        QCOMPARE(g.hill(entry, 0.5).boundingRect().top(), g.y((-40 + 95) * 0.5 - 95));
    }

    // Role comes before strength in the paint order: neighbours, then the router's other networks,
    // then the own one, so nothing covers the own hill. The router's entry at -45 is stronger than
    // the own one at -50 and still comes before it.
    void orderAndColours()
    {
        Nets drawn{net("own", "5 GHz", 36, -50, true), net("router", "5 GHz", 40, -45, false, true)};
        for (int i = 0; i < 7; ++i)
            drawn << net(QByteArray("n" + QByteArray::number(i)).constData(), "5 GHz", 44, -60 - i);
        const Nets ordered = paintOrder(drawn);
        QCOMPARE(networkName(ordered.last()), QStringLiteral("own"));
        QCOMPARE(networkName(ordered.first()), QStringLiteral("n6")); // the weakest first
        QCOMPARE(networkName(ordered.at(ordered.size() - 2)), QStringLiteral("router"));
        // Styles match the networks by position, so they must be made from the same ordered list
        // that is painted. Neighbour colours are counted in that order: n6 to n1 take 0 to 5, and
        // n0 starts again at 0.
        const QList<HillStyle> styles = hillStyles(ordered);
        QCOMPARE(styles.last().colour, HillColour::Own);
        QCOMPARE(styles.at(ordered.size() - 2).colour, HillColour::Router);
        QList<int> neighbours;
        for (const HillStyle &s : styles)
            if (s.colour == HillColour::Neighbour)
                neighbours << s.neighbour;
        QCOMPARE(neighbours, (QList<int>{0, 1, 2, 3, 4, 5, 0})); // the seventh reuses the first colour
    }

    // The labels have a fixed order that does not follow the list: in the last row a neighbour
    // comes first, yet the own network's label leads.
    void legend_data()
    {
        QTest::addColumn<Nets>("drawn");
        QTest::addColumn<bool>("best");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("nothing") << Nets{} << false << QStringList{};
        QTest::newRow("best channel only") << Nets{} << true << QStringList{"Best channel"};
        QTest::newRow("all") << Nets{net("n", "5 GHz", 40, -60), net("own", "5 GHz", 36, -50, true),
                                     net("r", "5 GHz", 44, -50, false, true)}
                             << true
                             << QStringList{"Your network", "Your router's other networks",
                                            "Neighbours' networks", "Best channel"};
    }
    void legend()
    {
        QFETCH(Nets, drawn);
        QFETCH(bool, best);
        QFETCH(QStringList, labels);
        QStringList got;
        for (const LegendEntry &e : legendEntries(drawn, best))
            got << e.label;
        QCOMPARE(got, labels);
    }

    // The pill adds 8 px on each side of the text and 4 above and below. On channel 32 it would
    // start at 80 - 38 = 42, so it is pushed to 82, 2 px inside the plot. On the right and at the
    // top it stops exactly at the plot's edge.
    void labelsAndTooltipStayInside()
    {
        const SpectrumGeometry g(QSizeF(490, 346), Span{32, 68}, false);
        // Centred on the peak, 19 px above it.
        const QRectF middle = g.labelPill(net("A", "5 GHz", 50, -70), QSizeF(60, 14));
        QCOMPARE(middle.size(), QSizeF(76, 22));
        QCOMPARE(middle.center(), QPointF(g.x(50), g.y(-70) - 19));
        // Near the left, the right and the top.
        QCOMPARE(g.labelPill(net("A", "5 GHz", 32, -70), QSizeF(60, 14)).left(), 82.0);
        QCOMPARE(g.labelPill(net("A", "5 GHz", 68, -70), QSizeF(60, 14)).right(), 480.0);
        QCOMPARE(g.labelPill(net("A", "5 GHz", 50, -40), QSizeF(60, 14)).top(), 10.0);

        // The box goes 14 px right of the point and ends 8 px above it: 200 - 80 - 8 = 112. From x
        // 550 it would end at 714 and is pulled back to 4 px inside the width of 600; from y 30 it
        // would start at -58 and is held at 4.
        QCOMPARE(tooltipBox(QPointF(100, 200), QSizeF(150, 80), 600), QRectF(114, 112, 150, 80));
        QCOMPARE(tooltipBox(QPointF(550, 200), QSizeF(150, 80), 600).right(), 596.0);
        QCOMPARE(tooltipBox(QPointF(100, 30), QSizeF(150, 80), 600).top(), 4.0);
    }

    // The signal word follows the level rule while the number stays as measured, so the own
    // network at -52 dBm reads "Good" when the quality word says so.
    void tooltipText()
    {
        QCOMPARE(tooltipLines(net("Home", "5 GHz", 36, -52, true, false, 80), QStringLiteral("good")),
                 (QStringList{"Home", "Your network, the one this Mac uses", "Good signal here (-52 dBm)",
                              "Channel 36, 80 MHz wide"}));
        QCOMPARE(tooltipLines(net("", "2.4 GHz", 6, -70, false, true), std::nullopt),
                 (QStringList{"Hidden network", "Your router's other network", "Fair signal here (-70 dBm)",
                              "Channel 6, 20 MHz wide"}));
        QCOMPARE(tooltipLines(net("N", "2.4 GHz", 6, -80), std::nullopt).at(1),
                 QStringLiteral("A neighbour's network"));
    }

    // Two networks overlap when their channels are closer than the sum of their half-widths. On
    // 2.4 GHz that sum is 2.2 + 2.2 = 4.4, so four channels apart overlap and five do not.
    void overlaps_data()
    {
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        QTest::addColumn<bool>("overlap");
        const QJsonObject own6 = net("own", "2.4 GHz", 6, -50, true);
        QTest::newRow("2.4: 6 and 2") << own6 << net("n", "2.4 GHz", 2, -60) << true;
        QTest::newRow("2.4: 6 and 10") << own6 << net("n", "2.4 GHz", 10, -60) << true;
        QTest::newRow("2.4: 6 and 1") << own6 << net("n", "2.4 GHz", 1, -60) << false;
        QTest::newRow("2.4: 6 and 11") << own6 << net("n", "2.4 GHz", 11, -60) << false;
        QTest::newRow("5: 80 MHz on 42, 20 MHz on 36")
            << net("own", "5 GHz", 42, -50, true, false, 80) << net("n", "5 GHz", 36, -60, false, false, 20)
            << true;
        // The half-widths add up to 2 + 2 = 4, exactly the distance: hills that only touch do not
        // overlap. At 40 MHz the sum is 8, and they do.
        QTest::newRow("5: two 20 MHz four apart")
            << net("own", "5 GHz", 36, -50, true) << net("n", "5 GHz", 40, -60) << false;
        QTest::newRow("5: two 40 MHz four apart") << net("own", "5 GHz", 36, -50, true, false, 40)
                                                  << net("n", "5 GHz", 40, -60, false, false, 40) << true;
    }
    void overlaps()
    {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        QFETCH(bool, overlap);
        // The full name is needed because QFETCH has declared a local variable called overlap,
        // which hides the function.
        QCOMPARE(vantel::smarthome::overlap(a, b), overlap);
    }

    void verdicts_data()
    {
        QTest::addColumn<Nets>("spectrum");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("sentence");
        const QJsonObject own = net("Home", "2.4 GHz", 6, -50, true);
        QTest::newRow("alone") << Nets{own, net("n", "2.4 GHz", 1, -60)} << "2.4 GHz"
                               << "Home has channel 6 to itself: no other network nearby uses it.";
        QTest::newRow("one shares")
            << Nets{own, net("n", "2.4 GHz", 1, -60), net("m", "2.4 GHz", 4, -60)} << "2.4 GHz"
            << "One other network shares the air with Home on channel 6, so they take turns "
               "and each is a little slower.";
        // Only channels 2 and 10 count, being four away from 6. Channels 1 and 11 are five away
        // and leave the total at 2.
        QTest::newRow("several share")
            << Nets{own, net("a", "2.4 GHz", 2, -60), net("b", "2.4 GHz", 10, -60),
                    net("c", "2.4 GHz", 1, -60), net("d", "2.4 GHz", 11, -60)}
            << "2.4 GHz"
            << "2 other networks share the air with Home on channel 6, so they take "
               "turns and each is a little slower.";
        QTest::newRow("no networks on the band") << Nets{own} << "5 GHz"
                                                 << "No networks on 5 GHz are in range.";
        QTest::newRow("one on the other band")
            << Nets{own, net("n", "5 GHz", 36, -60)} << "5 GHz"
            << "One network on 5 GHz is in range. Your Wi-Fi uses 2.4 GHz, so "
               "they don't slow it down.";
        // Without an own network its band cannot be named, so the sentence says "the other band"
        // instead.
        QTest::newRow("no own network")
            << Nets{net("n", "5 GHz", 36, -60), net("m", "5 GHz", 40, -60)} << "5 GHz"
            << "2 networks on 5 GHz are in range. Your Wi-Fi uses the other band, so "
               "they don't slow it down.";
    }
    void verdicts()
    {
        QFETCH(Nets, spectrum);
        QFETCH(QString, band);
        QFETCH(QString, sentence);
        // verdict takes the whole list besides the band's own entries, because the own network may
        // be on another band and the sentence then names that band.
        Nets inBand;
        for (const QJsonObject &e : spectrum)
            if (e.value(QStringLiteral("band")).toString() == band)
                inBand << e;
        QCOMPARE(verdict(spectrum, band, inBand), sentence);
    }
};

// The model only computes values and paths, so a core application without a display is enough. The
// .moc include must follow, since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SpectrumModelTest)
#include "tst_spectrum_model.moc"
