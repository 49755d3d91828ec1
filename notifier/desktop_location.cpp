#include "desktop_location.h"

#include <QTimer>

namespace vantel::notifier {

void DesktopLocationManager::start()
{
    // The status is known at once; it is told on the event loop, as for any change.
    QTimer::singleShot(0, this, &LocationManager::authorizationChanged);
}

} // namespace vantel::notifier
