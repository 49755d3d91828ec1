#pragma once

namespace vantel::paint {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points (x1, y1) and (x2, y2), as CSS and
// the common animation toolkits define it: value(t) solves x(s) = t for s and returns y(s).
class CubicBezier
{
public:
    constexpr CubicBezier(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

    // The curve's value at t; t is clamped to 0..1, and the ends map exactly to 0 and 1.
    double value(double t) const;
    double operator()(double t) const { return value(t); }

private:
    double m_x1, m_y1, m_x2, m_y2;
};

// The named curves of the interface.
inline constexpr CubicBezier easeIn{0.42, 0.0, 1.0, 1.0};
inline constexpr CubicBezier easeOut{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicBezier easeInOut{0.42, 0.0, 0.58, 1.0};
inline constexpr CubicBezier easeOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr CubicBezier easeOutBack{0.175, 0.885, 0.32, 1.275};

} // namespace vantel::paint
