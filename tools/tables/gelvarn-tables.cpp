// gelvarn-tables: the numbers of a gelvarn report as tables.
//
//   gelvarn-tables REPORT DIR          CSV files, one per kind of table
//   gelvarn-tables --only LIST REPORT DIR   those CSV files alone
//   gelvarn-tables --json REPORT DIR   one JSON document, DIR/tables.json
//                                      (DIR "-": the document on stdout)
//   --data FILE                        the data file of the run (the charges
//                                      of the species, for summary.csv; the
//                                      file hashed for data_sha256)
//
// The report is read as it streams, one problem at a time, so memory does
// not grow with its size.  The tables are written to hidden files beside
// their names in DIR (".run.csv.XXXXXX") and renamed when the whole report
// has been read: a report that does not fit its layout leaves nothing, and
// a reader never sees half a table.  The JSON document's parts go to
// temporary files until its head (which counts the whole report) is known;
// so do the rows of the summary, whose mineral columns are known only at
// the end of the report.
//
// Exit status: 0 the tables are written (the run may have stopped: run.csv
// says so); 2 a line of the report does not fit its layout (nothing is
// written); 3 the report is cut short (the tables of what it holds are
// written, and run.csv says where it ends); 1 usage, a file that cannot be
// read or written, or an output that is the report.  Every error is one
// line: the program, the file, what is wrong.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "tools/common/files.h"
#include "tools/common/options.h"
#include "tools/tables/report.h"
#include "tools/tables/summary.h"
#include "tools/tables/tables.h"

namespace {

const gvt::Program kProgram = {
    "gelvarn-tables",
    "[--json | --only LIST] [--data FILE] REPORT DIR",
    "Reads a gelvarn report and writes its tables into the directory DIR:\n"
    "CSV files (run, problems, description, steps, totals, species, sums,\n"
    "lookmin, phases, reaction, messages, summary), or with --json one\n"
    "document DIR/tables.json (DIR - writes it to the standard output).\n"
    "Every table is written under a hidden name and renamed when whole.\n",
    {
        {"--json", nullptr, nullptr, "one JSON document, DIR/tables.json (DIR -: the standard output)"},
        {"--only", nullptr, "LIST",
         "only these CSV tables, by name, comma-separated (summary,lookmin;\n"
         "saturation is lookmin): the lines of the report that no table of\n"
         "them holds are read past, not kept"},
        {"--data", nullptr, "FILE",
         "the data file of the run, whose SPECIES cards give the charges of\n"
         "the species for the charge-balance error of summary.csv (default:\n"
         "the one gelvarn reads, GELVARN.THM here, else the one shipped), and\n"
         "whose SHA-256 the tables record (default: the file the report's\n"
         "heading names, found as gelvarn finds a file named with --data)"},
    },
    "  0  the tables are written (the run may have stopped: run.csv says so)\n"
    "  1  usage; a file that cannot be read or written; an output that is an input\n"
    "  2  a line of the report does not fit its layout (nothing is written)\n"
    "  3  the report is cut short (the tables of what it holds are written)\n",
};

int error(const std::string& what, int status = 1) {
  return gvt::error_line("gelvarn-tables", what, status);
}

// A temporary file flushed before it is read back; false (the failure in
// t) when a byte did not reach it.
bool flushed(gvt::OutFile& t) {
  if (!t.failed && std::fflush(t.fp) != 0) {
    t.failed = true;
    t.err = errno ? errno : EIO;
  }
  return !t.failed;
}

// The held rows of the summary, each finished with the columns of s.
void finish_summary(std::FILE* from, const gvt::Summary& s, bool json, gvt::OutFile& to) {
  std::rewind(from);
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n;
  bool first = true;
  while ((n = ::getline(&buf, &cap, from)) > 0) {
    std::string held(buf, static_cast<std::size_t>(n));
    if (!held.empty() && held.back() == '\n') held.pop_back();
    if (json && !first) to.put(",");
    to.put(gvt::summary_finish(held, s, json));
    first = false;
  }
  std::free(buf);
  if (std::ferror(from) && !to.failed) {
    to.failed = true;
    to.err = errno ? errno : EIO;
  }
}

#ifdef GELVARN_JSON
// Copies a temporary file to the output.
void copy(std::FILE* from, gvt::OutFile& to) {
  std::rewind(from);
  errno = 0;
  if (!gvt::copy_stream(from, to.fp) && !to.failed) {
    to.failed = true;
    to.err = errno ? errno : EIO;
  }
}
#endif

// What the command line asks for.
struct Asked {
  bool json = false;
  std::string data;           // --data, "" when not given
  std::string report, dir;    // the operands
  std::vector<bool> wanted;   // by table: csv_names() in their order, then summary
};

// The command line read into a; -1 to go on, else the exit status (a usage
// error, --help or --version).
int read_command_line(int argc, char** argv, Asked& a) {
  std::string only;
  const gvt::CommandLine cl = gvt::parse_command_line(kProgram, argc, argv);
  if (!cl.error.empty()) return gvt::usage_error(kProgram, cl.error);
  if (const int s = gvt::help_or_version(kProgram, cl); s >= 0) return s;
  for (const gvt::Given& g : cl.given) {
    if (g.name == "--data") {
      if (g.value.empty()) return gvt::usage_error(kProgram, "--data: it names no file (--data FILE)");
      a.data = g.value;
    } else if (g.name == "--only") {
      only = g.value;
      if (only.empty()) return gvt::usage_error(kProgram, "--only: it names no table (--only summary)");
    } else if (g.name == "--json") {
#ifndef GELVARN_JSON
      return error("--json: this build has no JSON output (built without nlohmann-json)");
#endif
      a.json = true;
    }
  }
  if (a.json && !only.empty())
    return gvt::usage_error(kProgram, "--only selects CSV tables; --json writes every table");
  // The tables wanted: every one, or those --only names.
  const std::size_t kSummary = gvt::csv_names().size();
  a.wanted.assign(kSummary + 1, only.empty());
  for (std::size_t at = 0; !only.empty() && at <= only.size();) {
    const std::size_t comma = std::min(only.find(',', at), only.size());
    std::string name = only.substr(at, comma - at);
    at = comma + 1;
    if (name == "saturation") name = "lookmin";
    std::size_t t = 0;
    while (t < kSummary && gvt::csv_names()[t] != name + ".csv") ++t;
    if (t == kSummary && name != "summary")
      return gvt::usage_error(kProgram, "--only: no table " + gvt::shown_name(name) +
                                            " (run, problems, description, steps, totals, species, "
                                            "sums, lookmin, phases, reaction, messages, summary)");
    a.wanted[t] = true;
  }
  const std::vector<std::string>& args = cl.operands;
  if (args.size() != 2)
    return gvt::usage_error(kProgram, args.size() < 2 ? "a REPORT and a DIR are needed"
                                                      : "more than a REPORT and a DIR given");
  a.report = args[0];
  a.dir = args[1];
  if (std::string b = gvt::bad_name(a.dir, "directory of the tables"); !b.empty()) return error(b);
  return -1;
}

// The charges of the species, from the data file of the run (data: --data
// as given, then the file found), or, without one, from the species names;
// -1 to go on, else the exit status.
int read_species_charges(std::string& data, gvt::Summary& summary) {
  std::string thm, why;
  // --data NAME as gelvarn takes it: a path as given, a bare name also among the shipped files.
  if (!data.empty()) {
    const gvt::DataFile d = gvt::hash_data_file(data);
    if (!d.found.empty()) data = d.found;
  } else {
    data = gvt::find_data_file();
  }
  if (data.empty()) {
    std::cerr << "gelvarn-tables: warning: no data file GELVARN.THM here or shipped (--data "
                 "names one): the charges of the species are read from their names\n";
  } else if (!gvt::read_file(data, &thm, &why)) {
    return error(why);
  } else if (!gvt::read_charges(thm, &summary.charges, &why)) {
    return error(data + ": " + why);
  }
  return -1;
}

// The files written: "-" (the JSON document on the standard output), or
// DIR/tables.json, or the CSV tables wanted.
std::vector<std::string> output_names(const Asked& a) {
  std::vector<std::string> names;
  if (a.json && a.dir == "-") {
    names.push_back("-");
  } else if (a.json) {
    names.push_back((std::filesystem::path(a.dir) / "tables.json").string());
  } else {
    const std::size_t kSummary = gvt::csv_names().size();
    for (std::size_t t = 0; t <= kSummary; ++t)
      if (a.wanted[t])
        names.push_back((std::filesystem::path(a.dir) /
                         (t < kSummary ? gvt::csv_names()[t] : "summary.csv"))
                            .string());
  }
  return names;
}

// The data file of the run and its SHA-256 into r: the file --data names
// (data, when named), else the file the heading names, found as the program
// finds a file named with --data.  The report holds no hash, so the file
// hashed is the one here by that name; data_found says which it is.  The
// warning to give, or "".
std::string hash_run_data_file(gvt::Report& r, const std::string& data, bool named) {
  if (r.data_file.empty()) return "";
  const gvt::DataFile d = gvt::hash_data_file(named ? data : r.data_file, !named);
  r.data_found = d.found;
  r.data_sha256 = d.sha256;
  std::string why = d.why;
  for (char& c : why)
    if (c == '\n') c = ' ';
  if (d.found.empty())
    return "the data file " + r.data_file + " that its heading names is not found here (" + why +
           "): data_sha256 is left empty (--data names it)";
  if (named && std::filesystem::path(data).filename() != std::filesystem::path(r.data_file).filename())
    return "its heading names the data file " + r.data_file + ", --data names " + data +
           ": the tables give the SHA-256 of " + data;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is then a write error with its message, not a silent end.
  ::signal(SIGPIPE, SIG_IGN);
  gvt::keep_std_fds();
  // SIGXFSZ too: a file grown past the size limit is a write error (EFBIG).
  ::signal(SIGXFSZ, SIG_IGN);
  Asked asked;
  if (const int s = read_command_line(argc, argv, asked); s >= 0) return s;
  const bool json = asked.json;
  std::string data = asked.data;
  const std::string& report = asked.report;
  const std::string& dir = asked.dir;
  const std::vector<bool>& wanted = asked.wanted;
  const std::size_t kSummary = gvt::csv_names().size();
  const bool to_stdout = json && dir == "-";

  std::string open_why;
  std::FILE* in = gvt::open_in(report, &open_why, "report");
  if (in == nullptr) return error(open_why);

  gvt::Summary summary;
  const bool named = !data.empty();
  if (const int s = read_species_charges(data, summary); s >= 0) {
    std::fclose(in);
    return s;
  }

  // Every output against the report, the data file and each other, before anything is written.
  const std::vector<std::string> names = output_names(asked);
  // The place of each table among the outputs (-1: not written).
  std::vector<int> place(kSummary + 1, -1);
  for (std::size_t t = 0, k = 0; t <= kSummary && !json; ++t)
    if (wanted[t]) place[t] = static_cast<int>(k++);
  std::vector<gvt::Input> inputs = {{report, "report"}};
  if (!data.empty()) inputs.push_back({data, "data file"});
  std::vector<gvt::Input> outputs;
  for (const std::string& n : names) outputs.push_back({n, "table"});
  if (std::string c = gvt::check_files(inputs, outputs); !c.empty()) {
    std::fclose(in);
    return error(c);
  }

  std::string why;
  bool made_dir = false;
  if (!to_stdout) {
    std::error_code ec;
    made_dir = std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fclose(in);
      return error(dir + ": cannot make the directory: " + ec.message());
    }
  }
  std::vector<gvt::Staged> outs(to_stdout ? 0 : names.size());
  for (std::size_t k = 0; k < outs.size(); ++k)
    if (!gvt::stage(outs[k], names[k], &why)) {
      gvt::discard(outs);
      std::fclose(in);
      return error(why);
    }

  // The parts of the document that precede its head's counts are held in
  // temporary files; the CSV rows go straight to their tables.
  std::FILE* jprob = json ? std::tmpfile() : nullptr;
  std::FILE* jmsg = json ? std::tmpfile() : nullptr;
  std::FILE* jsum = std::tmpfile();
  if ((json && (jprob == nullptr || jmsg == nullptr)) || jsum == nullptr) {
    gvt::discard(outs);
    return error("a temporary file: cannot write it: " + gvt::reason(errno));
  }
  gvt::OutFile tprob{jprob, "a temporary file"}, tmsg{jmsg, "a temporary file"},
      tsum{jsum, "a temporary file"};
  if (!json)
    for (std::size_t t = 0; t < kSummary; ++t)
      if (place[t] >= 0) outs[static_cast<std::size_t>(place[t])].f.put(gvt::csv_head(static_cast<int>(t)));
  int problems = 0, calcs = 0, messages = 0;
  gvt::Sink sink;
  // One handler a kind of row: each writes its rows to CSV or to the JSON document.
  sink.problem = [&](const gvt::Problem& p) {
#ifdef GELVARN_JSON
    if (json) {
      if (problems) tprob.put(",");
      tprob.put(gvt::json_problem(p));
    } else
#endif
    {
      gvt::csv_problem_rows(
          p, [&](int t, const std::string& row) { outs[static_cast<std::size_t>(place[t])].f.put(row); },
          wanted);
    }
    if (wanted[kSummary])
      for (const gvt::SummaryRow& row : gvt::summary_rows(summary, p))
        tsum.put(gvt::summary_hold(row, summary, json) + "\n");
    ++problems;
    calcs += static_cast<int>(p.calcs.size());
  };
  sink.message = [&](const gvt::Message& m) {
#ifdef GELVARN_JSON
    if (json) {
      if (messages) tmsg.put(",");
      tmsg.put(gvt::json_message(m));
    } else
#endif
    if (wanted[gvt::kMessages]) {
      outs[static_cast<std::size_t>(place[gvt::kMessages])].f.put(gvt::csv_message_row(m));
    }
    ++messages;
  };
  // The rows of the distribution of species are kept for the tables that need them.
  sink.species = wanted[gvt::kSpecies] ? gvt::Sink::Species::all
                 : wanted[kSummary]    ? gvt::Sink::Species::molality
                                       : gvt::Sink::Species::none;
  gvt::ReadResult res = gvt::read_report_file(report, in, sink);
  std::fclose(in);
  if (res.read_error != 0) {
    gvt::discard(outs);
    return error(report + ": cannot read it: " + gvt::reason(res.read_error));
  }
  if (!res.ok) {
    gvt::discard(outs);
    if (made_dir) ::rmdir(dir.c_str());
    std::string e = res.error;
    for (char& c : e)
      if (c == '\n') c = ';';
    std::size_t p;
    while ((p = e.find(";  ")) != std::string::npos) e.replace(p, 3, "; ");
    return error(report + ":" + std::to_string(res.error_line) + ": " + e +
                 " (no tables written)", 2);
  }
  gvt::Report& r = res.report;

  const std::string data_warning = hash_run_data_file(r, data, named);
  summary.data = {r.data_file, r.data_found, r.data_sha256};
  // The data file the heading names is known only now: no table may be renamed onto it either.
  if (!r.data_found.empty())
    if (std::string c = gvt::check_files({{r.data_found, "data file"}}, outputs); !c.empty()) {
      gvt::discard(outs);
      std::fclose(jsum);
      if (jprob) std::fclose(jprob);
      if (jmsg) std::fclose(jmsg);
      return error(c);
    }

  // The last pieces, then every output checked as it is closed.
  bool ok = true;
#ifdef GELVARN_JSON
  if (json) {
    gvt::OutFile out_stdout{stdout, "the standard output"};
    gvt::OutFile& out = to_stdout ? out_stdout : outs[0].f;
    out.put(gvt::json_head(r, problems, calcs));
    out.put(",\"problems\":[");
    if (!tprob.failed) copy(jprob, out);
    out.put("],\"messages\":[");
    if (!tmsg.failed) copy(jmsg, out);
    out.put("],\"summary\":[");
    if (flushed(tsum)) finish_summary(jsum, summary, true, out);
    out.put("]}\n");
    std::fclose(jprob);
    std::fclose(jmsg);
    for (const gvt::OutFile* t : {&tprob, &tmsg, &tsum})
      if (t->failed) {
        ok = false;
        error(t->path + ": cannot write it: " + gvt::reason(t->err));
      }
    if (to_stdout) {
      errno = 0;
      if (std::fflush(stdout) != 0 || std::ferror(stdout) || out.failed) {
        ok = false;
        error("the standard output: cannot write it: " +
              gvt::reason(out.failed ? out.err : errno));
      }
    }
  } else
#endif
  {
    if (wanted[gvt::kRun])
      outs[static_cast<std::size_t>(place[gvt::kRun])].f.put(gvt::csv_run_row(r, problems, calcs));
    if (wanted[kSummary]) {
      gvt::OutFile& out = outs[static_cast<std::size_t>(place[kSummary])].f;
      out.put(gvt::summary_head(summary));
      if (flushed(tsum)) finish_summary(jsum, summary, false, out);
    }
    if (tsum.failed) {
      ok = false;
      error(tsum.path + ": cannot write it: " + gvt::reason(tsum.err));
    }
  }
  std::fclose(jsum);
  if (!ok) {
    gvt::discard(outs);
    return 1;
  }
  if (!gvt::commit_all(outs, &why)) return error(why);

  if (!summary.warning.empty())
    std::cerr << "gelvarn-tables: warning: " << report << ": " << summary.warning << "\n";
  if (!data_warning.empty())
    std::cerr << "gelvarn-tables: warning: " << report << ": " << data_warning << "\n";
  if (r.status == "incomplete")
    return error(report + ":" + std::to_string(res.error_line) + ": " + res.error +
                     "; the tables hold what the report holds up to there",
                 3);
  if (r.status == "stopped")
    std::cerr << "gelvarn-tables: the run stopped (report line " << r.stop_line
              << "): " << r.message << "\n";
  return 0;
}
