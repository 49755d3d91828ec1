/*
 * Holds the two fixed sets of role colours and chooses between them by how light a widget's window
 * colour is. A view asks for the set through its widget, then reads a role directly or goes from
 * protection state to role to colour, so the state mapping is the same in both themes. Both sets
 * are built on first use and handed out by reference from then on. The blending helpers work on
 * 8-bit channels, and blending two whole sets applies them role by role.
 */
#include "kit/theme/shield_colors.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

// QColor's constructor from a QRgb ignores the alpha byte; fromRgba keeps it, which the
// translucent roles such as glass and hairline depend on.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

ShieldColors makeDark()
{
    ShieldColors c;
    c.success = argb(0xFF2BD49A);
    c.danger = argb(0xFFFF5C6C);
    c.warning = argb(0xFFF2B23A);
    c.neutral = argb(0xFF8FA0B5);
    c.brand = argb(0xFF1E9BF0);
    c.accent = argb(0xFF19C7B5);
    c.background = argb(0xFF06111F);
    c.glass = argb(0x8C0E1C30);
    c.hairline = argb(0x1FFFFFFF);
    c.muted = argb(0xFF8FA3BC);
    c.subtle = argb(0x0FFFFFFF);
    // Fully transparent: the dark set has no visible shadow, while the light one uses alpha 0x1A.
    c.shadow = argb(0x00000000);
    return c;
}

ShieldColors makeLight()
{
    ShieldColors c;
    c.success = argb(0xFF0E9F6E);
    c.danger = argb(0xFFD62839);
    c.warning = argb(0xFFC77A06);
    c.neutral = argb(0xFF67788D);
    c.brand = argb(0xFF0E86E0);
    c.accent = argb(0xFF0FB3A3);
    c.background = argb(0xFFEEF5FA);
    c.glass = argb(0xD9FFFFFF);
    c.hairline = argb(0x1A0B2540);
    c.muted = argb(0xFF56677D);
    c.subtle = argb(0x0D0B2540);
    c.shadow = argb(0x1A0B4A80);
    return c;
}

// Rounds to the nearest step and clamps, so a t outside 0..1 cannot leave the channel range: 200
// towards 250 at t = 1.5 gives 275, held at 255.
int lerpChannel(int a, int b, double t)
{
    return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

} // namespace

const ShieldColors &ShieldColors::dark()
{
    static const ShieldColors set = makeDark();
    return set;
}

const ShieldColors &ShieldColors::light()
{
    static const ShieldColors set = makeLight();
    return set;
}

bool ShieldColors::isDarkPalette(const QWidget *w)
{
    if (!w)
        return true;
    // HSL lightness, the mean of the largest and smallest channel: 06111F gives about 0.07 and
    // EEF5FA about 0.96. Exactly 0.5 counts as light.
    return w->palette().color(QPalette::Window).lightnessF() < 0.5;
}

const ShieldColors &ShieldColors::of(const QWidget *w)
{
    return isDarkPalette(w) ? dark() : light();
}

QColor ShieldColors::role(ShieldRole r) const
{
    switch (r) {
    case ShieldRole::Success: return success;
    case ShieldRole::Danger: return danger;
    case ShieldRole::Warning: return warning;
    case ShieldRole::Neutral: return neutral;
    case ShieldRole::Brand: return brand;
    case ShieldRole::Accent: return accent;
    case ShieldRole::Background: return background;
    case ShieldRole::Glass: return glass;
    case ShieldRole::Hairline: return hairline;
    case ShieldRole::Muted: return muted;
    case ShieldRole::Subtle: return subtle;
    case ShieldRole::Shadow: return shadow;
    }
    // Reached only by a value that has no case above.
    return brand;
}

ShieldRole ShieldColors::roleForState(ProtectionState state)
{
    switch (state) {
    case ProtectionState::Checking: return ShieldRole::Brand;
    case ProtectionState::Protected: return ShieldRole::Success;
    case ProtectionState::Attention: return ShieldRole::Warning;
    case ProtectionState::Threat: return ShieldRole::Danger;
    case ProtectionState::Off: return ShieldRole::Neutral;
    }
    return ShieldRole::Brand;
}

QColor ShieldColors::forState(ProtectionState state) const
{
    return role(roleForState(state));
}

QLinearGradient ShieldColors::brandGradient(const QRectF &rect) const
{
    // The end points are in the painter's coordinates, so the rectangle must be that of the shape
    // being filled.
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0.0, brand);
    g.setColorAt(1.0, accent);
    return g;
}

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // The channels are not premultiplied, so a transparent end still pulls the colour: 00000000
    // towards 1A0B4A80 at 0.5 gives alpha 13, red 6, green 37, blue 64.
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    return QColor::fromRgba(qRgba(lerpChannel(qRed(x), qRed(y), t), lerpChannel(qGreen(x), qGreen(y), t),
                                  lerpChannel(qBlue(x), qBlue(y), t), lerpChannel(qAlpha(x), qAlpha(y), t)));
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha the colour already has: a glass of alpha 0.55 at opacity 0.5 ends near
    // 0.27. The clamp keeps the result within what setAlphaF accepts.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

ShieldColors ShieldColors::lerp(const ShieldColors *other, double t) const
{
    if (!other)
        return *this;
    // Starts with invalid colours, so a role added to the class needs its own line below.
    ShieldColors out;
    out.success = lerpColor(success, other->success, t);
    out.danger = lerpColor(danger, other->danger, t);
    out.warning = lerpColor(warning, other->warning, t);
    out.neutral = lerpColor(neutral, other->neutral, t);
    out.brand = lerpColor(brand, other->brand, t);
    out.accent = lerpColor(accent, other->accent, t);
    out.background = lerpColor(background, other->background, t);
    out.glass = lerpColor(glass, other->glass, t);
    out.hairline = lerpColor(hairline, other->hairline, t);
    out.muted = lerpColor(muted, other->muted, t);
    out.subtle = lerpColor(subtle, other->subtle, t);
    out.shadow = lerpColor(shadow, other->shadow, t);
    return out;
}

} // namespace vantel
