// A table of analyses as a gelvarn input file; see analyses.h.
//
// Every constituent is first turned into millimoles of its data-file
// element (milliequivalents for an alkalinity) per litre, per kilogram of
// solution or per kilogram of water, as its unit says: a mass with the
// formula weight of the form it is reported as (Ca, SO4, NO3, N, CaCO3),
// an amount or a charge as it stands.  The SOLUTION card then gets them in
// one unit.  Between per litre and per kilogram of solution the density
// converts; to or from per kilogram of water the mass fraction of water W,
// formed exactly as gelvarn forms it from the deck (the sum of the
// elements' masses in the data file's gram formula weights), so that
// gelvarn's conversion gives back the amounts of the table.
#include "tools/analyses.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

#include "tools/columns.h"
#include "tools/summary.h"
#include "tools/deck.h"
#include "tools/fields.h"
#include "tools/sheet.h"
#include "tools/tables.h"

namespace gvt {

namespace {

std::string trim_cell(const std::string& s) {
  // Blanks, tabs and no-break spaces (U+00A0, U+202F) at either end.
  std::size_t a = 0, b = s.size();
  auto blank_at = [&](std::size_t k, bool back) -> std::size_t {
    const std::string& t = s;
    if (!back) {
      if (k < b && (t[k] == ' ' || t[k] == '\t' || t[k] == '\n' || t[k] == '\r')) return 1;
      if (k + 1 < b && t.compare(k, 2, "\xC2\xA0") == 0) return 2;
      if (k + 2 < b && t.compare(k, 3, "\xE2\x80\xAF") == 0) return 3;
      return 0;
    }
    if (k > a && (t[k - 1] == ' ' || t[k - 1] == '\t' || t[k - 1] == '\n' || t[k - 1] == '\r'))
      return 1;
    if (k >= a + 2 && t.compare(k - 2, 2, "\xC2\xA0") == 0) return 2;
    if (k >= a + 3 && t.compare(k - 3, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
  };
  for (std::size_t n; (n = blank_at(a, false)) > 0;) a += n;
  for (std::size_t n; b > a && (n = blank_at(b, true)) > 0;) b -= n;
  return s.substr(a, b - a);
}

std::string one_line(const std::string& s) {
  std::string t;
  for (char c : s) t += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  return t;
}

// Rows as a short list: "2-5, 9".
std::string row_list(const std::vector<int>& rows);

// "row 7" or "rows 2-5, 9".
std::string rows_named(const std::vector<int>& rows) {
  return (rows.size() == 1 ? "row " : "rows ") + row_list(rows);
}

std::string row_list(const std::vector<int>& rows) {
  std::string s;
  for (std::size_t k = 0; k < rows.size();) {
    std::size_t j = k;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    if (!s.empty()) s += ", ";
    s += std::to_string(rows[k]);
    if (j > k) {
      s += '-';
      s += std::to_string(rows[j]);
    }
    k = j + 1;
  }
  return s;
}

// ---------------------------------------------------------------- cells

enum class CellKind { missing, number, below, text };

struct Cell {
  CellKind kind = CellKind::missing;
  double v = 0;
  std::string why;  // text: what is wrong with it
};

// A decimal number: optional sign, digits with one decimal mark, optional
// exponent.  decimal_comma: the mark is ',' and a '.' is refused.
bool number(const std::string& s, bool decimal_comma, double* v, std::string* why) {
  std::string t;
  std::size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) t += s[k++];
  int digits = 0;
  bool mark = false;
  for (; k < s.size(); ++k) {
    const char c = s[k];
    if (c >= '0' && c <= '9') {
      t += c;
      ++digits;
    } else if ((c == ',' && decimal_comma) || (c == '.' && !decimal_comma)) {
      if (mark) return false;
      mark = true;
      t += '.';
    } else if (c == ',' || c == '.') {
      *why = decimal_comma ? " (with --decimal-comma the decimal mark is the comma)"
                           : " (a decimal comma? give --decimal-comma)";
      return false;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    t += 'e';
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) t += s[k++];
    int ed = 0;
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k, ++ed) t += s[k];
    if (ed == 0) return false;
  }
  if (k != s.size()) return false;
  const char* b = t.data();
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, t.data() + t.size(), *v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(*v);
}

Cell read_cell(const std::string& raw, bool decimal_comma) {
  Cell c;
  const std::string s = trim_cell(raw);
  if (s.empty()) return c;
  std::string k;
  for (char ch : s)
    if (ch != '.' && ch != ' ')
      k += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  if (k == "nd" || k == "na" || k == "n/a" || s.find_first_not_of('-') == std::string::npos ||
      s == "\xE2\x80\x93" || s == "\xE2\x80\x94")
    return c;
  std::string body = s;
  bool below = false;
  if (body[0] == '<') {
    below = true;
    body = trim_cell(body.substr(1));
  } else if (body.compare(0, 3, "\xE2\x89\xA4") == 0) {  // U+2264
    below = true;
    body = trim_cell(body.substr(3));
  }
  std::string hint;
  if (number(body, decimal_comma, &c.v, &hint)) {
    c.kind = below ? CellKind::below : CellKind::number;
    return c;
  }
  c.kind = CellKind::text;
  c.why = "\"" + one_line(s) + "\" is not a number" + hint;
  if (below && body.empty()) c.why = "\"" + one_line(s) + "\" gives no detection limit";
  return c;
}

// ----------------------------------------------------------- conversion

// A constituent column, resolved against the data file.
struct Source {
  int col = 0;  // index in the row
  Column c;
  const DataElement* el = nullptr;
  double fw = 0;   // g/mol of the form, for masses
  double per = 1;  // mol of element (eq of alkalinity) per mol of form
  int charge = 0;  // of the ion, for meq
  bool alkalinity = false;
  bool state = false;  // one redox state of the element (c.valence), not its total
};

// mmol (meq) of a source's element per litre, kg of solution or kg of water.
double amount(const Source& s, double value) {
  const double v = value * s.c.unit.scale;
  switch (s.c.unit.measure) {
    case Measure::mass:
      return v / s.fw * s.per;
    case Measure::amount:
      return v * s.per;
    case Measure::charge:
      return s.alkalinity ? v : v / s.charge;
  }
  return 0;
}

struct Entry {  // one element, or one redox state of it, of one sample
  const DataElement* el = nullptr;
  double v[3] = {0, 0, 0};  // mmol per litre, per kg of solution, per kg of water
  bool alkalinity = false;
  bool state = false;  // a redox state, of valence `valence`
  int valence = 0;
};

// An entry's amount as one number, mmol per kg of solution taking a kg of
// water for a kg of solution: good to the salts' mass fraction, which is
// enough to hold a total against its states.
double rough(const Entry& e, double rho) { return e.v[0] / rho + e.v[1] + e.v[2]; }

struct DeckUnit {
  int code;  // gelvarn's units code
  const char* name;
};

bool deck_unit(const std::string& s, DeckUnit* u) {
  std::string k;
  for (char c : s) k += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (k == "mol/kgw" || k == "mol/kg" || k == "molality")
    *u = {0, "mol/kgw"};
  else if (k == "mmol/l")
    *u = {1, "mmol/L"};
  else if (k == "mg/l")
    *u = {2, "mg/L"};
  else if (k == "ppm" || k == "mg/kg")
    *u = {3, "ppm"};
  else
    return false;
  return true;
}

// The values of one sample's elements in the deck unit.  False when the
// salt content reaches a million ppm (no water left).
bool to_deck(std::vector<Entry>& es, double rho, int code, std::vector<double>* out) {
  // The water fraction as gelvarn forms it: S = sum of ppm (mg per kg of
  // solution in the data file's weights), W = 1 - 1e-6 S; an amount per kg
  // of water contributes W times its mass, so W = (1 - 1e-6 A) / (1 + 1e-6 B).
  double A = 0, B = 0;
  for (const Entry& e : es) {
    const double g = e.el->gfw;
    A += (e.v[0] / rho + e.v[1]) * g;
    B += e.v[2] * g;
  }
  const double W = (1 - 1e-6 * A) / (1 + 1e-6 * B);
  if (!(W > 0)) return false;
  out->clear();
  for (const Entry& e : es) {
    const double g = e.el->gfw;
    const double per_kg = e.v[0] / rho + e.v[1] + e.v[2] * W;  // mmol per kg of solution
    double x = 0;
    switch (code) {
      case 0:
        x = per_kg / W / 1000;
        break;  // mol per kg of water
      case 1:
        x = per_kg * rho;
        break;  // mmol per litre
      case 2:
        x = per_kg * rho * g;
        break;  // mg per litre
      case 3:
        x = per_kg * g;
        break;  // mg per kg of solution
    }
    out->push_back(x);
  }
  return true;
}

constexpr int kTotal = 99;  // the valence key of an element's total

// The elements whose total less the states given is the one state not
// given: Fe(III) as total iron less Fe(II), As(V) as total arsenic less
// As(III), as laboratories report them.  Not nitrogen, whose total often
// holds organic nitrogen, nor sulfur, whose total less sulfate is mostly
// the error of two methods, not sulfide.
bool by_difference(const std::string& symbol) {
  return symbol == "Fe" || symbol == "Mn" || symbol == "As" || symbol == "Cu";
}

// The name of an entry in messages: "Fe", "Fe(II)".
std::string entry_name(const Entry& e) {
  const std::string sym = element_symbol(e.el->name);
  return e.state ? state_name(sym.empty() ? e.el->name : sym, e.valence) : e.el->name;
}

constexpr double kFaraday = 96485.33212;  // C/mol, CODATA 2018 (exact in the SI of 2019)
constexpr double kGas = 8.314462618;      // J/(mol K), CODATA 2018 (exact)

}  // namespace

double pe_of_eh(double eh_volts, double t_celsius) {
  return eh_volts * kFaraday / (kGas * (t_celsius + 273.15) * std::log(10.0));
}

bool below_detection(const std::string& name, BelowDetection* policy) {
  if (name == "zero")
    *policy = BelowDetection::zero;
  else if (name == "half")
    *policy = BelowDetection::half;
  else if (name == "limit")
    *policy = BelowDetection::limit;
  else
    return false;
  return true;
}

std::string card_number(double v, int width) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  // One blank before the number, so that the fields of a card read apart.
  const int w = width - 1;
  auto pad = [&](const std::string& t) {
    return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
  };
  if (static_cast<int>(s.size()) <= w) return pad(s);
  // Significant digits of a fixed text.
  auto sig = [](const std::string& t) {
    int n = 0;
    bool lead = true;
    for (char c : t) {
      if (c < '0' || c > '9') continue;
      if (c != '0') lead = false;
      if (!lead) ++n;
    }
    return n;
  };
  // The widest text of each form that fits, found from the most decimals
  // that could fit: the integer part of v (rounding only lengthens it), or
  // for the exponent form a sign, a digit, the point and "E+n", take the
  // rest of the field.
  std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
  const int int_len = static_cast<int>(std::strlen(buf));
  std::string fixed;
  for (int d = std::clamp(w - int_len - 1, 0, w); d >= 0; --d) {
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    if (static_cast<int>(std::strlen(buf)) <= w) {
      fixed = buf;
      if (fixed.find('.') == std::string::npos) fixed += ".";
      if (static_cast<int>(fixed.size()) > w) fixed.clear();
      break;
    }
  }
  // The exponent with as few digits as it needs (E-4, not E-04).
  auto compact = [](std::string t) {
    const std::size_t e = t.find('E');
    if (e != std::string::npos && e + 3 < t.size() && t[e + 2] == '0') t.erase(e + 2, 1);
    return t;
  };
  std::string sci;
  for (int d = std::clamp(w - (std::signbit(v) ? 1 : 0) - 5, 0, w); d >= 0; --d) {
    std::snprintf(buf, sizeof buf, "%.*E", d, v);
    const std::string t = compact(buf);
    if (static_cast<int>(t.size()) <= w) {
      sci = t;
      break;
    }
  }
  if (sci.find('.') == std::string::npos) sci.clear();
  if (fixed.empty() || sig(fixed) == 0) return sci.empty() ? "" : pad(sci);
  if (sci.empty()) return pad(fixed);
  // Digits of the mantissa of sci.
  const int sd = sig(sci.substr(0, sci.find('E')));
  return sig(fixed) >= sd ? pad(fixed) : pad(sci);
}

namespace {

// The redox states of the elements, from the SPECIES blocks of the data
// file (see read_elements).  A data file whose cards cannot be read offers
// none: gelvarn itself says what is wrong with them.
void read_valences(const std::string& thm, std::map<int, DataElement>* by_number) {
  Charges all;
  std::string why;
  if (!read_charges(thm, &all, &why)) return;
  std::map<int, const SpeciesCharge*> species;
  for (std::size_t n = 1; n < all.size(); ++n)
    if (all[n].known) species[static_cast<int>(n)] = &all[n];
  for (auto& [k, e] : *by_number) {
    const auto master = species.find(k);
    if (master == species.end()) continue;
    const int vm = static_cast<int>(std::lround(master->second->v));
    e.valences = {vm};
    for (const auto& [n, s] : species) {
      int owner = 0;
      double c = 0, electrons = 0;
      for (const auto& [m, x] : s->comps) {
        if (m == 2) electrons += x;
        if (m < 4 || m > 30) continue;
        if (owner != 0 && owner != m) owner = -1;
        if (owner >= 0) owner = m, c += x;
      }
      if (owner != k || electrons == 0 || c <= 0) continue;
      const double per = electrons / c;
      if (std::fabs(per - std::round(per)) > 1e-6) continue;
      const int v = vm - static_cast<int>(std::lround(per));
      if (std::find(e.valences.begin(), e.valences.end(), v) == e.valences.end())
        e.valences.push_back(v);
    }
    std::sort(e.valences.begin() + 1, e.valences.end(), std::greater<int>());
  }
}

}  // namespace

bool read_elements(const std::string& thm, std::vector<DataElement>* elements, std::string* why) {
  elements->clear();
  std::map<int, DataElement> by_number;
  bool inside = false, any = false;
  int line = 0;
  std::size_t a = 0;
  std::string card;
  while (next_card(thm, &a, &card)) {
    ++line;
    if (!inside) {
      if (cols(card, 1, 8) == "ELEMENTS") inside = any = true;
      continue;
    }
    DataElement e;
    if (!card_int(cols(card, 11, 12), &e.number) || !card_real(cols(card, 16, 25), &e.gfw)) {
      *why = "line " + std::to_string(line) + ": an ELEMENTS card gelvarn cannot read";
      return false;
    }
    if (e.number == 0) {
      inside = false;
      continue;
    }
    if (e.number < 4 || e.number > 30) {
      *why = "line " + std::to_string(line) + ": element number " + std::to_string(e.number) +
             " is out of range";
      return false;
    }
    e.name = cols(card, 1, 8);
    while (!e.name.empty() && e.name.back() == ' ') e.name.pop_back();
    while (!e.name.empty() && e.name.front() == ' ') e.name.erase(e.name.begin());
    by_number[e.number] = e;
  }
  if (!any) {
    *why = "no ELEMENTS block";
    return false;
  }
  if (inside) {
    *why = "the ELEMENTS block has no end card (element number 0)";
    return false;
  }
  read_valences(thm, &by_number);
  for (const auto& [n, e] : by_number) elements->push_back(e);
  return true;
}

namespace {

std::string lower_ascii(const std::string& s) {
  std::string t = s;
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

// A number for a message: the shortest text that reads back as it.
std::string num(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool blank_row(const std::vector<std::string>& row) {
  for (const std::string& c : row)
    if (!trim_cell(c).empty()) return false;
  return true;
}

// "line N" of a message about the cards composed into a problem, as a line
// of the cards file (the title and option card stand before it).
std::string cards_lines(const std::string& m, int before) {
  std::string out;
  for (std::size_t k = 0; k < m.size();) {
    if (m.compare(k, 5, "line ") == 0 && k + 5 < m.size() && m[k + 5] >= '0' && m[k + 5] <= '9') {
      std::size_t j = k + 5;
      int n = 0;
      while (j < m.size() && m[j] >= '0' && m[j] <= '9') n = n * 10 + (m[j++] - '0');
      out += "line " + std::to_string(n - before);
      k = j;
    } else {
      out += m[k++];
    }
  }
  return out;
}

// The extra cards must be whole blocks that a problem may hold besides its
// solution: LOOK MIN, SUMS, SPECIES, MINERALS.  minerals: a MINERALS block.
bool check_cards(const std::string& cards, bool* minerals, std::string* why) {
  const std::string text = "CARDS\n0000000000 0 0\n" + cards + "END\n";
  const Deck d = read_deck(text);
  const DeckProblem& p = d.problems.front();
  if (!p.run_stops.empty()) {
    *why = cards_lines(p.run_stops, 2);
    return false;
  }
  if (d.problems.size() > 1 || p.last_line + 1 != static_cast<int>(d.lines.size())) {
    *why = "line " + std::to_string(p.last_line - 1) + ": an END card (the tool ends each problem)";
    return false;
  }
  if (!p.unknown_lines.empty()) {
    const int l = p.unknown_lines.front();
    std::string card = d.lines[static_cast<std::size_t>(l)];
    while (!card.empty() && (card.back() == '\n' || card.back() == '\r')) card.pop_back();
    const bool blank = card.find_first_not_of(' ') == std::string::npos;
    *why = "line " + std::to_string(l - 1) + ": " +
           (blank ? std::string("a blank line") : "\"" + card.substr(0, 8) + "\"") +
           " is not a keyword gelvarn reads there (gelvarn would report INPUT UNKNOWN)";
    return false;
  }
  for (const std::string& b : p.definitions)
    if (b == "ELEMENTS") {
      *why = "an ELEMENTS block: the element numbers of the deck come from the data file";
      return false;
    }
  if (p.solution[1] || p.solution[2] || p.neutral || p.temp_seen) {
    *why = std::string(p.neutral     ? "a NEUTRAL"
                       : p.temp_seen ? "a TEMP"
                                     : "a SOLUTION") +
           " block: the tool writes the solution and its options itself (--charge-balance)";
    return false;
  }
  *minerals = p.minerals_seen;
  return true;
}

// The records of the text and its header row: the first of the first 20
// rows that are not blank to hold a pH column.  With sep 0, comma,
// semicolon and tab are tried, and the one that gives the header the most
// cells wins.  -1 when no row holds a pH column (why is set when the
// given separator's records cannot be read).
int find_header(const std::string& text, char sep_given, const std::vector<std::string>& extra,
                std::vector<std::vector<std::string>>* rows, std::string* why) {
  int header = -1;
  std::size_t best_cells = 0;
  const std::string seps = sep_given ? std::string(1, sep_given) : std::string("\t;,");
  for (char sep : seps) {
    std::vector<std::vector<std::string>> r;
    std::string w;
    if (!split_records(text, sep, &r, &w)) {
      if (sep_given) *why = w;
      continue;
    }
    int seen = 0;
    for (std::size_t k = 0; k < r.size() && seen < 20; ++k) {
      if (blank_row(r[k])) continue;
      ++seen;
      bool ph = false;
      for (const std::string& h : r[k])
        if (recognise_column(h, extra).what == Quantity::ph) ph = true;
      if (!ph) continue;
      if (r[k].size() > best_cells) {
        best_cells = r[k].size();
        *rows = r;
        header = static_cast<int>(k);
      }
      break;
    }
  }
  return header;
}

// One sample as the deck gives it.
struct Sample {
  std::string id, title;
  double ph = 0, pe = 0, t = 0, rho = 1;
  std::vector<Entry> entries;  // the elements given, in element order
  std::vector<double> values;  // their concentrations in the deck unit
};

// The cards of one problem; "" with the reason in why when a value does
// not fit its field.
std::string problem_cards(const Sample& s, int code, const std::string& options, int neuneg,
                          int neupos, const std::string& cards, std::string* why) {
  int ialk = 0;
  for (const Entry& e : s.entries)
    if (e.alkalinity) ialk = e.el->number;
  const std::string fph = card_number(s.ph, 10), fpe = card_number(s.pe, 10),
                    ft = card_number(s.t, 10), frho = card_number(s.rho, 10);
  if (fph.empty() || fpe.empty() || ft.empty() || frho.empty()) {
    *why = "pH, pe, temperature or density does not fit its card field";
    return "";
  }
  char buf[96];
  std::string p = s.id + "\n" + options + " 0 0\nSOLUTION 1\n" + s.title + "\n";
  std::snprintf(buf, sizeof buf, "%2d%3d%2d   ", static_cast<int>(s.entries.size()), ialk, code);
  p += buf + fph + fpe + ft + frho + "\n";
  for (std::size_t j = 0; j < s.entries.size(); ++j) {
    const std::string f = card_number(s.values[j], 11);
    if (f.empty()) {
      *why = "the " + entry_name(s.entries[j]) + " of the sample does not fit its card field";
      return "";
    }
    const Entry& e = s.entries[j];
    if (e.state) {
      // A redox state: the element number, its sign and valence, right-justified.
      char st[16];
      std::snprintf(st, sizeof st, "%d%c%d", e.el->number, e.valence < 0 ? '-' : '+',
                    e.valence < 0 ? -e.valence : e.valence);
      std::snprintf(buf, sizeof buf, "%4s", st);
    } else {
      std::snprintf(buf, sizeof buf, "%4d", e.el->number);
    }
    p += buf + f;
    if (j % 5 == 4 || j + 1 == s.entries.size()) p += "\n";
  }
  if (neuneg > 0) {
    std::snprintf(buf, sizeof buf, "NEUTRAL\n%5d%5d\n", neuneg, neupos);
    p += buf;
  }
  return p + cards + "END\n";
}

}  // namespace

DeckResult make_deck(const std::string& bytes, const std::vector<DataElement>& elements,
                     const DeckOptions& o) {
  DeckResult res;
  const std::string& file = o.table_name;
  auto error = [&](const std::string& m) { res.errors.push_back(file + ": " + m); };
  auto warn = [&](const std::string& m) { res.warnings.push_back(file + ": " + m); };

  // Options of the whole deck.
  DeckUnit du{};
  if (!deck_unit(o.deck_units, &du)) {
    res.errors.push_back("the deck unit \"" + o.deck_units +
                         "\" is none of mmol/L, mg/L, ppm, mol/kgw");
    res.bad_option = true;
    return res;
  }
  Unit default_unit;
  if (!parse_unit_text(o.units, &default_unit)) {
    res.errors.push_back("--units \"" + o.units + "\" is not a concentration unit");
    res.bad_option = true;
    return res;
  }
  auto data_element = [&](const std::string& name) -> const DataElement* {
    const std::string sym = element_symbol(name);
    for (const DataElement& e : elements) {
      const std::string es = element_symbol(e.name);
      if (sym.empty() ? (es.empty() && lower_ascii(e.name) == lower_ascii(name)) : es == sym)
        return &e;
    }
    return nullptr;
  };
  int iopt2 = 0, neuneg = 0, neupos = 0;
  if (!o.charge_balance.empty()) {
    if (lower_ascii(o.charge_balance) == "ph") {
      iopt2 = 1;
    } else {
      const std::size_t comma = o.charge_balance.find(',');
      const std::string a = o.charge_balance.substr(0, comma);
      const std::string b = comma == std::string::npos ? a : o.charge_balance.substr(comma + 1);
      const DataElement* ea = data_element(a);
      const DataElement* eb = data_element(b);
      if (ea == nullptr || eb == nullptr) {
        res.errors.push_back("--charge-balance " + o.charge_balance +
                             ": the data file has no element " + (ea == nullptr ? a : b));
        res.bad_option = true;
        return res;
      }
      iopt2 = 2;
      neuneg = ea->number;
      neupos = eb->number;
    }
  }
  std::string cards = o.cards;
  for (std::size_t p; (p = cards.find('\r')) != std::string::npos;) cards.erase(p, 1);
  // Blank lines at the end of the file carry nothing (gelvarn would read
  // each as an unknown keyword).
  while (!cards.empty() && (cards.back() == '\n' || cards.back() == ' ' || cards.back() == '\t'))
    cards.pop_back();
  if (!cards.empty()) cards += '\n';
  bool minerals = false;
  if (!cards.empty()) {
    std::string why;
    if (!check_cards(cards, &minerals, &why)) {
      res.errors.push_back(o.cards_name + ": " + why);
      return res;
    }
  }

  // The text, its records and its header row: the first of the first 20
  // rows that is not blank to hold a pH column.
  std::string text, enc, why;
  if (!decode_text(bytes, o.encoding, &text, &enc, &why)) {
    error(why);
    return res;
  }
  std::vector<std::string> extra;  // data-file names the tool's table does not know
  for (const DataElement& e : elements)
    if (element_symbol(e.name).empty()) extra.push_back(e.name);
  std::vector<std::vector<std::string>> rows;
  const int header = find_header(text, o.sep, extra, &rows, &why);
  if (header < 0 && !why.empty()) {
    error(why);
    return res;
  }
  if (header < 0) {
    error("no pH column: none of the first 20 rows has a header read as pH (pH, pH field, ...)" +
          std::string(o.sep ? "" : " with comma, semicolon or tab between the cells"));
    return res;
  }
  for (int k = 0; k < header; ++k)
    if (!blank_row(rows[static_cast<std::size_t>(k)])) {
      std::vector<int> before;
      for (int j = 1; j <= header; ++j) before.push_back(j);
      warn(rows_named(before) + " before the header (row " + std::to_string(header + 1) +
           ") left out");
      break;
    }
  const std::vector<std::string>& hdr = rows[static_cast<std::size_t>(header)];
  const int ncol = static_cast<int>(hdr.size());
  auto head = [&](int k) {
    return k < ncol ? one_line(trim_cell(hdr[static_cast<std::size_t>(k)])) : std::string();
  };
  auto where = [&](int row, int k) {
    std::string w = "row " + std::to_string(row) + ", column " + column_name(k);
    if (!head(k).empty()) w += " (\"" + head(k) + "\")";
    return w;
  };
  auto col_name = [&](int k) { return column_name(k) + " \"" + head(k) + "\""; };
  std::vector<Column> cs;
  for (int k = 0; k < ncol; ++k)
    cs.push_back(recognise_column(hdr[static_cast<std::size_t>(k)], extra));

  // A row of units under the header: no number in it, and units that the
  // columns read.
  std::size_t first = static_cast<std::size_t>(header) + 1;
  std::vector<std::string> header_errors;
  if (first < rows.size()) {
    const std::vector<std::string>& u = rows[first];
    bool numbers = false;
    int units = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
      const Cell c = read_cell(u[k], o.decimal_comma);
      if (c.kind == CellKind::number || c.kind == CellKind::below) numbers = true;
      if (k >= cs.size() || trim_cell(u[k]).empty()) continue;
      const Quantity q = cs[k].what;
      if (q == Quantity::unknown || q == Quantity::id || q == Quantity::ph || q == Quantity::pe)
        continue;
      const Column with = recognise_column(hdr[k] + " (" + trim_cell(u[k]) + ")", extra);
      if (with.what == q && (q != Quantity::constituent || with.has_unit)) ++units;
    }
    if (!numbers && units > 0) {
      for (std::size_t k = 0; k < u.size() && k < cs.size(); ++k) {
        const std::string t = trim_cell(u[k]);
        const Quantity q = cs[k].what;
        if (t.empty() || q == Quantity::unknown || q == Quantity::id) continue;
        const Column with = recognise_column(hdr[k] + " (" + t + ")", extra);
        if (with.what != q)
          header_errors.push_back(where(static_cast<int>(first) + 1, static_cast<int>(k)) + ": \"" +
                                  one_line(t) + "\" is not a unit of this column (" + with.why +
                                  ")");
        else
          cs[k] = with;
      }
      ++first;
    }
  }

  // The columns used.
  std::vector<std::string> unknown;
  std::vector<bool> has_data(static_cast<std::size_t>(ncol), false);
  for (std::size_t r = first; r < rows.size(); ++r)
    for (std::size_t k = 0; k < rows[r].size() && k < has_data.size(); ++k)
      if (!trim_cell(rows[r][k]).empty()) has_data[k] = true;
  int id_col = -1;
  for (int k = 0; k < ncol; ++k)
    if (cs[k].what == Quantity::id && (id_col < 0 || cs[k].id_rank < cs[id_col].id_rank))
      id_col = k;
  if (id_col < 0 && ncol > 0 && cs[0].what == Quantity::unknown) id_col = 0;
  if (id_col < 0) warn("no sample id column: the samples are named by their rows (\"row 2\", ...)");
  for (int k = 0; k < ncol; ++k)
    if (cs[k].what == Quantity::id && k != id_col)
      warn("column " + col_name(k) + " not used: the sample id is column " + col_name(id_col));
  auto pick = [&](Quantity q) {
    int best = -1;
    for (int k = 0; k < ncol; ++k)
      if (cs[k].what == q && (best < 0 || cs[k].prefer > cs[best].prefer)) best = k;
    for (int k = 0; k < ncol; ++k)
      if (cs[k].what == q && k != best)
        warn("column " + col_name(k) + " left out: column " + col_name(best) + " gives the same");
    return best;
  };
  const int ph_col = pick(Quantity::ph);
  const int t_col = pick(Quantity::temperature);
  const int pe_col = pick(Quantity::pe);
  int eh_col = pick(Quantity::eh);
  const int rho_col = pick(Quantity::density);
  if (pe_col >= 0 && eh_col >= 0) {
    warn("column " + col_name(eh_col) + " left out: column " + col_name(pe_col) + " gives the pe");
    eh_col = -1;
  }
  // Constituents, by data-file element and by what of it they give: all of
  // it, one species of its alkalinity, or one redox state.
  std::map<std::tuple<int, std::string, int>, std::vector<Source>> groups;
  std::vector<std::string> absent, no_state;
  for (int k = 0; k < ncol; ++k) {
    Column c = cs[k];
    if (c.what != Quantity::constituent) continue;
    Source s;
    s.col = k;
    s.el = data_element(c.symbol);
    if (s.el == nullptr) {
      absent.push_back(col_name(k) + " (" + c.symbol + ")");
      continue;
    }
    if (c.state) {
      // A state the data file's species do not have cannot be given; an
      // element of one state in the data file takes its form as its total.
      const std::vector<int>& vs = s.el->valences;
      if (vs.size() < 2 && (vs.empty() || vs.front() == c.valence)) {
        c.state = false;
      } else if (std::find(vs.begin(), vs.end(), c.valence) == vs.end()) {
        no_state.push_back(col_name(k) + " (" + state_name(c.symbol, c.valence) + ")");
        continue;
      }
    }
    s.state = c.state;
    s.alkalinity = c.species == "ALK" || c.species == "HCO3" || c.species == "CO3";
    s.per = per_form(c.symbol, c.species, c.form);
    s.charge = c.state ? state_charge(c.symbol, c.valence) : ion_charge(c.symbol, c.species);
    s.fw = formula_weight(c.form);
    // The data file's weight where it is that of the same form (SO4 for
    // its S, HCO3 for its C): a mass then converts as gelvarn converts it.
    if (s.fw == 0 || std::fabs(s.fw / s.el->gfw - 1) < 1e-3) s.fw = s.el->gfw;
    if (!c.has_unit) {
      c.unit = default_unit;
      c.has_unit = true;
      warn("column " + col_name(k) + " gives no unit: taken as " + default_unit.name +
           " (--units)");
    }
    const std::string at = where(header + 1, k) + ": ";
    if (s.alkalinity && c.unit.measure == Measure::mass && c.form.empty()) {
      header_errors.push_back(at + "an alkalinity in " + c.unit.name +
                              " needs its form: write \"as CaCO3\" or \"as HCO3\" in the header, "
                              "or give it in meq/L");
      continue;
    }
    if (!s.alkalinity && c.unit.measure == Measure::charge && s.charge == 0) {
      header_errors.push_back(at + c.unit.name + " of " + c.symbol +
                              ": its ion has no single charge; give mg/L or mmol/L");
      continue;
    }
    s.c = c;
    groups[{s.el->number, c.state ? std::string() : c.species, c.state ? c.valence : kTotal}]
        .push_back(s);
  }
  if (!absent.empty()) {
    std::string list;
    for (const std::string& a : absent) list += (list.empty() ? "" : ", ") + a;
    if (o.strict)
      error("the data file has no element for columns " + list);
    else
      warn("columns left out, the data file has no element for them: " + list);
  }
  if (!no_state.empty()) {
    std::string list;
    for (const std::string& a : no_state) list += (list.empty() ? "" : ", ") + a;
    if (o.strict)
      error("the data file has no species of the redox state of columns " + list);
    else
      warn("columns left out, the data file has no species of their redox state: " + list);
  }
  for (const std::string& e : header_errors) error(e);
  if (!res.errors.empty()) return res;
  // One column for each quantity: a redox state is a quantity of its own,
  // and so is the element's total, which the states take the place of
  // (row by row, below).  The alkalinity takes the place of the carbon.
  std::vector<Source> used;
  {
    std::map<int, std::vector<std::string>> kinds;
    for (const auto& [k, list] : groups) kinds[std::get<0>(k)].push_back(std::get<1>(k));
    for (auto& [k, list] : groups) {
      const std::vector<std::string>& ks = kinds[std::get<0>(k)];
      auto has = [&](const char* s) { return std::find(ks.begin(), ks.end(), s) != ks.end(); };
      const std::string& sp = std::get<1>(k);
      std::string over;  // the kind that takes the place of this one
      if (sp != "ALK" && has("ALK") && (sp == "HCO3" || sp == "CO3" || sp.empty()) &&
          list.front().c.symbol == "C")
        over = "ALK";
      else if (sp.empty() && (has("HCO3") || has("CO3")) && list.front().c.symbol == "C")
        over = has("HCO3") ? "HCO3" : "CO3";
      if (!over.empty()) {
        const int by = groups[{std::get<0>(k), over, kTotal}].front().col;
        for (const Source& s : list)
          warn("column " + col_name(s.col) + " left out: column " + col_name(by) +
               " gives the carbon as alkalinity");
        continue;
      }
      std::size_t best = 0;
      for (std::size_t j = 1; j < list.size(); ++j)
        if (list[j].c.prefer > list[best].c.prefer) best = j;
      for (std::size_t j = 0; j < list.size(); ++j)
        if (j != best)
          warn("column " + col_name(list[j].col) + " left out: column " + col_name(list[best].col) +
               " gives the same");
      used.push_back(list[best]);
    }
    std::sort(used.begin(), used.end(),
              [](const Source& a, const Source& b) { return a.col < b.col; });
  }
  for (int k = 0; k < ncol; ++k)
    if (cs[k].what == Quantity::unknown && k != id_col && (!head(k).empty() || has_data[k]))
      unknown.push_back(head(k).empty()
                            ? column_name(k) + " (no header)"
                            : col_name(k) + (cs[k].named ? " (" + cs[k].why + ")" : ""));
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& u : unknown) list += (list.empty() ? "" : ", ") + u;
    if (o.strict) {
      error("columns not recognised: " + list);
      return res;
    }
    warn("columns not recognised, left out: " + list);
  }
  if (!res.errors.empty()) return res;

  // The rows.
  std::string options = "0000000000";
  options[1] = static_cast<char>('0' + iopt2);
  if (minerals) options[2] = '5';
  std::vector<std::string> row_errors;
  std::vector<int> bad_rows, no_t, no_pe, no_rho, hot;
  double eh_most = 0;  // the largest |Eh| of the table, in the header's unit
  std::map<std::string, std::vector<int>> ids;
  std::string deck, manifest = "problem,sample_id,source_row,warning\r\n";
  // What the tool assumed or took for some rows, each text once with its rows.
  std::vector<std::pair<std::string, std::vector<int>>> noted_rows;
  auto note_rows = [&](const std::string& text, int row) {
    for (auto& [t, rs] : noted_rows)
      if (t == text) {
        rs.push_back(row);
        return;
      }
    noted_rows.push_back({text, {row}});
  };
  std::string manifest_notes;  // the row's notes, for its manifest line
  std::string base = file;
  if (base.find_last_of("/\\") != std::string::npos)
    base = base.substr(base.find_last_of("/\\") + 1);
  for (std::size_t r = first; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const int rn = static_cast<int>(r) + 1;
    if (blank_row(row)) continue;
    std::vector<std::string> errs;
    auto bad = [&](int k, const std::string& m) {
      errs.push_back(file + ": " + where(rn, k) + ": " + m);
    };
    auto cell = [&](int k) {
      return k >= 0 && k < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(k)]
                                                        : std::string();
    };
    for (int k = ncol; k < static_cast<int>(row.size()); ++k)
      if (!trim_cell(row[static_cast<std::size_t>(k)]).empty())
        bad(k, "a value in a column without a header");
    // The sample id.
    std::string id = "row " + std::to_string(rn);
    if (id_col >= 0) {
      id = one_line(trim_cell(cell(id_col)));
      if (id.empty()) bad(id_col, "no sample id");
      if (id.size() > 80)
        bad(id_col,
            "a sample id of " + std::to_string(id.size()) + " bytes; a title card holds 80");
    }
    // A single value of the sample; false when it is not given.
    auto value = [&](int k, const char* what, double* v) {
      const Cell c = read_cell(cell(k), o.decimal_comma);
      if (c.kind == CellKind::missing) return false;
      if (c.kind == CellKind::text) bad(k, c.why);
      if (c.kind == CellKind::below) bad(k, std::string("a ") + what + " below a detection limit");
      *v = c.v;
      return c.kind == CellKind::number;
    };
    double ph = 0, t = o.temperature, pe = o.pe, rho = 1.0, v = 0;
    bool pe_measured = false;  // the row's own pe or Eh
    if (value(ph_col, "pH", &ph)) {
      if (ph < -2 || ph > 16) bad(ph_col, "pH " + trim_cell(cell(ph_col)) + " is outside -2 to 16");
    } else if (read_cell(cell(ph_col), o.decimal_comma).kind == CellKind::missing) {
      bad(ph_col, "no pH");
    }
    if (t_col < 0) {
      // named once, below
    } else if (value(t_col, "temperature", &v)) {
      t = v * cs[t_col].scale + cs[t_col].offset;
      if (t < -20 || t > 374)
        bad(t_col, trim_cell(cell(t_col)) + " is not the temperature of liquid water");
      else if (t > 100)
        hot.push_back(rn);
    } else if (read_cell(cell(t_col), o.decimal_comma).kind == CellKind::missing) {
      no_t.push_back(rn);
    }
    if (pe_col >= 0) {
      if (value(pe_col, "pe", &v))
        pe = v, pe_measured = true;
      else if (read_cell(cell(pe_col), o.decimal_comma).kind == CellKind::missing)
        no_pe.push_back(rn);
    } else if (eh_col >= 0) {
      if (value(eh_col, "Eh", &v)) {
        pe = pe_of_eh(v * cs[eh_col].scale, t);
        pe_measured = true;
        eh_most = std::max(eh_most, std::fabs(v));
      } else if (read_cell(cell(eh_col), o.decimal_comma).kind == CellKind::missing)
        no_pe.push_back(rn);
    }
    if (rho_col >= 0) {
      if (value(rho_col, "density", &v)) {
        rho = v * cs[rho_col].scale;
        if (!(rho > 0.5 && rho < 2.5))
          bad(rho_col,
              "a density of " + trim_cell(cell(rho_col)) + " is not that of a water (g/cm3)");
      } else if (read_cell(cell(rho_col), o.decimal_comma).kind == CellKind::missing) {
        no_rho.push_back(rn);
      }
    }
    // The elements, and the redox states given: by element, its total
    // first, then its states from the highest valence down.
    std::map<std::pair<int, int>, Entry> entries;
    for (const Source& s : used) {
      const Cell c = read_cell(cell(s.col), o.decimal_comma);
      if (c.kind == CellKind::missing) continue;
      if (c.kind == CellKind::text) {
        bad(s.col, c.why);
        continue;
      }
      if (c.v < 0) {
        bad(s.col, "a negative concentration, " + trim_cell(cell(s.col)));
        continue;
      }
      double x = c.v;
      if (c.kind == CellKind::below)
        x = o.below == BelowDetection::zero ? 0 : o.below == BelowDetection::half ? c.v / 2 : c.v;
      Entry& e = entries[{s.el->number, s.state ? -s.c.valence : -kTotal}];
      e.el = s.el;
      e.alkalinity = e.alkalinity || s.alkalinity;
      e.state = s.state;
      e.valence = s.state ? s.c.valence : 0;
      e.v[static_cast<int>(s.c.unit.basis)] += amount(s, x);
    }
    // An element given by its states is held as them.  A total beside them
    // is checked against their sum, or, for the elements that laboratories
    // report so (by_difference) and where it leaves one state of the data
    // file not given, gives that state as the difference.  An element given
    // as a total alone, in more than one state of the data file, is split
    // by the pe: without the row's own pe or Eh, the assumed one.
    std::vector<std::string> row_notes;  // for the manifest and the solution title
    std::string assumed;                 // the elements split by the assumed pe
    for (auto it = entries.begin(); it != entries.end();) {
      const int n = it->first.first;
      auto end = it;
      while (end != entries.end() && end->first.first == n) ++end;
      Entry* total = it->second.state ? nullptr : &it->second;
      const DataElement* el = it->second.el;
      const std::string sym = element_symbol(el->name).empty() ? el->name : element_symbol(el->name);
      std::vector<int> given;
      Entry sum;
      for (auto j = it; j != end; ++j)
        if (j->second.state) {
          given.push_back(j->second.valence);
          for (int b = 0; b < 3; ++b) sum.v[b] += j->second.v[b];
        }
      if (given.empty()) {
        if (!pe_measured && total != nullptr && el->valences.size() > 1 && rough(*total, rho) > 0)
          assumed += (assumed.empty() ? "" : ", ") + el->name;
        it = end;
        continue;
      }
      if (total != nullptr) {
        std::vector<int> missing;
        for (int val : el->valences)
          if (std::find(given.begin(), given.end(), val) == given.end()) missing.push_back(val);
        const double T = rough(*total, rho), S = rough(sum, rho);
        if (by_difference(sym) && missing.size() == 1 && T - S >= 0) {
          Entry d;
          d.el = el;
          d.state = true;
          d.valence = missing.front();
          // In the one basis of the total and the states where they share
          // one, else per kg of solution.
          int basis = -1;
          for (int b = 0; b < 3; ++b)
            if (total->v[b] != 0 || sum.v[b] != 0) basis = basis == -1 ? b : 3;
          if (basis >= 0 && basis < 3)
            d.v[basis] = total->v[basis] - sum.v[basis];
          else
            d.v[1] = T - S;
          const std::string text = state_name(sym, d.valence) + " taken as the " + el->name +
                                   " total less the states given";
          note_rows(text, rn);
          row_notes.push_back(state_name(sym, d.valence) + " = " + el->name + " total - states");
          entries[{n, -d.valence}] = d;
        } else if (std::fabs(T - S) > 0.1 * S) {
          const int off = S > 0 ? static_cast<int>(std::lround(100 * std::fabs(T - S) / S)) : 100;
          note_rows("the " + el->name +
                        " total differs from the sum of its redox states by more than 10 %: "
                        "the states are used",
                    rn);
          row_notes.push_back(el->name + " total " + std::to_string(off) +
                              (S > 0 ? " %" : "+ %") + " off its states");
        }
        entries.erase(it);
      }
      it = entries.lower_bound({n + 1, -1000});
    }
    if (!assumed.empty()) {
      const bool one = assumed.find(',') == std::string::npos;
      note_rows(assumed + (one ? " given as a total without pe or Eh: its split"
                               : " given as totals without pe or Eh: their split") +
                    " between redox states rests on the assumed pe " + num(pe) + " (--pe)",
                rn);
      row_notes.push_back("pe " + num(pe) + " assumed for " + assumed);
    }
    Sample smp;
    smp.id = id;
    // The title says what the tool assumed or took for the sample, so that
    // the report says it too (gelvarn-tables: summary.csv, warning).
    std::string noted;
    for (const std::string& w : row_notes) noted += (noted.empty() ? "" : "; ") + w;
    const std::string warned = noted.empty() ? "" : " WARNING: " + noted;
    smp.title = base + " row " + std::to_string(rn) + warned;
    if (smp.title.size() > 80) smp.title = "row " + std::to_string(rn) + warned;
    if (smp.title.size() > 80) smp.title.resize(80);
    smp.ph = ph;
    smp.pe = pe;
    smp.t = t;
    smp.rho = rho;
    for (const auto& [n, e] : entries)
      if (e.v[0] + e.v[1] + e.v[2] > 0) smp.entries.push_back(e);
    manifest_notes = noted;
    if (errs.empty() && !to_deck(smp.entries, rho, du.code, &smp.values))
      errs.push_back(file + ": row " + std::to_string(rn) +
                     ": the constituents add up to a million ppm or more: no water is left");
    if (errs.empty() && smp.entries.size() > 30)
      errs.push_back(file + ": row " + std::to_string(rn) + ": more than 30 elements");
    std::string p;
    if (errs.empty()) {
      p = problem_cards(smp, du.code, options, neuneg, neupos, cards, &why);
      if (p.empty()) errs.push_back(file + ": row " + std::to_string(rn) + ": " + why);
    }
    if (!errs.empty()) {
      row_errors.insert(row_errors.end(), errs.begin(), errs.end());
      bad_rows.push_back(rn);
      continue;
    }
    ++res.problems;
    deck += p;
    ids[id].push_back(rn);
    manifest += std::to_string(res.problems) + "," + csv_field(id) + "," + std::to_string(rn) +
                "," + csv_field(manifest_notes) + "\r\n";
  }
  if (!row_errors.empty() && !o.skip_bad_rows) {
    res.errors.insert(res.errors.end(), row_errors.begin(), row_errors.end());
    res.errors.push_back(file + ": nothing written: " + std::to_string(bad_rows.size()) +
                         (bad_rows.size() == 1 ? " row" : " rows") + " in error (" +
                         row_list(bad_rows) + "; --skip-bad-rows leaves them out)");
    return res;
  }
  for (const std::string& e : row_errors) res.warnings.push_back(e);
  for (int rn : bad_rows) warn("row " + std::to_string(rn) + " skipped");
  if (t_col < 0) warn("no temperature column: " + num(o.temperature) + " C taken (--temperature)");
  if (!no_t.empty())
    warn(rows_named(no_t) + ": no temperature: " + num(o.temperature) + " C taken (--temperature)");
  if (pe_col < 0 && eh_col < 0) warn("no pe or Eh column: pe " + num(o.pe) + " taken (--pe)");
  if (!no_pe.empty()) warn(rows_named(no_pe) + ": no pe or Eh: pe " + num(o.pe) + " taken (--pe)");
  if (!no_rho.empty()) warn(rows_named(no_rho) + ": no density: 1 taken");
  for (const auto& [text, rs] : noted_rows) warn(rows_named(rs) + ": " + text);
  if (!hot.empty())
    warn(rows_named(hot) + ": above 100 C, beyond the range the shipped data file is made for");
  // An Eh column without a unit is in mV; values that all look like volts
  // are named.
  if (eh_col >= 0 && !cs[eh_col].has_unit && eh_most > 0 && eh_most < 2)
    warn("column " + col_name(eh_col) + " gives no unit and no value of 2 or more: taken as mV; " +
         "if they are volts, write \"Eh (V)\"");
  for (const auto& [id, rs] : ids)
    if (rs.size() > 1) warn("rows " + row_list(rs) + " have the same sample id \"" + id + "\"");
  if (res.problems == 0) {
    error("no sample to write");
    return res;
  }
  res.deck = deck;
  res.manifest = manifest;
  res.ok = true;
  return res;
}

}  // namespace gvt
