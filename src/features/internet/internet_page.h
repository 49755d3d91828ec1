#pragma once
// The Internet Security page: web protection with the browser-extension set-up, the link checker, protective
// DNS, the firewall (macOS or network profiles, as the engine answers), the Wi-Fi link, the password breach
// check, recently blocked sites, and the apps online below them. The page loads what the stateless panels
// show in one go, runs the web-protection switch and the firewall's changes, and lays the panels out two to a
// row.

#include "core/engine/engine_documents.h"
#include "features/internet/extension_setup.h"
#include "features/internet/internet_panels.h"
#include "features/internet/internet_text.h"
#include "kit/page/action_runner.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class StatusController;
class VantelSwitch;

namespace internet {
class FirewallPanel;
class MacFirewallPanel;
class WebProtectionPanel;
struct FirewallActions;
} // namespace internet

class InternetSecurityPage : public QWidget
{
    Q_OBJECT
public:
    // starter: how a browser is started for the extension's store page (the system's when none is given).
    explicit InternetSecurityPage(StatusController *status, internet::ProcessStarter starter = {},
                                  QWidget *parent = nullptr);
    ~InternetSecurityPage() override;

    // Reads the firewall, its own rules, the Wi-Fi link, the apps online and the blocked sites together;
    // takes them all or, when one fails, none (the failure shows once).
    QCoro::Task<> load();
    // One engine action: its toast, then the status and the page read again. key: which control it belongs to
    // (that control stays disabled until the action ends).
    QCoro::Task<bool> act(QString key, std::function<QCoro::Task<>()> action, QString doneText);

    // What the page holds.
    const std::optional<QJsonObject> &firewall() const { return m_firewall; }
    const QList<QJsonObject> &rules() const { return m_rules; }
    const std::optional<QJsonObject> &wifi() const { return m_wifi; }
    const std::optional<QList<NetworkApp>> &connections() const { return m_connections; }
    const QList<QJsonObject> &webEvents() const { return m_events; }
    bool loading() const { return m_loading; }
    bool busy(const QString &key) const { return m_runner->busy(key); }

    // What it shows.
    QString centreText() const;
    bool panelsShown() const;
    QString blockedTodayText() const;
    cards::ActionButton *refreshButton() const { return m_refresh; }
    internet::WebProtectionPanel *webPanel() const { return m_web; }
    internet::LinkCheckerPanel *linkPanel() const { return m_link; }
    internet::PasswordPanel *passwordPanel() const { return m_password; }
    internet::DnsPanel *dnsPanel() const { return m_dns; }
    internet::WifiPanel *wifiPanel() const { return m_wifiPanel; }
    internet::BlockedPanel *blockedPanel() const { return m_blocked; }
    internet::ConnectionsPanel *connectionsPanel() const { return m_connectionsPanel; }
    // The firewall slot's panel: one of these two is shown.
    internet::MacFirewallPanel *macFirewallPanel() const { return m_macFirewall; }
    internet::FirewallPanel *firewallPanel() const { return m_profileFirewall; }
    // The panels in their order, two to a row.
    QList<QWidget *> panels() const;
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // A load ended, whether or not it brought new answers.
    void loaded();

private:
    EngineClient *client() const;
    void sync();
    void buildPanels();
    void dropPanels();
    void syncFirewall();
    internet::FirewallActions firewallActions();
    QCoro::Task<> saveWebProtection(bool on);
    QCoro::Task<> callEngine(std::function<QCoro::Task<QJsonValue>(EngineClient *)> call);
    static QCoro::Task<> reloadAfterAction(QPointer<InternetSecurityPage> page);
    void startAction(const QString &key, std::function<QCoro::Task<>()> action, const QString &doneText);

    QPointer<StatusController> m_status;
    internet::ProcessStarter m_starter;
    cards::ActionRunner *m_runner;
    std::optional<QJsonObject> m_firewall;
    QList<QJsonObject> m_rules;
    std::optional<QJsonObject> m_wifi;
    std::optional<QList<NetworkApp>> m_connections;
    QList<QJsonObject> m_events;
    bool m_loading = false;
    int m_loads = 0;

    cards::Text *m_centre;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    cards::Text *m_blockedToday = nullptr;
    cards::ActionButton *m_refresh = nullptr;
    internet::WebProtectionPanel *m_web = nullptr;
    internet::LinkCheckerPanel *m_link = nullptr;
    internet::DnsPanel *m_dns = nullptr;
    QWidget *m_firewallSlot = nullptr;
    internet::MacFirewallPanel *m_macFirewall = nullptr;
    internet::FirewallPanel *m_profileFirewall = nullptr;
    internet::WifiPanel *m_wifiPanel = nullptr;
    internet::PasswordPanel *m_password = nullptr;
    internet::BlockedPanel *m_blocked = nullptr;
    internet::ConnectionsPanel *m_connectionsPanel = nullptr;
};

namespace internet {

// Web protection: the switch, the blocklist line, whether the browser extension is connected, and the
// extension set-up strip.
class WebProtectionPanel : public Panel
{
    Q_OBJECT
public:
    WebProtectionPanel(EngineClient *client, ProcessStarter starter, std::function<void(bool)> onToggle,
                       QWidget *parent = nullptr);
    void setWeb(bool enabled, qint64 domains, qint64 urls, qint64 blockedToday, bool extensionActive,
                bool busy);
    VantelSwitch *toggle() const { return m_switch; }
    QString lineText() const;
    QString extensionText() const;
    cards::Ink headerInk() const { return header()->ink(); }
    ExtensionSetup *setup() const { return m_setup; }

private:
    std::function<void(bool)> m_onToggle;
    VantelSwitch *m_switch;
    cards::Text *m_line;
    cards::Glyph *m_extIcon;
    cards::Text *m_extTitle;
    cards::Text *m_extHint;
    ExtensionSetup *m_setup;
};

} // namespace internet

} // namespace vantel
