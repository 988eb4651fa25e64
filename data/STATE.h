// STATE: the shared data model of the whole program.
// Every array and scalar that the routines share lives in the one State
// record, so a test, a benchmark or a fuzzer can start from a fresh state.
// Arrays are 1-based as the chemistry numbers them: each has one spare slot
// and slot 0 is never used.  Two-dimensional arrays use A2, indexed (i, j).
// Everything starts zeroed; names and titles start as zero bytes.
#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

using R4 = float;          // 32-bit IEEE: values read from cards
using R8 = double;         // 64-bit IEEE: every quantity of the calculation
using I2 = std::int16_t;   // options, counters, selectors
using Name = std::array<char, 8>;    // blank-padded, compared whole
using Title = std::array<char, 80>;  // read and written as 20 pieces of 4

// Array dimensions.  The same values are stored in the state by MAIN at the
// start of the run (MAXEL, NFSP, MAXMN, MAXEQ, MAXSP) and read from there.
inline constexpr int kMAXEL = 30;   // element (master species) slots
inline constexpr int kNFSP = 31;    // first species that is not a master species
inline constexpr int kMAXMN = 20;   // minerals of a problem
inline constexpr int kMAXEQ = 50;   // equations and unknowns
inline constexpr int kMAXSP = 250;  // species slots
inline constexpr int kMAXLK = 40;   // LOOK MIN entries
inline constexpr int kMAXSUM = 10;  // sums of species
inline constexpr int kMAXSUMSP = 50;  // species in one sum
inline constexpr int kMAXSTEP = 50;   // steps and temperatures
inline constexpr R8 kMAXTOT = 1.0e5;  // mol/kg: the largest total a step may form (ANTLOG's bound of a molality)
// Columns of a line that the card reader keeps: more than any reading
// format reaches.  The rest of a longer line is read past, not stored.
inline constexpr int kRECMAX = 1024;
// Bytes of a file name typed at the console: a longer answer is refused.
inline constexpr int kNAMEMAX = 4096;
inline constexpr int kMAXRXN = 30;    // reaction components
inline constexpr int kMAXCSP = 6;     // components of a species reaction
inline constexpr int kMAXCMN = 10;    // components of a mineral reaction
inline constexpr int kMAXXMN = 5;     // replaced species of a mineral

// Index checks are on in debug and sanitizer builds.
#if defined(_GLIBCXX_ASSERTIONS) || defined(GELVARN_CHECKS)
namespace gelvarn {
void index_fault(const char* what, int i, int j);
}  // namespace gelvarn
#define GELVARN_INDEX_CHECK 1
#endif

// A 1-based two-dimensional array: valid indices 1..N1 and 1..N2.
template <class T, int N1, int N2>
struct A2 {
  std::array<T, (N1 + 1) * (N2 + 1)> v{};  // row-major, row 0 and column 0 unused
  T& operator()(int i, int j) {
#ifdef GELVARN_INDEX_CHECK
    if (i < 1 || i > N1 || j < 1 || j > N2) gelvarn::index_fault("A2", i, j);
#endif
    return v[static_cast<std::size_t>(i) * (N2 + 1) + j];
  }
  const T& operator()(int i, int j) const {
#ifdef GELVARN_INDEX_CHECK
    if (i < 1 || i > N1 || j < 1 || j > N2) gelvarn::index_fault("A2", i, j);
#endif
    return v[static_cast<std::size_t>(i) * (N2 + 1) + j];
  }
};

// One connected text stream of the formatted-record facility.
struct Unit {
  std::FILE* fp = nullptr;  // null until opened (unit 20: until first written)
  std::string name;         // file name as opened, for messages
  long line = 0;            // records read or written so far
  bool owned = false;       // closed by the stop routine
  bool open_record = false; // a record was left open by a trailing backslash
  bool failed = false;      // a write to it failed: never written again
  bool at_start = true;     // no record read yet (a byte-order mark may stand first)
  bool cut = false;         // the last record read was longer than the columns kept
  long blank_ahead = 0;     // blank lines read ahead, still to be read as records
  bool have_ahead = false;  // a line read ahead after them, in `ahead`
  bool ahead_cut = false;   //   and whether it was longer than the columns kept
  std::string ahead;        //   that line
  // The buffer read_record (format/readf.cpp) reads a line into: kept
  // filled with line ends between reads, so that the last NUL in it is the
  // one fgets wrote; filled on its first use.
  std::array<char, kRECMAX + 2> lbuf{};
  bool lbuf_ready = false;
};

struct IO {
  std::FILE* con_in = stdin;    // unit 0, keyboard
  std::FILE* con_out = stdout;  // unit 0, screen
  Unit in;      // unit 1, the input file
  Unit rep;     // unit 2, the report
  Unit thm;     // unit 3, the thermodynamic data file
  Unit lst;     // unit 20, the solver's listing channel
  std::string thm_path;  // -d: the data file to use, as given (also tests, fuzzers)
  std::string thm_env;   // GELVARN_THM as the entry found it ("" when not set)
  std::string exe;       // the program's own path ("" : /proc/self/exe)
  std::string thm_name;  // the data file as settled by thm_path, once per run
  std::string thm_given; // the data file by the name it was given, for the report's heading:
                         // --data as typed, GELVARN_THM's value, GELVARN.THM when searched
                         // for (thm_path, with thm_name; a caller that settles thm_name)
  // Streams a caller inside the same process opened for the units itself
  // (the Python module runs with its deck, data file, report and listing in
  // memory).  A unit whose stream is given is connected to it under the
  // name it is opened with: no file is opened, locked, checked or emptied,
  // and the caller closes the stream after the run.  Null: a file.
  std::FILE* given_in = nullptr;   // unit 1
  std::FILE* given_rep = nullptr;  // unit 2
  std::FILE* given_thm = nullptr;  // unit 3
  std::FILE* given_lst = nullptr;  // unit 20
  // Set before MAIN from the command line; the dialog leaves them as they are.
  bool keep_going = false;  // -k: a problem that fails is reported and the run goes on
  std::string lst_name;     // -l: the solver listing's file; empty: asked on first write
  bool con_open = false;    // the last console statement left its record open (a prompt)
  bool computing = false;   // MAIN is computing a problem (set between its READ and the next)
  bool io_fault = false;    // the stop under way comes from an output that cannot be written
  bool stop_computing = false;  // the stop that ended the run came while a problem was
                                // computed, not while cards were read (MAIN)
  bool dialog = true;       // false in argument mode: no banner, prompts or stop line
  std::FILE* con_err = nullptr;  // argument mode: where errors go (null: con_out)
  std::FILE* std_out = nullptr;  // argument mode: standard output, the report named "-"
  // The progress line of argument mode on a terminal (driver/progress).
  std::FILE* prog_fp = nullptr;  // the terminal, or null: no progress line
  double prog_after = 1.0;       // seconds of run before the line first shows
  double prog_t0 = 0, prog_last = 0;  // first problem begun, last update (steady clock, s)
  long prog_problem = 0;         // problems begun so far
  bool prog_shown = false;       // the line is on the terminal and must be cleared
  bool con_started = false;  // a line has been read from the console
  // The actions of SIGTERM, SIGINT and SIGPIPE before the run, put back at its end.
  struct sigaction old_term {}, old_int {}, old_pipe {};
  bool signals_caught = false;  // the run's handlers are in place (to be put back)
  std::string read_buf;  // the record being read (at most kRECMAX columns)
  std::string write_buf; // the record being written
};

// What the run met that the console summary reports at its end: problems
// skipped or failed, cards not understood, warnings, with the report lines
// where the first of them stand.
inline constexpr int kTALLYLINES = 10;  // report lines the summary names
struct Tally {
  int problems = 0;   // title cards read: the number of the current problem
  int skipped = 0;    // problems skipped because the input lacked cards
  int failed = 0;     // problems that failed and were passed over (keep going)
  int unknown = 0;    // cards not understood (INPUT UNKNOWN)
  int warnings = 0;   // warning lines: slips, implied decimal points, ionic strength
  int nlines = 0;     // report lines noted (all of them counted, the first kept)
  std::array<long, kTALLYLINES> lines{};  // report lines of the first notes
  std::array<I2, kMAXEL + 1> no_look{};   // [4..30] 1: a solution gave the element and no
                                          // mineral of the LOOK MIN list held it (look_gap)
};

// The rescue of a calculation that the designed iteration does not bring to
// convergence (newton/rescue.cpp, docs/NUMERICS.md): a damped Newton method
// on all the unknowns at once.  Its unknowns are the log activities of the
// master species that are unknowns, the amounts of the phases, log10 of
// the ionic strength and the log activity of water; its equations those of
// the designed convergence test, each written as a difference of two
// logarithms, with the definitions of the ionic strength and of the
// activity of water.
inline constexpr int kMAXRU = kMAXEQ + 2;  // unknowns of the rescue
// Sums of the rescue: elements 4..30, eight more, then the redox states held apart.
inline constexpr int kRSUMS = kMAXEL + 8 + kMAXEL;

struct Rescue {
  // ---- the hand-over from the designed iteration (MODEL) ----
  I2 trap = 0;        // 1 while MODEL iterates: a fault is recorded here instead of ending the run
  I2 fault = 0;       // 0 none; 1 iteration limit; 2 a value not finite; 3 singular Newton system
  I2 fault_iter = 0;  // the iteration in which the fault came
  std::array<char, 240> fault_text{};  // the designed message of a value not finite (NUL-ended)
  I2 iters = 0;       // iterations the rescue took; 0 when the calculation converged as designed
  I2 skiprun = 0;     // consecutive iterations whose Newton step CHEK skipped (stalled_charge)
  I2 phrev = 0;       // pH steps cut by RESET's limit that reversed the last cut one (stalled_charge)
  I2 phsign = 0;      // sign of the last pH step RESET cut by its limit, 0 none yet
  I2 early = 0;       // 1: handed over before the limit (stalled_charge); resumed if it fails
  std::array<R8, kMAXEQ + 1> tot0{};   // TOT when MODEL began (after SET)
  R8 thort0 = 0, electt0 = 0;          // THORT and ELECTT when MODEL began
  std::array<R8, kMAXEL + 1> sla0{};   // log activities of the redox states' masters after SET
  std::array<R8, kMAXEL + 1> la0{};    // log activities of the masters after SET
  R8 mu0 = 0;                          // ionic strength after SET (that of the calculation before)

  // The working values below (RescueWork), made when a calculation first
  // needs the rescue: they are nearly half the size of the state, and a run
  // whose calculations converge as designed never touches them.
  std::unique_ptr<struct RescueWork> work;
};

struct RescueWork {
  // ---- the unknowns ----
  int n = 0;                           // number of unknowns
  std::array<I2, kMAXRU + 1> kind{};   // of unknown u: 1 master, 2 phase, 3 log MU, 4 log a(H2O),
                                       // 5 a redox state's master
  std::array<I2, kMAXRU + 1> ref{};    // its master species, phase or redox state number
  std::array<I2, kMAXEL + 1> uof{};    // unknown of master J, 0 when LA(J) is held
  I2 umu = 0, uw = 0;                  // unknowns of log MU and of the log activity of water
  // By unknown u: the point x, a trial point xt, the step dx, the equations
  // f at x and ft at xt, the tolerance of each equation, the best point met.
  std::array<R8, kMAXRU + 1> x{}, xt{}, dx{}, f{}, ft{}, tol{}, xbest{};
  R8 phibest = 0;                      // merit of xbest (half the sum of squared residuals)
  A2<R8, kMAXRU, kMAXRU> jac{};        // Jacobian of f at x
  A2<R8, kMAXRU, kMAXRU + 1> a{};      // the linear system being solved, right-hand side last
  std::array<R8, kMAXRU + 1> cs{};     // column scales of that system
  // ---- the model at one point ----
  std::array<R8, kMAXSP + 1> lg{}, dlg{}, lm{};  // log gamma, its derivative by log MU, log m
  std::array<R8, kRSUMS + 1> sum{};    // the sums of the equations (see rescue.cpp)
  A2<R8, kRSUMS, kMAXRU> grad{};       // their derivatives by the unknowns
  std::array<R8, kMAXEL + 1> tk{};     // element totals at the point (with the phase transfers)
  std::array<R8, kMAXMN + 1> amount{}; // phase amounts at the point, by phase number (targets)
  R8 thort = 0, electt = 0;            // targets at the point
  R4 awheld = 0;                       // > 0: the activity of water held there (rounded as GAMMA)

  // ---- the designed state at the fault, reported when the rescue fails too ----
  // Copies of LA, LM, M, LG, TOT, Y, MU, ELECT, THOR, ALK, THORT, ELECTT, PH,
  // PE and ITER as the designed iteration left them (rescue.cpp saves and
  // puts them back).
  std::array<R8, kMAXSP + 1> sLA{}, sLM{}, sM{}, sLG{};
  std::array<R8, kMAXEL + 1> ssla{};   // the log activities of the redox states' masters
  std::array<R8, kMAXEQ + 1> sTOT{}, sY{};
  R8 sMU = 0, sELECT = 0, sTHOR = 0, sALK = 0, sTHORT = 0, sELECTT = 0, sPH = 0, sPE = 0;
  I2 sITER = 0;
};

// Redox states given separately (docs/INPUT.md, "Redox states").  A state
// of element K is the set of its species whose formation reactions move the
// same number n of electrons per atom of K; its valence is the operational
// valence of K's master species minus n, and the master state (n = 0) holds
// the master species itself.  A species whose reaction moves electrons
// belongs to a state of one of its elements, its owner (setup/redox.cpp
// says which).  When an analysis gives an element by the totals of its
// states, each state is a mass balance of its own: the species of a state
// other than the master state are formed from a master of their own, the
// state's, whose log activity (sla) stands for LA(K) + n LA(2) and is
// rescaled toward the state's total as AQMOD rescales the element masters,
// and pe distributes only the elements given as one total.  TOT(K) then
// holds the total of the master state alone.
inline constexpr int kVAL0 = 8;              // valences -8..+8: index valence + kVAL0
inline constexpr int kNVAL = 2 * kVAL0 + 1;
inline constexpr I2 kNOVAL = 99;             // a concentration pair that gives a total
inline constexpr int kMAXST = kMAXEL;        // states held apart in one calculation
using StateTotals = std::array<std::array<R8, kNVAL>, kMAXEL + 1>;  // [K][valence + kVAL0]

struct Redox {
  // ---- the species' states (redox_table, after every SPECIES block) ----
  std::array<I2, kMAXSP + 1> owner{};  // [1..250] element whose state the electrons of
                                       // species I mark, 0 for a species that moves none
  std::array<I2, kMAXSP + 1> sval{};   // valence of that state
  std::array<R4, kMAXSP + 1> ocoef{};  // coefficient of the owner in the reaction
  // ---- the solution slots [1..2] ----
  // Totals of the states of each element, mol/kg: as given on the SOLUTION
  // cards (READ, UNITS), or of the computed solution (redox_store).
  std::array<StateTotals, 2 + 1> savts{};
  A2<I2, 2, kMAXEL> split{};           // 1: element K of slot N is held as its states (READ,
                                       // redox_store)
  // ---- the current calculation ----
  std::array<I2, kMAXEL + 1> on{};     // [4..30] 1: element K's states are held apart
                                       // (redox_load; PICK(2) with option 10 clears)
  StateTotals cur{};                   // totals of the states of K other than the master
                                       // state, mol/kg (redox_load, redox_add)
  I2 ns = 0;                           // 0..30 states of the calculation: held apart, not
                                       // the master state, positive total (INOUT)
  std::array<I2, kMAXST + 1> sk{}, sv{};  // [1..ns] element and valence of state s (INOUT)
  std::array<R8, kMAXST + 1> stot{};   // its total, mol/kg (INOUT)
  std::array<R8, kMAXST + 1> sla{};    // log activity of its master (SET, AQMOD)
  std::array<R8, kMAXST + 1> ssum{};   // its total computed from the species (AQMOD)
  // Its column and row of the Newton system, by the convention of AR: the
  // rows 1..30 of the full numbering against log a of the state's master
  // (scol), its mass balance against the master columns 1..30 (srow) and
  // against itself (sdiag) (AQMOD; SOLVE places them after the unknowns).
  A2<R8, kMAXST, kMAXEL> scol{}, srow{};
  std::array<R8, kMAXST + 1> sdiag{};
  std::array<I2, kMAXSP + 1> sof{};    // [1..250] state s of species I, 0 when none (INOUT)
};

// The state of a run.  Each field names its meaning, its unit where it has
// one, its range and the routines that set it ("set by"); the routines of
// one equilibrium calculation (SET, GAMMA, AQMOD, COMB, CHEK, SOLVE, SLNQ,
// RESET) are "the model".  Every routine not named as a setter only reads,
// but for the rescue (newton/rescue.cpp): when it takes over a calculation
// that the model could not converge, it sets LA, LM, M, LG, TOT, Y, MU,
// ELECT, THOR, ALK, THORT, ELECTT, PH, PE and ITER as the model would, and
// puts back the model's values when it fails too.
//
// The full numbering of the equations and of the unknowns of the model:
//   1 charge balance / pH, 2 THOR balance / pe, 3 alkalinity / water,
//   4..30 mass balance / master species of element K,
//   30+P equilibrium / mole transfer of phase P (phase_row below).
// TOT, Y and the rows and columns of AR use it.  The unknowns of the current
// calculation are numbered 1..NUNK in the order pH, pe, the elements, the
// phases; IEQ and IEL translate between the two numberings.
struct State {
  // ---- limits (set by MAIN at the start of the run; they never change) ----
  // MAXEL 30 element slots, NFSP 31 first non-master species, MAXMN 20
  // mineral slots, MAXEQ 50 equations, MAXSP 250 species slots: the values
  // of kMAXEL, kNFSP, kMAXMN, kMAXEQ and kMAXSP above.
  I2 MAXEL = 0, NFSP = 0, MAXMN = 0, MAXEQ = 0, MAXSP = 0;

  // ---- options and problem counters ----
  std::array<I2, 10 + 1> IOPT{};   // [1..10] the option card's digits, 0..9 each (READ)
  I2 NSTEPS = 0;                   // 0..50 steps of the problem (READ; MAIN raises 0 to 1)
  I2 NRXN = 0;                     // 0..30 components of the reaction (READ)
  R4 VOL1 = 0;                     // volume units of solution 1 in a titration (READ)
  I2 ISTEP = 0;                    // current step 1..50, 0 for initial solutions (MAIN)
  I2 ISOL = 0;                     // solution being computed, 1..2 (MAIN)
  std::array<I2, 2 + 1> ISOLN{};   // [1..2] 0/1: SOLUTION cards came this problem (READ)
  I2 NMIN = 0;                     // 0..20 minerals read in this problem (READ)
  I2 NPHS = 0;                     // 0..20 minerals in the current calculation (PICK)
  I2 ITER = 0;                     // iteration counter, 0..201 (MODEL)
  I2 NEUT = 0;                     // 0..30 element adjusted for neutrality: 0 none,
                                   // 1 the pH (MAIN, PICK)
  I2 IALK = 0;                     // 0..30 element given as alkalinity, 0 none (UNITS, PICK)
  I2 IPRTHM = 0;                   // 0/1: 1 once the data file has been listed (MAIN, PTOT)
  I2 NEMAX = 0;                    // 4..30 highest master species in use (INOUT)
  I2 NSPEC = 0;                    // 1..250 highest species number in use (INOUT)
  std::array<I2, kMAXEL + 1> IEQ{};   // [1..30] 0..50 unknown ordinal of master K, 0 none
                                      // (PICK, INOUT, COMB)
  std::array<I2, kMAXEQ + 1> IEL{};   // [1..50] 0..30 element of unknown ordinal N (INOUT)
  std::array<I2, kMAXSP + 1> IN{};    // [1..250] 0/1 species in use (INOUT)
  // Block bounds of the unknown ordinals, 0..50: KPE1 the pe unknown (2 when
  // pe is one, else 0); KEL1..KEL2 the element block; KMN1..KMN2 the phase
  // block (0, 0 when there are no phases).  PICK sets them; INOUT sets KEL2.
  I2 KPE1 = 0, KEL1 = 0, KEL2 = 0, KMN1 = 0, KMN2 = 0;
  I2 NUNK = 0, NUNK1 = 0;          // 0..49 unknowns; NUNK1 = NUNK + 1, the right-hand
                                   // side's column of SMAT (PICK)

  // ---- elements (ELEMENTS cards; READ) ----
  std::array<Name, kMAXEL + 1> ENAME{};  // [1..30] element name; slots 1..3 never set
  std::array<R4, kMAXEL + 1> GFW{};      // [1..30] gram formula weight, g/mol

  // ---- aqueous species [1..250] (SPECIES cards; READ unless stated) ----
  std::array<Name, kMAXSP + 1> SNAME{};  // species name
  std::array<I2, kMAXSP + 1> NCOMP{};    // 0..6 components of the formation reaction;
                                         // 0 for the master species (MAIN zeroes it)
  A2<I2, kMAXSP, kMAXCSP> LSP{};         // master species 1..30 of component J
  A2<R4, kMAXSP, kMAXCSP> CSP{};         // coefficient of component J
  std::array<I2, kMAXSP + 1> IANSP{};    // 1: analytical log K; 0: LKSP and DHSP
  std::array<I2, kMAXSP + 1> IGAM{};     // 1: two-parameter activity equation; else AION
  std::array<R4, kMAXSP + 1> Z{};        // charge (AQMOD sets Z(2) to 0, then -1)
  std::array<R4, kMAXSP + 1> V{};        // operational valence, the species' share of
                                         // THOR (CHKSPMN sets V(2) to -1, then 0)
  std::array<R4, kMAXSP + 1> AION{};     // Debye-Hueckel ion size, angstrom
  std::array<R4, kMAXSP + 1> GAMA{};     // ion size of the two-parameter equation
  std::array<R4, kMAXSP + 1> GAMB{};     // coefficient of its ionic-strength term
  std::array<R4, kMAXSP + 1> ALKSP{};    // alkalinity of one mole, eq/mol
  std::array<R4, kMAXSP + 1> LKSP{};     // log10 K at 25 C
  std::array<R4, kMAXSP + 1> DHSP{};     // reaction enthalpy, kcal/mol
  A2<R4, kMAXSP, 5> ANSP{};              // analytical coefficients A1..A5
  std::array<R8, kMAXSP + 1> LKT{};      // log10 K at the current temperature (KTEMP)
  std::array<R8, kMAXSP + 1> LM{};       // log10 molality (AQMOD; PTOT for 1..3)
  std::array<R8, kMAXSP + 1> M{};        // molality, mol/kg water (SET, AQMOD)
  std::array<R8, kMAXSP + 1> LA{};       // log10 activity; LA[3] of water; of the master
                                         // species, the unknowns (SET, RESET, AQMOD)
  std::array<R8, kMAXSP + 1> LG{};       // log10 activity coefficient (GAMMA; PTOT for 2, 3)

  // ---- minerals of the problem [1..20] (MINERALS cards; READ unless stated) ----
  std::array<Name, kMAXMN + 1> MNAME{};  // mineral name
  std::array<I2, kMAXMN + 1> NSPMN{};    // 0..10 components as read
  A2<I2, kMAXMN, kMAXCMN> LSPMN{};       // species 1..250 of component J as read
  A2<R4, kMAXMN, kMAXCMN> CSPMN{};       // coefficient as read
  std::array<R4, kMAXMN + 1> THMN{};     // THOR of one mole (operational valence)
  std::array<R4, kMAXMN + 1> LKMN{};     // log10 K at 25 C
  std::array<R4, kMAXMN + 1> DHMN{};     // enthalpy, kcal/mol
  A2<R4, kMAXMN, 5> ANMN{};              // analytical coefficients A1..A5
  std::array<I2, kMAXMN + 1> IANMN{};    // 1: analytical log K
  std::array<R4, kMAXMN + 1> SIMN{};     // log10 saturation ratio held, added to log K
  std::array<I2, kMAXMN + 1> NELMN{};    // 0..10 entries of the reaction in master species
                                         // (MINCON, as the four below)
  A2<I2, kMAXMN, kMAXCMN> LELMN{};       // master species 1..30 of entry J
  A2<R4, kMAXMN, kMAXCMN> CELMN{};       // coefficient of entry J
  std::array<I2, kMAXMN + 1> NXMN{};     // 0..5 species replaced by their reactions
  A2<I2, kMAXMN, kMAXCSP> LXMN{};        // species number of replaced species J
  A2<R4, kMAXMN, kMAXXMN> CXMN{};        // its negated coefficient
  std::array<R4, kMAXMN + 1> LKTMN{};    // log10 K at temperature (KTEMP)
  std::array<R8, kMAXMN + 1> LKTPH{};    // LKTMN + SIMN, the log K the model uses (KTEMP)

  // ---- LOOK MIN list [1..40]: saturation reported, never in the model (READ) ----
  I2 NLOOK = 0;                          // 0..40 entries
  std::array<Name, kMAXLK + 1> NAMLK{};  // mineral name
  std::array<I2, kMAXLK + 1> NSPLK{};    // 0..10 reaction components
  A2<I2, kMAXLK, kMAXCMN> LSPLK{};       // species 1..250 of component J
  A2<R4, kMAXLK, kMAXCMN> CSPLK{};       // coefficient of component J
  std::array<R4, kMAXLK + 1> LKLK{};     // log10 K at 25 C
  std::array<R8, kMAXLK + 1> DHLK{};     // enthalpy, kcal/mol (held in 8 bytes)
  A2<R4, kMAXLK, 5> ANLK{};              // analytical coefficients A1..A5
  std::array<I2, kMAXLK + 1> IANLK{};    // 1: analytical log K
  std::array<R4, kMAXLK + 1> LKTLK{};    // log10 K at the current temperature (KTEMP)

  // ---- SUMS list [1..10]: sums of molalities reported (READ) ----
  I2 NSUMS = 0;                          // 0..10 sums
  std::array<Name, kMAXSUM + 1> SUMNAM{};  // name of the sum
  std::array<I2, kMAXSUM + 1> NSUMSP{};  // 0..50 species in the sum
  A2<I2, kMAXSUM, kMAXSUMSP> LSUMSP{};   // their species numbers

  // ---- electrical neutrality (NEUTRAL card) ----
  I2 NEUNEG = 0, NEUPOS = 0;  // element adjusted when the balance of the first pass
                              // is negative / otherwise, 1..30 (READ)
  R8 TOTNEU = 0;              // total of the adjusted element before the adjustment,
                              // mol/kg (PICK)

  // ---- solutions: two slots [1..2] ----
  // (N,1) 10**-pH, (N,2) 10**-pe, (N,4..30) element totals in mol/kg water;
  // the alkalinity element holds the alkalinity until the solution has been
  // computed (READ, UNITS, MAIN, COMB).
  A2<R8, 2, kMAXEL> SAVTOT{};
  std::array<Title, 2 + 1> STITLE{};     // title of solution N (READ)
  std::array<I2, 2 + 1> IALKS{};         // 0..30 element given as alkalinity, 0 none (READ)
  std::array<I2, 2 + 1> IUNITS{};        // concentration units code (READ; UNITS advances it)
  std::array<R4, 2 + 1> SOLTC{};         // temperature, deg C (READ, COMB)
  std::array<R4, 2 + 1> DENS{};          // density, g/cm3; 1.0 when given as 0 (READ)
  std::array<R4, 2 + 1> SAVTH{};         // THOR at the end of its calculation (MAIN, COMB)
  std::array<R8, 2 + 1> SAVELT{};        // electrical balance at that end, eq/kg (MAIN, COMB)
  std::array<I2, 2 + 1> SLOTOK{};        // 0/1: slot filled by a computed solution
                                         // (READ clears; MAIN, COMB set)
  R8 PH = 0, PE = 0;   // pH and pe: of the last SOLUTION card, then of the solution
                       // being computed (READ, SOLN, SET, RESET)
  Title TITLE{};       // title of the problem (READ)

  // ---- reaction [1..30] and steps [1..50] (READ unless stated) ----
  // Component number of component I: 4..30 an element whose total changes;
  // 0 a change of charge; above 30 a valence only (O2 or H2); 1..3 none.
  std::array<I2, kMAXRXN + 1> LRXN{};
  std::array<R4, kMAXRXN + 1> RCOEF{};   // moles of component I in one mole of reaction
  std::array<R4, kMAXRXN + 1> RVAL{};    // valence of component I
  R4 RTHOR = 0;                          // THOR of one mole of reaction: sum RCOEF*RVAL
  std::array<R4, kMAXSTEP + 1> STEPV{};  // values of the STEPS cards (fractions, moles, ...)
  std::array<R4, kMAXSTEP + 1> TEMPV{};  // temperatures of the TEMP cards, deg C
  R4 TC = 0, TK = 0;   // current temperature, deg C and K = TC + 273.16 (SOLN, STEPP)

  // ---- state of the current equilibrium calculation (the model) ----
  // Working totals in the full numbering: 1 a(H+), 2 a(e-), 3 a(H2O), 4..30
  // element totals (mol/kg), phase_row(P) the amount of phase P transferred
  // (mol); in a phase-boundary step (IOPT(3) = 6) reaction_row() holds the
  // amount of reaction.  SOLN, STEPP, PICK set; GAMMA sets TOT(3), RESET
  // the unknowns.
  std::array<R8, kMAXEQ + 1> TOT{};
  std::array<R8, kMAXEQ + 1> DELTA{};    // Newton corrections by unknown ordinal (SLNQ;
                                         // CHEK zeroes them, RESET scales them)
  std::array<R8, kMAXEQ + 1> DTOT{};     // element changes of the phase transfers, by
                                         // ordinal, mol/kg (RESET)
  A2<R8, kMAXEQ, kMAXEQ> AR{};           // equations in the full numbering: rows as TOT,
                                         // columns 1..30 masters, phase_row(P) (AQMOD, INOUT)
  A2<R8, kMAXEQ, kMAXEQ> SMAT{};         // reduced system by ordinal, column NUNK1 the
                                         // right-hand side (SOLVE; SLNQ reduces it)
  std::array<R8, kMAXEQ + 1> Y{};        // residuals in the full numbering (AQMOD, CHEK)
  R8 THORT = 0;    // THOR the solution must have (target) (MAIN, SOLN, STEPP, PICK, RESET)
  R8 ELECT = 0;    // electrical balance, sum of Z * M, eq/kg (AQMOD)
  R8 THOR = 0;     // THOR of the solution, sum of V * M (AQMOD)
  R8 ALKT = 0;     // alkalinity the solution must have (target), eq/kg (PICK)
  R8 ALK = 0;      // alkalinity, sum of ALKSP * M, eq/kg (AQMOD, THORIT)
  R8 ELECTT = 0;   // electrical balance the solution must have (target), eq/kg
                   // (PICK, STEPP, RESET)
  R8 MU = 0;       // ionic strength, mol/kg, > 0 (GAMMA)
  R8 DHA = 0, DHB = 0;   // Debye-Hueckel A, (kg/mol)^1/2, and B, (kg/mol)^1/2 per
                         // angstrom, at the current temperature (KTEMP)
  I2 IMORE = 0;    // 0/1: 1 while the calculation has not converged (CHEK, each iteration)
  I2 ISKIP = 0;    // 0/1: 1 when this iteration's Newton step is skipped (CHEK)
  I2 IGLIM = 0;                    // GAMMA: 1 when a limit held back the molality sum or
                                   // the ionic strength in this iteration (CHEK iterates on)

  // ---- values that routines keep between calls ----
  R8 SOLD = 0;                           // GAMMA: previous molality sum
  R8 AWOLD = 0, MUOLD = 0, TOLR = 0;     // CHEK: previous aw, mu; ratio tolerance
  R8 FVH = 0;                            // KTEMP: van 't Hoff factor of selector 1
  I2 IERR = 0;                           // READ: error code set by CHKSPMN
  I2 IFILE = 0;                          // READ: 0 input file, 1 data file
  I2 IUNIT = 0;                          // READ: unit being read (1 or 3)
  std::array<I2, 11 + 1> SEEN{};         // READ: block-seen flags by keyword
  I2 NLOOKS = 0, NSUMSS = 0;             // READ: counts at the end of the last blocks
  long RXNLINE = 0;                      // READ: input line of the last REACTION card
  long STEPLINE = 0;                     // READ: input line of the last STEPS card
  Name KEYW{};                           // READ: keyword of the last keyword card
  I2 KEYN = 0;                           // READ: its one-digit number
  std::array<I2, kMAXSP + 1> NCOMPX{};   // READ: components of a data-file species kept
                                         // out of the model (a component outside 1..30;
                                         // its NCOMP is 0); 0 for every other species
  std::string INNAME, OUTNAME;           // MAIN: file names as typed
  I2 NSTEPSM = 0;                        // MAIN: step count when the loop began
  std::array<int, 2 + 1> slotfail{};     // MAIN: the problem that failed to fill slot 1, 2
                                         // (keep going); 0 when no failed problem owes it
  Tally tally;                           // what the console summary reports

  Redox rdx;                             // redox states given separately (setup/redox.cpp)
  Rescue rsc;                            // the rescue of a calculation (newton/rescue.cpp)

  IO io;                                 // units of the formatted-record facility
  // Called by MAIN after every equilibrium calculation (tests check each
  // solution and step with it); null in the program itself.
  void (*after_model)(State& st, void* ctx) = nullptr;
  void* after_model_ctx = nullptr;      // passed to after_model as it is
};

namespace gelvarn {

// The index arithmetic of the phases.  Phase P (1..NPHS) has the row, the
// column and the total 30 + P in the full numbering (TOT, Y, AR), and the
// unknown ordinal KEL2 + P, within KMN1..KMN2.
inline constexpr int phase_row(int P) { return kMAXEL + P; }
inline int phase_unknown(const State& st, int P) { return st.KEL2 + P; }
inline int unknown_phase(const State& st, int Q) { return Q - st.KEL2; }  // Q in KMN1..KMN2
// In a phase-boundary step (IOPT(3) = 6) the slot of phase 1 is the reaction
// itself: TOT(31) its amount, column 31 of AR its mole transfer.
inline constexpr int reaction_row() { return phase_row(1); }
static_assert(reaction_row() == kNFSP);

}  // namespace gelvarn
