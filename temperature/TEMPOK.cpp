// TEMPOK: whether the water-property formulas of KTEMP hold at a
// temperature.  The density formula takes the cube root of 374.11 - t, so
// the critical temperature and above are out; below, the density and the
// dielectric constant must be positive and finite.  The density reaches
// zero near -154 C, so the accepted range is about -154 C to just below
// 374.11 C (TK must also stay above zero).
#include <cmath>

#include "data/ROUTINES.h"

bool TEMPOK(R4 TC) {
  if (!std::isfinite(TC)) return false;
  const R8 t = TC;
  const R8 T = static_cast<R4>(TC + 273.16f);
  if (!(t < static_cast<R8>(374.11f)) || !(T > 0.0)) return false;
  const R8 tau = static_cast<R8>(374.11f) - t;
  const R8 c = std::pow(tau, static_cast<R8>(0.33333334f));
  // Below about -154.3 C the numerator and then the denominator turn
  // negative: a positive quotient there is no density.
  const R8 num = 1.0 + static_cast<R8>(0.1342489f) * c - static_cast<R8>(0.003946263f) * tau;
  const R8 den = static_cast<R8>(3.1975f) - static_cast<R8>(0.3151548f) * c -
                 static_cast<R8>(0.001203374f) * tau +
                 static_cast<R8>(7.48908e-13f) * tau * tau * tau * tau;
  if (!(num > 0.0) || !(den > 0.0)) return false;
  const R8 rho = num / den;
  R8 eps;
  if (T < static_cast<R8>(373.16f))
    eps = static_cast<R8>(87.74f) -
          t * (static_cast<R8>(0.4008f) - t * (static_cast<R8>(0.0009398f) - static_cast<R8>(1.41e-6f) * t));
  else
    eps = static_cast<R8>(5321.0f) / T + static_cast<R8>(233.76f) -
          T * (static_cast<R8>(0.9297f) - T * (static_cast<R8>(0.001417f) - static_cast<R8>(8.292e-7f) * T));
  return std::isfinite(rho) && rho > 0.0 && std::isfinite(eps) && eps > 0.0;
}
