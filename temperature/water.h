// The properties of liquid water that the temperature routines share: its
// density and its dielectric constant as functions of the temperature.
// KTEMP computes the Debye-Hueckel constants from them; temp_ok asks where
// they hold.  Both take the same formulas from here, so the range that
// temp_ok accepts is the range in which KTEMP's values are defined.
// Every constant is a 4-byte real entering 8-byte arithmetic, and the order
// of evaluation is fixed: DHA and DHB reach the report digit for digit.
#pragma once

#include "data/STATE.h"

namespace gelvarn {

// The density of water, g/cm3, at t degrees C (below 374.11 C, the critical
// temperature), as the quotient num / den of two series in tau = 374.11 - t
// and its cube root.  Both turn negative at low temperatures (the numerator
// near -154.3 C, the denominator below it), where the quotient is no density.
struct WaterDensity {
  R8 num = 0, den = 0;
  R8 rho() const { return num / den; }
};
WaterDensity water_density(R8 t);

// The dielectric constant of water at t degrees C and T kelvin (the same
// temperature): a cubic in t below 100 C (T < 373.16), from 100 C on a cubic
// in T with a 1/T term.
R8 water_dielectric(R8 t, R8 T);

}  // namespace gelvarn
