// THORIT: total oxidation-reduction state (THOR) of the computed solution,
// the sum of operational valence times molality, accumulated in single
// precision (the stored THOR of a solution and the target of later steps
// are this 4-byte value).  Recomputes the total alkalinity on the way.
// Reads M, V, ALKSP, IN, NSPEC.  Sets ALK.  Returns the THOR.
#include "data/ROUTINES.h"

R4 THORIT(State& st) {
  R4 T = 0.0f;
  st.ALK = 0.0;
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    st.ALK = st.ALK + static_cast<R8>(st.ALKSP[I]) * st.M[I];
    T = static_cast<R4>(static_cast<R8>(T) + static_cast<R8>(st.V[I]) * st.M[I]);
  }
  return T;
}
