// The answer written out: a listing in the layout of gelvarn's report,
// CSV rows (one per model and phase, fraction and adjustment), and a JSON
// document with the same content.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/inverse/inverse.h"
#include "tools/tables/tables.h"

namespace gvt::inv {

namespace {

// A number as the report writes molalities: 1.234567D-03.
std::string dnum(double x) {
  // An unbounded end of a range arrives as an infinity and is written as a word.
  if (std::isinf(x)) return x > 0 ? "   unbounded" : "  -unbounded";
  char b[40];
  // The test against 0 turns a negative zero into a plain one, so "-0.000000" is not printed;
  // enumber and jnumber do the same.
  std::snprintf(b, sizeof b, "%13.6E", x == 0 ? 0.0 : x);
  std::string s = b;
  // Only the exponent letter changes: 0.0015 becomes " 1.500000D-03". A NaN is printed without an
  // E, hence the test.
  if (auto e = s.find('E'); e != std::string::npos) s[e] = 'D';
  return s;
}

// The CSV form keeps the E exponent, which common readers parse as a number, and has no padding.
std::string enumber(double x) {
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char b[40];
  std::snprintf(b, sizeof b, "%.6E", x == 0 ? 0.0 : x);
  return b;
}

// JSON has no infinity or NaN, so both become null; in a min or max, null therefore does not tell
// which sign an infinite bound had.
std::string jnumber(double x) {
  if (!std::isfinite(x)) return "null";
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", x == 0 ? 0.0 : x);
  return b;
}

std::string jstring(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\', o += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else o += c;
  }
  return o + "\"";
}

// A longer string is returned whole, not cut, so a long name shifts the columns after it.
std::string pad(std::string s, std::size_t n) {
  if (s.size() < n) s += std::string(n - s.size(), ' ');
  return s;
}

std::string sign_text(int sign) { return sign > 0 ? "dissolve" : sign < 0 ? "precipitate" : "either"; }

// The largest adjustments of a solution, in units of their uncertainty.
struct Term {
  int water;          // index into the waters (initials, then the final one)
  std::string what;   // the element, or "pH"
  double amount;      // mol/kgw, or pH units
  double units;       // the amount in units of its uncertainty
};
// Shared by the three outputs, so they agree on which adjustments count and in what order. adjust
// and adjust_ph must run parallel to s.waters, and each element in adjust must be in that water's
// total, since at() throws otherwise.
std::vector<Term> terms(const System& s, const Solution& so) {
  std::vector<Term> t;
  for (std::size_t w = 0; w < so.adjust.size(); ++w) {
    const Water& wa = s.waters[w];
    for (const auto& [e, d] : so.adjust[w]) {
      // The uncertainty of a total is relative, so it is scaled to mol/kgw: 0.05 of a total of
      // 0.002 is 0.0001, and an adjustment of -0.00005 is then -0.5 units.
      const double u = s.u.of(wa.problem, s.element_name(e)) * wa.total.at(e);
      // Requiring u > 0 prevents a division by zero when the uncertainty or the total is nil. The
      // second test drops rounding residue of the solver.
      if (u > 0 && std::abs(d) > 1e-12 * wa.total.at(e)) t.push_back({static_cast<int>(w), s.element_name(e), d, d / u});
    }
    // The pH uncertainty is already in pH units and is not scaled: a shift of 0.02 against 0.05 is
    // 0.4 units.
    const double up = s.u.of_ph(wa.problem);
    if (up > 0 && std::abs(so.adjust_ph[w]) > 1e-9) t.push_back({static_cast<int>(w), "pH", so.adjust_ph[w], so.adjust_ph[w] / up});
  }
  // Sorted by size whatever the sign, so that listing can stop after the first few and still show
  // the largest.
  std::sort(t.begin(), t.end(), [](const Term& a, const Term& b) { return std::abs(a.units) > std::abs(b.units); });
  return t;
}

}  // namespace

std::string listing(const System& s, const Answer& a, const std::string& report) {
  std::string o;
  // The final water is the last entry, so ni counts the initial ones. s.waters must not be empty,
  // or the unsigned subtraction wraps round.
  const std::size_t ni = s.waters.size() - 1;
  o += "\n                              INVERSE MODELS\n";
  o += "                              ------- ------\n\n";
  o += " REPORT " + report + "\n";
  for (std::size_t i = 0; i < s.waters.size(); ++i) {
    const Water& w = s.waters[i];
    o += (i < ni ? " INITIAL WATER: PROBLEM " : " FINAL WATER:   PROBLEM ") + std::to_string(w.problem) + "  " + w.title + "\n";
  }
  o += " PHASES:";
  for (const Phase& p : s.phases) o += " " + p.name + (p.sign > 0 ? "+" : p.sign < 0 ? "-" : "");
  o += "\n ELEMENTS BALANCED:";
  for (int e : s.elements) {
    o += ' ';
    o += s.element_name(e);
  }
  o += ", THOR, ELECTRICAL BALANCE\n";
  for (int e : s.absent) {
    o += ' ';
    o += s.element_name(e);
    o += " IS IN NEITHER WATER: ITS BALANCE IS NIL, AND A PHASE THAT HOLDS IT TAKES NO PART\n";
  }
  // snprintf cuts at the buffer's size, so text of free length, such as the titles and the report
  // path, is appended to o directly.
  char b[200];
  std::snprintf(b, sizeof b, " UNCERTAINTY: %.4g OF EVERY TOTAL, %.4g IN PH, UNLESS GIVEN OTHERWISE\n", s.u.all, s.u.ph);
  o += b;
  if (a.models.empty()) {
    o += "\n NO MODEL FOUND: THE PHASES CANNOT ACCOUNT FOR THE CHANGE WITHIN THE UNCERTAINTIES.\n";
    // The closest fit is shown only if it was computed and its linear program had a solution;
    // otherwise the listing goes straight to the count of programs.
    if (a.closest_done && a.closest.feasible) {
      std::snprintf(b, sizeof b, " CLOSEST MISFIT, WITH ALL PHASES: %.4g (SUM OF ADJUSTMENTS IN UNITS OF THEIR UNCERTAINTY; A MODEL NEEDS EACH WITHIN 1)\n", a.closest.misfit);
      o += b;
      o += "\n      WATER   ADJUSTED      ADJUSTMENT     IN UNCERTAINTIES\n\n";
      int k = 0;
      for (const Term& t : terms(s, a.closest)) {
        if (++k > 8) break;
        std::snprintf(b, sizeof b, "      %5d   %-8s  %s    %10.3f\n", s.waters[static_cast<std::size_t>(t.water)].problem,
                      t.what.c_str(), dnum(t.amount).c_str(), t.units);
        o += b;
      }
    }
    std::snprintf(b, sizeof b, "\n %d LINEAR PROGRAMS SOLVED IN %.3f SECONDS\n", a.lps, a.seconds);
    return o + b;
  }
  std::snprintf(b, sizeof b, "\n %zu MINIMAL MODEL%s\n", a.models.size(), a.models.size() == 1 ? "" : "S");
  o += b;
  for (std::size_t m = 0; m < a.models.size(); ++m) {
    const Model& md = a.models[m];
    // The rule grows with the number: "MODEL 12" has 8 characters, and 5 + 2 + 1 dashes match it.
    o += "\n\n MODEL " + std::to_string(m + 1) + "\n -----" + std::string(std::to_string(m + 1).size() + 1, '-') + "\n";
    std::snprintf(b, sizeof b, " MISFIT = %.4g\n\n", md.best.misfit);
    o += b;
    o += "         PHASE        TRANSFER        MINIMUM        MAXIMUM\n\n";
    // A model without phases is a valid answer; the wording depends on whether there was any
    // mixing to do the work.
    if (md.phases.empty())
      o += ni > 1 ? "         (NONE: THE MIXING ALONE ACCOUNTS FOR THE FINAL WATER)\n"
                  : "         (NONE: THE WATERS AGREE WITHIN THE UNCERTAINTIES)\n";
    // Two indexings meet here: md.phases[j] is an index into s.phases, while transfer, tmin and
    // tmax go by the position j within the model. For phases {0, 3}, transfer[1] belongs to
    // s.phases[3].
    for (std::size_t j = 0; j < md.phases.size(); ++j)
      o += "        " + pad(s.phases[static_cast<std::size_t>(md.phases[j])].name, 8) + " " + dnum(md.best.transfer[j]) + "  " +
           dnum(md.tmin[j]) + "  " + dnum(md.tmax[j]) + "\n";
    o += "\n POSITIVE TRANSFER: INTO THE WATER (DISSOLUTION), MOL PER KG OF WATER.\n";
    // With a single initial water the listing leaves the fraction out; csv and json write it in
    // either case.
    if (ni > 1) {
      o += "\n         MIXING FRACTION   MINIMUM   MAXIMUM\n\n";
      for (std::size_t i = 0; i < ni; ++i) {
        std::snprintf(b, sizeof b, "         PROBLEM %3d  %8.4f  %8.4f  %8.4f\n", s.waters[i].problem, md.best.fraction[i],
                      md.fmin[i], md.fmax[i]);
        o += b;
      }
    }
    const auto t = terms(s, md.best);
    if (!t.empty()) {
      o += "\n         ADJUSTMENTS  WATER   ADJUSTED      ADJUSTMENT     IN UNCERTAINTIES\n\n";
      for (const Term& x : t) {
        std::snprintf(b, sizeof b, "                     %5d   %-8s  %s    %10.3f\n",
                      s.waters[static_cast<std::size_t>(x.water)].problem, x.what.c_str(), dnum(x.amount).c_str(), x.units);
        o += b;
      }
    }
  }
  std::snprintf(b, sizeof b, "\n %d LINEAR PROGRAMS SOLVED IN %.3f SECONDS\n", a.lps, a.seconds);
  return o + b;
}

// Each row has the nine columns of the heading, and a kind leaves blank those it does not use. The
// misfit is repeated on each row of its model. Without models only the heading is written.
std::string csv(const System& s, const Answer& a) {
  std::string o = "model,kind,phase,problem,transfer_mol_per_kgw,min,max,sign,misfit\r\n";
  const std::size_t ni = s.waters.size() - 1;
  for (std::size_t m = 0; m < a.models.size(); ++m) {
    const Model& md = a.models[m];
    const std::string id = std::to_string(m + 1), mis = enumber(md.best.misfit);
    for (std::size_t j = 0; j < md.phases.size(); ++j) {
      const Phase& p = s.phases[static_cast<std::size_t>(md.phases[j])];
      o += id + ",phase," + csv_field(p.name) + ",," + enumber(md.best.transfer[j]) + "," + enumber(md.tmin[j]) + "," +
           enumber(md.tmax[j]) + "," + sign_text(p.sign) + "," + mis + "\r\n";
    }
    // Here the transfer column holds a mixing fraction, which has no unit.
    for (std::size_t i = 0; i < ni; ++i)
      o += id + ",fraction,," + std::to_string(s.waters[i].problem) + "," + enumber(md.best.fraction[i]) + "," +
           enumber(md.fmin[i]) + "," + enumber(md.fmax[i]) + ",," + mis + "\r\n";
    // Adjustments have no range, so min, max and sign stay blank. For a pH row the amount is in pH
    // units.
    for (const Term& t : terms(s, md.best))
      o += id + ",adjustment," + csv_field(t.what) + "," + std::to_string(s.waters[static_cast<std::size_t>(t.water)].problem) +
           "," + enumber(t.amount) + ",,,," + mis + "\r\n";
  }
  return o;
}

// The document is put together by hand: text goes through jstring and measured values through
// jnumber, which keeps it valid JSON. A new field must do the same and bring its own comma.
std::string json(const System& s, const Answer& a, const std::string& report) {
  const std::size_t ni = s.waters.size() - 1;
  std::string o = "{\"report\":" + jstring(report) + ",\"initial\":[";
  for (std::size_t i = 0; i < ni; ++i) {
    if (i) o += ',';
    o += std::to_string(s.waters[i].problem);
  }
  o += "],\"final\":" + std::to_string(s.waters.back().problem) + ",\"phases\":[";
  // The std::string around the comma is needed: two character pointers cannot be added with +.
  for (std::size_t p = 0; p < s.phases.size(); ++p)
    o += std::string(p ? "," : "") + "{\"phase\":" + jstring(s.phases[p].name) + ",\"sign\":" + jstring(sign_text(s.phases[p].sign)) +
         ",\"thor\":" + jnumber(s.phases[p].thor) + "}";
  o += "],\"models\":[";
  for (std::size_t m = 0; m < a.models.size(); ++m) {
    const Model& md = a.models[m];
    o += std::string(m ? "," : "") + "{\"model\":" + std::to_string(m + 1) + ",\"misfit\":" + jnumber(md.best.misfit) + ",\"phases\":[";
    for (std::size_t j = 0; j < md.phases.size(); ++j)
      o += std::string(j ? "," : "") + "{\"phase\":" + jstring(s.phases[static_cast<std::size_t>(md.phases[j])].name) +
           ",\"transfer_mol_per_kgw\":" + jnumber(md.best.transfer[j]) + ",\"min\":" + jnumber(md.tmin[j]) +
           ",\"max\":" + jnumber(md.tmax[j]) + "}";
    o += "],\"fractions\":[";
    for (std::size_t i = 0; i < ni; ++i)
      o += std::string(i ? "," : "") + "{\"problem\":" + std::to_string(s.waters[i].problem) + ",\"fraction\":" +
           jnumber(md.best.fraction[i]) + ",\"min\":" + jnumber(md.fmin[i]) + ",\"max\":" + jnumber(md.fmax[i]) + "}";
    o += "],\"adjustments\":[";
    bool first = true;
    for (const Term& t : terms(s, md.best)) {
      o += std::string(first ? "" : ",") + "{\"problem\":" + std::to_string(s.waters[static_cast<std::size_t>(t.water)].problem) +
           ",\"adjusted\":" + jstring(t.what) + ",\"adjustment\":" + jnumber(t.amount) + ",\"in_uncertainties\":" + jnumber(t.units) + "}";
      first = false;
    }
    o += "]}";
  }
  // Null when models were found and no closest fit was computed, or when that fit had no solution.
  o += "],\"closest_misfit\":" + (a.closest_done && a.closest.feasible ? jnumber(a.closest.misfit) : std::string("null"));
  o += ",\"linear_programs\":" + std::to_string(a.lps) + ",\"seconds\":" + jnumber(a.seconds) + "}\n";
  return o;
}

}  // namespace gvt::inv
