// Cards of whole-run decks, written by their fixed columns, and a small
// data file of a carbonate-sulfate-iron water for whole runs of the
// reports and the reaction paths.
//
// The constants at 25 C and the reaction enthalpies (kcal/mol) are rounded
// literature values as standard compilations give them: water from Harned
// and Owen (1958), The Physical Chemistry of Electrolytic Solutions;
// carbonic acid from Harned and Davis (1943), J. Am. Chem. Soc. 65, 2030,
// and Harned and Scholes (1941), J. Am. Chem. Soc. 63, 1706; the iron,
// oxygen, hydrogen and sulfide couples from the NBS tables (Wagman et al.
// 1982, J. Phys. Chem. Ref. Data 11, Suppl. 2); complexes and minerals as
// in Smith and Martell (1976), Critical Stability Constants, vol. 4; ion
// sizes from Kielland (1937), J. Am. Chem. Soc. 59, 1675-1678.  They serve
// these tests; the program's own data are in GELVARN.THM.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

namespace deck {

inline std::string fmt(const char* f, double a = 0, double b = 0, double c = 0, double d = 0,
                       double e = 0, double g = 0, double h = 0, double i = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c, d, e, g, h, i);
  return buf;
}

inline std::string line(const std::string& s) { return s + "\n"; }

// Keyword card: the keyword in columns 1-8, its number in column 10.
inline std::string key(const char* k, int n = -1) {
  char buf[32];
  if (n < 0)
    std::snprintf(buf, sizeof buf, "%-8s\n", k);
  else
    std::snprintf(buf, sizeof buf, "%-8s %1d\n", k, n);
  return buf;
}

// Option card: ten digits, NSTEPS, NRXN, VOL1 in columns 21-30.
inline std::string options(const char* digits, int nsteps = 0, int nrxn = 0, double vol1 = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-10s%2d%2d      %10.4f\n", digits, nsteps, nrxn, vol1);
  return buf;
}

// Pairs of a number and a value, five to a card (species and coefficient,
// element and concentration).
inline std::string pairs(std::initializer_list<std::pair<int, double>> v, const char* f) {
  std::string s;
  int k = 0;
  char buf[32];
  for (auto [n, x] : v) {
    std::snprintf(buf, sizeof buf, f, n, x);
    s += buf;
    if (++k % 5 == 0) s += "\n";
  }
  if (k % 5 != 0) s += "\n";
  return s;
}

// SOLUTION block of molal concentrations (units code 0 unless given).
inline std::string solution(int n, const char* title, double ph, double pe, double tc,
                            std::initializer_list<std::pair<int, double>> conc, int ialk = 0,
                            int units = 0) {
  std::string s = key("SOLUTION", n) + line(title);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%2d%3d%2d   %10.4f%10.4f%10.3f%10.4f\n",
                static_cast<int>(conc.size()), ialk, units, ph, pe, tc, 1.0);
  return s + buf + pairs(conc, "%4d%11.4E");
}

// A mineral card and its reaction (species numbers with coefficients).
inline std::string mineral(const char* name, double thmn, double logk, double dh, double si,
                           std::initializer_list<std::pair<int, double>> comps) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-8s  %2d   %10.3f%10.3f%10.3f     0         %10.3f\n", name,
                static_cast<int>(comps.size()), thmn, logk, dh, si);
  return buf + pairs(comps, "%4d%11.4f");
}

inline std::string minerals_end() { return "END MIN    0\n"; }

// A LOOK MIN card: the same columns for log K and enthalpy as a mineral.
inline std::string lookmin(const char* name, double logk, double dh,
                           std::initializer_list<std::pair<int, double>> comps) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-8s  %2d             %10.3f%10.3f     0\n", name,
                static_cast<int>(comps.size()), logk, dh);
  return buf + pairs(comps, "%4d%11.4f");
}

// Eight values per card in 10-column fields (STEPS, TEMP).
inline std::string values(std::initializer_list<double> v) {
  std::string s;
  int k = 0;
  char buf[32];
  for (double x : v) {
    std::snprintf(buf, sizeof buf, "%10.3E", x);
    s += buf;
    if (++k % 8 == 0) s += "\n";
  }
  if (k % 8 != 0) s += "\n";
  return s;
}

// REACTION: four triples of component, moles and valence per card.
inline std::string reaction(std::initializer_list<std::tuple<int, double, double>> comps) {
  std::string s = key("REACTION");
  int k = 0;
  char buf[64];
  for (auto [l, c, v] : comps) {
    std::snprintf(buf, sizeof buf, "%4d%8.3f%8.3f", l, c, v);
    s += buf;
    if (++k % 4 == 0) s += "\n";
  }
  if (k % 4 != 0) s += "\n";
  return s;
}

// An element card: name, number in columns 11-12, gram formula weight.
inline std::string element(const char* name, int num, double gfw) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-8s  %2d   %10.3f\n", name, num, gfw);
  return buf;
}

// One species: number card, first card, and the log K and reaction cards.
inline std::string species(int num, const char* name, double z, double v, double aion,
                           double alk, double logk, double dh,
                           std::initializer_list<std::pair<int, double>> comps) {
  char buf[160];
  std::string s = fmt("%3.0f\n", num);
  std::snprintf(buf, sizeof buf, "%-8s  %3d00%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", name,
                static_cast<int>(comps.size()), z, v, aion, 0.0, 0.0, alk);
  s += buf;
  s += fmt("%10.3f%10.3f\n", logk, dh);
  for (auto [m, c] : comps) {
    std::snprintf(buf, sizeof buf, "%3d%7.3f", m, c);
    s += buf;
  }
  return s + "\n";
}

// The small data file.  Elements: Na 4, Ca 5, Cl 6, C 7 (as HCO3), S 8
// (as SO4), Fe 9.  H+, the electron, water and every master species have
// the reaction of themselves.
inline std::string small_thm() {
  std::string s = key("ELEMENTS");
  s += element("Na", 4, 22.99);
  s += element("Ca", 5, 40.08);
  s += element("Cl", 6, 35.45);
  s += element("C", 7, 61.017);
  s += element("S", 8, 96.06);
  s += element("Fe", 9, 55.847);
  s += element("END", 0, 0);
  s += key("SPECIES");
  s += species(1, "H+", 1, 0, 9.0, -1, 0, 0, {{1, 1}});
  s += species(2, "e-", -1, 0, 0, 0, 0, 0, {{2, 1}});
  s += species(3, "H2O", 0, 0, 0, 0, 0, 0, {{3, 1}});
  s += species(4, "Na+", 1, 0, 4.0, 0, 0, 0, {{4, 1}});
  s += species(5, "Ca+2", 2, 0, 6.0, 0, 0, 0, {{5, 1}});
  s += species(6, "Cl-", -1, 0, 3.0, 0, 0, 0, {{6, 1}});
  s += species(7, "CO3-2", -2, 4, 4.5, 2, 0, 0, {{7, 1}});
  s += species(8, "SO4-2", -2, 6, 4.0, 0, 0, 0, {{8, 1}});
  s += species(9, "Fe+2", 2, 2, 6.0, 0, 0, 0, {{9, 1}});
  s += species(31, "OH-", -1, 0, 3.5, 1, -14.0, 13.362, {{3, 1}, {1, -1}});
  s += species(32, "HCO3-", -1, 4, 4.5, 1, 10.329, -3.561, {{7, 1}, {1, 1}});
  s += species(33, "H2CO3", 0, 4, 0, 0, 16.681, -5.738, {{7, 1}, {1, 2}});
  s += species(34, "CaCO3", 0, 4, 0, 2, 3.224, 3.545, {{5, 1}, {7, 1}});
  s += species(35, "CaHCO3+", 1, 4, 4.5, 1, 11.435, -0.871, {{5, 1}, {7, 1}, {1, 1}});
  s += species(36, "CaSO4", 0, 6, 0, 0, 2.30, 1.65, {{5, 1}, {8, 1}});
  s += species(37, "HSO4-", -1, 6, 4.0, -1, 1.988, 3.85, {{8, 1}, {1, 1}});
  s += species(38, "Fe+3", 3, 3, 9.0, 0, -13.02, 9.68, {{9, 1}, {2, -1}});
  s += species(39, "O2", 0, 4, 0, 0, -86.08, 134.79, {{3, 2}, {1, -4}, {2, -4}});
  s += species(40, "H2", 0, -2, 0, 0, -3.15, -1.759, {{1, 2}, {2, 2}});
  s += species(41, "HS-", -1, -2, 3.5, 0, 33.65, -60.14, {{8, 1}, {1, 9}, {2, 8}, {3, -4}});
  s += "  0\n";
  s += key("LOOK MIN");
  s += lookmin("CALCITE", -8.48, -2.297, {{5, 1}, {7, 1}});
  s += lookmin("GYPSUM", -4.58, -0.109, {{5, 1}, {8, 1}, {3, 2}});
  s += lookmin("HALITE", 1.582, 0.918, {{4, 1}, {6, 1}});
  s += "END LOOK   0\n";
  s += key("END");
  return s;
}

}  // namespace deck
