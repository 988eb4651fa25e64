// gelvarn-inverse: the mass-balance models between waters of a gelvarn
// report (see INVERSE.md).
//
//   gelvarn-inverse REPORT --initial N[,N2...] --final M --phases P[,P...]
//                   [--uncertainty ...] [--data FILE] [--cards FILE]
//                   [--csv OUT] [--json OUT]
//
// Exit status: 0 the models are written (none found is an answer: the
// listing says so, with the closest misfit); 2 bad input: a report that
// does not fit its layout or is cut short, a problem not in it, an unknown
// phase, a phase none of whose elements the waters hold; 1 usage, or a
// file that cannot be read or written.
#include <signal.h>

#include <iostream>
#include <memory>

#include "tools/common/files.h"
#include "tools/inverse/inverse.h"
#include "tools/inverse/options.h"
#include "tools/tables/report.h"

namespace {

int fail(const std::string& what, int status) { return gvt::error_line("gelvarn-inverse", what, status); }

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  gvt::keep_std_fds();
  gvt::inv::Options o;
  std::string why;
  if (!gvt::inv::parse_options(argc, argv, &o, &why)) return fail(why + "; try --help", 1);
  if (o.help) {
    std::cout << gvt::inv::kUsage;
    return 0;
  }
  if (o.version) {
    std::cout << "gelvarn-inverse " << GELVARN_INVERSE_VERSION << "\n";
    return 0;
  }

  std::string text;
  if (!gvt::read_file(o.report, &text, &why)) return fail(why, 1);
  gvt::ReadResult rr = gvt::read_report(o.report, text);
  if (!rr.ok) return fail(o.report + ", line " + std::to_string(rr.error_line) + ": " + rr.error, 2);
  const gvt::Report& r = rr.report;
  if (r.status != "complete" && r.status != "stopped") {
    std::string what = rr.error.empty() ? "the report ends inside a section" : rr.error;
    if (what.find("cut short") == std::string::npos) what = "the report is cut short: " + what;
    return fail(o.report + ": " + what + "; the waters of a report cut short are not used", 2);
  }
  // The data file: --data, else the one the report names, else gelvarn's own.
  std::string data = o.data;
  if (data.empty() && !r.data_file.empty()) data = gvt::hash_data_file(r.data_file).found;
  else if (!data.empty()) {
    const gvt::DataFile d = gvt::hash_data_file(data);
    if (!d.found.empty()) data = d.found;
  }
  if (data.empty()) {
    data = gvt::find_data_file();
    if (!r.data_file.empty() && !data.empty())
      std::cerr << "gelvarn-inverse: warning: " << o.report << ": its data file " << r.data_file
                << " is not found here: " << data << " is read instead (--data names another)\n";
  }
  if (data.empty()) return fail("no data file found (--data FILE)", 1);
  gvt::inv::Thermo th;
  std::string thm;
  if (!gvt::read_file(data, &thm, &why)) return fail(why, 1);
  if (!gvt::inv::read_thermo(data, thm, &th, &why)) return fail(why, 2);
  // The minerals of the run's own decks, as the report echoes them.  An
  // echo that cannot be read as cards leaves them out, with a warning.
  {
    auto extra = std::make_unique<gvt::inv::Thermo>(th);
    if (gvt::inv::read_report_phases(o.report, text, extra.get(), &why)) {
      th.minerals = extra->minerals;
    } else {
      std::cerr << "gelvarn-inverse: warning: the MINERALS and LOOK MIN blocks of the report are not used: " << why
                << "\n";
    }
  }
  // More phases from files of cards: read over a copy of the data file's
  // vocabulary, so that a SPECIES block there (another data file's
  // numbering) rewrites only their own minerals; the waters keep the
  // species of their run's data file.
  for (const std::string& c : o.cards) {
    std::string t;
    if (!gvt::read_file(c, &t, &why)) return fail(why, 1);
    auto extra = std::make_unique<gvt::inv::Thermo>(th);
    if (!gvt::inv::read_thermo(c, t, extra.get(), &why)) return fail(why, 2);
    for (const gvt::inv::Mineral& m : extra->minerals) {
      bool put = false;
      for (gvt::inv::Mineral& old : th.minerals)
        if (old.name == m.name) old = m, put = true;
      if (!put) th.minerals.push_back(m);
    }
  }

  gvt::inv::System s;
  s.thermo = &th;
  s.u = o.q.u;
  std::vector<int> problems = o.q.initial;
  problems.push_back(o.q.final_problem);
  for (int n : problems) {
    gvt::inv::Water w;
    if (!gvt::inv::water_of(r, n, th, &w, &why)) return fail(why, 2);
    s.waters.push_back(std::move(w));
  }
  if (!gvt::inv::find_phases(th, o.q.phases, &s.phases, &why)) return fail(why, 2);
  if (!gvt::inv::set_up(&s, &why)) return fail(why, 2);
  for (int e : s.absent)
    std::cerr << "gelvarn-inverse: warning: " << s.element_name(e)
              << " is in neither water: a phase that holds it takes part in no model\n";
  for (const auto& [name, u] : s.u.element) {
    bool known = false;
    for (int e : s.elements) known = known || s.element_name(e) == name;
    if (!known) std::cerr << "gelvarn-inverse: warning: --uncertainty: " << name << " is not an element of the waters\n";
  }

  const gvt::inv::Answer a = gvt::inv::search(s);

  if (!o.csv.empty()) {
    if (!gvt::write_file(o.csv, gvt::inv::csv(s, a), &why)) return fail(why, 1);
  }
  if (!o.json.empty()) {
    const std::string j = gvt::inv::json(s, a, o.report);
    if (o.json == "-") {
      if (!gvt::write_stdout(j, &why)) return fail(why, 1);
      return 0;
    }
    if (!gvt::write_file(o.json, j, &why)) return fail(why, 1);
  }
  if (!gvt::write_stdout(gvt::inv::listing(s, a, o.report), &why)) return fail(why, 1);
  return 0;
}
