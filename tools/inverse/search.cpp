// The search for every minimal model: the subsets of the phases by size,
// smallest first.  A superset of a model found is not a minimal model and
// is not solved; a subset of a set proven infeasible is infeasible.  Before
// the search, the set of all phases and each set of all phases but one are
// solved: when all phases together fail there is no model (the closest
// misfit is then computed), and when all but phase p fail, p is in every
// model, so no set without it is solved.
#include <bit>
#include <chrono>
#include <cstdint>

#include "tools/inverse/inverse.h"

namespace gvt::inv {

namespace {

std::vector<int> members(std::uint32_t mask) {
  std::vector<int> v;
  for (int p = 0; p < 32; ++p)
    if (mask & (1u << p)) v.push_back(p);
  return v;
}

}  // namespace

Answer search(const System& s) {
  const auto t0 = std::chrono::steady_clock::now();
  Answer a;
  const int n = static_cast<int>(s.phases.size());
  const std::uint32_t all = n >= 32 ? ~0u : ((1u << n) - 1u);
  auto feasible = [&](std::uint32_t mask, Solution* so) {
    ++a.lps;
    *so = solve(s, members(mask));
    return so->feasible;
  };
  Solution so;
  if (!feasible(all, &so)) {
    ++a.lps;
    a.closest = solve(s, members(all), false);
    a.closest_done = true;
  } else {
    std::vector<std::uint32_t> found, infeasible;
    for (int p = 0; p < n; ++p) {
      Solution t;
      if (!feasible(all & ~(1u << p), &t)) infeasible.push_back(all & ~(1u << p));
    }
    for (int k = 0; k <= n; ++k) {
      // The subsets of k phases in increasing order of their masks (Gosper).
      std::uint32_t mask = k == 0 ? 0u : ((1u << k) - 1u);
      while (true) {
        bool skip = false;
        for (std::uint32_t f : found)
          if ((f & mask) == f) skip = true;
        if (!skip)
          for (std::uint32_t f : infeasible)
            if ((mask & f) == mask) skip = true;
        if (!skip) {
          Solution t;
          if (feasible(mask, &t)) {
            found.push_back(mask);
            Model m;
            m.phases = members(mask);
            m.best = t;
            ranges(s, &m);
            a.lps += 2 * static_cast<int>(m.phases.size() + m.best.fraction.size());
            a.models.push_back(std::move(m));
          }
        }
        if (k == 0) break;
        const std::uint32_t c = mask & (~mask + 1u);
        const std::uint32_t r = mask + c;
        if (r == 0 || r > all) break;
        mask = (((r ^ mask) >> 2) / c) | r;
        if (mask > all) break;
      }
    }
  }
  a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return a;
}

}  // namespace gvt::inv
