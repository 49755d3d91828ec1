#pragma once
// The Location permission on the desktop: there is no per-program switch, so the notifier is always allowed
// and location services count as on.

#include "platform.h"

namespace vantel::notifier {

class DesktopLocationManager final : public LocationManager
{
    Q_OBJECT
public:
    using LocationManager::LocationManager;
    void start() override;
    LocationStatus status() const override { return LocationStatus::AuthorizedAlways; }
    void requestWhenInUseAuthorization() override {}
    bool servicesEnabled() const override { return true; }
};

} // namespace vantel::notifier
