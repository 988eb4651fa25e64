// The redox states of the elements, for analyses that give an element by
// the totals of its states (nitrate, nitrite and ammonium nitrogen; Fe(II)
// and Fe(III); sulfate and sulfide; As(III) and As(V); Mn(II), Mn(III)).
//   redox_table: the state of every species, from its reaction (READ, at
//     the end of every SPECIES block of the data file and of a problem).
//   redox_state, redox_name: whether the data have a state, and its name.
//   redox_mix: the states of the current calculation from the slots.
//   redox_add: an amount of an element in a valence added to the totals.
//   element_total: an element's total, its states held apart included.
//   redox_store: the states of the computed solution kept in a slot.
//
// A state of element K is the set of K's species whose formation reactions
// move the same number n of electrons per atom of K: Fe+3 and its complexes
// form from Fe+2 by giving up one (n = -1), NH4+ and its complexes from
// NO3- by taking up eight (n = 8).  Its valence is the operational valence
// of K's master species minus n: Fe(III), N(-III).  The master state, n = 0,
// holds the master species.
//
// The electrons of a species belong to one of its elements, its owner.  A
// species of one element other than H and O has that element as owner.  In
// a species of several (the ion pair NH4SO4-, the complexes of Fe(III) with
// arsenate) the owner is the element for which the electrons per atom are a
// state that species of that element alone also have; where more than one
// qualifies (NH4SO4- reads as the ammonium and as the sulfide state), the
// element whose master species has the higher charge, the cation's side of
// an ion pair (NH4+ with SO4-2, Fe+3 with AsO4-3), then the lower number.
// A species none of whose elements can take its electrons in whole-numbered
// valences has no owner (-1): it is left out of a calculation in which any
// of its elements is held as its states.
#include <cmath>
#include <cstdio>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::fail;
using gelvarn::name_text;

namespace {

// n as a whole number of electrons, or false.
bool whole(R8 n, int& w) {
  const R8 r = std::round(n);
  if (std::fabs(n - r) > 1.0e-3 || std::fabs(r) > 2 * kVAL0) return false;
  w = static_cast<int>(r);
  return true;
}

// The electrons the reaction of species I moves (the coefficient of the
// electron), and whether it holds an element 4..30.
R8 electrons(const State& st, int I) {
  R8 E = 0.0;
  for (int J = 1; J <= st.NCOMP[I]; ++J)
    if (st.LSP(I, J) == 2) E = E + static_cast<R8>(st.CSP(I, J));
  return E;
}

// A valence that the tables of states hold: -8..+8.
bool held(int v) { return v >= -kVAL0 && v <= kVAL0; }

}  // namespace

namespace gelvarn {

I2 master_valence(const State& st, int K) {
  const R8 V = static_cast<R8>(st.V[K]);
  // An operational valence beyond any element's (a data file's typing
  // slip) is returned as it is, and no table of states holds it.
  if (!(std::fabs(V) < 100.0)) return 99;
  return static_cast<I2>(std::lround(V));
}

void redox_table(State& st) {
  Redox& R = st.rdx;
  // States that species of one element have: pure[K][valence].
  std::array<std::array<bool, kNVAL>, kMAXEL + 1> pure{};
  for (int I = kNFSP; I <= kMAXSP; ++I) {
    R.owner[I] = 0;
    R.sval[I] = 0;
    R.ocoef[I] = 0.0f;
    if (st.NCOMP[I] == 0) continue;
    const R8 E = electrons(st, I);
    if (E == 0.0) continue;
    int K = 0, count = 0;
    for (int J = 1; J <= st.NCOMP[I]; ++J)
      if (st.LSP(I, J) >= 4 && st.LSP(I, J) <= kMAXEL && st.CSP(I, J) > 0.0f) {
        K = st.LSP(I, J);
        ++count;
      }
    if (count != 1) continue;
    R8 C = 0.0;
    for (int J = 1; J <= st.NCOMP[I]; ++J)
      if (st.LSP(I, J) == K) C = static_cast<R8>(st.CSP(I, J));
    int n = 0;
    if (!whole(E / C, n)) continue;
    const int v = master_valence(st, K) - n;
    if (v < -kVAL0 || v > kVAL0) continue;
    pure[K][v + kVAL0] = true;
    R.owner[I] = static_cast<I2>(K);
    R.sval[I] = static_cast<I2>(v);
    R.ocoef[I] = static_cast<R4>(C);
  }
  for (int I = kNFSP; I <= kMAXSP; ++I) {
    if (st.NCOMP[I] == 0 || R.owner[I] != 0) continue;
    const R8 E = electrons(st, I);
    if (E == 0.0) continue;
    int best = 0, bestv = 0;
    bool bestpure = false;
    R4 bestc = 0.0f;
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      const int K = st.LSP(I, J);
      if (K < 4 || K > kMAXEL || st.CSP(I, J) <= 0.0f) continue;
      int n = 0;
      if (!whole(E / static_cast<R8>(st.CSP(I, J)), n)) continue;
      const int v = master_valence(st, K) - n;
      if (v < -kVAL0 || v > kVAL0) continue;
      const bool p = pure[K][v + kVAL0];
      const bool better = best == 0 || (p && !bestpure) ||
                          (p == bestpure && (st.Z[K] > st.Z[best] || (st.Z[K] == st.Z[best] && K < best)));
      if (!better) continue;
      best = K;
      bestv = v;
      bestpure = p;
      bestc = st.CSP(I, J);
    }
    R.owner[I] = static_cast<I2>(best == 0 ? -1 : best);
    R.sval[I] = static_cast<I2>(bestv);
    R.ocoef[I] = bestc;
  }
}

bool redox_state(const State& st, int K, int v) {
  // An element whose master species' valence lies outside the tables has
  // no states; nor has any element a valence outside them.
  if (!held(v) || !held(master_valence(st, K))) return false;
  if (v == master_valence(st, K)) return true;
  for (int I = kNFSP; I <= kMAXSP; ++I)
    if (st.NCOMP[I] != 0 && st.rdx.owner[I] == K && st.rdx.sval[I] == v) return true;
  return false;
}

std::string redox_states_text(const State& st, int K) {
  std::string s;
  for (int v = kVAL0; v >= -kVAL0; --v) {
    if (!redox_state(st, K, v)) continue;
    if (!s.empty()) s += ", ";
    s += redox_name(st, K, v);
  }
  return s;
}

std::string redox_name(const State& st, int K, int v) {
  static const char* const kROMAN[kVAL0 + 1] = {"0", "I", "II", "III", "IV", "V", "VI", "VII", "VIII"};
  const int a = v < 0 ? -v : v;
  const std::string n = a <= kVAL0 ? kROMAN[a] : std::to_string(a);
  return name_text(st.ENAME[K]) + "(" + (v < 0 ? "-" : "") + n + ")";
}

void redox_mix(State& st, R8 w1, R8 w2) {
  Redox& R = st.rdx;
  for (int K = 4; K <= kMAXEL; ++K) {
    R.on[K] = static_cast<I2>((w1 != 0.0 && R.split(1, K) != 0) || (w2 != 0.0 && R.split(2, K) != 0));
    // A SPECIES card since the states were read that moved the master's
    // valence out of the tables: the element has one total again.
    if (!held(master_valence(st, K))) R.on[K] = 0;
    for (int i = 0; i < kNVAL; ++i) R.cur[K][i] = 0.0;
    if (R.on[K] == 0) continue;
    for (int i = 0; i < kNVAL; ++i) R.cur[K][i] = w1 * R.savts[1][K][i] + w2 * R.savts[2][K][i];
    const int m = master_valence(st, K) + kVAL0;
    st.TOT[K] = R.cur[K][m];
    R.cur[K][m] = 0.0;
  }
}

R8 element_total(const State& st, int K) {
  R8 T = st.TOT[K];
  if (st.rdx.on[K] != 0)
    for (const R8 C : st.rdx.cur[K]) T = T + C;
  return T;
}

void redox_add(State& st, int K, R4 valence, R8 amount, const std::string& what) {
  if (st.rdx.on[K] == 0) {
    st.TOT[K] = st.TOT[K] + amount;
    return;
  }
  int v = 0;
  if (!whole(static_cast<R8>(valence), v) || !redox_state(st, K, v))
    fail(st, what + " ADDS ELEMENT " + std::to_string(K) + " " + name_text(st.ENAME[K]) +
                 " WITH VALENCE " + std::to_string(valence) +
                 ",\nBUT THE ELEMENT IS HELD AS ITS REDOX STATES (" + redox_states_text(st, K) +
                 ") AND HAS NO STATE OF THAT VALENCE.\nGIVE ONE OF THEIR VALENCES, OR COUPLE THE STATES "
                 "IN THE STEPS (OPTION 10 = 1).\nCALCULATION TERMINATED!");
  if (v == master_valence(st, K)) {
    st.TOT[K] = st.TOT[K] + amount;
  } else {
    st.rdx.cur[K][v + kVAL0] = st.rdx.cur[K][v + kVAL0] + amount;
  }
}

void redox_store(State& st, int N) {
  Redox& R = st.rdx;
  for (int K = 4; K <= kMAXEL; ++K) {
    R.split(N, K) = R.on[K];
    for (int i = 0; i < kNVAL; ++i) R.savts[N][K][i] = 0.0;
    if (R.on[K] != 0) {
      R.savts[N][K] = R.cur[K];
      R.savts[N][K][master_valence(st, K) + kVAL0] = st.TOT[K];
    }
  }
  // The elements given as one total: their states as the species give them.
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0 || st.M[I] == 0.0) continue;
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      const int K = st.LSP(I, J);
      if (K < 4 || K > kMAXEL || R.on[K] != 0 || st.CSP(I, J) <= 0.0f) continue;
      const int v = I > kMAXEL && R.owner[I] == K ? R.sval[I] : master_valence(st, K);
      if (!held(v)) continue;
      R.savts[N][K][v + kVAL0] = R.savts[N][K][v + kVAL0] + static_cast<R8>(st.CSP(I, J)) * st.M[I];
    }
  }
  for (int K = 4; K <= kMAXEL; ++K)
    if (R.on[K] == 0 && st.IN[K] != 0 && held(master_valence(st, K))) {
      const int m = master_valence(st, K) + kVAL0;
      R.savts[N][K][m] = R.savts[N][K][m] + st.M[K];
    }
}

}  // namespace gelvarn
