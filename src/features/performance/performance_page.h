#pragma once
// The Performance page: one scrolling column with every tool that makes the Mac start faster and run
// smoother: the health card, the startup apps and quiet mode, the drives and power cards side by side, and
// the app updater. The health card's fixes open the clean-up page or scroll this page to the card that fixes
// them.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace vantel {

class AppUpdaterCard;
class DrivesCard;
class EngineClient;
class FeatureGrid;
class HealthCard;
class PowerCard;
class SpeedCards;
class StatusController;

namespace kit {
class Tween;
}

class PerformancePage : public QWidget
{
    Q_OBJECT
public:
    using OpenCleanup = std::function<void(const QString &focus)>;

    PerformancePage(StatusController *controller, OpenCleanup onOpenCleanup, QWidget *parent = nullptr);
    ~PerformancePage() override;

    // Where a health fix leads: "disk" and "uninstall" open the clean-up page with that focus; "power" and
    // "updates" scroll to their cards; any other key scrolls to the speed cards.
    void openFix(const QString &key);
    // Brings a card into view over 500 ms (at once when animations are reduced); nothing when it is not
    // there.
    void scrollTo(QWidget *anchor);

    EngineClient *client() const { return m_client; }
    HealthCard *healthCard() const { return m_health; }
    SpeedCards *speedCards() const { return m_speed; }
    DrivesCard *drivesCard() const { return m_drives; }
    PowerCard *powerCard() const { return m_power; }
    AppUpdaterCard *updaterCard() const { return m_updater; }
    FeatureGrid *grid() const { return m_grid; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The card the last scroll went to, and the scroll position it aims at.
    QWidget *scrollAnchor() const { return m_anchor; }
    int scrollGoal() const { return m_goal; }

private:
    QPointer<EngineClient> m_client;
    OpenCleanup m_onOpenCleanup;
    QScrollArea *m_scroll;
    HealthCard *m_health;
    SpeedCards *m_speed;
    DrivesCard *m_drives;
    PowerCard *m_power;
    AppUpdaterCard *m_updater;
    FeatureGrid *m_grid;
    kit::Tween *m_scrollRun;
    QPointer<QWidget> m_anchor;
    int m_from = 0;
    int m_goal = 0;
};

} // namespace vantel
