// Reading a gelvarn report into tables.
//
// read_report() walks the report line by line in the order gelvarn writes
// it (banner, data-file headings, then for each problem the echo of its
// cards, its initial solutions and its reaction steps) and holds every line
// against the format text that writes it.  A line that does not fit the
// layout expected at its place is an error naming the line; a report that
// ends early (a stop, or a file cut short) keeps everything read before and
// says how the run ended.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvt {

// A number as the report shows it: the digits of the field, blanks
// trimmed, with a D exponent written as E (and the letter put back where a
// three-digit exponent dropped it).  present is false when the field held
// asterisks (the value did not fit its field).
struct Num {
  std::string text;
  bool present = false;
};

struct TotalRow {
  std::string stage;     // "input", "start", "final" or "at_stop"
  std::string element;   // the name as printed ("TOT ALK" for an alkalinity)
  Num molality, log_molality;
  int line = 0;
};

struct SpeciesRow {
  Num number;
  std::string species;
  Num molality, log_molality, activity, log_activity, gamma, log_gamma;
  int line = 0;
};

struct SumRow {
  std::string sum;
  Num molality;
  int line = 0;
};

struct LookRow {
  std::string phase;
  Num log_iap, log_kt, log_iap_kt;
  int line = 0;
};

struct PhaseRow {
  std::string phase;
  Num delta_phase, log_iap, log_kt, log_iap_kt;
  bool boundary_mark = false;  // the "**" printed over the amount of mineral 1
  int line = 0;
};

struct ReactionRow {
  Num moles;
  std::string component;
  Num valence;
  int line = 0;
};

struct Description {
  bool present = false;
  int line = 0;
  Num ph, pe, activity_h2o, ionic_strength, temperature, electrical_balance, thor,
      total_alkalinity, iterations;
  Num rescue_iterations;       // present only when the rescue converged it
  Num total_carbon;            // present only for an alkalinity input
  std::string neutral_element; // the element adjusted for neutrality, if any
  Num neutral_added;
};

// The lines of a step heading: what was mixed, added or reacted.
struct StepLines {
  Num fraction_1, fraction_2;  // mixing
  Num volume_added;            // titration
  Num reaction_added;          // reaction in given or equal amounts
  Num temperature;             // the new temperature line
  Num boundary_reaction;       // moles of reaction to reach the boundary
  std::string boundary_mineral;
};

// One computed solution or step.
struct Calc {
  std::string kind;            // "solution" or "step"
  int number = 0;              // solution number (1, 2) or step number
  std::string solution_title;  // the title of an initial solution
  std::string status;          // "computed", "stopped", "incomplete"
  int line = 0;                // report line of its heading
  StepLines step;
  Description desc;
  std::vector<TotalRow> totals;
  std::vector<SpeciesRow> species;
  std::vector<SumRow> sums;
  std::vector<LookRow> lookmin;
  std::vector<PhaseRow> phases;
  std::vector<ReactionRow> reaction;
};

// A SPECIES card of a problem's input as the report echoes it: the species
// it defines (or defines again) for this problem and the rest of the run.
struct SpeciesCard {
  int number = 0;              // species number, 1..250
  std::string name;            // columns 1-8, trailing blanks dropped
  Num charge;                  // Z, columns 16-25
  int line = 0;
};

struct Problem {
  int number = 0;              // count of title echoes, from 1
  std::string title;           // the title echo, trailing blanks dropped
  std::string options;         // the ten option digits as echoed
  int iopt[11] = {};           // IOPT(1..10)
  Num nsteps, nrxn, vol1;
  std::string status;          // "computed", "skipped", "stopped", "failed" (passed over),
                               // "incomplete" (the last of a report without its end line)
  std::string lacked;          // the keyword of a TERMINAL ERROR: INPUT LACKED
  int line = 0;                // report line of the title echo
  bool listing = false;        // the data-file listing stands before it
  std::vector<SpeciesCard> species_cards;  // its SPECIES cards, in input order
  std::vector<Calc> calcs;
};

// A warning or error message of the report (reading the data file or a
// problem's cards, or a stop).
struct Message {
  int line = 0;
  int problem = 0;             // 0: while the data file was read
  std::string kind;            // "warning", "error" or "stop"
  std::string text;            // the lines of the message, joined by newlines
  std::string problem_title;   // the title of its problem ("" for problem 0)
};

struct Report {
  std::string name;
  int lines = 0;
  std::string data_file;       // the data file as the heading names it ("" before the heading)
  // Not read from the report but set by its reader's caller: the file that was hashed as the data
  // file of the run (where the name was found, or the file the caller read), and its SHA-256;
  // both "" when it was not found.
  std::string data_found, data_sha256;
  // "complete": the report ends with the line of a normal end after its last
  // problem; "stopped": the run ended at a stop (its message in message);
  // "incomplete": the report has no end line and no stop (cut inside a
  // section, between two, or inside its last line); its last problem and
  // that problem's last calculation are then "incomplete" too.
  std::string status;
  int stop_line = 0;
  std::string message;
  std::vector<Problem> problems;
  std::vector<Message> messages;
};

// The outcome of reading: ok is false for a report that does not fit its
// layout (error names the line); an incomplete report is ok with status
// "incomplete" and error telling where it ends.
struct ReadResult {
  bool ok = false;
  int error_line = 0;
  std::string error;
  int read_error = 0;  // errno of a failed read of the file (read_report_file)
  Report report;
};

// The report whole in memory: every problem and message in report.
ReadResult read_report(const std::string& name, const std::string& text);

// Where a streamed reading hands each problem (with its calculations) once
// it is complete, and each message, in report order (a message that
// stands before its problem's title echo, a warning of its option card,
// is handed over with that problem, once its title is known).
struct Sink {
  std::function<void(const Problem&)> problem;
  std::function<void(const Message&)> message;
  // What of each row of the distribution of species the problems carry:
  // every field; the number, the name and the molality alone (all the
  // summary needs, for the charge-balance error); or no row.  The rows are
  // read and checked against their layout whatever is kept.
  enum class Species { all, molality, none } species = Species::all;
};

// The report read from a file as it streams: only the lines of the section
// being read are held, and each problem goes to the sink once read, so
// memory does not grow with the report.  report then holds the summary
// (lines, status, stop line, message) and no problems or messages.  On a
// report that does not fit (ok false), the sink may have been given the
// problems before the line that does not fit.  The file is always read to
// its end; with copy, every byte read is appended to *copy.
ReadResult read_report_file(const std::string& name, std::FILE* in, const Sink& sink,
                            std::string* copy = nullptr);
// The same for a report in memory.
ReadResult read_report_text(const std::string& name, std::string_view text, const Sink& sink);

// Lines that a join of reports looks at, each held without its line end
// (trailing blanks allowed): the echo of a problem's option card, one a
// problem; the line by which a run that keeps going passes over a failed
// problem (*n its number in the run that wrote it); the end line of a run
// that reached the end of its input file.
bool option_echo_line(std::string_view line);
bool failed_problem_line(std::string_view line, long* n);
bool end_of_run_line(std::string_view line);

// Index of the line (from 0) where the first problem of a report begins:
// the first line that belongs to the problem (the blank lines before its
// title echo, or before the data-file listing, and the warnings of its
// option card before them).  -1 when it has none.
int first_problem_line(const std::vector<std::string>& lines);

// The lines of a text, without their line ends (a CR before the LF goes too).
std::vector<std::string> split_lines(const std::string& text, bool* ends_with_newline);

}  // namespace gvt
