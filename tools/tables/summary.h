// The summary of a report: one row per solution and step (one that did not
// end has its status and empty cells), keyed by problem and sample id, with
// what a report on a water quotes (pH, pe, temperature, ionic strength,
// electrical balance, the charge-balance error, log P(CO2)) and the
// saturation index of every LOOK MIN mineral of the run, one column each.
//
// The mineral columns are the union of the LOOK MIN lists of the run, in
// the order first met, so they are known only at the end of the report.
// A row is therefore made as its problem is read, held as one line of
// text (summary_hold) with the columns known so far, and finished
// (summary_finish) once the report has been read: the columns met later
// are empty cells (CSV) or null (JSON).  Nothing but the column names is
// kept in memory.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/tables/report.h"

namespace gvt {

// The charge of a species, by its number, as the SPECIES cards of the data
// file give it and the SPECIES cards of the problems give it again.
struct SpeciesCharge {
  bool known = false;
  std::string name;   // columns 1-8, trailing blanks dropped
  double z = 0;       // Z, columns 16-25
  double v = 0;       // operational valence, columns 26-35
  std::vector<std::pair<int, double>> comps;  // the reaction: master species, coefficient
};
using Charges = std::vector<SpeciesCharge>;  // [1..250]; empty: no data file

// The charges, valences and reactions of the SPECIES blocks of a data file
// (a later card for a number replaces an earlier one).  False, with the reason in why, when the
// file has no SPECIES block or a card gelvarn could not read.
bool read_charges(const std::string& thm, Charges* charges, std::string* why);

// The charge of species number `number` named `name` in a report: the
// known charge of that number when the name is the same; else read from
// the name, whose end gives sign and magnitude (Ca+2, HCO3-, Fe++), no
// sign being no charge.  False when neither tells: a name of all eight
// columns without a sign, which may have lost its charge to the columns
// (CaH3SiO4+ is written CaH3SiO4).  *other is set when the known species
// of that number has another name.
bool charge_of(const Charges& charges, int number, const std::string& name, double* z,
               bool* other);

// 100 (sum of cations - sum of anions) / (sum of cations + sum of anions),
// in equivalents per kg of water, over the distribution of species of a
// calculation (the electron left out, as gelvarn leaves it out of the
// electrical balance).  False when a charged species' molality did not fit
// its field or a species' charge is not known (why names it).
bool charge_balance_error(const Charges& charges, const Calc& c, double* percent,
                          std::string* why);

// The data file of the run, closing every row of the summary: its name as the report's heading
// gives it, the file hashed as that file, and its SHA-256 ("" when it was not found).
struct DataColumns {
  std::string file, found, sha256;
};

struct Summary {
  Charges charges;                           // as the run stands
  DataColumns data;                          // set before the rows are finished
  std::vector<std::string> minerals;         // the si_ columns by card name, in the order first met
  std::map<std::string, std::size_t> column; // mineral -> its column in minerals
  std::string warning;                       // the first doubt about a charge, said once
};

struct SummaryRow {
  std::vector<std::string> cells;  // problem ... log10_pco2_atm, as in summary_columns()
  std::vector<std::string> si;     // log IAP/KT by column of Summary::minerals (as many as known)
};

// The name the tables give a LOOK MIN mineral of a run: its full name from the
// names table of the shipped data files (tools/common/mineral_names.h) when
// data_sha256 is that of a shipped file listing the mineral, else the name of
// its card as the report gives it (a user's own data file is never relabelled).
std::string mineral_name(const std::string& data_sha256, const std::string& card);

// The columns before the minerals.  After the minerals come data_file, data_found and
// data_sha256 (DataColumns), the last columns of every row.
const std::vector<std::string>& summary_columns();

// The rows of a problem, one per calculation: its SPECIES cards are taken
// into s.charges first, and the LOOK MIN minerals first met become columns.
// A calculation that is not "computed" has its status and empty cells.
std::vector<SummaryRow> summary_rows(Summary& s, const Problem& p);

// The header line of summary.csv (CRLF).
std::string summary_head(const Summary& s);

// A row as one line (no line end) that summary_finish completes when every
// column is known, as CSV or as a JSON object.
std::string summary_hold(const SummaryRow& r, const Summary& s, bool json);
// The held line with the columns of s: a CSV line with its CRLF, or a JSON
// object.  An empty string for a line that is not one summary_hold makes.
std::string summary_finish(const std::string& held, const Summary& s, bool json);

// summary.csv of a report read whole in memory: the rows held problem by
// problem, finished at the end.  (gelvarn-tables, which streams, holds its
// rows in a file instead.)
struct SummaryTable {
  Summary sum;
  std::vector<std::string> held;
  void add(const Problem& p) {
    for (const SummaryRow& row : summary_rows(sum, p))
      held.push_back(summary_hold(row, sum, false));
  }
  std::string csv() const {
    std::string t = summary_head(sum);
    for (const std::string& h : held) t += summary_finish(h, sum, false);
    return t;
  }
};

}  // namespace gvt
