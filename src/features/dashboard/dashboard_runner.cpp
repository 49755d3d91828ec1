/*
 * Runs one action at a time for all pages of a controller and reports its outcome. The busy flag
 * and label are changed only through set, whose signal tells pages to rebuild; of finds the runner
 * among the controller's children or makes it there.
 */
#include "features/dashboard/dashboard_runner.h"

#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "kit/widgets/vantel_toast.h"

#include <exception>

namespace vantel {

DashboardRunner::DashboardRunner(StatusController *controller) : QObject(controller), m_controller(controller)
{
    setObjectName(QStringLiteral("dashboardRunner"));
}

DashboardRunner *DashboardRunner::of(StatusController *controller)
{
    if (!controller)
        return nullptr;
    if (auto *found = controller->findChild<DashboardRunner *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new DashboardRunner(controller);
}

void DashboardRunner::set(bool busy, std::optional<QString> what)
{
    // An unchanged state sends no signal. Otherwise both fields are written before it, so
    // listeners read a matching pair.
    if (m_busy == busy && m_what == what)
        return;
    m_busy = busy;
    m_what = std::move(what);
    emit changed();
}

QCoro::Task<bool> DashboardRunner::run(std::function<QCoro::Task<>()> action, QString doneText,
                                       QPointer<ToastHost> host, std::optional<QString> what)
{
    if (m_busy)
        co_return false;
    QPointer<DashboardRunner> self(this);
    set(true, std::move(what));

    // A handler cannot contain co_await, so the failure is kept here until the cleanup and the
    // refresh are done.
    std::exception_ptr unexpected;
    try {
        co_await action();
        VantelToast::showToast(host, doneText, ToastKind::Success);
    } catch (const EngineException &error) {
        VantelToast::showToast(host, error.message(), ToastKind::Error);
    } catch (...) {
        unexpected = std::current_exception();
    }

    // The runner may have been destroyed during the action; its members must not be touched then.
    if (!self)
        co_return true;
    set(false, std::nullopt);
    if (QPointer<StatusController> controller = m_controller) {
        try {
            co_await controller->refresh();
        } catch (...) {
            if (!unexpected)
                unexpected = std::current_exception();
        }
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
    co_return true;
}

} // namespace vantel
