// The problems of a gelvarn input file, what each later problem takes over
// from earlier ones, and the cutting of the file into independent decks
// (and the joining of their reports into the report of the whole run).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gvt {

struct DeckProblem {
  int number = 0;          // from 1, in file order
  std::string title;       // columns 1-80 of the title card, trailing blanks dropped
  int first_line = 0;      // lines of the input file, counted from 0: title card
  int last_line = 0;       // the END card (or the last line it holds)
  int iopt[11] = {};
  int nsteps = 0, nrxn = 0;
  std::vector<std::string> definitions;  // ELEMENTS, SPECIES, LOOK MIN, SUMS blocks
  int definition_line = 0;
  bool neutral = false;    // a NEUTRAL block
  bool solution[3] = {false, false, false};  // SOLUTION 1, 2 cards
  int temp_values = 0;     // values of its TEMP block(s) (0: none read)
  int step_values = 0;     // values of its STEPS block(s)
  bool temp_seen = false, steps_seen = false, reaction_seen = false, minerals_seen = false;
  std::string lacked;      // the END checks fail: the keyword named
  std::string run_stops;   // the run stops in this problem: why
  std::vector<int> unknown_lines;  // keyword cards gelvarn reports as INPUT UNKNOWN
};

// Problem `later` takes `what` over from problem `earlier`.
struct Dependency {
  int later = 0, earlier = 0;
  std::string what;
};

struct Deck {
  std::vector<std::string> lines;     // the lines of the file, each with its line end
                                      // (read_deck_file: at most their first 4096 bytes)
  std::vector<std::size_t> offsets;   // read_deck_file: where each line begins in the
                                      // file, and after the last one its end
  std::vector<DeckProblem> problems;
  std::vector<Dependency> deps;
  std::vector<std::string> notes;     // what the reader noticed (not errors)
};

// Reads the problems of an input file by the card layouts that gelvarn
// reads them with.  A card that gelvarn could not read, or the end of the
// file inside a problem, ends the run there: that problem then holds every
// later line of the file.
Deck read_deck(const std::string& text);

// The same from a file: each line keeps only as much as a card reads, so
// that a line of any length takes little memory; the decks are then copied
// from the file (copy_deck), not from lines.  *read_error is the errno of
// a failed read, else 0.
Deck read_deck_file(std::FILE* f, int* read_error);

// The decks: groups of consecutive problems, first and last problem number.
struct Cut {
  int first = 0, last = 0;
};

// Cuts after every per_deck problems (keep_together: only where no later
// problem depends on an earlier one, so decks may grow).  False, with the
// reason in why, where a cut would separate a problem from one it depends on.
bool plan_cuts(const Deck& d, int per_deck, bool keep_together, std::vector<Cut>* cuts,
               std::string* why);

// The text of one deck: the lines of its problems, exactly as in the file.
std::string deck_text(const Deck& d, const Cut& c);

struct OutFile;
// The same text copied from the file a deck was read from by read_deck_file
// (seekable); false when it cannot be read back.
bool copy_deck(const Deck& d, const Cut& c, std::FILE* from, OutFile& out);

// Joins the reports of the decks, in deck order, into the report of the
// whole run, as the whole run would have written it: the first report
// whole, each later one without the banner and data-file headings that
// every report begins with; the end line of every report but the last left
// out; the lines that number problems by the count of the run that wrote
// them (the failure line of a run that keeps going, the message of a
// problem that needs a solution a failed problem was to leave) numbered by
// the whole run's count.  With check, each report must hold its end line
// (a report without it is cut short, or its run stopped: then the join
// ends there, as the whole run would have, noted in notes) and number its
// failed problems as it counts them.  A report cut short (its last line
// without its line end, or, with check, without its end line and without a
// stop) is refused, and *cut set.
bool join_reports(const std::vector<std::string>& names, const std::vector<std::string>& texts,
                  bool check, std::string* out, std::string* why,
                  std::vector<std::string>* notes, bool* cut = nullptr);

// The same join, of report files read as they stream, written to the file
// out_path ("-": the standard output): the memory it takes does not grow
// with the reports.  Each report is read twice: once to check it (its
// head, its option card echoes, the lines it numbers problems in, its end
// line), once to copy it, so nothing is written before every report has
// passed.  With check, when manifest.csv of gelvarn-split stands beside the
// first report and lists it, the reports must be those of its decks in its
// order, all of them, each holding the problems of its deck.  0 when
// joined; else why holds the message and the status is 1 (a file that
// cannot be read or written), 2 (reports that do not join) or 3 (a report
// cut short).
int join_report_files(const std::vector<std::string>& names, const std::string& out_path,
                      bool check, std::string* why, std::vector<std::string>* notes);

}  // namespace gvt
