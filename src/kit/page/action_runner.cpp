/*
 * Takes a user action from button press to toast through one coroutine, runWithOutcome. The other
 * entry points lead into it: run wraps a plain action so that it reports an empty outcome, and the
 * two start methods launch the same path in the background. The set of running keys decides
 * whether an action may begin. The runner can be destroyed during an await, so later steps use
 * copies made beforehand or check self before touching members.
 */
#include "kit/page/action_runner.h"

#include "core/crash_log.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "kit/page/card_kit.h"

#include <exception>

namespace vantel::cards {

ActionRunner::ActionRunner(QWidget *card, StatusController *status)
    : QObject(card), m_card(card), m_status(status)
{
}

// The tasks below are made in statements of their own and then awaited by name: g++ 12 may destroy a temporary
// of a co_await expression (here the action's std::function) twice.

void ActionRunner::setStatusController(StatusController *status)
{
    m_status = status;
}

QCoro::Task<bool> ActionRunner::run(Action action, ActionOptions options)
{
    // The captured action lives in this closure, not in the inner coroutine's frame;
    // runWithOutcome holds the closure as a parameter, which keeps it alive across the await.
    ActionWithOutcome withOutcome = [action = std::move(action)]() -> QCoro::Task<Outcome> {
        co_await action();
        co_return Outcome{};
    };
    QCoro::Task<bool> task = runWithOutcome(std::move(withOutcome), std::move(options));
    const bool ok = co_await std::move(task);
    co_return ok;
}

QCoro::Task<bool> ActionRunner::runWithOutcome(ActionWithOutcome action, ActionOptions options)
{
    // A key never runs twice at once, even when not exclusive. With "a" running, a non-exclusive
    // "b" starts and an exclusive "b" is refused, without a toast, reload or refresh.
    if (m_running.contains(options.key) || (options.exclusive && busy()))
        co_return false;
    QPointer<ActionRunner> self(this);
    const ToastTarget toasts(m_card);
    QPointer<StatusController> status = m_status;
    const QString key = options.key;
    m_running.insert(key);
    if (options.button)
        options.button->setBusy(true, options.busyLabel);
    emit changed();

    bool ok = false;
    std::exception_ptr unexpected;
    try {
        const Outcome outcome = co_await action();
        // An error text leaves ok false, so the reload then depends on reloadAfterFailure, as
        // after an EngineException.
        if (outcome.errorText) {
            toasts.error(*outcome.errorText, outcome.title);
        } else {
            ok = true;
            const QString text = outcome.doneText.value_or(options.doneText);
            if (!text.isEmpty())
                toasts.success(text, outcome.title ? outcome.title : options.doneTitle);
        }
    } catch (const EngineException &error) {
        toasts.error(error.message());
    } catch (...) {
        // Kept for later, so that the busy mark is still cleared and the status refreshed before
        // it is rethrown.
        unexpected = std::current_exception();
    }

    const auto clearBusy = [&] {
        m_running.remove(key);
        if (options.button)
            options.button->setBusy(false);
        emit changed();
    };
    if (self) {
        if (!options.busyThroughReload)
            clearBusy();
        if (options.reload && !unexpected && (ok || options.reloadAfterFailure)) {
            try {
                co_await options.reload();
            } catch (const EngineException &) {
                // A failed reload leaves what the card shows.
            } catch (...) {
                unexpected = std::current_exception();
            }
        }
        // The reload may have outlived the runner, so self is checked again.
        if (options.busyThroughReload && self)
            clearBusy();
    }
    // Outside the self check: the refresh runs after failures too, and when the card is gone.
    if (options.refreshStatus && status) {
        try {
            co_await status->refresh();
        } catch (...) {
            // The earlier failure wins. Unlike in the reload, an EngineException is passed on
            // here.
            if (!unexpected)
                unexpected = std::current_exception();
        }
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
    co_return ok;
}

void ActionRunner::start(Action action, ActionOptions options)
{
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the temporary closure.
    runInBackground([](QPointer<ActionRunner> self, Action action, ActionOptions options) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<bool> task = self->run(std::move(action), std::move(options));
        co_await std::move(task);
    }(this, std::move(action), std::move(options)));
}

void ActionRunner::startWithOutcome(ActionWithOutcome action, ActionOptions options)
{
    runInBackground(
        [](QPointer<ActionRunner> self, ActionWithOutcome action, ActionOptions options) -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<bool> task = self->runWithOutcome(std::move(action), std::move(options));
            co_await std::move(task);
        }(this, std::move(action), std::move(options)));
}

} // namespace vantel::cards
