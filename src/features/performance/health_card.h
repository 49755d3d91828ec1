#pragma once
// The first card of the performance page: the engine's health score as a ring, what to look at with a fix for
// each, the two one-click jobs (optimise and quick boost, each in the progress dialog) and the weekly
// automatic clean-up. Fixes that belong to another card go back to the page through a callback.

#include "core/engine/engine_client.h"
#include "kit/page/card_kit.h"
#include "kit/widgets/rocket_progress.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vantel {

class GlassPanel;
class VantelSwitch;

namespace kit {
class Tween;
}
namespace cards {
class ActionRunner;
}

// The health score in a ring: the arc runs from the top clockwise to score / 100 and counts up as it grows.
class HealthRing : public QWidget
{
    Q_OBJECT
public:
    explicit HealthRing(QWidget *parent = nullptr);
    ~HealthRing() override;

    // The score the ring goes to (0 to 100), and the colour of the state.
    void setScore(int score, const QColor &color);
    int score() const { return m_score; }
    QColor color() const { return m_color; }
    // Where the ring stands now, 0 to 1.
    double fraction() const;

    QSize sizeHint() const override { return {150, 150}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void animateTo(double target);
    int m_score = 0;
    QColor m_color;
    double m_from = 0;
    double m_to = 0;
    bool m_pending = false;
    kit::Tween *m_tween;
};

class HealthCard : public QWidget
{
    Q_OBJECT
public:
    using FixCallback = std::function<void(const QString &key)>;

    HealthCard(EngineClient *client, FixCallback onFix, QWidget *parent = nullptr);
    ~HealthCard() override;

    // Reads the health report and the settings together; applies both only when both arrive. A failed first
    // load is tried again after the retry delay for as long as there is no report.
    QCoro::Task<> reload();
    // The two jobs, each in the progress dialog; a second one is refused while one runs.
    QCoro::Task<> optimize();
    QCoro::Task<> boost();
    // Shows the new value at once and saves it; a failed save puts the switch back.
    QCoro::Task<> setAutoClean(bool value);

    void setRetryDelay(Ms delay) { m_retryDelay = delay; }
    void setRocketTimings(RocketTimings timings) { m_timings = std::move(timings); }
    static constexpr Ms kRetryDelay = std::chrono::seconds(4);

    // What the card shows (tests and screens read it).
    const std::optional<QJsonObject> &health() const { return m_health; }
    std::optional<bool> autoClean() const { return m_autoClean; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool busy() const;
    bool loadingShown() const;
    QString loadingText() const;
    cards::Ink stateInk() const { return m_stateInk; }
    QString healthLabel() const;
    QString headline() const;
    HealthRing *ring() const { return m_ring; }
    cards::ActionButton *optimizeButton() const { return m_optimize; }
    cards::ActionButton *boostButton() const { return m_boost; }
    cards::ActionButton *checkButton() const { return m_check; }
    VantelSwitch *autoCleanSwitch() const { return m_autoSwitch; }
    // One row per issue, in the engine's order; a row's fix button is named "fixButton".
    const QList<QWidget *> &issueRows() const { return m_issueRows; }

    // The issue table: the button label of a fix key (none for "restart") and its icon.
    static std::optional<QString> fixLabel(const QString &key);
    static QString fixIcon(const QString &key);
    static cards::Ink severityInk(const QString &severity);
    // The state colour: success without issues, danger below 60, else warning.
    static cards::Ink stateInkFor(int score, qsizetype issues);

signals:
    // A reload applied its answers.
    void loaded();
    // A reload failed (its message is the error text).
    void loadFailed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> runJob(bool boost);
    void sync();
    void rebuildIssues(const QList<QJsonObject> &issues);
    QWidget *issueRow(const QJsonObject &issue);
    void syncBusy();

    QPointer<EngineClient> m_client;
    FixCallback m_onFix;
    std::optional<QJsonObject> m_health;
    std::optional<bool> m_autoClean;
    std::optional<QString> m_error;
    Ms m_retryDelay = kRetryDelay;
    RocketTimings m_timings;
    quint64 m_saves = 0;
    cards::Ink m_stateInk = cards::Ink::Success;
    QList<QJsonObject> m_shownIssues;

    cards::ActionRunner *m_jobs;
    cards::ActionRunner *m_saving;
    GlassPanel *m_loadingPanel;
    cards::Text *m_loadingText;
    GlassPanel *m_panel;
    HealthRing *m_ring;
    cards::Text *m_label;
    cards::Text *m_headline;
    cards::ActionButton *m_optimize;
    cards::ActionButton *m_boost;
    cards::ActionButton *m_check;
    VantelSwitch *m_autoSwitch;
    QWidget *m_divider;
    QVBoxLayout *m_issues;
    QList<QWidget *> m_issueRows;
    QList<cards::ActionButton *> m_cleanButtons;
};

} // namespace vantel
