#include "common/KIT.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// ---- the data file ----

std::string field(const std::string& line, std::size_t col, std::size_t width) {
  // Columns count from 1. A card that ends before col gives an empty field, which real and integer
  // read as 0, so a blank line ends a block just as a written 0 does.
  if (line.size() < col) return "";
  return line.substr(col - 1, width);
}
double real(const std::string& line, std::size_t col, std::size_t width) {
  return std::strtod(field(line, col, width).c_str(), nullptr);
}
int integer(const std::string& line, std::size_t col, std::size_t width) {
  return static_cast<int>(std::strtol(field(line, col, width).c_str(), nullptr, 10));
}
std::string key(const std::string& line) {
  std::string k = field(line, 1, 8);
  while (!k.empty() && (k.back() == ' ' || k.back() == '\r')) k.pop_back();
  return k;
}

// ---- random numbers: splitmix64, the same on every platform ----

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double a, double b) { return a + (b - a) * unit(); }
  // Both limits must be above zero. Half the draws between 1e-5 and 0.5 fall below about 0.0022,
  // the middle of the two logarithms.
  double log_uniform(double a, double b) { return std::pow(10.0, uniform(std::log10(a), std::log10(b))); }
  // unit stays below 1, so the result runs from 0 to n - 1.
  int below(int n) { return static_cast<int>(unit() * n); }
};

// The O2/H2O boundary at 1 atm: log K of O2(g) + 4 H+ + 4 e- = 2 H2O is
// 83.10 at 25 C (from the Gibbs energy of formation of liquid water,
// -237.14 kJ/mol, Cox, Wagman and Medvedev 1989, CODATA Key Values), and
// varies with temperature by van 't Hoff with the enthalpy of reaction
// 2 x (-285.83) kJ/mol (same source).  The H2 boundary is pe = -pH.
double pe_of_o2_boundary(double ph, double tc) {
  // At 25 C the temperature term vanishes and the limit is 83.10 / 4 - pH, which is 13.775 at pH
  // 7. The reaction gives off heat, so warmer water has a lower limit.
  const double T = tc + 273.15;
  const double logk = 83.10 + 571.66e3 / (8.314462 * std::log(10.0)) * (1.0 / T - 1.0 / 298.15);
  return logk / 4.0 - ph;
}

constexpr int kCa = 4, kMg = 5, kNa = 6, kK = 7, kSi = 13, kCl = 14, kC = 15, kS = 16;
const int kMajors[] = {kCa, kMg, kNa, kK, kSi, kCl, kC, kS};

void put_pairs(std::ostringstream& d, const std::vector<std::pair<int, double>>& pairs,
               const char* fmt) {
  char buf[40];
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    std::snprintf(buf, sizeof buf, fmt, pairs[i].first, pairs[i].second);
    d << buf;
    // The card ends after its fifth pair or after the last pair of all; the single test keeps a
    // list of exactly five or ten from being followed by a blank card.
    if (i % 5 == 4 || i + 1 == pairs.size()) d << "\n";
  }
}

// The valence sum on the card is formed here from the species valences, so kit_data must have read
// the SPECIES block that the reaction refers to.
void put_mineral(std::ostringstream& d, const KitData& data, const KitMineral& m) {
  double thor = 0.0;
  for (const auto& [sp, c] : m.pairs) thor += c * data.valence[sp];
  char buf[100];
  std::snprintf(buf, sizeof buf, "%-8.8s  %2d   %10.3f%10.3f%10.3f     %1d         %10.3f\n",
                m.name.c_str(), static_cast<int>(m.pairs.size()), thor, m.logk, m.dh,
                m.analytic ? 1 : 0, 0.0);
  d << buf;
  put_pairs(d, m.pairs, "%4d%11.3f");
  if (m.analytic) {
    for (double a : m.an) {
      std::snprintf(buf, sizeof buf, "%12.5E", a);
      d << buf;
    }
    d << "\n";
  }
}

const KitMineral* find_mineral(const KitData& data, const std::string& name) {
  // Stored names are padded to 8 characters, so key trims them before the comparison, which is
  // case-sensitive. The first match wins, and null means the data file lacks the mineral.
  for (const KitMineral& m : data.look)
    if (key(m.name) == name) return &m;
  return nullptr;
}

// The elements of the data file that a water may hold as traces: all but
// the major ones and those of also (the iron and aluminium of a mine water).
std::vector<int> traces_of(const KitData& data, std::initializer_list<int> also) {
  std::vector<int> traces;
  for (int e : data.elements)
    if (std::find(std::begin(kMajors), std::end(kMajors), e) == std::end(kMajors) &&
        std::find(also.begin(), also.end(), e) == also.end())
      traces.push_back(e);
  return traces;
}

// The traces of a water: some of the candidate elements, none to all, in a
// random order, each at a total drawn log-uniformly in lo..hi.  Returns how
// many were drawn.
int draw_traces(Rng& r, std::vector<int> traces, double lo, double hi, double* tot) {
  const int ntrace = r.below(static_cast<int>(traces.size()) + 1);
  for (int j = 0; j < ntrace; ++j) {
    const int pick = j + r.below(static_cast<int>(traces.size()) - j);
    std::swap(traces[j], traces[pick]);
    tot[traces[j]] = r.log_uniform(lo, hi);
  }
  return ntrace;
}

// One to three of the minerals named, in a random order, those the data file has.
void pick_minerals(Rng& r, const KitData& data, std::vector<std::string> names,
                   std::vector<const KitMineral*>& minerals) {
  const int n = 1 + r.below(3);
  for (int j = 0; j < n; ++j) {
    const int pick = j + r.below(static_cast<int>(names.size()) - j);
    std::swap(names[j], names[pick]);
    if (const KitMineral* m = find_mineral(data, names[j])) minerals.push_back(m);
  }
}

// The SOLUTION block of the totals tot[4..30] in mol/kg, and the MINERALS
// block when there are minerals.  kind is "" or "MINE " in the title.
void put_water(std::ostringstream& d, const KitData& data, const char* kind, char family,
               unsigned index, double ph, double pe, double tc, const double* tot,
               const std::vector<const KitMineral*>& minerals) {
  std::vector<std::pair<int, double>> conc;
  for (int e = 4; e <= 30; ++e)
    if (tot[e] > 0.0) conc.push_back({e, tot[e]});
  char buf[120];
  d << "SOLUTION 1\n";
  std::snprintf(buf, sizeof buf, "RANDOM %sWATER %c %06u OF THE CONVERGENCE KIT, IN MOL/KG\n", kind,
                family, index);
  d << buf;
  std::snprintf(buf, sizeof buf, "%2d  0 0   %10.4f%10.4f%10.4f%10.4f\n",
                static_cast<int>(conc.size()), ph, pe, tc, 1.0);
  d << buf;
  put_pairs(d, conc, "%4d%11.4E");
  if (!minerals.empty()) {
    d << "MINERALS\n";
    for (const KitMineral* m : minerals) put_mineral(d, data, *m);
    d << "           0\n";
  }
}

}  // namespace

KitData kit_data(const std::string& thm) {
  KitData d;
  std::istringstream in(thm);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string k = key(lines[i++]);
    if (k == "ELEMENTS") {
      while (i < lines.size()) {
        const int n = integer(lines[i++], 11, 2);
        if (n == 0) break;
        d.elements.push_back(n);
      }
    } else if (k == "SPECIES") {
      while (i < lines.size()) {
        const int n = integer(lines[i++], 1, 3);
        // The number card is already passed, so i + 2 is the third card of the species; a block
        // cut off before it ends the reading.
        if (n == 0 || i + 2 >= lines.size()) break;
        const std::string& card1 = lines[i];
        if (n >= 1 && n <= 250) d.valence[n] = real(card1, 26, 10);
        i += 3;  // the species card, the log K card, the reaction card
      }
    } else if (k == "LOOK MIN") {
      while (i < lines.size()) {
        const std::string& card = lines[i++];
        const int n = integer(card, 11, 2);
        if (n == 0) break;
        KitMineral m;
        m.name = field(card, 1, 8);
        m.name.resize(8, ' ');
        m.logk = real(card, 26, 10);
        m.dh = real(card, 36, 10);
        m.analytic = integer(card, 51, 1) == 1;
        for (int j = 0; j < n; ++j) {
          // Pairs stand five to a card. With n = 7, j = 5 moves to the second card and j = 6 reads
          // its columns 16-19 and 20-30.
          if (j % 5 == 0 && j > 0) ++i;
          const std::string& p = lines[i];
          m.pairs.push_back({integer(p, 15 * (j % 5) + 1, 4), real(p, 15 * (j % 5) + 5, 11)});
        }
        ++i;
        if (m.analytic) {
          for (int j = 0; j < 5; ++j) m.an[j] = real(lines[i], 12 * j + 1, 12);
          ++i;
        }
        d.look.push_back(m);
      }
    }
  }
  return d;
}

namespace {

// A mine water (families 'm', 'n' and 'p'): pH 2 to 5, 5 to 35 C, pe from 2 up
// to a unit below the O2 boundary (iron and sulfate waters in contact with
// air), sulfate the anion of the cations and of the acidity, iron and
// aluminium of acid drainage, and the other elements of the data file as
// traces.
std::string mine_deck(const KitData& data, char family, unsigned index) {
  Rng r{0x4D494E4557415452ull ^ (static_cast<std::uint64_t>(family) << 56) ^
        (static_cast<std::uint64_t>(index) * 0x2545F4914F6CDD1Dull)};
  for (int i = 0; i < 4; ++i) r.next();
  constexpr int kFe = 8, kAl = 10;
  const double ph = r.uniform(2.0, 5.0);
  const double tc = r.uniform(5.0, 35.0);
  const double pe = r.uniform(2.0, pe_of_o2_boundary(ph, tc) - 1.0);
  double tot[31] = {};
  tot[kCa] = r.log_uniform(1e-4, 2e-2);
  tot[kMg] = r.log_uniform(1e-4, 5e-2);
  tot[kNa] = r.log_uniform(1e-4, 2e-2);
  tot[kK] = r.log_uniform(1e-5, 1e-3);
  tot[kFe] = r.log_uniform(1e-5, 1e-1);
  tot[kAl] = r.log_uniform(1e-6, 3e-2);
  tot[kSi] = r.log_uniform(1e-4, 2e-3);
  tot[kCl] = r.log_uniform(1e-5, 1e-2);
  tot[kC] = r.log_uniform(1e-5, 1e-3);
  // Sulfate balances the cations (iron counted as Fe+2) and the acidity
  // within 10 per cent.
  const double cat = 2 * tot[kCa] + 2 * tot[kMg] + tot[kNa] + tot[kK] + 2 * tot[kFe] +
                     3 * tot[kAl] + std::pow(10.0, -ph);
  const double u = r.uniform(-0.1, 0.1);
  tot[kS] = std::max(1e-4, (cat * (1.0 - u) / (1.0 + u) - tot[kCl]) / 2.0);
  const int ntrace = draw_traces(r, traces_of(data, {kFe, kAl}), 1e-8, 1e-4, tot);

  std::ostringstream d;
  char buf[120];
  std::snprintf(buf, sizeof buf, "KIT MINE WATER %c %06u: PH %6.3f, PE %7.3f, %5.1f C, %2d TRACES\n",
                family, index, ph, pe, tc, ntrace);
  d << buf;
  std::vector<const KitMineral*> minerals;
  if (family == 'n') {
    d << "0100000000 0 0\n";
  } else if (family == 'm') {
    d << "0050000000 0 0\n";
    pick_minerals(r, data, {"Gypsum", "Fe(OH)3a", "Al(OH)3a", "Jarosite"}, minerals);
  } else {
    d << "0050000000 0 0\n";
    pick_minerals(r, data,
                  {"Gypsum", "Fe(OH)3a", "Al(OH)3a", "Jarosite", "Jurbanit", "Basalumi",
                   "Melanter"},
                  minerals);
  }
  put_water(d, data, "MINE ", family, index, ph, pe, tc, tot, minerals);
  d << "END\n";
  return d.str();
}

}  // namespace

std::string kit_deck(const KitData& data, char family, unsigned index) {
  if (family == 'm' || family == 'n' || family == 'p') return mine_deck(data, family, index);
  Rng r{0x4B49545741544552ull ^ (static_cast<std::uint64_t>(family) << 56) ^
        (static_cast<std::uint64_t>(index) * 0x2545F4914F6CDD1Dull)};
  for (int i = 0; i < 4; ++i) r.next();

  const double ph = r.uniform(1.5, 12.5);
  const double tc = r.uniform(0.0, 99.0);
  const double pe = r.uniform(-ph, pe_of_o2_boundary(ph, tc));

  // Major elements, log-uniform, then the charges of the major ions
  // balanced within 10 per cent by scaling the side in excess.
  double tot[31] = {};
  for (int e : kMajors) tot[e] = r.log_uniform(1e-5, 0.5);
  const double h = std::pow(10.0, -ph), k1 = std::pow(10.0, -6.35), k2 = std::pow(10.0, -10.33),
               ks = std::pow(10.0, -9.84);
  const double zc = (k1 * h + 2.0 * k1 * k2) / (h * h + k1 * h + k1 * k2);  // charge per C
  const double zsi = ks / (h + ks);                                          // per Si
  const double cat = 2 * tot[kCa] + 2 * tot[kMg] + tot[kNa] + tot[kK];
  const double an = tot[kCl] + 2 * tot[kS] + zc * tot[kC] + zsi * tot[kSi];
  const double u = r.uniform(-0.1, 0.1);  // (cations - anions) / (cations + anions)
  const double f = an * (1.0 + u) / (cat * (1.0 - u));
  for (int e : {kCa, kMg, kNa, kK})
    if (f <= 1.0) tot[e] *= f;
  for (int e : {kCl, kS, kC, kSi})
    if (f > 1.0) tot[e] /= f;
  for (int e : kMajors) tot[e] = std::clamp(tot[e], 1e-5, 0.5);

  // Trace elements: the other elements of the data file, none to all.
  const int ntrace = draw_traces(r, traces_of(data, {}), 1e-9, 1e-4, tot);

  std::ostringstream d;
  char buf[120];
  std::snprintf(buf, sizeof buf, "KIT WATER %c %06u: PH %6.3f, PE %7.3f, %5.1f C, %2d TRACES\n",
                family, index, ph, pe, tc, ntrace);
  d << buf;
  std::vector<const KitMineral*> minerals;
  double o2 = 0.0;
  switch (family) {
    case 'b':
      d << "0100000000 0 0\n";
      break;
    case 'c': {
      d << "0050000000 0 0\n";
      pick_minerals(r, data, {"Calcite", "Gypsum", "Gibbsite", "Quartz", "Fe(OH)3a"}, minerals);
      break;
    }
    case 'd': {
      d << "0030100000 1 1\n";
      o2 = r.log_uniform(1e-6, 1e-3);
      if (index % 2 == 1)
        if (const KitMineral* m = find_mineral(data, "Fe(OH)3a")) minerals.push_back(m);
      break;
    }
    default:
      d << "0000000000 0 0\n";
  }
  put_water(d, data, "", family, index, ph, pe, tc, tot, minerals);
  if (family == 'd') {
    d << "REACTION\n  40     1.0     4.0\nSTEPS\n";
    std::snprintf(buf, sizeof buf, "%10.3E\n", o2);
    d << buf;
  }
  d << "END\n";
  return d.str();
}
