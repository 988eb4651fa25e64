// MAIN: the run.  Asks for the input and report file names (in argument
// mode they come from the command line, without banner or prompts), writes
// the banner, sets the limits, has the data file read, then computes the
// problems of the input file one after another: up to two initial solutions
// and, when the problem asks for it, its reaction steps.  MAIN never
// returns: the run ends in READ at the end of the input file, or at a stop.
// When the run keeps going (st.io.keep_going), a problem whose calculation
// stops is passed over and the run goes on with the next problem.
// Reads IOPT, ISOLN, NSTEPS, NEUPOS, NEUNEG, IALK, ELECT, TOT, the units of
// st.io.
// Sets INNAME, OUTNAME, the limits MAXEL, MAXSP, NFSP, MAXMN, MAXEQ,
// NCOMP(1..MAXSP) = 0 before the data file, IPRTHM; for each problem ISOL,
// NEUT, ISTEP, NSTEPS (at least 1), NSTEPSM, and for each initial solution
// its slot: SAVTOT of the neutrality and alkalinity elements, SAVTH, SAVELT,
// SLOTOK, slotfail; THORT.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::failed_problem;
using gelvarn::progress;
using gelvarn::thm_path;

using gelvarn::Format;
using gelvarn::StopRun;
using gelvarn::fail;
using gelvarn::fatal;
using gelvarn::format;
using gelvarn::open_unit;
using gelvarn::read_line;
using gelvarn::same_file;
using gelvarn::write;

namespace {

void model(State& st) {
  MODEL(st);
  if (st.after_model != nullptr) st.after_model(st, st.after_model_ctx);
}

void banner(State& st, int unit) {
  static const Format F_BAN1 = format(
      " (////1X,78('*'),//11X,'GELVARN - A COMPUTER PROGRAM FOR GEOCHEMICAL CALCULATIONS')");
  static const Format F_BAN2 =
      format(" (/5X,'SPECIATION OF NATURAL WATERS, SATURATION STATE OF MINERALS AND')");
  static const Format F_BAN3 =
      format(" (/10X,'REACTION PATHS BY MIXING, TITRATION AND MASS TRANSFER',//1X,78('*'))");
  write(st, unit, F_BAN1);
  write(st, unit, F_BAN2);
  write(st, unit, F_BAN3);
}

// One file name typed at the console: the whole line, trailing blanks
// trimmed (a longer name is never cut short to open the wrong file).
std::string ask_name(State& st, const char* what) {
  std::string name;
  if (!read_line(st, name))
    fail(st, std::string("THE CONSOLE INPUT ENDED BEFORE THE ") + what + " FILE NAME WAS GIVEN.");
  if (name.empty()) fail(st, std::string("NO ") + what + " FILE NAME WAS GIVEN.");
  return name;
}

// One problem as READ left it: its initial solutions, then its steps.
void compute(State& st) {
  static const Format F_MANY = format(" (/1X,'NUMBER OF STEPS ',I6,' IS ABOVE THE LIMIT OF 50.'/1X,'CALCULATION TERMINATED!')");
  st.ISTEP = 0;
  for (I2 ISOL = 1; ISOL <= 2; ++ISOL) {
    st.ISOL = ISOL;
    if (st.ISOLN[ISOL] == 0) continue;
    SOLN(st, ISOL);
    gelvarn::look_gap(st);  // an element no LOOK MIN mineral holds, for the hint at the end
    st.NEUT = st.IOPT[2];
    if (st.IOPT[2] >= 2) st.NEUT = 0;  // first pass without neutrality
    PICK(st, 1);
    PTOT(st, 1);
    KTEMP(st, 1);
    model(st);
    if (st.IOPT[2] >= 2) {
      // Second pass: the element chosen by the sign of the first balance.
      st.NEUT = st.NEUPOS;
      if (st.ELECT < 0) st.NEUT = st.NEUNEG;
      PICK(st, 1);
      KTEMP(st, 1);
      model(st);
      st.SAVTOT(ISOL, st.NEUT) = st.TOT[st.NEUT];
    }
    if (st.IALK > 0) st.SAVTOT(ISOL, st.IALK) = st.TOT[st.IALK];
    gelvarn::redox_store(st, ISOL);
    const R4 X = THORIT(st);
    st.SAVTH[ISOL] = X;
    st.THORT = X;
    st.SAVELT[ISOL] = st.ELECT;
    st.SLOTOK[ISOL] = 1;  // the slot now holds a computed solution
    st.slotfail[ISOL] = 0;
    PTOT(st, 2);
    PTOT(st, 6);
  }
  if (st.IOPT[3] == 0) return;
  if (st.NSTEPS <= 0) st.NSTEPS = 1;
  if (st.NSTEPS > kMAXSTEP) fatal(st, F_MANY, {st.NSTEPS});
  // A step reads the solution slots: mixing and titration both, the other
  // step types slot 1.  A slot that no computed solution filled would mix
  // an alkalinity or an uncomputed water into the step.
  for (I2 N = 1; N <= 2; ++N) {
    if (N == 2 && st.IOPT[3] != 1 && st.IOPT[3] != 2) break;
    if (st.SLOTOK[N] == 0 && st.slotfail[N] != 0)
      fail(st, "PROBLEM " + std::to_string(st.tally.problems) + " NEEDS SOLUTION " + std::to_string(N) +
                   ", WHICH PROBLEM " + std::to_string(st.slotfail[N]) +
                   " WAS TO LEAVE, BUT PROBLEM " + std::to_string(st.slotfail[N]) +
                   " FAILED;\nTHE STEPS OF PROBLEM " + std::to_string(st.tally.problems) +
                   " ARE NOT COMPUTED.\nCALCULATION TERMINATED!");
    if (st.SLOTOK[N] == 0)
      fail(st, "SOLUTION " + std::to_string(N) +
                   " HAS NOT BEEN COMPUTED IN THIS RUN (NO SOLUTION CARDS, OR A SKIPPED PROBLEM\n"
                   "REPLACED IT); THE STEPS OF THIS PROBLEM NEED IT.\nCALCULATION TERMINATED!");
  }
  st.NSTEPSM = st.NSTEPS;
  for (st.ISTEP = 1; st.ISTEP <= st.NSTEPSM; ++st.ISTEP) {
    STEPP(st);
    PTOT(st, 1);
    PICK(st, 2);
    KTEMP(st, 1);
    KTEMP(st, 2);
    model(st);
    PTOT(st, 4);
    PTOT(st, 6);
    PTOT(st, 1);
    PTOT(st, 2);
  }
  COMB(st, 1);
  for (I2 N = 1; N <= 2; ++N)
    if (st.SLOTOK[N] != 0) st.slotfail[N] = 0;
}

// The report name must not destroy a file the run or a later run reads.
// A report "-" in argument mode is standard output: it must not be the
// input file or the data file either (a shell's >> onto one of them).
void refuse_report(State& st, const std::string& thm) {
  const std::string& out = st.OUTNAME;
  if (st.io.given_rep != nullptr) return;  // in memory: no file to destroy
  if (!st.io.dialog && out == "-" && st.io.std_out != nullptr) {
    struct stat so, sf;
    if (::fstat(::fileno(st.io.std_out), &so) == 0)
      for (const std::string* f : {static_cast<const std::string*>(&st.INNAME), &thm})
        if (::stat(f->c_str(), &sf) == 0 && so.st_dev == sf.st_dev && so.st_ino == sf.st_ino)
          fail(st, "THE STANDARD OUTPUT IS THE FILE " + *f + ", WHICH THE RUN READS;\n" +
                       "WRITING THE REPORT THERE WOULD DESTROY IT.");
    return;
  }
  if (same_file(out, st.INNAME) || same_file(out, thm))
    fail(st, "THE OUTPUT FILE " + out + " IS THE INPUT FILE OR THE DATA FILE ITSELF;\n" +
                 "WRITING THE REPORT WOULD DESTROY IT.  GIVE ANOTHER NAME.");
  // GELVARN.THM in the current directory is the data file of every later
  // run there: a report under that name would be read as one.
  const std::filesystem::path p(out);
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  if (p.filename() == "GELVARN.THM" && same_file(dir, "."))
    fail(st, "THE OUTPUT FILE " + out + " WOULD BECOME THE DATA FILE GELVARN.THM OF THE\n" +
                 "CURRENT DIRECTORY, WHICH EVERY LATER RUN HERE READS.  GIVE ANOTHER NAME.");
}

}  // namespace

void MAIN(State& st) {
  static const Format F_ASKIN = format(" (////1X,'What is the input filename?     ',\\)");
  static const Format F_ASKOUT = format(" (/1X,'What is the output filename?     ',\\)");
  static const Format F_RUNNING =
      format(" (/1X,'The program is now running...please wait...',\\)");

  // In argument mode the names come from the command line (run_args) and
  // the console shows neither the banner nor the prompts.
  if (st.io.dialog) {
    banner(st, 0);
    write(st, 0, F_ASKIN);
    st.INNAME = ask_name(st, "INPUT");
  }
  open_unit(st, 1, st.INNAME);
  if (st.io.dialog) {
    write(st, 0, F_ASKOUT);
    st.OUTNAME = ask_name(st, "OUTPUT");
  }
  // The data file is settled here, once, before the report exists; READ(2)
  // opens this same path.  The report is opened for writing, which empties
  // it: it must not be the input file or the data file, nor become the next
  // run's data file.
  const std::string thm = thm_path(st);
  refuse_report(st, thm);
  open_unit(st, 2, st.OUTNAME);
  if (st.io.dialog) write(st, 0, F_RUNNING);
  banner(st, 2);

  st.IPRTHM = 0;
  st.MAXEL = kMAXEL;
  st.MAXSP = kMAXSP;
  st.NFSP = kNFSP;
  st.MAXMN = kMAXMN;
  st.MAXEQ = kMAXEQ;
  for (int I = 1; I <= st.MAXSP; ++I) st.NCOMP[I] = 0;
  READ(st, 2);

  // A stop raised while a problem is computed ends the run, or, when the
  // run keeps going, unwinds only to here: the problem is passed over.  A
  // stop while a problem is read always ends the run (the definitions it
  // made may be faulty, and where its cards end is not known).
  for (;;) {
    READ(st, 1);
    progress(st);
    st.io.computing = true;
    try {
      compute(st);
    } catch (const StopRun& s) {
      st.io.computing = false;
      if (!s.problem) {
        st.io.stop_computing = true;
        throw;
      }
      failed_problem(st);
    }
    st.io.computing = false;
  }
}
