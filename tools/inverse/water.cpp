// The waters of an inverse model: the first solution of a problem of the
// report, with its element totals, THOR, electrical balance and pH as the
// program computed them.
#include <cmath>
#include <cstdlib>

#include "tools/inverse/inverse.h"

namespace gvt::inv {

namespace {

bool number(const Num& n, double* x) {
  if (!n.present || n.text.empty()) return false;
  char* end = nullptr;
  *x = std::strtod(n.text.c_str(), &end);
  return end != n.text.c_str() && std::isfinite(*x);
}

int element_number(const Thermo& th, const std::string& name) {
  for (int k = 4; k <= kMaxElement; ++k)
    if (th.element[k] == name) return k;
  return 0;
}

// One unit of the last digit of a number as printed (1.4554E-02: 1E-06).
double last_digit(const Num& n) {
  const std::string& t = n.text;
  const auto e = t.find_first_of("eE");
  const std::string mant = t.substr(0, e);
  const auto dot = mant.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mant.size() - dot - 1);
  const int exp = e == std::string::npos ? 0 : std::atoi(t.c_str() + e + 1);
  return std::pow(10.0, exp - decimals);
}

}  // namespace

void effective_charges(const Calc& c, const Thermo& th, Water* w) {
  // Per element, over the species that hold it and no other element: the
  // charge and valence of the species per atom of the element, weighted
  // by the moles of the element in it.  Complexes of two elements are left
  // out (their charge is not one element's); an element found in none of
  // its own species takes the charge and valence of its master species.
  std::map<int, double> zs, vs, ws;
  double h = 0, oh = 0, hco3 = 0, co2 = 0, co3 = 0;
  for (const SpeciesRow& r : c.species) {
    double n = 0, m = 0;
    if (!number(r.number, &n) || !number(r.molality, &m)) continue;
    const int s = static_cast<int>(n);
    if (r.species == "H+") h = m;
    if (r.species == "OH-") oh = m;
    if (r.species == "HCO3-") hco3 = m;
    if (r.species == "CO2") co2 = m;
    if (r.species == "CO3-2") co3 = m;
    if (s < 4 || s > kMaxSpecies || !th.species[s].known) continue;
    const Species& sp = th.species[s];
    int k = 0;
    double nk = 0;
    int count = 0;
    if (s <= kMaxElement) {
      k = s, nk = 1, count = 1;
    } else {
      for (const auto& [e, ce] : sp.comps)
        if (e >= 4 && e <= kMaxElement && ce != 0) k = e, nk = ce, ++count;
    }
    if (count != 1 || nk <= 0) continue;
    zs[k] += sp.z * m;
    vs[k] += sp.v * m;
    ws[k] += nk * m;
  }
  for (const auto& [k, t] : w->total) {
    (void)t;
    if (ws[k] > 0) {
      w->z[k] = zs[k] / ws[k];
      w->v[k] = vs[k] / ws[k];
    } else {
      w->z[k] = th.species[k].z;
      w->v[k] = th.species[k].v;
    }
  }
  // How the balance moves with the pH at fixed totals: water and the
  // carbonate pairs, the buffers of natural waters.
  double beta = h + oh;
  if (hco3 + co2 > 0) beta += hco3 * co2 / (hco3 + co2);
  if (hco3 + co3 > 0) beta += hco3 * co3 / (hco3 + co3);
  w->beta = std::log(10.0) * beta;
}

bool water_of(const Report& r, int n, const Thermo& th, Water* w, std::string* why) {
  const Problem* p = nullptr;
  for (const Problem& q : r.problems)
    if (q.number == n) p = &q;
  if (p == nullptr) {
    *why = r.name + ": problem " + std::to_string(n) + " is not in the report (it holds " +
           std::to_string(r.problems.size()) + " problem" + (r.problems.size() == 1 ? "" : "s") + ")";
    return false;
  }
  const Calc* c = nullptr;
  for (const Calc& k : p->calcs)
    if (k.kind == "solution") {
      c = &k;
      break;
    }
  if (c == nullptr || c->status != "computed" || !c->desc.present) {
    *why = r.name + ": problem " + std::to_string(n) + " (line " + std::to_string(p->line) +
           ") has no computed solution" + (p->status.empty() ? "" : " (it was " + p->status + ")");
    return false;
  }
  w->problem = n;
  w->title = p->title;
  w->line = c->line;
  auto field = [&](const Num& v, const char* what, double* x) {
    if (number(v, x)) return true;
    *why = r.name + ", line " + std::to_string(c->desc.line) + ": problem " + std::to_string(n) +
           ": the " + what + " of its solution is not a number";
    return false;
  };
  if (!field(c->desc.thor, "THOR", &w->thor) || !field(c->desc.electrical_balance, "electrical balance", &w->balance) ||
      !field(c->desc.ph, "pH", &w->ph))
    return false;
  w->thor_digit = last_digit(c->desc.thor);
  w->balance_digit = last_digit(c->desc.electrical_balance);
  for (const TotalRow& t : c->totals) {
    if (t.stage != "input") continue;
    if (t.element.find('(') != std::string::npos) continue;  // a redox state: its element's total counts
    double m = 0;
    int k = 0;
    if (t.element == "TOT ALK") {
      // An alkalinity given for carbon: the carbon the program found for it.
      k = element_number(th, "C");
      if (!number(c->desc.total_carbon, &m)) continue;
    } else {
      k = element_number(th, t.element);
      if (k == 0) {
        *why = r.name + ", line " + std::to_string(t.line) + ": element " + t.element +
               " is not among the ELEMENTS of the data file";
        return false;
      }
      if (!number(t.molality, &m)) {
        *why = r.name + ", line " + std::to_string(t.line) + ": the total of " + t.element + " is not a number";
        return false;
      }
    }
    if (k != 0 && m > 0) w->total[k] = m;
  }
  effective_charges(*c, th, w);
  return true;
}

}  // namespace gvt::inv
