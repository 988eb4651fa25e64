// UNITS: the concentrations of solution N, as read from its SOLUTION cards,
// converted to molality (moles per kg of water); the solution's alkalinity
// element becomes the current one.
// Units codes: 0 molality (no change); 1 mmol/L (times GFW, then as 2);
// 2 mg/L (divided by the density, then as 3); 3 ppm, mg per kg of solution
// (to molality through the mass fraction of water); any other code is taken
// as molality.  Only entries 4..30 are converted: 1..3 hold the activities
// of H+, the electron and water.
// Reads IALKS, IUNITS, DENS, GFW.  Sets IALK, SAVTOT(N, 4..30), IUNITS(N)
// (3 after codes 1..3).  The reader has refused gram formula weights of 0 or
// less for positive concentrations and negative densities before this call.
#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::Format;
using gelvarn::fatal;
using gelvarn::format;

void UNITS(State& st, I2 N) {
  static const Format F_SALT = format(
      " (/////1X,78('*')//1X,'TERMINAL ERROR:'/1X,'TOTAL SALT PPM GREATER THAN 1 MILLION!'/1X,'CHECK CONCENTRATION UNITS AND ELEMENT GRAM FORMULA WEIGHT INPUT',//1X,78('*'))");

  st.IALK = st.IALKS[N];
  if (st.IUNITS[N] == 0) return;
  if (st.IUNITS[N] == 1) {  // mmol/L to mg/L
    for (int K = 4; K <= kMAXEL; ++K) st.SAVTOT(N, K) = st.SAVTOT(N, K) * static_cast<R8>(st.GFW[K]);
    st.IUNITS[N] = 2;
  }
  if (st.IUNITS[N] == 2) {  // mg/L to mg/kg of solution
    for (int K = 4; K <= kMAXEL; ++K) st.SAVTOT(N, K) = st.SAVTOT(N, K) / static_cast<R8>(st.DENS[N]);
    st.IUNITS[N] = 3;
  }
  if (st.IUNITS[N] == 3) {  // ppm to molality
    // Total salt in ppm, summed into a 4-byte real (negative entries too).
    R4 S = 0.0f;
    for (int K = 4; K <= kMAXEL; ++K) S = static_cast<R4>(static_cast<R8>(S) + st.SAVTOT(N, K));
    // Mass fraction of water, held in a 4-byte real.  The constant 1.0e-6 is
    // a 4-byte one (9.999999975e-7), so W is 2.5e-9 at exactly a million ppm
    // and negative from the next larger 4-byte total on.
    const R4 W = static_cast<R4>(1.0 - static_cast<R8>(S) * static_cast<R8>(1.0e-6f));
    if (W <= 0.0f) fatal(st, F_SALT);
    const R4 F = static_cast<R4>(1.0 / (static_cast<R8>(W) * 1000.0));
    for (int K = 4; K <= kMAXEL; ++K)
      if (st.SAVTOT(N, K) > 0.0)
        st.SAVTOT(N, K) = st.SAVTOT(N, K) * static_cast<R8>(F) / static_cast<R8>(st.GFW[K]);
  }
}
