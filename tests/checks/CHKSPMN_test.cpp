// CHKSPMN: balance checks of species and mineral reactions, on states set
// up by hand; the report goes to a memory stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/CAPTURE.h"
#include "common/FIXTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

namespace {

void species(State& st, int I, const char* name, R4 Z, std::initializer_list<Comp> comps) {
  st.SNAME[I] = nm(name);
  st.Z[I] = Z;
  reaction(st, I, comps);
}

void mineral(State& st, int P, const char* name, R4 TH, std::initializer_list<Comp> comps) {
  st.MNAME[P] = nm(name);
  st.THMN[P] = TH;
  mineral_reaction(st, P, comps);
}

// The message lines as written: each format begins with '/', an empty line.
const std::string kRange = "SPECIES HAS A MASTER SPECIES NUMBER OUT OF RANGE!";
std::string range_line(const char* num4, const char* name8) {
  return "\n " + std::string(num4) + "  " + name8 + "     " + kRange + "\n";
}
std::string sp_charge(const char* num4, const char* name8) {
  return "\n ***** ERROR IN SPECIES NUMBER" + std::string(num4) + "  " + name8 +
         " REACTION DOES NOT CHARGE BALANCE!\n";
}
std::string mn_charge(const char* num4, const char* name8) {
  return "\n ***** ERROR IN MINERAL NUMBER" + std::string(num4) + "  " + name8 +
         " REACTION DOES NOT CHARGE BALANCE!\n";
}
std::string mn_valence(const char* num4, const char* name8) {
  return "\n ***** ERROR IN MINERAL NUMBER" + std::string(num4) + "  " + name8 +
         " REACTION DOES NOT BALANCE THE\n"
         "                                            SPECIFIED VALENCE!\n";
}

// Master species charges used below: H+ +1, the electron -1, water 0,
// element 4 (a divalent cation) +2, element 5 (a divalent anion) -2.
void masters(State& st) {
  st.Z[1] = 1.0f;
  st.Z[2] = -1.0f;
  st.Z[4] = 2.0f;
  st.Z[5] = -2.0f;
  st.V[4] = 2.0f;
  st.V[5] = 6.0f;
}

TEST(CHKSPMN, SpeciesWithComponentsOutsideTheMastersGetsOneLinePerComponent) {
  auto st = limits();
  masters(*st);
  species(*st, 40, "BAD", 0.0f, {{0, 1.0f}, {4, 1.0f}, {31, 1.0f}});
  Capture rep(*st);
  CHKSPMN(*st, 1);
  // Two out-of-range lines; the charge of such a species is not summed.
  EXPECT_EQ(rep.report(), range_line("  40", "BAD     ") + range_line("  40", "BAD     "));
  EXPECT_EQ(st->IERR, 1);
}

TEST(CHKSPMN, SpeciesChargeBalanceTable) {
  struct Case {
    R4 ch;       // coefficient of H+
    bool fault;  // the charge line is written
  };
  // HSO4-like: charge -1 = 1 x (+1) + 1 x (-2).
  const Case kCases[] = {
      {1.0f, false},
      {1.001f, true},      // imbalance 1.0e-3
      {1.000004f, false},  // imbalance about 4e-6: passes
      {1.00002f, true},    // about 2e-5: fails
  };
  for (const Case& c : kCases) {
    auto st = limits();
    masters(*st);
    species(*st, 31, "HX-", -1.0f, {{1, c.ch}, {5, 1.0f}});
    Capture rep(*st);
    CHKSPMN(*st, 1);
    EXPECT_EQ(rep.report(), c.fault ? sp_charge("  31", "HX-     ") : "") << c.ch;
    EXPECT_EQ(st->IERR, c.fault ? 1 : 0) << c.ch;
  }
}

TEST(CHKSPMN, MasterSpeciesChargesAreNotCompared) {
  auto st = limits();
  masters(*st);
  species(*st, 4, "CA", 2.0f, {{1, 1.0f}});  // a nonsense reaction, not checked for charge
  Capture rep(*st);
  CHKSPMN(*st, 1);
  EXPECT_EQ(rep.report(), "");
  EXPECT_EQ(st->IERR, 0);
}

TEST(CHKSPMN, ErrorCodeIsOnlyEverSet) {
  auto st = limits();
  masters(*st);
  species(*st, 31, "GOOD", 0.0f, {{4, 1.0f}, {5, 1.0f}});
  st->IERR = 3;
  CHKSPMN(*st, 1);
  EXPECT_EQ(st->IERR, 3);
}

TEST(CHKSPMN, SpeciesKeptOutOfTheModelIsStillReported) {
  // A data-file species with a component outside 1..30 has NCOMP 0 once the
  // data file is read; its reaction is still checked by later blocks.
  auto st = limits();
  masters(*st);
  species(*st, 60, "KEPT", 0.0f, {{4, 1.0f}, {77, 1.0f}});
  st->NCOMPX[60] = st->NCOMP[60];
  st->NCOMP[60] = 0;
  Capture rep(*st);
  CHKSPMN(*st, 1);
  EXPECT_EQ(rep.report(), range_line("  60", "KEPT    "));
  EXPECT_EQ(st->IERR, 1);
}

TEST(CHKSPMN, MineralBalanceTable) {
  struct Case {
    const char* what;
    R4 c5;         // coefficient of the anion (charge -2) against one cation (+2)
    R4 th;         // the mineral's valence THMN
    I2 ierr;       // code after the check
    bool charge, valence;
  };
  // A mineral of one cation 4 (+2, valence 2) and one anion 5 (-2, valence 6).
  const Case kCases[] = {
      {"balanced", 1.0f, 8.0f, 0, false, false},
      {"charge 5e-6 passes", 1.0f - 2.5e-6f, 8.0f - 1.5e-5f, 0, false, false},
      {"charge 2e-5 fails", 1.00001f, 8.00006f, 2, true, false},
      {"valence only", 1.0f, 7.0f, 3, false, true},
      {"both, charge first", 1.5f, 0.0f, 3, true, true},
  };
  for (const Case& c : kCases) {
    auto st = limits();
    masters(*st);
    mineral(*st, 1, "MINX", c.th, {{4, 1.0f}, {5, c.c5}});
    Capture rep(*st);
    CHKSPMN(*st, 2);
    std::string want;
    if (c.charge) want += mn_charge("   1", "MINX    ");
    if (c.valence) want += mn_valence("   1", "MINX    ");
    EXPECT_EQ(rep.report(), want) << c.what;
    EXPECT_EQ(st->IERR, c.ierr) << c.what;
  }
}

TEST(CHKSPMN, ElectronCountsWithValenceMinusOneInMinerals) {
  // Components (4, 1.0) of valence 2 and the electron (2, 2.0): while the
  // minerals are checked the electron has valence -1, so the reaction's
  // valence is 2 - 2 = 0 and THMN = 0 balances.
  for (R4 th : {0.0f, 4.0f}) {
    auto st = limits();
    masters(*st);
    st->Z[4] = 2.0f;
    st->V[2] = 0.0f;
    // Charge: 2 + 2 x (-1) = 0.
    mineral(*st, 1, "REDOX", th, {{4, 1.0f}, {2, 2.0f}});
    Capture rep(*st);
    CHKSPMN(*st, 2);
    EXPECT_EQ(rep.report(), th == 0.0f ? "" : mn_valence("   1", "REDOX   ")) << th;
    EXPECT_EQ(st->V[2], 0.0f);  // 0.0 on return whatever it was
  }
}

TEST(CHKSPMN, NoMineralsLeavesTheElectronAlone) {
  auto st = limits();
  st->V[2] = 7.0f;
  Capture rep(*st);
  CHKSPMN(*st, 2);
  EXPECT_EQ(rep.report(), "");
  EXPECT_EQ(st->V[2], 7.0f);
}

TEST(CHKSPMN, SeveralMineralsAreNumberedInBlockOrder) {
  auto st = limits();
  masters(*st);
  mineral(*st, 1, "GOOD", 8.0f, {{4, 1.0f}, {5, 1.0f}});
  mineral(*st, 2, "BADCH", 4.0f, {{4, 2.0f}});
  Capture rep(*st);
  CHKSPMN(*st, 2);
  EXPECT_EQ(rep.report(), mn_charge("   2", "BADCH   "));
  EXPECT_EQ(st->IERR, 2);
}

TEST(CHKSPMN, UnknownSelectorDoesNothing) {
  auto st = limits();
  masters(*st);
  species(*st, 40, "BAD", 0.0f, {{0, 1.0f}});
  mineral(*st, 1, "BADCH", 0.0f, {{4, 1.0f}});
  Capture rep(*st);
  CHKSPMN(*st, 3);
  EXPECT_EQ(rep.report(), "");
  EXPECT_EQ(st->IERR, 0);
}

}  // namespace
