// The set-up of the inverse problem: the elements to balance, the check of
// the phases against the waters, the uncertainties.
#include <algorithm>
#include <set>

#include "tools/inverse/inverse.h"

namespace gvt::inv {

double Uncertainty::of(int problem, const std::string& element) const {
  if (auto it = water_element.find({problem, element}); it != water_element.end()) return it->second;
  if (auto it = element.empty() ? this->element.end() : this->element.find(element); it != this->element.end())
    return it->second;
  if (auto it = water_all.find(problem); it != water_all.end()) return it->second;
  return all;
}

double Uncertainty::of_ph(int problem) const {
  if (auto it = water_ph.find(problem); it != water_ph.end()) return it->second;
  return ph;
}

std::string System::element_name(int k) const {
  if (thermo && k >= 4 && k <= kMaxElement && !thermo->element[k].empty()) return thermo->element[k];
  return "element " + std::to_string(k);
}

bool set_up(System* s, std::string* why) {
  std::set<int> in_water;
  for (const Water& w : s->waters)
    for (const auto& [k, t] : w.total)
      if (t > 0) in_water.insert(k);
  for (const Phase& p : s->phases)
    for (const auto& [k, c] : p.elements)
      if (!in_water.count(k)) {
        *why = "phase " + p.name + " holds " + s->element_name(k) +
               ", which neither water holds: its transfer cannot be told from the analyses";
        return false;
      }
  s->elements.assign(in_water.begin(), in_water.end());
  return true;
}

}  // namespace gvt::inv
