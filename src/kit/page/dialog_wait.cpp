#include "kit/page/dialog_wait.h"

#include "kit/page/dialog_dress.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace vantel::cards {

namespace {
struct Outcome
{
    bool settled = false;
    bool ready = false;
    int result = QDialog::Rejected;
    std::coroutine_handle<> waiter;

    static void settle(const std::shared_ptr<Outcome> &outcome, int result)
    {
        if (outcome->settled)
            return;
        outcome->settled = true;
        outcome->result = result;
        // Resume outside the dialog's own signal, once it has finished closing.
        QTimer::singleShot(0, [outcome] {
            outcome->ready = true;
            if (outcome->waiter)
                std::exchange(outcome->waiter, {}).resume();
        });
    }

    // Holds a plain pointer: the waiting frame keeps the outcome alive across the wait.
    struct Awaiter
    {
        Outcome *outcome;
        bool await_ready() const noexcept { return outcome->ready; }
        void await_suspend(std::coroutine_handle<> handle) { outcome->waiter = handle; }
        int await_resume() const noexcept { return outcome->result; }
    };
};
} // namespace

QCoro::Task<int> waitForDialog(QDialog *dialog)
{
    auto outcome = std::make_shared<Outcome>();
    if (!dialog)
        co_return QDialog::Rejected;
    {
        QObject guard; // ends the connections with the wait
        QObject::connect(dialog, &QDialog::finished, &guard,
                         [outcome](int result) { Outcome::settle(outcome, result); });
        QObject::connect(dialog, &QObject::destroyed, &guard,
                         [outcome] { Outcome::settle(outcome, QDialog::Rejected); });
        dressDialog(dialog);
        dialog->open();
        Outcome::Awaiter wait{outcome.get()};
        co_await wait;
    }
    co_return outcome->result;
}

} // namespace vantel::cards
