// MINCON: mineral reactions rewritten in master species, on states set up
// by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/CAPTURE.h"
#include "common/FIXTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

// Comparison and printing of reaction entries, found by the test framework
// beside the type.
inline bool operator==(const Comp& a, const Comp& b) { return a.k == b.k && a.c == b.c; }
inline void PrintTo(const Comp& c, std::ostream* os) { *os << "(" << c.k << ", " << c.c << ")"; }

namespace {

void species(State& st, int I, std::initializer_list<Comp> comps) {
  reaction(st, I, comps);
}

// Sets NMIN to P, so the minerals of a test must be set up in rising order from 1: the last call
// decides how many there are. The name fills its eight characters with trailing blanks, since
// memcpy adds no padding.
void mineral(State& st, int P, std::initializer_list<Comp> comps) {
  std::memcpy(st.MNAME[P].data(), "MINX    ", 8);
  mineral_reaction(st, P, comps);
  st.NMIN = static_cast<I2>(P);
}

// Reads back the master species form of mineral P, entries 1 to NELMN[P], in stored order. The
// tests compare whole vectors, so order and exact coefficients both count; the inputs are halves
// and whole numbers, which floats hold exactly.
std::vector<Comp> rewritten(const State& st, int P) {
  std::vector<Comp> v;
  for (int K = 1; K <= st.NELMN[P]; ++K) v.push_back(Comp{st.LELMN(P, K), st.CELMN(P, K)});
  return v;
}
// The species that were replaced, each with its coefficient in the mineral reaction negated.
std::vector<Comp> replaced(const State& st, int P) {
  std::vector<Comp> v;
  for (int K = 1; K <= st.NXMN[P]; ++K) v.push_back(Comp{st.LXMN(P, K), st.CXMN(P, K)});
  return v;
}


TEST(MINCON, MasterSpeciesOnlyAreMergedInOrderOfFirstAppearance) {
  auto st = limits();
  // Species 4 appears twice, 1.0 + 0.5 = 1.5, and keeps its first place.
  mineral(*st, 1, {{4, 1.0f}, {6, 2.0f}, {4, 0.5f}, {1, -2.0f}});
  MINCON(*st);
  EXPECT_EQ(rewritten(*st, 1), (std::vector<Comp>{{4, 1.5f}, {6, 2.0f}, {1, -2.0f}}));
  EXPECT_TRUE(replaced(*st, 1).empty());
}

TEST(MINCON, ReplacedSpeciesAddsItsReactionTimesItsCoefficient) {
  // Species 40 = master 5 - H+; the mineral takes 4 + 2 x species 40.
  auto st = limits();
  species(*st, 40, {{5, 1.0f}, {1, -1.0f}});
  mineral(*st, 1, {{4, 1.0f}, {40, 2.0f}});
  MINCON(*st);
  EXPECT_EQ(rewritten(*st, 1), (std::vector<Comp>{{4, 1.0f}, {5, 2.0f}, {1, -2.0f}}));
  EXPECT_EQ(replaced(*st, 1), (std::vector<Comp>{{40, -2.0f}}));
}

TEST(MINCON, SharedMasterSpeciesAddIntoOneEntryAndCancellationStays) {
  auto st = limits();
  species(*st, 40, {{5, 1.0f}, {1, 1.0f}});
  species(*st, 41, {{5, 2.0f}, {1, -1.0f}});
  // Species 5 collects 1 x 1 + 1 x 2 = 3 from the two reactions.
  mineral(*st, 1, {{40, 1.0f}, {41, 1.0f}});
  MINCON(*st);
  // H+ enters with +1 and -1: the entry stays, with 0.
  EXPECT_EQ(rewritten(*st, 1), (std::vector<Comp>{{5, 3.0f}, {1, 0.0f}}));
  EXPECT_EQ(replaced(*st, 1), (std::vector<Comp>{{40, -1.0f}, {41, -1.0f}}));
}

TEST(MINCON, SpeciesWithoutReactionIsRecordedAndAddsNothing) {
  auto st = limits();
  // Species 99 is given no reaction, so there is nothing to put in its place.
  mineral(*st, 1, {{4, 1.0f}, {99, 3.0f}});
  MINCON(*st);
  EXPECT_EQ(rewritten(*st, 1), (std::vector<Comp>{{4, 1.0f}}));
  EXPECT_EQ(replaced(*st, 1), (std::vector<Comp>{{99, -3.0f}}));
}

TEST(MINCON, EachMineralOfTheBlockIsRewritten) {
  auto st = limits();
  species(*st, 31, {{7, 1.0f}, {3, 1.0f}});
  mineral(*st, 1, {{4, 1.0f}});
  // Half of species 31 gives 0.5 of 7 and 0.5 of 3; the mineral's own 7 then adds to the first
  // entry, making 1.5.
  mineral(*st, 2, {{31, 0.5f}, {7, 1.0f}});
  MINCON(*st);
  EXPECT_EQ(rewritten(*st, 1), (std::vector<Comp>{{4, 1.0f}}));
  EXPECT_EQ(rewritten(*st, 2), (std::vector<Comp>{{7, 1.5f}, {3, 0.5f}}));
  EXPECT_EQ(replaced(*st, 2), (std::vector<Comp>{{31, -0.5f}}));
}

// Reactions that do not fit the mineral arrays end the run with a message.
TEST(MINCON, LimitsEndTheRun) {
  struct Case {
    const char* what;
    int nspecies;     // species 31.. with two new master species each
    int nmasters;     // master species components 4..
    const char* says;
  };
  // Each species brings two new masters: 4 x 2 + 3 = 11 and 5 x 2 + 1 = 11 pass the limit of 10.
  // With six species the first five fill both limits exactly, and the message must name the
  // replaced species, not the masters.
  const Case kCases[] = {
      {"4 species and 3 masters make 11", 4, 3, "NEEDS MORE THAN 10 MASTER SPECIES"},
      {"6 replaced species", 6, 0, "NEEDS MORE THAN 5 REPLACED (NON-MASTER) SPECIES"},
      {"5 species making 11 masters", 5, 1, "NEEDS MORE THAN 10 MASTER SPECIES"},
  };
  for (const Case& c : kCases) {
    auto st = limits();
    std::memcpy(st->MNAME[1].data(), "BIGONE  ", 8);
    int J = 0;
    for (int S = 0; S < c.nspecies; ++S) {
      species(*st, 31 + S, {{static_cast<int>(4 + 2 * S), 1.0f}, {static_cast<int>(5 + 2 * S), 1.0f}});
      ++J;
      // The entries are written straight into the arrays because their number varies by case,
      // while mineral() takes a fixed list.
      st->LSPMN(1, J) = static_cast<I2>(31 + S);
      st->CSPMN(1, J) = 1.0f;
    }
    for (int M = 0; M < c.nmasters; ++M) {
      ++J;
      // Counts down from 30, clear of the masters 4 to 15 used above, so that no entry merges and
      // lowers the total.
      st->LSPMN(1, J) = static_cast<I2>(30 - M);
      st->CSPMN(1, J) = 1.0f;
    }
    st->NSPMN[1] = static_cast<I2>(J);
    st->NMIN = 1;
    Capture cap(*st);
    const int status = cap.stops([&] { MINCON(*st); });
    const std::string out = cap.console();
    EXPECT_NE(status, 0) << c.what;
    // The name is expected without its trailing blanks.
    EXPECT_NE(out.find("MINERAL 1 (BIGONE)"), std::string::npos) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("Stop - Program terminated."), std::string::npos) << out;
  }
}

TEST(MINCON, TenMasterSpeciesAndFiveReplacedFit) {
  auto st = limits();
  for (int S = 0; S < 5; ++S)
    species(*st, 31 + S, {{4 + 2 * S, 1.0f}, {5 + 2 * S, 1.0f}});
  // The five reactions yield masters 4 to 13, exactly ten; the direct 4 merges into an existing
  // entry and needs no eleventh place.
  mineral(*st, 1, {{31, 1.0f}, {32, 1.0f}, {33, 1.0f}, {34, 1.0f}, {35, 1.0f}, {4, 1.0f}});
  MINCON(*st);
  EXPECT_EQ(st->NELMN[1], 10);
  EXPECT_EQ(st->NXMN[1], 5);
}

}  // namespace
