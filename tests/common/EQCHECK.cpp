// eq_check: an equilibrium check of a computed solution that shares no code
// with the calculation: every sum is formed again from the molalities and
// the data, every activity coefficient from the ionic strength.
#include "common/EQCHECK.h"
#include "format/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using gelvarn::fail;
using gelvarn::name_text;

namespace {

std::string num(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}

struct Checker {
  const State& st;
  std::vector<std::string> fail;

  void expect(bool ok, const std::string& what) {
    if (!ok) fail.push_back(what);
  }
  void near(double got, double want, double tol, const std::string& what) {
    expect(std::fabs(got - want) <= tol,
           what + ": " + num(got) + " against " + num(want) + " (tolerance " + num(tol) + ")");
  }

  // log10 activity of species K as the report gives it.
  double log_act(int K) const { return K <= 3 ? st.LA[K] : st.LM[K] + st.LG[K]; }

  void finite() {
    for (double x : {st.MU, st.ELECT, st.THOR, st.ALK, st.PH, st.PE, st.TOT[3]})
      expect(std::isfinite(x), "a value of the description of solution is not finite");
    for (int I = 1; I <= st.NSPEC; ++I) {
      if (st.IN[I] == 0) continue;
      expect(std::isfinite(st.LM[I]) && std::isfinite(st.M[I]) && std::isfinite(st.LG[I]) &&
                 (I > kMAXEL || std::isfinite(st.LA[I])),
             "species " + std::to_string(I) + " " + name_text(st.SNAME[I]) + " has a value that is not finite");
    }
    for (int K = 1; K <= st.NEMAX; ++K)
      expect(std::isfinite(st.TOT[K]), "total " + std::to_string(K) + " is not finite");
  }

  void mass_action() {
    near(st.PH, -st.LA[1], 1e-12, "pH against log activity of H+");
    for (int I = 1; I <= st.NSPEC; ++I) {
      if (st.IN[I] == 0 || st.NCOMP[I] == 0) continue;
      double rhs = st.LKT[I];
      bool element = false;
      // A species of a redox state held apart forms from the state's master
      // in place of its owner's master species and the electrons.
      const int S = st.rdx.sof[I];
      for (int J = 1; J <= st.NCOMP[I]; ++J) {
        const int L = st.LSP(I, J);
        element = element || L > 3;
        if (S > 0 && (L == st.rdx.sk[S] || L == 2)) continue;
        rhs += static_cast<double>(st.CSP(I, J)) * st.LA[L];
      }
      if (S > 0) rhs += static_cast<double>(st.rdx.ocoef[I]) * st.rdx.sla[S];
      const std::string who = "species " + std::to_string(I) + " " + name_text(st.SNAME[I]);
      const double la = I == 2 || I == 3 ? st.LA[I] : st.LM[I] + st.LG[I];
      near(la, rhs, 1e-9 * std::max(1.0, std::fabs(rhs)), who + ": mass action, log activity");
      // The molality follows its logarithm, except where the distribution
      // leaves a rare species of an element out of the sums.
      if (I == 2 || I == 3) continue;
      expect(st.LM[I] <= 5.0, who + ": log molality " + num(st.LM[I]) + " is above the cap of 5");
      const bool cut = st.LM[I] < -35.0 || (element && st.LM[I] < -25.0);
      const double want = cut ? 0.0 : std::pow(10.0, st.LM[I]);
      near(st.M[I], want, 1e-12 * want, who + ": molality against 10**LM");
    }
  }

  void mass_balance() {
    for (int K = 4; K <= st.NEMAX; ++K) {
      if (st.IEQ[K] <= 0) continue;
      double T = 0.0;
      for (int I = 1; I <= st.NSPEC; ++I) {
        if (st.IN[I] == 0) continue;
        // held apart: the species of a state other than the master state
        if (st.rdx.sof[I] > 0 && st.rdx.sk[st.rdx.sof[I]] == K) continue;
        for (int J = 1; J <= st.NCOMP[I]; ++J)
          if (st.LSP(I, J) == K) T += static_cast<double>(st.CSP(I, J)) * st.M[I];
      }
      // The totals of the neutrality and alkalinity elements follow their
      // own equations: they are the computed totals of the last Newton step,
      // one correction behind the final distribution (a few 1e-6 relative).
      const bool own = (K == st.NEUT && K >= 2) || K == st.IALK;
      near(T, st.TOT[K], (own ? 1e-5 : 1e-7 * (1.0 + 1e-9)) * std::fabs(st.TOT[K]),
           "mass balance of " + name_text(st.ENAME[K]));
    }
  }

  // Each redox state held apart against its total.
  void states() {
    for (int S = 1; S <= st.rdx.ns; ++S) {
      double T = 0.0;
      for (int I = 1; I <= st.NSPEC; ++I)
        if (st.IN[I] != 0 && st.rdx.sof[I] == S) T += static_cast<double>(st.rdx.ocoef[I]) * st.M[I];
      near(T, st.rdx.stot[S], 1e-7 * (1.0 + 1e-9) * st.rdx.stot[S],
           "mass balance of state " + std::to_string(S) + " of element " + std::to_string(st.rdx.sk[S]));
    }
  }

  void balances() {
    double E = 0.0, A = 0.0, TH = 0.0;
    for (int I = 1; I <= st.NSPEC; ++I) {
      if (st.IN[I] == 0) continue;
      if (I != 2) E += static_cast<double>(st.Z[I]) * st.M[I];  // the electron has no charge here
      A += static_cast<double>(st.ALKSP[I]) * st.M[I];
      TH += static_cast<double>(st.V[I]) * st.M[I];
    }
    near(E, st.ELECT, 1e-12 * (std::fabs(E) + 1e-30) + 1e-20, "electrical balance as reported");
    if (st.NEUT > 0)
      near(E, st.ELECTT, std::pow(10.0, std::fabs(st.PH - 7.0)) * 1.0e-11 * (1.0 + 1e-9),
           "charge balance");
    if (st.IALK > 0) near(A, st.ALKT, 1e-7 * (1.0 + 1e-9) * st.ALKT, "alkalinity");
    if (st.IEQ[2] > 0) {
      double VT = std::fabs(st.THORT);
      for (int K = 4; K <= st.NEMAX; ++K)
        if (st.IEQ[K] > 0) VT += std::fabs(static_cast<double>(st.V[K])) * st.TOT[K];
      near(TH, st.THORT, 1e-7 * (1.0 + 1e-9) * std::max(VT, 1e-10), "THOR balance");
    }
  }

  void activity_model() {
    double MU = 0.0, AW = 0.0, S = 0.0;
    species_mu_aw(st, MU, AW, &S);
    // The convergence test holds the ionic strength to 1e-5 of that of the
    // molalities, and, where the pH or an element follows the charge
    // balance, ten charge tolerances more: the last correction, made under
    // that tolerance (wide far from pH 7), moves H+ after the ionic strength
    // was formed.  The activity of water, a 4-byte real, within what the
    // same change of the molality sum makes, and one unit of its last place.
    const double TE =
        st.NEUT > 0 ? std::pow(10.0, std::fabs(st.PH - 7.0)) * 1.0e-11 : 0.0;
    near(st.MU, MU, (1e-5 * MU + 10.0 * TE) * (1.0 + 1e-9), "ionic strength from the molalities");
    near(st.TOT[3], AW,
         static_cast<double>(0.017f) * (1e-5 * S + 20.0 * TE) * (1.0 + 1e-9) + 1.2e-7 * AW,
         "activity of water from the molality sum");
    near(st.LA[3], std::log10(st.TOT[3]), 1e-6, "log activity of water");

    const double sq = std::sqrt(st.MU), A = st.DHA, B = st.DHB;
    // The model's constants 0.3, 0.1 and 0.017 are 4-byte reals.
    const double davies = -A * (sq / (1.0 + sq) - static_cast<double>(0.3f) * st.MU);
    for (int I = 1; I <= st.NSPEC; ++I) {
      if (st.IN[I] == 0 || I == 2 || I == 3) continue;
      const double Z = I == 1 ? 1.0 : st.Z[I];
      double lg;
      if (I != 1 && Z == 0.0)
        lg = static_cast<double>(0.1f) * st.MU;
      else if (I != 1 && st.IGAM[I] == 1)
        lg = -Z * Z * A * sq / (1.0 + st.GAMA[I] * B * sq) + st.GAMB[I] * st.MU;
      else if (st.IOPT[6] == 1 || (I != 1 && !(st.AION[I] > 0.0f)))
        lg = Z * Z * davies;
      else
        lg = -Z * Z * A * sq / (1.0 + st.AION[I] * B * sq);
      near(st.LG[I], lg, 1e-12 * std::fabs(lg) + 1e-14,
           "activity coefficient of species " + std::to_string(I) + " " + name_text(st.SNAME[I]));
    }
  }

  void minerals() {
    const double tol = 1.0e-5 / std::log(10.0) * 1.001 + 1e-9;
    for (int P = 1; P <= st.NPHS; ++P) {
      double iap = 0.0;
      for (int J = 1; J <= st.NSPMN[P]; ++J)
        iap += static_cast<double>(st.CSPMN(P, J)) * log_act(st.LSPMN(P, J));
      near(iap - st.LKTMN[P], st.SIMN[P], tol, "saturation of mineral " + name_text(st.MNAME[P]));
    }
  }
};

}  // namespace

void species_mu_aw(const State& st, double& mu, double& aw, double* sum) {
  double S = st.M[1], Q = st.M[1];
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    const double Z = st.Z[I];
    S += st.M[I];
    Q += st.M[I] * Z * Z;
  }
  mu = std::min(0.5 * Q, 10.0);
  aw = S > 40.0 ? 0.32 : static_cast<double>(static_cast<float>(1.0 - static_cast<double>(0.017f) * S));
  if (sum != nullptr) *sum = S;
}

std::vector<std::string> eq_check(const State& st) {
  Checker c{st, {}};
  c.finite();
  c.mass_action();
  c.mass_balance();
  c.states();
  c.balances();
  c.activity_model();
  c.minerals();
  return c.fail;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}
