// ROUTINES: the routines of the program, one source file each.  The
// calculation's routines keep their capital names, in the global namespace;
// the routines we added around them are lower-case, in namespace gelvarn.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "data/STATE.h"

// driver/
void MAIN(State& st);                 // the run: dialog, data file, problems, steps
void MODEL(State& st);                // one equilibrium calculation
// input/
void READ(State& st, I2 ISEL);        // 1 next problem, 2 data file
void MINCON(State& st);               // mineral reactions in master species
// checks/
void CHKSPMN(State& st, I2 ISEL);     // balance checks; sets st.IERR
void UNITS(State& st, I2 N);          // concentrations of solution N to molality
// speciation/
void SET(State& st);                  // starting values
void GAMMA(State& st);                // ionic strength, aw, activity coefficients
void AQMOD(State& st, I2 N);          // species distribution and balance sums
void COMB(State& st, I2 N);           // 1 keep solution, 2 clear rows, 3 LOOK MIN check
void CHEK(State& st);                 // convergence test
R4 THORIT(State& st);                 // THOR of the computed solution
// newton/
void SOLVE(State& st);                // Newton system assembly
void SLNQ(State& st);                 // linear equation solver
void RESET(State& st);                // damped update
void PBUG(State& st, R8 RF, R8 DPHPE);// iteration trace
R8 ANTLOG(R8 X);                      // bounded antilogarithm
// temperature/
void KTEMP(State& st, I2 ISEL);       // constants at temperature
// setup/
void PICK(State& st, I2 ISEL);        // choice of unknowns
void INOUT(State& st);                // numbering, species in use, mineral columns
// path/
void STEPP(State& st);                // next reaction step
// report/
void SOLN(State& st, I2 ISOL);        // heading and start values of a solution
void PTOT(State& st, I2 ISEL);        // report sections 1..7

namespace gelvarn {

// driver/
int run(State& st);                   // entry: MAIN until the stop; the exit status
void note_line(State& st, long line); // a report line the console summary names
void summary(State& st);              // the console summary before DONE! (when any)
// driver/look_hint.cpp: the elements of a solution that no LOOK MIN mineral
// holds (after SOLN), and the one-line hint at the end that names another
// shipped data file listing minerals of them.
void look_gap(State& st);
void look_hint(State& st);
int end_status(const State& st);      // exit status of the normal end: 0, 2 or 3
void failed_problem(State& st);       // keep going: the current problem failed
// The command line (driver/run_args.cpp): no arguments, the console dialog;
// otherwise gelvarn [OPTIONS] INPUT [REPORT].  out and err are standard
// output and standard error.  Returns the exit status (64: a usage error).
int run_args(State& st, int argc, const char* const* argv, std::FILE* out, std::FILE* err);
// The report's default name: INPUT with its last extension replaced by .out
// (or .out appended when it has none).
std::string default_report(const std::string& input);
// The progress line of argument mode (driver/progress.cpp): called as each
// problem begins, where it also ends the run when st.io.interrupted says
// so; progress_clear takes the line off the terminal.
void progress(State& st);
void progress_clear(State& st);
// SHA-256 of a text and of a file, as 64 hex digits (driver/sha256.cpp);
// sha256_file is false, with errno set, when the file cannot be read.
std::string sha256_text(std::string_view text);
bool sha256_file(const std::string& path, std::string& hex);
// input/
std::string thm_path(State& st);      // the data file to read
// The search behind thm_path, without settling or stopping: true with the
// path found, or false with the message that says why none can be read.
bool thm_search(State& st, std::string& path, std::string& why);
// The same search for a caller without a State (the tools, the module): the
// file named with --data ("" none), GELVARN_THM's value ("" not set), and
// the program's own path ("": /proc/self/exe).
struct ThmPlaces {
  std::string given, env, exe;
};
bool thm_search(const ThmPlaces& w, std::string& path, std::string& why);
// The name the data file was given, which the report's heading shows: --data
// as typed, else GELVARN_THM's value, else GELVARN.THM (the default search).
std::string thm_given(const State& st);
// newton/
void rescue(State& st);               // converges a calculation MODEL could not, or ends the run
// converges a calculation handed over early (stalled_charge); false, with the
// designed iteration's state as it was, when it cannot
bool rescue_early(State& st);
// driver/stalled_charge.cpp: a charge balance whose designed iteration has
// stalled, handed over before the iteration limit
bool stalled_charge(State& st);
void rescue_fault(State& st, I2 kind, const std::string& text);  // MODEL hands a fault over
// newton/not_finite.cpp: a value that is not a finite number, handed to the
// rescue while MODEL iterates, else the end of the run with text
void not_finite(State& st, const std::string& text);
// speciation/GAMMA.cpp: the molality sum S and the sum of m z^2 (H+ with
// charge 1) of the species in use, and the activity of water at S
void molality_sums(const State& st, R8& S, R8& Q);
R4 water_activity(R8 S);
// setup/redox.cpp: redox states given separately
I2 master_valence(const State& st, int K);   // operational valence of K's master species
void redox_table(State& st);                 // the state of every species (st.rdx.owner, sval)
bool redox_state(const State& st, int K, int v);        // the data have state v of K
std::string redox_name(const State& st, int K, int v);  // "Fe(III)"
std::string redox_states_text(const State& st, int K);  // "Fe(III), Fe(II)"
void redox_mix(State& st, R8 w1, R8 w2);     // states of the calculation from the slots
void redox_add(State& st, int K, R4 valence, R8 amount, const std::string& what);
void redox_store(State& st, int N);          // states of the computed solution into slot N
R8 element_total(const State& st, int K);    // TOT(K) and the states held apart beside it
// speciation/ (water_field.cpp): the stability field of water, checked on
// every converged calculation; far_species is the species above 10 molal
// (the highest), 0 when none; far_reason says why such a state is no water.
void water_field(State& st);
int far_species(const State& st, const std::array<R8, kMAXSP + 1>& lm);
std::string far_reason(const State& st, int I, R8 lm);
bool redox_of_water(const State& st, int I);  // species of H+, e- and water, with e-
// speciation/total_rounding.cpp: the rounding of the total of element K in a
// mineral step at the phase amounts given (0 where no mineral holds K)
R8 total_rounding(const State& st, int K, const std::array<R8, kMAXMN + 1>& amount);
// temperature/
bool temp_ok(R4 TC);                  // the water formulas hold at TC (deg C)

}  // namespace gelvarn
