#pragma once
// The Wi-Fi analyzer card at the bottom of the smart home page: the connection's checks, the adapter and its
// link rates, a verdict on how crowded the channel is, the spectrum chart with a band switch and the nearby
// networks; or the location request when the system hides network names, or why there is nothing to analyse.
// It calls no engine itself: the page hands it the Wi-Fi report and a way to fetch a fresh one.

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace vantel {
class EngineClient;
class FeatureCard;
class PermissionsPanel;
namespace cards {
class ActionButton;
class SegmentedChoice;
class Text;
} // namespace cards
} // namespace vantel

namespace vantel::smarthome {

class WifiSpectrumChart;

class WifiAnalyzer : public QWidget
{
    Q_OBJECT
public:
    enum class Variant
    {
        None,
        Location,
        Analysis,
        NotConnected
    };
    static constexpr int kListed = 12;

    WifiAnalyzer(EngineClient *client, std::function<void()> onRescan, QWidget *parent = nullptr);
    ~WifiAnalyzer() override;

    void setReport(const QJsonObject &wifi, bool rescanning);
    const QJsonObject &report() const { return m_wifi; }

    // The band switch (the user's pick stays across reports).
    void chooseBand(const QString &band);
    std::optional<QString> chosenBand() const { return m_chosenBand; }
    QString shownBand() const;
    QStringList bands() const;
    QList<QJsonObject> spectrum() const;
    QList<QJsonObject> bandNetworks() const;

    // What shows.
    Variant variant() const { return m_variant; }
    FeatureCard *card() const { return m_card; }
    cards::ActionButton *rescanButton() const { return m_rescan; }
    PermissionsPanel *permissions() const { return m_permissions; }
    WifiSpectrumChart *chart() const { return m_chart; }
    cards::SegmentedChoice *bandSwitch() const { return m_bandSwitch; }
    QString verdictText() const;
    QString explanationText() const;
    QStringList checkTitles() const;
    QString adapterText() const;
    QString adapterLine() const;
    QString othersCaption() const;
    // The names of the listed networks: the own ones, then the others (at most 12).
    QStringList listedMine() const { return m_listedMine; }
    QStringList listedOthers() const { return m_listedOthers; }
    bool stacked() const;

    // The analyzer's verdict, for a report and a band.
    static QString verdictFor(const QJsonObject &wifi, const QString &band);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Variant variantOf(const QJsonObject &wifi) const;
    void rebuildCard(Variant variant);
    void syncAnalysis();
    void syncChecks();
    void syncAdapter();
    void syncChartPanel();
    void syncList();
    void placePanes();

    QPointer<EngineClient> m_client;
    std::function<void()> m_onRescan;
    QJsonObject m_wifi;
    bool m_rescanning = false;
    std::optional<QString> m_chosenBand;
    Variant m_variant = Variant::None;

    QVBoxLayout *m_column;
    FeatureCard *m_card = nullptr;
    cards::ActionButton *m_rescan = nullptr;
    PermissionsPanel *m_permissions = nullptr;
    // The analysis card's parts.
    QVBoxLayout *m_checks = nullptr;
    cards::Text *m_adapterName = nullptr;
    cards::Text *m_adapterLine = nullptr;
    QWidget *m_panes = nullptr;
    QBoxLayout *m_panesLayout = nullptr;
    QHBoxLayout *m_chartHeader = nullptr;
    cards::SegmentedChoice *m_bandSwitch = nullptr;
    QStringList m_switchBands;
    cards::Text *m_verdict = nullptr;
    cards::Text *m_explanation = nullptr;
    WifiSpectrumChart *m_chart = nullptr;
    QVBoxLayout *m_list = nullptr;
    cards::Text *m_othersCaption = nullptr;
    QStringList m_listedMine;
    QStringList m_listedOthers;
    QStringList m_checkTitles;
};

} // namespace vantel::smarthome
