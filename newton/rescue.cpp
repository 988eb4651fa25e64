// rescue: converges a calculation that the designed iteration of MODEL could
// not, or ends the run with the reason.  MODEL hands a calculation over when
// its iteration reaches the limit of 200, meets a value that is not a finite
// number, or a Newton system without a unique solution (rescue_fault).
//
// The designed iteration moves the activities of the ordinary elements only
// by a rescaling toward their totals, one element at a time, and Newton
// steps only pH, pe, the neutrality and alkalinity elements and the phases.
// Where species hold an element several times over (Mg4(OH)4+4 at high pH)
// the rescaling overshoots and oscillates; where a redox balance has no
// species left to act on, the Newton system is singular.  The rescue solves
// the same equations by one Newton method on all unknowns at once:
//
//   unknowns   the log activity of every master species that is an unknown
//              of the calculation (pH, pe, the elements), the amount of
//              every phase, the log activity of the master of every redox
//              state held apart, log10 of the ionic strength and the log
//              activity of water;
//   equations  the mass balance of every ordinary element and of every
//              redox state held apart, the charge
//              balance (pH or the neutrality element), the THOR balance (pe),
//              the alkalinity (the alkalinity element), the equilibrium of
//              every phase, and the definitions of the ionic strength and of
//              the activity of water by the activity model of GAMMA.
//
// Every balance is written as the difference of two logarithms: a mass
// balance as log(computed total) - log(total); the charge, THOR and
// alkalinity balances as log(positive part) - log(negative part), the
// target on the side where it belongs.  A residual is then a relative
// error whatever the scale of the water, and a species that holds an
// element n times makes the equation nearly linear with slope n.  The
// Jacobian is exact (activity coefficients included, through the ionic
// strength); the molalities are those of the mass action without the
// bounds of the designed distribution (a bound would flatten an equation).
// Each step moves a log unknown by 3 units at most and a phase amount only
// as far as keeps every element total above a thousandth of itself; a
// backtracking line search then shortens it until the sum of squared
// residuals falls (Armijo's rule).  When the Jacobian is singular or the
// line search fails, a Levenberg-Marquardt step is taken instead.  Starts,
// in turn: the state the designed iteration left; a fresh estimate (the
// logarithms of the totals, then sweeps of the diagonal of the Newton
// step); the pH held and bisected on the sign of the charge balance, and
// the pe on that of the THOR balance (both move monotonically), the other
// equations solved at each value; last, in a mineral step, the state the
// calculation began with.  Where a mineral takes up nearly all of an
// element, its total is known only to the rounding of the amounts it is
// formed from (total_rounding), and a mass balance within that is met.
//
// A rescued solution must then pass the designed convergence test: from the
// activities found, MODEL's passes of GAMMA, COMB(2), AQMOD(1) and CHEK are
// made again (without Newton steps), five at least, until CHEK finds the
// calculation converged.  The report then shows one more line, the number
// of iterations of the rescue (PTOT).  When the mineral reactions are
// linearly dependent (the phase rule), no rescue is tried.
//
// rescue_early takes a calculation MODEL hands over before the limit
// (stalled_charge); when it fails, the designed iteration's state is put
// back as it was, and MODEL iterates on.
//
// When the rescue fails too, the designed end of the calculation follows
// (the partial report of the iteration limit, or the phase-rule message on
// the solver listing), now with the reason, taken from the closest state
// the rescue found, in the report and on the console.
// Reads and sets the calculation's state; keeps its working values in st.rsc.work, made on its first call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/ROUTINES.h"
#include "speciation/activity.h"
#include "format/format.h"

namespace gelvarn {

using gelvarn::Format;
using gelvarn::fail;
using gelvarn::format;
using gelvarn::name_text;
using gelvarn::number_text;
using gelvarn::power_text;
using gelvarn::write;

namespace {

constexpr R8 LN10 = 2.302585092994045684;

// The sums of the equations, in st.rsc.work->sum and ->grad: 4..30 the
// computed total of each element, then the cations' and anions' charge,
// the positive and negative valences, the positive and negative
// alkalinity, the sum of z squared times m and the molality sum.
// Then the computed total of each redox state held apart, kMS + S.
enum : int { kZP = kMAXEL + 1, kZN, kVP, kVN, kAP, kAN, kZZ, kMS };
static_assert(kMS + kMAXST == kRSUMS, "the sums fill RescueWork::sum");

enum : int { kMASTER = 1, kPHASE = 2, kLOGMU = 3, kLOGAW = 4, kSTATE = 5 };

constexpr R8 kSTEP = 3.0;     // the longest step of a log unknown, in log units
constexpr int kBUDGET = 20000;  // Newton iterations of one rescue, all starts together

using Vec = std::array<R8, kMAXRU + 1>;

// ---- the unknowns ----

// The unknowns in order: masters, phases, the masters of the redox states
// held apart, log MU, log aw.  Masters in the
// mask hold (1 pH, 2 pe) are held at their LA (the searches by bisection).
void number_unknowns(State& st, int hold = 0) {
  RescueWork& R = *st.rsc.work;
  R.n = 0;
  R.uof.fill(0);
  for (int J = 1; J <= st.NEMAX; ++J) {
    if (J == 3 || st.IEQ[J] <= 0 || (J <= 2 && (hold & J) != 0)) continue;
    ++R.n;
    R.kind[R.n] = kMASTER;
    R.ref[R.n] = static_cast<I2>(J);
    R.uof[J] = static_cast<I2>(R.n);
  }
  for (int P = 1; P <= st.NPHS; ++P) {
    ++R.n;
    R.kind[R.n] = kPHASE;
    R.ref[R.n] = static_cast<I2>(P);
  }
  for (int S = 1; S <= st.rdx.ns; ++S) {
    ++R.n;
    R.kind[R.n] = kSTATE;
    R.ref[R.n] = static_cast<I2>(S);
  }
  R.umu = static_cast<I2>(++R.n);
  R.kind[R.n] = kLOGMU;
  R.uw = static_cast<I2>(++R.n);
  R.kind[R.n] = kLOGAW;
}

// Log activity of master J at the point x (held masters keep their LA).
R8 la_at(const State& st, const Vec& x, int J) {
  if (J == 3) return x[st.rsc.work->uw];
  const int u = st.rsc.work->uof[J];
  return u != 0 ? x[u] : st.LA[J];
}

// THOR carried by one mole of phase P, as RESET applies it.
R8 thor_of_phase(const State& st, int P) {
  return (st.IOPT[3] == 6 && P == 1) ? static_cast<R8>(st.RTHOR) : static_cast<R8>(st.THMN[P]);
}

// Moles of charge one mole of phase P adds to the balance the step must
// reproduce: the charge component of the reaction of a phase-boundary step.
R8 charge_of_phase(const State& st, int P) {
  if (st.IOPT[3] != 6 || P != 1) return 0.0;
  for (int I = st.NRXN; I >= 1; --I)
    if (st.LRXN[I] == 0) return static_cast<R8>(st.RCOEF[I]);
  return 0.0;
}

// Element totals, THOR and charge targets at the phase amounts of x, from
// the start of the calculation: each mole of phase P adds -AR(K, 30+P)
// moles of element K.  False when a total would not be positive.
bool targets(State& st, const Vec& x) {
  RescueWork& R = *st.rsc.work;
  R.thort = st.rsc.thort0;
  R.electt = st.rsc.electt0;
  for (int K = 4; K <= st.NEMAX; ++K) R.tk[K] = st.rsc.tot0[K];
  for (int P = 1; P <= st.NPHS; ++P) R.amount[P] = st.rsc.tot0[phase_row(P)];
  bool ok = true;
  for (int u = 1; u <= R.n; ++u) {
    if (R.kind[u] != kPHASE) continue;
    const int P = R.ref[u];
    R.amount[P] = x[u];
    const R8 dn = x[u] - st.rsc.tot0[phase_row(P)];
    R.thort += thor_of_phase(st, P) * dn;
    R.electt += charge_of_phase(st, P) * dn;
    for (int K = 4; K <= st.NEMAX; ++K)
      if (st.IEQ[K] > 0) R.tk[K] -= st.AR(K, phase_row(P)) * dn;
  }
  for (int K = 4; K <= st.NEMAX; ++K)
    if (st.IEQ[K] > 0 && !(R.tk[K] > 0.0)) ok = false;
  return ok;
}

// Activity coefficients at the ionic strength 10**xmu by the equations of
// GAMMA, and their derivatives by xmu (zero above the cap of 10).
void activity(State& st, R8 xmu) {
  RescueWork& R = *st.rsc.work;
  R8 MU = std::pow(10.0, xmu), dMU = MU * LN10;  // dMU / dxmu
  if (MU >= activity::kMU_CAP) {
    MU = activity::kMU_CAP;
    dMU = 0.0;
  }
  const R8 A = st.DHA, B = st.DHB, SQ = std::sqrt(MU);
  const R8 A03 = static_cast<R8>(activity::kDAVIES), A01 = static_cast<R8>(activity::kSALTING);
  // Extended Debye-Hueckel with ion size a: value and derivative by MU.
  const auto dh = [&](R8 a, R8& d) {
    const R8 den = 1.0 + a * B * SQ;
    d = SQ > 0.0 ? -A / (2.0 * SQ * den * den) : 0.0;
    return -A * SQ / den;
  };
  R8 dTD = SQ > 0.0 ? -A * (1.0 / (2.0 * SQ * (1.0 + SQ) * (1.0 + SQ)) - A03) : 0.0;
  const R8 TD = -A * (SQ / (1.0 + SQ) - A03 * MU);
  R8 d = 0.0;
  R.lg[1] = dh(static_cast<R8>(st.AION[1]), d);
  if (st.IOPT[6] == 1) {
    R.lg[1] = TD;
    d = dTD;
  }
  R.dlg[1] = d * dMU;
  R.lg[2] = R.lg[3] = R.dlg[2] = R.dlg[3] = 0.0;
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    const R8 Z2 = static_cast<R8>(st.Z[I]) * static_cast<R8>(st.Z[I]);
    R8 lg, dl;
    if (st.Z[I] == 0.0f) {
      lg = A01 * MU;
      dl = A01;
    } else if (st.IGAM[I] == 1) {
      lg = Z2 * dh(static_cast<R8>(st.GAMA[I]), dl) + static_cast<R8>(st.GAMB[I]) * MU;
      dl = Z2 * dl + static_cast<R8>(st.GAMB[I]);
    } else if (st.AION[I] > 0.0f && st.IOPT[6] != 1) {
      lg = Z2 * dh(static_cast<R8>(st.AION[I]), dl);
      dl = Z2 * dl;
    } else {
      lg = Z2 * TD;
      dl = Z2 * dTD;
    }
    R.lg[I] = lg;
    R.dlg[I] = dl * dMU;
  }
}

// The activity of water at the molality sum S by the equation of GAMMA,
// and d(log aw)/dS; or, once RescueWork::awheld is set, that value held.
// GAMMA rounds the activity to single precision: a staircase, which has
// no exact solution where the molality sum sits on one of its edges (each
// of the two neighbouring values makes the sum round to the other).  The
// rescue solves with the smooth equation, then again with the activity
// held at its value rounded as GAMMA rounds it, and the designed passes
// that test the solution hold it there too: they differ from GAMMA's by
// one unit in the last place of a single (6e-8) at most, where the smooth
// and the rounded values differ by enough (3e-8 in the log) to move the
// charge balance of a concentrated water past its tolerance, or to keep
// the mass balance of an element held as Mg4(OH)4+4 swinging.
R8 log_aw(const RescueWork& R, R8 S, R8& dlaw) {
  if (R.awheld > 0.0f) {
    dlaw = 0.0;
    return std::log10(R.awheld);  // single-precision logarithm, as GAMMA
  }
  const R8 slope = static_cast<R8>(activity::kWATER_SLOPE);
  R8 aw = 1.0 - slope * S;
  dlaw = -slope / (aw * LN10);
  if (S > activity::kSUM_CAP) {
    aw = static_cast<R8>(activity::kWATER_FLOOR);
    dlaw = 0.0;
  }
  return std::log10(aw);
}

// ---- the model at one point ----

// The residuals f of every equation at x, with the Jacobian when jac is
// set, and the tolerances of the convergence test.  Returns half the sum
// of the squared residuals, or infinity where the point is not admissible.
R8 evaluate(State& st, const Vec& x, Vec& f, bool jac) {
  RescueWork& R = *st.rsc.work;
  const int n = R.n;
  constexpr R8 INF = HUGE_VAL;
  if (!targets(st, x)) return INF;
  for (int u = 1; u <= n; ++u)
    if (!std::isfinite(x[u])) return INF;
  activity(st, x[R.umu]);

  R.sum.fill(0.0);
  if (jac)
    for (int s = 4; s <= kRSUMS; ++s)
      for (int u = 1; u <= n; ++u) R.grad(s, u) = 0.0;
  std::array<int, kMAXCSP + 2> du{};
  std::array<R8, kMAXCSP + 2> dc{};
  // The unknown of each redox state held apart.
  std::array<int, kMAXST + 1> us{};
  for (int u = 1; u <= n; ++u)
    if (R.kind[u] == kSTATE) us[R.ref[u]] = u;
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    R8 lm = st.LKT[I] - R.lg[I];
    int nd = 0;
    // A species of a redox state held apart forms from the state's master
    // in place of its owner's master species and the electrons.
    const int RS = st.rdx.sof[I];
    const int OWN = RS > 0 ? st.rdx.sk[RS] : 0;
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      const int K = st.LSP(I, J);
      if (RS > 0 && (K == OWN || K == 2)) continue;
      const R8 c = static_cast<R8>(st.CSP(I, J));
      lm += c * la_at(st, x, K);
      const int u = K == 3 ? R.uw : R.uof[K];
      if (u != 0) {
        du[nd] = u;
        dc[nd++] = c;
      }
    }
    if (RS > 0) {
      const R8 c = static_cast<R8>(st.rdx.ocoef[I]);
      lm += c * x[us[RS]];
      du[nd] = us[RS];
      dc[nd++] = c;
    }
    if (R.dlg[I] != 0.0) {
      du[nd] = R.umu;
      dc[nd++] = -R.dlg[I];
    }
    R.lm[I] = lm;
    const R8 M = std::pow(10.0, std::min(lm, 300.0));
    // Each sum the species enters, with its weight.
    const auto add = [&](int s, R8 w) {
      R.sum[s] += w * M;
      if (jac)
        for (int k = 0; k < nd; ++k) R.grad(s, du[k]) += w * M * dc[k];
    };
    for (int J = 1; J <= st.NCOMP[I]; ++J)
      if (st.LSP(I, J) >= 4 && st.LSP(I, J) != OWN) add(st.LSP(I, J), static_cast<R8>(st.CSP(I, J)));
    if (RS > 0) add(kMS + RS, static_cast<R8>(st.rdx.ocoef[I]));
    const R8 Z = I == 2 ? 0.0 : static_cast<R8>(st.Z[I]);  // the electron has no charge here
    const R8 V = st.V[I], AK = st.ALKSP[I];
    if (Z > 0.0) add(kZP, Z);
    if (Z < 0.0) add(kZN, -Z);
    if (V > 0.0) add(kVP, V);
    if (V < 0.0) add(kVN, -V);
    if (AK > 0.0) add(kAP, AK);
    if (AK < 0.0) add(kAN, -AK);
    if (I == 1 || I >= 4) {
      const R8 ZM = I == 1 ? 1.0 : static_cast<R8>(st.Z[I]);
      if (ZM != 0.0) add(kZZ, ZM * ZM);
      add(kMS, 1.0);
    }
  }
  R8 dlaw = 0.0;
  const R8 LA3 = log_aw(R, R.sum[kMS], dlaw);

  // A balance of two positive sums with the target on its side: residual
  // log(P) - log(N), its derivatives, and the tolerance that makes |P - N|
  // at most a tenth of the designed test's absolute tolerance.
  constexpr R8 FLOOR = 1.0e-300;
  const auto balance = [&](int u, int sp, int sn, R8 target, R8 dtarget_of_phase(const State&, int),
                           R8 abs_tol) {
    const R8 P = std::max(R.sum[sp] + std::max(-target, 0.0), FLOOR);
    const R8 N = std::max(R.sum[sn] + std::max(target, 0.0), FLOOR);
    f[u] = std::log10(P) - std::log10(N);
    R.tol[u] = std::max(0.1 * abs_tol / (LN10 * std::max(P, N)), 1.0e-15);
    if (!jac) return;
    for (int v = 1; v <= n; ++v) {
      R8 d = R.grad(sp, v) / P - R.grad(sn, v) / N;
      if (R.kind[v] == kPHASE && dtarget_of_phase != nullptr) {
        const R8 dt = dtarget_of_phase(st, R.ref[v]);
        if (target < 0.0) d -= dt / (P * LN10);
        if (target > 0.0) d -= dt / (N * LN10);
      }
      R.jac(u, v) = d;
    }
  };

  R8 phi = 0.0;
  for (int u = 1; u <= n; ++u) {
    if (jac)
      for (int v = 1; v <= n; ++v) R.jac(u, v) = 0.0;
    switch (R.kind[u]) {
      case kMASTER: {
        const int J = R.ref[u];
        if (J == 1 || J == st.NEUT) {
          const R8 PH = -la_at(st, x, 1);
          const R8 TE = std::pow(10.0, std::fabs(PH - 7.0)) * 1.0e-11;
          balance(u, kZP, kZN, R.electt, charge_of_phase, TE);
        } else if (J == 2) {
          R8 VT = std::fabs(R.thort);
          for (int K = 4; K <= st.NEMAX; ++K)
            if (st.IEQ[K] > 0) VT += std::fabs(static_cast<R8>(st.V[K])) * R.tk[K];
          balance(u, kVP, kVN, R.thort, thor_of_phase, 1.0e-7 * std::max(VT, 1.0e-10));
        } else if (J == st.IALK) {
          balance(u, kAP, kAN, st.ALKT, nullptr, 1.0e-7 * st.ALKT);
        } else {
          const R8 T = std::max(R.sum[J], FLOOR);
          f[u] = std::log10(T) - std::log10(R.tk[J]);
          // Where a mineral takes up nearly all of the element, its total
          // is known only to the rounding of the amounts it is formed from.
          // A residual within that rounding is noise: it counts as met, or
          // its noise would swamp the merit of the other equations.
          const R8 TR = total_rounding(st, J, R.amount);
          R.tol[u] = std::max(1.0e-13, std::log10(1.0 + TR / R.tk[J]));
          if (R.tol[u] > 1.0e-13 && std::fabs(R.sum[J] - R.tk[J]) <= TR) f[u] = 0.0;
          if (jac) {
            for (int v = 1; v <= n; ++v) R.jac(u, v) = R.grad(J, v) / T;
            for (int v = 1; v <= n; ++v)
              if (R.kind[v] == kPHASE)
                R.jac(u, v) += st.AR(J, phase_row(R.ref[v])) / (R.tk[J] * LN10);
          }
        }
        break;
      }
      case kPHASE: {
        const int P = R.ref[u];
        R8 S = -st.LKTPH[P];
        for (int j = 1; j <= st.NELMN[P]; ++j) {
          const int K = st.LELMN(P, j);
          const R8 c = static_cast<R8>(st.CELMN(P, j));
          S += c * la_at(st, x, K);
          const int v = K == 3 ? R.uw : R.uof[K];
          if (jac && v != 0) R.jac(u, v) += c;
        }
        f[u] = S;
        R.tol[u] = 1.0e-8;
        break;
      }
      case kSTATE: {
        const int S = R.ref[u];
        const R8 T = std::max(R.sum[kMS + S], FLOOR);
        f[u] = std::log10(T) - std::log10(st.rdx.stot[S]);
        R.tol[u] = 1.0e-13;
        if (jac)
          for (int v = 1; v <= n; ++v) R.jac(u, v) = R.grad(kMS + S, v) / T;
        break;
      }
      case kLOGMU: {
        const R8 Q = std::max(R.sum[kZZ], FLOOR);
        f[u] = std::log10(0.5 * Q) - x[u];
        R.tol[u] = 1.0e-12;
        if (jac) {
          for (int v = 1; v <= n; ++v) R.jac(u, v) = R.grad(kZZ, v) / Q;
          R.jac(u, u) -= 1.0;
        }
        break;
      }
      case kLOGAW: {
        f[u] = x[u] - LA3;
        R.tol[u] = 1.0e-12;
        if (jac) {
          // d(log aw)/dx = dlaw * dS/dx, dS/dx = LN10 * grad
          for (int v = 1; v <= n; ++v) R.jac(u, v) = -dlaw * LN10 * R.grad(kMS, v);
          R.jac(u, u) += 1.0;
        }
        break;
      }
    }
    phi += 0.5 * f[u] * f[u];
  }
  return std::isfinite(phi) ? phi : INF;
}

// Whether every residual meets its tolerance, times slack: where Newton's
// method stalls, the rounding of the sums (a few 1e-14 in a log) is all
// that is left when every residual is within a hundred times its
// tolerance, which is still five orders of magnitude inside the designed
// test's.
bool converged(const State& st, const Vec& f, R8 slack = 1.0) {
  for (int u = 1; u <= st.rsc.work->n; ++u)
    if (!(std::fabs(f[u]) <= slack * st.rsc.work->tol[u])) return false;
  return true;
}
constexpr R8 kSTALL = 100.0;

// ---- linear algebra ----

// Solves the system in st.rsc.work->a (n rows, right-hand side in column n+1)
// by Gaussian elimination with partial pivoting, the columns scaled to a
// largest magnitude of 1 first; the solution goes to dx.  False when a
// pivot is below 1e-13 of its column scale (singular).
bool solve_system(State& st, Vec& dx) {
  RescueWork& R = *st.rsc.work;
  const int n = R.n;
  auto& A = R.a;
  for (int v = 1; v <= n; ++v) {
    R8 c = 0.0;
    for (int u = 1; u <= n; ++u) c = std::max(c, std::fabs(A(u, v)));
    if (!(c > 0.0) || !std::isfinite(c)) return false;
    R.cs[v] = 1.0 / c;
    for (int u = 1; u <= n; ++u) A(u, v) *= R.cs[v];
  }
  for (int k = 1; k <= n; ++k) {
    int p = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(A(i, k)) > std::fabs(A(p, k))) p = i;
    if (!(std::fabs(A(p, k)) > 1.0e-13)) return false;
    if (p != k)
      for (int j = k; j <= n + 1; ++j) std::swap(A(k, j), A(p, j));
    for (int i = k + 1; i <= n; ++i) {
      const R8 m = A(i, k) / A(k, k);
      if (m == 0.0) continue;
      for (int j = k; j <= n + 1; ++j) A(i, j) -= m * A(k, j);
    }
  }
  for (int k = n; k >= 1; --k) {
    R8 s = A(k, n + 1);
    for (int j = k + 1; j <= n; ++j) s -= A(k, j) * dx[j];
    dx[k] = s / A(k, k);
  }
  for (int v = 1; v <= n; ++v) {
    dx[v] *= R.cs[v];
    if (!std::isfinite(dx[v])) return false;
  }
  return true;
}

// The Newton step: J dx = -f.
bool newton_step(State& st, Vec& dx) {
  RescueWork& R = *st.rsc.work;

  for (int u = 1; u <= R.n; ++u) {
    for (int v = 1; v <= R.n; ++v) R.a(u, v) = R.jac(u, v);
    R.a(u, R.n + 1) = -R.f[u];
  }
  return solve_system(st, dx);
}

// The Levenberg-Marquardt step: (J'J + mu diag(J'J)) dx = -J'f.
bool marquardt_step(State& st, R8 mu, Vec& dx) {
  RescueWork& R = *st.rsc.work;
  const int n = R.n;
  R8 dmax = 0.0;
  for (int v = 1; v <= n; ++v) {
    for (int w = v; w <= n; ++w) {
      R8 s = 0.0;
      for (int u = 1; u <= n; ++u) s += R.jac(u, v) * R.jac(u, w);
      R.a(v, w) = R.a(w, v) = s;
    }
    R8 g = 0.0;
    for (int u = 1; u <= n; ++u) g += R.jac(u, v) * R.f[u];
    R.a(v, n + 1) = -g;
    dmax = std::max(dmax, R.a(v, v));
  }
  for (int v = 1; v <= n; ++v) R.a(v, v) += mu * std::max(R.a(v, v), 1.0e-12 * dmax + 1.0e-300);
  return solve_system(st, dx);
}

// Bounds a step: each log unknown moves by kSTEP units at most (a
// direction in which the Jacobian is nearly singular asks for far more),
// and the phase amounts by the fraction of their change that keeps every
// element total between a thousandth of what it is and ten times that.
// Returns 1.
R8 step_bound(State& st, Vec& dx) {
  RescueWork& R = *st.rsc.work;
  for (int u = 1; u <= R.n; ++u)
    if (R.kind[u] != kPHASE) dx[u] = std::clamp(dx[u], -kSTEP, kSTEP);
  R8 alpha = 1.0;
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0) continue;
    R8 dT = 0.0;
    for (int u = 1; u <= R.n; ++u)
      if (R.kind[u] == kPHASE) dT -= st.AR(K, phase_row(R.ref[u])) * dx[u];
    if (dT < 0.0) alpha = std::min(alpha, 0.999 * R.tk[K] / -dT);
    // A mineral held at equilibrium in an acid water can dissolve without
    // limit at a pH held by the search: it may raise a total tenfold a
    // step, no more, as a log unknown moves by a bounded step.
    if (dT > 0.0) alpha = std::min(alpha, 9.0 * R.tk[K] / dT);
  }
  for (int u = 1; u <= R.n; ++u)
    if (R.kind[u] == kPHASE) dx[u] *= alpha;
  return 1.0;
}

// Tries x + alpha dx: taken (x and phi the new point) when the merit falls
// by at least the fraction decrease * alpha of itself; phit is the merit
// of the trial.
bool try_point(State& st, R8 alpha, const Vec& dx, R8& phi, R8 decrease, R8& phit) {
  RescueWork& R = *st.rsc.work;
  for (int u = 1; u <= R.n; ++u) R.xt[u] = R.x[u] + alpha * dx[u];
  phit = evaluate(st, R.xt, R.ft, false);
  if (!(phit < phi && phit <= (1.0 - decrease * alpha) * phi)) return false;
  R.x = R.xt;
  phi = phit;
  return true;
}

// Newton's method with line search from st.rsc.work->x.  True when the
// residuals meet their tolerances; counts the iterations in iters.
bool solve_from_x(State& st, int& iters) {
  RescueWork& R = *st.rsc.work;
  if (iters > kBUDGET) return false;
  R8 phi = evaluate(st, R.x, R.f, true);
  if (!std::isfinite(phi)) return false;
  R8 phi_mark = phi;
  int since_mark = 0;
  for (int it = 0; it < 100; ++it) {
    if (phi < R.phibest) {
      R.phibest = phi;
      R.xbest = R.x;
    }
    if (converged(st, R.f)) return true;
    bool moved = false;
    if (newton_step(st, R.dx)) {
      // Backtracking: the first trial at the bounded step, then shorter
      // steps by the minimum of the quadratic through phi(0), phi'(0) =
      // -2 phi and the failed trial, kept within a tenth and a half.
      R8 alpha = step_bound(st, R.dx);
      for (int k = 0; k < 30 && alpha > 1.0e-10; ++k) {
        R8 phit = 0.0;
        if (try_point(st, alpha, R.dx, phi, 1.0e-4, phit)) {
          moved = true;
          break;
        }
        R8 next = 0.5 * alpha;
        if (std::isfinite(phit)) {
          const R8 q = phit - phi + 2.0 * phi * alpha;
          if (q > 0.0) next = std::clamp(phi * alpha * alpha / q, 0.1 * alpha, 0.5 * alpha);
        }
        alpha = next;
      }
    }
    if (!moved) {
      for (R8 mu = 1.0e-4; mu < 1.0e8 && !moved; mu *= 10.0) {
        R8 phit = 0.0;
        if (marquardt_step(st, mu, R.dx))
          moved = try_point(st, step_bound(st, R.dx), R.dx, phi, 0.0, phit);
      }
    }
    if (!moved) return converged(st, R.f, kSTALL);
    ++iters;
    phi = evaluate(st, R.x, R.f, true);

    if (!std::isfinite(phi)) return false;
    // Give up a start that makes no headway: not a tenth of the merit
    // gained in 25 iterations.
    if (phi < 0.1 * phi_mark) {
      phi_mark = phi;
      since_mark = 0;
    } else if (++since_mark >= 25) {
      break;
    }
  }
  if (phi < R.phibest) {
    R.phibest = phi;
    R.xbest = R.x;
  }
  return converged(st, R.f, kSTALL);
}

// ---- the starting points ----

// The state the designed iteration left, where it is finite and admissible.
bool start_from_designed(State& st) {
  RescueWork& R = *st.rsc.work;
  for (int u = 1; u <= R.n; ++u) {
    switch (R.kind[u]) {
      case kMASTER: R.x[u] = st.LA[R.ref[u]]; break;
      case kPHASE: R.x[u] = st.TOT[phase_row(R.ref[u])]; break;
      case kLOGMU: R.x[u] = st.MU > 0.0 ? std::log10(st.MU) : -7.0; break;
      case kLOGAW: R.x[u] = st.LA[3]; break;
      case kSTATE: R.x[u] = st.rdx.sla[R.ref[u]]; break;
    }
    if (!std::isfinite(R.x[u])) return false;
  }
  // Beyond any water: a designed iteration that ran away.
  for (int u = 1; u <= R.n; ++u)
    if (R.kind[u] == kMASTER && std::fabs(R.x[u]) > 300.0) return false;
  return targets(st, R.x);
}

// The state the calculation began with: the activities SET left (in a
// step, those of the solution the step starts from), each mineral at its
// starting amount.  Where the designed iteration wandered far from the
// equilibrium of a mineral step before its limit, the start of the step
// lies closer.
bool start_from_beginning(State& st) {
  RescueWork& R = *st.rsc.work;
  for (int u = 1; u <= R.n; ++u) {
    switch (R.kind[u]) {
      case kMASTER: R.x[u] = st.rsc.la0[R.ref[u]]; break;
      case kPHASE: R.x[u] = st.rsc.tot0[phase_row(R.ref[u])]; break;
      case kLOGMU: R.x[u] = st.rsc.mu0 > 0.0 ? std::log10(std::min(st.rsc.mu0, activity::kMU_CAP)) : -7.0; break;
      case kLOGAW: R.x[u] = st.rsc.la0[3]; break;
      case kSTATE: R.x[u] = st.rsc.sla0[R.ref[u]]; break;
    }
    if (!std::isfinite(R.x[u]) || (R.kind[u] == kMASTER && std::fabs(R.x[u]) > 300.0)) return false;
  }
  return targets(st, R.x);
}

// A fresh estimate: each element's master species at its total, pH and pe
// as the calculation began, the phases at their starting amounts, the
// ionic strength of the totals as if all were free ions; then sweeps that
// move one unknown at a time onto its own equation (the diagonal of the
// Newton step), which bring every master species within reach of its
// total: a redox master species can lie 70 orders of magnitude below it.
void start_fresh(State& st) {
  RescueWork& R = *st.rsc.work;
  R8 I = 0.5 * st.rsc.tot0[1], S = st.rsc.tot0[1];
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0) continue;
    const R8 Z = st.Z[K];
    I += 0.5 * Z * Z * st.rsc.tot0[K];
    S += st.rsc.tot0[K];
  }
  for (int u = 1; u <= R.n; ++u) {
    const int J = R.ref[u];
    switch (R.kind[u]) {
      case kMASTER:
        R.x[u] = J <= 2 ? std::log10(st.rsc.tot0[J]) : std::log10(std::max(st.rsc.tot0[J], 1.0e-30));
        break;
      case kPHASE: R.x[u] = st.rsc.tot0[phase_row(J)]; break;
      case kLOGMU: R.x[u] = std::log10(std::clamp(I, 1.0e-8, activity::kMU_CAP)); break;
      // A start near the model's activity of water (activity.h), formed in
      // 8-byte arithmetic.
      case kLOGAW: R.x[u] = std::log10(std::clamp(1.0 - 0.017 * S, 0.32, 1.0)); break;
      case kSTATE: R.x[u] = st.rsc.sla0[J]; break;
    }
  }
  for (int sweep = 0; sweep < 20; ++sweep) {
    if (!std::isfinite(evaluate(st, R.x, R.f, true))) return;
    bool moved = false;
    for (int u = 1; u <= R.n; ++u) {
      if (R.kind[u] == kPHASE) continue;
      const R8 d = R.jac(u, u);
      if (!(std::fabs(d) > 1.0e-3)) continue;
      // Mass balances move freely (one species carries the element's
      // mass, and the log total follows the log activity with a slope of
      // its stoichiometry); the other equations by 2 units at most.
      R8 step = -R.f[u] / d;
      const bool mass = (R.kind[u] == kMASTER && R.ref[u] >= 4 && R.ref[u] != st.NEUT &&
                         R.ref[u] != st.IALK) ||
                        R.kind[u] == kSTATE;
      if (!mass) step = std::clamp(step, -2.0, 2.0);
      if (std::fabs(step) > 1.0e-3) moved = true;
      R.x[u] += step;
    }
    if (!moved) return;
  }
}

// ---- the rescued state and its test ----

// A species far above 1 molal (above 10): the bound of every water, the
// same for a solution of the designed iteration (water_field).  The reason
// then names it.
bool far_above_a_molal(const State& st) { return far_species(st, st.rsc.work->lm) != 0; }

// The highest pH the charge balance may reach: 14, or where OH- would
// reach unit activity when that lies higher (pKw is 14.9 at 0 C).
R8 highest_ph(const State& st) {
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0 || st.Z[I] != -1.0f || st.NCOMP[I] != 2) continue;
    R8 ch = 0.0, cw = 0.0;
    for (int J = 1; J <= 2; ++J) {
      if (st.LSP(I, J) == 1) ch = static_cast<R8>(st.CSP(I, J));
      if (st.LSP(I, J) == 3) cw = static_cast<R8>(st.CSP(I, J));
    }
    if (ch == -1.0 && cw == 1.0) return std::max(14.0, -st.LKT[I]);
  }
  return 14.0;
}

// Writes the solution at x into the state, as the designed iteration
// leaves it: activities, totals, targets, and the molalities the next
// activity coefficients are formed from.
void take_solution(State& st, const Vec& x) {
  RescueWork& R = *st.rsc.work;
  R8 phi = evaluate(st, x, R.ft, false);
  (void)phi;
  for (int u = 1; u <= R.n; ++u) {
    switch (R.kind[u]) {
      case kMASTER: st.LA[R.ref[u]] = x[u]; break;
      case kPHASE: st.TOT[phase_row(R.ref[u])] = x[u]; break;
      case kSTATE: st.rdx.sla[R.ref[u]] = x[u]; break;
      default: break;
    }
  }
  st.THORT = R.thort;
  st.ELECTT = R.electt;
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0) continue;
    // The neutrality and alkalinity elements take their computed totals;
    // so does an element whose total the minerals leave known only to its
    // rounding (the species meet it within that), or the rescaling of the
    // designed passes would carry the rounding into the element's activity
    // and the saturation of the mineral that holds it.
    st.TOT[K] = (K == st.NEUT || K == st.IALK) ? R.sum[K] : R.tk[K];
    const R8 TR = total_rounding(st, K, R.amount);
    if (TR > 1.0e-7 * R.tk[K] && std::fabs(R.sum[K] - R.tk[K]) <= TR) st.TOT[K] = R.sum[K];
  }
  st.TOT[1] = std::pow(10.0, st.LA[1]);
  st.PH = -st.LA[1];
  if (st.IEQ[2] > 0) {
    st.TOT[2] = std::pow(10.0, st.LA[2]);
    st.PE = -st.LA[2];
  }
  st.MU = std::min(std::pow(10.0, x[R.umu]), activity::kMU_CAP);
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    st.LM[I] = R.lm[I];
    st.M[I] = ANTLOG(R.lm[I]);
    if (R.lm[I] < -25.0)
      for (int J = 1; J <= st.NCOMP[I]; ++J)
        if (st.LSP(I, J) > 3) st.M[I] = 0.0;
  }
}

// The designed convergence test on the rescued state: MODEL's passes
// without Newton steps, until CHEK finds the calculation converged (five
// passes at least, as always).  Counts the passes in iters.
bool passes_the_test(State& st, int& iters) {
  RescueWork& R = *st.rsc.work;
  // A fault of these passes ends the test; the fault that brought the
  // calculation here stays the one reported.
  const I2 fault = st.rsc.fault, fault_iter = st.rsc.fault_iter;
  const auto fault_text = st.rsc.fault_text;
  st.rsc.trap = 1;
  st.rsc.fault = 0;
  bool ok = false;
  for (I2 it = 1; it <= 8 && st.rsc.fault == 0; ++it) {
    st.ITER = it;
    GAMMA(st);
    if (R.awheld > 0.0f) {
      st.TOT[3] = R.awheld;
      st.LA[3] = std::log10(R.awheld);
    }
    COMB(st, 2);
    AQMOD(st, 1);
    CHEK(st);
    ++iters;
    if (st.rsc.fault == 0 && st.IMORE == 0) {
      ok = true;
      break;
    }
  }
  st.rsc.trap = 0;
  st.rsc.fault = fault;
  st.rsc.fault_iter = fault_iter;
  st.rsc.fault_text = fault_text;
  return ok;
}

// ---- the designed state at the fault ----

void keep_designed(State& st) {
  RescueWork& R = *st.rsc.work;
  R.sLA = st.LA;
  R.sLM = st.LM;
  R.sM = st.M;
  R.sLG = st.LG;
  R.ssla = st.rdx.sla;
  R.sTOT = st.TOT;
  R.sY = st.Y;
  R.sMU = st.MU;
  R.sELECT = st.ELECT;
  R.sTHOR = st.THOR;
  R.sALK = st.ALK;
  R.sTHORT = st.THORT;
  R.sELECTT = st.ELECTT;
  R.sPH = st.PH;
  R.sPE = st.PE;
  R.sITER = st.ITER;
}

void restore_designed(State& st) {
  const RescueWork& R = *st.rsc.work;
  st.LA = R.sLA;
  st.LM = R.sLM;
  st.M = R.sM;
  st.LG = R.sLG;
  st.rdx.sla = R.ssla;
  st.TOT = R.sTOT;
  st.Y = R.sY;
  st.MU = R.sMU;
  st.ELECT = R.sELECT;
  st.THOR = R.sTHOR;
  st.ALK = R.sALK;
  st.THORT = R.sTHORT;
  st.ELECTT = R.sELECTT;
  st.PH = R.sPH;
  st.PE = R.sPE;
  st.ITER = R.sITER;
}

// ---- why the calculation cannot be converged ----

std::string num(const char* fmt, R8 x) { return number_text(fmt, x); }

// The phase rule: the equations of the phases, in the unknowns of the
// designed Newton system (pH, pe, the elements; water is never one), must
// be independent.  Returns the minerals of the first dependent set, or "".
std::string dependent_minerals(State& st) {
  RescueWork& R = *st.rsc.work;
  const int np = st.NPHS;
  if (np == 0) return "";
  // Row P: the coefficients of the unknown masters, then the identity of
  // the minerals, which records the combination a dependent row is.
  const int nm = kMAXEL, width = nm + np;
  auto& A = R.a;  // rows 1..np, columns 1..width (nm + np <= 50)
  std::array<int, kMAXMN + 1> pivot{};
  for (int P = 1; P <= np; ++P) {
    for (int c = 1; c <= width; ++c) A(P, c) = 0.0;
    for (int j = 1; j <= st.NELMN[P]; ++j) {
      const int K = st.LELMN(P, j);
      if (K != 3 && K >= 1 && K <= nm && st.IEQ[K] > 0) A(P, K) += static_cast<R8>(st.CELMN(P, j));
    }
    A(P, nm + P) = 1.0;
    for (int Q = 1; Q < P; ++Q) {
      const int c = pivot[Q];
      if (c == 0 || A(P, c) == 0.0) continue;
      const R8 m = A(P, c) / A(Q, c);
      for (int k = 1; k <= width; ++k) A(P, k) -= m * A(Q, k);
    }
    R8 big = 0.0;
    for (int c = 1; c <= nm; ++c)
      if (std::fabs(A(P, c)) > big) {
        big = std::fabs(A(P, c));
        pivot[P] = c;
      }
    if (big > 1.0e-6) continue;
    std::string names;
    int count = 0;
    for (int Q = 1; Q <= P; ++Q)
      if (std::fabs(A(P, nm + Q)) > 1.0e-6) {
        names += (count == 0 ? "" : ", ") + name_text(st.MNAME[Q]);
        ++count;
      }
    if (count == 1)
      return "NO UNKNOWN OF THE CALCULATION ENTERS THE REACTION OF MINERAL " + names +
             ",\nSO IT CANNOT BE HELD AT EQUILIBRIUM (PHASE RULE).  REMOVE IT FROM THE MINERALS.";
    return "THE REACTIONS OF THE MINERALS " + names +
           " ARE NOT INDEPENDENT:\nTHEY CANNOT ALL BE AT EQUILIBRIUM AT ONCE (PHASE RULE).  REMOVE ONE OF "
           "THEM.";
  }
  return "";
}

// The part of element J's total held in species below 10**-25 molal, which
// the designed distribution leaves out of its sums (lm the log molalities).
R8 left_out(const State& st, int J, const std::array<R8, kMAXSP + 1>& lm) {
  R8 s = 0.0;
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0 || !(lm[I] < -25.0)) continue;
    for (int j = 1; j <= st.NCOMP[I]; ++j)
      if (st.LSP(I, j) == J) s += static_cast<R8>(st.CSP(I, j)) * std::pow(10.0, lm[I]);
  }
  return s;
}

// Why a mass balance of element J cannot be met, after the sentence that
// says it does not close: the species left out of the sums where they
// hold a part of the total that matters, else every element a mineral takes
// up all but a millionth of (tk the totals, amount the phase amounts of
// the state), naming the mineral that takes up most of it.
std::string mass_balance_cause(const State& st, int J, const std::array<R8, kMAXEL + 1>& tk,
                               const std::array<R8, kMAXMN + 1>& amount,
                               const std::array<R8, kMAXSP + 1>& lm) {
  if (left_out(st, J, lm) > 1.0e-7 * tk[J])
    return "\nSPECIES BELOW 10**-25 MOLAL ARE LEFT OUT OF THE SUMS, SO A TOTAL THIS SMALL CANNOT BE MET.";
  std::string s;
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0 || K == st.NEUT || K == st.IALK) continue;
    const R8 T0 = st.rsc.tot0[K];
    if (!(T0 > 0.0) || !(tk[K] < 1.0e-6 * T0)) continue;
    int most = 0;
    R8 up = 0.0;
    for (int P = 1; P <= st.NPHS; ++P) {
      const R8 u = st.AR(K, phase_row(P)) * (amount[P] - st.rsc.tot0[phase_row(P)]);
      if (u > up) {
        up = u;
        most = P;
      }
    }
    if (most == 0) continue;
    s += "\nMINERAL " + name_text(st.MNAME[most]) + " EXHAUSTS " + name_text(st.ENAME[K]) +
         ": IT TAKES UP ALL BUT " + power_text("%.2f", std::log10(std::max(tk[K], 1.0e-300))) + " OF THE " +
         power_text("%.2f", std::log10(T0)) + " MOL/KG GIVEN.";
  }
  return s;
}

// The amount of each phase the calculation's state holds.
std::array<R8, kMAXMN + 1> state_amounts(const State& st) {
  std::array<R8, kMAXMN + 1> amount{};
  for (int P = 1; P <= st.NPHS; ++P) amount[P] = st.TOT[phase_row(P)];
  return amount;
}

// A line after the reason where the state it comes from lies at an ionic
// strength (mu) far beyond the range of the activity equations: above 1,
// twice that of the Davies equation.  There the activity coefficients of
// the equations rise with the ionic strength, and the activity of water
// falls with the molality sum, so that dissolving a soluble salt such as
// melanterite may never bring it to saturation: in random mine waters held
// at equilibrium with melanterite the closest state of every failed step
// lay at an ionic strength of 1 to 10.  The mineral named is the one that
// dissolved most (amount the phase amounts of the state, which names the
// state).
std::string ionic_strength_cause(const State& st, const std::string& state, R8 mu,
                                 const std::array<R8, kMAXMN + 1>& amount) {
  if (!(mu > 1.0)) return "";
  int most = 0;
  R8 up = 0.0;
  for (int P = 1; P <= st.NPHS; ++P) {
    const R8 d = amount[P] - st.rsc.tot0[phase_row(P)];
    if (d > up) {
      up = d;
      most = P;
    }
  }
  return "\n" + state + " LIES AT IONIC STRENGTH " + num("%.2f", std::min(mu, activity::kMU_CAP)) +
         ", FAR BEYOND THE RANGE OF THE ACTIVITY EQUATIONS" +
         (most == 0 ? std::string(":\nTHE MODEL MAY HOLD NO SOLUTION THERE.")
                    : ":\nTHE MODEL MAY HOLD NO EQUILIBRIUM WITH " + name_text(st.MNAME[most]) +
                          " AS IT DISSOLVES.");
}

// Why the rescue failed, from the closest state it found (xbest), or from
// the designed test of the rescued state when that was what failed.
std::string reason_text(State& st, bool test_failed) {
  RescueWork& R = *st.rsc.work;
  const std::string closest = "IN THE CLOSEST STATE FOUND";
  if (test_failed) {
    // The rescue's equations were met, the designed test was not: which
    // of its balances.
    const std::array<R8, kMAXMN + 1> amount = state_amounts(st);
    std::array<R8, kMAXEL + 1> tk{};
    for (int K = 4; K <= st.NEMAX; ++K) tk[K] = st.TOT[K];
    for (int K = 4; K <= st.NEMAX; ++K) {
      if (st.IEQ[K] <= 0 || K == st.NEUT || K == st.IALK) continue;
      if (std::fabs(st.Y[K]) <= std::max(1.0e-7 * st.TOT[K], total_rounding(st, K, amount))) continue;
      return "THE MASS BALANCE OF " + name_text(st.ENAME[K]) + " DOES NOT CLOSE: ITS SPECIES HOLD " +
             num("%.4E", st.AR(K, K)) + " MOL/KG AGAINST A TOTAL OF " + num("%.4E", st.TOT[K]) + "." +
             mass_balance_cause(st, K, tk, amount, st.LM);
    }
    return "THE DESIGNED CONVERGENCE TEST FAILS AT THE SOLUTION OF THE RESCUE (ELECTRICAL BALANCE " +
           num("%.4E", st.ELECT) + ").";
  }

  evaluate(st, R.xbest, R.f, false);
  // A charge balance that needs a pH below 0 or above the highest pH.
  if (st.NEUT == 1 && R.uof[1] != 0) {
    const R8 PH = -R.xbest[R.uof[1]];
    if (PH < 0.0)
      return "THE CHARGE BALANCE WOULD NEED A PH BELOW 0 (PH " + num("%.2f", PH) + " " + closest +
             "):\nTHE ANIONS GIVEN FAR EXCEED THE CATIONS.";
    const R8 top = highest_ph(st);
    if (PH > top)
      return "THE CHARGE BALANCE WOULD NEED A PH ABOVE " + (top == 14.0 ? std::string("14") : num("%.2f", top)) +
             " (PH " + num("%.2f", PH) + " " + closest +
             "):\nTHE CATIONS GIVEN FAR EXCEED THE ANIONS.";
  }
  // A species far above 1 molal (pH and pe are unknowns of the rescue
  // exactly where they are of the calculation, as far_reason takes them).
  if (const int big = far_species(st, R.lm); big != 0) return far_reason(st, big, R.lm[big]);
  // The equation that stays furthest from its target.
  int worst = 0;
  R8 w = 0.0;
  for (int u = 1; u <= R.n; ++u)
    if (std::fabs(R.f[u]) / R.tol[u] > w) {
      w = std::fabs(R.f[u]) / R.tol[u];
      worst = u;
    }
  if (worst == 0) return "NO STATE THAT MEETS EVERY EQUATION WAS FOUND.";
  const R8 r = R.f[worst];
  if (R.kind[worst] == kPHASE)
    return "MINERAL " + name_text(st.MNAME[R.ref[worst]]) +
           " CANNOT REACH EQUILIBRIUM WITH THE OTHER CONDITIONS (LOG IAP/K " + num("%.3f", r) + " " +
           closest + ").";
  if (R.kind[worst] != kMASTER) return "THE ACTIVITY MODEL CANNOT BE MADE CONSISTENT WITH THE MOLALITIES.";
  const int J = R.ref[worst];
  if (J == 1 || J == st.NEUT)
    return "THE CHARGE BALANCE CANNOT BE CLOSED" +
           (J >= 4 ? " BY ADJUSTING " + name_text(st.ENAME[J]) : std::string()) + " (LOG OF CATIONS/ANIONS " +
           num("%.3E", r) + " " + closest + ").";
  if (J == 2)
    return "THE THOR BALANCE CANNOT BE CLOSED BY THE PE (LOG OF POSITIVE/NEGATIVE VALENCES " +
           num("%.3E", r) + " " + closest + ").";
  if (J == st.IALK)
    return "THE ALKALINITY GIVEN CANNOT BE MET BY " + name_text(st.ENAME[J]) + " (LOG OF COMPUTED/GIVEN " +
           num("%.3E", r) + " " + closest + ").";
  std::string s = "THE MASS BALANCE OF " + name_text(st.ENAME[J]) + " DOES NOT CLOSE: ITS SPECIES HOLD " +
                  power_text("%.2f", std::log10(std::max(R.sum[J], 1.0e-300))) + " MOL/KG AGAINST A TOTAL OF " +
                  power_text("%.2f", std::log10(R.tk[J])) + ".";
  return s + mass_balance_cause(st, J, R.tk, R.amount, R.lm);
}

// The reason, and the cause an ionic strength beyond the activity equations
// may give.
std::string reason(State& st, bool test_failed) {
  std::string why = reason_text(st, test_failed);
  if (test_failed) {
    return why + ionic_strength_cause(st, "THE STATE OF THE RESCUE", st.MU, state_amounts(st));
  }
  const RescueWork& R = *st.rsc.work;
  return why + ionic_strength_cause(st, "THE CLOSEST STATE FOUND", std::pow(10.0, R.xbest[R.umu]),
                                    R.amount);
}

// The designed end of the calculation, with the reason; tried says whether
// the rescue was tried (not when the phase rule forbids it).
[[noreturn]] void give_up(State& st, const std::string& why, bool tried) {
  restore_designed(st);
  const std::string tail = why + "\nCALCULATION TERMINATED!";
  if (st.rsc.fault == 3) {
    static const Format F_PHASE = format(" (/////1X,'THE PHASE RULE HAS BEEN VIOLATED!')");
    write(st, 20, F_PHASE);
    fail(st, "THE PHASE RULE HAS BEEN VIOLATED!\n" +
                 (tried ? "THE NEWTON SYSTEM OF ITERATION " + std::to_string(st.rsc.fault_iter) +
                              " HAS NO UNIQUE SOLUTION, AND THE RESCUE FAILED:\n"
                        : std::string()) +
                 tail);
  }
  if (st.rsc.fault == 2) {
    // The designed message, without its last line, which the reason follows.
    std::string text = st.rsc.fault_text.data();
    const std::string last = "\nCALCULATION TERMINATED!";
    if (text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0)
      text.resize(text.size() - last.size());
    fail(st, text + (tried ? "\nTHE RESCUE FAILED TOO:\n" : "\n") + tail);
  }
  static const Format F_ITER200 =
      format(" (//1X,78('*')//' CALCULATIONS TERMINATED AT 200 ITERATIONS'//1X,78('*'))");
  write(st, 2, F_ITER200);
  // The partial report of an initial solution shows, on its total-carbon
  // line, the total that the iteration holds, not the alkalinity typed.
  if (st.IALK > 0 && st.ISTEP == 0) st.SAVTOT(st.ISOL, st.IALK) = st.TOT[st.IALK];
  PTOT(st, 1);
  PTOT(st, 2);
  PTOT(st, 4);
  PTOT(st, 6);
  fail(st, std::string("THE CALCULATION DID NOT CONVERGE IN 200 ITERATIONS") +
               (tried ? ", AND THE RESCUE FAILED:\n" : ":\n") + tail);
}

}  // namespace

void rescue_fault(State& st, I2 kind, const std::string& text) {
  if (st.rsc.fault != 0) return;
  st.rsc.fault = kind;
  st.rsc.fault_iter = st.ITER;
  const std::size_t n = std::min(text.size(), st.rsc.fault_text.size() - 1);
  std::memcpy(st.rsc.fault_text.data(), text.data(), n);
  st.rsc.fault_text[n] = '\0';
}

// The range of pe over which a water can lie at pH ph: from the pe where
// dissolved H2 would reach 1 molal to where dissolved O2 would, by the
// mass action at the temperature (activity coefficients and the activity
// of water left at 1).  Where the data file has neither, the boundaries
// of water at 25 C, two units wider.
void water_redox_range(const State& st, R8 ph, R8& lo, R8& hi) {
  lo = -ph - 2.0;
  hi = 22.8 - ph;
  bool have_lo = false, have_hi = false;
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0 || !redox_of_water(st, I)) continue;
    R8 ce = 0.0, ch = 0.0;
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      if (st.LSP(I, J) == 1) ch += static_cast<R8>(st.CSP(I, J));
      if (st.LSP(I, J) == 2) ce += static_cast<R8>(st.CSP(I, J));
    }
    if (ce == 0.0) continue;
    // log m = LKT + ch (-pH) + ce (-pe) = 0
    const R8 pe = (st.LKT[I] - ch * ph) / ce;
    if (ce < 0.0) {
      hi = have_hi ? std::max(hi, pe) : pe;
      have_hi = true;
    } else {
      lo = have_lo ? std::min(lo, pe) : pe;
      have_lo = true;
    }
  }
  if (!(hi > lo + 1.0)) {
    lo = -ph - 2.0;
    hi = 22.8 - ph;
  }
}

bool bisect(State& st, int J, int hold, int& iters);

// Solves the equations with the masters of hold held; when pe is free but
// Newton's method finds no way, pe is found by bisection first.
bool solve_held(State& st, int hold, int& iters) {
  if (solve_from_x(st, iters)) return true;
  if ((hold & 2) != 0 || st.rsc.work->uof[2] == 0) return false;
  return bisect(st, 2, hold, iters) && solve_from_x(st, iters);
}

// The equilibrium of a water moves monotonically with pH and with pe: the
// charge balance falls as the pH rises, the THOR balance rises with pe.
// Where Newton's method finds no way (the THOR balance can be flat in pe
// over many units, between the redox couples of the water and dissolved O2
// or H2; strongly hydrolysed cations bend the charge balance sharply),
// the master J (1 pH, 2 pe) is held and bisected on the sign of its own
// balance, the other equations solved at each value (warm-started from the
// last solution).  Leaves in x the unknowns of the numbering hold, J at the
// value found; false when no bracket is found or a solution fails.
bool bisect(State& st, int J, int hold, int& iters) {
  RescueWork& R = *st.rsc.work;
  const int inner = hold | J;
  const R8 phibest = R.phibest, la_held = st.LA[J];
  const Vec xbest = R.xbest;
  number_unknowns(st, inner);
  // The sign of the balance of J at the value t (pH or pe), 0 when the
  // equations at t could not be solved.
  const auto side = [&](R8 t, bool fresh) {
    st.LA[J] = -t;
    if (fresh) start_fresh(st);
    R.phibest = HUGE_VAL;
    if (!solve_held(st, inner, iters)) {
      start_fresh(st);
      if (!solve_held(st, inner, iters)) return 0;
    }
    evaluate(st, R.x, R.f, false);
    const int sp = J == 1 ? kZP : kVP, sn = J == 1 ? kZN : kVN;
    const R8 target = J == 1 ? R.electt : R.thort;
    const R8 P = R.sum[sp] + std::max(-target, 0.0), N = R.sum[sn] + std::max(target, 0.0);
    return P > N ? 1 : -1;
  };
  // pH from 0 to the highest pH; pe from where dissolved H2 to where dissolved O2
  // would reach 1 molal at the pH held (or the pH the calculation began
  // with), by the mass action at the temperature.  An end where the
  // equations cannot be solved moves inward a unit at a time; where both
  // ends give one sign, the range moves on toward the other sign.
  R8 lo = 0.0, hi = highest_ph(st);
  if (J == 2) {
    const R8 ph = R.uof[1] == 0 ? -st.LA[1] : -std::log10(st.rsc.tot0[1]);
    water_redox_range(st, ph, lo, hi);
  }
  int slo = side(lo, true), shi = side(hi, true);
  for (int k = 0; k < 5 && slo == 0 && hi - lo > 2.0; ++k) slo = side(lo += 1.0, true);
  for (int k = 0; k < 5 && shi == 0 && hi - lo > 2.0; ++k) shi = side(hi -= 1.0, true);
  for (int k = 0; J == 2 && k < 6 && slo != 0 && slo == shi; ++k) {
    // THOR rises with pe: below the solution both ends give -1.
    const R8 width = k < 2 ? 3.0 : 6.0;
    if (slo < 0) {
      lo = hi;
      for (int k2 = 0; k2 < 3 && (shi = side(hi = lo + width / (1 << k2), true)) == 0; ++k2) {
      }
    } else {
      hi = lo;
      for (int k2 = 0; k2 < 3 && (slo = side(lo = hi - width / (1 << k2), true)) == 0; ++k2) {
      }
    }
    if (slo == 0 || shi == 0) break;
  }
  bool ok = slo != 0 && shi != 0 && slo != shi;
  for (int k = 0; ok && k < 60 && hi - lo > 1.0e-11; ++k) {
    // A point where the equations cannot be solved gives way to one a
    // little off the middle.
    R8 mid = 0.5 * (lo + hi);
    int s = side(mid, false);
    if (s == 0) s = side(mid, true);
    for (int k2 = 1; k2 <= 2 && s == 0; ++k2) s = side(mid = lo + (0.5 + 0.15 * k2) * (hi - lo), true);
    if (s == 0) ok = false;
    else if (s == slo) lo = mid;
    else hi = mid;
  }
  // The unknowns at the value found, in the numbering of hold.
  std::array<R8, kMAXEL + 1> la{};
  std::array<R8, kMAXMN + 1> amount{};
  R8 xmu = 0.0, xw = 0.0;
  for (int u = 1; u <= R.n; ++u) {
    if (R.kind[u] == kMASTER) la[R.ref[u]] = R.x[u];
    if (R.kind[u] == kPHASE) amount[R.ref[u]] = R.x[u];
    if (R.kind[u] == kLOGMU) xmu = R.x[u];
    if (R.kind[u] == kLOGAW) xw = R.x[u];
  }
  la[J] = -0.5 * (lo + hi);
  number_unknowns(st, hold);
  for (int u = 1; u <= R.n; ++u) {
    if (R.kind[u] == kMASTER) R.x[u] = la[R.ref[u]];
    if (R.kind[u] == kPHASE) R.x[u] = amount[R.ref[u]];
    if (R.kind[u] == kLOGMU) R.x[u] = xmu;
    if (R.kind[u] == kLOGAW) R.x[u] = xw;
  }
  st.LA[J] = la_held;
  R.phibest = phibest;
  R.xbest = xbest;
  return ok;
}

namespace {

// The starts of the rescue, each solved and its solution put to the
// designed test.  True when a solution passed it (the state holds it);
// test_failed says whether the last solution failed the test.
bool attempt(State& st, bool& test_failed) {
  RescueWork& R = *st.rsc.work;
  number_unknowns(st);
  R.phibest = HUGE_VAL;
  R.awheld = 0.0f;
  int iters = 0;
  // Starts: the designed state; a fresh estimate; pH by bisection (pe by
  // bisection within it where needed); pe by bisection.
  for (int start = 1; start <= 5; ++start) {
    if (start == 1) {
      if (!start_from_designed(st)) continue;
    } else if (start == 2) {
      start_fresh(st);
    } else if (start <= 4) {
      if (!bisect(st, start == 3 ? 1 : 2, 0, iters)) continue;
    } else if (st.NPHS == 0 || !start_from_beginning(st)) {
      continue;
    }
    if (!solve_from_x(st, iters)) continue;
    // A species far above 1 molal is no water that the program can
    // report, nor a pH from the charge balance below 0 or above the
    // highest pH: no other start can do better.
    if (far_above_a_molal(st)) break;
    if (R.uof[1] != 0) {
      const R8 PH = -R.x[R.uof[1]];
      if (PH < 0.0 || PH > highest_ph(st)) break;
    }
    // Then with the activity of water held as GAMMA rounds it.
    const Vec smooth = R.x;
    evaluate(st, R.x, R.f, false);
    R.awheld = water_activity(R.sum[kMS]);
    if (!solve_from_x(st, iters)) {
      R.awheld = 0.0f;
      R.x = smooth;
    }
    const Vec x = R.x;
    take_solution(st, x);
    if (passes_the_test(st, iters)) {
      st.rsc.iters = static_cast<I2>(std::min(iters, 999));
      st.ITER = static_cast<I2>(std::min<int>(R.sITER, 200));
      return true;
    }
    test_failed = true;
    break;
  }
  return false;
}

}  // namespace

void rescue(State& st) {
  if (!st.rsc.work) st.rsc.work = std::make_unique<RescueWork>();
  keep_designed(st);
  const std::string minerals = dependent_minerals(st);
  if (!minerals.empty()) give_up(st, minerals, false);
  bool test_failed = false;
  if (attempt(st, test_failed)) return;
  give_up(st, reason(st, test_failed), true);
}

bool rescue_early(State& st) {
  if (!st.rsc.work) st.rsc.work = std::make_unique<RescueWork>();
  // Everything the designed iteration carries from this iteration to the
  // next, beyond what keep_designed holds: its Newton system and step,
  // the flags and the values CHEK and GAMMA keep between passes.
  keep_designed(st);
  const auto AR = st.AR;
  const auto DELTA = st.DELTA;
  const Redox rdx = st.rdx;
  const I2 IMORE = st.IMORE, ISKIP = st.ISKIP, IGLIM = st.IGLIM;
  const R8 SOLD = st.SOLD, AWOLD = st.AWOLD, MUOLD = st.MUOLD, TOLR = st.TOLR;
  bool test_failed = false;
  if (attempt(st, test_failed)) return true;
  restore_designed(st);
  st.AR = AR;
  st.DELTA = DELTA;
  st.rdx = rdx;
  st.IMORE = IMORE;
  st.ISKIP = ISKIP;
  st.IGLIM = IGLIM;
  st.SOLD = SOLD;
  st.AWOLD = AWOLD;
  st.MUOLD = MUOLD;
  st.TOLR = TOLR;
  return false;
}

}  // namespace gelvarn
