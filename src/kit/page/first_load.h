#pragma once
// A first load that failed because the engine was not up yet is tried again as soon as the status controller
// next reaches the engine (its next status document), rather than at the card's next slow poll or the next
// time the page is shown.

#include <QObject>
#include <QPointer>

#include <functional>

namespace vantel {
class StatusController;
}

namespace vantel::cards {

class FirstLoad : public QObject
{
    Q_OBJECT
public:
    // owner: the card or panel (the helper lives as long as it); reload: loads the card again.
    FirstLoad(QObject *owner, StatusController *status, std::function<void()> reload);

    void setStatusController(StatusController *status);
    // The load failed while nothing was shown yet: reload once when the controller next reaches the engine.
    void failed();
    // A load succeeded: nothing more to wait for.
    void loaded();
    bool waiting() const { return m_waiting; }

private:
    void statusChanged();

    QPointer<StatusController> m_status;
    QMetaObject::Connection m_connection;
    std::function<void()> m_reload;
    bool m_waiting = false;
    bool m_done = false;
};

} // namespace vantel::cards
