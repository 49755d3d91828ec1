#pragma once
// The Protection page, the home page: the protection state with the main actions, open threats, ransomware
// alerts, four facts, the behaviour-protection, weekly-report and advisor cards and the twelve feature tiles.
// Every engine action the page starts itself runs through the one runner of its status controller.

#include "core/engine/engine_status.h"
#include "core/engine/status_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vantel {

class AdvisorCard;
class DashboardRunner;
class EntranceFade;
class FactsStrip;
class GuardsCard;
class PermissionsPanel;
class ShieldAlertCard;
class StartupCard;
class StatusHero;
class ThreatsBanner;
class TileGrid;
class WeeklyReportCard;

class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    DashboardPage(StatusController *controller, std::function<void(const QString &kind)> onScan,
                  std::function<void()> onInternet, std::function<void(int page)> onOpen, QWidget *parent = nullptr);
    ~DashboardPage() override;

    StatusController *controller() const { return m_controller; }
    EngineClient *engine() const;
    DashboardRunner *runner() const { return m_runner; }
    bool busy() const;
    std::optional<QString> what() const;

    // The page's actions. Each runs through the runner and is true when it ran (false: another action was
    // still running, and nothing was sent).
    QCoro::Task<bool> fixAll(EngineStatus status);
    QCoro::Task<bool> update();
    QCoro::Task<bool> pause(std::optional<int> minutes);
    QCoro::Task<bool> resume();
    QCoro::Task<bool> restoreFiles();
    QCoro::Task<bool> endRemote(EngineStatus status);
    QCoro::Task<bool> setRealtime(bool on);
    QCoro::Task<bool> setShield(bool on);
    QCoro::Task<bool> setUsbAutoscan(bool on);
    QCoro::Task<bool> setWebProtection(bool on);

    // Real-time protection or the ransomware shield is not running, or the virus database is out of date.
    static bool somethingOff(const EngineStatus &status);
    static QString pauseDoneText(std::optional<int> minutes);

    // The blocks, for tests and screens.
    PermissionsPanel *permissions() const { return m_permissions; }
    StartupCard *startupCard() const { return m_startup; }
    StatusHero *hero() const { return m_hero; }
    ThreatsBanner *banner() const { return m_banner; }
    ShieldAlertCard *alertCard() const { return m_alerts; }
    FactsStrip *facts() const { return m_facts; }
    GuardsCard *guardsCard() const { return m_guards; }
    WeeklyReportCard *weeklyCard() const { return m_weekly; }
    AdvisorCard *advisorCard() const { return m_advisor; }
    TileGrid *tiles() const { return m_tiles; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Whether a block is on show in the list (its slot is not hidden).
    bool showsBanner() const;
    bool showsAlerts() const;
    bool showsStatusBlocks() const;

public slots:
    // Brings every block up to date with the controller and the runner.
    void rebuild();

private:
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> action, QString doneText,
                          std::optional<QString> what = std::nullopt);
    void launch(QCoro::Task<bool> task);
    QWidget *slot(QWidget *block, int gap, int delayMs, QWidget **gapOut = nullptr);
    // Puts the tab order back in the order of the blocks on the page.
    void orderTabs();

    QPointer<StatusController> m_controller;
    DashboardRunner *m_runner;
    std::function<void(const QString &)> m_onScan;
    std::function<void()> m_onInternet;
    std::function<void(int)> m_onOpen;

    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    PermissionsPanel *m_permissions = nullptr;
    StartupCard *m_startup = nullptr;
    StatusHero *m_hero = nullptr;
    ThreatsBanner *m_banner = nullptr;
    QWidget *m_bannerSlot = nullptr;
    ShieldAlertCard *m_alerts = nullptr;
    QWidget *m_alertSlot = nullptr;
    QWidget *m_statusBlocks = nullptr;
    FactsStrip *m_facts = nullptr;
    GuardsCard *m_guards = nullptr;
    QWidget *m_guardsGap = nullptr;
    WeeklyReportCard *m_weekly = nullptr;
    QWidget *m_weeklyGap = nullptr;
    AdvisorCard *m_advisor = nullptr;
    QWidget *m_advisorGap = nullptr;
    QLabel *m_heading = nullptr;
    TileGrid *m_tiles = nullptr;
    QTimer *m_tabOrder = nullptr;
};

} // namespace vantel
