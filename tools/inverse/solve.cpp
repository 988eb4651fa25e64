// The linear programs of the inverse models, solved by GLPK's simplex.
//
// Unknowns: the fractions f_i of the initial waters, the transfer x_p of
// each phase of the subset, and for each water w and element e an
// adjustment of its total, d = d+ - d-, in units of its uncertainty
// U_we * T_we (so 0 <= d+, d- <= 1), and for each water an adjustment of
// its pH in units of its pH uncertainty.  Equations (each row divided by a
// scale of its own so that GLPK's tolerances mean the same in every row):
//   element e:  sum_i f_i T_ie + sum_i U_ie T_ie d_ie + sum_p c_pe x_p
//               - U_fe T_fe d_fe = T_fe
//   THOR:       sum_i f_i THOR_i + sum_i sum_e v_ie U_ie T_ie d_ie + sum_p thor_p x_p
//               - sum_e v_fe U_fe T_fe d_fe = THOR_f
//   charge:     sum_i f_i E_i + sum_i (sum_e z_ie U_ie T_ie d_ie - beta_i U_i,pH d_i,pH)
//               - (sum_e z_fe U_fe T_fe d_fe - beta_f U_f,pH d_f,pH) = E_f
//   mixing:     sum_i f_i = 1
// The adjustments of an initial water enter as absolute amounts, not
// multiplied by its fraction: the products f_i d_ie would make the
// program non-linear.
#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/inverse/inverse.h"

namespace gvt::inv {

namespace {

// A column of an adjustment: which water, which element (0 for the pH).
struct Adj {
  int water = 0;
  int element = 0;
  double size = 0;      // mol/kgw (or pH units) of one unit of the column
  int plus = 0, minus = 0;  // GLPK column numbers
};

struct Program {
  glp_prob* lp = nullptr;
  std::vector<int> fcol;  // column of the fraction of each initial water
  std::vector<int> xcol;  // column of the transfer of each phase of the subset
  std::vector<Adj> adj;   // the adjustments of totals and pH
  double xunit = 1;       // mol/kgw of one unit of a transfer column
  ~Program() {
    if (lp) glp_delete_prob(lp);
  }
};

void build(const System& s, const std::vector<int>& subset, bool bounded, Program* pr) {
  glp_term_out(GLP_OFF);
  const int ni = static_cast<int>(s.waters.size()) - 1;
  const Water& fin = s.waters.back();
  glp_prob* lp = glp_create_prob();
  pr->lp = lp;
  // The unit of the transfers: the largest total, so that the columns are
  // of the order of one.
  double big = 0;
  for (const Water& w : s.waters)
    for (const auto& [k, t] : w.total) big = std::max(big, t);
  pr->xunit = big > 0 ? big : 1e-3;

  int col = 0;
  auto add_col = [&](int type, double lo, double hi, double obj) {
    glp_add_cols(lp, 1);
    ++col;
    glp_set_col_bnds(lp, col, type, lo, hi);
    glp_set_obj_coef(lp, col, obj);
    return col;
  };
  for (int i = 0; i < ni; ++i)
    pr->fcol.push_back(ni == 1 ? add_col(GLP_FX, 1, 1, 0) : add_col(GLP_LO, 0, 0, 0));
  for (int p : subset) {
    const int sg = s.phases[static_cast<std::size_t>(p)].sign;
    pr->xcol.push_back(sg > 0 ? add_col(GLP_LO, 0, 0, 0) : sg < 0 ? add_col(GLP_UP, 0, 0, 0) : add_col(GLP_FR, 0, 0, 0));
  }
  const int type = bounded ? GLP_DB : GLP_LO;
  for (std::size_t w = 0; w < s.waters.size(); ++w) {
    const Water& wa = s.waters[w];
    for (int e : s.elements) {
      const auto it = wa.total.find(e);
      if (it == wa.total.end()) continue;
      Adj a;
      a.water = static_cast<int>(w);
      a.element = e;
      a.size = s.u.of(wa.problem, s.element_name(e)) * it->second;
      if (a.size <= 0) continue;
      a.plus = add_col(type, 0, 1, 1);
      a.minus = add_col(type, 0, 1, 1);
      pr->adj.push_back(a);
    }
    const double up = s.u.of_ph(wa.problem);
    if (up > 0 && wa.beta > 0) {
      Adj a;
      a.water = static_cast<int>(w);
      a.size = up;
      a.plus = add_col(type, 0, 1, 1);
      a.minus = add_col(type, 0, 1, 1);
      pr->adj.push_back(a);
    }
  }

  // The THOR and the balance as the report prints them are rounded: each
  // may move by one unit of its last digit, at no cost.
  std::vector<int> tslack, zslack;
  for (const Water& w : s.waters) {
    tslack.push_back(w.thor_digit > 0 ? add_col(GLP_DB, -w.thor_digit, w.thor_digit, 0) : add_col(GLP_FX, 0, 0, 0));
    zslack.push_back(w.balance_digit > 0 ? add_col(GLP_DB, -w.balance_digit, w.balance_digit, 0)
                                         : add_col(GLP_FX, 0, 0, 0));
  }

  std::vector<int> ia{0}, ja{0};
  std::vector<double> ar{0};
  int row = 0;
  auto put = [&](int c, double v) {
    if (v == 0) return;
    ia.push_back(row);
    ja.push_back(c);
    ar.push_back(v);
  };
  auto put_adj = [&](const Adj& a, double v) {
    put(a.plus, v);
    put(a.minus, -v);
  };
  auto sign_of = [&](const Adj& a) { return a.water == ni ? -1.0 : 1.0; };

  for (int e : s.elements) {
    double scale = 0;
    for (const Water& w : s.waters)
      if (auto it = w.total.find(e); it != w.total.end()) scale = std::max(scale, it->second);
    if (scale <= 0) scale = pr->xunit;  // an element of a phase only: its transfer must be nil
    glp_add_rows(lp, 1);
    ++row;
    const auto ft = fin.total.find(e);
    const double rhs = ft == fin.total.end() ? 0 : ft->second;
    glp_set_row_bnds(lp, row, GLP_FX, rhs / scale, rhs / scale);
    for (int i = 0; i < ni; ++i)
      if (auto it = s.waters[static_cast<std::size_t>(i)].total.find(e); it != s.waters[static_cast<std::size_t>(i)].total.end())
        put(pr->fcol[static_cast<std::size_t>(i)], it->second / scale);
    for (std::size_t j = 0; j < subset.size(); ++j) {
      const Phase& p = s.phases[static_cast<std::size_t>(subset[j])];
      if (auto it = p.elements.find(e); it != p.elements.end()) put(pr->xcol[j], it->second * pr->xunit / scale);
    }
    for (const Adj& a : pr->adj)
      if (a.element == e) put_adj(a, sign_of(a) * a.size / scale);
  }

  // THOR and charge rows, scaled by the largest amount of THOR or charge
  // the totals of a water carry.
  double tscale = 0, zscale = 0;
  for (const Water& w : s.waters) {
    double t = std::abs(w.thor), z = std::abs(w.balance);
    for (const auto& [k, m] : w.total) {
      const auto vi = w.v.find(k), zi = w.z.find(k);
      if (vi != w.v.end()) t += std::abs(vi->second) * m;
      if (zi != w.z.end()) z += std::abs(zi->second) * m;
    }
    tscale = std::max(tscale, t);
    zscale = std::max(zscale, z);
  }
  if (tscale <= 0) tscale = 1e-3;
  if (zscale <= 0) zscale = 1e-3;

  glp_add_rows(lp, 1);
  ++row;
  glp_set_row_bnds(lp, row, GLP_FX, fin.thor / tscale, fin.thor / tscale);
  for (int i = 0; i < ni; ++i) put(pr->fcol[static_cast<std::size_t>(i)], s.waters[static_cast<std::size_t>(i)].thor / tscale);
  for (std::size_t j = 0; j < subset.size(); ++j)
    put(pr->xcol[j], s.phases[static_cast<std::size_t>(subset[j])].thor * pr->xunit / tscale);
  for (std::size_t w = 0; w < s.waters.size(); ++w)
    put(tslack[w], (static_cast<int>(w) == ni ? -1.0 : 1.0) / tscale);
  for (const Adj& a : pr->adj) {
    if (a.element == 0) continue;
    const Water& w = s.waters[static_cast<std::size_t>(a.water)];
    const auto vi = w.v.find(a.element);
    if (vi != w.v.end()) put_adj(a, sign_of(a) * vi->second * a.size / tscale);
  }

  glp_add_rows(lp, 1);
  ++row;
  glp_set_row_bnds(lp, row, GLP_FX, fin.balance / zscale, fin.balance / zscale);
  for (int i = 0; i < ni; ++i) put(pr->fcol[static_cast<std::size_t>(i)], s.waters[static_cast<std::size_t>(i)].balance / zscale);
  for (std::size_t w = 0; w < s.waters.size(); ++w)
    put(zslack[w], (static_cast<int>(w) == ni ? -1.0 : 1.0) / zscale);
  for (const Adj& a : pr->adj) {
    const Water& w = s.waters[static_cast<std::size_t>(a.water)];
    if (a.element == 0) {
      put_adj(a, -sign_of(a) * w.beta * a.size / zscale);
    } else if (auto zi = w.z.find(a.element); zi != w.z.end()) {
      put_adj(a, sign_of(a) * zi->second * a.size / zscale);
    }
  }

  if (ni > 1) {
    glp_add_rows(lp, 1);
    ++row;
    glp_set_row_bnds(lp, row, GLP_FX, 1, 1);
    for (int i = 0; i < ni; ++i) put(pr->fcol[static_cast<std::size_t>(i)], 1);
  }
  glp_load_matrix(lp, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  // The rows are scaled above; GLPK's own scaling is kept for a second try
  // (run), as it can turn bounds of one unit of a printed digit into
  // infeasibilities of the order of its tolerance.
}

bool run(glp_prob* lp) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.meth = GLP_PRIMAL;
  if (glp_simplex(lp, &parm) == 0 && glp_get_status(lp) == GLP_OPT) return true;
  // Not solved, or found infeasible: once more from a fresh basis with
  // GLPK's scaling, and the dual simplex; either finding the optimum counts.
  glp_scale_prob(lp, GLP_SF_AUTO);
  glp_std_basis(lp);
  parm.meth = GLP_DUALP;
  const bool ok = glp_simplex(lp, &parm) == 0 && glp_get_status(lp) == GLP_OPT;
  glp_unscale_prob(lp);
  return ok;
}

Solution read_out(const System& s, const Program& pr) {
  Solution so;
  so.feasible = true;
  so.misfit = glp_get_obj_val(pr.lp);
  for (int c : pr.fcol) so.fraction.push_back(glp_get_col_prim(pr.lp, c));
  for (int c : pr.xcol) so.transfer.push_back(glp_get_col_prim(pr.lp, c) * pr.xunit);
  so.adjust.assign(s.waters.size(), {});
  so.adjust_ph.assign(s.waters.size(), 0.0);
  for (const Adj& a : pr.adj) {
    const double d = (glp_get_col_prim(pr.lp, a.plus) - glp_get_col_prim(pr.lp, a.minus)) * a.size;
    if (a.element == 0)
      so.adjust_ph[static_cast<std::size_t>(a.water)] = d;
    else
      so.adjust[static_cast<std::size_t>(a.water)][a.element] = d;
  }
  return so;
}

}  // namespace

Solution solve(const System& s, const std::vector<int>& subset, bool bounded) {
  Program pr;
  build(s, subset, bounded, &pr);
  glp_set_obj_dir(pr.lp, GLP_MIN);
  if (!run(pr.lp)) return Solution{};
  return read_out(s, pr);
}

void ranges(const System& s, Model* m) {
  Program pr;
  build(s, m->phases, true, &pr);
  // Only the bounds count now: every adjustment within its uncertainty.
  for (int c = 1; c <= glp_get_num_cols(pr.lp); ++c) glp_set_obj_coef(pr.lp, c, 0);
  auto extreme = [&](int col, int dir, double unit, double fallback) {
    glp_set_obj_coef(pr.lp, col, 1);
    glp_set_obj_dir(pr.lp, dir);
    const bool ok = run(pr.lp);
    double v = fallback;
    if (ok) v = glp_get_col_prim(pr.lp, col) * unit;
    else if (glp_get_status(pr.lp) == GLP_UNBND) v = dir == GLP_MIN ? -HUGE_VAL : HUGE_VAL;
    glp_set_obj_coef(pr.lp, col, 0);
    return v;
  };
  for (std::size_t j = 0; j < pr.xcol.size(); ++j) {
    m->tmin.push_back(extreme(pr.xcol[j], GLP_MIN, pr.xunit, m->best.transfer[j]));
    m->tmax.push_back(extreme(pr.xcol[j], GLP_MAX, pr.xunit, m->best.transfer[j]));
  }
  for (std::size_t i = 0; i < pr.fcol.size(); ++i) {
    m->fmin.push_back(extreme(pr.fcol[i], GLP_MIN, 1, m->best.fraction[i]));
    m->fmax.push_back(extreme(pr.fcol[i], GLP_MAX, 1, m->best.fraction[i]));
  }
}

}  // namespace gvt::inv
