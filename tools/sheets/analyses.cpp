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
#include "tools/sheets/analyses.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "tools/sheets/columns.h"
#include "tools/tables/summary.h"
#include "tools/split/deck.h"
#include "tools/common/fields.h"
#include "tools/sheets/sheet.h"
#include "tools/tables/tables.h"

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

// Rows in increasing order, held as runs (2-5, 9), at most kRuns of them
// and the count of all: a list of any length takes the memory of a few.
class RowList {
 public:
  static constexpr std::size_t kRuns = 20;
  void add(int row) {
    ++n_;
    if (!runs_.empty() && runs_.back().second + 1 == row && !cut_)
      runs_.back().second = row;
    else if (runs_.size() < kRuns && !cut_)
      runs_.push_back({row, row});
    else
      cut_ = true;
  }
  bool empty() const { return n_ == 0; }
  std::size_t size() const { return n_; }
  bool cut() const { return cut_; }  // rows beyond kRuns runs are counted only
  const std::vector<std::pair<int, int>>& runs() const { return runs_; }
  bool operator==(const RowList& o) const { return n_ == o.n_ && runs_ == o.runs_; }
  // "2-5, 9"; beyond kRuns runs "2-5, 9, ... (1234 rows)".
  std::string text() const {
    std::string s;
    for (const auto& [a, b] : runs_) {
      if (!s.empty()) s += ", ";
      s += std::to_string(a);
      if (b > a) {
        s += '-';
        s += std::to_string(b);
      }
    }
    if (cut_) s += ", ... (" + std::to_string(n_) + " rows)";
    return s;
  }

 private:
  std::vector<std::pair<int, int>> runs_;
  std::size_t n_ = 0;
  bool cut_ = false;
};

// "row 7" or "rows 2-5, 9".
std::string rows_named(const RowList& rows) {
  return (rows.size() == 1 ? "row " : "rows ") + rows.text();
}

// The sample ids of a table, for the check that no two rows share one:
// a 64-bit hash of each id with the row that first gave it, in one
// open-addressed table of at most kSlots slots (24 MiB), so that the ids
// themselves are not held.  Beyond kSlots / 2 ids the table is full and
// later ids are not checked (the caller says so).
class IdCheck {
 public:
  static constexpr std::size_t kSlots = std::size_t{1} << 21;
  // The row that first gave id, or 0 when the id is new (or the table full).
  int seen(const std::string& id, int row) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : id) h = (h ^ c) * 1099511628211ull;
    if (h == 0) h = 1;
    if (hash_.empty()) grow(1024);
    std::size_t k = h & (hash_.size() - 1);
    for (; hash_[k] != 0; k = (k + 1) & (hash_.size() - 1))
      if (hash_[k] == h) return first_[k];
    if (full()) return 0;
    hash_[k] = h;
    first_[k] = row;
    if (++used_ * 2 > hash_.size() && hash_.size() < kSlots) grow(hash_.size() * 2);
    return 0;
  }
  bool full() const { return used_ * 2 >= kSlots; }
  std::size_t size() const { return used_; }

 private:
  void grow(std::size_t slots) {
    std::vector<std::uint64_t> h(slots, 0);
    std::vector<int> f(slots, 0);
    for (std::size_t j = 0; j < hash_.size(); ++j) {
      if (hash_[j] == 0) continue;
      std::size_t k = hash_[j] & (slots - 1);
      while (h[k] != 0) k = (k + 1) & (slots - 1);
      h[k] = hash_[j];
      f[k] = first_[j];
    }
    hash_.swap(h);
    first_.swap(f);
  }
  std::vector<std::uint64_t> hash_;
  std::vector<int> first_;
  std::size_t used_ = 0;
};

// A text with every control character (C0, DEL, C1) as a blank, so that
// it stays on its card; *changed tells whether there was one.
std::string without_controls(const std::string& s, bool* changed) {
  std::string t;
  t.reserve(s.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if (c < 0x20 || c == 0x7F) {
      t += ' ';
      *changed = true;
    } else if (c == 0xC2 && k + 1 < s.size() && static_cast<unsigned char>(s[k + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[k + 1]) <= 0x9F) {
      t += ' ';
      ++k;
      *changed = true;
    } else {
      t += static_cast<char>(c);
    }
  }
  return t;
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

// A comment row: its first cell begins with "#" (blanks before it aside).
bool comment_row(const std::vector<std::string>& row) {
  return !row.empty() && trim_cell(row.front()).compare(0, 1, "#") == 0;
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

// The search for the header row in the first text of a table, for one
// separator: the first of the first 20 rows that are neither blank nor
// comments to hold a pH column.
struct HeaderTry {
  char sep = 0;
  int header = -1;                  // the header's record (from 0), -1 while none
  std::vector<std::string> cells;   // the header's cells
  bool text_before = false;         // a row above it that is neither blank nor a comment
  bool decided = false;  // the first text suffices: header found with a record after it,
                         // or 20 rows without one, or the end of the text
  bool failed = false;   // the records cannot be read with this separator
  std::string why;       // failed: why
};

// The try of sep on the text read so far (all of it when end).  Only the
// header's record is kept, so that a first text of many short rows takes
// no more memory than its text.
void try_header(const std::string& text, bool end, const std::vector<std::string>& extra,
                HeaderTry* t) {
  std::size_t at = 0;  // the text is given a piece at a time, not copied whole
  Records recs(
      [&](std::string* out) {
        if (at >= text.size()) return false;
        const std::size_t n = std::min<std::size_t>(65536, text.size() - at);
        out->append(text, at, n);
        at += n;
        return true;
      },
      t->sep);
  t->header = -1;
  t->cells.clear();
  t->text_before = t->decided = t->failed = false;
  std::vector<std::string> rec;
  int row = 0, seen = 0;
  for (int k = 0;; ++k) {
    const bool got = recs.next(&rec, &row);
    if (!got) break;
    // Before the end of the text, a record that ends the text may go on
    // in the next piece: it counts when more text follows it.
    if (!end && recs.peek_end()) break;
    if (t->header >= 0) {
      if (!comment_row(rec)) {
        t->decided = true;
        return;
      }
      continue;
    }
    if (blank_row(rec) || comment_row(rec)) continue;
    bool ph = false;
    for (const std::string& h : rec)
      if (recognise_column(h, extra).what == Quantity::ph) ph = true;
    if (ph) {
      t->header = k;
      t->cells = rec;
      continue;
    }
    t->text_before = true;
    if (++seen >= 20) {
      t->decided = true;
      return;
    }
  }
  if (recs.failed() && (end || recs.too_long())) {
    t->failed = t->decided = true;
    t->header = -1;
    t->why = recs.why();
    return;
  }
  if (end) t->decided = true;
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
  std::istringstream in(bytes);
  std::ostringstream deck, manifest;
  DeckResult res = make_deck(in, elements, o, deck, manifest);
  if (res.ok) {
    res.deck = deck.str();
    res.manifest = manifest.str();
  }
  return res;
}

DeckResult make_deck(std::istream& in, const std::vector<DataElement>& elements,
                     const DeckOptions& o, std::ostream& deck, std::ostream& manifest) {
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

  // The text, read a piece at a time, and its header row: the first of
  // the first 20 rows that is neither blank nor a comment to hold a pH
  // column.  With no separator given, comma, semicolon and tab are tried
  // on the first pieces, and the one that gives the header the most cells
  // wins.  Then the rows are read one at a time.
  TextReader reader(in, o.encoding);
  std::vector<std::string> extra;  // data-file names the tool's table does not know
  for (const DataElement& e : elements)
    if (element_symbol(e.name).empty()) extra.push_back(e.name);
  std::vector<HeaderTry> tries;
  for (char sep : o.sep ? std::string(1, o.sep) : std::string("\t;,")) {
    tries.emplace_back();
    tries.back().sep = sep;
  }
  // The first text grows by doubling until every separator's search is
  // decided; 20 rows of kMaxRecord bound it.
  constexpr std::size_t kFirstText = 22 * kMaxRecord;
  std::string first_text;
  bool first_cut = false;  // the bound was reached before the end of the table
  {
    bool end = false;
    for (std::size_t want = 65536;; want *= 2) {
      while (!end && first_text.size() < std::min(want, kFirstText))
        if (!reader.more(&first_text)) end = true;
      if (reader.failed()) {
        error(reader.why());
        return res;
      }
      if (!end && first_text.size() >= kFirstText) end = first_cut = true;
      bool all = true;
      for (HeaderTry& t : tries) {
        if (!t.decided) try_header(first_text, end, extra, &t);
        all = all && t.decided;
      }
      if (all) break;
    }
  }
  const HeaderTry* best = nullptr;
  for (const HeaderTry& t : tries)
    if (!t.failed && t.header >= 0 && (best == nullptr || t.cells.size() > best->cells.size()))
      best = &t;
  if (best == nullptr) {
    for (const HeaderTry& t : tries)
      if (t.failed && (o.sep || t.why.find(" is longer than ") != std::string::npos)) {
        if (t.why.find(" is longer than ") != std::string::npos)
          res.errors.push_back(t.why.substr(0, t.why.find(" is longer than ")) + " of " + file +
                               t.why.substr(t.why.find(" is longer than ")) +
                               "; is it a table?");
        else
          error(t.why);
        return res;
      }
    error("no pH column: none of the first 20 rows has a header read as pH (pH, pH field, ...)" +
          std::string(o.sep ? "" : " with comma, semicolon or tab between the cells") +
          (first_cut ? " in the first " + std::to_string(kFirstText) + " bytes of the table" : ""));
    return res;
  }
  const char sep = best->sep;
  const int header = best->header;
  // The rows as a stream: the first text again, a piece at a time, then
  // the rest.
  std::size_t first_at = 0;
  Records records(
      [&](std::string* out) {
        if (first_at < first_text.size()) {
          const std::size_t n = std::min<std::size_t>(65536, first_text.size() - first_at);
          out->append(first_text, first_at, n);
          first_at += n;
          if (first_at == first_text.size()) std::string().swap(first_text);
          return true;
        }
        return reader.more(out);
      },
      sep);
  RowList comments;  // comment rows, left out
  {
    std::vector<std::string> rec;
    int rn = 0;
    for (int k = 0; k <= header; ++k) {
      records.next(&rec, &rn);
      if (k < header && comment_row(rec)) comments.add(rn);
    }
  }
  if (best->text_before) {
    RowList before;
    for (int j = 1; j <= header; ++j) before.add(j);
    warn(rows_named(before) + " before the header (row " + std::to_string(header + 1) +
         ") left out");
  }
  const std::vector<std::string> hdr = best->cells;
  tries.clear();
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
  // The record after the header (comment rows aside): a units row, or
  // the first sample, kept for the loop of the rows.
  const bool comma_auto = sep == ';' && !o.decimal_comma;  // decimal commas may be found
  std::vector<std::string> pending;
  int pending_row = 0;
  bool have_pending = false;
  while (records.next(&pending, &pending_row)) {
    if (!comment_row(pending)) {
      have_pending = true;
      break;
    }
    comments.add(pending_row);
  }
  std::vector<std::string> header_errors;
  if (have_pending) {
    const std::vector<std::string>& u = pending;
    bool numbers = false;
    int units = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
      const Cell c = read_cell(u[k], o.decimal_comma);
      const Cell cc = comma_auto ? read_cell(u[k], true) : c;
      if (c.kind == CellKind::number || c.kind == CellKind::below ||
          cc.kind == CellKind::number || cc.kind == CellKind::below)
        numbers = true;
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
          header_errors.push_back(where(pending_row, static_cast<int>(k)) + ": \"" +
                                  one_line(t) + "\" is not a unit of this column (" + with.why +
                                  ")");
        else
          cs[k] = with;
      }
      have_pending = false;
    }
  }

  // The columns used.
  std::vector<std::string> unknown;
  std::vector<bool> has_data(static_cast<std::size_t>(ncol), false);  // found with the rows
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
  // The columns not recognised are named here, among the warnings of the
  // header, once the rows have said which columns without a header hold
  // values (see the end).
  const std::size_t unknown_at = res.warnings.size();
  if (!res.errors.empty()) return res;

  // The rows.
  std::string options = "0000000000";
  options[1] = static_cast<char>('0' + iopt2);
  if (minerals) options[2] = '5';
  // Errors of rows: the first kShownErrors, the rest counted.
  constexpr std::size_t kShownErrors = 100;
  std::vector<std::string> row_errors;
  std::size_t more_errors = 0;
  RowList bad_rows, no_t, no_pe, no_rho, hot, control_ids;
  double eh_most = 0;  // the largest |Eh| of the table, in the header's unit
  IdCheck ids;
  int ids_full_at = 0;                        // the first row whose id is not checked
  std::map<std::string, RowList> repeated;   // the ids given by more than one row
  // Empty cells of the constituent columns used, by column.
  std::vector<RowList> empty_cells(used.size());
  std::size_t samples = 0;  // rows of samples read (blank and comment rows aside)
  // Decimal commas found: 0 not yet known, 1 commas, 2 points.
  int marks = 0;
  std::string marks_where;  // the cell that showed them
  std::size_t comma_cells = 0;  // cells of numbers with a decimal comma, not read
  std::string comma_first;      // the first of them
  std::size_t point_cells = 0;  // cells of numbers with a point where the mark is the comma
  std::string point_first;      // the first of them
  manifest << "problem,sample_id,source_row,warning\r\n";
  // What the tool assumed or took for some rows, each text once with its rows.
  std::vector<std::pair<std::string, RowList>> noted_rows;
  auto note_rows = [&](const std::string& text, int row) {
    for (auto& [t, rs] : noted_rows)
      if (t == text) {
        rs.add(row);
        return;
      }
    noted_rows.push_back({text, {}});
    noted_rows.back().second.add(row);
  };
  std::string manifest_notes;  // the row's notes, for its manifest line
  std::string base = file;
  if (base.find_last_of("/\\") != std::string::npos)
    base = base.substr(base.find_last_of("/\\") + 1);
  bool base_controls = false;  // the name holds control characters: not on a card
  base = without_controls(base, &base_controls);
  std::vector<std::string> row;
  int rn = 0;
  std::string why;
  while (have_pending || records.next(&row, &rn)) {
    if (have_pending) {
      row.swap(pending);
      rn = pending_row;
      have_pending = false;
    }
    for (std::size_t k = 0; k < row.size() && k < has_data.size(); ++k)
      if (!has_data[k] && !trim_cell(row[k]).empty()) has_data[k] = true;
    if (blank_row(row)) continue;
    if (comment_row(row)) {
      comments.add(rn);
      continue;
    }
    ++samples;
    std::vector<std::string> errs;
    auto bad = [&](int k, const std::string& m) {
      errs.push_back(file + ": " + where(rn, k) + ": " + m);
    };
    auto cell = [&](int k) {
      return k >= 0 && k < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(k)]
                                                        : std::string();
    };
    // Values beyond the header: the first named, the others counted.
    {
      int first = -1, more = 0;
      for (int k = ncol; k < static_cast<int>(row.size()); ++k)
        if (!trim_cell(row[static_cast<std::size_t>(k)]).empty()) {
          if (first < 0)
            first = k;
          else
            ++more;
        }
      if (first >= 0)
        bad(first, "a value in a column without a header" +
                       (more > 0 ? " (and " + std::to_string(more) + " more in this row)"
                                 : std::string()));
    }
    // Decimal commas: with ";" between the cells and no --decimal-comma,
    // the first number with a decimal mark, in row then column order,
    // tells whether the mark is the comma.
    if (comma_auto && marks == 0) {
      for (int k = 0; k < ncol && marks == 0; ++k) {
        const Quantity q = cs[k].what;
        if (q == Quantity::unknown || q == Quantity::id || k == id_col) continue;
        std::string t = trim_cell(cell(k));
        if (!t.empty() && t[0] == '<') t = trim_cell(t.substr(1));
        double x = 0;
        std::string h;
        if (t.find(',') != std::string::npos && number(t, true, &x, &h)) {
          marks = 1;
          marks_where = "\"" + t + "\" in " + where(rn, k);
        } else if (t.find('.') != std::string::npos && number(t, false, &x, &h)) {
          marks = 2;
          marks_where = "\"" + t + "\" in " + where(rn, k);
        }
      }
    }
    const bool comma = o.decimal_comma || marks == 1;
    // A cell as read; with decimal commas found, not given, the hint of a
    // point says where they were found.
    auto read = [&](int k) {
      Cell c = read_cell(cell(k), comma);
      const std::string given = " (with --decimal-comma the decimal mark is the comma)";
      if (!o.decimal_comma && c.kind == CellKind::text && c.why.size() > given.size() &&
          c.why.compare(c.why.size() - given.size(), given.size(), given) == 0)
        c.why = c.why.substr(0, c.why.size() - given.size()) +
                " (decimal commas were taken from " + marks_where + ")";
      return c;
    };
    // The sample id.
    std::string id = "row " + std::to_string(rn);
    if (id_col >= 0) {
      bool controls = false;
      id = trim_cell(without_controls(cell(id_col), &controls));
      if (controls) control_ids.add(rn);
      if (id.empty()) bad(id_col, "no sample id");
      if (id.size() > 80)
        bad(id_col,
            "a sample id of " + std::to_string(id.size()) + " bytes; a title card holds 80");
    }
    // A single value of the sample; false when it is not given.
    // A cell that is no number; the numbers with a decimal comma that
    // --decimal-comma would read are one finding for the table, not one
    // error each.
    auto bad_cell = [&](int k, const Cell& c) {
      auto ends = [&](const std::string& h) {
        return c.why.size() > h.size() && c.why.compare(c.why.size() - h.size(), h.size(), h) == 0;
      };
      const std::string at = c.why.substr(0, c.why.find("\" is not")) + "\" in " + where(rn, k);
      if (ends(" (a decimal comma? give --decimal-comma)")) {
        if (comma_cells++ == 0) comma_first = at;
        errs.push_back("");  // the row is in error; the finding is said once, below
        return;
      }
      if (ends(" (with --decimal-comma the decimal mark is the comma)") ||
          ends(" (decimal commas were taken from " + marks_where + ")")) {
        if (point_cells++ == 0) point_first = at;
        errs.push_back("");
        return;
      }
      bad(k, c.why);
    };
    auto value = [&](int k, const char* what, double* v) {
      const Cell c = read(k);
      if (c.kind == CellKind::missing) return false;
      if (c.kind == CellKind::text) bad_cell(k, c);
      if (c.kind == CellKind::below) bad(k, std::string("a ") + what + " below a detection limit");
      *v = c.v;
      return c.kind == CellKind::number;
    };
    double ph = 0, t = o.temperature, pe = o.pe, rho = 1.0, v = 0;
    bool pe_measured = false;  // the row's own pe or Eh
    if (value(ph_col, "pH", &ph)) {
      if (ph < -2 || ph > 16) bad(ph_col, "pH " + trim_cell(cell(ph_col)) + " is outside -2 to 16");
    } else if (read(ph_col).kind == CellKind::missing) {
      bad(ph_col, "no pH");
    }
    if (t_col < 0) {
      // named once, below
    } else if (value(t_col, "temperature", &v)) {
      t = v * cs[t_col].scale + cs[t_col].offset;
      if (t < -20 || t > 374)
        bad(t_col, trim_cell(cell(t_col)) + " is not the temperature of liquid water");
      else if (t > 100)
        hot.add(rn);
    } else if (read(t_col).kind == CellKind::missing) {
      no_t.add(rn);
    }
    if (pe_col >= 0) {
      if (value(pe_col, "pe", &v))
        pe = v, pe_measured = true;
      else if (read(pe_col).kind == CellKind::missing)
        no_pe.add(rn);
    } else if (eh_col >= 0) {
      if (value(eh_col, "Eh", &v)) {
        pe = pe_of_eh(v * cs[eh_col].scale, t);
        pe_measured = true;
        eh_most = std::max(eh_most, std::fabs(v));
      } else if (read(eh_col).kind == CellKind::missing)
        no_pe.add(rn);
    }
    if (rho_col >= 0) {
      if (value(rho_col, "density", &v)) {
        rho = v * cs[rho_col].scale;
        if (!(rho > 0.5 && rho < 2.5))
          bad(rho_col,
              "a density of " + trim_cell(cell(rho_col)) + " is not that of a water (g/cm3)");
      } else if (read(rho_col).kind == CellKind::missing) {
        no_rho.add(rn);
      }
    }
    // The elements, and the redox states given: by element, its total
    // first, then its states from the highest valence down.
    std::map<std::pair<int, int>, Entry> entries;
    for (std::size_t j = 0; j < used.size(); ++j) {
      const Source& s = used[j];
      const Cell c = read(s.col);
      if (c.kind == CellKind::missing) {
        if (trim_cell(cell(s.col)).empty()) empty_cells[j].add(rn);
        continue;
      }
      if (c.kind == CellKind::text) {
        bad_cell(s.col, c);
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
      for (const std::string& e : errs) {
        if (e.empty()) continue;  // said once for the table
        if (row_errors.size() < kShownErrors)
          row_errors.push_back(e);
        else
          ++more_errors;
      }
      bad_rows.add(rn);
      continue;
    }
    ++res.problems;
    deck << p;
    if (!ids.full()) {
      if (const int before = ids.seen(id, rn); before > 0) {
        RowList& rs = repeated[id];
        if (rs.empty()) rs.add(before);
        rs.add(rn);
      }
    } else if (ids_full_at == 0) {
      ids_full_at = rn;
    }
    manifest << std::to_string(res.problems) + "," + csv_field(id) + "," + std::to_string(rn) +
                    "," + csv_field(manifest_notes) + "\r\n";
  }
  if (reader.failed()) {
    error(reader.why());
    return res;
  }
  if (records.failed()) {
    if (records.too_long())
      res.errors.push_back(records.why().substr(0, records.why().find(" is longer than ")) +
                           " of " + file +
                           records.why().substr(records.why().find(" is longer than ")) +
                           "; is it a table?");
    else
      error(records.why());
    return res;
  }
  // The findings of the header, known now that every row is read.
  std::vector<std::string> header_notes;
  for (int k = 0; k < ncol; ++k)
    if (cs[k].what == Quantity::unknown && k != id_col && (!head(k).empty() || has_data[k]))
      unknown.push_back(head(k).empty()
                            ? column_name(k) + " (no header)"
                            : col_name(k) + (cs[k].named ? " (" + cs[k].why + ")" : ""));
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& u : unknown) list += (list.empty() ? "" : ", ") + u;
    if (o.strict) {
      res.warnings.resize(unknown_at);
      error("columns not recognised: " + list);
      return res;
    }
    header_notes.push_back(file + ": columns not recognised, left out: " + list);
  }
  if (!comments.empty())
    header_notes.push_back(file + ": " + rows_named(comments) +
                           ": comment rows (the first cell begins with \"#\") left out");
  if (marks == 1)
    header_notes.push_back(file + ": decimal commas taken: the cells are separated by \";\" and "
                           "the first number with a decimal mark, " + marks_where +
                           ", has a comma (--decimal-comma says so)");
  if (base_controls)
    header_notes.push_back(file + ": the name of the table holds control characters: the "
                           "solution titles give a blank for each");
  res.warnings.insert(res.warnings.begin() + static_cast<std::ptrdiff_t>(unknown_at),
                      header_notes.begin(), header_notes.end());
  // Volts under a header in mV: every value below 1.5 in size, where
  // groundwaters give tens to hundreds of mV.  The column is refused, not
  // rescaled: only the laboratory knows what it measured.
  if (eh_col >= 0 && cs[eh_col].has_unit && cs[eh_col].scale == 1e-3 && eh_most > 0 &&
      eh_most < 1.5)
    error("column " + col_name(eh_col) + ": every Eh is below 1.5 mV in size (the largest " +
          num(eh_most) + "): volts under a header in mV? If they are volts, relabel the column " +
          "\"Eh [V]\"; nothing written");
  if (comma_cells > 0) {
    const std::string f =
        file + ": " + std::to_string(comma_cells) +
        (comma_cells == 1 ? " number is" : " numbers are") +
        " written with a decimal comma, the first " + comma_first +
        (marks == 2 ? ", where the first number with a decimal mark, " + marks_where +
                          ", has a point"
                    : "") +
        ": give --decimal-comma if the comma is the decimal mark (a point is then refused)";
    row_errors.insert(row_errors.begin(), f);
  }
  if (point_cells > 0)
    row_errors.insert(
        row_errors.begin(),
        file + ": " + std::to_string(point_cells) +
            (point_cells == 1 ? " number is" : " numbers are") +
            " written with a decimal point, the first " + point_first + ", where " +
            (o.decimal_comma ? std::string("--decimal-comma makes the comma the decimal mark")
                             : "decimal commas were taken from " + marks_where) +
            " (a point may be a thousands separator)");
  if (!bad_rows.empty() && !o.skip_bad_rows) {
    res.errors.insert(res.errors.end(), row_errors.begin(), row_errors.end());
    if (more_errors > 0)
      error(std::to_string(more_errors) + " more errors of rows, not shown");
    res.errors.push_back(file + ": nothing written: " + std::to_string(bad_rows.size()) +
                         (bad_rows.size() == 1 ? " row" : " rows") + " in error (" +
                         bad_rows.text() + "; --skip-bad-rows leaves them out)");
    return res;
  }
  if (!res.errors.empty()) return res;
  for (const std::string& e : row_errors) res.warnings.push_back(e);
  if (more_errors > 0) warn(std::to_string(more_errors) + " more errors of rows, not shown");
  // One line a row skipped, as before the rows were many.
  if (!bad_rows.cut() && bad_rows.size() <= kShownErrors) {
    for (const auto& [a, b] : bad_rows.runs())
      for (int r = a; r <= b; ++r) warn("row " + std::to_string(r) + " skipped");
  } else if (!bad_rows.empty()) {
    warn(rows_named(bad_rows) + " skipped");
  }
  if (t_col < 0) warn("no temperature column: " + num(o.temperature) + " C taken (--temperature)");
  if (!no_t.empty())
    warn(rows_named(no_t) + ": no temperature: " + num(o.temperature) + " C taken (--temperature)");
  if (pe_col < 0 && eh_col < 0) warn("no pe or Eh column: pe " + num(o.pe) + " taken (--pe)");
  if (!no_pe.empty()) warn(rows_named(no_pe) + ": no pe or Eh: pe " + num(o.pe) + " taken (--pe)");
  if (!no_rho.empty()) warn(rows_named(no_rho) + ": no density: 1 taken");
  // Empty cells of the constituents, one line for the columns empty in
  // the same rows.
  {
    std::vector<bool> said(used.size(), false);
    for (std::size_t j = 0; j < used.size(); ++j) {
      if (said[j] || empty_cells[j].empty()) continue;
      std::string cols = col_name(used[j].col);
      int n = 1;
      for (std::size_t i = j + 1; i < used.size(); ++i)
        if (!said[i] && empty_cells[i] == empty_cells[j]) {
          said[i] = true;
          cols += ", " + col_name(used[i].col);
          ++n;
        }
      const std::size_t e = empty_cells[j].size();
      if (e == samples) {
        warn((n == 1 ? "column " : "columns ") + cols + ": no value in any row; left out");
        continue;
      }
      warn((n == 1 ? "column " : "columns ") + cols + ": " + std::to_string(e) +
           (e == 1 ? " empty cell" : " empty cells") + (n == 1 ? ", " : " each, ") +
           rows_named(empty_cells[j]) + "; left out of " +
           (e == 1 ? "that sample" : "those samples"));
    }
  }
  for (const auto& [text, rs] : noted_rows) warn(rows_named(rs) + ": " + text);
  if (!hot.empty())
    warn(rows_named(hot) + ": above 100 C, beyond the range the shipped data file is made for");
  // An Eh column without a unit is in mV; values that all look like volts
  // are named.
  if (eh_col >= 0 && !cs[eh_col].has_unit && eh_most > 0 && eh_most < 2)
    warn("column " + col_name(eh_col) + " gives no unit and no value of 2 or more: taken as mV; " +
         "if they are volts, write \"Eh (V)\"");
  if (!control_ids.empty())
    warn(rows_named(control_ids) +
         ": sample ids holding a line end, tab or other control character: a blank is written "
         "for each");
  for (const auto& [id, rs] : repeated)
    warn("rows " + rs.text() + " have the same sample id \"" + id + "\"");
  if (ids_full_at > 0)
    warn("sample ids from row " + std::to_string(ids_full_at) + " on are not checked for repeats "
         "(the check holds " + std::to_string(IdCheck::kSlots / 2) + " ids)");
  if (res.problems == 0) {
    error("no sample to write");
    return res;
  }
  res.ok = true;
  return res;
}

}  // namespace gvt
