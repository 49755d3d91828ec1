#include "kit/widgets/paint/easing.h"

#include <cmath>

namespace vantel::paint {

namespace {

// One coordinate of the Bézier at parameter s, with end points 0 and 1.
double bezier(double a, double b, double s)
{
    const double r = 1.0 - s;
    return 3.0 * a * r * r * s + 3.0 * b * r * s * s + s * s * s;
}

double slope(double a, double b, double s)
{
    const double r = 1.0 - s;
    return 3.0 * a * r * r + 6.0 * (b - a) * r * s + 3.0 * (1.0 - b) * s * s;
}

} // namespace

double CubicBezier::value(double t) const
{
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    // x(s) is monotonic for control x values in 0..1: Newton steps, then bisection when the slope is too flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(m_x1, m_x2, s) - t;
        if (std::abs(error) < 1e-7)
            return bezier(m_y1, m_y2, s);
        const double d = slope(m_x1, m_x2, s);
        if (std::abs(d) < 1e-6)
            break;
        s -= error / d;
        if (s < 0.0 || s > 1.0)
            break;
    }
    double lo = 0.0, hi = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(m_x1, m_x2, s);
        if (std::abs(x - t) < 1e-9)
            break;
        if (x < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2.0;
    }
    return bezier(m_y1, m_y2, s);
}

} // namespace vantel::paint
