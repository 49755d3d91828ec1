/*
 * Counts running jobs and emits changed() at each begin() or end(), even if the count stays zero.
 */
#include "core/activity_monitor.h"

namespace vantel {

ActivityMonitor &ActivityMonitor::instance()
{
    static ActivityMonitor *monitor = new ActivityMonitor();
    return *monitor;
}

void ActivityMonitor::begin()
{
    ++m_count;
    emit changed();
}

void ActivityMonitor::end()
{
    if (m_count > 0)
        --m_count;
    emit changed();
}

} // namespace vantel
