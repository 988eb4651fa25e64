// MODEL: one equilibrium calculation, a damped Newton iteration.
// Starting values, then in every iteration: activity coefficients, the
// clearing of the matrix rows, the species distribution with its balance
// sums, the convergence test; unless converged, the Newton system (not
// when the test asks to skip it) and the damped update.  The quantities
// the report prints are those of the last species distribution.  The
// iteration limit belongs to the convergence test.
// While the iteration runs, a calculation that reaches the limit, meets a
// value that is not a finite number or a singular Newton system is not
// ended there: the fault is recorded (st.rsc) and the rescue takes the
// calculation over once the loop is left; it converges it or ends the run
// with the reason (newton/rescue.cpp).  An acid water whose charge balance
// has stalled (stalled_charge) is handed over at once; if the rescue cannot
// converge it, the iteration goes on as if never interrupted.  A
// calculation that converges as designed never sees the rescue.
// Whichever method converged it, the state is then held against the
// stability field of water (water_field): beyond any water it is refused,
// beyond the field it stands with a warning.
// Sets ITER (the number of passes, as the report prints it).
#include "data/ROUTINES.h"

using gelvarn::rescue;
using gelvarn::rescue_early;
using gelvarn::stalled_charge;
using gelvarn::water_field;

void MODEL(State& st) {
  SET(st);
  st.ITER = 0;
  // The start of the calculation, from which the rescue would begin anew.
  Rescue& R = st.rsc;
  R.tot0 = st.TOT;
  R.thort0 = st.THORT;
  R.electt0 = st.ELECTT;
  R.sla0 = st.rdx.sla;
  for (int J = 0; J <= kMAXEL; ++J) R.la0[J] = st.LA[J];
  R.mu0 = st.MU;
  R.fault = 0;
  R.iters = 0;
  R.skiprun = 0;
  R.phrev = 0;
  R.phsign = 0;
  R.early = 0;
  R.trap = 1;
  bool rescued = false;
  for (;;) {
    st.ITER = static_cast<I2>(st.ITER + 1);
    GAMMA(st);
    COMB(st, 2);
    AQMOD(st, 1);
    CHEK(st);
    if (st.IMORE == 0 || R.fault != 0) break;
    // A charge balance that has stalled goes to the rescue now rather than
    // at the limit; where the rescue cannot converge it, the designed
    // iteration goes on from this iteration as if never interrupted.
    if (R.early == 0 && stalled_charge(st)) {
      R.early = 1;
      R.trap = 0;
      rescued = rescue_early(st);
      R.trap = 1;
      if (rescued) break;
    }
    if (st.ISKIP == 0) SOLVE(st);
    if (R.fault != 0) break;
    RESET(st);
  }
  R.trap = 0;
  if (!rescued && R.fault != 0) rescue(st);
  water_field(st);
}
