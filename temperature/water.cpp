// The density and the dielectric constant of water (temperature/water.h).
#include "temperature/water.h"

#include <cmath>

namespace gelvarn {

namespace {

// A 4-byte constant as it enters 8-byte arithmetic.
constexpr R8 c4(R4 x) { return static_cast<R8>(x); }

}  // namespace

WaterDensity water_density(R8 t) {
  const R8 tau = c4(374.11f) - t;
  const R8 c = std::pow(tau, c4(0.33333334f));
  const R8 tau2 = tau * tau;
  WaterDensity d;
  d.num = 1.0 + c4(0.1342489f) * c - c4(0.003946263f) * tau;
  d.den = c4(3.1975f) - c4(0.3151548f) * c - c4(0.001203374f) * tau +
          c4(7.48908e-13f) * (tau2 * tau2);
  return d;
}

R8 water_dielectric(R8 t, R8 T) {
  if (T < c4(373.16f))
    return c4(87.74f) - t * (c4(0.4008f) - t * (c4(0.0009398f) - c4(1.41e-6f) * t));
  return c4(5321.0f) / T + c4(233.76f) -
         T * (c4(0.9297f) - T * (c4(0.001417f) - c4(8.292e-7f) * T));
}

}  // namespace gelvarn
