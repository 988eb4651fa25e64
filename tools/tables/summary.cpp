// The summary table of a report; see summary.h.
#include "tools/tables/summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifdef GELVARN_JSON
#include <nlohmann/json.hpp>
#endif

#include "tools/common/fields.h"
#include "tools/tables/layout.h"
#include "tools/common/mineral_names.h"
#include "tools/tables/tables.h"

namespace gvt {

namespace {

// Turns the problems of a report into the rows of a summary table, written as CSV or as one JSON
// object a line. Charges come first from the SPECIES blocks of the data file; each problem's own
// cards then replace entries of that table, and each of its calculations becomes a row with its
// charge-balance error and mineral columns. Mineral columns are added as phases turn up, so a row
// is first held with the count of columns it has, and is completed once all minerals and the data
// file are known. Problems must therefore be given in report order, and the head and the finished
// lines made after the last row.
constexpr int kMaxSpecies = 250;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A field that held asterisks gives an empty cell, never a zero or the asterisks themselves.
std::string text_of(const Num& v) { return v.present ? v.text : std::string(); }

// The percent with three decimals, as a text (never "-0.000").
std::string percent_text(double p) {
  // A tiny negative such as -0.0004 prints as "-0.000", which is why the text is compared after
  // rounding and not the number before it.
  char b[40];
  std::snprintf(b, sizeof b, "%.3f", p);
  std::string s = b;
  if (s == "-0.000") s = "0.000";
  return s;
}

// The held line: the count of mineral columns it holds, a blank, the text.
std::string held_line(std::size_t k, const std::string& text) {
  // summary_finish() takes the digits up to the first blank as the count, so blanks inside the
  // text itself do no harm: three columns give "3 " and then the row.
  return std::to_string(k) + " " + text;
}

#ifdef GELVARN_JSON
using J = nlohmann::ordered_json;

J jnum(const std::string& t) {
  // JSON has no NaN or infinity, so these become null like an empty cell or a text that does not
  // start with a number.
  if (t.empty()) return nullptr;
  char* end = nullptr;
  const double x = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(x)) return nullptr;
  return x;
}
#endif

// What the title of an initial solution says was assumed for it: the text
// after "WARNING: " (gelvarn-deck writes there the pe it assumed to split an
// element between its redox states, and the totals it held against their
// states).
std::string title_warning(const Calc& c) {
  if (c.kind != "solution") return "";
  const std::size_t at = c.solution_title.find("WARNING: ");
  return at == std::string::npos ? "" : rtrim(c.solution_title.substr(at + 9));
}

}  // namespace

bool read_charges(const std::string& thm, Charges* charges, std::string* why) {
  // One entry more than the highest species number, so that a number is its own index; entry 0
  // stays unknown. Earlier contents are dropped even when the reading then fails.
  charges->assign(kMaxSpecies + 1, SpeciesCharge{});
  bool any = false;
  int line = 0;
  std::size_t a = 0;
  // The cards as gelvarn reads a SPECIES block: the number card, the first
  // card, and for a species with a reaction its log K card and its
  // reaction cards (six components to a card).
  enum { kOut, kNumber, kFirst, kSecond, kReaction } at = kOut;
  int number = 0, ncomp = 0;
  std::string card;
  while (next_card(thm, &a, &card)) {
    ++line;
    const std::string where = "line " + std::to_string(line) + ": ";
    switch (at) {
      case kOut:
        if (cols(card, 1, 8) == "SPECIES ") at = kNumber, any = true;
        break;
      case kNumber:
        if (!card_int(cols(card, 1, 3), &number)) {
          *why = where + "a species number card gelvarn cannot read";
          return false;
        }
        if (number == 0) {
          // The zero card closes the block, and the search for another SPECIES heading resumes; a
          // later block can define a species again and replaces its entry.
          at = kOut;
        } else if (number < 0 || number > kMaxSpecies) {
          *why = where + "species number " + std::to_string(number) + " is out of range";
          return false;
        } else {
          at = kFirst;
        }
        break;
      case kFirst: {
        SpeciesCharge& s = (*charges)[static_cast<std::size_t>(number)];
        ncomp = 0;
        if (!card_int(cols(card, 11, 13), &ncomp) || !card_f3(cols(card, 16, 25), &s.z) ||
            !card_f3(cols(card, 26, 35), &s.v)) {
          *why = where + "the first card of species " + std::to_string(number) +
                 " is one gelvarn cannot read";
          return false;
        }
        s.known = true;
        s.name = rtrim(cols(card, 1, 8));
        // A species defined twice must not keep the components of its first definition, since the
        // reaction cards append and stop at ncomp.
        s.comps.clear();
        at = ncomp > 0 ? kSecond : kNumber;
        break;
      }
      case kSecond:
        // Nothing is taken from the log K card; it is only counted past so that the reaction cards
        // are read at their place.
        at = kReaction;
        break;
      case kReaction: {
        // Six components to a card, each a master species in I3 and its
        // coefficient in F7.3.
        SpeciesCharge& s = (*charges)[static_cast<std::size_t>(number)];
        // With ncomp 8 the first card gives six components and the state stays at kReaction; the
        // second gives two and the loop stops before its blank columns. For k = 1 the number
        // stands in columns 11-13 and the coefficient in 14-20.
        for (int k = 0; k < 6 && static_cast<int>(s.comps.size()) < ncomp; ++k) {
          int m = 0;
          double c = 0;
          if (!card_int(cols(card, 10 * k + 1, 10 * k + 3), &m) ||
              !card_f3(cols(card, 10 * k + 4, 10 * k + 10), &c)) {
            *why = where + "a reaction card of species " + std::to_string(number) +
                   " is one gelvarn cannot read";
            return false;
          }
          s.comps.emplace_back(m, c);
        }
        if (static_cast<int>(s.comps.size()) >= ncomp) at = kNumber;
        break;
      }
    }
  }
  if (!any) {
    *why = "no SPECIES block";
    return false;
  }
  if (at != kOut) {
    *why = "the last SPECIES block has no end card (species number 0)";
    return false;
  }
  return true;
}

// Takes the charge from the table when both number and name agree, and otherwise works it out from
// the name. *other is set when the table has that number under a different name, which lets the
// caller say so if the name does not settle the charge.
bool charge_of(const Charges& charges, int number, const std::string& name, double* z,
               bool* other) {
  *other = false;
  if (number >= 1 && static_cast<std::size_t>(number) < charges.size()) {
    const SpeciesCharge& s = charges[static_cast<std::size_t>(number)];
    if (s.known && s.name == name) {
      *z = s.z;
      return true;
    }
    *other = s.known;
  }
  // The name: a sign with its magnitude (Ca+2), or signs repeated (Fe++).
  std::size_t e = name.size();
  while (e > 0 && name[e - 1] >= '0' && name[e - 1] <= '9') --e;
  if (e > 0 && (name[e - 1] == '+' || name[e - 1] == '-')) {
    // In "Ca+2" the digits are stripped back to the sign and atoi reads 2, giving +2; "Fe++" has
    // no digits after its sign, so the two equal signs are counted, also giving +2.
    const double sign = name[e - 1] == '+' ? 1 : -1;
    if (e < name.size()) {
      *z = sign * std::atoi(name.c_str() + e);
      return true;
    }
    std::size_t n = 0;
    while (n < name.size() && name[name.size() - 1 - n] == name.back()) ++n;
    *z = sign * static_cast<double>(n);
    return true;
  }
  // A name without a sign counts as neutral only if it is shorter than the eight columns of its
  // field; one that fills them may have lost its sign, so its charge is left unknown.
  if (name.size() < 8) {
    *z = 0;
    return true;
  }
  return false;
}

// Sums charge times molality over the species, cations and anions apart, and gives their
// difference as a percent of their sum. With 0.010 of Na+ and 0.009 of Cl- this is 100 * 0.001 /
// 0.019 = 5.263. One charged species that cannot be counted fails the whole calculation, because a
// partial sum would look like a real imbalance.
bool charge_balance_error(const Charges& charges, const Calc& c, double* percent,
                          std::string* why) {
  double cations = 0, anions = 0;
  for (const SpeciesRow& s : c.species) {
    const int number = s.number.present ? std::atoi(s.number.text.c_str()) : 0;
    if (number == 2) continue;  // the electron
    double z = 0;
    bool other = false;
    if (!charge_of(charges, number, s.species, &z, &other)) {
      *why = "the charge of species " + std::to_string(number) + " (" + s.species +
             ") is not known" +
             (other ? ": the data file names species " + std::to_string(number) + " " +
                          charges[static_cast<std::size_t>(number)].name
                    : std::string(": it is not in the data file"));
      return false;
    }
    // Neutral species leave before the molality is looked at, so asterisks in their field do not
    // spoil the result.
    if (z == 0) continue;
    if (!s.molality.present) {
      *why = "the molality of species " + std::to_string(number) + " (" + s.species +
             ") did not fit its field";
      return false;
    }
    const double eq = z * std::strtod(s.molality.text.c_str(), nullptr);
    if (eq > 0) cations += eq;
    else anions -= eq;
  }
  // Also keeps the division below from a zero divisor, as when the calculation has no species
  // rows.
  if (cations + anions <= 0) {
    *why = "no charged species";
    return false;
  }
  *percent = 100.0 * (cations - anions) / (cations + anions);
  return true;
}

// The order is relied on elsewhere: summary_rows() fills the cells by position, and summary_hold()
// picks the integer and text columns by index. A column inserted among the first five needs both
// changed.
const std::vector<std::string>& summary_columns() {
  static const std::vector<std::string> c = {
      "problem", "sample_id", "kind", "number", "status", "ph", "pe", "temperature_c",
      "ionic_strength_mol_per_kgw", "electrical_balance_eq_per_kgw",
      "charge_balance_error_percent", "log10_pco2_atm", "warning"};
  return c;
}

std::vector<SummaryRow> summary_rows(Summary& s, const Problem& p) {
  // These entries stay in s.charges for later problems, as a SPECIES card holds for the rest of
  // the run. A card whose charge did not fit its field marks the entry unknown, so charge_of()
  // falls back on the name.
  for (const SpeciesCard& card : p.species_cards) {
    if (card.number < 1 || card.number > kMaxSpecies) continue;
    if (s.charges.size() < kMaxSpecies + 1) s.charges.resize(kMaxSpecies + 1);
    SpeciesCharge& sc = s.charges[static_cast<std::size_t>(card.number)];
    sc.known = card.charge.present;
    sc.name = card.name;
    sc.z = card.charge.present ? std::strtod(card.charge.text.c_str(), nullptr) : 0;
  }
  std::vector<SummaryRow> rows;
  for (const Calc& c : p.calcs) {
    SummaryRow r;
    r.cells = {std::to_string(p.number), sample_id(p), c.kind, std::to_string(c.number),
               c.status};
    const bool computed = c.status == "computed" && c.desc.present;
    if (!computed) {
      // Only the five identifying cells are filled; the rest are padded empty so that the row
      // keeps its width.
      r.cells.resize(summary_columns().size());
      r.si.resize(s.minerals.size());
      rows.push_back(std::move(r));
      continue;
    }
    const Description& d = c.desc;
    std::string cbe, why;
    double percent = 0;
    if (charge_balance_error(s.charges, c, &percent, &why)) cbe = percent_text(percent);
    // Only the first failure is kept as the warning; later rows just have the empty cell.
    if (!why.empty() && s.warning.empty())
      s.warning = "problem " + std::to_string(p.number) + " (" + sample_id(p) + "), " + c.kind +
                  " " + std::to_string(c.number) + ": " + why +
                  ": its charge_balance_error_percent is left empty (and so is that of any "
                  "row like it)";
    // log IAP/KT of CO2(g) is log P(CO2): its reaction is CO2(g) = CO2(aq)
    // with K = a(CO2)/P(CO2), Henry's constant.
    std::string pco2;
    for (const LookRow& l : c.lookmin)
      if (lower(l.phase) == "co2(g)") {
        pco2 = text_of(l.log_iap_kt);
        break;
      }
    r.cells.insert(r.cells.end(), {text_of(d.ph), text_of(d.pe), text_of(d.temperature),
                                   text_of(d.ionic_strength), text_of(d.electrical_balance), cbe,
                                   pco2, title_warning(c)});
    for (const LookRow& l : c.lookmin) {
      // A phase gets the next free column when first seen and keeps it, so the values of earlier
      // rows stay a valid prefix of the final columns. If a phase is listed twice in one
      // calculation, the later value stands.
      auto at = s.column.find(l.phase);
      if (at == s.column.end()) {
        at = s.column.emplace(l.phase, s.minerals.size()).first;
        s.minerals.push_back(l.phase);
      }
      if (r.si.size() < s.minerals.size()) r.si.resize(s.minerals.size());
      r.si[at->second] = text_of(l.log_iap_kt);
    }
    r.si.resize(s.minerals.size());
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string mineral_name(const std::string& data_sha256, const std::string& card) {
  if (data_sha256.empty()) return card;
  for (const NamedDataFile& f : kMINERAL_NAMES) {
    // Full names apply only to a data file with exactly this hash; with any other, or for a card
    // not in its table, the name on the card is used.
    if (data_sha256 != f.sha256) continue;
    for (int k = 0; k < f.n; ++k)
      if (card == f.names[k].card) return f.names[k].full;
    break;
  }
  return card;
}

std::string summary_head(const Summary& s) {
  std::string h;
  for (const std::string& c : summary_columns()) {
    if (!h.empty()) h += ',';
    h += csv_field(c);
  }
  for (const std::string& m : s.minerals) {
    h += ',';
    h += csv_field("si_" + mineral_name(s.data.sha256, m));
  }
  h += ",data_file,data_found,data_sha256\r\n";
  return h;
}

std::string summary_hold(const SummaryRow& r, const Summary& s, bool json) {
  std::string t;
  if (!json) {
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      if (k) t += ',';
      t += csv_field(r.cells[k]);
    }
    for (const std::string& v : r.si) {
      t += ',';
      t += csv_field(v);
    }
    // The row's own count is written, not that of s.minerals, which may have grown since the row
    // was made.
    return held_line(r.si.size(), t);
  }
#ifdef GELVARN_JSON
  J o;
  const std::vector<std::string>& names = summary_columns();
  for (std::size_t k = 0; k < names.size() && k < r.cells.size(); ++k) {
    const std::string& v = r.cells[k];
    if (k == 0 || k == 3) o[names[k]] = std::atol(v.c_str());
    else if (k == 1 || k == 2 || k == 4) o[names[k]] = v;
    else if (names[k] == "warning") o[names[k]] = v.empty() ? J(nullptr) : J(v);
    else o[names[k]] = jnum(v);
  }
  // The mineral columns are named when the line is finished (their names
  // hang on the data file, known at the end): the object without its
  // closing brace, a tab (which a JSON text holds only escaped), the values.
  t = o.dump();
  t.pop_back();
  t += '\t';
  for (std::size_t k = 0; k < r.si.size() && k < s.minerals.size(); ++k) {
    if (k) t += ',';
    t += r.si[k];
  }
  return held_line(r.si.size(), t);
#else
  (void)s;
  return t;
#endif
}

std::string summary_finish(const std::string& held, const Summary& s, bool json) {
  const std::size_t blank = held.find(' ');
  if (blank == std::string::npos || blank == 0) return "";
  std::size_t k = 0;
  const auto r = std::from_chars(held.data(), held.data() + blank, k);
  // A held line whose count is not a plain number, or exceeds the minerals now known, gives an
  // empty result.
  if (r.ec != std::errc() || r.ptr != held.data() + blank || k > s.minerals.size()) return "";
  std::string out = held.substr(blank + 1);
  if (!json) {
    // With three minerals known and one held, two commas are added, which makes two empty fields
    // before the data file columns.
    out.append(s.minerals.size() - k, ',');
    for (const std::string* v : {&s.data.file, &s.data.found, &s.data.sha256}) {
      out += ',';
      out += csv_field(*v);
    }
    return out + "\r\n";
  }
#ifdef GELVARN_JSON
  const std::size_t tab = out.rfind('\t');
  if (tab == std::string::npos) return "";
  const std::string values = out.substr(tab + 1);
  out.resize(tab);
  std::size_t from = 0;
  for (std::size_t j = 0; j < s.minerals.size(); ++j) {
    std::string v;
    // Columns found after the row was held have no value in it and come out as null, as do empty
    // values between two commas.
    if (j < k) {
      const std::size_t comma = values.find(',', from);
      v = values.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      from = comma == std::string::npos ? values.size() : comma + 1;
    }
    out += "," + J("si_" + mineral_name(s.data.sha256, s.minerals[j])).dump() + ":" +
           jnum(v).dump();
  }
  const auto value = [](const std::string& v) { return v.empty() ? J(nullptr) : J(v); };
  out += ",\"data_file\":" + value(s.data.file).dump() + ",\"data_found\":" +
         value(s.data.found).dump() + ",\"data_sha256\":" + value(s.data.sha256).dump();
#endif
  return out + "}";
}

}  // namespace gvt
