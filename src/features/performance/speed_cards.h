#pragma once
// Under the health card: the startup apps (each with its switch) and "Light and quiet": the engine's quiet
// mode, how much memory Vantel uses, the Mac's memory and processor load and the apps that use the most
// memory, each of which can be closed.

#include "core/engine/engine_client.h"
#include "core/engine/status_controller.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace vantel {

class FeatureCard;
class VantelSwitch;

namespace cards {
class ActionRunner;
class FillBar;
} // namespace cards

// One of the three figures of the quiet card: a small label in capitals, the value and a bar.
class SpeedGauge : public QWidget
{
    Q_OBJECT
public:
    SpeedGauge(const QString &label, QWidget *parent = nullptr);
    void set(const QString &value, double fraction, cards::Ink ink);
    QString label() const;
    QString value() const;
    double fraction() const;
    cards::Ink ink() const;

private:
    cards::Text *m_label;
    cards::Text *m_value;
    cards::FillBar *m_bar;
};

class SpeedCards : public QWidget
{
    Q_OBJECT
public:
    explicit SpeedCards(EngineClient *client, QWidget *parent = nullptr);
    ~SpeedCards() override;

    // The startup list and the overview together; a failed first load is tried again after the retry delay
    // while there is no startup list.
    QCoro::Task<> load();
    // The overview alone; a failure changes nothing.
    QCoro::Task<> refreshOverview();
    // Shows the value at once, saves it and reads the overview again; a failed save puts the switch back.
    QCoro::Task<> setQuiet(bool value);
    // Asks first, then closes the app and reads both lists again.
    QCoro::Task<> close(QString name);
    // Turns one startup app on or off; the switch moves once the engine has done it.
    QCoro::Task<> toggleStartup(QJsonObject app, bool value);

    void setRetryDelay(Ms delay) { m_retryDelay = delay; }
    static constexpr Ms kRetryDelay = std::chrono::seconds(4);

    // What the cards show (tests and screens read them).
    const std::optional<QList<QJsonObject>> &startup() const { return m_startup; }
    const std::optional<QJsonObject> &overview() const { return m_overview; }
    bool loadingShown() const;
    FeatureCard *startupCard() const { return m_startupCard; }
    FeatureCard *quietCard() const { return m_quietCard; }
    cards::Ink startupInk() const { return m_startupInk; }
    cards::Ink quietInk() const { return m_quietInk; }
    QString startupStatus() const;
    QString quietStatus() const;
    VantelSwitch *quietSwitch() const { return m_quietSwitch; }
    // The visible rows: a startup row holds a "startupName", a "startupSubtitle" and a VantelSwitch; a heavy
    // row a "heavyName", a "heavyMemory" and, when it can be closed, a "closeButton".
    QList<QWidget *> startupRows() const;
    QList<QWidget *> heavyRows() const;
    cards::ActionButton *startupMore() const { return m_startupMore; }
    cards::ActionButton *heavyMore() const { return m_heavyMore; }
    QList<SpeedGauge *> gauges() const { return {m_vantelGauge, m_memoryGauge, m_cpuGauge}; }
    bool memoryWarningShown() const;

    // The subtitle of a startup entry and its ink; the ink of the memory figure.
    static std::pair<QString, cards::Ink> startupSubtitle(const QJsonObject &app);
    static cards::Ink memoryInk(double percent);

signals:
    void loaded();

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> saveQuiet(QPointer<SpeedCards> self, QPointer<EngineClient> client,
                                   QJsonObject change);
    static QCoro::Task<cards::ActionRunner::Outcome>
    toggleOne(QPointer<SpeedCards> self, QPointer<EngineClient> client, QJsonObject app, bool value);
    void sync();
    void syncStartup();
    void syncQuiet();
    QWidget *startupRow();
    QWidget *heavyRow();

    QPointer<EngineClient> m_client;
    std::optional<QList<QJsonObject>> m_startup;
    std::optional<QJsonObject> m_overview;
    bool m_startupExpanded = false;
    bool m_heavyExpanded = false;
    Ms m_retryDelay = kRetryDelay;
    quint64 m_presses = 0;
    cards::Ink m_startupInk = cards::Ink::Success;
    cards::Ink m_quietInk = cards::Ink::Success;

    cards::ActionRunner *m_runner;
    QWidget *m_loading;
    QWidget *m_cards;
    FeatureCard *m_startupCard;
    QVBoxLayout *m_startupRows;
    QList<QWidget *> m_startupRowWidgets;
    cards::ActionButton *m_startupMore;
    FeatureCard *m_quietCard;
    VantelSwitch *m_quietSwitch;
    SpeedGauge *m_vantelGauge;
    SpeedGauge *m_memoryGauge;
    SpeedGauge *m_cpuGauge;
    cards::Text *m_memoryWarning;
    QVBoxLayout *m_heavyRows;
    QList<QWidget *> m_heavyRowWidgets;
    cards::ActionButton *m_heavyMore;
};

} // namespace vantel
