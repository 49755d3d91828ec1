#pragma once
// Measures every page shares.

namespace vantel {

// The height of the mascot strip that lies over the bottom of the page area: a page's list ends above it.
inline constexpr int kMascotStripHeight = 64;

} // namespace vantel
