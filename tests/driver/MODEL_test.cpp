// Whole equilibrium calculations on small systems built by hand, with the
// unknowns chosen and numbered as the problem set-up does for an initial
// solution.  Every result is held to the equilibrium check, and the simple
// ones to answers found by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "common/EQCHECK.h"
#include "data/ROUTINES.h"

namespace {

Name nm(const char* s) {
  Name n;
  n.fill(' ');
  std::memcpy(n.data(), s, std::strlen(s));
  return n;
}

struct Comp {
  int k;
  R4 c;
};

void species(State& st, int I, const char* name, R4 z, R4 logk, std::initializer_list<Comp> comps,
             R4 aion = 0.0f, R4 alk = 0.0f) {
  st.SNAME[I] = nm(name);
  st.Z[I] = z;
  st.LKSP[I] = logk;
  st.AION[I] = aion;
  st.ALKSP[I] = alk;
  st.NCOMP[I] = static_cast<I2>(comps.size());
  int J = 0;
  for (const Comp& c : comps) {
    ++J;
    st.LSP(I, J) = static_cast<I2>(c.k);
    st.CSP(I, J) = c.c;
  }
}

// Sodium chloride water with the acid-base species, and carbonate.
// Constants: ion product of water 10**-14.00; carbonic acid 10**-6.35 and
// 10**-10.33 (Plummer and Busenberg 1982, Table 3, at 25 C); NaCl0 and HCl0
// are made-up weak pairs that give the rescaling something to share.
void base_system(State& st) {
  st.MAXEL = kMAXEL;
  st.NFSP = kNFSP;
  st.MAXMN = kMAXMN;
  st.MAXEQ = kMAXEQ;
  st.MAXSP = kMAXSP;
  st.ENAME[4] = nm("NA");
  st.ENAME[5] = nm("CL");
  st.ENAME[6] = nm("C");
  species(st, 1, "H+", 1.0f, 0.0f, {{1, 1.0f}}, 9.0f, -1.0f);
  species(st, 2, "E-", -1.0f, 0.0f, {{2, 1.0f}});
  species(st, 3, "H2O", 0.0f, 0.0f, {{3, 1.0f}});
  species(st, 4, "NA+", 1.0f, 0.0f, {{4, 1.0f}}, 4.0f);
  species(st, 5, "CL-", -1.0f, 0.0f, {{5, 1.0f}}, 3.5f);
  species(st, 6, "CO3-2", -2.0f, 0.0f, {{6, 1.0f}}, 4.5f, 2.0f);
  species(st, 31, "OH-", -1.0f, -14.0f, {{3, 1.0f}, {1, -1.0f}}, 3.5f, 1.0f);
  species(st, 32, "NACL0", 0.0f, -0.5f, {{4, 1.0f}, {5, 1.0f}});
  species(st, 33, "HCL0", 0.0f, -0.7f, {{1, 1.0f}, {5, 1.0f}});
  species(st, 34, "HCO3-", -1.0f, 10.33f, {{6, 1.0f}, {1, 1.0f}}, 4.5f, 1.0f);
  species(st, 35, "H2CO3", 0.0f, 16.68f, {{6, 1.0f}, {1, 2.0f}});
  species(st, 36, "NACO3-", -1.0f, 1.27f, {{4, 1.0f}, {6, 1.0f}}, 5.4f, 2.0f);
  st.TC = 25.0f;
  st.TK = 298.16f;
}

// The unknowns of an initial solution, as the problem set-up numbers them.
void initial_unknowns(State& st, I2 neut, I2 ialk, R8 alkt) {
  st.NEUT = neut;
  st.IALK = ialk;
  st.ALKT = alkt;
  st.ELECTT = 0.0;
  st.THORT = 0.0;
  st.NPHS = 0;
  st.IEQ[1] = neut == 1 ? 1 : 0;
  st.IEQ[2] = 0;
  st.IEQ[3] = 0;
  if (neut >= 4 && st.TOT[neut] <= 0.0) st.TOT[neut] = 0.001;
  int N = 0;
  st.NEMAX = 0;
  for (int I = 4; I <= kMAXEL; ++I) st.IEQ[I] = st.TOT[I] > 0.0 ? 1 : 0;
  for (int I = 1; I <= kMAXEL; ++I) {
    if (st.IEQ[I] == 0) continue;
    st.IEQ[I] = static_cast<I2>(++N);
    st.NEMAX = static_cast<I2>(I);
    st.IEL[N] = static_cast<I2>(I);
  }
  st.KEL2 = static_cast<I2>(N);
  if (st.NEMAX < 4) st.NEMAX = 4;
  st.IN[1] = st.IN[2] = st.IN[3] = 1;
  for (int I = 4; I <= kMAXEL; ++I) st.IN[I] = st.IEQ[I] > 0 ? 1 : 0;
  st.NSPEC = st.NEMAX;
  for (int I = kNFSP; I <= kMAXSP; ++I) {
    st.IN[I] = 0;
    if (st.NCOMP[I] == 0) continue;
    bool all = true;
    for (int J = 1; J <= st.NCOMP[I]; ++J) all = all && st.IN[st.LSP(I, J)] > 0;
    if (all) {
      st.IN[I] = 1;
      st.NSPEC = static_cast<I2>(I);
    }
  }
  for (int I = 1; I <= kMAXEQ; ++I)
    for (int J = 1; J <= kMAXEQ; ++J) st.AR(I, J) = 0.0;
  st.KPE1 = 0;
  st.KEL1 = st.IEQ[1] > 0 ? 2 : 1;
  st.KMN1 = st.KMN2 = 0;
  st.NUNK = st.KEL2;
  st.NUNK1 = static_cast<I2>(st.NUNK + 1);
}

struct Water {
  R8 ph, na, cl, c;
};

std::unique_ptr<State> computed(const Water& w, I2 neut, I2 ialk = 0, R8 alkt = 0.0, bool pairs = true) {
  auto st = std::make_unique<State>();
  base_system(*st);
  if (!pairs) st->NCOMP[32] = st->NCOMP[33] = 0;
  st->PH = w.ph;
  st->PE = 4.0;
  st->TOT[1] = std::pow(10.0, -w.ph);
  st->TOT[2] = 1.0e-4;
  st->TOT[4] = w.na;
  st->TOT[5] = w.cl;
  st->TOT[6] = w.c;
  initial_unknowns(*st, neut, ialk, alkt);
  KTEMP(*st, 1);
  MODEL(*st);
  return st;
}

// Initial solutions of every kind: pH fixed, pH by charge balance, total
// carbon from alkalinity, neutrality by an element; dilute to brine.
struct Case {
  const char* what;
  Water w;
  I2 neut, ialk;
  R8 alkt;
  bool pairs;
};
const Case kCases[] = {
    {"salt water, pH fixed", {7.0, 0.1, 0.1, 0.0}, 0, 0, 0.0, true},
    {"acid salt water, pH by charge", {7.0, 0.010, 0.012, 0.0}, 1, 0, 0.0, true},
    {"carbonate water, pH fixed", {8.3, 0.002, 0.0, 0.002}, 0, 0, 0.0, true},
    {"carbonate from alkalinity", {8.3, 0.002, 0.0, 0.002}, 0, 6, 0.002, true},
    {"neutrality by sodium", {7.0, 0.0, 0.010, 0.0}, 4, 0, 0.0, true},
    {"neutrality by chloride", {7.0, 0.010, 0.0, 0.001}, 5, 0, 0.0, true},
    {"alkalinity and neutrality by sodium", {8.0, 0.0, 0.001, 0.003}, 4, 6, 0.003, true},
    {"brine 1 molal, no pairs", {7.0, 1.0, 1.0, 0.0}, 0, 0, 0.0, false},
    {"brine 5 molal, no pairs", {7.0, 5.0, 5.0, 0.0}, 0, 0, 0.0, false},
    {"brine 6 molal with pairs", {7.0, 6.0, 6.0, 0.0}, 1, 0, 0.0, true},
};

TEST(MODEL, EveryKindOfInitialSolutionIsAnEquilibrium) {
  for (const Case& c : kCases) {
    auto st = computed(c.w, c.neut, c.ialk, c.alkt, c.pairs);
    const auto failures = eq_check(*st);
    EXPECT_TRUE(failures.empty()) << c.what << "\n" << join(failures);
    EXPECT_GE(st->ITER, 5) << c.what;
  }
}

TEST(MODEL, PhFromChargeBalanceOfAnExcessOfChloride) {
  // 2 mmol/kg more chloride than sodium is balanced by H+, nearly all of it
  // free (HCl0 is a weak pair): m(H+) is 0.002 less the chloride held in
  // HCl0, plus a negligible OH-.
  auto st = computed({7.0, 0.010, 0.012, 0.0}, 1);
  const R8 mh = st->M[1];
  EXPECT_NEAR(mh, 0.002 - st->M[33], 0.002 * 1e-4);
  EXPECT_NEAR(st->PH, -(std::log10(mh) + st->LG[1]), 1e-12);
}

TEST(MODEL, TotalCarbonFromAlkalinity) {
  // Alkalinity 2 meq/kg at pH 8.3 with 2 mmol/kg sodium: bicarbonate
  // carries nearly all of it, so total carbon is a little under 2 mmol/kg.
  auto st = computed({8.3, 0.002, 0.0, 0.002}, 0, 6, 0.002);
  EXPECT_NEAR(st->TOT[6], 0.002, 0.0001);
  EXPECT_LT(st->TOT[6], 0.002);
}

TEST(MODEL, ConcentratedBrineReachesItsOwnIonicStrength) {
  // The ionic strength may rise by only 0.5 per iteration; the calculation
  // does not stop before it has caught up with the molalities.
  auto st = computed({7.0, 5.0, 5.0, 0.0}, 0, 0, 0.0, false);
  EXPECT_NEAR(st->MU, 5.0, 1e-5);
  EXPECT_NEAR(st->TOT[3], 1.0 - 0.017 * 10.0, 1e-6);
  EXPECT_GE(st->ITER, 10);
}

}  // namespace
