// PTOT: the report sections that describe a calculation, chosen by ISEL.
//   1 total molalities of the elements;
//   2 description of the solution and distribution of species, then 3;
//   3 sums of species;
//   4 phase boundaries of the minerals of a step, then 5 in a
//     phase-boundary step;
//   5 the reaction;
//   6 saturation of the LOOK MIN minerals;
//   7 listing of the data file, once per run.
// Any other value writes nothing.  PTOT computes nothing the calculation
// uses; section 2 refreshes LM and LG of H+, the electron and water before
// printing them, and section 7 records that the data file was listed.
// Reads TOT, ENAME, IALK, ISTEP, PH, PE, MU, TC, ELECT, THOR, ALK, ITER,
// ISOL, SAVTOT, NEUT, TOTNEU, SNAME, LM, LA, LG, M, IN, NSPEC, the sums,
// NPHS, the minerals, IOPT(3), the reaction, the LOOK MIN list, IPRTHM.
// Sets LM(1..3), LG(2..3), IPRTHM.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;
using gelvarn::reaction_row;

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::Target;
using gelvarn::format;
using gelvarn::readf;
using gelvarn::rewind_unit;
using gelvarn::warn;
using gelvarn::write;

namespace {

// Section 1: the totals of elements 4..30 that are not 0.
void totals(State& st) {
  static const Format F_H1 =
      format(" (///26X,'TOTAL MOLALITIES OF ELEMENTS'/,26X,'----- ---------- -- --------')");
  static const Format F_H2 = format(" (/17X,'ELEMENT',10X,'MOLALITY',9X,'LOG MOLALITY'/)");
  static const Format F_LINE = format(" (17X,A8,6X,1PD13.6,8X,0PF9.4)");
  // A total of 0 or less has no logarithm: its line gives the molality and
  // leaves the LOG MOLALITY column blank.
  static const Format F_NOLOG = format(" (17X,A8,6X,1PD13.6)");
  static const Format F_PURE = format(" (17X,'PURE WATER')");
  static const Format F_END = format(" (//)");
  static const Name TOTALK = {'T', 'O', 'T', ' ', 'A', 'L', 'K', ' '};

  // An element held as its redox states: its total, then each state's.
  static const Format F_STATE = format(" (19X,A10,4X,1PD13.6,8X,0PF9.4)");

  write(st, 2, F_H1);
  write(st, 2, F_H2);
  bool any = false;
  for (int I = 4; I <= kMAXEL; ++I) {
    const bool states = st.rdx.on[I] != 0;
    const int m = gelvarn::master_valence(st, I);
    const R8 T = gelvarn::element_total(st, I);
    if (T == 0.0) continue;
    any = true;
    // In the table of an initial solution the alkalinity element still
    // holds the alkalinity of the input.
    const Name& N = (st.ISTEP == 0 && I == st.IALK) ? TOTALK : st.ENAME[I];
    if (T > 0.0)
      write(st, 2, F_LINE, {N, T, std::log10(T)});
    else
      write(st, 2, F_NOLOG, {N, T});
    if (!states) continue;
    for (int v = kVAL0; v >= -kVAL0; --v) {
      const R8 X = v == m ? st.TOT[I] : st.rdx.cur[I][v + kVAL0];
      if (!(X > 0.0)) continue;
      std::array<char, 11> name{};
      std::snprintf(name.data(), name.size(), "%-10.10s", gelvarn::redox_name(st, I, v).c_str());
      write(st, 2, F_STATE, {Item(name.data(), 10), X, std::log10(X)});
    }
  }
  if (!any) write(st, 2, F_PURE);
  write(st, 2, F_END);
}

// Section 3: named sums of the molalities of species that take part.
void sums(State& st) {
  static const Format F_HEAD = format(" (///32X,'SUMS OF SPECIES'/)");
  static const Format F_LINE = format(" (27X,A8,' = ',1PD13.6)");
  bool head = false;
  for (int I = 1; I <= st.NSUMS; ++I) {
    R8 S = 0.0;
    bool any = false;
    for (int J = 1; J <= st.NSUMSP[I]; ++J) {
      const int K = st.LSUMSP(I, J);
      if (st.IN[K] <= 0) continue;
      S = S + st.M[K];
      any = true;
    }
    if (!any) continue;
    if (!head) write(st, 2, F_HEAD);
    head = true;
    write(st, 2, F_LINE, {st.SUMNAM[I], S});
  }
}

// The ionic strength beyond which each activity equation of the model
// fails (docs/INPUT.md): the limiting law about 10**-2.3 (Langmuir 1997,
// Table 4.1), the Davies equation about 0.5 (Davies 1962; Langmuir 1997),
// the extended Debye-Hueckel equation 1 and the Truesdell-Jones form about
// 2 (Truesdell and Jones 1974).  The extended equation is accurate to a few
// per cent only below about 0.1; the warning marks where it is no longer a
// usable approximation, so that ordinary brackish waters are not flagged.
struct Equation {
  const char* name;
  R8 limit;
  const char* shown;  // the limit as the warning writes it
};
const Equation kEQ[4] = {{"THE DEBYE-HUECKEL LIMITING LAW", 0.005, "0.005"},
                         {"EXTENDED DEBYE-HUECKEL", 1.0, "1"},
                         {"DAVIES", 0.5, "0.5"},
                         {"TRUESDELL-JONES", 2.0, "2"}};

// A warning after the description of a solution whose ionic strength lies
// beyond the range of the activity equation of any charged species in the
// model, H+ included, whatever its molality: the equations of GAMMA, rule
// by rule.  Uncharged species (log gamma = 0.1 I) are not counted.
void activity_range(State& st) {
  std::array<int, 4> n{};
  const auto count = [&](int I) {
    if (I == 1) {
      n[st.IOPT[6] == 1 ? 2 : st.AION[1] > 0.0f ? 1 : 0] += 1;
    } else if (st.IGAM[I] == 1) {
      n[3] += 1;
    } else if (st.AION[I] > 0.0f && st.IOPT[6] != 1) {
      n[1] += 1;
    } else {
      n[2] += 1;
    }
  };
  count(1);
  for (int I = 4; I <= st.NSPEC; ++I)
    if (st.IN[I] != 0 && st.Z[I] != 0.0f) count(I);
  std::string which;
  int total = 0;
  for (int E = 0; E < 4; ++E) {
    if (n[E] == 0 || !(st.MU > kEQ[E].limit)) continue;
    total += n[E];
    which += std::string(which.empty() ? "" : ", ") + kEQ[E].name + " (" + std::to_string(n[E]) +
             " SPECIES" + ", TO ABOUT " + kEQ[E].shown + ")";
  }
  if (total == 0) return;
  const std::string mu = gelvarn::number_text("%.4f", st.MU);
  warn(st, std::string("IONIC STRENGTH ") + mu +
               " LIES BEYOND THE RANGE OF THE ACTIVITY EQUATIONS OF " + std::to_string(total) +
               " CHARGED SPECIES: " + which +
               "; THEIR ACTIVITY COEFFICIENTS ARE UNCERTAIN.");
}

// The pe at which each redox state held apart would be in equilibrium with
// its element's master state: the states as given against the pe of the
// solution, which distributes only the elements given as one total.  A
// state holds its master at log a = LA(K) - n pe, n the electrons per atom
// by which it differs from the master state.
void couples(State& st) {
  // Right-justified, so that the sign of equality stands under those above.
  static const Format F_COUPLE = format(" (1X,A37,' = ',F8.4)");
  const Redox& R = st.rdx;
  for (int S = 1; S <= R.ns; ++S) {
    const int K = R.sk[S];
    if (st.IEQ[K] <= 0) continue;  // no master state to pair with
    const int m = gelvarn::master_valence(st, K), v = R.sv[S];
    const R8 PE = (st.LA[K] - R.sla[S]) / static_cast<R8>(m - v);
    const std::string text = "PE OF THE COUPLE " + gelvarn::redox_name(st, K, std::max(m, v)) + "/" +
                             gelvarn::redox_name(st, K, std::min(m, v));
    std::array<char, 38> line{};
    std::snprintf(line.data(), line.size(), "%37.37s", text.c_str());
    write(st, 2, F_COUPLE, {Item(line.data(), 37), PE});
  }
}

// Section 2: description of the solution and distribution of species.
// Section 2's format texts at its top, as STEPP's are at its: each routine keeps the texts it
// writes.
void description(State& st) {
  static const Format F_HEAD = format(" (//,24X,'----DESCRIPTION OF SOLUTION----')");
  static const Format F_DESC = format(
      " (/35X,'PH = ',F8.4/35X,'PE = ',F8.4/25X,'ACTIVITY H2O = ', F8.4/23X,'IONIC STRENGTH = ',F8.4/26X,'TEMPERATURE = ',F8.4/19X,'ELECTRICAL BALANCE = ',1PD12.4/33X,'THOR = ',D12.4/21X,'TOTAL ALKALINITY = ',D12.4/27X,'ITERATIONS = ',I3)");
  static const Format F_RESC = format(" (13X,'ITERATIONS OF THE RESCUE = ',I3)");
  static const Format F_CARB = format(" (25X,'TOTAL CARBON = ',1PD12.4)");
  static const Format F_NEUT = format(" (12X,'MOLES OF ',A8,' ADDED = ',D12.4)");
  static const Format F_DIST = format(
      " (///,28X,23('-')/28X,'DISTRIBUTION OF SPECIES'/28X,23('-')//1X,'I',3X,'SPECIES',5X,'MOLALITY',3X,'LOG MOL',4X,'ACTIVITY',3X,'LOG ACT',5X,'GAMMA',5X,'LOG GAM'/)");
  static const Format F_SPEC =
      format(" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)");

  write(st, 2, F_HEAD);
  write(st, 2, F_DESC,
        {st.PH, st.PE, st.TOT[3], st.MU, st.TC, st.ELECT, st.THOR, st.ALK, st.ITER});
  // A calculation that the designed iteration did not converge, and the
  // rescue did (newton/rescue.cpp).
  if (st.rsc.iters > 0) write(st, 2, F_RESC, {st.rsc.iters});
  if (st.IALK > 0) write(st, 2, F_CARB, {st.SAVTOT(st.ISOL, st.IALK)});
  if (st.NEUT > 1) write(st, 2, F_NEUT, {st.ENAME[st.NEUT], st.TOT[st.NEUT] - st.TOTNEU});
  couples(st);
  activity_range(st);
  write(st, 2, F_DIST);

  st.LM[1] = st.LA[1] - st.LG[1];
  st.LG[2] = 0.0;
  st.LM[2] = st.LA[2];
  st.LG[3] = 0.0;
  st.LM[3] = st.LA[3];
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    if (I > kMAXEL && st.LM[I] < -30.0) continue;  // minor species too rare to list
    const R8 MOL = st.LM[I] >= -60.0 ? std::pow(10.0, st.LM[I]) : 0.0;
    const R8 LACT = st.LM[I] + st.LG[I];
    const R8 ACT = LACT >= -60.0 ? std::pow(10.0, LACT) : 0.0;
    const R8 GAM = std::pow(10.0, st.LG[I]);
    write(st, 2, F_SPEC, {static_cast<I2>(I), st.SNAME[I], MOL, st.LM[I], ACT, LACT, GAM, st.LG[I]});
  }
  sums(st);
}

// Section 5: the components of the reaction.
void reaction(State& st) {
  static const Format F_HEAD = format(" (/34X,'REACTION IS:')");
  static const Format F_LINE = format(" (18X,F6.2,' MOLES OF ',A8,'  VALENCE =  ',F6.3)");
  static const Name CHARGE = {'C', 'H', 'A', 'R', 'G', 'E', ' ', ' '};
  static const Name O2 = {'O', '2', ' ', ' ', ' ', ' ', ' ', ' '};
  static const Name H2 = {'H', '2', ' ', ' ', ' ', ' ', ' ', ' '};
  write(st, 2, F_HEAD);
  for (int I = 1; I <= st.NRXN; ++I) {
    const int L = st.LRXN[I];
    const Name& N = L == 0 ? CHARGE : L <= kMAXEL ? st.ENAME[L] : st.RVAL[I] >= 0.0f ? O2 : H2;
    write(st, 2, F_LINE, {st.RCOEF[I], N, st.RVAL[I]});
  }
}

// Section 4: saturation and transfer of the minerals of a step.
// Section 4's format texts at its top, as PICK's messages and STEPP's heading are at theirs: each
// routine keeps the texts it writes.
void phases(State& st) {
  static const Format F_HEAD = format(
      " (/28X,'----PHASE BOUNDARIES----'//9X,'PHASE',5X,'DELTA PHASE*',6X,'LOG IAP',6X,'LOG KT',7X,'LOG IAP/KT'/)");
  static const Format F_LINE = format(" (8X,A8,2X,1PD13.6,3(4X,0PF9.4))");
  static const Format F_OVER = format(" (1H+,20X,'**')");
  // No comma stands between the second record's 1X and its string, as the
  // text has always been written; the format is read as two items all the
  // same, and the record reads " INDICATES DISSOLUTION.".
  static const Format F_NOTE = format(
      " (/1X,'NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE',/1X'INDICATES DISSOLUTION.')");
  static const Format F_RXN = format(
      " (/1X,1PD12.6,' MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE'/1X,A8,' PHASE BOUNDARY.')");
  // A negative amount under 1PD12.6 has no column for its sign and would
  // print as twelve asterisks, hiding the result of the step.  A negative
  // amount is written with one more column (1PD13.6); an amount that fits
  // keeps the line above byte for byte.
  static const Format F_RXNNEG = format(
      " (/1X,1PD13.6,' MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE'/1X,A8,' PHASE BOUNDARY.')");

  if (st.NPHS == 0) return;
  const bool boundary = st.IOPT[3] == 6;
  write(st, 2, F_HEAD);
  for (int P = 1; P <= st.NPHS; ++P) {
    // log IAP over the reaction as read, every species counted whether it
    // takes part or not.
    R8 IAP = 0.0;
    for (int J = 1; J <= st.NSPMN[P]; ++J) {
      const int K = st.LSPMN(P, J);
      IAP = IAP + static_cast<R8>(st.CSPMN(P, J)) * (st.LM[K] + st.LG[K]);
    }
    // In a phase-boundary step the slot of mineral 1 holds the reaction.
    const R8 DPH = (boundary && P == 1) ? 0.0 : st.TOT[phase_row(P)];
    write(st, 2, F_LINE, {st.MNAME[P], DPH, IAP, st.LKTMN[P], IAP - st.LKTMN[P]});
    if (boundary && P == 1) write(st, 2, F_OVER);
  }
  write(st, 2, F_NOTE);
  if (!boundary) return;
  const R8 X = st.TOT[reaction_row()];
  write(st, 2, std::signbit(X) ? F_RXNNEG : F_RXN, {X, st.MNAME[1]});
  reaction(st);
}

// Section 6: saturation of the LOOK MIN minerals whose species all take part.
void lookmin(State& st) {
  static const Format F_HEAD = format(
      " (///29X,'---- LOOK MIN IAP ----'//16X,'PHASE',8X,'LOG IAP',6X,'LOG KT',6X,'LOG IAP/KT'/)");
  static const Format F_LINE = format(" (15X,A8,3(4X,F9.4))");
  bool head = false;
  for (int I = 1; I <= st.NLOOK; ++I) {
    bool all = true;
    for (int J = 1; J <= st.NSPLK[I]; ++J) {
      const int K = st.LSPLK(I, J);
      if (st.IN[K] == 0) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    R8 IAP = 0.0;
    for (int J = 1; J <= st.NSPLK[I]; ++J) {
      const int K = st.LSPLK(I, J);
      IAP = IAP + static_cast<R8>(st.CSPLK(I, J)) * (st.LM[K] + st.LG[K]);
    }
    if (!head) write(st, 2, F_HEAD);
    head = true;
    write(st, 2, F_LINE, {st.NAMLK[I], IAP, st.LKTLK[I], IAP - st.LKTLK[I]});
  }
}

// Section 7: the data file copied into the report, once per run.
void datafile(State& st) {
  static const Format F_HEAD =
      format(" (/////15X,'THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN'//)");
  static const Format F_READ = format(" (A78)");
  static const Format F_LINE = format(" (1X,A78)");
  if (st.IPRTHM > 0) return;
  st.IPRTHM = 1;
  rewind_unit(st, 3);
  write(st, 2, F_HEAD);
  char LINE[78];
  while (readf(st, 3, F_READ, {Target(LINE, 78)}, true)) write(st, 2, F_LINE, {Item(LINE, 78)});
}

}  // namespace

void PTOT(State& st, I2 ISEL) {
  switch (ISEL) {
    case 1: totals(st); break;
    case 2: description(st); break;
    case 3: sums(st); break;
    case 4: phases(st); break;
    case 5: reaction(st); break;
    case 6: lookmin(st); break;
    case 7: datafile(st); break;
    default: break;
  }
}
