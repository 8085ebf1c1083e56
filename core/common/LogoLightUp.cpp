#include "core/common/LogoLightUp.h"

#include <algorithm>
#include <cmath>

namespace pelmar::LogoLightUp {

namespace {

double smooth(double s)
{
    return s * s * (3 - 2 * s);
}

double clamp01(double s)
{
    return std::clamp(s, 0.0, 1.0);
}

// A band's glow at distance `d` from its centre: a sharp front on the side
// it moves towards, a long trail behind.
double glow(double d)
{
    const double w = d > 0 ? 0.0529 : 0.2304;
    return 0.92 * std::exp(-(d * d) / w);
}

} // namespace

const QList<double>& stops()
{
    static const QList<double> positions = [] {
        QList<double> list;
        for (int i = 0; i <= 10; ++i)
            list.append(i / 10.0);
        return list;
    }();
    return positions;
}

double level(double x, double t)
{
    double b;
    if (t < 0.2)
        return 0;
    if (t < 1.0)
        b = 0.4 * smooth(clamp01((t - 0.2) / 0.8));
    else if (t < 2.38)
        b = 0.4;
    else if (t < 2.85)
        b = 0.4 + 0.6 * smooth(clamp01((t - 2.38) / 0.47));
    else
        return 1;
    if (!(b > 0 && b < 1))
        return b;
    const double c1 = (t - 1.22) / 0.31;
    const double c2 = (t - 1.876) / 0.44;
    const double g = std::max(glow(x - c1), glow(x - c2));
    return b + g * (1 - b);
}

} // namespace pelmar::LogoLightUp
