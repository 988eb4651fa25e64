// The tables of a report; see tables.h.  Column names carry their unit:
// mol_per_kgw is moles per kilogram of water, eq_per_kgw equivalents per
// kilogram of water, log10_ the base-10 logarithm of the quantity named.
#include "tools/tables/tables.h"

#include <cmath>
#include <cstdlib>
#ifdef GELVARN_JSON
#include <nlohmann/json.hpp>
#endif
#include <vector>

#include "tools/tables/layout.h"

namespace gvt {

namespace {

using Row = std::vector<std::string>;

// A field written as it stands: no comma, quote or line end in it, and not
// one a spreadsheet would take for a formula.
bool plain_field(const std::string& s) {
  // An empty text passes both tests, so an absent value stands as nothing between its commas and
  // is not written as a pair of quotes.
  if (formula_like(s)) return false;
  for (const char c : s)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return false;
  return true;
}

// The text is written as it was read, with no trip through a double, so a value keeps its digits.
// An absent number becomes an empty cell, which keeps it apart from a real 0.
std::string n(const Num& v) { return v.present ? v.text : std::string(); }
std::string i(int v) { return std::to_string(v); }

// One CSV record with its CRLF line end.
std::string line_of(const Row& r) {
  std::string out;
  // Two characters for the line end, then each field with one comma: the fields a and bc reserve 2
  // + 2 + 3 = 7 for the six characters of a,bc and CRLF. Quoting can need more, and the string
  // then grows by itself.
  std::size_t size = 2;
  for (const std::string& f : r) size += f.size() + 1;
  out.reserve(size);
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (k) out += ',';
    // The plain case is appended straight from the row; csv_field would give the same text, but by
    // way of a temporary string.
    if (plain_field(r[k]))
      out += r[k];
    else
      out += csv_field(r[k]);
  }
  out += "\r\n";
  return out;
}

// The leading columns of every table whose rows belong to a calculation. key() fills them by
// position, so a change of order or number here has to be made there too.
const std::vector<std::string> kKey = {"problem", "problem_title", "kind", "number"};

std::vector<std::string> keyed(std::initializer_list<std::string> rest) {
  std::vector<std::string> h = kKey;
  h.insert(h.end(), rest.begin(), rest.end());
  return h;
}

Row key(const Problem& p, const Calc& c) {
  return {i(p.number), p.title, c.kind, i(c.number)};
}

// The row is taken by value because callers pass the same key row again for each line of a
// calculation; the cells are added to the copy.
Row with(Row r, std::initializer_list<std::string> rest) {
  r.insert(r.end(), rest.begin(), rest.end());
  return r;
}

int count_calcs(const Report& r) {
  int k = 0;
  for (const Problem& p : r.problems) k += static_cast<int>(p.calcs.size());
  return k;
}

#ifdef GELVARN_JSON
// ---- JSON (built when nlohmann-json is there) ----

using J = nlohmann::ordered_json;

// JSON has no infinity or NaN, so a text such as 1e999, which strtod turns into infinity, becomes
// null just as an absent number does.
J jnum(const Num& v) {
  if (!v.present) return nullptr;
  const double x = std::strtod(v.text.c_str(), nullptr);
  if (!std::isfinite(x)) return nullptr;
  return x;
}
// atol stops at the first character that is not a digit, so a count printed as 12. reads as 12.
J jint(const Num& v) {
  if (!v.present) return nullptr;
  return std::atol(v.text.c_str());
}
// An empty text becomes null, the counterpart of the empty cell in the CSV tables.
J jstr(const std::string& s) { return s.empty() ? J(nullptr) : J(s); }
#endif

}  // namespace

// One pass from left to right, k standing at the first character not yet accepted. No blanks are
// skipped, so a padded number such as " 1" is refused.
bool csv_number(const std::string& s) {
  std::size_t k = 0;
  const std::size_t n = s.size();
  if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
  // Digits on both sides of the point go into one count, so 5. and .5 are numbers while a lone
  // point or a lone sign is not.
  std::size_t digits = 0;
  while (k < n && s[k] >= '0' && s[k] <= '9') ++k, ++digits;
  if (k < n && s[k] == '.') {
    ++k;
    while (k < n && s[k] >= '0' && s[k] <= '9') ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < n && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    // An exponent letter must be followed by digits: 1e-5 passes, but 1e and 1e+ are refused.
    std::size_t exp = 0;
    while (k < n && s[k] >= '0' && s[k] <= '9') ++k, ++exp;
    if (exp == 0) return false;
  }
  // Anything left over makes it text. For -1+2 the scan stops at the second sign with k = 2 of 4
  // characters, so formula_like() counts it as a formula.
  return k == n;
}

bool formula_like(const std::string& s) {
  if (s.empty()) return false;
  switch (s[0]) {
    case '=': case '@': case '\t': case '\r': case '\'':
      return true;
    // A leading sign is ambiguous, so the whole text decides: -1.5 is left alone, while -A1 is
    // escaped.
    case '+': case '-':
      return !csv_number(s);
    default:
      return false;
  }
}

std::string csv_field(const std::string& s) {
  if (plain_field(s)) return s;
  // The single quote goes inside the double quotes, so a CSV reader returns it as the first
  // character of the cell. For example =A"1 is written "'=A""1".
  std::string q = formula_like(s) ? "\"'" : "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

// The position of a name is its CsvTable value; csv_head() and csv_tables() index by the same
// numbers, so the enum, this list and the headings must change together. The summary has no number
// and is added by name in csv_tables().
const std::vector<std::string>& csv_names() {
  static const std::vector<std::string> names = {
      "run.csv",    "problems.csv", "description.csv", "steps.csv",    "totals.csv", "species.csv",
      "sums.csv",   "lookmin.csv",  "phases.csv",      "reaction.csv", "messages.csv"};
  return names;
}

// The table number indexes the headings unchecked, so it must be a CsvTable value. Each heading
// has to match, cell for cell, the row built for that table further down.
std::string csv_head(int table) {
  static const std::vector<std::vector<std::string>> heads = {
      {"report", "report_lines", "problems", "calculations", "status", "stop_line", "message",
       "data_file", "data_found", "data_sha256"},
      {"problem", "problem_title", "options", "nsteps", "nrxn", "vol1", "status", "lacked",
       "report_line"},
      keyed({"solution_title", "status", "ph", "pe", "activity_h2o", "ionic_strength_mol_per_kgw",
             "temperature_c", "electrical_balance_eq_per_kgw", "thor_eq_per_kgw",
             "total_alkalinity_eq_per_kgw", "iterations", "total_carbon_mol_per_kgw",
             "neutral_element", "neutral_added_mol_per_kgw", "report_line", "rescue_iterations"}),
      keyed({"step_type", "fraction_solution_1", "fraction_solution_2", "volume_added_units",
             "reaction_added_mol", "temperature_c", "boundary_reaction_mol", "boundary_mineral",
             "status", "report_line"}),
      keyed({"stage", "element", "molality_mol_per_kgw", "log10_molality", "report_line"}),
      keyed({"species_number", "species", "molality_mol_per_kgw", "log10_molality", "activity",
             "log10_activity", "activity_coefficient", "log10_activity_coefficient",
             "report_line"}),
      keyed({"sum", "molality_mol_per_kgw", "report_line"}),
      keyed({"phase", "log10_iap", "log10_kt", "log10_iap_kt", "report_line"}),
      keyed({"phase", "delta_phase_mol_per_kgw", "log10_iap", "log10_kt", "log10_iap_kt",
             "boundary_mark", "report_line"}),
      keyed({"component_order", "component", "moles_per_mol_reaction", "valence",
             "report_line"}),
      {"report_line", "problem", "kind", "text"},
  };
  // A copy, because the headings are shared by all calls and the sample_id column is added to this
  // one alone.
  Row h = heads[static_cast<std::size_t>(table)];
  // The sample id closes every table of a problem's rows, so that the
  // columns before it stand where they stood before it was added.
  if (table != kRun) h.push_back("sample_id");
  return line_of(h);
}

std::string sample_id(const Problem& p) { return rtrim(p.title); }

// The counts are parameters, not taken from r.problems, so that a caller that streams the report
// and keeps no problems can pass its own. A stop line of 0 means there is none and gives an empty
// cell.
std::string csv_run_row(const Report& r, int problems, int calculations) {
  return line_of({r.name, i(r.lines), i(problems), i(calculations), r.status,
                  r.stop_line ? i(r.stop_line) : "", r.message, r.data_file, r.data_found,
                  r.data_sha256});
}

// A message carries its own problem number and title, so its sample id is made here and not by
// sample_id(). It closes the row, where csv_head() puts that column; problem 0 leaves its cell
// empty.
std::string csv_message_row(const Message& m) {
  return line_of({i(m.line), m.problem ? i(m.problem) : "", m.kind, m.text,
                  rtrim(m.problem_title)});
}

void csv_problem_rows(const Problem& p, const std::function<void(int, const std::string&)>& put) {
  // One true for each name in csv_names(), built once, so a table added there is wanted here
  // without further change.
  static const std::vector<bool> kEvery(csv_names().size(), true);
  csv_problem_rows(p, put, kEvery);
}

// Rows reach put in the order of the calculations, with the tables interleaved, so put must sort
// them by table number. The rows for kRun and kMessages are made elsewhere and never come through
// here. The vector wanted is indexed unchecked and needs an entry for every table up to kReaction.
void csv_problem_rows(const Problem& p, const std::function<void(int, const std::string&)>& put,
                      const std::vector<bool>& wanted) {
  const std::string id = sample_id(p);
  // The sample id is added here for every table of the problem, as the last cell, matching the
  // column csv_head() adds last.
  auto put_row = [&](int table, Row r) {
    r.push_back(id);
    put(table, line_of(r));
  };
  const auto want = [&](int table) { return wanted[static_cast<std::size_t>(table)]; };
  if (want(kProblems))
    put_row(kProblems, {i(p.number), p.title, p.options, n(p.nsteps), n(p.nrxn), n(p.vol1),
                        p.status, p.lacked, i(p.line)});
  for (const Calc& c : p.calcs) {
    const Row k = key(p, c);
    const Description& d = c.desc;
    // Each calculation gets a description row whatever its status, with empty cells where a number
    // is absent; json_problem() writes null for the whole description instead.
    if (want(kDescription))
      put_row(kDescription,
              with(k, {c.solution_title, c.status, n(d.ph), n(d.pe), n(d.activity_h2o),
                       n(d.ionic_strength), n(d.temperature), n(d.electrical_balance), n(d.thor),
                       n(d.total_alkalinity), n(d.iterations), n(d.total_carbon), d.neutral_element,
                       n(d.neutral_added), i(c.line), n(d.rescue_iterations)}));
    // The step type comes from the problem, not the calculation, so it is the same in all step
    // rows of one problem.
    if (c.kind == "step" && want(kSteps)) {
      const StepLines& s = c.step;
      put_row(kSteps, with(k, {i(p.iopt[3]), n(s.fraction_1), n(s.fraction_2), n(s.volume_added),
                               n(s.reaction_added), n(s.temperature), n(s.boundary_reaction),
                               s.boundary_mineral, c.status, i(c.line)}));
    }
    if (want(kTotals))
      for (const TotalRow& t : c.totals)
        put_row(kTotals,
                with(k, {t.stage, t.element, n(t.molality), n(t.log_molality), i(t.line)}));
    if (want(kSpecies))
      for (const SpeciesRow& s : c.species)
        put_row(kSpecies,
                with(k, {n(s.number), s.species, n(s.molality), n(s.log_molality), n(s.activity),
                         n(s.log_activity), n(s.gamma), n(s.log_gamma), i(s.line)}));
    if (want(kSums))
      for (const SumRow& s : c.sums) put_row(kSums, with(k, {s.sum, n(s.molality), i(s.line)}));
    if (want(kLookmin))
      for (const LookRow& l : c.lookmin)
        put_row(kLookmin,
                with(k, {l.phase, n(l.log_iap), n(l.log_kt), n(l.log_iap_kt), i(l.line)}));
    if (want(kPhases))
      for (const PhaseRow& ph : c.phases)
        put_row(kPhases, with(k, {ph.phase, n(ph.delta_phase), n(ph.log_iap), n(ph.log_kt),
                                  n(ph.log_iap_kt), ph.boundary_mark ? "1" : "0", i(ph.line)}));
    // The order is not read from the report but counted from the rows, starting again at 1 for
    // each calculation.
    int order = 0;
    if (want(kReaction))
      for (const ReactionRow& x : c.reaction)
        put_row(kReaction, with(k, {i(++order), x.component, n(x.moles), n(x.valence), i(x.line)}));
  }
}

std::map<std::string, std::string> csv_tables(const Report& r, const Charges& charges) {
  std::vector<std::string> text(csv_names().size());
  // Headings go in before any row, so a table without rows still comes out as a file with its
  // heading.
  for (std::size_t t = 0; t < text.size(); ++t) text[t] = csv_head(static_cast<int>(t));
  text[kRun] += csv_run_row(r, static_cast<int>(r.problems.size()), count_calcs(r));
  SummaryTable summary;
  summary.sum.charges = charges;
  // Set before summary.csv() is called below, as the last columns of every summary row are filled
  // from it when the row is finished.
  summary.sum.data = {r.data_file, r.data_found, r.data_sha256};
  // The problems must go in report order: summary.add() takes the SPECIES cards of each into the
  // charges, and these then stand for the problems after it.
  for (const Problem& p : r.problems) {
    csv_problem_rows(p, [&](int t, const std::string& row) { text[static_cast<std::size_t>(t)] += row; });
    summary.add(p);
  }
  for (const Message& m : r.messages) text[kMessages] += csv_message_row(m);
  std::map<std::string, std::string> out;
  for (std::size_t t = 0; t < text.size(); ++t) out[csv_names()[t]] = text[t];
  // Only now are all mineral columns known; the heading and the held rows are both completed from
  // the same final list.
  out["summary.csv"] = summary.csv();
  return out;
}

#ifdef GELVARN_JSON
std::string json_head(const Report& r, int problems, int calculations) {
  // The ordered form of the JSON type keeps keys as they are inserted, so the order of these
  // statements is the order in the document.
  J doc;
  doc["report"] = r.name;
  doc["report_lines"] = r.lines;
  // Named problems_count because the key problems is taken by the array that follows this head.
  doc["problems_count"] = problems;
  doc["calculations"] = calculations;
  doc["status"] = r.status;
  doc["stop_line"] = r.stop_line ? J(r.stop_line) : J(nullptr);
  doc["message"] = jstr(r.message);
  doc["data_file"] = jstr(r.data_file);
  doc["data_found"] = jstr(r.data_found);
  doc["data_sha256"] = jstr(r.data_sha256);
  std::string s = doc.dump();  // {...}: open it again for the arrays that follow
  // Without its closing brace the text is not valid JSON by itself; the caller adds the arrays,
  // each starting with a comma, and then the brace. The comma is right because the head always has
  // members.
  s.pop_back();
  return s;
}

std::string json_problem(const Problem& p) {
  J jp;
  jp["problem"] = p.number;
  jp["problem_title"] = p.title;
  jp["sample_id"] = sample_id(p);
  jp["options"] = p.options;
  jp["nsteps"] = jint(p.nsteps);
  jp["nrxn"] = jint(p.nrxn);
  jp["vol1"] = jnum(p.vol1);
  jp["status"] = p.status;
  jp["lacked"] = jstr(p.lacked);
  jp["report_line"] = p.line;
  J calcs = J::array();
  for (const Calc& c : p.calcs) {
    J jc;
    jc["kind"] = c.kind;
    jc["number"] = c.number;
    // A calculation of another kind gets null here, whereas the CSV description row writes
    // whatever title the calculation holds.
    jc["solution_title"] = c.kind == "solution" ? J(c.solution_title) : J(nullptr);
    jc["status"] = c.status;
    jc["report_line"] = c.line;
    // For other kinds the key step is left out altogether, unlike description, which is present as
    // null.
    if (c.kind == "step") {
      const StepLines& s = c.step;
      J js;
      js["step_type"] = p.iopt[3];
      js["fraction_solution_1"] = jnum(s.fraction_1);
      js["fraction_solution_2"] = jnum(s.fraction_2);
      js["volume_added_units"] = jnum(s.volume_added);
      js["reaction_added_mol"] = jnum(s.reaction_added);
      js["temperature_c"] = jnum(s.temperature);
      js["boundary_reaction_mol"] = jnum(s.boundary_reaction);
      js["boundary_mineral"] = jstr(s.boundary_mineral);
      jc["step"] = js;
    }
    const Description& d = c.desc;
    if (d.present) {
      J jd;
      jd["ph"] = jnum(d.ph);
      jd["pe"] = jnum(d.pe);
      jd["activity_h2o"] = jnum(d.activity_h2o);
      jd["ionic_strength_mol_per_kgw"] = jnum(d.ionic_strength);
      jd["temperature_c"] = jnum(d.temperature);
      jd["electrical_balance_eq_per_kgw"] = jnum(d.electrical_balance);
      jd["thor_eq_per_kgw"] = jnum(d.thor);
      jd["total_alkalinity_eq_per_kgw"] = jnum(d.total_alkalinity);
      jd["iterations"] = jint(d.iterations);
      jd["rescue_iterations"] = jint(d.rescue_iterations);
      jd["total_carbon_mol_per_kgw"] = jnum(d.total_carbon);
      jd["neutral_element"] = jstr(d.neutral_element);
      jd["neutral_added_mol_per_kgw"] = jnum(d.neutral_added);
      // This is the line of the description itself. The calculation's line is in jc above, and
      // that is the one the CSV description table gives.
      jd["report_line"] = d.line;
      jc["description"] = jd;
    } else {
      jc["description"] = nullptr;
    }
    // One JSON array a table, each built from its rows' own fields.
    J jt = J::array();
    // The library makes an object of a braced list whose elements are all pairs beginning with a
    // string, so each push adds one object. A table without rows stays an empty array, not null.
    for (const TotalRow& t : c.totals)
      jt.push_back({{"stage", t.stage},
                    {"element", t.element},
                    {"molality_mol_per_kgw", jnum(t.molality)},
                    {"log10_molality", jnum(t.log_molality)},
                    {"report_line", t.line}});
    jc["totals"] = jt;
    J js = J::array();
    for (const SpeciesRow& s : c.species)
      js.push_back({{"species_number", jint(s.number)},
                    {"species", s.species},
                    {"molality_mol_per_kgw", jnum(s.molality)},
                    {"log10_molality", jnum(s.log_molality)},
                    {"activity", jnum(s.activity)},
                    {"log10_activity", jnum(s.log_activity)},
                    {"activity_coefficient", jnum(s.gamma)},
                    {"log10_activity_coefficient", jnum(s.log_gamma)},
                    {"report_line", s.line}});
    jc["species"] = js;
    J jsum = J::array();
    for (const SumRow& s : c.sums)
      jsum.push_back({{"sum", s.sum},
                      {"molality_mol_per_kgw", jnum(s.molality)},
                      {"report_line", s.line}});
    jc["sums"] = jsum;
    J jl = J::array();
    for (const LookRow& l : c.lookmin)
      jl.push_back({{"phase", l.phase},
                    {"log10_iap", jnum(l.log_iap)},
                    {"log10_kt", jnum(l.log_kt)},
                    {"log10_iap_kt", jnum(l.log_iap_kt)},
                    {"report_line", l.line}});
    jc["lookmin"] = jl;
    J jph = J::array();
    for (const PhaseRow& ph : c.phases)
      jph.push_back({{"phase", ph.phase},
                     {"delta_phase_mol_per_kgw", jnum(ph.delta_phase)},
                     {"log10_iap", jnum(ph.log_iap)},
                     {"log10_kt", jnum(ph.log_kt)},
                     {"log10_iap_kt", jnum(ph.log_iap_kt)},
                     {"boundary_mark", ph.boundary_mark},
                     {"report_line", ph.line}});
    jc["phases"] = jph;
    J jr = J::array();
    int order = 0;
    // The counter goes up once per row inside the braces, giving the same numbers as
    // component_order in reaction.csv.
    for (const ReactionRow& x : c.reaction)
      jr.push_back({{"component_order", ++order},
                    {"component", x.component},
                    {"moles_per_mol_reaction", jnum(x.moles)},
                    {"valence", jnum(x.valence)},
                    {"report_line", x.line}});
    jc["reaction"] = jr;
    calcs.push_back(jc);
  }
  jp["calculations"] = calcs;
  return jp.dump();
}

// Without a problem both the number and the sample id are null; a problem with a blank title has
// an empty string as its sample id, so the two cases stay distinct.
std::string json_message(const Message& m) {
  const J jm = {{"report_line", m.line},
                {"problem", m.problem ? J(m.problem) : J(nullptr)},
                {"sample_id", m.problem ? J(rtrim(m.problem_title)) : J(nullptr)},
                {"kind", m.kind},
                {"text", m.text}};
  return jm.dump();
}

// The document is joined as text from separately dumped pieces, so commas and brackets are written
// by hand and must balance what json_head() left open.
std::string json_document(const Report& r, const Charges& charges) {
  std::string out = json_head(r, static_cast<int>(r.problems.size()), count_calcs(r));
  Summary s;
  s.charges = charges;
  s.data = {r.data_file, r.data_found, r.data_sha256};
  std::vector<std::string> held;
  out += ",\"problems\":[";
  for (std::size_t k = 0; k < r.problems.size(); ++k) {
    if (k) out += ',';
    out += json_problem(r.problems[k]);
    // The rows are held while the problems are written, since a later problem may still add
    // mineral columns. They follow the order of the problems for the same reason as in
    // csv_tables(): each one's SPECIES cards alter the charges.
    for (const SummaryRow& row : summary_rows(s, r.problems[k]))
      held.push_back(summary_hold(row, s, true));
  }
  out += "],\"messages\":[";
  for (std::size_t k = 0; k < r.messages.size(); ++k) {
    if (k) out += ',';
    out += json_message(r.messages[k]);
  }
  out += "],\"summary\":[";
  // Every problem has been read by now, so each object gets the full set of mineral columns, with
  // null for those met after it was held.
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (k) out += ',';
    out += summary_finish(held[k], s, true);
  }
  // Closes the summary array and then the object that json_head() opened.
  out += "]}\n";
  return out;
}
#endif

}  // namespace gvt
