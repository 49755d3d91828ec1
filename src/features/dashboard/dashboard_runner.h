#pragma once
// The one runner of the Protection page's own actions. It belongs to the status controller, so a page made anew
// while an action still runs sees that action and cannot start a second one beside it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantel {

class StatusController;
class ToastHost;

class DashboardRunner : public QObject
{
    Q_OBJECT
public:
    // The runner of a controller (made at first use, owned by the controller).
    static DashboardRunner *of(StatusController *controller);

    bool busy() const { return m_busy; }
    // The label of the running action ("update", "fix"), none for the others.
    const std::optional<QString> &what() const { return m_what; }

    // Runs one action: marks the runner busy, awaits the action, shows doneText as a success toast or the engine
    // error's message as an error toast on the host taken before the call, clears the busy mark and then refreshes
    // the status once. Returns false, doing nothing, while another action runs. A failure other than an engine
    // error is passed on after the busy mark was cleared and the status refreshed.
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> action, QString doneText, QPointer<ToastHost> host,
                          std::optional<QString> what = std::nullopt);

signals:
    void changed();

private:
    explicit DashboardRunner(StatusController *controller);
    void set(bool busy, std::optional<QString> what);

    QPointer<StatusController> m_controller;
    bool m_busy = false;
    std::optional<QString> m_what;
};

} // namespace vantel
