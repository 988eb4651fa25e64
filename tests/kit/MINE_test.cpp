// Mine waters of the kit (families 'm', 'n' and 'p', GELVARN-MINE.THM): mineral
// steps in which a mineral takes up nearly all of an element, or two
// minerals are each limited by another element, converge to true
// equilibria; a few hundred waters of each family converge or end with the
// reason on the console.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/EQCHECK.h"
#include "common/KIT.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

namespace {

const std::string& mine_thm() {
  static const std::string t = slurp(std::string(GELVARN_SOURCE_DIR) + "/GELVARN-MINE.THM");
  return t;
}
const KitData& mine_kit() {
  static const KitData d = kit_data(mine_thm());
  return d;
}

struct Seen {
  int calculations = 0;
  std::vector<std::string> failures;  // of the equilibrium check
  R8 least_left = 1.0;                // the smallest fraction of an element total the step left
  int early = 0;                      // calculations the rescue converged after an early hand-over
};

void check_calculation(State& st, void* ctx) {
  auto* seen = static_cast<Seen*>(ctx);
  ++seen->calculations;
  for (const std::string& f : eq_check(st)) seen->failures.push_back(f);
  if (st.rsc.early != 0 && st.rsc.iters > 0) ++seen->early;
  if (st.NPHS == 0) return;
  for (int K = 4; K <= st.NEMAX; ++K)
    if (st.IEQ[K] > 0 && st.rsc.tot0[K] > 0.0)
      seen->least_left = std::min(seen->least_left, st.TOT[K] / st.rsc.tot0[K]);
}

struct Outcome {
  RunResult run;
  Seen seen;
};

Outcome run_mine(char family, unsigned index) {
  Outcome o;
  auto st = std::make_unique<State>();
  st->after_model = check_calculation;
  st->after_model_ctx = &o.seen;
  o.run = run_deck(*st, mine_thm(), kit_deck(mine_kit(), family, index), "");
  return o;
}

std::string name(char family, unsigned index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%u", family, index);
  return buf;
}

std::string join_lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

TEST(MineKit, TheMineWatersAreAcidAndHoldTheMineralsOfTheStep) {
  const std::string deck = kit_deck(mine_kit(), 'm', 7);
  EXPECT_EQ(deck, kit_deck(mine_kit(), 'm', 7));
  EXPECT_NE(deck, kit_deck(mine_kit(), 'n', 7));
  for (unsigned i = 0; i < 50; ++i) {
    const std::string m = kit_deck(mine_kit(), 'm', i);
    const double ph = std::strtod(m.substr(m.find("PH ") + 3, 7).c_str(), nullptr);
    EXPECT_GE(ph, 2.0) << i;
    EXPECT_LE(ph, 5.0) << i;
    EXPECT_NE(m.find("\nMINERALS\n"), std::string::npos) << i;
    EXPECT_NE(m.find("\n0050000000 0 0\n"), std::string::npos) << i;
    EXPECT_NE(kit_deck(mine_kit(), 'n', i).find("\n0100000000 0 0\n"), std::string::npos) << i;
  }
}

TEST(MineKit, AMineralThatTakesUpNearlyAllOfAnElementConverges) {
  // Jarosite takes up all but 1e-8 to 1e-19 of the potassium: the total
  // left is a small difference of large numbers, known only to its
  // rounding.  The mass balance once stopped at "ITS SPECIES HOLD
  // 10**-11.75 MOL/KG AGAINST A TOTAL OF 10**-11.75" (m324), 10**-15.75
  // (m28), 10**-18.38 (m34, with amorphous Al(OH)3 and gypsum).  Gypsum and
  // jarosite held together, each limited by another element, once missed
  // the sulfur balance by 10 to 26 per cent (m174, m1066, m1308).  Of the
  // first 400 waters, every one whose step leaves an element below 1e-8 of
  // its total converges to a true equilibrium; so do the two named above.
  const unsigned kNamed[] = {1066, 1308};
  std::vector<unsigned> waters(std::begin(kNamed), std::end(kNamed));
  for (unsigned i = 0; i < 400; ++i) waters.push_back(i);
  int exhausted = 0;
  std::vector<std::string> other;
  for (unsigned i : waters) {
    const Outcome o = run_mine('m', i);
    const std::string n = name('m', i);
    if (o.run.status != 0) {
      if (o.run.console.find("OUTSIDE THE STABILITY FIELD OF WATER") == std::string::npos)
        other.push_back(n + "\n" + o.run.console);
      continue;
    }
    EXPECT_EQ(o.seen.calculations, 2) << n;
    EXPECT_TRUE(o.seen.failures.empty()) << n << "\n" << join_lines(o.seen.failures);
    if (o.seen.least_left < 1e-8) ++exhausted;
  }
  EXPECT_TRUE(other.empty()) << join_lines(other);
  // Measured: 40 of the 402 waters leave an element below 1e-8.
  EXPECT_GE(exhausted, 20) << exhausted;
}

TEST(MineKit, AStalledChargeBalanceIsHandedOverBeforeTheLimit) {
  // Acid waters whose pH follows the charge balance, where the rescaling
  // of iron swings and every Newton step is skipped (n1, n10, n27 among
  // the first 100): they once ran the 200 passes before the rescue took
  // them up.  Now the rescue takes them after 25 skipped steps in a row
  // (or 25 reversals of a pH step cut by its limit), and its solution
  // passes the same test.
  int early = 0;
  for (unsigned i = 0; i < 100; ++i) {
    const Outcome o = run_mine('n', i);
    const std::string n = name('n', i);
    if (o.run.status != 0) continue;
    EXPECT_TRUE(o.seen.failures.empty()) << n << "\n" << join_lines(o.seen.failures);
    const std::size_t at = o.run.report.find("\n                           ITERATIONS = ");
    ASSERT_NE(at, std::string::npos) << n;
    const int passes = std::atoi(o.run.report.c_str() + at + 41);
    if (o.seen.early == 0) continue;
    EXPECT_EQ(o.run.report.compare(at + 44, 41, "\n             ITERATIONS OF THE RESCUE = "), 0) << n;
    EXPECT_GE(passes, 25) << n;
    EXPECT_LT(passes, 200) << n;
    ++early;
  }
  // Measured: 18 of the first 100 waters.
  EXPECT_GE(early, 9) << early;
}

TEST(MineKit, AFewHundredMineWatersConvergeOrSayWhy) {
  for (char family : {'m', 'n'}) {
    int converged = 0, outside = 0, rescued = 0;
    std::vector<std::string> other;
    for (unsigned i = 3000; i < 3150; ++i) {
      const Outcome o = run_mine(family, i);
      const std::string n = name(family, i);
      EXPECT_EQ(o.run.console.find("BEFORE A FILE NAME FOR UNIT 20"), std::string::npos) << n;
      if (o.run.status == 0) {
        ++converged;
        if (o.run.report.find("ITERATIONS OF THE RESCUE") != std::string::npos) ++rescued;
        EXPECT_TRUE(o.seen.failures.empty()) << n << "\n" << join_lines(o.seen.failures);
      } else if (o.run.console.find("OUTSIDE THE STABILITY FIELD OF WATER") != std::string::npos) {
        ++outside;  // a pe near the O2 boundary at a pH the step or the balance lowers
      } else {
        other.push_back(n + "\n" + o.run.console);
      }
    }
    // Every water inside the field of water converges.
    EXPECT_TRUE(other.empty()) << join_lines(other);
    EXPECT_EQ(converged + outside, 150) << family;
    EXPECT_GE(converged, 140) << family;
    EXPECT_GE(rescued, 5) << family;
  }
}

TEST(MineKit, TheMineralsOfAcidDrainageConvergeOrNameTheCause) {
  // Family p holds one to three of gypsum, Fe(OH)3a, Al(OH)3a, jarosite,
  // jurbanite, basaluminite and melanterite.  Every step converges but
  // those of a water outside the field of water, of minerals against the
  // phase rule (Al(OH)3a, jurbanite and basaluminite: three of one
  // reaction and water) and of melanterite, which in the activity model
  // may have no saturation a dilute water can reach; where its closest
  // state lies beyond the activity equations, the reason says so.
  int converged = 0, beyond = 0;
  std::vector<std::string> other;
  for (unsigned i = 0; i < 120; ++i) {
    const Outcome o = run_mine('p', i);
    const std::string n = name('p', i);
    const std::string deck = kit_deck(mine_kit(), 'p', i);
    if (o.run.status == 0) {
      ++converged;
      EXPECT_TRUE(o.seen.failures.empty()) << n << "\n" << join_lines(o.seen.failures);
    } else if (o.run.console.find("OUTSIDE THE STABILITY FIELD OF WATER") != std::string::npos) {
    } else if (o.run.console.find("PHASE RULE") != std::string::npos) {
      EXPECT_NE(deck.find("\nJurbanit"), std::string::npos) << n;
      EXPECT_NE(deck.find("\nBasalumi"), std::string::npos) << n;
      EXPECT_NE(deck.find("\nAl(OH)3a"), std::string::npos) << n;
    } else if (deck.find("\nMelanter") != std::string::npos) {
      const std::size_t at = o.run.console.find("FAR BEYOND THE RANGE OF THE ACTIVITY EQUATIONS:\n"
                                                " THE MODEL MAY HOLD NO EQUILIBRIUM WITH Melanter AS IT DISSOLVES.");
      if (at != std::string::npos) ++beyond;
    } else {
      other.push_back(n + "\n" + o.run.console);
    }
  }
  EXPECT_TRUE(other.empty()) << join_lines(other);
  EXPECT_GE(converged, 95);  // 99 of these 120
  EXPECT_GE(beyond, 5);
}

}  // namespace
