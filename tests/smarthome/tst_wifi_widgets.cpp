// The spectrum chart widget (grow animation and its still frame, ranges, hover, the picture at full growth
// for review), the Wi-Fi analyzer card (its three forms, status, band switch, verdict, lists) and the network
// picker (its groups, rows, badges and both menus).

#include "features/smarthome/network_picker.h"
#include "features/smarthome/spectrum_chart.h"
#include "features/smarthome/wifi_analyzer.h"
#include "kit/page/card_kit.h"
#include "kit/page/segmented_choice.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/permissions_panel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QWidgetAction>

using namespace vantel;
using namespace vantel::smarthome;

namespace {

// The width is always written here, 20 MHz unless given, so these entries never rely on the
// model's default. The name is part of the bssid, which keeps networks on the same channel and
// strength apart.
QJsonObject net(const QString &ssid, const char *band, int channel, int dbm, bool mine = false,
                bool yours = false, int width = 20)
{
    return QJsonObject{
        {QStringLiteral("ssid"), ssid},
        {QStringLiteral("bssid"), QStringLiteral("b-%1-%2-%3").arg(ssid).arg(channel).arg(dbm)},
        {QStringLiteral("band"), QLatin1String(band)},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("width_mhz"), width},
        {QStringLiteral("dbm"), dbm},
        {QStringLiteral("mine"), mine},
        {QStringLiteral("yours"), yours}};
}

// The shared 5 GHz scene: the own network on 36 reaches 8 channels each way, so it overlaps the
// ones on 44 and 40. The one on 149 lies outside the first range and shares nothing.
QList<QJsonObject> fiveGhz()
{
    return {net(QStringLiteral("Home"), "5 GHz", 36, -52, true, false, 80),
            net(QStringLiteral("Parker-5G"), "5 GHz", 44, -71, false, false, 40),
            net(QStringLiteral("NETGEAR"), "5 GHz", 40, -78, false, false, 80),
            net(QStringLiteral("Far"), "5 GHz", 149, -80)};
}

// A connected report on channel 36 in the 5 GHz band. The extra keys go in last and replace a
// default of the same name, so a test states only what differs.
QJsonObject report(QJsonArray spectrum, QJsonObject extra = {})
{
    QJsonObject r{{QStringLiteral("connected"), true},
                  {QStringLiteral("supported"), true},
                  {QStringLiteral("channel"), 36},
                  {QStringLiteral("band"), QStringLiteral("5 GHz")},
                  {QStringLiteral("spectrum"), spectrum}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

QJsonArray arrayOf(const QList<QJsonObject> &list)
{
    QJsonArray a;
    for (const QJsonObject &o : list)
        a.append(o);
    return a;
}

// Disabled actions get a "# " prefix. The menus use them as group headings, so one comparison
// checks both the texts and which rows can be chosen.
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isEnabled() ? QString() : QStringLiteral("# ")) + a->text();
    return out;
}

} // namespace

class WifiWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::loadFonts(); }
    // Runs after each test and each data row, also after a failed one, so a forced motion setting
    // cannot leak into the next test.
    void cleanup() { forceReduceMotion(std::nullopt); }

    // The chart at full growth, drawn to a picture a reviewer can open.
    void chartPictureAtFullGrowth()
    {
        // Both themes go through the same steps, because the palette decides the background that
        // the pixel checks below compare against.
        for (const bool dark : {false, true}) {
            QImage image(640, 346, QImage::Format_ARGB32_Premultiplied);
            const SpectrumPalette palette = SpectrumPalette::forTheme(dark);
            image.fill(palette.surface);
            QPainter p(&image);
            const SpectrumScene scene = sceneFor(fiveGhz(), QStringLiteral("5 GHz"), std::nullopt, 52,
                                                 QStringLiteral("excellent"), 1);
            QCOMPARE(scene.drawn.size(), 3); // channel 149 is far outside 32-68
            QCOMPARE(scene.best, std::optional<int>(52));
            paintSpectrum(p, image.size(), scene, palette);
            // The painter has to be finished before the image is saved and its pixels are read.
            p.end();
            // The pictures go beside the test program. mkpath also succeeds when the folder is
            // already there, so a repeated run simply overwrites them.
            const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/review");
            QDir().mkpath(dir);
            const QString file =
                dir +
                QStringLiteral("/spectrum_full_growth_%1.png").arg(dark ? QStringLiteral("dark") : "light");
            QVERIFY(image.save(file));
            qInfo("chart picture: %s", qPrintable(file));
            // The own hill reaches up to its peak in the own colour: just under the peak label, over
            // channel 36.
            const SpectrumGeometry g(QSizeF(image.size()), scene.span, false, scene.quality);
            // With "excellent" the peak stays at -52, which is y 10 + 0.8 * 72.5 = 68 here. The
            // label's pill ends 8 px above the peak, so 14 px below it the sample hits the hill
            // and not the label.
            const QColor under = image.pixelColor(int(g.x(36)), int(g.y(-52) + 14));
            QVERIFY2(under != palette.surface, "the own hill is painted");
            // The floor line runs along the bottom of the plot.
            QVERIFY(image.pixelColor(300, int(g.floor())) != palette.surface);
        }
    }

    void stillFrameWhenMotionIsReduced()
    {
        // Set before the chart is made and shown, so that no growth can begin. The chart must then
        // stand at full height as soon as it is exposed.
        forceReduceMotion(true);
        WifiSpectrumChart chart;
        chart.setData(fiveGhz(), QStringLiteral("5 GHz"), 52, QStringLiteral("excellent"));
        chart.resize(640, 340);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QCOMPARE(chart.grow(), 1.0);
        QVERIFY(!chart.growing());
    }

    void growsFromTheFloorAndRegrowsOnANewRange()
    {
        // Motion is forced on, so the result does not depend on the setting of the machine that
        // runs the test.
        forceReduceMotion(false);
        WifiSpectrumChart chart;
        chart.setData(fiveGhz(), QStringLiteral("5 GHz"), 52, QStringLiteral("excellent"));
        chart.resize(640, 340);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // These two checks must come straight after the window is exposed, while the growth is
        // still running. The wait that follows then gives it up to three seconds to finish.
        QVERIFY(chart.growing());
        QVERIFY(chart.grow() < 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(chart.grow(), 1.0, 3000);
        // The automatic range holds the own channel; a chosen range regrows and stays with the same band.
        QCOMPARE(chart.span(), (Span{32, 68}));
        // The menu belongs to the caller, which deletes it after use. Its rows follow the order of
        // the ranges, so row 2 gives the chosen index 2 and the span 149 to 177.
        QMenu *menu = chart.buildRangeMenu();
        QCOMPARE(menuTexts(menu), (QStringList{"Channels 32–68", "Channels 96–144", "Channels 149–177"}));
        QVERIFY(menu->actions().at(0)->isChecked());
        menu->actions().at(2)->trigger();
        delete menu;
        QCOMPARE(chart.chosenRange(), std::optional<int>(2));
        QCOMPARE(chart.span(), (Span{149, 177}));
        QVERIFY(chart.growing());
        // The same band with new data, as after a rescan: the choice of the user has to survive
        // it.
        chart.setData(fiveGhz(), QStringLiteral("5 GHz"), std::nullopt, std::nullopt);
        QCOMPARE(chart.chosenRange(), std::optional<int>(2));
        // A new band resets the range to automatic; 2.4 GHz has no range menu.
        chart.setData({net(QStringLiteral("Old"), "2.4 GHz", 6, -60)}, QStringLiteral("2.4 GHz"),
                      std::nullopt, std::nullopt);
        QCOMPARE(chart.chosenRange(), std::nullopt);
        QCOMPARE(chart.span(), (Span{-1, 15}));
        // The chart itself is on screen, so a false here means the button was hidden, not that its
        // parent was never shown.
        QVERIFY(!chart.rangeButton()->isVisible());
    }

    void hoverExplainsTheUpperHill()
    {
        forceReduceMotion(true);
        WifiSpectrumChart chart;
        // The neighbour on 40 lies under the own 80 MHz hill on 36: the own one is drawn last.
        chart.setData(fiveGhz(), QStringLiteral("5 GHz"), 52, QStringLiteral("excellent"));
        chart.resize(640, 340);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // The geometry uses the size of the plot, not of the whole chart, because hover points are
        // measured in the plot widget. The quality word has to match the chart's too, or the own
        // peak would differ.
        const SpectrumGeometry g(QSizeF(chart.plot()->size()), chart.span(), false,
                                 QStringLiteral("excellent"));
        // Channel 40, 4 px above the floor, is inside two hills: the own one reaches from 28 to 44
        // and NETGEAR's from 32 to 48. The one painted last has to win.
        chart.setHover(QPointF(g.x(40), g.floor() - 4));
        // repaint() paints at once, while update() would wait for the event loop, so hovered() is
        // read after a completed paint.
        chart.plot()->repaint();
        QVERIFY(chart.hovered());
        QCOMPARE(chart.hovered()->value(QStringLiteral("ssid")).toString(), QStringLiteral("Home"));
        chart.setHover(std::nullopt);
        chart.plot()->repaint();
        QVERIFY(!chart.hovered());
        QStringList legend;
        for (const LegendEntry &e : chart.legend())
            legend << e.label;
        // No entry in this scene is marked "yours", so the label for the router's other networks
        // is left out.
        QCOMPARE(legend, (QStringList{"Your network", "Neighbours' networks", "Best channel"}));
        // Screen readers get every drawn network, the own one last as it is drawn on top.
        QVERIFY(chart.plot()->accessibleDescription().endsWith(QStringLiteral(
            "Home, Your network, the one this Mac uses, Excellent signal here (-52 dBm), Channel 36, "
            "80 MHz wide")));
    }

    void analyzerForms_data()
    {
        QTest::addColumn<QJsonObject>("wifi");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("status");
        QTest::newRow("location asked")
            << QJsonObject{{"connected", true}, {"needs_location", true}}
            << int(WifiAnalyzer::Variant::Location)
            << "macOS hides the names of Wi-Fi networks until Vantel may use Location. "
               "Your location itself is never used, stored or sent.";
        // Not being connected wins over the request for Location: names would be of no use without
        // a connection.
        QTest::newRow("location but not connected")
            << QJsonObject{{"connected", false}, {"needs_location", true}}
            << int(WifiAnalyzer::Variant::NotConnected)
            << "This Mac is not connected to Wi-Fi (it may be using a cable)";
        // Only an explicit false leads here. The rows above leave the key out and are judged by
        // connection and Location instead.
        QTest::newRow("not supported")
            << QJsonObject{{"supported", false}} << int(WifiAnalyzer::Variant::NotConnected)
            << "Wi-Fi analysis isn't available on this system";
        QTest::newRow("good channel")
            << report({}) << int(WifiAnalyzer::Variant::Analysis) << "Channel 36 is a good choice";
        // Channel 36 is in use, so a different recommended channel turns the status into advice to
        // switch. The row above has no recommendation and its channel counts as good.
        QTest::newRow("switch channel")
            << report({}, {{"recommended_channel", 149}}) << int(WifiAnalyzer::Variant::Analysis)
            << "Switch your router to channel 149";
    }
    void analyzerForms()
    {
        QFETCH(QJsonObject, wifi);
        QFETCH(int, variant);
        QFETCH(QString, status);
        // The callback holds this counter by reference, so it is declared before the analyzer and
        // outlives it.
        int rescans = 0;
        WifiAnalyzer analyzer(nullptr, [&] { ++rescans; });
        analyzer.setReport(wifi, false);
        QCOMPARE(int(analyzer.variant()), variant);
        QCOMPARE(analyzer.card()->titleLabel()->text(), QStringLiteral("Wi-Fi analyzer"));
        QCOMPARE(analyzer.card()->statusText()->text(), status);
        // Not all forms need to have the button, so it is checked first. One click must call back
        // exactly once, and a report that arrives with the scanning flag set must block further
        // clicks.
        if (analyzer.rescanButton()) {
            analyzer.rescanButton()->click();
            QCOMPARE(rescans, 1);
            analyzer.setReport(wifi, true);
            QVERIFY(!analyzer.rescanButton()->actionable());
        }
        QCOMPARE(analyzer.permissions() != nullptr, variant == int(WifiAnalyzer::Variant::Location));
    }

    void analysisCard()
    {
        // 25 networks in all: four on 5 GHz, the router's own on 2.4 GHz and twenty more. Channels
        // repeat from 1 after 11, and the strength falls by one dB each time, so the order by
        // strength is known beforehand.
        QList<QJsonObject> spectrum = fiveGhz();
        spectrum << net(QStringLiteral("Home"), "2.4 GHz", 6, -48, false, true);
        for (int i = 0; i < 20; ++i)
            spectrum << net(QStringLiteral("n%1").arg(i), "2.4 GHz", 1 + i % 11, -60 - i);
        // The checks cover three cases: passed, where the detail stays hidden; failed with a
        // detail, which is shown; and failed without one. The rate of 866.7 is rounded to 867, and
        // a send rate of 0 leaves no text in the adapter line.
        QJsonObject wifi =
            report(arrayOf(spectrum),
                   {{"recommended_channel", 52},
                    {"quality", "excellent"},
                    {"adapter", ""},
                    {"radio", "802.11ax"},
                    {"rate_mbps", 866.7},
                    {"tx_mbps", 0},
                    {"checks",
                     QJsonArray{QJsonObject{{"ok", true}, {"title", "Encrypted"}, {"detail", "never shown"}},
                                QJsonObject{{"ok", false}, {"title", "Crowded"}, {"detail", "Move it."}},
                                QJsonObject{{"ok", false}, {"title", "Old radio"}}}}});
        WifiAnalyzer analyzer(nullptr, [] {});
        analyzer.resize(700, 1400);
        analyzer.setReport(wifi, false);
        analyzer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&analyzer));
        QCOMPARE(analyzer.checkTitles(), (QStringList{"Encrypted", "Crowded", "Old radio"}));
        QStringList shown;
        for (QLabel *label : analyzer.findChildren<QLabel *>())
            shown << label->text();
        QVERIFY(shown.contains(QStringLiteral("Move it.")));
        QVERIFY(!shown.contains(QStringLiteral("never shown")));
        QVERIFY(analyzer.card()->iconTile()); // a failed check tints it
        QCOMPARE(analyzer.adapterText(), QStringLiteral("Wi-Fi"));
        QCOMPARE(analyzer.adapterLine(), QStringLiteral("802.11ax · Download link 867 Mbps"));
        // Two bands: the switch shows the report's band first.
        QVERIFY(analyzer.bandSwitch());
        QCOMPARE(analyzer.bands(), (QStringList{"2.4 GHz", "5 GHz"}));
        QCOMPARE(analyzer.shownBand(), QStringLiteral("5 GHz"));
        // The networks on 44 and 40 overlap the own one. The one on 149 is in the same band but
        // too far away to count.
        QCOMPARE(analyzer.verdictText(),
                 QStringLiteral("2 other networks share the air with Home on channel 36, "
                                "so they take turns and each is a little slower."));
        QCOMPARE(analyzer.chart()->span(), (Span{32, 68}));
        QVERIFY(analyzer.chart()->scene().best.has_value());
        // The other band: no recommended channel, its own sentence and the 2.4 GHz note.
        analyzer.bandSwitch()->segments().at(0)->click();
        QCOMPARE(analyzer.shownBand(), QStringLiteral("2.4 GHz"));
        QCOMPARE(analyzer.verdictText(),
                 QStringLiteral("21 networks on 2.4 GHz are in range. Your Wi-Fi uses 5 GHz, "
                                "so they don't slow it down."));
        QVERIFY(analyzer.explanationText().endsWith(
            QStringLiteral(" On 2.4 GHz, only channels 1, 6 and 11 don't overlap.")));
        QVERIFY(!analyzer.chart()->scene().best.has_value());
        // The pick survives a new report.
        analyzer.setReport(wifi, true);
        QCOMPARE(analyzer.shownBand(), QStringLiteral("2.4 GHz"));
        QCOMPARE(analyzer.rescanButton()->shownLabel(), QStringLiteral("Scanning…"));
        // The list: the own network, then the 12 strongest of 24 others.
        QCOMPARE(analyzer.listedMine(), QStringList{"Home"});
        QCOMPARE(analyzer.othersCaption(), QStringLiteral("Other networks · 24"));
        QCOMPARE(analyzer.listedOthers().size(), WifiAnalyzer::kListed);
        QCOMPARE(analyzer.listedOthers().first(), QStringLiteral("Home")); // the router's 2.4 GHz, -48
        QCOMPARE(analyzer.listedOthers().at(1), QStringLiteral("n0"));
        // Narrow: one above the other; wide: side by side.
        QVERIFY(analyzer.stacked());
        analyzer.resize(1000, 1000);
        // The new layout arrives through the event loop after the resize, so this waits for it
        // instead of checking at once.
        QTRY_VERIFY(!analyzer.stacked());
    }

    void oneBandNoSwitch()
    {
        WifiAnalyzer analyzer(nullptr, [] {});
        analyzer.setReport(report(arrayOf(fiveGhz())), false);
        QVERIFY(!analyzer.bandSwitch());
        // With no networks at all the band still comes from the report, so the verdict can name 5
        // GHz.
        WifiAnalyzer empty(nullptr, [] {});
        empty.setReport(report({}), false);
        QCOMPARE(empty.othersCaption(), QStringLiteral("No other networks in range"));
        QCOMPARE(empty.verdictText(), QStringLiteral("No networks on 5 GHz are in range."));
    }

    void pickerGroupsAndRows()
    {
        // Office has the text "yes" for in_range, which is not a JSON true, and Saved has no such
        // key. Both therefore land in the saved group.
        const QList<QJsonObject> networks{
            QJsonObject{{"id", "a"},
                        {"name", "<b>Home</b>"},
                        {"in_range", true},
                        {"connected", true},
                        {"home", true},
                        {"signal", 80},
                        {"adapter", "Wi-Fi"}},
            QJsonObject{{"id", "b"}, {"name", "Cafe"}, {"in_range", true}, {"signal", 39}},
            QJsonObject{
                {"id", "c"}, {"name", "Office"}, {"in_range", "yes"}, {"kind", "wired"}, {"signal", 10}},
            QJsonObject{{"id", "d"}, {"name", "Saved"}, {"signal", 40}}};
        const PickerGroups groups = pickerGroups(networks);
        QCOMPARE(groups.inRange.size(), 2);
        QCOMPARE(groups.saved.size(), 2);
        // The entries with 39 and 40 sit on both sides of the step from one bar to two. A wired
        // network gets the cable whatever its signal, and a missing signal shows the full icon,
        // not the weakest.
        QCOMPARE(pickerIcon(networks.at(0)), QStringLiteral("wifi"));
        QCOMPARE(pickerIcon(networks.at(1)), QStringLiteral("wifi_1_bar"));
        QCOMPARE(pickerIcon(networks.at(2)), QStringLiteral("cable"));
        QCOMPARE(pickerIcon(networks.at(3)), QStringLiteral("wifi_2_bar"));
        QCOMPARE(pickerIcon(QJsonObject{}), QStringLiteral("wifi"));
        QCOMPARE(pickerBadges(networks.at(0)), (QStringList{"My network", "Connected"}));
        QCOMPARE(pickerBadges(networks.at(1)), QStringList{"Not connected"});

        QStringList chosen;
        int stops = 0;
        NetworkPicker picker;
        picker.resize(600, 56);
        picker.setData(
            networks, QStringLiteral("a"), [&](QString id) { chosen << id; }, [&] { ++stops; });
        QCOMPARE(picker.buttonText(), QStringLiteral("<b>Home</b>"));
        // The name is plain text, its tooltip escaped.
        bool plain = false;
        // The flag starts as false, so the check after the loop also fails when no label named
        // pickerName is found.
        for (auto *label : picker.findChildren<cards::Text *>()) {
            if (label->objectName() == QLatin1String("pickerName")) {
                plain = label->textFormat() == Qt::PlainText || label->text() == QLatin1String("<b>Home</b>");
                QVERIFY(label->toolTip().contains(QStringLiteral("&lt;b&gt;Home&lt;/b&gt;")));
            }
        }
        QVERIFY(plain);
        QCOMPARE(picker.networkButton()->toolTip(), QStringLiteral("Choose a network"));

        // Headings are actions too and take up indexes: 0 and 3 are headings, 1 and 2 are in
        // range, 4 and 5 are saved. Index 5 is thus the network with id "d".
        QMenu *menu = picker.buildNetworkMenu();
        QCOMPARE(menuTexts(menu), (QStringList{"# IN RANGE NOW · 2", "<b>Home</b>", "Cafe",
                                               "# SAVED ON THIS MAC · 2", "Office", "Saved"}));
        QCOMPARE(menu->width(), picker.networkButton()->width());
        menu->actions().at(1)->trigger(); // the one already shown calls back too
        menu->actions().at(5)->trigger();
        QCOMPARE(chosen, (QStringList{"a", "d"}));
        delete menu;

        // The keyboard reaches the entries: Down to the second network, Enter chooses it.
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QMenu *keyed = picker.buildNetworkMenu();
        // popup() returns at once, unlike exec(), so the test can go on to send keys. The picker
        // is 56 px high, so 62 puts the menu just below it.
        keyed->popup(picker.mapToGlobal(QPoint(0, 62)));
        QVERIFY(QTest::qWaitForWindowExposed(keyed));
        // The first Down skips the disabled heading and lands on Home, the second on Cafe. Later
        // keys go to whichever widget has the focus by then, or to the menu when none has.
        QTest::keyClick(keyed, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : keyed, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : keyed, Qt::Key_Return);
        QTRY_COMPARE(chosen, (QStringList{"a", "d", "b"}));
        QVERIFY(picker.moreButton()->isEnabled());
        QMenu *more = picker.buildMoreMenu();
        QCOMPARE(menuTexts(more), QStringList{"Stop watching this network"});
        QCOMPARE(more->actions().first()->data().toString(), QStringLiteral("forget"));
        more->actions().first()->trigger();
        QCOMPARE(stops, 1);
        delete more;

        // Nothing matches: the button says so, the menu still lists every network; no stop callback:
        // disabled.
        picker.setData(networks, QStringLiteral("zz"), [](QString) {}, {});
        QCOMPARE(picker.buttonText(), QStringLiteral("Not connected to a network"));
        QVERIFY(!picker.moreButton()->isEnabled());
        QMenu *again = picker.buildNetworkMenu();
        // Four networks plus two headings make six actions.
        QCOMPARE(again->actions().size(), 6);
        delete again;
        // Only saved networks: only their group.
        picker.setData({networks.at(3)}, std::nullopt, [](QString) {}, {});
        QMenu *saved = picker.buildNetworkMenu();
        QCOMPARE(menuTexts(saved), (QStringList{"# SAVED ON THIS MAC · 1", "Saved"}));
        delete saved;
        // With no networks there are no headings either, so the menu is completely empty.
        picker.setData({}, std::nullopt, [](QString) {}, {});
        QMenu *none = picker.buildNetworkMenu();
        QVERIFY(none->actions().isEmpty());
        delete none;
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(WifiWidgetsTest)
#include "tst_wifi_widgets.moc"
