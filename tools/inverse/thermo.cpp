// The blocks of a data file (or of a deck) that the inverse models need:
// ELEMENTS (names), SPECIES (charges, valences, reactions), LOOK MIN and
// MINERALS (the phases), read in gelvarn's card layouts.  Other blocks are
// passed over up to the next keyword card.
#include <cctype>
#include <cmath>

#include "tools/common/fields.h"
#include "tools/inverse/inverse.h"
#include "tools/tables/layout.h"

namespace gvt::inv {

namespace {

const char* const kKeywords[] = {"TEMP    ", "MINERALS", "SOLUTION", "REACTION", "STEPS   ", "ELEMENTS",
                                 "SPECIES ", "END     ", "LOOK MIN", "SUMS    ", "NEUTRAL "};

bool is_keyword(const std::string& c8) {
  for (const char* k : kKeywords)
    if (c8 == k) return true;
  return false;
}

// The pairs of a mineral reaction, five (I4,F11.3) to a card.
bool read_pairs(const std::string& text, std::size_t* at, int* line, int n,
                std::vector<std::pair<int, double>>* comps) {
  std::string card;
  for (int k = 0; k < n; ++k) {
    if (k % 5 == 0) {
      if (!next_card(text, at, &card)) return false;
      ++*line;
    }
    const std::size_t b = static_cast<std::size_t>(15 * (k % 5));
    int s = 0;
    double c = 0;
    if (!card_int(cols(card, b + 1, b + 4), &s) || !card_f3(cols(card, b + 5, b + 15), &c)) return false;
    comps->emplace_back(s, c);
  }
  return true;
}

// The mineral's reaction in elements and its THOR, from the species as
// they stand: the operational valences of its species, an electron
// counting -1.
void resolve(const Thermo& th, Mineral* m) {
  double thor = 0;
  for (const auto& [s, c] : m->comps) {
    if (s == 2) {
      thor -= c;
      continue;
    }
    if (s < 1 || s > kMaxSpecies || (!th.species[s].known && s > kMaxElement)) {
      m->bad = m->where + ": " + m->name + " names species " + std::to_string(s) + ", which the data file does not define";
      return;
    }
    const Species& sp = th.species[s];
    thor += c * sp.v;
    if (s <= kMaxElement) {
      if (s >= 4) m->elements[s] += c;
    } else {
      for (const auto& [k, ck] : sp.comps)
        if (k >= 4 && k <= kMaxElement) m->elements[k] += c * ck;
    }
  }
  for (auto it = m->elements.begin(); it != m->elements.end();)
    it = (std::abs(it->second) < 1e-9) ? m->elements.erase(it) : std::next(it);
  if (!m->thor_given) m->thor = thor;
}

void put_mineral(Thermo* th, Mineral m) {
  resolve(*th, &m);
  for (Mineral& old : th->minerals)
    if (old.name == m.name) {
      old = std::move(m);
      return;
    }
  th->minerals.push_back(std::move(m));
}

}  // namespace

bool read_thermo(const std::string& path, const std::string& text, Thermo* th, std::string* why,
                 bool phases_only) {
  std::size_t at = 0;
  int line = 0;
  std::string card;
  auto bad = [&](const std::string& what) {
    *why = path + ", line " + std::to_string(line) + ": " + what;
    return false;
  };
  bool have = next_card(text, &at, &card);
  if (have) ++line;
  while (have) {
    const std::string key = cols(card, 1, 8);
    if (phases_only && key != "LOOK MIN" && key != "MINERALS") {
      // passed over below, up to the next keyword
    } else if (key == "ELEMENTS") {
      for (;;) {
        if (!next_card(text, &at, &card)) return bad("the ELEMENTS block has no end card");
        ++line;
        int n = 0;
        if (!card_int(cols(card, 11, 12), &n)) return bad("an ELEMENTS card whose number (columns 11-12) is not a number");
        if (n == 0) break;
        if (n < 4 || n > kMaxElement) return bad("element number " + std::to_string(n) + " is out of range");
        th->element[n] = rtrim(cols(card, 1, 8));
      }
    } else if (key == "SPECIES ") {
      for (;;) {
        if (!next_card(text, &at, &card)) return bad("the SPECIES block has no end card");
        ++line;
        int n = 0;
        if (!card_int(cols(card, 1, 3), &n)) return bad("a species number card (columns 1-3) that is not a number");
        if (n == 0) break;
        if (n < 0 || n > kMaxSpecies) return bad("species number " + std::to_string(n) + " is out of range");
        if (!next_card(text, &at, &card)) return bad("species " + std::to_string(n) + " has no first card");
        ++line;
        Species& s = th->species[n];
        int ncomp = 0;
        if (!card_int(cols(card, 11, 13), &ncomp) || !card_f3(cols(card, 16, 25), &s.z) ||
            !card_f3(cols(card, 26, 35), &s.v))
          return bad("the first card of species " + std::to_string(n) + " is not in the layout of a species card");
        s.known = true;
        s.name = rtrim(cols(card, 1, 8));
        if (ncomp <= 0) continue;
        if (!next_card(text, &at, &card)) return bad("species " + std::to_string(n) + " has no log K card");
        ++line;
        s.comps.clear();
        for (int k = 0; k < ncomp; ++k) {
          if (k % 6 == 0) {
            if (!next_card(text, &at, &card)) return bad("species " + std::to_string(n) + ": its reaction is cut short");
            ++line;
          }
          const std::size_t b = static_cast<std::size_t>(10 * (k % 6));
          int m = 0;
          double c = 0;
          if (!card_int(cols(card, b + 1, b + 3), &m) || !card_f3(cols(card, b + 4, b + 10), &c))
            return bad("species " + std::to_string(n) + ": a reaction card that is not in its layout");
          s.comps.emplace_back(m, c);
        }
      }
    } else if (key == "LOOK MIN" || key == "MINERALS") {
      const bool minerals = key == "MINERALS";
      for (;;) {
        if (!next_card(text, &at, &card)) return bad("the " + rtrim(key) + " block has no end card");
        ++line;
        Mineral m;
        m.name = rtrim(cols(card, 1, 8));
        m.where = path + ", line " + std::to_string(line);
        int n = 0, an = 0;
        if (!card_int(cols(card, 11, 12), &n) || !card_int(cols(card, 51, 51), &an))
          return bad("a " + rtrim(key) + " card that is not in its layout");
        if (m.name == "DELETE" && !minerals) continue;  // the list of the run; the names stay known here
        if (n == 0) break;
        if (minerals) {
          float t = 0;
          if (!card_real(cols(card, 16, 25), &t)) return bad("the THOR of mineral " + m.name + " (columns 16-25) is not a number");
          m.thor_given = true;
          m.thor = t;
        }
        if (!read_pairs(text, &at, &line, n, &m.comps))
          return bad("the reaction of " + m.name + " is cut short or not in its layout");
        if (an != 0) {
          if (!next_card(text, &at, &card)) return bad(m.name + ": its analytical expression card is missing");
          ++line;
        }
        put_mineral(th, std::move(m));
      }
    }
    // Up to the next keyword card.
    for (;;) {
      have = next_card(text, &at, &card);
      if (!have) break;
      ++line;
      if (is_keyword(cols(card, 1, 8))) break;
    }
  }
  return true;
}

bool read_report_phases(const std::string& report, const std::string& text, Thermo* th, std::string* why) {
  // The report echoes the cards of a deck's blocks one column to the right
  // (the 1X of each echo format) in the layouts of the cards themselves;
  // the data file's blocks only by their headings, which end at once.
  std::string cards;
  std::size_t at = 0;
  std::string line;
  while (next_card(text, &at, &line)) {
    cards += line.empty() ? line : line.substr(1);
    cards += '\n';
  }
  return read_thermo(report, cards, th, why, true);
}

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Full names that are not the data file's name or its first eight letters.
const std::pair<const char*, const char*> kFull[] = {
    {"hydroxyapatite", "HydrxApa"}, {"hydroxylapatite", "HydrxApa"}, {"chalcedony", "Chalcedy"},
    {"amorphous silica", "SiO2(a)"}, {"ferrihydrite", "Fe(OH)3a"}, {"amorphous Al(OH)3", "Al(OH)3a"},
    {"sphalerite", "Sphaleri"}, {"carbon dioxide", "CO2(g)"}, {"oxygen", "O2(g)"},
    {"hydrogen", "H2(g)"}, {"hydrogen sulfide", "H2S(g)"}, {"jarosite-K", "Jarosite"},
    {"beta-Cd(OH)2", "Cd(OH)2b"}, {"precipitated FeS", "FeS(ppt)"},
};

const Mineral* by_name(const Thermo& th, const std::string& n) {
  for (const Mineral& m : th.minerals)
    if (m.name == n) return &m;
  const std::string l = lower(n);
  for (const Mineral& m : th.minerals)
    if (lower(m.name) == l) return &m;
  for (const auto& [full, name] : kFull)
    if (lower(full) == l)
      for (const Mineral& m : th.minerals)
        if (m.name == name) return &m;
  // A gas by its formula alone (CO2 for CO2(g)).
  for (const Mineral& m : th.minerals)
    if (lower(m.name) == l + "(g)") return &m;
  // A full name whose first eight letters the data file keeps (Aragonite, Rhodochrosite).
  if (n.size() > 8)
    for (const Mineral& m : th.minerals)
      if (m.name.size() == 8 && lower(m.name) == l.substr(0, 8)) return &m;
  return nullptr;
}

}  // namespace

std::string full_name(const std::string& name) {
  for (const auto& [full, n] : kFull)
    if (name == n) return full;
  return "";
}

bool find_phases(const Thermo& th, const std::vector<std::string>& names, std::vector<Phase>* phases,
                 std::string* why) {
  for (const std::string& asked : names) {
    std::string n = asked;
    int sign = 0;
    if (n.size() > 1 && (n.back() == '+' || n.back() == '-')) {
      // CO2(g)- is a gas given off; a species-like name ending in + or - has no such phase.
      sign = n.back() == '+' ? 1 : -1;
      n.pop_back();
    }
    const Mineral* m = by_name(th, n);
    if (m == nullptr && sign != 0) {
      m = by_name(th, asked);
      if (m) sign = 0;
    }
    if (m == nullptr) {
      *why = "--phases: unknown phase \"" + asked + "\": it is in neither the LOOK MIN nor a MINERALS list of the data file";
      return false;
    }
    for (const Phase& p : *phases)
      if (p.name == m->name) {
        *why = "--phases: " + m->name + " is named twice";
        return false;
      }
    Phase p;
    p.name = m->name;
    p.asked = asked;
    p.sign = sign;
    if (!m->bad.empty()) {
      *why = m->bad;
      return false;
    }
    p.elements = m->elements;
    p.thor = m->thor;
    phases->push_back(std::move(p));
  }
  return true;
}

}  // namespace gvt::inv
