#pragma once

#include "core/engine/protection_state.h"
#include "core/shield_role.h"

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

class QWidget;

namespace vantel {

// The twelve role colours of one theme. Every colour of the interface comes from one of them.
class ShieldColors
{
public:
    QColor success;
    QColor danger;
    QColor warning;
    QColor neutral;
    QColor brand;
    QColor accent;
    QColor background;
    QColor glass;
    QColor hairline;
    QColor muted;
    QColor subtle;
    QColor shadow;

    static const ShieldColors &dark();
    static const ShieldColors &light();

    // The set of the theme in force for a widget: dark when the widget's palette window colour is dark.
    // A null widget gives the dark set.
    static const ShieldColors &of(const QWidget *w);
    static bool isDarkPalette(const QWidget *w);

    QColor role(ShieldRole role) const;
    // Checking brand, protected success, attention warning, threat danger, off neutral.
    static ShieldRole roleForState(ProtectionState state);
    QColor forState(ProtectionState state) const;

    // Top-left to bottom-right over [brand, accent] across the given rectangle.
    QLinearGradient brandGradient(const QRectF &rect) const;

    // Each colour interpolated channel by channel (alpha, red, green, blue) towards the other set at t.
    // With no other set, this set unchanged.
    ShieldColors lerp(const ShieldColors *other, double t) const;

    bool operator==(const ShieldColors &other) const = default;
};

// Channel-wise linear interpolation of two ARGB colours.
QColor lerpColor(const QColor &a, const QColor &b, double t);

// A colour at the given opacity (0..1) of its own alpha.
QColor withOpacity(QColor color, double opacity);

} // namespace vantel
