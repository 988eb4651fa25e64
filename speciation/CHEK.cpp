// CHEK: convergence test of one iteration.
// Forms the residuals of the charge, THOR, alkalinity and mass-balance
// equations and sets the two flags: IMORE = 1 while some balance is not met
// (and always before the fifth iteration), ISKIP = 1 when the Newton step
// is not worth forming in this iteration (the activity of water or the
// ionic strength moved too much, or some computed total is outside the
// ratio tolerance of its given total), in which case every correction is
// set to zero.  A state whose ionic strength or activity of water is not
// that of its own species (GAMMA formed them from the molalities of the
// pass before) is not converged either.  Past 200 iterations the run ends
// after a partial report.
// While MODEL iterates (st.rsc.trap), the iteration limit and a value that
// is not a finite number are handed over to the rescue instead.
// Reads ITER, TOT, MU, ELECT, THOR, ALK, AR(K,K), ELECTT, THORT, ALKT, PH,
// V, IEQ, NEMAX, NEUT, IALK, NPHS, Y(31..), NUNK, IGLIM, M, Z, IN, NSPEC, and
// the totals and computed totals of the redox states held apart (st.rdx).
// Sets IMORE, ISKIP, Y(1..3), Y(K) of the unknown elements, DELTA on a skip.
// Keeps between calls: AWOLD, MUOLD, TOLR (reset in the first iteration).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;
using gelvarn::rescue_fault;

using gelvarn::Format;
using gelvarn::fail;
using gelvarn::format;
using gelvarn::name_text;
using gelvarn::stop;
using gelvarn::tell;

namespace {

// A quantity of the iteration that is not a finite number ends the run (a
// report full of NaN would pass for a result); while MODEL iterates it is
// handed over to the rescue instead, and the test returns at once.
bool value_not_finite(State& st, const std::string& what) {
  gelvarn::not_finite(st, what + " IS NOT A FINITE NUMBER AT ITERATION " + std::to_string(st.ITER) +
                              ".\nCALCULATION TERMINATED!");
  return false;
}

// Every value the convergence test and the Newton step are built from, once
// per iteration over the unknowns (the message is formed only for a fault).
bool check_finite(State& st) {
  using std::isfinite;
  if (!isfinite(st.LA[1])) return value_not_finite(st, "LOG ACTIVITY OF H+ (PH)");
  if (!isfinite(st.LA[2])) return value_not_finite(st, "LOG ACTIVITY OF THE ELECTRON (PE)");
  if (!isfinite(st.TOT[3])) return value_not_finite(st, "ACTIVITY OF WATER");
  if (!isfinite(st.MU)) return value_not_finite(st, "IONIC STRENGTH");
  if (!isfinite(st.ELECT)) return value_not_finite(st, "ELECTRICAL BALANCE");
  if (!isfinite(st.THOR)) return value_not_finite(st, "THOR");
  if (!isfinite(st.ALK)) return value_not_finite(st, "TOTAL ALKALINITY");
  if (!isfinite(st.THORT)) return value_not_finite(st, "TARGET THOR");
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0) continue;
    if (!isfinite(st.LA[K])) return value_not_finite(st, "LOG ACTIVITY OF " + name_text(st.SNAME[K]));
    if (!isfinite(st.TOT[K])) return value_not_finite(st, "TOTAL OF " + name_text(st.ENAME[K]));
    if (!isfinite(st.AR(K, K)))
      return value_not_finite(st, "COMPUTED TOTAL OF " + name_text(st.ENAME[K]));
  }
  for (int S = 1; S <= st.rdx.ns; ++S) {
    const std::string what = gelvarn::redox_name(st, st.rdx.sk[S], st.rdx.sv[S]);
    if (!isfinite(st.rdx.sla[S])) return value_not_finite(st, "LOG ACTIVITY OF " + what);
    if (!isfinite(st.rdx.ssum[S])) return value_not_finite(st, "COMPUTED TOTAL OF " + what);
  }
  for (int P = 1; P <= st.NPHS; ++P) {
    if (!isfinite(st.Y[phase_row(P)]))
      return value_not_finite(st, "SATURATION OF MINERAL " + name_text(st.MNAME[P]));
    if (!isfinite(st.TOT[phase_row(P)]))
      return value_not_finite(st, "AMOUNT OF MINERAL " + name_text(st.MNAME[P]));
  }
  return true;
}

// The ionic strength and the activity of water of an iteration are GAMMA's,
// formed from the molalities of the pass before; the molalities the report
// prints are those AQMOD has just formed.  In a converged state the two
// agree: the ionic strength within TOLMU of that of its species, plus,
// where the pH or an element follows the charge balance, what the last
// Newton step moves it by.  That step changes the molality of H+ (or of
// the ion of the neutrality element) by about the charge residual of the
// pass before, which lies within a decade or so of the charge tolerance TE
// when the test passes: up to 20 TE in the molality of a singly charged
// ion, 10 TE in the ionic strength (0.1 molal HCl at pH 1 converges with
// its MU 5.7 TE = 4.7e-4 of itself behind its species).  A state whose MU
// still carries the step limit of GAMMA, or the molalities of a pass whose
// redox couples had not settled, is off by 1e-3 and far more.
constexpr R8 TOLMU = 1.0e-5;

// Whether the ionic strength and the activity of water of this iteration
// are those of the species that AQMOD has just distributed: GAMMA's sums
// formed again from the current molalities, with its cap of 10 on MU and
// its floor on the activity of water, so that like is compared with like
// (the step limits of GAMMA are not applied: they hold a value back, which
// IGLIM already reports).  TQ is the charge tolerance where the charge
// balance is an equation, 0 otherwise.  The activity of water is held in
// single precision: it may differ by what the allowed change of the
// molality sum moves it, 0.017 (TOLMU S + 20 TQ), plus one unit in the
// last place of an R4 (the sum may lie on an edge of the rounding).
bool follows_species(const State& st, R8 TQ) {
  R8 S = 0, MU = 0;
  gelvarn::molality_sums(st, S, MU);
  MU = std::min(0.5 * MU, 10.0);
  if (std::fabs(st.MU - MU) > TOLMU * MU + 10.0 * TQ) return false;
  const R4 AW = gelvarn::water_activity(S);
  const R8 TAW = static_cast<R8>(0.017f) * (TOLMU * S + 20.0 * TQ) +
                 static_cast<R8>(std::numeric_limits<R4>::epsilon()) * static_cast<R8>(AW);
  return std::fabs(st.TOT[3] - static_cast<R8>(AW)) <= TAW;
}

}  // namespace

void CHEK(State& st) {
  if (!check_finite(st)) return;
  st.IMORE = 0;
  st.ISKIP = 0;

  // A large change of the activity of water or of the ionic strength makes
  // the activity coefficients of this iteration unreliable: no Newton step.
  if (st.ITER == 1) st.AWOLD = 1.0;
  const R8 R = st.AWOLD / st.TOT[3];
  if (R < 0.8 || R > 1.2) st.ISKIP = 1;
  st.AWOLD = st.TOT[3];
  if (st.ITER == 1) st.MUOLD = 0.1;
  if (std::fabs(st.MU - st.MUOLD) > static_cast<R8>(0.5f)) st.ISKIP = 1;
  st.MUOLD = st.MU;

  st.Y[1] = st.ELECTT - st.ELECT;
  st.Y[2] = st.THORT - st.THOR;
  st.Y[3] = st.ALKT - st.ALK;
  // The THOR scale: the redox content of the solution, |THORT| plus the
  // valence-weighted totals of the element unknowns, so that 1.0e-7 x VT is
  // a relative tolerance on the THOR balance.  (The valence of one element
  // alone can be 0, which would demand an exact balance, and it bears no
  // relation to the amounts.)  The floor keeps the scale positive for a
  // solution without redox elements.
  R8 VT = std::fabs(st.THORT);
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0) continue;
    st.Y[K] = st.TOT[K] - st.AR(K, K);
    VT = VT + std::fabs(static_cast<R8>(st.V[K])) * st.TOT[K];
  }
  VT = std::max(VT, 1.0e-10);

  // Charge balance: 1.0e-11 at pH 7, ten times wider per pH unit away.
  const R8 TE = std::pow(10.0, std::fabs(st.PH - 7.0)) * 1.0e-11;
  if (st.NEUT > 0 && std::fabs(st.Y[1]) > TE) st.IMORE = 1;
  if (st.IEQ[2] > 0 && std::fabs(st.Y[2]) > 1.0e-7 * VT) st.IMORE = 1;
  if (st.IALK > 0 && std::fabs(st.Y[3]) > 1.0e-7 * st.ALKT) st.IMORE = 1;

  R8 YMAX = 0.0;
  for (int P = 1; P <= st.NPHS; ++P) {
    const R8 YP = std::fabs(st.Y[phase_row(P)]);
    YMAX = std::max(YMAX, YP);
    if (YP > 1.0e-5) st.IMORE = 1;
  }

  // Ratio tolerance: starts at 0.2, follows the largest phase residual when
  // that is smaller, and falls with the iteration count to 1.0e-5.
  if (st.ITER <= 1) {
    YMAX = 0.2;
    st.TOLR = 0.2;
  }
  if (YMAX == 0.0) YMAX = 0.2;
  st.TOLR = std::min(st.TOLR, YMAX);
  st.TOLR = std::min(st.TOLR, std::max(std::pow(10.0, -st.ITER / 20.0), 1.0e-5));

  // A mass balance closes within 1e-7 of its total, or within the rounding
  // of the total where a mineral takes up nearly all of the element and
  // the total is the small difference of large numbers.
  std::array<R8, kMAXMN + 1> amount{};
  for (int P = 1; P <= st.NPHS; ++P) amount[P] = st.TOT[phase_row(P)];
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0 || K == st.NEUT || K == st.IALK) continue;
    const R8 TK = std::max(1.0e-7 * st.TOT[K], gelvarn::total_rounding(st, K, amount));
    if (std::fabs(st.Y[K]) > TK) st.IMORE = 1;
    const R8 RT = st.AR(K, K) / st.TOT[K];
    if (RT < 1.0 - st.TOLR || RT > 1.0 + st.TOLR) st.ISKIP = 1;
  }
  // Each redox state held apart balances as an element does.
  for (int S = 1; S <= st.rdx.ns; ++S) {
    const R8 T = st.rdx.stot[S];
    if (std::fabs(T - st.rdx.ssum[S]) > 1.0e-7 * T) st.IMORE = 1;
    const R8 RT = st.rdx.ssum[S] / T;
    if (RT < 1.0 - st.TOLR || RT > 1.0 + st.TOLR) st.ISKIP = 1;
  }

  if (st.ITER > 200) {
    // While MODEL iterates, the rescue takes the calculation over.
    if (st.rsc.trap != 0) return rescue_fault(st, 1, "");
    static const Format F_ITER200 =
        format(" (//1X,78('*')//' CALCULATIONS TERMINATED AT 200 ITERATIONS'//1X,78('*'))");
    tell(st, F_ITER200);  // the report and the console
    // The partial report of an initial solution shows, on its total-carbon
    // line, the total that the iteration holds, not the alkalinity typed.
    if (st.IALK > 0 && st.ISTEP == 0) st.SAVTOT(st.ISOL, st.IALK) = st.TOT[st.IALK];
    PTOT(st, 1);
    PTOT(st, 2);
    PTOT(st, 4);
    PTOT(st, 6);
    stop(st, 1);
  }
  // Molalities in balance under activity coefficients that a limit of the
  // ionic strength or of the molality sum held back are no equilibrium (a
  // concentrated brine would stop with half its ionic strength): iterate on.
  if (st.IGLIM != 0) st.IMORE = 1;
  // Nor are they when this iteration's activity coefficients were formed
  // at an ionic strength its species do not have: the balances can close
  // at once under them (pH and pe given, every total met by the
  // rescaling), and the report would print MU, the activity of water and
  // the activity coefficients of another state.
  if (!follows_species(st, st.NEUT > 0 ? TE : 0.0)) st.IMORE = 1;
  if (st.ITER < 5) st.IMORE = 1;
  if (st.IMORE != 0 && st.ISKIP != 0)
    for (int K = 1; K <= st.NUNK; ++K) st.DELTA[K] = 0.0;
}
