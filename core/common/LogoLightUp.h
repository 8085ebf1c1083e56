#pragma once

#include <QList>

namespace pelmar {

// The timing curve of the product mark lighting up on the sign-in screen:
// it brightens in two stages while two bright bands sweep across it, then
// settles at full brightness. The view draws the mark through a diagonal
// gradient whose stops sit at `stops`, each taking the opacity `level` of
// its position at the current time.
namespace LogoLightUp {

// Length of the effect, in seconds.
inline constexpr double duration = 2.9;

// The eleven gradient positions 0.0, 0.1, …, 1.0.
const QList<double>& stops();

// Opacity (0 to 1) at position `x` (0 to 1 along the gradient) and `t`
// seconds after the effect began.
double level(double x, double t);

} // namespace LogoLightUp

} // namespace pelmar
