// STEPP: the start of one reaction step.  Writes the step heading, builds
// the totals the step starts from out of the stored solutions (mixing,
// titration, solution 1 plus an amount of reaction, or solution 1 alone),
// sets the THOR and the electrical balance the step must reproduce, and
// sets the temperature: from the solutions, or by option 4 from the TEMP
// values.  Each step is built afresh from the solution slots, which the
// steps never change.
// Reads IOPT(3), IOPT(4), ISTEP, NSTEPS, STEPV, TEMPV, VOL1, SAVTOT, SAVTH,
// SAVELT, SOLTC, NRXN, LRXN, RCOEF, RTHOR, LA(1), ENAME, STEPLINE.
// Sets TOT(1..30), THORT, ELECTT, TC, TK, the redox states of the step
// (held apart as the solutions held them, or coupled by option 10).  A
// mixture whose totals no water can hold is refused at its STEPS card
// (STEPLINE); the values that cannot compute whatever the solutions are
// refused by READ.
#include <cmath>
#include <cstdio>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"
#include "input/cards.h"

using gelvarn::redox_add;
using gelvarn::redox_mix;
using gelvarn::temp_ok;

using gelvarn::Format;
using gelvarn::fail;
using gelvarn::format;
using gelvarn::name_text;
using gelvarn::number_text;
using gelvarn::write;
using gelvarn::cards::entry_cols;
using gelvarn::cards::line_of;
using gelvarn::cards::refuse;

namespace {

// Numbers for STEPP's messages in six digits; EQCHECK's test helper prints ten for its own: each
// has the precision of what it tells.
std::string num(R8 x) { return gelvarn::number_text("%.6G", x); }

// The redox states of the solutions stay apart in the steps, weighted as
// the totals are, unless option 10 couples them: then each element has
// one total, which pe distributes.
void couple_or_mix(State& st, R8 w1, R8 w2) {
  if (st.IOPT[10] == 1) {
    for (int K = 4; K <= kMAXEL; ++K) {
      st.rdx.on[K] = 0;
      st.rdx.cur[K].fill(0.0);
    }
    return;
  }
  redox_mix(st, w1, w2);
}

}  // namespace

// The format texts of the step heading, at the routine's top as in PTOT's sections and PBUG: each
// routine writes its own lines.
void STEPP(State& st) {
  static const Format F_HEAD = format(" (/////1X,'STEP NUMBER',I3,/1X,14('-'))");
  // 'FR   ACTION' with its three blanks is the report's own text, kept as
  // every report of a mixing step has always shown it.
  static const Format F_MIX = format(
      " (//6X,F10.3,' = FRACTION OF SOLUTION 1.',5X,F10.3,' = FR   ACTION OF SOLUTION 2.'//)");
  static const Format F_TIT = format(" (//13X,F10.3,' VOLUME UNITS OF SOLUTION 2 HAVE BEEN ADDED.'//)");
  static const Format F_RXN = format(" (//17X,1PD10.3,' MOLES OF REACTION HAVE BEEN ADDED.'//)");
  static const Format F_NONE = format(" (//)");
  static const Format F_TEMP = format(" (23X,F10.2,' = NEW TEMPERATURE (C).'//)");

  write(st, 2, F_HEAD, {st.ISTEP});
  const int IS = st.ISTEP;
  const I2 TYPE = st.IOPT[3];

  if (TYPE == 1) {
    // Mixing: every total, the THOR, the temperature and the electrical
    // balance are the weighted means of the two solutions.
    const R4 F1 = st.STEPV[IS];
    const R4 F2 = 1.0f - F1;
    for (int I = 1; I <= kMAXEL; ++I)
      st.TOT[I] = static_cast<R8>(F1) * st.SAVTOT(1, I) + static_cast<R8>(F2) * st.SAVTOT(2, I);
    couple_or_mix(st, F1, F2);
    st.THORT = static_cast<R8>(st.SAVTH[1]) * F1 + static_cast<R8>(st.SAVTH[2]) * F2;
    st.TC = static_cast<R4>(static_cast<R8>(st.SOLTC[1]) * F1 + static_cast<R8>(st.SOLTC[2]) * F2);
    st.ELECTT = static_cast<R8>(F1) * st.SAVELT[1] + static_cast<R8>(F2) * st.SAVELT[2];
    // A fraction far outside 0..1 can make a total that no species
    // distribution holds: the model bounds every molality at kMAXTOT.
    for (int K = 4; K <= kMAXEL; ++K) {
      const R8 T = gelvarn::element_total(st, K);  // with its redox states held apart
      if (!(std::fabs(T) <= kMAXTOT))
        refuse(st, 1, line_of(st.STEPLINE, st.NSTEPS, 8, IS), "STEPS",
               "STEP " + std::to_string(IS) + " (" + entry_cols(IS, 8, 10, 10) +
                   "): THE MIXING FRACTION OF SOLUTION 1 IS " + num(F1) + ": THE TOTAL OF " +
                   name_text(st.ENAME[K]) + " IN THE MIXTURE WOULD BE " + number_text("%.3E", T) +
                   " MOL/KG, BEYOND THE " + number_text("%.0E", kMAXTOT) +
                   " THAT THE SPECIES OF A WATER CAN HOLD.");
    }
    write(st, 2, F_MIX, {F1, F2});
  } else if (TYPE == 2) {
    // Titration: VOL1 volume units of solution 1 with V of solution 2.  A
    // negative volume, or a mixture of no volume at all, is no titration.
    const R4 V = st.STEPV[IS];
    const R4 VT = st.VOL1 + V;
    if (st.VOL1 < 0.0f || V < 0.0f || !(VT > 0.0f))
      fail(st, "STEP " + std::to_string(IS) + ": TITRATION OF " + num(st.VOL1) +
                   " VOLUME UNITS OF SOLUTION 1 (VOL1, OPTION CARD) WITH " + num(V) +
                   "\nVOLUME UNITS OF SOLUTION 2 (STEPS CARD): VOLUMES MUST NOT BE NEGATIVE "
                   "AND THEIR SUM MUST BE\nPOSITIVE.\nCALCULATION TERMINATED!");
    const R8 V1 = st.VOL1, V2 = V, W = VT;
    for (int I = 1; I <= kMAXEL; ++I)
      st.TOT[I] = (V1 * st.SAVTOT(1, I) + V2 * st.SAVTOT(2, I)) / W;
    couple_or_mix(st, V1 / W, V2 / W);
    st.TC = static_cast<R4>((V1 * st.SOLTC[1] + static_cast<R8>(st.SOLTC[2]) * V2) / W);
    st.THORT = (V1 * st.SAVTH[1] + static_cast<R8>(st.SAVTH[2]) * V2) / W;
    st.ELECTT = (V1 * st.SAVELT[1] + V2 * st.SAVELT[2]) / W;
    write(st, 2, F_TIT, {V});
  } else if (TYPE == 3 || TYPE == 4) {
    // Solution 1 plus X moles of reaction: given for each step, or equal
    // increments that reach STEPV(1) at the last step.
    const R4 X = TYPE == 3 ? st.STEPV[IS]
                           : static_cast<R4>(static_cast<R8>(IS) * st.STEPV[1] / st.NSTEPS);
    st.ELECTT = st.SAVELT[1];
    for (int I = 1; I <= kMAXEL; ++I) st.TOT[I] = st.SAVTOT(1, I);
    couple_or_mix(st, 1.0, 0.0);
    for (int I = 1; I <= st.NRXN; ++I) {
      const int K = st.LRXN[I];
      if (K == 0) {
        st.ELECTT = st.SAVELT[1] + static_cast<R8>(st.RCOEF[I]) * X;
      } else if (K >= 4 && K <= kMAXEL) {
        redox_add(st, K, st.RVAL[I], static_cast<R8>(st.RCOEF[I]) * X,
                  "STEP " + std::to_string(IS) + ": REACTION COMPONENT " + std::to_string(I));
      }
    }
    st.THORT = static_cast<R8>(st.RTHOR) * X + st.SAVTH[1];
    st.TC = st.SOLTC[1];
    // Later steps start from the activity of H+ the previous step found.
    if (IS > 1) st.TOT[1] = std::pow(10.0, st.LA[1]);
    write(st, 2, F_RXN, {X});
    PTOT(st, 5);
  } else {
    // Solution 1 alone: with the minerals, or with the reaction up to the
    // phase boundary of mineral 1.
    for (int I = 1; I <= kMAXEL; ++I) st.TOT[I] = st.SAVTOT(1, I);
    couple_or_mix(st, 1.0, 0.0);
    st.THORT = st.SAVTH[1];
    st.TC = st.SOLTC[1];
    st.ELECTT = st.SAVELT[1];
    write(st, 2, F_NONE);
  }

  const I2 IT = st.IOPT[4];
  if (IT == 1) {
    st.TC = st.TEMPV[1];
  } else if (IT == 2) {
    st.TC = static_cast<R4>(static_cast<R8>(st.TEMPV[1]) +
                            static_cast<R8>(IS) * (static_cast<R8>(st.TEMPV[2]) - st.TEMPV[1]) /
                                st.NSTEPS);
  } else if (IT == 3) {
    st.TC = st.TEMPV[IS];
  }
  if (IT != 0) write(st, 2, F_TEMP, {st.TC});
  // The water formulas of the equilibrium constants hold only below the
  // critical point and while density and dielectric constant stay positive.
  // The temperatures of the cards were checked when they were read; a
  // mixture by a fraction outside 0..1, or a titration, can reach beyond.
  if (!temp_ok(st.TC))
    fail(st, "STEP " + std::to_string(IS) + ": THE TEMPERATURE " + num(st.TC) +
                 " C LIES OUTSIDE THE RANGE OF THE WATER FORMULAS\n"
                 "(ABOVE ABOUT -154 C AND BELOW 374.11 C).\nCALCULATION TERMINATED!");
  st.TK = st.TC + 273.16f;
}
