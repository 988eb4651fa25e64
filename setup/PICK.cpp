// PICK: the choice of unknowns of one calculation.
//   PICK(1), an initial solution: pH is an unknown only when it carries the
//     charge balance (NEUT = 1); pe and water never are.  Applies the
//     alkalinity input (ALKT, IALK) with its refusals, and gives the element
//     adjusted for neutrality a positive starting total.
//   PICK(2), a reaction step: pH always, pe when option 5 asks for it; every
//     mineral of the problem takes part.  Small amounts of minerals are added
//     so that every element of a mineral has a positive total; in a
//     phase-boundary step a small amount of the reaction starts it off.
// Both then let INOUT number the unknowns and set the block bounds.  Any
// other selector does nothing.
// Reads NEUT, ISOL, IALKS, SAVTOT, IOPT, NMIN, NELMN, LELMN, CELMN, THMN,
// NRXN, LRXN, RCOEF, RVAL, PH, PE, SAVELT.
// Sets IEQ(1..3), NPHS, ALKT, IALK, TOTNEU, TOT, THORT, ELECTT, NEUT (steps),
// KPE1, KEL1, KMN1, KMN2, NUNK, NUNK1 (INOUT sets the rest).
#include <algorithm>
#include <cmath>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;
using gelvarn::phase_unknown;
using gelvarn::reaction_row;

using gelvarn::Format;
using gelvarn::fail;
using gelvarn::fatal;
using gelvarn::format;
using gelvarn::name_text;

namespace {

// Mineral passes: every element (4 and above) of every mineral gets a
// positive total, by dissolving a little of a mineral whose coefficients on
// the missing elements are positive or precipitating a little of one whose
// coefficients there are negative.  A mineral that would need both is left
// for a later pass, after the others have been added.
void mineral_passes(State& st) {
  static const Format F_MSGC = format(
      "(//1X,78('*')/'THE PROGRAM HAD TROUBLE ADDING MINERALS SO THAT ALL THE NECESSARY ELEMENTS HAD'/'POSITIVE CONCENTRATIONS.'/ 'PLEASE ADJUST INITIAL CONCENTRATIONS TO SOME SMALL POSITIVE QUANTITY.'/1X,78('*'))");
  int NPASS = 0;
  for (;;) {
    bool unresolved = false;
    ++NPASS;
    for (int P = 1; P <= st.NPHS; ++P) {
      if (st.IOPT[3] == 6 && P == 1) continue;  // its unknown is the reaction
      bool missing = false;
      bool all_positive = true;
      for (int J = 1; J <= st.NELMN[P]; ++J) {
        const int K = st.LELMN(P, J);
        if (K < 4) continue;
        if (st.TOT[K] <= 0.0) missing = true;
        if (st.CELMN(P, J) <= 0.0f) all_positive = false;
      }
      if (!missing) continue;
      R8 X;
      if (all_positive) {
        X = 1.0e-6;
      } else {
        X = 10.0;
        bool neg = false, pos = false;
        for (int J = 1; J <= st.NELMN[P]; ++J) {
          const int K = st.LELMN(P, J);
          if (st.TOT[K] > 0.0) {
            X = std::min(X, st.TOT[K]);
          } else if (st.CELMN(P, J) <= 0.0f) {
            neg = true;
          } else {
            pos = true;
          }
        }
        if (neg && pos) {
          unresolved = true;
          continue;
        }
        X = X / 50.0;
        if (neg) X = -X;  // precipitate: its negative coefficients raise the totals
      }
      st.TOT[phase_row(P)] = X;
      st.THORT = st.THORT + static_cast<R8>(st.THMN[P]) * X;
      for (int J = 1; J <= st.NELMN[P]; ++J) {
        const int K = st.LELMN(P, J);
        if (K >= 4) st.TOT[K] = st.TOT[K] + static_cast<R8>(st.CELMN(P, J)) * X;
      }
    }
    if (!unresolved) return;
    if (NPASS > st.NPHS + 1) fatal(st, F_MSGC);
  }
}

// Reaction start of a phase-boundary step: when a component of the
// reaction has no positive total, a millionth of a mole of reaction is
// added so that the component takes part.  Only components 1..30 have a
// total.  The charge component (0) moves the electrical balance that the
// step must reach, as in the reaction steps of given amounts; a component
// above 30 acts on the redox state only, through the THOR.
void reaction_start(State& st) {
  int ISTART = 0;
  for (int I = 1; I <= st.NRXN; ++I) {
    const int L = st.LRXN[I];
    if (L >= 1 && L <= kMAXEL && st.TOT[L] <= 0.0) {
      ISTART = I;
      break;
    }
  }
  if (ISTART == 0) return;
  R8 X = static_cast<R8>(1.0e-6f);
  if (st.RCOEF[ISTART] < 0.0f) X = -X;
  st.TOT[reaction_row()] = X;
  for (int J = 1; J <= st.NRXN; ++J) {
    const int L = st.LRXN[J];
    st.THORT = st.THORT + static_cast<R8>(st.RVAL[J] * st.RCOEF[J]) * X;
    if (L == 0) {
      st.ELECTT = st.SAVELT[1] + static_cast<R8>(st.RCOEF[J]) * X;
    } else if (L >= 1 && L <= kMAXEL) {
      st.TOT[L] = st.TOT[L] + static_cast<R8>(st.RCOEF[J]) * X;
    }
  }
}

// After the reaction start every element of mineral 1 must have a positive
// total: the mineral passes skip mineral 1, and an element without a total
// is not in the calculation, so its activity, and with it the saturation of
// mineral 1, would be a value left over from an earlier calculation.
void check_boundary_elements(State& st) {
  for (int J = 1; J <= st.NELMN[1]; ++J) {
    const int K = st.LELMN(1, J);
    if (K < 4 || st.TOT[K] > 0.0) continue;
    fail(st, "STEP " + std::to_string(st.ISTEP) + ": ELEMENT " + std::to_string(K) + " " +
                 name_text(st.ENAME[K]) + " OF MINERAL 1 " + name_text(st.MNAME[1]) +
                 " HAS NO POSITIVE TOTAL IN THE SOLUTION OR THE REACTION,\n"
                 "SO THE PHASE BOUNDARY OF " + name_text(st.MNAME[1]) +
                 " CANNOT BE FOUND.  GIVE THE ELEMENT A SMALL POSITIVE CONCENTRATION.\n"
                 "CALCULATION TERMINATED!");
  }
}

// The steps hold the redox states of the solutions apart, so the Newton
// step cannot move a state other than an element's master state: a mineral
// whose reaction moves electrons may not hold an element held as its
// states, nor may the reaction of a phase-boundary step add to such a
// state.  Option 10 couples the states, and pe distributes them again.
void check_states(State& st) {
  const Redox& R = st.rdx;
  const std::string couple =
      "\nCOUPLE THE REDOX STATES IN THE STEPS (OPTION 10 = 1), OR GIVE THE ELEMENT AS ONE TOTAL.\n"
      "CALCULATION TERMINATED!";
  for (int P = 1; P <= st.NPHS; ++P) {
    bool redox = false;
    for (int J = 1; J <= st.NELMN[P]; ++J) redox = redox || (st.LELMN(P, J) == 2 && st.CELMN(P, J) != 0.0f);
    if (!redox) continue;
    for (int J = 1; J <= st.NELMN[P]; ++J) {
      const int K = st.LELMN(P, J);
      if (K < 4 || R.on[K] == 0) continue;
      fail(st, "STEP " + std::to_string(st.ISTEP) + ": MINERAL " + name_text(st.MNAME[P]) +
                   " TAKES PART IN A REDOX REACTION AND HOLDS ELEMENT " + std::to_string(K) + " " +
                   name_text(st.ENAME[K]) + ",\nWHOSE REDOX STATES ARE HELD APART (" +
                   gelvarn::redox_states_text(st, K) + ")." + couple);
    }
  }
  if (st.IOPT[3] != 6) return;
  for (int I = 1; I <= st.NRXN; ++I) {
    const int K = st.LRXN[I];
    if (K < 4 || K > kMAXEL || R.on[K] == 0) continue;
    if (std::lround(static_cast<R8>(st.RVAL[I])) == gelvarn::master_valence(st, K)) continue;
    fail(st, "STEP " + std::to_string(st.ISTEP) + ": THE REACTION ADDS ELEMENT " + std::to_string(K) + " " +
                 name_text(st.ENAME[K]) + " WITH VALENCE " + std::to_string(st.RVAL[I]) +
                 " UP TO A PHASE BOUNDARY,\nBUT ITS REDOX STATES ARE HELD APART (" +
                 gelvarn::redox_states_text(st, K) + ") AND ONLY ITS MASTER STATE, " +
                 gelvarn::redox_name(st, K, gelvarn::master_valence(st, K)) + ", CAN FOLLOW THE REACTION." +
                 couple);
  }
}

// The Newton system holds the unknowns and the redox states held apart.
void check_size(State& st) {
  if (st.NUNK + st.rdx.ns < kMAXEQ) return;
  fail(st, "THE CALCULATION HAS " + std::to_string(st.NUNK) + " UNKNOWNS AND " + std::to_string(st.rdx.ns) +
               " REDOX STATES GIVEN SEPARATELY; TOGETHER\nTHEY MAY NOT EXCEED " + std::to_string(kMAXEQ - 1) +
               ".\nCALCULATION TERMINATED!");
}

}  // namespace

void PICK(State& st, I2 ISEL) {
  if (ISEL == 1) {
    static const Format F_MSGA = format(
        " (//1X,'CARBON WAS SPECIFIED AS ALKALINITY BUT WAS LESS THAN OR EQUAL TO 0.0.'/1X,'CALCULATIONS TERMINATED!')");
    static const Format F_MSGB = format(
        " (//1X,'ALKALINITY SPECIES CAN NOT BE THE SAME AS THE NEUTRAL SPECIES.'/1X,'CALCULATIONS TERMINATED!')");
    static const Format F_MSGD = format(
        "(/////1X,78('*')//1X,'IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY AND STILL FIND ELECTRICAL'/'NEUTRALITY BY ADJUSTING PH!'/1X,'IF ALKALINITY IS TO BE INPUT, IOPT(2) CAN NOT BE EQUAL TO 1.'//1X,78('*'))");

    st.ELECTT = 0.0;
    st.IEQ[1] = 1;
    st.IEQ[2] = 0;
    st.IEQ[3] = 0;
    st.NPHS = 0;
    if (st.NEUT != 1) st.IEQ[1] = 0;
    st.ALKT = 0.0;
    st.IALK = st.IALKS[st.ISOL];
    if (st.IALK != 0) {
      if (st.SAVTOT(st.ISOL, st.IALK) <= 0.0) fatal(st, F_MSGA);
      // Fixing the alkalinity and reaching neutrality through the pH is
      // impossible, whether option 2 asks for the pH directly or the second
      // neutrality pass chooses it (NEUTRAL number 1).
      if (st.IOPT[2] == 1 || st.NEUT == 1) fatal(st, F_MSGD);
      st.ALKT = st.SAVTOT(st.ISOL, st.IALK);
      if (st.NEUT != 0 && st.NEUT == st.IALK) fatal(st, F_MSGB);
    }
    st.TOTNEU = 0.0;
    if (st.NEUT >= 4 && st.rdx.on[st.NEUT] != 0)
      fail(st, "ELEMENT " + std::to_string(st.NEUT) + " " + name_text(st.ENAME[st.NEUT]) +
                   " IS TO BE ADJUSTED FOR ELECTRICAL NEUTRALITY, BUT THE ANALYSIS GIVES IT AS ITS\n"
                   "REDOX STATES, WHICH ARE HELD AS GIVEN.  CHOOSE ANOTHER ELEMENT ON THE NEUTRAL CARD.\n"
                   "CALCULATION TERMINATED!");
    if (st.NEUT >= 4) {
      st.TOTNEU = st.TOT[st.NEUT];
      if (st.TOT[st.NEUT] <= 0.0) st.TOT[st.NEUT] = 0.001;
    }
    INOUT(st);
    st.KPE1 = 0;
    st.KEL1 = st.IEQ[1] != 0 ? 2 : 1;
    st.KMN1 = 0;
    st.KMN2 = 0;
    st.NUNK = st.KEL2;
    st.NUNK1 = static_cast<I2>(st.NUNK + 1);
    check_size(st);
    return;
  }
  if (ISEL != 2) return;

  st.IEQ[1] = 1;
  st.IEQ[2] = st.IOPT[5] > 0 ? 1 : 0;
  st.IEQ[3] = 0;
  st.NEUT = 1;
  st.IALK = 0;
  st.NPHS = st.NMIN;
  check_states(st);
  if (st.NPHS != 0) {
    st.TOT[3] = 1.0;
    for (int P = 1; P <= st.NPHS; ++P) st.TOT[phase_row(P)] = 0.0;
    mineral_passes(st);
    if (st.IOPT[3] == 6) {
      reaction_start(st);
      check_boundary_elements(st);
    }
    st.TOT[1] = std::pow(10.0, -st.PH);
    st.TOT[2] = std::pow(10.0, -st.PE);
    st.TOT[3] = 1.0;
  }
  INOUT(st);
  const bool pe = st.IEQ[2] != 0;
  st.KPE1 = pe ? 2 : 0;
  st.KEL1 = pe ? 3 : 2;
  if (st.NPHS != 0) {
    st.KMN1 = static_cast<I2>(phase_unknown(st, 1));
    st.KMN2 = static_cast<I2>(phase_unknown(st, st.NPHS));
    st.NUNK = st.KMN2;
  } else {
    st.KMN1 = 0;
    st.KMN2 = 0;
    st.NUNK = st.KEL2;
  }
  st.NUNK1 = static_cast<I2>(st.NUNK + 1);
  check_size(st);
}
