/*
 * Presents a Wi-Fi report as a single card that takes one of three forms: a request for location
 * access, the full analysis, or a notice that there is no connection. setReport stores the report,
 * rebuilds the card only when the form changes, and otherwise updates the existing widgets, so the
 * chart and the band choice outlive a rescan. The sync methods read the stored report and write
 * into widgets that rebuildCard made, so they must run after both. Picking a band refreshes the
 * chart panel alone, and resizing switches the panes between a row and a column.
 */
#include "features/smarthome/wifi_analyzer.h"

#include "core/engine/engine_client.h"
#include "features/smarthome/spectrum_chart.h"
#include "features/smarthome/spectrum_model.h"
#include "kit/page/card_kit.h"
#include "kit/page/fill_panel.h"
#include "kit/page/segmented_choice.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/permissions_panel.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QResizeEvent>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel::smarthome {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

const QString kDescription =
    QStringLiteral("Find the best channel for your router and see how strong your signal is.");

// Groups the levels the same way as levelColour in the model. Change both together, or one level
// would get two different colours.
Ink inkOf(SignalLevel level)
{
    switch (level) {
    case SignalLevel::Excellent:
    case SignalLevel::Good:
        return Ink::Success;
    case SignalLevel::Fair:
        return Ink::Warning;
    case SignalLevel::Weak:
        break;
    }
    return Ink::Danger;
}

// Channels and dBm arrive as doubles; 149.0 prints as "149" and -60.5 as "-60.5". Infinity fails
// the size test and NaN the equality test, so neither reaches the cast to qint64, which is
// undefined for them.
QString numberText(double value)
{
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value);
}

// A missing, null or non-string value gives no quality word, and levelOfNetwork then goes by the
// dBm of the entry.
std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

void clear(QLayout *layout)
{
    // takeAt hands the item over to the caller, so it has to be deleted here. Taking index 0 until
    // nothing is left avoids skipping items as the rest move up.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater waits for the event loop, so a widget that is still handling an event
            // stays valid. Hiding it first keeps it from showing next to its replacement until
            // then.
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // Deleting a layout does not delete the widgets it manages, so a nested layout is
            // emptied before it goes.
            clear(inner);
        }
        delete item;
    }
}

// One connection check: a check mark or an alert, the title and, for a failed check, its detail.
QWidget *checkRow(const QJsonObject &check)
{
    // A check without an "ok" value counts as failed, the same reading that syncAnalysis and
    // syncChecks use.
    const bool ok = check.value(QStringLiteral("ok")).toBool(false);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("wifiCheck"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new cards::Glyph(ok ? QStringLiteral("check_circle") : QStringLiteral("error_outline"),
                                     24, ok ? Ink::Success : Ink::Warning),
                    0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // toVariant turns a numeric title into text, where QJsonValue::toString would return an empty
    // string for it.
    texts->addWidget(new Text(check.value(QStringLiteral("title")).toVariant().toString(), 14.5, 700));
    const QString detail = check.value(QStringLiteral("detail")).toVariant().toString();
    if (!ok && !detail.isEmpty())
        texts->addWidget(new Text(detail, 13, 400, Ink::Muted));
    line->addLayout(texts, 1);
    return row;
}

// One nearby network: its bars in the level colour, its name and its band, channel and level.
QWidget *networkRow(const QJsonObject &entry, bool mine, const std::optional<QString> &quality)
{
    // The quality word affects only an entry marked as the own network, so passing it along for
    // neighbours changes nothing.
    const SignalLevel level = levelOfNetwork(entry, quality);
    const Ink ink = inkOf(level);
    QWidget *row =
        mine ? static_cast<QWidget *>(new cards::FillPanel(12, cards::FillPanel::tint(Ink::Brand, 0.10)))
             : new QWidget;
    row->setObjectName(mine ? QStringLiteral("wifiMineRow") : QStringLiteral("wifiNetworkRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(mine ? 10 : 4, 7, 10, 7);
    line->setSpacing(10);
    // Excellent and Good both keep the full symbol; just the two lower levels get fewer bars.
    QString bars = QStringLiteral("wifi");
    if (level == SignalLevel::Fair)
        bars = QStringLiteral("wifi_2_bar");
    else if (level == SignalLevel::Weak)
        bars = QStringLiteral("wifi_1_bar");
    auto *icon = new cards::Glyph(bars, 18, ink);
    icon->setToolTip(cards::plainTip(levelLabel(level) + QStringLiteral(" signal (") +
                                     numberText(entry.value(QStringLiteral("dbm")).toDouble()) +
                                     QStringLiteral(" dBm)")));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new Text(QString(), 14, mine ? 700 : 600);
    name->setOneLine();
    name->setTextAndTip(networkName(entry));
    name->setObjectName(QStringLiteral("wifiNetworkName"));
    texts->addWidget(name);
    auto *sub = new QHBoxLayout;
    sub->setSpacing(5);
    const QString band = entry.value(QStringLiteral("band")).toVariant().toString();
    // The colour here marks the band and not the signal: 2.4 GHz takes the warning ink and other
    // bands the accent ink. The level has its own ink further right.
    auto *bandText = new Text(band, 12.5, 400, is24(band) ? Ink::Warning : Ink::Accent);
    bandText->setWrap(false);
    sub->addWidget(bandText);
    auto *channel =
        new Text(QStringLiteral("·  Channel ") + QString::number(channelOf(entry)) + QStringLiteral("  ·"),
                 12.5, 400, Ink::Muted);
    channel->setWrap(false);
    sub->addWidget(channel);
    auto *levelText = new Text(levelLabel(level) + QStringLiteral(" signal"), 12.5, 600, ink);
    levelText->setWrap(false);
    sub->addWidget(levelText);
    sub->addStretch(1);
    texts->addLayout(sub);
    line->addLayout(texts, 1);
    return row;
}

// Lays the chart and the list side by side from 760 px on, else one above the other.
class Panes : public QWidget
{
public:
    using QWidget::QWidget;
    // A plain callback, since the class has no Q_OBJECT macro and so cannot declare a signal of
    // its own. It may stay empty.
    std::function<void()> onResize;

protected:
    // The panes get their new width from the layouts around them, which can happen after the
    // analyzer's own resize event. Reporting from here makes sure the decision uses the final
    // width.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

} // namespace

// Sets up an empty column; the card first appears with setReport, because its form depends on the
// report.
WifiAnalyzer::WifiAnalyzer(EngineClient *client, std::function<void()> onRescan, QWidget *parent)
    : QWidget(parent), m_client(client), m_onRescan(std::move(onRescan))
{
    setObjectName(QStringLiteral("wifiAnalyzer"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
}

WifiAnalyzer::~WifiAnalyzer() = default;

// The connection is tested first, so a report without one gives NotConnected even if it also asks
// for location. A missing "connected" counts as not connected.
WifiAnalyzer::Variant WifiAnalyzer::variantOf(const QJsonObject &wifi) const
{
    const bool connected = wifi.value(QStringLiteral("connected")).toBool(false);
    if (connected && wifi.value(QStringLiteral("needs_location")).toBool(false))
        return Variant::Location;
    if (connected)
        return Variant::Analysis;
    return Variant::NotConnected;
}

void WifiAnalyzer::setReport(const QJsonObject &wifi, bool rescanning)
{
    // Stored before anything else, because the sync methods take no report and read this member.
    m_wifi = wifi;
    m_rescanning = rescanning;
    const Variant variant = variantOf(wifi);
    // A rescan that ends in the same form keeps the widgets, and with them the chosen 5 GHz range
    // in the chart. A rebuild creates a new chart.
    if (variant != m_variant)
        rebuildCard(variant);
    // Reads the member, which rebuildCard has set to the new form by now, so the widgets used in
    // each case exist.
    switch (m_variant) {
    case Variant::Location:
        m_rescan->setEnabled(!rescanning);
        break;
    case Variant::Analysis:
        syncAnalysis();
        break;
    case Variant::NotConnected:
        // A report that does not mention "supported" is taken as supported and gets the sentence
        // about the cable.
        m_card->setStatus(wifi.value(QStringLiteral("supported")).toBool(true)
                              ? QStringLiteral("This Mac is not connected to Wi-Fi (it may be using a cable)")
                              : QStringLiteral("Wi-Fi analysis isn't available on this system"));
        break;
    case Variant::None:
        break;
    }
}

void WifiAnalyzer::rebuildCard(Variant variant)
{
    if (m_card) {
        m_column->removeWidget(m_card);
        // The old card is deleted later and not at once: if the rebuild starts inside a click on
        // one of its buttons, that button must still exist when the handler returns.
        m_card->hide();
        m_card->deleteLater();
    }
    // These members point into the old card and would dangle once it is deleted. Null also has a
    // meaning: verdictText, explanationText, othersCaption, stacked and placePanes test for it. A
    // new member that points into the card belongs in this list.
    m_card = nullptr;
    m_rescan = nullptr;
    m_permissions = nullptr;
    m_checks = nullptr;
    m_adapterName = m_adapterLine = nullptr;
    m_panes = nullptr;
    m_panesLayout = nullptr;
    m_chartHeader = nullptr;
    m_bandSwitch = nullptr;
    // Has to be emptied along with the switch. Otherwise syncChartPanel would find the same bands
    // as before and leave the new card without a switch.
    m_switchBands.clear();
    m_verdict = m_explanation = m_othersCaption = nullptr;
    m_chart = nullptr;
    m_list = nullptr;
    m_variant = variant;
    const ShieldColors &colours = ShieldColors::of(this);
    // One callback for the button and the permissions panel; it does nothing when no rescan
    // function was given.
    auto rescan = [this] {
        if (m_onRescan)
            m_onRescan();
    };

    FeatureCardOptions options;
    options.title = QStringLiteral("Wi-Fi analyzer");
    options.icon = QStringLiteral("wifi");
    options.description = kDescription;
    switch (variant) {
    case Variant::Location: {
        m_permissions =
            new PermissionsPanel(m_client, QSet<QString>{QStringLiteral("location")}, true, rescan);
        options.body = m_permissions;
        m_rescan = new ActionButton(QStringLiteral("Scan again"), QStringLiteral("refresh"),
                                    ActionButton::Style::Text, rescan);
        options.actions = {m_rescan};
        options.status =
            QStringLiteral("macOS hides the names of Wi-Fi networks until Vantel may use Location. "
                           "Your location itself is never used, stored or sent.");
        options.dotColor = colours.warning;
        break;
    }
    // The widgets are built without content here. syncAnalysis fills them right after the rebuild
    // and again for later reports, so text that depends on the report belongs there.
    case Variant::Analysis: {
        options.icon = QStringLiteral("network_check");
        options.description = QStringLiteral(
            "Make your home Wi-Fi faster: the best spot for your router, and the least crowded channel.");
        m_rescan = new ActionButton(QStringLiteral("Scan again"), QStringLiteral("refresh"),
                                    ActionButton::Style::Text, rescan);
        options.trailing = m_rescan;
        options.status = QString();

        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        // The checks get a container of their own so that syncChecks can hide them as a block,
        // which also removes the gap the column would leave.
        auto *checks = new QWidget;
        m_checks = new QVBoxLayout(checks);
        m_checks->setContentsMargins(0, 0, 0, 0);
        m_checks->setSpacing(10);
        column->addWidget(checks);

        auto *adapter = new QWidget;
        auto *adapterColumn = new QVBoxLayout(adapter);
        adapterColumn->setContentsMargins(0, 0, 0, 0);
        adapterColumn->setSpacing(2);
        adapterColumn->addWidget(new Text(QStringLiteral("Wi-Fi adapter"), 12.5, 400, Ink::Muted));
        m_adapterName = new Text(QString(), 17, 650);
        m_adapterName->setFont(AppTheme::brand(17, 650));
        m_adapterName->setObjectName(QStringLiteral("wifiAdapter"));
        adapterColumn->addWidget(m_adapterName);
        m_adapterLine = new Text(QString(), 13, 400, Ink::Muted);
        m_adapterLine->setObjectName(QStringLiteral("wifiAdapterLine"));
        adapterColumn->addWidget(m_adapterLine);
        column->addWidget(adapter);

        auto *panes = new Panes;
        m_panes = panes;
        // Starts stacked; placePanes turns it into a row once the width allows it.
        m_panesLayout = new QBoxLayout(QBoxLayout::TopToBottom, panes);
        m_panesLayout->setContentsMargins(0, 0, 0, 0);
        m_panesLayout->setSpacing(14);

        auto *chartPanel = new cards::FillPanel(16, cards::FillPanel::glass());
        chartPanel->setObjectName(QStringLiteral("wifiChartPanel"));
        auto *chartColumn = new QVBoxLayout(chartPanel);
        chartColumn->setContentsMargins(16, 14, 16, 14);
        chartColumn->setSpacing(8);
        m_chartHeader = new QHBoxLayout;
        m_chartHeader->setSpacing(10);
        auto *title = new Text(QStringLiteral("Wi-Fi networks"), 14.5, 700);
        title->setWrap(false);
        // The stretch of 1 gives the title the spare width, which pushes the band switch added
        // later to the right end.
        m_chartHeader->addWidget(title, 1, Qt::AlignVCenter);
        chartColumn->addLayout(m_chartHeader);
        m_verdict = new Text(QString(), 13.5, 400);
        m_verdict->setObjectName(QStringLiteral("wifiVerdict"));
        chartColumn->addWidget(m_verdict);
        m_explanation = new Text(QString(), 12, 400, Ink::Muted);
        m_explanation->setObjectName(QStringLiteral("wifiExplanation"));
        chartColumn->addWidget(m_explanation);
        chartColumn->addSpacing(4);
        m_chart = new WifiSpectrumChart;
        chartColumn->addWidget(m_chart);
        chartColumn->addStretch(1);

        auto *listPanel = new cards::FillPanel(16, cards::FillPanel::glass());
        listPanel->setObjectName(QStringLiteral("wifiListPanel"));
        m_list = new QVBoxLayout(listPanel);
        m_list->setContentsMargins(14, 14, 14, 14);
        m_list->setSpacing(4);

        // Side by side, the chart gets three fifths of the width and the list two, as far as their
        // minimum sizes permit: 774 px less the 14 px gap splits into 456 and 304.
        m_panesLayout->addWidget(chartPanel, 3);
        m_panesLayout->addWidget(listPanel, 2);
        panes->onResize = [this] { placePanes(); };
        column->addWidget(panes);
        options.body = body;
        break;
    }
    case Variant::NotConnected:
        // Stays empty here because setReport picks the sentence from the report after each
        // rebuild.
        options.status = QString();
        options.dotColor = colours.muted;
        break;
    case Variant::None:
        return;
    }
    m_card = new FeatureCard(options);
    m_card->setObjectName(QStringLiteral("wifiAnalyzerCard"));
    m_column->addWidget(m_card);
}

// Runs for the Analysis form only: it uses the button, the card and the layouts without testing
// them for null.
void WifiAnalyzer::syncAnalysis()
{
    const ShieldColors &colours = ShieldColors::of(this);
    m_rescan->setBusy(m_rescanning, QStringLiteral("Scanning…"));
    // One failed check is enough to give the card the warning accent. A later report without
    // failures takes the accent away again.
    bool anyFailed = false;
    for (const QJsonObject &check : mapsIn(m_wifi.value(QStringLiteral("checks"))))
        anyFailed = anyFailed || !check.value(QStringLiteral("ok")).toBool(false);
    m_card->setAccent(anyFailed ? std::optional<QColor>(colours.warning) : std::nullopt);
    const QJsonValue recommended = m_wifi.value(QStringLiteral("recommended_channel"));
    // No recommendation means the present channel is fine. With channel 36 and none given, the
    // status reads "Channel 36 is a good choice"; with 44 recommended, it reads "Switch your
    // router to channel 44".
    if (recommended.isUndefined() || recommended.isNull()) {
        m_card->setStatus(QStringLiteral("Channel ") +
                          numberText(m_wifi.value(QStringLiteral("channel")).toDouble()) +
                          QStringLiteral(" is a good choice"));
        m_card->setDotColor(colours.success);
    } else {
        m_card->setStatus(QStringLiteral("Switch your router to channel ") +
                          numberText(recommended.toDouble()));
        m_card->setDotColor(colours.warning);
    }
    syncChecks();
    syncAdapter();
    syncChartPanel();
    syncList();
    placePanes();
}

void WifiAnalyzer::syncChecks()
{
    QStringList titles;
    const QList<QJsonObject> checks = mapsIn(m_wifi.value(QStringLiteral("checks")));
    // The title and the outcome together form the key of a row, so a check that turns from passed
    // to failed changes the list and triggers new rows.
    for (const QJsonObject &check : checks)
        titles << check.value(QStringLiteral("title")).toVariant().toString() +
                      (check.value(QStringLiteral("ok")).toBool(false) ? QString()
                                                                       : QStringLiteral(" (failed)"));
    // The count matters after a rebuild: m_checkTitles still holds the old titles then, but the
    // new layout has no rows, so a report with checks fills it again.
    if (titles == m_checkTitles && m_checks->count() == checks.size())
        return;
    clear(m_checks);
    for (const QJsonObject &check : checks)
        m_checks->addWidget(checkRow(check));
    m_checks->parentWidget()->setVisible(!checks.isEmpty());
    m_checkTitles = titles;
}

void WifiAnalyzer::syncAdapter()
{
    m_adapterName->setText(adapterText());
    m_adapterLine->setText(adapterLine());
    m_adapterLine->setVisible(!adapterLine().isEmpty());
}

QString WifiAnalyzer::adapterText() const
{
    const QString name = m_wifi.value(QStringLiteral("adapter")).toVariant().toString();
    return name.isEmpty() ? QStringLiteral("Wi-Fi") : name;
}

// Parts without a value are left out along with their separator. A radio of "Wi-Fi 6", a download
// rate of 866.7 and no upload rate give "Wi-Fi 6 · Download link 867 Mbps".
QString WifiAnalyzer::adapterLine() const
{
    QStringList parts;
    const QString radio = m_wifi.value(QStringLiteral("radio")).toVariant().toString();
    if (!radio.isEmpty())
        parts << radio;
    const double rx = m_wifi.value(QStringLiteral("rate_mbps")).toDouble();
    if (rx > 0)
        parts << QStringLiteral("Download link ") + QString::number(qint64(std::llround(rx))) +
                     QStringLiteral(" Mbps");
    const double tx = m_wifi.value(QStringLiteral("tx_mbps")).toDouble();
    if (tx > 0)
        parts << QStringLiteral("upload link ") + QString::number(qint64(std::llround(tx))) +
                     QStringLiteral(" Mbps");
    return parts.join(QStringLiteral(" · "));
}

// Read from the stored report at each call, with no cached copy that a new report would have to
// clear.
QList<QJsonObject> WifiAnalyzer::spectrum() const
{
    return mapsIn(m_wifi.value(QStringLiteral("spectrum")));
}

QStringList WifiAnalyzer::bands() const
{
    QStringList out;
    for (const QJsonObject &entry : spectrum()) {
        const QString band = entry.value(QStringLiteral("band")).toVariant().toString();
        if (!out.contains(band))
            out << band;
    }
    // Sorting makes the list independent of the order in which networks were reported, so a
    // reshuffled scan does not rebuild the band switch. As text, "2.4 GHz" sorts before "5 GHz".
    out.sort();
    return out;
}

// The user's choice wins and holds across later reports; until one is made, the band of the
// current connection is shown.
QString WifiAnalyzer::shownBand() const
{
    return m_chosenBand.value_or(m_wifi.value(QStringLiteral("band")).toVariant().toString());
}

QList<QJsonObject> WifiAnalyzer::bandNetworks() const
{
    const QString band = shownBand();
    QList<QJsonObject> out;
    for (const QJsonObject &entry : spectrum()) {
        if (entry.value(QStringLiteral("band")).toVariant().toString() == band)
            out << entry;
    }
    return out;
}

// In the other forms the choice is just remembered, and it takes effect when the analysis is next
// filled.
void WifiAnalyzer::chooseBand(const QString &band)
{
    m_chosenBand = band;
    if (m_variant == Variant::Analysis)
        syncChartPanel();
}

// Uses nothing but its arguments, so it gives the sentence without a card on screen. The filter is
// the same exact match on the band as in bandNetworks.
QString WifiAnalyzer::verdictFor(const QJsonObject &wifi, const QString &band)
{
    const QList<QJsonObject> all = mapsIn(wifi.value(QStringLiteral("spectrum")));
    QList<QJsonObject> inBand;
    for (const QJsonObject &entry : all) {
        if (entry.value(QStringLiteral("band")).toVariant().toString() == band)
            inBand << entry;
    }
    return verdict(all, band, inBand);
}

// Gives an empty text while no analysis card exists, as the label is null then.
QString WifiAnalyzer::verdictText() const
{
    return m_verdict ? m_verdict->text() : QString();
}

QString WifiAnalyzer::explanationText() const
{
    return m_explanation ? m_explanation->text() : QString();
}

// Taken from the report and not from the rows, so the titles come without the " (failed)" mark
// that syncChecks adds to its key.
QStringList WifiAnalyzer::checkTitles() const
{
    QStringList out;
    for (const QJsonObject &check : mapsIn(m_wifi.value(QStringLiteral("checks"))))
        out << check.value(QStringLiteral("title")).toVariant().toString();
    return out;
}

void WifiAnalyzer::syncChartPanel()
{
    const QStringList all = bands();
    const QString band = shownBand();
    // The switch is replaced only when the set of bands changes. A click on it ends up here too,
    // through chooseBand, and leaves the bands as they are, so the switch is not replaced during
    // its own signal.
    if (all != m_switchBands) {
        if (m_bandSwitch) {
            m_chartHeader->removeWidget(m_bandSwitch);
            m_bandSwitch->deleteLater();
            m_bandSwitch = nullptr;
        }
        // With fewer than two bands there is nothing to choose, and the header shows the title
        // alone.
        if (all.size() >= 2) {
            QList<QPair<QString, QString>> segments;
            for (const QString &b : all)
                segments.append({b, b});
            m_bandSwitch = new cards::SegmentedChoice(segments);
            connect(m_bandSwitch, &cards::SegmentedChoice::chosen, this,
                    [this](const QString &value) { chooseBand(value); });
            m_bandSwitch->setObjectName(QStringLiteral("wifiBandSwitch"));
            m_chartHeader->addWidget(m_bandSwitch, 0, Qt::AlignVCenter);
        }
        m_switchBands = all;
    }
    // Brings the switch in line with the shown band, which matters when the switch is new or the
    // connection has moved to another band without a choice by the user.
    if (m_bandSwitch)
        m_bandSwitch->setValue(band);
    const QList<QJsonObject> networks = bandNetworks();
    // Gets the whole spectrum besides the filtered list, because the own network may be on the
    // other band and the sentence then names that band.
    m_verdict->setText(verdict(spectrum(), band, networks));
    QString explanation =
        QStringLiteral("Each hill is one Wi-Fi network: the taller it is, the stronger its signal "
                       "reaches this ") +
        QStringLiteral("Mac") +
        QStringLiteral(". Hills that overlap share the air and slow each other down.");
    if (is24(band))
        explanation += QStringLiteral(" On 2.4 GHz, only channels 1, 6 and 11 don't overlap.");
    m_explanation->setText(explanation);
    std::optional<int> recommended;
    const QJsonValue rec = m_wifi.value(QStringLiteral("recommended_channel"));
    // The recommendation belongs to the band of the connection. If that is 5 GHz with channel 44
    // recommended, the 2.4 GHz view gets none, since channel numbers mean something else there.
    if (rec.isDouble() && band == m_wifi.value(QStringLiteral("band")).toVariant().toString())
        recommended = rec.toInt();
    m_chart->setData(networks, band, recommended, textOrNone(m_wifi.value(QStringLiteral("quality"))));
}

// Lists networks from the whole report, so choosing a band in the chart does not change the list.
void WifiAnalyzer::syncList()
{
    const std::optional<QString> quality = textOrNone(m_wifi.value(QStringLiteral("quality")));
    QList<QJsonObject> mine, others;
    for (const QJsonObject &entry : spectrum())
        (isMine(entry) ? mine : others).append(entry);
    // Strongest first, so the cut at kListed drops the weakest. The stable sort leaves equally
    // strong networks in report order and keeps the rows from swapping places.
    std::stable_sort(others.begin(), others.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("dbm")).toDouble() > b.value(QStringLiteral("dbm")).toDouble();
    });
    QStringList mineNames, otherNames;
    for (const QJsonObject &entry : mine)
        mineNames << networkName(entry);
    for (int i = 0; i < others.size() && i < kListed; ++i)
        otherNames << networkName(others.at(i));
    // The rows are rebuilt only when what they show changed.
    static const auto signature = [](const QList<QJsonObject> &entries) {
        QJsonArray array;
        for (const QJsonObject &e : entries)
            array.append(e);
        return array;
    };
    // Compares the complete entries that are listed, the quality word that sets the level of the
    // own row, and the total number of others. The total is needed because the caption shows it: a
    // further network beyond the cut changes no row but does change the caption.
    const QJsonArray now{signature(mine), signature(others.mid(0, kListed)), quality.value_or(QString()),
                         int(others.size())};
    // Kept on the panel and not in a member, so it disappears with the old card. A new panel has
    // no such property, and its list is filled even if the report is the same.
    const QVariant previous = m_list->parentWidget()->property("signature");
    if (previous.isValid() && previous.toJsonArray() == now)
        return;
    m_list->parentWidget()->setProperty("signature", now);
    clear(m_list);
    m_list->addWidget(new Text(QStringLiteral("Your Wi-Fi network"), 12.5, 400, Ink::Muted));
    for (const QJsonObject &entry : mine)
        m_list->addWidget(networkRow(entry, true, quality));
    m_list->addSpacing(6);
    // The clear above has scheduled the previous caption for deletion, so the member must be set
    // again here, or othersCaption would read a dead label.
    m_othersCaption =
        new Text(others.isEmpty() ? QStringLiteral("No other networks in range")
                                  : QStringLiteral("Other networks · ") + QString::number(others.size()),
                 12.5, 400, Ink::Muted);
    m_othersCaption->setObjectName(QStringLiteral("wifiOthersCaption"));
    m_list->addWidget(m_othersCaption);
    for (int i = 0; i < others.size() && i < kListed; ++i)
        m_list->addWidget(networkRow(others.at(i), false, quality));
    // Takes up the spare height below the rows, so a short list stays at the top of its panel.
    // clear removes this item as well.
    m_list->addStretch(1);
    // Recorded once the rows are in place, so the early return above leaves the names that match
    // the rows still shown.
    m_listedMine = mineNames;
    m_listedOthers = otherNames;
}

QString WifiAnalyzer::othersCaption() const
{
    return m_othersCaption ? m_othersCaption->text() : QString();
}

// Without panes the answer is true, the same as for the direction they start in.
bool WifiAnalyzer::stacked() const
{
    return !m_panesLayout || m_panesLayout->direction() == QBoxLayout::TopToBottom;
}

void WifiAnalyzer::placePanes()
{
    if (!m_panesLayout)
        return;
    // Tests the width of the panes themselves, which the card's margins can make smaller than the
    // analyzer: 760 gives a row and 759 a column.
    const auto direction = m_panes->width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_panesLayout->direction() != direction)
        m_panesLayout->setDirection(direction);
}

void WifiAnalyzer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Does nothing in the forms without panes, where the layout pointer is null.
    placePanes();
}

} // namespace vantel::smarthome
