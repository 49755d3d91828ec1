#pragma once
// The security advisor: the system settings that leave the computer open, each with its explanation and,
// where the engine offers one, a fix; the settings that are fine fold out on request. Invisible until the
// engine has answered, and when it says the advisor does not work on this computer.

#include "core/engine/engine_client.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QTimer;
class QVBoxLayout;

namespace vantel {

class GlassPanel;
class StatusController;

namespace cards {
class ActionButton;
class ActionRunner;
class IconTile;
class Text;
enum class Ink;
} // namespace cards

class AdvisorCard : public QWidget
{
    Q_OBJECT
public:
    explicit AdvisorCard(StatusController *controller, QWidget *parent = nullptr);
    ~AdvisorCard() override;

    // Reads the checks. An answer is kept only when it is understood: "supported" false, or a list under
    // "checks". Until the first answer a failed load tries again after the retry interval.
    QCoro::Task<> load();
    void reload();
    // Runs the fix of one failing check, then (after a short wait) reads the checks again.
    QCoro::Task<> fix(QJsonObject check);

    const std::optional<QJsonObject> &answer() const { return m_answer; }
    const QSet<QString> &fixing() const { return m_fixing; }
    bool showFine() const { return m_showFine; }
    void setShowFine(bool show);
    // There is an answer and the advisor is supported.
    bool present() const;

    QList<QJsonObject> failing() const;
    QList<QJsonObject> passing() const;
    QString headline() const;
    cards::Ink headerInk() const;
    cards::IconTile *headerTile() const { return m_tile; }
    cards::ActionButton *fineButton() const { return m_fine; }
    cards::ActionButton *fixButtonOf(const QString &key) const { return m_fixButtons.value(key); }

    void setRetryInterval(Ms interval) { m_retryInterval = interval; }
    void setFixSettle(Ms wait) { m_fixSettle = wait; }
    static constexpr Ms kRetryInterval = std::chrono::seconds(5);
    static constexpr Ms kFixSettle = std::chrono::seconds(2);

    // The rules of the answer, for the loader and the tests.
    static bool understood(const QJsonObject &answer);

signals:
    void loaded();
    void presentChanged(bool present);

private:
    void apply(QJsonObject answer);
    void rebuild();
    void syncFixing();
    QWidget *makeRow(const QJsonObject &check);

    QPointer<StatusController> m_controller;
    QPointer<EngineClient> m_client;
    std::optional<QJsonObject> m_answer;
    cards::ActionRunner *m_runner = nullptr;
    QSet<QString> m_fixing; // the keys whose fix runs
    bool m_showFine = false;
    QTimer *m_retry;
    Ms m_retryInterval = kRetryInterval;
    Ms m_fixSettle = kFixSettle;
    quint64 m_issued = 0;
    quint64 m_applied = 0;

    GlassPanel *m_panel;
    cards::IconTile *m_tile;
    cards::Text *m_headline;
    QVBoxLayout *m_rows;
    QWidget *m_rowsBox;
    cards::ActionButton *m_fine;
    QHash<QString, cards::ActionButton *> m_fixButtons;
};

} // namespace vantel
