#pragma once
// The one routine of a user action on a card or page: mark it busy (the button shows its spinner and its
// present-participle label, the card disables what it must), await the engine, show the success toast or the
// engine's message as an error toast, clear the busy mark, reload the card and, where protection may have
// changed, refresh the status once.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantel {
class StatusController;
}

namespace vantel::cards {

class ActionButton;

struct ActionOptions
{
    // Which action runs (busy(key) tells); empty for a card with one action at a time.
    QString key;
    // The success toast; empty shows none. The action may replace it through ActionRunner::Outcome.
    QString doneText;
    // The success toast's title; none gives the kit's default ("Done").
    std::optional<QString> doneTitle;
    // The button that shows the spinner and busyLabel while the action runs (left alone when it went away).
    QPointer<ActionButton> button;
    QString busyLabel;
    // Runs after the action (see reloadAfterFailure), while the runner's card still exists.
    std::function<QCoro::Task<>()> reload;
    // Reload also after the engine refused (the default); off for a card whose list a refusal leaves as it is.
    bool reloadAfterFailure = true;
    // Keep the busy mark (and the button's spinner) until the reload has come back, for a card whose list only
    // shows the action's effect after the reload.
    bool busyThroughReload = false;
    // Refresh the status once afterwards (the runner needs a status controller for it).
    bool refreshStatus = false;
    // Refuse to start (run() gives false at once) while another action of this runner runs.
    bool exclusive = true;
};

class ActionRunner : public QObject
{
    Q_OBJECT
public:
    // What an action may tell the runner about how it ended, beyond success and EngineException.
    struct Outcome
    {
        // Replaces the options' doneText when set (an empty text shows no success toast).
        std::optional<QString> doneText;
        // Shown as an error toast instead of a success toast: the engine did part of the work only.
        std::optional<QString> errorText;
        // The toast's title, for either kind (none: the options' doneTitle, or the kit's default).
        std::optional<QString> title;
    };
    using Action = std::function<QCoro::Task<>()>;
    using ActionWithOutcome = std::function<QCoro::Task<Outcome>()>;

    // card: the owner; toasts go to its window, also when the card is gone before the engine answers.
    explicit ActionRunner(QWidget *card, StatusController *status = nullptr);

    void setStatusController(StatusController *status);

    bool busy() const { return !m_running.isEmpty(); }
    bool busy(const QString &key) const { return m_running.contains(key); }
    // The keys of the actions that run.
    const QSet<QString> &running() const { return m_running; }

    // Runs one action through the routine. Gives true when the action succeeded, false when it failed with an
    // EngineException (its message shown) or was refused because another action runs. Any other failure is
    // passed on once the busy mark is cleared (run it through runInBackground, which logs it).
    QCoro::Task<bool> run(Action action, ActionOptions options);
    QCoro::Task<bool> runWithOutcome(ActionWithOutcome action, ActionOptions options);

    // Runs an action through the routine in the background (its unexpected failures logged).
    void start(Action action, ActionOptions options);
    void startWithOutcome(ActionWithOutcome action, ActionOptions options);

signals:
    // The set of running actions changed: the card updates its controls.
    void changed();

private:
    QPointer<QWidget> m_card;
    QPointer<StatusController> m_status;
    QSet<QString> m_running;
};

} // namespace vantel::cards
