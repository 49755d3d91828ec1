#pragma once

#include <optional>

namespace vantel {

// True when the platform asks applications to reduce animation (the desktop's "enable animations" setting is off).
// Animated controls then show a still frame or their end state.
bool reduceMotion();

// Tests force the answer; nullopt returns to the platform's setting.
void forceReduceMotion(std::optional<bool> reduce);

} // namespace vantel
