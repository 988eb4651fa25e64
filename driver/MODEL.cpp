// MODEL: one equilibrium calculation, a damped Newton iteration.
// Starting values, then in every iteration: activity coefficients, the
// clearing of the matrix rows, the species distribution with its balance
// sums, the convergence test; unless converged, the Newton system (not
// when the test asks to skip it) and the damped update.  The quantities
// the report prints are those of the last species distribution.  The
// iteration limit and its stop belong to the convergence test.
// Sets ITER (the number of passes, as the report prints it).
#include "data/ROUTINES.h"

void MODEL(State& st) {
  SET(st);
  st.ITER = 0;
  for (;;) {
    st.ITER = static_cast<I2>(st.ITER + 1);
    GAMMA(st);
    COMB(st, 2);
    AQMOD(st, 1);
    CHEK(st);
    if (st.IMORE == 0) break;
    if (st.ISKIP == 0) SOLVE(st);
    RESET(st);
  }
}
