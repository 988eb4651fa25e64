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
  std::set<int> in_water, balanced;
  for (const Water& w : s->waters)
    for (const auto& [k, t] : w.total)
      if (t > 0) in_water.insert(k);
  balanced = in_water;
  s->absent.clear();
  for (const Phase& p : s->phases) {
    // A phase none of whose elements either water holds cannot be told
    // from the analyses: an error.  One that holds some: the others are
    // balanced at nil, so that the phase takes part in no model.
    bool some = p.elements.empty();
    for (const auto& [k, c] : p.elements) some = some || in_water.count(k) > 0;
    if (!some) {
      std::string names;
      for (const auto& [k, c] : p.elements) names += (names.empty() ? "" : ", ") + s->element_name(k);
      *why = "phase " + p.name + ": its elements (" + names + ") are in neither water";
      return false;
    }
    for (const auto& [k, c] : p.elements)
      if (!in_water.count(k) && balanced.insert(k).second) s->absent.push_back(k);
  }
  s->elements.assign(balanced.begin(), balanced.end());
  return true;
}

}  // namespace gvt::inv
