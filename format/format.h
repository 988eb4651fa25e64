// format: the formatted-record facility.  Every card is read and every line
// written through a format text in the fixed notation of edit descriptors
// (I, F, E, D, G, A, X, quoted literals, nH, kP, '/', a trailing backslash,
// repeated groups and format reversion).
//
// A format text is parsed once, where it is used:
//   static const Format F_PH = format(" (10X,'PH = ',F8.4)");
//   write(st, 2, F_PH, {st.PH});
// Units: 0 console, 1 input file, 2 report, 3 data file, 20 solver listing
// (connected on its first write by asking the console for a file name).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/STATE.h"

namespace gelvarn {

// One parsed edit descriptor or control item.
struct FmtNode {
  enum Kind : std::uint8_t {
    I, F, E, D, G, A,  // data descriptors
    X,                 // n blanks / skip n columns
    LIT,               // quoted literal or nH text
    P,                 // scale factor
    SLASH,             // end of record
    BSLASH,            // end the statement without ending the record
    GROUP,             // start of a repeated group: rep, end = index of GROUP_END
    GROUP_END,
  } kind;
  int rep = 1;   // repeat count (data descriptors, literals, groups)
  int w = 0;     // field width; X: count; P: scale factor; A without w: 0
  int d = 0;     // digits after the point
  int end = 0;   // GROUP: index of its GROUP_END; GROUP_END: index of its GROUP
  std::string text;  // LIT
};

// One step of the plan write follows: the descriptors in the order the
// walk over the format meets them, groups unrolled, adjacent literals joined with the blanks of X descriptors between
// and before them (repetitions and leading blanks part of the text).
struct FmtStep {
  FmtNode::Kind kind;  // I..A, X, LIT, P, SLASH, BSLASH
  int w = 0;           // field width; X: count; P: scale factor; LIT: length of the text
  int d = 0;           // digits after the point; LIT: where its text begins in plan_text
  int rep = 1;         // I..A: the items it writes in a row, as many as the descriptor's count
};

struct Format {
  std::string text;            // the format text as written at the call site
  std::vector<FmtNode> nodes;  // parsed descriptors, outer parentheses removed
  int revert = 0;              // node index where reversion resumes
  int revert_rep = 1;          // repeat count of that group (1 for the format)
  bool revert_has_data = false;  // a data descriptor lies at or after `revert`
  // The plan: the steps from the opening parenthesis to the closing one,
  // [0, plan_end), then those from the point of reversion to the closing
  // one, [plan_revert, plan.size()): the same steps when reversion goes
  // back to the start (plan_revert 0).  Empty with plan_revert = -1 when
  // unrolled it would pass kFmtMaxPlan steps; write then walks the nodes.
  std::vector<FmtStep> plan;
  std::string plan_text;       // the texts of the LIT steps, one after the other, then 16 blanks
  int plan_end = 0;            // index in plan where the first walk ends
  int plan_revert = -1;        // index in plan of the first step after reversion
};

inline constexpr int kFmtMaxPlan = 4096;  // the longest plan format makes

// Parses a format text.  A malformed text is a programming fault: it aborts
// with a message naming the text (all texts are fixed in the code).
Format format(std::string_view text);

// One value of an output list.
struct Item {
  enum Kind : std::uint8_t { INT, REAL4, REAL8, TEXT } kind;
  long i = 0;
  double x = 0;
  const char* s = nullptr;
  int len = 0;
  Item() : kind(REAL8) {}  // an 8-byte zero: fills fixed arrays of items
  Item(I2 v) : kind(INT), i(v) {}
  Item(int v) : kind(INT), i(v) {}
  Item(R4 v) : kind(REAL4), x(v) {}
  Item(R8 v) : kind(REAL8), x(v) {}
  Item(const Name& n) : kind(TEXT), s(n.data()), len(8) {}
  Item(const char* t, int n) : kind(TEXT), s(t), len(n) {}
};

// One variable of an input list.
struct Target {
  enum Kind : std::uint8_t { INT2, REAL4, REAL8, TEXT, STATE } kind;
  void* p;
  int len = 0;
  I2* val = nullptr;  // STATE: the valence
  Target() : kind(INT2), p(nullptr) {}  // no variable: fills fixed arrays of targets
  Target(I2& v) : kind(INT2), p(&v) {}
  // An I field that holds an element number or a redox state of the
  // element, its number, a sign and a one-digit valence ("17-3"): the
  // number into e, the valence into v (kNOVAL for a number alone).
  Target(I2& e, I2& v) : kind(STATE), p(&e), val(&v) {}
  Target(R4& v) : kind(REAL4), p(&v) {}
  Target(R8& v) : kind(REAL8), p(&v) {}
  Target(Name& n) : kind(TEXT), p(n.data()), len(8) {}
  Target(char* t, int n) : kind(TEXT), p(t), len(n) {}
};

// Writes one statement: the items under the format, on the unit.
void write(State& st, int unit, const Format& f, std::span<const Item> items);
inline void write(State& st, int unit, const Format& f,
                  std::initializer_list<Item> items = {}) {
  write(st, unit, f, std::span<const Item>(items.begin(), items.size()));
}

// The text write would write for one statement (records ended by line ends).
// walk: from the parsed nodes rather than the plan (the tests hold the two
// against each other).
std::string record_text(const Format& f, std::span<const Item> items, bool walk = false);

// One F, E, D or G field (descriptor n, scale factor k) of the value x, an
// R4 item when r4, appended to b as write writes it.  exact: every digit
// from the correctly rounded conversion (std::to_chars), without the short
// path in front of it; the tests hold the two against each other.
void real_field(std::string& b, const FmtNode& n, int k, R8 x, bool r4, bool exact = false);

// Reads one statement into the targets.  When eof_branch is true and the
// unit is at its end where the first record is due, returns false and
// changes nothing; every other end of file, and every malformed field, ends
// the run with a message naming the file, line, columns, field and format.
bool readf(State& st, int unit, const Format& f, std::span<const Target> targets,
           bool eof_branch = false);
inline bool readf(State& st, int unit, const Format& f,
                  std::initializer_list<Target> targets, bool eof_branch = false) {
  return readf(st, unit, f, std::span<const Target>(targets.begin(), targets.size()),
               eof_branch);
}

// A name as text for a message: zero bytes as blanks, trailing blanks cut.
std::string name_text(const Name& n);
// A number for a message by the printf format fmt; a value that is not
// finite is named in words ("NOT A NUMBER", "ABOVE EVERY FINITE NUMBER").
std::string number_text(const char* fmt, R8 x);
// "10**" and lg by fmt; beyond +-300, or not a number, in words.
std::string power_text(const char* fmt, R8 lg);

// Title pieces: the 20 A4 items of an 80-character title.
std::array<Item, 20> title_items(const Title& t);
std::array<Target, 20> title_targets(Title& t);

// Opens unit 1 or 3 for reading, or unit 2 for writing.  A file that cannot
// be opened ends the run with a message naming it and the reason.
// Unit 20 with an empty name asks the console for the name (write does so
// on the first record written to unit 20).
void open_unit(State& st, int unit, const std::string& name);
// True when the two names are one existing file (same device and inode).
bool same_file(const std::string& a, const std::string& b);
// Reads one whole record typed at the console (unit 0), without its line
// end (a CR before it is dropped) and with trailing blanks trimmed.  Returns
// false at the end of console input.
bool read_line(State& st, std::string& line);
// Rewinds a unit that is open for reading (the data file, for its listing).
void rewind_unit(State& st, int unit);
// True when the record last read from unit 1 or 3 is blank and so is every
// line after it to the end of the file.  The lines it reads ahead to find
// out are read again by the next readf.
bool blank_rest(State& st, int unit);

// SIGTERM and SIGINT during a run: catch_signals (at the start of a run)
// makes either one set a flag; check_interrupt, called between records,
// ends the run there when it is set, with a last line on the report and
// the console saying so, and the exit status 128 + the signal number.
// restore_signals (at the end of the run) puts back what was there before.
// SIGPIPE is ignored during the run, so that a closed pipe is a write error
// with its message rather than a silent end.
void catch_signals(State& st);
void check_interrupt(State& st);
void restore_signals(State& st);

// The stop routine: writes "Stop - Program terminated." on the console,
// flushes and closes every open output, and unwinds to the entry point with
// the exit status (0 only at the normal end of the input file).
// A stop raised while a problem is computed, when the run is to keep going,
// is a failure of that problem: the outputs stay open and MAIN, which
// catches it, goes on with the next problem (problem = true).
struct StopRun {
  int status;
  bool problem = false;
};
[[noreturn]] void stop(State& st, int status);
// A message under its format on the report and on the console (an open
// console record, a prompt or the running notice, is ended first).
void tell(State& st, const Format& f, std::initializer_list<Item> items = {});
// Lines of the program's own wording on the report, each with a blank
// carriage-control column (a NUL written as a blank).
void report_text(State& st, const std::string& text);
// The same lines on the console, after ending an open console record.
void console_text(State& st, const std::string& text);
// A warning in the report (the run goes on), counted for the console summary.
void warn(State& st, const std::string& what);
// A fatal condition: the message under its format on the report and the
// console (tell), then stop.
[[noreturn]] void fatal(State& st, const Format& f, std::initializer_list<Item> items = {});
// A fatal condition of the program's own wording: each line on the report
// (when it is open) and on the console, then stop with the status (1 unless
// given).
[[noreturn]] void fail(State& st, const std::string& message, int status = 1);

}  // namespace gelvarn
