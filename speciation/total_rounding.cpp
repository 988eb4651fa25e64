// total_rounding: how closely the total of element K can be known in a
// mineral step.  The total the species must meet is the total the
// calculation began with less what the minerals take up,
//   TOT(K) = TOT0(K) - sum over P of AR(K, 30+P) (amount(P) - amount0(P)),
// a difference of numbers that may be far larger than itself: jarosite
// holding nearly all of the potassium leaves 1e-11 mol/kg of 1e-4.  The
// sum is exact only to the rounding of its terms, a few units in the last
// place of the largest, and no amount of the mineral meets the total more
// closely than that.  Returns 16 units in the last place of the sum of the
// magnitudes of its terms (0 for an element no mineral holds).
// Reads st.rsc.tot0 (the start of the calculation), AR(K, 30+P), NPHS.
#include <cmath>
#include <limits>

#include "data/ROUTINES.h"

namespace gelvarn {

R8 total_rounding(const State& st, int K, const std::array<R8, kMAXMN + 1>& amount) {
  R8 scale = 0.0;
  bool held = false;
  for (int P = 1; P <= st.NPHS; ++P) {
    const R8 c = std::fabs(st.AR(K, phase_row(P)));
    if (c == 0.0) continue;
    held = true;
    scale += c * (std::fabs(amount[P]) + std::fabs(st.rsc.tot0[phase_row(P)]));
  }
  if (!held) return 0.0;
  scale += std::fabs(st.rsc.tot0[K]);
  return 16.0 * std::numeric_limits<R8>::epsilon() * scale;
}

}  // namespace gelvarn
