// The tables of a report: CSV files (RFC 4180) and one JSON document with
// the same content.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/tables/report.h"
#include "tools/tables/summary.h"

namespace gvt {

// File name -> contents of every CSV table of the report, summary.csv
// with them (the charges of the species from charges, else their names).
std::map<std::string, std::string> csv_tables(const Report& r, const Charges& charges = {});


// The same, piece by piece, for a report read as it streams: the tables by
// number (csv_names() gives their files), each with its header row; the
// row of run.csv; the rows of one problem, each handed to put with its
// table; the row of one message.  summary.csv is made apart (summary.h),
// as its columns are known only at the end of the report.
enum CsvTable : int {
  kRun, kProblems, kDescription, kSteps, kTotals, kSpecies, kSums, kLookmin, kPhases,
  kReaction, kMessages
};
const std::vector<std::string>& csv_names();
std::string csv_head(int table);
std::string csv_run_row(const Report& r, int problems, int calculations);
void csv_problem_rows(const Problem& p, const std::function<void(int, const std::string&)>& put);
// The same for the tables wanted alone (wanted[t] for table t); the rows of
// the others are not made.
void csv_problem_rows(const Problem& p, const std::function<void(int, const std::string&)>& put,
                      const std::vector<bool>& wanted);
std::string csv_message_row(const Message& m);
#ifdef GELVARN_JSON
// The same content as one JSON document (when built with nlohmann-json).
std::string json_document(const Report& r, const Charges& charges = {});
// The JSON document is json_head, then ,"problems":[ the json_problem texts
// joined by commas ],"messages":[ the json_message texts ],"summary":[ the
// rows of the summary, finished as JSON (summary.h) ]} and a line end.
std::string json_head(const Report& r, int problems, int calculations);
std::string json_problem(const Problem& p);
std::string json_message(const Message& m);
#endif

// The sample id of a problem: its title as the report echoes it, trailing
// blanks dropped (gelvarn-deck writes the sample id as the title).
std::string sample_id(const Problem& p);

// One CSV field, quoted when it holds a comma, a quote or a line end.  Every
// CSV file the tools write makes its cells here, so that a text stays text
// in a spreadsheet: a cell that formula_like() finds (a sample id such as
// =HYPERLINK(...) or +SUM(1)) is written quoted with a single quote in front,
// "'=HYPERLINK(...)", which the spreadsheet shows and does not evaluate.  A
// reader gets the text back by dropping the first character of any cell
// that begins with a single quote: no number begins with one, and a text
// that began with one was given another.  JSON keeps its texts as given.
std::string csv_field(const std::string& s);

// A cell a spreadsheet would take for a formula, or one that begins with the
// single quote of the escape (so that the escape reads back without doubt):
// its first character is =, @, a tab, a CR or ', or it begins with + or - and
// is not a number (-1.5, +3 and 1e-5 stay numbers).
bool formula_like(const std::string& s);

// A decimal number as a spreadsheet reads one: a sign, digits with at most one
// point, an exponent (E or e, its sign, its digits).
bool csv_number(const std::string& s);

}  // namespace gvt
