#pragma once

namespace vantel {

// The twelve role colours every view paints with; the values of each set live in ShieldColors.
enum class ShieldRole {
    Success,
    Danger,
    Warning,
    Neutral,
    Brand,
    Accent,
    Background,
    Glass,
    Hairline,
    Muted,
    Subtle,
    Shadow,
};

} // namespace vantel
