#include "features/threats/ask_first.h"

#include "kit/page/card_kit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace vantel::threats {

namespace {

struct Answer
{
    bool settled = false;
    bool ready = false;
    bool yes = false;
    std::coroutine_handle<> waiter;
};

// Records the first answer and resumes the waiting coroutine from the event loop, once the dialog's own
// signal has returned.
void settle(const std::shared_ptr<Answer> &answer, bool yes)
{
    if (answer->settled)
        return;
    answer->settled = true;
    answer->yes = yes;
    QTimer::singleShot(0, QCoreApplication::instance(), [answer] {
        answer->ready = true;
        if (answer->waiter)
            std::exchange(answer->waiter, {}).resume();
    });
}

// Awaited by name (never as a temporary), so it is destroyed exactly once.
struct Waiter
{
    std::shared_ptr<Answer> answer;
    bool await_ready() const noexcept { return answer->ready; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { answer->waiter = handle; }
    bool await_resume() const noexcept { return answer->yes; }
};

} // namespace

QCoro::Task<bool> askFirst(QWidget *context, QString title, QString text, QString action, bool danger)
{
    auto answer = std::make_shared<Answer>();
    QWidget *host = context ? context->window() : nullptr;
    QPointer<cards::ConfirmDialog> dialog = new cards::ConfirmDialog(host, title, text, action, danger);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer](int result) { settle(answer, result == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(),
                     [answer] { settle(answer, false); });
    dialog->open();
    Waiter waiter{answer};
    const bool yes = co_await waiter;
    if (dialog)
        dialog->deleteLater();
    co_return yes;
}

} // namespace vantel::threats
