// stalled_charge: whether the designed iteration of a water whose pH
// follows the charge balance has stalled, so that MODEL hands it to the
// rescue before the iteration limit.  Two signs of a stall:
//
// In an acid water the pH is the one unknown the Newton step moves; iron,
// aluminium and sulfate are moved by the rescaling alone, one element at a
// time.  Where Fe(III) is held largely in its polynuclear hydroxides the
// rescaling of iron overshoots and swings from pass to pass; its computed
// total then stays outside the ratio tolerance of CHEK, every Newton step
// is skipped, and the pH does not move again until the limit of 200
// passes.  A water that the designed iteration converges skips at most a
// dozen steps in a row (13 in 3000 natural waters of pH from the charge
// balance, 9 in 3000 mine waters); 25 skipped steps in a row are taken as
// the stall.
// Elsewhere the pH step itself swings: RESET cuts it by its limit, the
// next step goes back and is cut again, while the rescaling moves
// aluminium, iron and sulfate with each new pH.  A water that the
// designed iteration converges reverses a cut pH step at most 11 times
// (10 000 mine waters of family n; 3 in 10 000 of family b); 25 reversals
// are taken as the stall.
// Only an initial solution without minerals is judged: mineral steps skip
// runs of up to 135 steps on their way to convergence.
// Reads ISKIP, IEQ(1), NPHS, ISTEP, st.rsc.phrev (RESET); keeps the run of
// skipped steps in st.rsc.skiprun.
#include "data/ROUTINES.h"

namespace gelvarn {

bool stalled_charge(State& st) {
  if (st.IEQ[1] <= 0 || st.NPHS != 0 || st.ISTEP != 0) return false;
  st.rsc.skiprun = st.ISKIP != 0 ? static_cast<I2>(st.rsc.skiprun + 1) : I2{0};
  return st.rsc.skiprun >= 25 || st.rsc.phrev >= 25;
}

}  // namespace gelvarn
