// GAMMA: ionic strength, activity of water and log activity coefficients
// from the molalities of the previous iteration.
// The molality sum may grow by at most 1 per iteration and the ionic
// strength by at most 0.5 when it would jump by more than 0.75; the ionic
// strength is capped at 10 and the activity of water floored at 0.32 (its
// value at a molality sum of 40), so the square root and the logarithm
// always have valid arguments.  The constants of the model are in
// speciation/activity.h, which the rescue takes them from too.
// Reads M, Z, IN, AION, IGAM, GAMA, GAMB, DHA, DHB, IOPT(6), ITER, NSPEC.
// Sets MU, LG (1..3 and the species in use), LA(3), TOT(3), IGLIM.
// Keeps between calls: the molality sum (st.SOLD).
// Also gelvarn::molality_sums and water_activity, the sums and the activity
// of water as GAMMA forms them, which the convergence test forms again.
#include <algorithm>
#include <cmath>

#include "data/ROUTINES.h"
#include "speciation/activity.h"

namespace gelvarn {

void molality_sums(const State& st, R8& S, R8& Q) {
  S = st.M[1];  // H+ counts with charge 1 whatever Z(1) holds
  Q = st.M[1];
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    const R8 ZI = st.Z[I];
    S = S + st.M[I];
    Q = Q + st.M[I] * ZI * ZI;
  }
}

R4 water_activity(R8 S) {
  // Held in single precision; the slope is a 4-byte constant.
  if (S > activity::kSUM_CAP) return activity::kWATER_FLOOR;
  return static_cast<R4>(1.0 - static_cast<R8>(activity::kWATER_SLOPE) * S);
}

}  // namespace gelvarn

void GAMMA(State& st) {
  using namespace gelvarn::activity;
  const R8 MUOLD = st.MU;
  R8 S = 0, MU = 0;
  gelvarn::molality_sums(st, S, MU);
  // While a limit holds a value back, the activity of water or the
  // activity coefficients are not those of the molalities: the calculation
  // cannot be converged in this iteration (IGLIM, read by CHEK).
  st.IGLIM = 0;
  if (st.ITER != 1 && S - st.SOLD >= kSUM_STEP) {
    S = st.SOLD + kSUM_STEP;
    st.IGLIM = 1;
  }
  st.SOLD = S;
  MU = std::min(0.5 * MU, kMU_CAP);
  if (st.ITER != 1 && std::fabs(MUOLD - MU) > kMU_JUMP) {
    if (MU > MUOLD) MU = MUOLD + kMU_STEP;
    else if (MU < MUOLD) MU = MUOLD - kMU_STEP;
    st.IGLIM = 1;
  }
  st.MU = MU;
  const R8 SQ = std::sqrt(MU);

  const R4 AW = gelvarn::water_activity(S);
  st.LA[3] = std::log10(AW);  // single-precision logarithm
  st.TOT[3] = AW;

  const R8 T1 = -st.DHA * SQ;
  const R8 T2 = st.DHB * SQ;
  const R8 TD = -st.DHA * (SQ / (1.0 + SQ) - static_cast<R8>(kDAVIES) * MU);  // Davies, charge 1
  const R8 TN = static_cast<R8>(kSALTING) * MU;  // salting-out of uncharged species

  // H+: extended Debye-Hueckel (an ion size of 0 gives the limiting law),
  // or Davies when option 6 asks for it.
  st.LG[1] = T1 / (1.0 + static_cast<R8>(st.AION[1]) * T2);
  if (st.IOPT[6] == 1) st.LG[1] = TD;
  st.LG[2] = 0.0;
  st.LG[3] = 0.0;
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;  // species not in the model keep their LG
    const R8 ZI = st.Z[I];
    if (st.Z[I] == 0.0f)
      st.LG[I] = TN;
    else if (st.IGAM[I] == 1)
      st.LG[I] = ZI * ZI * T1 / (1.0 + static_cast<R8>(st.GAMA[I]) * T2) +
                 static_cast<R8>(st.GAMB[I]) * MU;
    else if (st.AION[I] > 0.0f && st.IOPT[6] != 1)
      st.LG[I] = ZI * ZI * T1 / (1.0 + static_cast<R8>(st.AION[I]) * T2);
    else
      st.LG[I] = ZI * ZI * TD;
  }
}
