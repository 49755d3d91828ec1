/*
 * Remembers that a first load failed and runs the reload once when the status controller next
 * reports a status without an error.
 */
#include "kit/page/first_load.h"

#include "core/engine/status_controller.h"

namespace vantel::cards {

FirstLoad::FirstLoad(QObject *owner, StatusController *status, std::function<void()> reload)
    : QObject(owner), m_reload(std::move(reload))
{
    setStatusController(status);
}

void FirstLoad::setStatusController(StatusController *status)
{
    // Otherwise the previous controller could still trigger a reload.
    if (m_connection)
        disconnect(m_connection);
    m_status = status;
    if (status)
        m_connection = connect(status, &StatusController::changed, this, &FirstLoad::statusChanged);
}

void FirstLoad::failed()
{
    if (!m_done)
        m_waiting = true;
}

void FirstLoad::loaded()
{
    m_done = true;
    m_waiting = false;
}

void FirstLoad::statusChanged()
{
    if (!m_waiting || !m_status || !m_status->status() || m_status->error())
        return;
    // Cleared before the reload, so that a reload that fails again can set it through failed().
    m_waiting = false;
    if (m_reload)
        m_reload();
}

} // namespace vantel::cards
