// temp_ok: whether the water-property formulas of KTEMP hold at a
// temperature.  The density formula takes the cube root of 374.11 - t, so
// the critical temperature and above are out; below, the density and the
// dielectric constant must be positive and finite.  The density reaches
// zero near -154 C, so the accepted range is about -154 C to just below
// 374.11 C (TK must also stay above zero).  The formulas are those of
// temperature/water.h, which KTEMP uses too.
#include <cmath>

#include "data/ROUTINES.h"
#include "temperature/water.h"

namespace gelvarn {

bool temp_ok(R4 TC) {
  if (!std::isfinite(TC)) return false;
  const R8 t = TC;
  const R8 T = static_cast<R4>(TC + 273.16f);
  if (!(t < static_cast<R8>(374.11f)) || !(T > 0.0)) return false;
  // Below about -154.3 C the numerator and then the denominator turn
  // negative: a positive quotient there is no density.
  const WaterDensity d = water_density(t);
  if (!(d.num > 0.0) || !(d.den > 0.0)) return false;
  const R8 rho = d.rho();
  const R8 eps = water_dielectric(t, T);
  return std::isfinite(rho) && rho > 0.0 && std::isfinite(eps) && eps > 0.0;
}

}  // namespace gelvarn
