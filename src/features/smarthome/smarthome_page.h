#pragma once
// The Smart Home page: pick one of the networks the engine knows, say that a network is yours, have the
// engine list the devices on it and the risky services they leave open (with the steps to close each), switch
// the home-network monitor on and off, and the Wi-Fi analyzer below. Everything lives in the engine: the page
// loads its four answers when it is made, retries every 3 s until that first load succeeds, polls every 4 s
// while the engine is still looking for devices and reloads after the actions that change the engine's view.

#include "kit/page/action_runner.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace vantel {
class EngineClient;
class FeatureCard;
class PermissionsPanel;
class StatusController;
class VantelSwitch;
namespace cards {
class ActionButton;
class Spinner;
class Text;
} // namespace cards
} // namespace vantel

namespace vantel::smarthome {

class NetworkPicker;
class WifiAnalyzer;

class SmartHomePage : public QWidget
{
    Q_OBJECT
public:
    // Which monitor card shows.
    enum class MonitorCard
    {
        NoNetwork,
        Consent,
        Live,
        Stored
    };

    explicit SmartHomePage(StatusController *status, QWidget *parent = nullptr);
    ~SmartHomePage() override;

    // The retry delay of a first load that failed and the poll while the engine looks for devices (tests
    // shorten them).
    void setIntervals(int retryMs, int pollMs);

    // The page's routines; each can be awaited (tests) or started from a control.
    QCoro::Task<> load();
    QCoro::Task<> select(QString id);
    QCoro::Task<> approve();
    QCoro::Task<> scan();
    // Asks first; on yes stops watching the selected network.
    QCoro::Task<> forget();
    QCoro::Task<> setMonitor(bool value);
    QCoro::Task<> rescanWifi();
    void toggleIssue(const QString &key);

    // How long ago a time was: "just now", "N min ago", "N h ago", "N days ago"; empty for none.
    static QString ago(const std::optional<QDateTime> &time,
                       const QDateTime &now = QDateTime::currentDateTime());
    // Whether a device's settings address may be opened: an http or https URL with a host.
    static bool openableSettingsUrl(const QString &url);
    // The sentence of one issue.
    static QString issueSentence(const QJsonObject &issue);

    // What the page holds.
    const std::optional<QJsonObject> &wifi() const { return m_wifi; }
    const std::optional<QJsonObject> &devices() const { return m_devices; }
    const QList<QJsonObject> &networks() const { return m_networks; }
    bool needsLocation() const { return m_needsLocation; }
    const std::optional<QString> &currentId() const { return m_currentId; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    const std::optional<bool> &homeMonitor() const { return m_homeMonitor; }
    bool scanning() const;
    bool rescanningWifi() const;
    const QSet<QString> &expandedIssues() const { return m_expanded; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    std::optional<QJsonObject> selectedNet() const;
    bool onSelected() const;

    // What the page shows.
    bool loadingShown() const;
    QString loadingText() const;
    MonitorCard monitorCardKind() const { return m_cardKind; }
    FeatureCard *monitorCard() const { return m_card; }
    QString monitorStatus() const;
    QString monitorDescription() const;
    VantelSwitch *monitorSwitch() const { return m_switch; }
    cards::ActionButton *scanButton() const { return m_scanButton; }
    cards::ActionButton *approveButton() const { return m_approveButton; }
    QString consentHeading() const;
    QString lastScanText() const;
    QString newChipText() const;
    // The names of the device rows, in order.
    QStringList deviceNames() const;
    // The buttons of the issue panels, in order (object names "issueToggle" and "issueSettings").
    QList<cards::ActionButton *> issueButtons() const;
    // The fix steps shown, in order, over all issue panels.
    QStringList shownSteps() const;
    NetworkPicker *picker() const { return m_picker; }
    WifiAnalyzer *analyzer() const { return m_analyzer; }
    PermissionsPanel *locationPanel() const { return m_location; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // A load ended, with or without new data.
    void loaded();
    // What the page shows changed.
    void changed();

private:
    QCoro::Task<> runAction(std::function<QCoro::Task<cards::ActionRunner::Outcome>()> action, QString key,
                            QString doneText = {});
    EngineClient *engine() const;
    MonitorCard cardKindNow() const;
    std::optional<QJsonObject> result() const;
    void sync();
    void syncMonitorCard();
    void buildMonitorCard();
    QWidget *liveBody(const QList<QJsonObject> &devices);
    QWidget *consentPanel(const QJsonObject &network);
    QWidget *deviceRow(const QJsonObject &device);
    QWidget *issuePanel(const QJsonObject &device, const QJsonObject &issue);
    QString networkName(const QJsonObject &network) const;

    QPointer<StatusController> m_status;
    cards::ActionRunner *m_runner;
    int m_retryMs = 3000;
    int m_pollMs = 4000;

    std::optional<QJsonObject> m_wifi;
    std::optional<QJsonObject> m_devices;
    QList<QJsonObject> m_networks;
    bool m_needsLocation = false;
    std::optional<QString> m_currentId;
    std::optional<QString> m_selectedId;
    std::optional<bool> m_homeMonitor;
    QSet<QString> m_expanded;
    std::optional<QString> m_loadError;
    // Counts the user's network choices: an answer fetched for an earlier choice is dropped.
    quint64 m_choice = 0;
    int m_selects = 0;

    QWidget *m_loading;
    cards::Spinner *m_spinner;
    cards::Text *m_loadingText;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    PermissionsPanel *m_location = nullptr;
    NetworkPicker *m_picker;
    QVBoxLayout *m_cardHolder;
    WifiAnalyzer *m_analyzer;

    MonitorCard m_cardKind = MonitorCard::NoNetwork;
    QJsonObject m_cardSignature;
    FeatureCard *m_card = nullptr;
    VantelSwitch *m_switch = nullptr;
    cards::ActionButton *m_scanButton = nullptr;
    cards::ActionButton *m_approveButton = nullptr;
    cards::Text *m_lastScan = nullptr;
    QString m_newChip;
    QString m_consentHeading;
    QStringList m_deviceNames;
    QList<QPointer<cards::ActionButton>> m_issueButtons;
    QStringList m_steps;
};

} // namespace vantel::smarthome
