/*
 * Hands every caller the same notifier, so any sender reaches all listeners.
 */
#include "core/animation_wake.h"

namespace vantel {

AnimationWake &animationWake()
{
    static AnimationWake instance;
    return instance;
}

} // namespace vantel
