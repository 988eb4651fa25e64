// READ: the keyword reader of the input file and of the data file.
// READ(1) reads one problem from unit 1: its title card, its option card and
// its keyword blocks up to an END card that passes the checks of the blocks
// the options need; it returns to the driver, which computes the problem.  At
// the end of the input file where a title is expected it writes the end line
// of the report and DONE on the console, and ends the run normally.  READ(2)
// reads the data file GELVARN.THM on unit 3 (definition blocks only) and
// returns at its END card.
//
// Blocks: TEMP, MINERALS, SOLUTION, REACTION, STEPS and NEUTRAL belong to a
// problem (unit 1); ELEMENTS, SPECIES, LOOK MIN and SUMS define the chemistry
// and are read from the unit being read.  Every block writes its heading to
// the report; cards are echoed only when they come from the input file.
//
// Reads the cards of the unit (1 or 2 as N), IOPT of the problem being read,
// the limits MAXEL, MAXSP, MAXMN.
// Sets TITLE, IOPT, and every array of the blocks it reads: ENAME, GFW
// (ELEMENTS); SNAME, NCOMP, LSP, CSP, Z, V, AION, IGAM, GAMA, GAMB, ALKSP,
// LKSP, DHSP, IANSP, ANSP (SPECIES); the LOOK MIN and SUMS lists; SAVTOT,
// IUNITS, DENS, ISOLN, PH, PE and the temperature of each solution, SLOTOK
// cleared (SOLUTION); the minerals (MINERALS); the reaction (REACTION);
// STEPV, NSTEPS (STEPS); TEMPV (TEMP); NEUPOS, NEUNEG (NEUTRAL); the redox
// states given (st.rdx).
//
// Kept between calls (in State): IERR (set by CHKSPMN), IFILE, IUNIT, the
// block-seen flags SEEN(1..11) (LOOK MIN, SUMS and NEUTRAL stay set for the
// run), the LOOK MIN and SUMS counts at the end of the last such blocks
// (NLOOKS, NSUMSS, restored at each problem), the last keyword card (KEYW,
// KEYN) and NCOMPX, the data-file species kept out of the model.
//
// Every value that would index outside the arrays, or that would give a
// silently wrong result, is refused where it is read: the card is echoed,
// then the run ends with a message naming the file, the line, the field, the
// value and the limit.
//
// Species kept out of the model: a data-file species whose reaction names a
// component outside 1..30 is reported by CHKSPMN, and the run goes on with
// it.  At the data file's END its NCOMP is set to 0 (its count kept in
// NCOMPX, so CHKSPMN still reports it after later SPECIES blocks, as it
// would a species it checks), so INOUT never takes it into a calculation:
// a species above 30 without a reaction never takes part.  A MINERALS card
// that names it (or a species formed from a kept-out master species) is
// refused; a LOOK MIN entry that names it gets a warning and is never shown
// (its species never takes part).  A kept-out master species 4..30 must
// never become an unknown: positive concentrations, MINERALS components and
// REACTION components that name it are refused; when H+, the electron or
// water is kept out, no solution or step can be computed and a problem that
// asks for one is refused.  A later SPECIES card for the species clears the
// mark.
#include <cmath>
#include <cstdio>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"
#include "input/cards.h"

using gelvarn::end_status;
using gelvarn::failed_problem;
using gelvarn::note_line;
using gelvarn::redox_name;
using gelvarn::redox_state;
using gelvarn::redox_states_text;
using gelvarn::redox_table;
using gelvarn::summary;
using gelvarn::temp_ok;
using gelvarn::thm_path;

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::Target;
using gelvarn::blank_rest;
using gelvarn::console_text;
using gelvarn::fatal;
using gelvarn::format;
using gelvarn::name_text;
using gelvarn::number_text;
using gelvarn::open_unit;
using gelvarn::readf;
using gelvarn::stop;
using gelvarn::title_items;
using gelvarn::title_targets;
using gelvarn::warn;
using gelvarn::write;

namespace {

using namespace gelvarn::cards;

// ---------------------------------------------------------------------------
// Keywords, and the messages about the chemistry that only READ gives.

// The keyword table, in keyword-number order 1..11.
const char* const kKEY[12] = {"",         "TEMP    ", "MINERALS", "SOLUTION",
                              "REACTION", "STEPS   ", "ELEMENTS", "SPECIES ",
                              "END     ", "LOOK MIN", "SUMS    ", "NEUTRAL "};
enum : int { TEMP = 1, MINERALS, SOLUTION, REACTION, STEPS, ELEMENTS, SPECIES, END, LOOKMIN,
             SUMS, NEUTRAL };

// A data-file species kept out of the model (see the head of this file).
bool kept_out(const State& st, int S) { return S >= 1 && S <= kMAXSP && st.NCOMPX[S] > 0; }

// Why species S cannot stand in a mineral reaction, or "" when it can.
std::string unusable(const State& st, int S) {
  if (kept_out(st, S))
    return "SPECIES " + num(S) + " (" + name_text(st.SNAME[S]) +
           ") IS KEPT OUT OF EVERY CALCULATION: ITS REACTION IN THE DATA FILE NAMES A "
           "MASTER SPECIES OUTSIDE 1..30.";
  if (S <= kMAXEL) return "";
  if (st.NCOMP[S] == 0)
    return "SPECIES " + num(S) +
           " HAS NO FORMATION REACTION (NO SPECIES CARD GAVE IT ONE); IT WOULD VANISH FROM "
           "THE REACTION IN MASTER SPECIES.";
  for (int L = 1; L <= st.NCOMP[S]; ++L)
    if (kept_out(st, st.LSP(S, L)))
      return "SPECIES " + num(S) + " IS FORMED FROM MASTER SPECIES " +
             num(st.LSP(S, L)) +
             ", WHICH IS KEPT OUT OF EVERY CALCULATION (ITS REACTION IN THE DATA FILE NAMES A "
             "MASTER SPECIES OUTSIDE 1..30).";
  return "";
}

bool water_kept_out(const State& st) { return kept_out(st, 1) || kept_out(st, 2) || kept_out(st, 3); }
const char* const kWATER_OUT =
    "H+, THE ELECTRON OR WATER (SPECIES 1 TO 3) IS KEPT OUT OF EVERY CALCULATION: ITS "
    "REACTION IN THE DATA FILE NAMES A MASTER SPECIES OUTSIDE 1..30.  NO SOLUTION CAN BE "
    "COMPUTED UNTIL A SPECIES CARD REDEFINES IT.";

// " (NAME)" of element K for a message, "" when no ELEMENTS card named it.
std::string element_name(const State& st, int K) {
  if (st.ENAME[K] == Name{}) return "";
  return " (" + name_text(st.ENAME[K]) + ")";
}

const char* const kTEMP_RANGE =
    "THE WATER FORMULAS HOLD FROM ABOUT -154 C TO BELOW 374.11 C.";

// ---------------------------------------------------------------------------
// Blocks of a problem (always read from the input file, unit 1).

void temp_block(State& st) {
  static const Format F_HEAD = format(" (1X,'TEMP')");
  static const Format F_CARD = format(" (8F10.1)");
  static const Format F_ECHO = format(" (1X,8G10.3)");
  write(st, 2, F_HEAD);
  st.SEEN[TEMP] = 1;
  if (st.IOPT[4] == 0) return;
  const long kline = st.io.in.line;
  int n = st.IOPT[4];
  if (st.IOPT[4] == 3) {
    n = st.NSTEPS;
    if (n <= 0)
      refuse(st, 1, kline, "TEMP",
             "IOPT(4) = 3 TAKES ONE TEMPERATURE PER STEP, BUT NSTEPS ON THE OPTION CARD IS " +
                 num(n) + ": NO TEMPERATURE WOULD BE READ.  NSTEPS MUST BE 1 TO " +
                 num(kMAXSTEP) + ".");
    if (n > kMAXSTEP)
      refuse(st, 1, kline, "TEMP",
             bad_count("IOPT(4) = 3 TAKES ONE TEMPERATURE PER STEP; THE NUMBER OF STEPS NSTEPS "
                       "(COLUMNS 11-12 OF THE OPTION CARD)",
                       n, kMAXSTEP));
  }
  if (n < 0) refuse(st, 1, kline, "TEMP", bad_count("THE NUMBER OF TEMPERATURES IOPT(4)", n, kMAXSTEP));
  std::array<R4, kMAXSTEP + 1> T{};
  read_list(st, 1, F_CARD, F_ECHO, true, n, T.data());
  for (int K = 1; K <= n; ++K) {
    if (!temp_ok(T[K]))
      refuse(st, 1, line_of(st.io.in.line, n, 8, K), "TEMP",
             "TEMPERATURE " + num(K) + " (" + entry_cols(K, 8, 10, 10) + ") IS " +
                 num(T[K]) + " C.\n" + kTEMP_RANGE);
  }
  for (int K = 1; K <= n; ++K) st.TEMPV[K] = T[K];
}

void minerals_block(State& st) {
  static const Format F_HEAD = format(" (1X,'MINERALS')");
  static const Format F_CARD = format(" (A8,2X,I2,3X,3F10.2,5X,I1,9X,F10.3)");
  static const Format F_ECHO = format(" (1X,A8,2X,I2,3X,3G10.3,5X,I1,9X,F10.3)");
  static const Format F_PAIRS = format(" ((5(I4,F11.3)))");
  static const Format F_EPAIRS = format(" ((1X,5(I4,G11.3)))");
  static const Format F_AN = format(" (5E12.5)");
  static const Format F_EAN = format(" (1X,1P5E12.4)");
  write(st, 2, F_HEAD);
  for (int I = 1;; ++I) {
    Name NM{};
    I2 NC = 0, IAN = 0;
    R4 TH = 0, LK = 0, DH = 0, SI = 0;
    readf(st, 1, F_CARD, {NM, NC, TH, LK, DH, IAN, SI});
    const long line = st.io.in.line;
    write(st, 2, F_ECHO, {NM, NC, TH, LK, DH, IAN, SI});
    if (NC == 0) break;  // the card that ends the block; its other fields are not used
    if (NC < 0 || NC > kMAXCMN)
      refuse(st, 1, line, "MINERALS",
             "MINERAL " + name_text(NM) + ": " +
                 bad_count("THE NUMBER OF REACTION COMPONENTS (COLUMNS 11-12)", NC, kMAXCMN));
    if (I > kMAXMN)
      refuse(st, 1, line, "MINERALS",
             "MINERAL " + name_text(NM) + " IS MINERAL " + num(I) +
                 " OF THE BLOCK, ABOVE THE LIMIT OF " + num(kMAXMN) + " MINERALS.");
    check_flag(st, 1, line, "MINERALS", IAN, 51);

    for (int P = 1; P < I; ++P)
      if (st.MNAME[P] == NM)
        refuse(st, 1, line, "MINERALS",
               "MINERAL " + name_text(NM) + " (COLUMNS 1-8) IS NAMED TWICE IN THIS MINERALS BLOCK, AS "
               "MINERAL " + num(P) + " AND AS MINERAL " + num(I) +
               ": ITS EQUATION WOULD STAND TWICE IN THE SYSTEM, WHICH THEN HAS NO SOLUTION.");

    std::array<I2, kMAXCMN + 1> L{};
    std::array<R4, kMAXCMN + 1> C{};
    read_pairs(st, 1, F_PAIRS, F_EPAIRS, true, NC, L.data(), C.data());
    bool any = false;
    for (int J = 1; J <= NC; ++J) any = any || C[J] != 0.0f;
    if (!any)
      refuse(st, 1, st.io.in.line, "MINERALS",
             "MINERAL " + name_text(NM) + ": THE COEFFICIENT OF EVERY ONE OF ITS " +
                 num(NC) + (NC == 1 ? " COMPONENT" : " COMPONENTS") +
                 " (COLUMNS 5-15, 20-30, ... OF THE REACTION CARDS) IS 0: THE MINERAL HAS NO REACTION.");
    for (int J = 1; J <= NC; ++J) {
      const long pl = line_of(st.io.in.line, NC, 5, J);
      const std::string at = "MINERAL " + name_text(NM) + ", COMPONENT " + num(J) + " (" +
                             entry_cols(J, 5, 15, 4) + ")";
      if (L[J] < 1 || L[J] > kMAXSP)
        refuse(st, 1, pl, "MINERALS", bad_number(at + ": THE SPECIES NUMBER", L[J], 1, kMAXSP));
      const std::string why = unusable(st, L[J]);
      if (!why.empty()) refuse(st, 1, pl, "MINERALS", at + ":\n" + why);
    }

    st.NMIN = static_cast<I2>(I);
    st.MNAME[I] = NM;
    st.NSPMN[I] = NC;
    st.THMN[I] = TH;
    st.LKMN[I] = LK;
    st.DHMN[I] = DH;
    st.IANMN[I] = IAN;
    st.SIMN[I] = SI;
    for (int J = 1; J <= NC; ++J) {
      st.LSPMN(I, J) = L[J];
      st.CSPMN(I, J) = C[J];
    }
    if (IAN != 0) {
      readf(st, 1, F_AN, {st.ANMN(I, 1), st.ANMN(I, 2), st.ANMN(I, 3), st.ANMN(I, 4), st.ANMN(I, 5)});
      write(st, 2, F_EAN, {st.ANMN(I, 1), st.ANMN(I, 2), st.ANMN(I, 3), st.ANMN(I, 4), st.ANMN(I, 5)});
    }
  }
  MINCON(st);
  CHKSPMN(st, 2);
  st.SEEN[MINERALS] = 1;
}

// The echo of the concentration pairs: the designed one when every pair
// gives a total; otherwise each element field as it was read, a state as
// its element number, sign and valence, one column wider so that a state
// stands apart from the concentration before it.
void echo_pairs(State& st, const Format& totals, const Format& states, int NC, const I2* E,
                const I2* VL, const R8* C) {
  Items out = no_items();
  bool any = false;
  for (int J = 1; J <= NC; ++J) any = any || VL[J] != kNOVAL;
  std::array<std::array<char, 24>, kMAXEL + 1> T{};
  for (int J = 1; J <= NC; ++J) {
    if (!any) {
      add(out, Item(E[J]));
    } else {
      if (VL[J] == kNOVAL) {
        if (E[J] >= -999 && E[J] <= 9999) {
          std::snprintf(T[J].data(), 24, "%5d", E[J]);
        } else {
          std::snprintf(T[J].data(), 24, " ****");  // as I4 writes what it cannot hold
        }
      } else {
        std::snprintf(T[J].data(), 24, "%3d%c%d", E[J], VL[J] < 0 ? '-' : '+', VL[J] < 0 ? -VL[J] : VL[J]);
      }
      add(out, Item(T[J].data(), 5));
    }
    add(out, Item(C[J]));
  }
  write(st, 2, any ? states : totals, all(out));
}

// A redox state on a SOLUTION card: of an element 4..30 that is not the
// alkalinity, in a valence that the element's species have.
void check_state(State& st, long line, const std::string& card, int J, int K, int v, int IALKS) {
  const std::string pair = "CONCENTRATION " + num(J) + " (" + entry_cols(J, 5, 15, 4) + ")";
  if (K < 4)
    refuse(st, 1, line, card, pair + " GIVES A REDOX STATE OF ELEMENT " + num(K) +
                                  "; ONLY ELEMENTS 4 TO 30 HAVE REDOX STATES.");
  if (st.ENAME[K] == Name{})
    refuse(st, 1, line, card, pair + " GIVES A REDOX STATE OF ELEMENT " + num(K) +
                                  ", BUT NO ELEMENTS CARD HAS DEFINED ELEMENT " + num(K) + ".");
  if (K == IALKS)
    refuse(st, 1, line, card, pair + " GIVES A REDOX STATE OF ELEMENT " + num(K) +
                                  element_name(st, K) +
                                  ", WHICH THE CARD GIVES AS ALKALINITY; AN ALKALINITY HAS NO STATES.");
  if (redox_state(st, K, v)) return;
  const std::string have = redox_states_text(st, K);
  refuse(st, 1, line, card,
         pair + " GIVES ELEMENT " + num(K) + element_name(st, K) + " WITH VALENCE " +
             (v < 0 ? "-" : "+") + num(v < 0 ? -v : v) +
             ", BUT NO SPECIES OF THE DATA HAS THAT STATE; ITS STATES ARE " + have + ".");
}

void solution_block(State& st, char col10) {
  static const Format F_HEAD = format(" (1X,'SOLUTION ',I1)");
  static const Format F_TITLE = format("(20A4)");
  static const Format F_ETITLE = format(" (1X,20A4)");
  static const Format F_CARD = format(" (I2,I3,I2,3X,4F10.0)");
  static const Format F_ECHO = format(" (1X,I2,I3,I2,3X,4G10.3)");
  static const Format F_PAIRS = format(" ((5(I4,D11.3)))");
  static const Format F_EPAIRS = format(" ((1X,5(I4,1PD11.3)))");
  // The echo of a block that gives redox states: the element field as read.
  static const Format F_ESTATES = format(" ((1X,5(A5,1PD10.3)))");

  if (col10 != '1' && col10 != '2') {
    // The byte as the message can show it: a control byte (a NUL, a tab)
    // or a byte above 126 as its code.
    const unsigned char c = static_cast<unsigned char>(col10);
    char shown[8];
    if (c >= 0x20 && c < 0x7f) {
      std::snprintf(shown, sizeof shown, "\"%c\"", col10);
    } else {
      std::snprintf(shown, sizeof shown, "\\x%02x", c);
    }
    refuse(st, 1, st.io.in.line, "SOLUTION KEYWORD",
           std::string("THE SOLUTION NUMBER IN COLUMN 10 IS ") + shown + "; IT MUST BE 1 OR 2.");
  }
  const I2 N = static_cast<I2>(col10 - '0');
  write(st, 2, F_HEAD, {N});
  readf(st, 1, F_TITLE, title_targets(st.STITLE[N]));
  write(st, 2, F_ETITLE, title_items(st.STITLE[N]));

  I2 NC = 0, IALKS = 0, IUNITS = 0;
  R8 PH = 0, PE = 0;
  R4 TC = 0, DENS = 0;
  readf(st, 1, F_CARD, {NC, IALKS, IUNITS, PH, PE, TC, DENS});
  const long line = st.io.in.line;
  if (DENS == 0.0f) DENS = 1.0f;
  write(st, 2, F_ECHO, {NC, IALKS, IUNITS, PH, PE, TC, DENS});
  const std::string card = "SOLUTION " + num(N);
  if (NC < 0 || NC > kMAXEL)
    refuse(st, 1, line, card, bad_count("THE NUMBER OF CONCENTRATIONS (COLUMNS 1-2)", NC, kMAXEL));
  if (IALKS != 0 && (IALKS < 4 || IALKS > kMAXEL))
    refuse(st, 1, line, card,
           "THE ALKALINITY ELEMENT (COLUMNS 3-5) IS " + num(IALKS) +
               "; IT MUST BE 0 (NONE) OR AN ELEMENT 4 TO 30.");
  if (!temp_ok(TC))
    refuse(st, 1, line, card, "THE TEMPERATURE (COLUMNS 31-40) IS " + num(TC) + " C.\n" + kTEMP_RANGE);
  // Codes 1 and 2 divide by the density: a negative one would leave every
  // concentration negative, and so unconverted.
  if ((IUNITS == 1 || IUNITS == 2) && DENS < 0.0f)
    refuse(st, 1, line, card,
           "THE DENSITY (COLUMNS 41-50) IS " + num(DENS) + " WITH UNITS CODE " +
               num(IUNITS) + "; IT CANNOT BE NEGATIVE.");
  // 10**-pH and 10**-pe are the totals of H+ and the electron: both must be
  // ordinary positive numbers.
  if (!std::isnormal(std::pow(10.0, -PH)))
    refuse(st, 1, line, card,
           "THE PH (COLUMNS 11-20) IS " + num(PH) + "; 10**-PH IS NOT A REPRESENTABLE POSITIVE NUMBER.");
  if (!std::isnormal(std::pow(10.0, -PE)))
    refuse(st, 1, line, card,
           "THE PE (COLUMNS 21-30) IS " + num(PE) + "; 10**-PE IS NOT A REPRESENTABLE POSITIVE NUMBER.");
  if (water_kept_out(st)) refuse(st, 1, line, card, kWATER_OUT);

  // The pairs of the block, then the value each element ends with (a
  // repeated element keeps the last one) and the card that gave it.
  std::array<I2, kMAXEL + 1> E{};
  std::array<R8, kMAXEL + 1> C{};
  std::array<R8, kMAXEL + 1> VAL{};
  std::array<long, kMAXEL + 1> AT{};
  std::array<I2, kMAXEL + 1> VL{};   // valence of pair J, kNOVAL for a total
  StateTotals SV{};                  // the states given, by element and valence
  std::array<I2, kMAXEL + 1> HAS{};  // 1: element K is given by states
  if (NC != 0) {
    Targets in = no_targets();
    for (int J = 1; J <= NC; ++J) {
      add(in, Target(E[J], VL[J]));
      add(in, Target(C[J]));
    }
    readf(st, 1, F_PAIRS, all(in));
    echo_pairs(st, F_EPAIRS, F_ESTATES, NC, E.data(), VL.data(), C.data());
    for (int J = 1; J <= NC; ++J) {
      const long pl = line_of(st.io.in.line, NC, 5, J);
      if (E[J] < 1 || E[J] > kMAXEL)
        refuse(st, 1, pl, card,
               bad_number("THE ELEMENT NUMBER OF CONCENTRATION " + num(J) + " (" +
                              entry_cols(J, 5, 15, 4) + ")",
                          E[J], 1, kMAXEL));
      if (VL[J] != kNOVAL) {
        check_state(st, pl, card, J, E[J], VL[J], IALKS);
        const int K = E[J], i = VL[J] + kVAL0;
        if (HAS[K] != 0 && SV[K][i] != 0.0)
          warn(st, card + " CARD, LINE " + num(pl) + " OF " + st.io.in.name + ":\n" +
                       redox_name(st, K, VL[J]) + " IS GIVEN TWICE; THE LAST VALUE, " + num(C[J]) +
                       ", IS KEPT.");
        SV[K][i] = C[J];
        HAS[K] = 1;
        if (AT[K] == 0) AT[K] = pl;
        if (C[J] < 0.0)
          warn(st, card + " CARD, LINE " + num(pl) + " OF " + st.io.in.name + ":\n" +
                       redox_name(st, K, VL[J]) + " HAS A NEGATIVE CONCENTRATION, " + num(C[J]) +
                       " (PAIR " + num(J) + "); THE STATE IS LEFT OUT OF THE CALCULATION.");
        continue;
      }
      VAL[E[J]] = C[J];
      AT[E[J]] = pl;
    }
    // An element given by its states: the states hold, and a total given
    // beside them is held against their sum.
    for (int K = 4; K <= kMAXEL; ++K) {
      if (HAS[K] == 0) continue;
      R8 S = 0.0;
      for (int i = 0; i < kNVAL; ++i)
        if (SV[K][i] > 0.0) S = S + SV[K][i]; else SV[K][i] = 0.0;
      bool total = false;
      for (int J = 1; J <= NC; ++J) total = total || (E[J] == K && VL[J] == kNOVAL);
      if (total && std::fabs(VAL[K] - S) > 0.1 * S)
        warn(st, card + " CARD, LINE " + num(AT[K]) + " OF " + st.io.in.name + ":\nELEMENT " +
                     num(K) + element_name(st, K) + " IS GIVEN AS A TOTAL OF " +
                     num(VAL[K]) + " AND AS ITS REDOX STATES, WHOSE SUM IS " + num(S) +
                     "; THEY DIFFER BY MORE THAN 10 %.  THE STATES ARE USED.");
      VAL[K] = S;
    }
    // Slips kept as the design has them, with a warning: an element given
    // twice keeps its last value; a negative concentration leaves the
    // element out of the calculation.
    for (int J = 2; J <= NC; ++J) {
      if (VL[J] != kNOVAL) continue;  // a state given twice is warned above
      for (int P = J - 1; P >= 1; --P) {
        if (E[P] != E[J] || VL[P] != kNOVAL) continue;
        warn(st, card + " CARD, LINE " + num(line_of(st.io.in.line, NC, 5, J)) + " OF " + st.io.in.name +
                     ":\nELEMENT " + num(E[J]) + element_name(st, E[J]) +
                     " IS GIVEN TWICE, IN PAIR " + num(P) + " (" + num(C[P]) +
                     ") AND PAIR " + num(J) + " (" + num(C[J]) +
                     "); THE LAST VALUE IS KEPT.");
        break;
      }
    }
    for (int K = 4; K <= kMAXEL; ++K) {
      if (!(VAL[K] < 0.0) || HAS[K] != 0) continue;
      int J = NC;
      while (J > 1 && E[J] != K) --J;
      warn(st, card + " CARD, LINE " + num(AT[K]) + " OF " + st.io.in.name + ":\nELEMENT " +
                   num(K) + element_name(st, K) + " HAS A NEGATIVE CONCENTRATION, " +
                   num(VAL[K]) + " (PAIR " + num(J) +
                   "); THE ELEMENT IS LEFT OUT OF THE CALCULATION.");
    }
    for (int K = 4; K <= kMAXEL; ++K) {
      if (!(VAL[K] > 0.0)) continue;
      const std::string el = "ELEMENT " + num(K);
      if (st.ENAME[K] == Name{})
        refuse(st, 1, AT[K], card,
               el + " HAS A CONCENTRATION OF " + num(VAL[K]) +
                   ", BUT NO ELEMENTS CARD HAS DEFINED ELEMENT " + num(K) + ".");
      if (IUNITS >= 1 && IUNITS <= 3 && !(st.GFW[K] > 0.0f))
        refuse(st, 1, AT[K], card,
               el + " (" + name_text(st.ENAME[K]) + ") HAS A CONCENTRATION OF " + num(VAL[K]) +
                   " IN UNITS CODE " + num(IUNITS) +
                   ", BUT ITS GRAM FORMULA WEIGHT (ELEMENTS CARD) IS " + num(st.GFW[K]) +
                   "; IT MUST BE ABOVE 0 TO CONVERT THE CONCENTRATION.");
      if (kept_out(st, K))
        refuse(st, 1, AT[K], card,
               el + " (" + name_text(st.ENAME[K]) +
                   ") HAS A CONCENTRATION, BUT ITS MASTER SPECIES IS KEPT OUT OF EVERY "
                   "CALCULATION: ITS REACTION IN THE DATA FILE NAMES A MASTER SPECIES OUTSIDE 1..30.");
    }
  }

  st.IALKS[N] = IALKS;
  st.IUNITS[N] = IUNITS;
  st.PH = PH;
  st.PE = PE;
  st.SOLTC[N] = TC;
  st.DENS[N] = DENS;
  for (int K = 1; K <= st.MAXEL; ++K) st.SAVTOT(N, K) = 0.0;
  if (NC != 0) {
    for (int J = 1; J <= NC; ++J)
      if (VL[J] == kNOVAL) st.SAVTOT(N, E[J]) = C[J];
    // An element given by its states enters the conversion as their sum,
    // which the conversion scales as a whole: each state keeps its share.
    for (int K = 4; K <= kMAXEL; ++K)
      if (HAS[K] != 0) st.SAVTOT(N, K) = VAL[K];
    UNITS(st, N);
  }
  for (int K = 4; K <= kMAXEL; ++K) {
    st.rdx.split(N, K) = HAS[K];
    for (int i = 0; i < kNVAL; ++i)
      st.rdx.savts[N][K][i] = HAS[K] != 0 && VAL[K] > 0.0 ? st.SAVTOT(N, K) * (SV[K][i] / VAL[K]) : 0.0;
  }
  st.SAVTOT(N, 1) = std::pow(10.0, -st.PH);
  st.SAVTOT(N, 2) = std::pow(10.0, -st.PE);
  st.ISOLN[N] = 1;
  st.SLOTOK[N] = 0;  // an analysis, not yet a computed solution
  st.slotfail[N] = 0;
  st.SEEN[SOLUTION] = 1;
}

void reaction_block(State& st) {
  static const Format F_HEAD = format(" (1X,'REACTION')");
  static const Format F_CARD = format(" ((4(I4,2F8.3)))");
  static const Format F_ECHO = format(" ((1X,4(I4,2F8.3)))");
  if (st.NRXN == 0) return;
  write(st, 2, F_HEAD);
  const int n = st.NRXN;
  if (n < 0 || n > kMAXRXN)
    refuse(st, 1, st.io.in.line, "REACTION",
           bad_count("THE NUMBER OF REACTION COMPONENTS NRXN (COLUMNS 13-14 OF THE OPTION CARD)", n,
                     kMAXRXN));
  std::array<I2, kMAXRXN + 1> L{};
  std::array<R4, kMAXRXN + 1> C{}, V{};
  Targets in = no_targets();
  Items out = no_items();
  for (int K = 1; K <= n; ++K) {
    add(in, Target(L[K]));
    add(in, Target(C[K]));
    add(in, Target(V[K]));
  }
  readf(st, 1, F_CARD, all(in));
  for (int K = 1; K <= n; ++K) {
    add(out, Item(L[K]));
    add(out, Item(C[K]));
    add(out, Item(V[K]));
  }
  write(st, 2, F_ECHO, all(out));
  for (int K = 1; K <= n; ++K) {
    const long pl = line_of(st.io.in.line, n, 4, K);
    const std::string at = "COMPONENT " + num(K) + " (" + entry_cols(K, 4, 20, 4) + ")";
    if (L[K] < 0)
      refuse(st, 1, pl, "REACTION",
             at + ": THE COMPONENT NUMBER IS " + num(L[K]) + "; IT CANNOT BE NEGATIVE.");
    if (L[K] >= 4 && L[K] <= kMAXEL && kept_out(st, L[K]))
      refuse(st, 1, pl, "REACTION",
             at + " IS ELEMENT " + num(L[K]) +
                 ", WHOSE MASTER SPECIES IS KEPT OUT OF EVERY CALCULATION (ITS REACTION IN THE DATA "
                 "FILE NAMES A MASTER SPECIES OUTSIDE 1..30).");
  }
  R4 RTHOR = 0.0f;
  for (int K = 1; K <= n; ++K) {
    st.LRXN[K] = L[K];
    st.RCOEF[K] = C[K];
    st.RVAL[K] = V[K];
    RTHOR = RTHOR + C[K] * V[K];  // the THOR of one mole of reaction, in 4 bytes
    // A coefficient times its valence beyond the largest 4-byte real gives
    // the reaction no THOR that a step could carry.
    if (!std::isfinite(RTHOR))
      refuse(st, 1, line_of(st.io.in.line, n, 4, K), "REACTION",
             "COMPONENT " + num(K) + " (" + entry_cols(K, 4, 20, 4) +
                 "): ITS COEFFICIENT " + num(C[K]) + " (" + cols(20 * ((K - 1) % 4) + 5, 20 * ((K - 1) % 4) + 12) +
                 ") TIMES ITS VALENCE " + num(V[K]) + " (" + cols(20 * ((K - 1) % 4) + 13, 20 * ((K - 1) % 4) + 20) +
                 ") BRINGS THE THOR OF ONE MOLE OF REACTION BEYOND THE LARGEST 4-BYTE REAL.");
  }
  st.RTHOR = RTHOR;
  st.RXNLINE = st.io.in.line;
  st.SEEN[REACTION] = 1;
}

void steps_block(State& st) {
  static const Format F_HEAD = format(" (1X,'STEPS')");
  static const Format F_CARD = format(" (8F10.3)");
  static const Format F_ECHO = format(" (1X,8G10.3)");
  if (st.NSTEPS == 0 || st.IOPT[3] == 5) return;
  write(st, 2, F_HEAD);
  const int n = (st.IOPT[3] == 4) ? 1 : st.NSTEPS;
  if (n < 0 || n > kMAXSTEP)
    refuse(st, 1, st.io.in.line, "STEPS",
           bad_count("THE NUMBER OF STEPS NSTEPS (COLUMNS 11-12 OF THE OPTION CARD)", n, kMAXSTEP));
  std::array<R4, kMAXSTEP + 1> S{};
  read_list(st, 1, F_CARD, F_ECHO, true, n, S.data());
  st.STEPLINE = st.io.in.line;
  for (int K = 1; K <= n; ++K) {
    const std::string at = "STEP " + num(K) + " (" + entry_cols(K, 8, 10, 10) + ")";
    const long line = line_of(st.STEPLINE, n, 8, K);
    // A mixture's two fractions are F and 1 - F in 4 bytes: from 2**24 on,
    // 1 - F rounds, the fractions no longer sum to 1 and the totals of the
    // mixture lose every digit of the difference of the two solutions.
    if (st.IOPT[3] == 1 && !(std::fabs(S[K]) < 16777216.0f))
      refuse(st, 1, line, "STEPS",
             at + ": THE MIXING FRACTION OF SOLUTION 1 IS " + num(S[K]) +
                 "; FROM 2**24 (16777216) ON, 1 - FRACTION CANNOT BE HELD BESIDE IT IN 4 BYTES, SO NO "
                 "MIXTURE CAN BE FORMED.");
    // A titration's volume of the mixture, VOL1 + V, in 4 bytes.
    if (st.IOPT[3] == 2 && !std::isfinite(st.VOL1 + S[K]))
      refuse(st, 1, line, "STEPS",
             at + ": THE VOLUME OF SOLUTION 2 IS " + num(S[K]) + "; WITH THE " + num(st.VOL1) +
                 " VOLUME UNITS OF SOLUTION 1 (VOL1, COLUMNS 21-30 OF THE OPTION CARD) THE VOLUME "
                 "OF THE MIXTURE LIES BEYOND THE LARGEST 4-BYTE REAL.");
    st.STEPV[K] = S[K];
  }
  st.SEEN[STEPS] = 1;
}

void neutral_block(State& st) {
  static const Format F_HEAD = format(" (1X,'NEUTRAL')");
  static const Format F_CARD = format(" (2I5)");
  static const Format F_ECHO = format(" (1X,2I5)");
  write(st, 2, F_HEAD);
  I2 NEG = 0, POS = 0;
  readf(st, 1, F_CARD, {NEG, POS});
  const long line = st.io.in.line;
  write(st, 2, F_ECHO, {NEG, POS});
  if (NEG < 1 || NEG > kMAXEL)
    refuse(st, 1, line, "NEUTRAL",
           bad_number("THE ELEMENT FOR A NEGATIVE BALANCE (COLUMNS 1-5)", NEG, 1, kMAXEL));
  if (POS < 1 || POS > kMAXEL)
    refuse(st, 1, line, "NEUTRAL",
           bad_number("THE ELEMENT FOR A POSITIVE BALANCE (COLUMNS 6-10)", POS, 1, kMAXEL));
  st.NEUNEG = NEG;
  st.NEUPOS = POS;
  st.SEEN[NEUTRAL] = 1;
}

// ---------------------------------------------------------------------------
// Definition blocks (read from the unit being read; cards echoed only from
// the input file).

[[noreturn]] void index_out(State& st, I2 number, const Name& name, const char* keyword) {
  static const Format F_INDEX = format(
      " (1X,I4,2X,A8,5X,A8,' INDEX NUMBER IS OUT OF RANGE.'//1X,'CALCULATION TERMINATED!')");
  fatal(st, F_INDEX, {number, name, Item(keyword, 8)});
}

void elements_block(State& st) {
  static const Format F_HEAD = format(" (1X,'ELEMENTS')");
  static const Format F_CARD = format(" (A8,2X,I2,3X,F10.0)");
  static const Format F_ECHO = format(" (1X,A8,2X,I2,3X,F10.0)");
  const int u = st.IUNIT;
  const bool echo = st.IFILE == 0;
  write(st, 2, F_HEAD);
  for (;;) {
    Name NM{};
    I2 K = 0;
    R4 G = 0;
    readf(st, u, F_CARD, {NM, K, G});
    if (echo) write(st, 2, F_ECHO, {NM, K, G});
    if (K == 0) break;
    // H+, the electron and water (1..3) are built in.
    if (K <= 3 || K > st.MAXEL) index_out(st, K, NM, kKEY[ELEMENTS]);
    st.ENAME[K] = NM;
    st.GFW[K] = G;
  }
  st.SEEN[ELEMENTS] = 1;
}

// Each block keeps its own card and echo format texts and reads its cards in its own loop, as the
// other blocks do: the blocks have different cards.
void species_block(State& st) {
  static const Format F_HEAD = format(" (1X,'SPECIES')");
  static const Format F_NUM = format(" (I3)");
  static const Format F_ENUM = format(" (/1X,I3)");
  static const Format F_CARD1 = format(" (A8,2X,I3,I1,I1,6F10.3)");
  static const Format F_ECARD1 = format(" (1X,A8,2X,I3,I1,I1,6F10.3)");
  static const Format F_CARD2 = format(" (2F10.3,5E12.5)");
  static const Format F_ECARD2 = format(" (1X,2F10.3,5G11.5)");
  static const Format F_CARD3 = format(" (6(I3,F7.3))");
  static const Format F_ECARD3 = format(" (1X,6(I3,F7.3))");
  const int u = st.IUNIT;
  const bool echo = st.IFILE == 0;
  write(st, 2, F_HEAD);
  for (;;) {
    I2 I = 0;
    readf(st, u, F_NUM, {I});
    if (echo) write(st, 2, F_ENUM, {I});
    if (I == 0) {
      CHKSPMN(st, 1);
      redox_table(st);  // the states of the species as now defined
      break;
    }
    Name NM{};
    I2 NC = 0, IAN = 0, IG = 0;
    R4 Z = 0, V = 0, AION = 0, GAMA = 0, GAMB = 0, ALK = 0;
    readf(st, u, F_CARD1, {NM, NC, IAN, IG, Z, V, AION, GAMA, GAMB, ALK});
    if (I < 0 || I > st.MAXSP) index_out(st, I, NM, kKEY[SPECIES]);
    const long line = unit_of(st, u).line;
    if (echo) write(st, 2, F_ECARD1, {NM, NC, IAN, IG, Z, V, AION, GAMA, GAMB, ALK});
    const std::string card = "SPECIES " + num(I);
    if (NC < 0 || NC > kMAXCSP)
      refuse(st, u, line, card,
             "SPECIES " + name_text(NM) + ": " + bad_count("THE NUMBER OF COMPONENTS (COLUMNS 11-13)", NC, kMAXCSP));
    // A species without a reaction would never take part (and a master
    // species without one could not be computed): a slip, refused.
    if (NC == 0)
      refuse(st, u, line, card,
             "SPECIES " + name_text(NM) +
                 ": THE NUMBER OF COMPONENTS (COLUMNS 11-13) IS 0; A SPECIES NEEDS A REACTION OF 1 TO " +
                 num(kMAXCSP) + " COMPONENTS (A MASTER SPECIES ITSELF WITH COEFFICIENT 1).");
    check_flag(st, u, line, card, IAN, 14);
    // A negative ion size makes the Debye-Hueckel denominator vanish at
    // some ionic strength; 0 stays legal.
    if (AION < 0.0f)
      refuse(st, u, line, card,
             "SPECIES " + name_text(NM) + ": THE ION SIZE (COLUMNS 36-45) IS " + num(AION) +
                 "; IT CANNOT BE NEGATIVE.");
    if (IG == 1 && GAMA < 0.0f)
      refuse(st, u, line, card,
             "SPECIES " + name_text(NM) + ": THE ION SIZE OF THE TWO-PARAMETER EQUATION (COLUMNS 46-55) IS " +
                 num(GAMA) + "; IT CANNOT BE NEGATIVE.");
    st.SNAME[I] = NM;
    st.NCOMP[I] = NC;
    st.IANSP[I] = IAN;
    st.IGAM[I] = IG;
    st.Z[I] = Z;
    st.V[I] = V;
    st.AION[I] = AION;
    st.GAMA[I] = GAMA;
    st.GAMB[I] = GAMB;
    st.ALKSP[I] = ALK;
    st.NCOMPX[I] = 0;  // redefined: no longer kept out
    if (I == 2) {
      // The electron: no valence of its own, charge -1, whatever the card says.
      st.V[2] = 0.0f;
      st.Z[2] = -1.0f;
    }
    readf(st, u, F_CARD2, {st.LKSP[I], st.DHSP[I], st.ANSP(I, 1), st.ANSP(I, 2), st.ANSP(I, 3),
                           st.ANSP(I, 4), st.ANSP(I, 5)});
    if (echo)
      write(st, 2, F_ECARD2, {st.LKSP[I], st.DHSP[I], st.ANSP(I, 1), st.ANSP(I, 2), st.ANSP(I, 3),
                              st.ANSP(I, 4), st.ANSP(I, 5)});
    std::array<I2, kMAXCSP + 1> L{};
    std::array<R4, kMAXCSP + 1> C{};
    read_pairs(st, u, F_CARD3, F_ECARD3, echo, NC, L.data(), C.data());
    bool any = false;
    for (int J = 1; J <= NC; ++J) any = any || C[J] != 0.0f;
    if (!any)
      refuse(st, u, unit_of(st, u).line, card,
             "SPECIES " + name_text(NM) + ": THE COEFFICIENT OF EVERY ONE OF ITS " +
                 num(NC) + (NC == 1 ? " COMPONENT" : " COMPONENTS") +
                 " (COLUMNS 4-10, 14-20, ... OF THE REACTION CARD) IS 0: THE SPECIES HAS NO REACTION.");
    for (int J = 1; J <= NC; ++J) {
      st.LSP(I, J) = L[J];
      st.CSP(I, J) = C[J];
    }
  }
  st.SEEN[SPECIES] = 1;
}

// A LOOK MIN entry that names a species without a reaction is never shown:
// say so once, when the block that gave the entry ends.
void warn_lookmin(State& st, int I) {
  static const Format F_WARN = format(
      " (/1X,'***** WARNING:  LOOK MIN MINERAL',I4,2X,A8,' NAMES SPECIES',I4,','/17X,'WHICH HAS NO REACTION: THE MINERAL IS NEVER SHOWN.')");
  for (int J = 1; J <= st.NSPLK[I]; ++J) {
    const int S = st.LSPLK(I, J);
    if (kept_out(st, S) || (S > kMAXEL && st.NCOMP[S] == 0)) {
      write(st, 2, F_WARN, {I, st.NAMLK[I], S});
      return;
    }
  }
}

void lookmin_block(State& st) {
  static const Format F_HEAD = format(" (1X,'LOOK MIN')");
  static const Format F_FULL = format(" (/14X,'**** LOOK MIN ARRAY ALREADY HAS 40 MINERALS. ****')");
  static const Format F_CARD = format(" (A8,2X,I2,13X,2F10.2,5X,I1)");
  static const Format F_ECHO = format(" (1X,A8,2X,I2,13X,2G10.3,5X,I1)");
  static const Format F_PAIRS = format(" ((5(I4,F11.3)))");
  static const Format F_EPAIRS = format(" ((1X,5(I4,G11.3)))");
  static const Format F_AN = format(" (5E12.5)");
  static const Format F_EAN = format(" (1X,1P5E12.4)");
  const int u = st.IUNIT;
  const bool echo = st.IFILE == 0;
  std::array<bool, kMAXLK + 1> given{};  // entries this block defined or replaced
  write(st, 2, F_HEAD);
  int I = st.NLOOK;
  for (;;) {
    if (I == kMAXLK) write(st, 2, F_FULL);
    Name NM{};
    I2 NC = 0, IAN = 0;
    R4 LK = 0;
    R8 DH = 0;
    readf(st, u, F_CARD, {NM, NC, LK, DH, IAN});
    const long line = unit_of(st, u).line;
    if (echo) write(st, 2, F_ECHO, {NM, NC, LK, DH, IAN});
    if (is(NM, "DELETE  ")) {  // the list is emptied; the next mineral is entry 1
      st.NLOOK = 0;
      I = 0;
      given = {};
      continue;
    }
    if (NC == 0) break;
    if (NC < 0 || NC > kMAXCMN)
      refuse(st, u, line, "LOOK MIN",
             "MINERAL " + name_text(NM) + ": " +
                 bad_count("THE NUMBER OF REACTION COMPONENTS (COLUMNS 11-12)", NC, kMAXCMN));
    check_flag(st, u, line, "LOOK MIN", IAN, 51);

    std::array<I2, kMAXCMN + 1> L{};
    std::array<R4, kMAXCMN + 1> C{};
    read_pairs(st, u, F_PAIRS, F_EPAIRS, echo, NC, L.data(), C.data());
    for (int J = 1; J <= NC; ++J) {
      if (L[J] < 1 || L[J] > kMAXSP)
        refuse(st, u, line_of(unit_of(st, u).line, NC, 5, J), "LOOK MIN",
               bad_number("MINERAL " + name_text(NM) + ", COMPONENT " + num(J) + " (" +
                              entry_cols(J, 5, 15, 4) + "): THE SPECIES NUMBER",
                          L[J], 1, kMAXSP));
    }

    // The target: an entry of the same name keeps its place and takes the
    // new data; a new mineral goes after the last entry, or replaces entry
    // 40 when the list is full.
    int T = 0;
    for (int J = 1; J <= I; ++J) {
      if (st.NAMLK[J] == NM) {
        T = J;
        break;
      }
    }
    if (T == 0) {
      T = (I == kMAXLK) ? kMAXLK : I + 1;
      st.NAMLK[T] = NM;
      st.NLOOK = static_cast<I2>(T);
    }
    st.NSPLK[T] = NC;
    st.LKLK[T] = LK;
    st.DHLK[T] = DH;
    st.IANLK[T] = IAN;
    for (int J = 1; J <= NC; ++J) {
      st.LSPLK(T, J) = L[J];
      st.CSPLK(T, J) = C[J];
    }
    given[T] = true;
    if (IAN != 0) {
      readf(st, u, F_AN, {st.ANLK(T, 1), st.ANLK(T, 2), st.ANLK(T, 3), st.ANLK(T, 4), st.ANLK(T, 5)});
      if (echo)
        write(st, 2, F_EAN, {st.ANLK(T, 1), st.ANLK(T, 2), st.ANLK(T, 3), st.ANLK(T, 4), st.ANLK(T, 5)});
    }
    I = st.NLOOK;
  }
  st.NLOOKS = st.NLOOK;
  COMB(st, 3);
  for (int J = 1; J <= st.NLOOK; ++J)
    if (given[J]) warn_lookmin(st, J);
  st.SEEN[LOOKMIN] = 1;
}

void sums_block(State& st) {
  static const Format F_HEAD = format(" (1X,'SUMS')");
  static const Format F_CARD = format(" (A8,2X,I2)");
  static const Format F_ECHO = format(" (1X,A8,2X,I2)");
  static const Format F_LIST = format(" (20I4)");
  static const Format F_ELIST = format(" (1X,20I4)");
  const int u = st.IUNIT;
  const bool echo = st.IFILE == 0;
  write(st, 2, F_HEAD);
  int I = st.NSUMS;
  for (;;) {
    Name NM{};
    I2 NC = 0;
    readf(st, u, F_CARD, {NM, NC});
    const long line = unit_of(st, u).line;
    if (echo) write(st, 2, F_ECHO, {NM, NC});
    if (is(NM, "DELETE  ")) {
      st.NSUMS = 0;
      I = 0;
      continue;
    }
    if (NC == 0) break;
    if (NC < 0 || NC > kMAXSUMSP)
      refuse(st, u, line, "SUMS",
             "SUM " + name_text(NM) + ": " + bad_count("THE NUMBER OF SPECIES (COLUMNS 11-12)", NC, kMAXSUMSP));
    if (I >= kMAXSUM)
      refuse(st, u, line, "SUMS",
             "SUM " + name_text(NM) + " WOULD BE SUM " + num(I + 1) +
                 ", ABOVE THE LIMIT OF " + num(kMAXSUM) + " SUMS.");
    std::array<I2, kMAXSUMSP + 1> L{};
    read_list(st, u, F_LIST, F_ELIST, echo, NC, L.data());
    for (int J = 1; J <= NC; ++J) {
      if (L[J] < 1 || L[J] > kMAXSP)
        refuse(st, u, line_of(unit_of(st, u).line, NC, 20, J), "SUMS",
               bad_number("SUM " + name_text(NM) + ": ENTRY " + num(J) + " (" +
                              entry_cols(J, 20, 4, 4) + "), THE SPECIES NUMBER",
                          L[J], 1, kMAXSP));
    }
    ++I;
    st.SUMNAM[I] = NM;
    st.NSUMSP[I] = NC;
    for (int J = 1; J <= NC; ++J) st.LSUMSP(I, J) = L[J];
    st.NSUMS = static_cast<I2>(I);
  }
  st.NSUMSS = st.NSUMS;
  st.SEEN[SUMS] = 1;
}

// ---------------------------------------------------------------------------
// END cards.

// The end of the data file: species whose reaction names a component
// outside 1..30 are kept out of the model, and the electron takes its fixed
// valence and charge.
void data_end(State& st) {
  for (int I = 1; I <= st.MAXSP; ++I) {
    if (st.NCOMP[I] <= 0) continue;
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      if (st.LSP(I, J) < 1 || st.LSP(I, J) > st.MAXEL) {
        st.NCOMPX[I] = st.NCOMP[I];
        st.NCOMP[I] = 0;
        break;
      }
    }
  }
  st.V[2] = 0.0f;
  st.Z[2] = -1.0f;
}

// The END card of a problem.  True when the problem is to be computed, false
// when it lacks blocks and is skipped; the other outcomes end the run.
bool problem_end(State& st, long opt_line) {
  static const Format F_LACK = format(
      " (//1X,78('*')/19X,'TERMINAL ERROR:  INPUT LACKED ',A8,' CARDS!'/1X,78('*'))");
  static const Format F_DONE = format(" (1X,'DONE!')");
  if (st.IERR > 0) {  // faulty reactions, already reported in the report
    console_text(st, "PROBLEM " + num(st.tally.problems) +
                         ": REACTIONS OF ITS SPECIES OR MINERALS BLOCKS DO NOT BALANCE OR NAME A "
                         "MASTER\nSPECIES OUT OF RANGE (THE REPORT LISTS THEM).\nCALCULATION TERMINATED!");
    stop(st, 1);
  }

  // A REACTION component that is an element must be one the run defined;
  // the ELEMENTS block may follow the REACTION block, so this is checked
  // here.
  if (st.SEEN[REACTION])
    for (int K = 1; K <= st.NRXN; ++K) {
      const int L = st.LRXN[K];
      if (L < 4 || L > kMAXEL || st.ENAME[L] != Name{}) continue;
      refuse(st, 1, line_of(st.RXNLINE, st.NRXN, 4, K), "REACTION",
             "COMPONENT " + num(K) + " (" + entry_cols(K, 4, 20, 4) +
                 "): THE COMPONENT NUMBER IS " + num(L) + ", ELEMENT " +
                 num(L) + ", WHICH NO ELEMENTS CARD HAS DEFINED.");
    }

  // The amount of an element a step adds is its coefficient times the
  // moles of reaction of the step (at most STEPS(1) in equal increments).
  // Beyond kMAXTOT mol/kg no species distribution can hold the total: the
  // model bounds every molality there.  The charge component likewise.
  if (st.SEEN[REACTION] && st.SEEN[STEPS] && (st.IOPT[3] == 3 || st.IOPT[3] == 4)) {
    const int n = st.IOPT[3] == 4 ? 1 : st.NSTEPS;
    for (int J = 1; J <= n; ++J)
      for (int K = 1; K <= st.NRXN; ++K) {
        const int L = st.LRXN[K];
        if (L != 0 && (L < 4 || L > kMAXEL)) continue;
        const R8 add = static_cast<R8>(st.RCOEF[K]) * static_cast<R8>(st.STEPV[J]);
        if (std::fabs(add) <= kMAXTOT) continue;
        refuse(st, 1, line_of(st.STEPLINE, n, 8, J), "STEPS",
               "STEP " + num(J) + " (" + entry_cols(J, 8, 10, 10) + "): " +
                   num(st.STEPV[J]) + " MOLES OF REACTION" +
                   (st.IOPT[3] == 4 ? std::string(" (THE LAST OF THE EQUAL INCREMENTS)") : std::string()) +
                   " TIMES THE COEFFICIENT " + num(st.RCOEF[K]) + " OF COMPONENT " +
                   num(K) + " (REACTION CARD, LINE " +
                   num(line_of(st.RXNLINE, st.NRXN, 4, K)) + ", " +
                   cols(20 * ((K - 1) % 4) + 5, 20 * ((K - 1) % 4) + 12) + ") ADD " +
                   number_text("%.3E", add) + (L == 0 ? " EQUIVALENTS OF CHARGE" : " MOLES OF " + name_text(st.ENAME[L])) +
                   " PER KG OF WATER, BEYOND THE " + number_text("%.0E", kMAXTOT) +
                   " THAT THE SPECIES OF A WATER CAN HOLD.");
      }
  }

  // A later failing check replaces an earlier one.
  const I2 O2 = st.IOPT[2], O3 = st.IOPT[3], O4 = st.IOPT[4];
  int miss = 0;
  if (O4 > 0 && !st.SEEN[TEMP]) miss = TEMP;
  if (O3 > 0 && O3 < 5 && !st.SEEN[STEPS]) miss = STEPS;
  if (O3 >= 3 && O3 < 5 && !st.SEEN[REACTION]) miss = REACTION;
  if (O3 == 5 && !st.SEEN[MINERALS]) miss = MINERALS;
  if (O3 == 6 && !st.SEEN[MINERALS]) miss = MINERALS;
  if (O3 == 6 && !st.SEEN[REACTION]) miss = REACTION;
  if (O2 == 2 && !st.SEEN[NEUTRAL]) miss = NEUTRAL;

  if (miss == 0) {
    // The second neutrality pass adjusts H+ (1) or an element 4..30: the
    // electron and water have no row that could take the adjustment.
    const auto valid = [](I2 K) { return K == 1 || (K >= 4 && K <= kMAXEL); };
    if (O2 >= 2 && (!valid(st.NEUNEG) || !valid(st.NEUPOS)))
      refuse(st, 1, opt_line, "OPTION",
             "IOPT(2) = " + num(O2) +
                 " ASKS FOR A SECOND PASS THAT ADJUSTS AN ELEMENT FOR ELECTRICAL NEUTRALITY, "
                 "BUT THE NEUTRAL NUMBERS ARE " + num(st.NEUNEG) + " AND " +
                 num(st.NEUPOS) +
                 (st.SEEN[NEUTRAL] ? std::string("") : std::string(" (NO NEUTRAL CARD HAS BEEN READ)")) +
                 ": EACH MUST BE 1 (THE PH) OR AN ELEMENT 4 TO 30.");
    if (O3 != 0 && water_kept_out(st)) refuse(st, 1, opt_line, "OPTION", kWATER_OUT);
    // The phase boundary is that of the first mineral of the block.
    if (O3 == 6 && st.NMIN == 0)
      refuse(st, 1, opt_line, "OPTION",
             "IOPT(3) (COLUMN 3) IS 6: THE REACTION IS ADDED UNTIL THE FIRST MINERAL OF THE "
             "MINERALS BLOCK REACHES ITS PHASE BOUNDARY, BUT THE MINERALS BLOCK OF THIS PROBLEM "
             "HOLDS NO MINERAL.");
    return true;
  }
  write(st, 2, F_LACK, {name8(kKEY[miss])});
  const long at = st.io.rep.line - 1;  // the TERMINAL ERROR line
  if (st.IOPT[7] == 0) {  // skipped: the next card is a title
    note_line(st, at);
    ++st.tally.skipped;
    return false;
  }
  // The problem was to leave its result for later problems.  When the run
  // keeps going it fails, and a later problem that reads its slot is
  // refused; otherwise the later problems cannot run.
  if (st.io.keep_going) {
    failed_problem(st);
    return false;
  }
  console_text(st, "PROBLEM " + num(st.tally.problems) + " LACKED " +
                       name_text(name8(kKEY[miss])) + " CARDS (REPORT LINE " + num(at) +
                       "); IT WAS TO KEEP ITS RESULT AS SOLUTION " +
                       num(st.IOPT[7]) + " FOR LATER PROBLEMS.");
  write(st, 0, F_DONE);
  stop(st, 1);
}

// The keyword a card not understood was meant to hold, when its first word
// (two for LOOK MIN) is a keyword written in lower case or away from column
// 1; "" otherwise.
std::string meant_keyword(const std::string& rec) {
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t a = 0;
  while (a < rec.size() && rec[a] == ' ') ++a;
  std::size_t z = a;
  while (z < rec.size() && letter(rec[z])) ++z;
  std::string word;
  for (std::size_t i = a; i < z; ++i) word += up(rec[i]);
  if (word == "LOOK") {
    std::size_t m = z;
    while (m < rec.size() && rec[m] == ' ') ++m;
    std::size_t e = m;
    while (e < rec.size() && letter(rec[e])) ++e;
    std::string next;
    for (std::size_t i = m; i < e; ++i) next += up(rec[i]);
    if (next == "MIN" && m > z) {
      word = "LOOK MIN";
      z = e;
    }
  }
  if (word.empty()) return "";
  bool lower = false;
  for (std::size_t i = a; i < z; ++i) lower = lower || (rec[i] >= 'a' && rec[i] <= 'z');
  if (a == 0 && !lower) return "";  // as written it is no keyword at all
  for (int J = 1; J <= 11; ++J) {
    std::string k(kKEY[J], 8);
    while (k.back() == ' ') k.pop_back();
    if (k == word) return k;
  }
  return "";
}

// The keyword loop.  True at an accepted END card, false when the problem
// is skipped.
bool keyword_loop(State& st, long opt_line) {
  static const Format F_KEY = format(" (A8,1X,A1)");
  static const Format F_UNKNOWN = format(" (1X,'** ',A8,' **  INPUT UNKNOWN')");
  static const Format F_HINT =
      format(" (1X,'KEYWORDS ARE UPPER CASE FROM COLUMN 1: DID YOU MEAN ',A,'?')");
  for (;;) {
    // Columns 1-8 are the keyword.  Column 10 is read as text and taken as
    // a number only by SOLUTION: a title or a number card read here (a
    // letter or a point in column 10) is then an unknown keyword, as it
    // should be, and not a malformed number.
    Name KEY{};
    char C10[1] = {' '};
    readf(st, st.IUNIT, F_KEY, {KEY, Target(C10, 1)});
    st.KEYW = KEY;
    st.KEYN = 0;
    int K = 0;
    for (int J = 1; J <= 11; ++J) {
      if (is(KEY, kKEY[J])) {
        K = J;
        break;
      }
    }
    if (K == 0) {
      write(st, 2, F_UNKNOWN, {KEY});
      note_line(st, st.io.rep.line);
      ++st.tally.unknown;
      const std::string meant = meant_keyword(st.io.read_buf);
      if (!meant.empty()) write(st, 2, F_HINT, {Item(meant.data(), static_cast<int>(meant.size()))});
      continue;
    }
    if (st.IFILE == 1 && K != ELEMENTS && K != SPECIES && K != END && K != LOOKMIN && K != SUMS)
      refuse(st, 3, st.io.thm.line, name_text(KEY) + " KEYWORD",
             "THE " + name_text(KEY) +
                 " BLOCK BELONGS TO A PROBLEM OF THE INPUT FILE; IN THE DATA FILE IT WOULD READ "
                 "THE FIRST CARDS OF THE INPUT FILE.  THE DATA FILE HOLDS ONLY ELEMENTS, SPECIES, "
                 "LOOK MIN AND SUMS BLOCKS, ENDED BY END.");
    switch (K) {
      case TEMP: temp_block(st); break;
      case MINERALS: minerals_block(st); break;
      case SOLUTION:
        if (C10[0] >= '0' && C10[0] <= '9') st.KEYN = static_cast<I2>(C10[0] - '0');
        solution_block(st, C10[0]);
        break;
      case REACTION: reaction_block(st); break;
      case STEPS: steps_block(st); break;
      case ELEMENTS: elements_block(st); break;
      case SPECIES: species_block(st); break;
      case END:
        if (st.IFILE == 1) {
          data_end(st);
          return true;
        }
        return problem_end(st, opt_line);
      case LOOKMIN: lookmin_block(st); break;
      case SUMS: sums_block(st); break;
      case NEUTRAL: neutral_block(st); break;
    }
  }
}

}  // namespace

// Each routine keeps the format texts it writes at its top, as PTOT's sections and STEPP do: a
// report line is found by its words where it is written.
void READ(State& st, I2 ISEL) {
  static const Format F_THM =
      format(" (//12X,'THERMODYNAMIC DATA READ FROM THE FILE NAMED ',A,'.')");
  static const Format F_TITLE = format("(20A4)");
  static const Format F_OPT = format(" (10I1,2I2,6X,F10.5)");
  static const Format F_ETITLE = format(" (//1X,20A4)");
  static const Format F_EOPT = format(" (1X,10I1,2I2,6X,F10.5)");
  static const Format F_DONE = format(" (1X,'DONE!')");
  static const Format F_END = format(" (/1X,'END OF THE INPUT FILE: THE RUN IS COMPLETE.')");

  if (ISEL == 2) {
    open_unit(st, 3, thm_path(st));
    // The file by the name it was given (GELVARN.THM when the program found it by itself), in a
    // field as long as the name: a long name makes a long line, never a cut name.  A control
    // character of the name is written as '?', so that the heading stays one line.
    std::string given = st.io.thm_given.empty() ? st.io.thm_name : st.io.thm_given;
    for (char& c : given)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    write(st, 2, F_THM, {Item(given.data(), static_cast<int>(given.size()))});
    st.IFILE = 1;
    st.IUNIT = 3;
    keyword_loop(st, 0);
    return;
  }
  if (ISEL != 1) return;

  for (;;) {
    // Start of a problem.  The flags of LOOK MIN, SUMS and NEUTRAL stay set.
    st.IERR = 0;
    st.ISOLN[1] = 0;
    st.ISOLN[2] = 0;
    st.NMIN = 0;
    st.NLOOK = st.NLOOKS;
    st.NSUMS = st.NSUMSS;
    for (int K = 1; K <= 8; ++K) st.SEEN[K] = 0;

    // The end of the input file is the normal end; so are blank lines after
    // the last problem, which an editor may leave there.  The summary of
    // what the run met, and the status that says it.  The report's last
    // line says that the run reached this end: a report without it was cut
    // (a kill, a full disk) or ended by a fatal stop, whose message it holds.
    if (!readf(st, 1, F_TITLE, title_targets(st.TITLE), true) || blank_rest(st, 1)) {
      summary(st);
      gelvarn::look_hint(st);
      write(st, 2, F_END);
      write(st, 0, F_DONE);
      stop(st, end_status(st));
    }
    ++st.tally.problems;
    auto& O = st.IOPT;
    readf(st, 1, F_OPT, {O[1], O[2], O[3], O[4], O[5], O[6], O[7], O[8], O[9], O[10], st.NSTEPS,
                         st.NRXN, st.VOL1});
    const long opt_line = st.io.in.line;
    if (st.IOPT[1] == 1) PTOT(st, 7);
    write(st, 2, F_ETITLE, title_items(st.TITLE));
    write(st, 2, F_EOPT, {O[1], O[2], O[3], O[4], O[5], O[6], O[7], O[8], O[9], O[10], st.NSTEPS,
                          st.NRXN, st.VOL1});
    // The final solution can be kept in slot 1 or 2 only.
    if (st.IOPT[7] < 0 || st.IOPT[7] > 2)
      refuse(st, 1, opt_line, "OPTION",
             "IOPT(7) (COLUMN 7) IS " + num(st.IOPT[7]) +
                 "; IT MUST BE 0 (KEEP NOTHING), 1 OR 2 (THE SOLUTION SLOT THAT KEEPS THE RESULT).");
    if (st.IOPT[3] < 0 || st.IOPT[3] > 6)
      refuse(st, 1, opt_line, "OPTION",
             "IOPT(3) (COLUMN 3) IS " + num(st.IOPT[3]) +
                 "; IT MUST BE 0 TO 6 (0 NO STEPS, 1 MIXING, 2 TITRATION, 3 REACTION IN GIVEN "
                 "AMOUNTS, 4 IN EQUAL INCREMENTS, 5 EQUILIBRIUM WITH THE MINERALS, 6 REACTION TO A "
                 "PHASE BOUNDARY).");
    st.IFILE = 0;
    st.IUNIT = 1;
    if (keyword_loop(st, opt_line)) return;
  }
}
