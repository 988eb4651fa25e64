// water_field: the one rule for the stability field of water, applied to
// every calculation that converged, whichever method converged it (MODEL
// calls it last, after the designed iteration or the rescue): an initial
// solution, each pass of the neutrality option, each reaction step.
//
//   Beyond any water: a species (other than the electron and water) above
//   10 molal.  No water that the activity equations describe holds that
//   much of one species, and dissolved O2 or H2 that far above its
//   solubility (about 1e-3 molal at one atmosphere) means a pe outside the
//   stability field of water.  The calculation is refused with the reason
//   the rescue gives for the same state (far_species, far_reason; the
//   rescue refuses its own solutions by the same two routines), through
//   gelvarn::fail: the report, the console, the exit status and the
//   keep-going path of any failed problem.
//
//   Beyond the field: dissolved O2 or H2 at a fugacity above 1 atm, the
//   boundary of the field (water at 1 atm gives off the gas).  The
//   calculation stands, with a warning that names the gas and its
//   fugacity.  The fugacity is a(aq) / K of the gas's dissolution,
//   O2(g) = O2(aq) and H2(g) = H2(aq), from the standard Gibbs energies
//   and enthalpies of formation of O2(aq) and H2(aq) (the gases zero by
//   definition) of the NBS tables (Wagman et al. 1982), the same values
//   the data file's species O2 (32) and H2 (33) and its LOOK MIN entries
//   O2(g) and H2(g) are made from, taken to temperature by the van 't Hoff
//   factor of KTEMP as every constant of the program is: so the fugacity
//   agrees with the species and with the report's log IAP/KT of O2(g) and
//   H2(g).  A species 32 or 33 that is not a redox species of water alone
//   (a data file of another numbering) is not checked.
//
// Reads IN, LM, LG, NSPEC, NCOMP, LSP, CSP, SNAME, IEQ, FVH, ISTEP, ISOL,
// NEUT, IOPT(2).  Sets nothing of the calculation; may warn or end it.
#include <cmath>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

namespace {

// The bound of every water: log molality 1, 10 molal.
constexpr R8 kFARLM = 1.0;

// Dissolution of a gas at 25 C: log K = -dG / (RT ln 10), the enthalpy in
// kcal for the van 't Hoff factor.
constexpr R8 kRTLN10 = 8.314462618e-3 * 298.15 * 2.302585092994046;  // kJ/mol
constexpr R8 kKCAL = 1.0 / 4.184;

struct Gas {
  int species;      // its dissolved species in the data file
  R8 electrons;     // the sign of the electron's coefficient in its reaction
  const char* name;
  R8 dG, dH;        // standard Gibbs energy and enthalpy of O2(g) = O2(aq), kJ/mol
};
// Wagman et al. (1982): O2(aq) 16.4 and -11.7, H2(aq) 17.6 and -4.2 kJ/mol.
constexpr Gas kGAS[] = {
    {32, -1.0, "O2", 16.4, -11.7},
    {33, +1.0, "H2", 17.6, -4.2},
};

// Whether species I is a redox species of water alone (H+, the electron,
// water) whose electron coefficient has the sign given.
bool gas_species(const State& st, int I, R8 sign) {
  if (I > st.NSPEC || st.IN[I] == 0) return false;
  R8 ce = 0.0;
  for (int J = 1; J <= st.NCOMP[I]; ++J) {
    if (st.LSP(I, J) > 3) return false;
    if (st.LSP(I, J) == 2) ce += static_cast<R8>(st.CSP(I, J));
  }
  return ce * sign > 0.0;
}

// The calculation at hand, for the first words of a warning.
std::string which(const State& st) {
  if (st.ISTEP > 0) return "STEP " + std::to_string(st.ISTEP);
  std::string s = "SOLUTION " + std::to_string(st.ISOL);
  if (st.IOPT[2] >= 2 && st.NEUT == 0) s += " (FIRST PASS, BEFORE THE NEUTRALITY ADJUSTMENT)";
  return s;
}

}  // namespace

bool redox_of_water(const State& st, int I) {
  bool electron = false;
  for (int J = 1; J <= st.NCOMP[I]; ++J) {
    if (st.LSP(I, J) > 3) return false;
    if (st.LSP(I, J) == 2) electron = true;
  }
  return electron;
}

int far_species(const State& st, const std::array<R8, kMAXSP + 1>& lm) {
  int big = 0;
  for (int I = 1; I <= st.NSPEC; ++I)
    if (st.IN[I] != 0 && I != 2 && I != 3 && (big == 0 || lm[I] > lm[big])) big = I;
  return big != 0 && lm[big] > kFARLM ? big : 0;
}

std::string far_reason(const State& st, int I, R8 lm) {
  std::string s = name_text(st.SNAME[I]) + " AT " + power_text("%.1f", lm) + " MOLAL: ";
  if (redox_of_water(st, I)) {
    if (st.IEQ[2] > 0)
      s += "THE REDOX STATE TO BE REPRODUCED (THOR)\nLIES OUTSIDE THE STABILITY FIELD OF WATER.";
    else if (st.IEQ[1] > 0)
      s += "THE PE GIVEN LIES OUTSIDE THE STABILITY FIELD OF WATER\nAT THE PH OF THE CHARGE BALANCE.";
    else
      s += "THE PE AND PH GIVEN LIE OUTSIDE THE STABILITY FIELD OF WATER.";
  } else {
    s += "FAR MORE THAN A WATER CAN HOLD IN SOLUTION;\nCHECK THE TOTALS, THEIR UNITS, THE PH AND THE PE.";
  }
  return s;
}

void water_field(State& st) {
  const int big = far_species(st, st.LM);
  if (big != 0)
    fail(st, "THE CALCULATION CONVERGED TO A STATE THAT NO WATER CAN HOLD:\n" +
                 far_reason(st, big, st.LM[big]) + "\nCALCULATION TERMINATED!");
  for (const Gas& g : kGAS) {
    if (!gas_species(st, g.species, g.electrons)) continue;
    // log f = log a(aq) - log K(T), log K(T) = log K(25 C) - dH F.
    const R8 LK = -g.dG / kRTLN10 - g.dH * kKCAL * st.FVH;
    const R8 LF = st.LM[g.species] + st.LG[g.species] - LK;
    if (!(LF > 0.0)) continue;
    warn(st, which(st) + ": DISSOLVED " + g.name + " AT A FUGACITY OF " + power_text("%.2f", LF) +
                 " ATM, ABOVE THE 1 ATM OF THE BOUNDARY OF THE STABILITY FIELD OF WATER: THE WATER "
                 "WOULD GIVE OFF " + g.name + " GAS.");
  }
}

}  // namespace gelvarn
