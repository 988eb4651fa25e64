// gelvarn-tables: the numbers of a gelvarn report as tables.
//
//   gelvarn-tables REPORT DIR          CSV files, one per kind of table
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

#include "tools/files.h"
#include "tools/report.h"
#include "tools/summary.h"
#include "tools/tables.h"

namespace {

int usage() {
  std::cerr << "usage: gelvarn-tables [--json] [--data FILE] REPORT DIR\n"
               "  Reads a gelvarn report and writes its tables into the directory DIR:\n"
               "  CSV files (run, problems, description, steps, totals, species, sums,\n"
               "  lookmin, phases, reaction, messages, summary), or with --json one\n"
               "  document DIR/tables.json (DIR - writes it to the standard output).\n"
               "  --data FILE  the data file of the run, whose SPECIES cards give the\n"
               "               charges of the species for the charge-balance error of\n"
               "               summary.csv (default: the one gelvarn reads, GELVARN.THM\n"
               "               here, else the one shipped), and whose SHA-256 the tables\n"
               "               record (default: the file the report's heading names, found\n"
               "               as gelvarn finds a file named with --data)\n";
  return 1;
}

int error(const std::string& what, int status = 1) {
  return gvt::error_line("gelvarn-tables", what, status);
}

// An output written under a hidden name in its directory, renamed to its
// own name at the end.
struct Staged {
  std::string path;  // the name it gets
  std::string temp;  // the name it is written under
  gvt::OutFile f;
};

bool stage(Staged& s, const std::string& path, std::string* why) {
  const std::filesystem::path p(path);
  s.path = path;
  std::string hidden = ".";
  hidden += p.filename().string();
  hidden += ".XXXXXX";
  std::string t = (p.parent_path() / hidden).string();
  const int fd = ::mkstemp(t.data());
  if (fd < 0) {
    *why = path + ": cannot write it: " + gvt::reason(errno);
    return false;
  }
  // The permissions a file created by name would get (mkstemp gives 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  s.temp = t;
  s.f.path = path;
  s.f.fp = ::fdopen(fd, "wb");
  if (s.f.fp == nullptr) {
    ::close(fd);
    *why = path + ": cannot write it: " + gvt::reason(errno);
    return false;
  }
  return true;
}

void discard(std::vector<Staged>& outs) {
  for (Staged& s : outs) {
    if (s.f.fp) std::fclose(s.f.fp);
    s.f.fp = nullptr;
    if (!s.temp.empty()) ::unlink(s.temp.c_str());
  }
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

// Copies a temporary file to the output.
void copy(std::FILE* from, gvt::OutFile& to) {
  std::rewind(from);
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, from)) > 0) to.put(buf, n);
  if (std::ferror(from) && !to.failed) {
    to.failed = true;
    to.err = errno ? errno : EIO;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is then a write error with its message, not a silent end.
  ::signal(SIGPIPE, SIG_IGN);
  gvt::keep_std_fds();
  bool json = false;
  std::string data;
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--data") {
      if (k + 1 >= argc) return error("--data: it names no file (--data FILE)");
      data = argv[++k];
    } else if (a == "--json") {
#ifndef GELVARN_JSON
      return error("--json: this build has no JSON output (built without nlohmann-json)");
#endif
      json = true;
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return error("unknown option " + a + " (gelvarn-tables --help: the usage)");
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) return usage();
  const std::string& report = args[0];
  const std::string& dir = args[1];
  const bool to_stdout = json && dir == "-";

  std::FILE* in = std::fopen(report.c_str(), "rb");
  if (in == nullptr) return error(report + ": cannot read it: " + gvt::reason(errno));
  struct stat sb;
  if (::fstat(::fileno(in), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    std::fclose(in);
    return error(report + ": is a directory, not a report");
  }

  // The charges of the species, from the data file of the run; without
  // one, from the species names.
  gvt::Summary summary;
  const bool named = !data.empty();
  {
    std::string thm, why;
    // --data NAME as gelvarn takes it: a path as given, a bare name also among the shipped files.
    if (named) {
      const gvt::DataFile d = gvt::hash_data_file(data);
      if (!d.found.empty()) data = d.found;
    } else {
      data = gvt::find_data_file();
    }
    if (data.empty()) {
      std::cerr << "gelvarn-tables: warning: no data file GELVARN.THM here or shipped (--data "
                   "names one): the charges of the species are read from their names\n";
    } else if (!gvt::read_file(data, &thm, &why)) {
      std::fclose(in);
      return error(why);
    } else if (!gvt::read_charges(thm, &summary.charges, &why)) {
      std::fclose(in);
      return error(data + ": " + why);
    }
  }

  // Every output against the report, before anything is written.
  std::vector<std::string> names;
  if (to_stdout) names.push_back("-");
  else if (json) names.push_back((std::filesystem::path(dir) / "tables.json").string());
  else {
    for (const std::string& n : gvt::csv_names())
      names.push_back((std::filesystem::path(dir) / n).string());
    names.push_back((std::filesystem::path(dir) / "summary.csv").string());
  }
  std::vector<gvt::Input> inputs = {{report, "report"}};
  if (!data.empty()) inputs.push_back({data, "data file"});
  for (const std::string& n : names) {
    std::string c = gvt::clash(n, inputs);
    if (c.empty()) c = gvt::is_directory(n);
    if (!c.empty()) {
      std::fclose(in);
      return error(c);
    }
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
  std::vector<Staged> outs(to_stdout ? 0 : names.size());
  for (std::size_t k = 0; k < outs.size(); ++k)
    if (!stage(outs[k], names[k], &why)) {
      discard(outs);
      std::fclose(in);
      return error(why);
    }

  // The parts of the document that precede its head's counts are held in
  // temporary files; the CSV rows go straight to their tables.
  std::FILE* jprob = json ? std::tmpfile() : nullptr;
  std::FILE* jmsg = json ? std::tmpfile() : nullptr;
  std::FILE* jsum = std::tmpfile();
  if ((json && (jprob == nullptr || jmsg == nullptr)) || jsum == nullptr) {
    discard(outs);
    return error("a temporary file: cannot write it: " + gvt::reason(errno));
  }
  gvt::OutFile tprob{jprob, "a temporary file"}, tmsg{jmsg, "a temporary file"},
      tsum{jsum, "a temporary file"};
  const std::size_t kSummary = gvt::csv_names().size();  // its place in outs
  if (!json)
    for (std::size_t t = 0; t < kSummary; ++t) outs[t].f.put(gvt::csv_head(static_cast<int>(t)));
  int problems = 0, calcs = 0, messages = 0;
  gvt::Sink sink;
  // One handler a table: each writes its own rows to CSV or to the JSON document, so the handlers
  // share their shape.
  sink.problem = [&](const gvt::Problem& p) {
#ifdef GELVARN_JSON
    if (json) {
      if (problems) tprob.put(",");
      tprob.put(gvt::json_problem(p));
    } else
#endif
    {
      gvt::csv_problem_rows(p, [&](int t, const std::string& row) {
        outs[static_cast<std::size_t>(t)].f.put(row);
      });
    }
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
    {
      outs[gvt::kMessages].f.put(gvt::csv_message_row(m));
    }
    ++messages;
  };
  gvt::ReadResult res = gvt::read_report_file(report, in, sink);
  std::fclose(in);
  if (res.read_error != 0) {
    discard(outs);
    return error(report + ": cannot read it: " + gvt::reason(res.read_error));
  }
  if (!res.ok) {
    discard(outs);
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

  // The data file of the run and its SHA-256: the file --data names, else the file the heading
  // names, found as the program finds a file named with --data.  The report holds no hash, so the
  // file hashed is the one here by that name; data_found says which it is.
  std::string data_warning;
  if (!r.data_file.empty()) {
    const gvt::DataFile d = gvt::hash_data_file(named ? data : r.data_file, !named);
    r.data_found = d.found;
    r.data_sha256 = d.sha256;
    std::string why = d.why;
    for (char& c : why)
      if (c == '\n') c = ' ';
    if (d.found.empty())
      data_warning = "the data file " + r.data_file + " that its heading names is not found here (" +
                     why + "): data_sha256 is left empty (--data names it)";
    else if (named && std::filesystem::path(data).filename() !=
                          std::filesystem::path(r.data_file).filename())
      data_warning = "its heading names the data file " + r.data_file + ", --data names " + data +
                     ": the tables give the SHA-256 of " + data;
  }
  summary.data = {r.data_file, r.data_found, r.data_sha256};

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
    outs[gvt::kRun].f.put(gvt::csv_run_row(r, problems, calcs));
    gvt::OutFile& out = outs[kSummary].f;
    out.put(gvt::summary_head(summary));
    if (flushed(tsum)) finish_summary(jsum, summary, false, out);
    if (tsum.failed) {
      ok = false;
      error(tsum.path + ": cannot write it: " + gvt::reason(tsum.err));
    }
  }
  std::fclose(jsum);
  for (Staged& s : outs) {
    if (!gvt::close_out(s.f, &why)) {
      ok = false;
      error(why);
    }
  }
  if (!ok) {
    discard(outs);
    return 1;
  }
  for (Staged& s : outs) {
    if (std::rename(s.temp.c_str(), s.path.c_str()) != 0) {
      error(s.path + ": cannot write it: " + gvt::reason(errno));
      discard(outs);
      return 1;
    }
    s.temp.clear();
  }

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
