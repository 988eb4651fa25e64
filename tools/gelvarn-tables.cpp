// gelvarn-tables: the numbers of a gelvarn report as tables.
//
//   gelvarn-tables REPORT DIR          CSV files, one per kind of table
//   gelvarn-tables --json REPORT DIR   one JSON document, DIR/tables.json
//                                      (DIR "-": the document on stdout)
//
// Exit status: 0 the tables are written (the run may have stopped: run.csv
// says so); 2 a line of the report does not fit its layout (nothing is
// written); 3 the report is cut short (the tables of what it holds are
// written, and run.csv says where it ends); 1 usage or file errors.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/report.h"
#include "tools/tables.h"

namespace {

int usage() {
  std::cerr << "usage: gelvarn-tables [--json] REPORT DIR\n"
               "  Reads a gelvarn report and writes its tables into the directory DIR:\n"
               "  CSV files (run, problems, description, steps, totals, species, sums,\n"
               "  lookmin, phases, reaction, messages), or with --json one document\n"
               "  DIR/tables.json (DIR - writes it to the standard output).\n";
  return 1;
}

bool write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  if (!f) {
    std::cerr << "gelvarn-tables: cannot write " << p.string() << ": " << std::strerror(errno)
              << "\n";
    return false;
  }
  f << text;
  f.close();
  if (!f) {
    std::cerr << "gelvarn-tables: error writing " << p.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  [[maybe_unused]] bool json = false;  // read only when built with JSON
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--json") {
#ifndef GELVARN_JSON
      std::cerr << "gelvarn-tables: --json: this build has no JSON output (built without "
                   "nlohmann-json)\n";
      return 1;
#endif
      json = true;
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::cerr << "gelvarn-tables: unknown option " << a << "\n";
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) return usage();
  const std::string& report = args[0];
  const std::string& dir = args[1];

  std::ifstream in(report, std::ios::binary);
  if (!in) {
    std::cerr << "gelvarn-tables: cannot read " << report << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  const gvt::ReadResult res = gvt::read_report(report, buf.str());
  if (!res.ok) {
    std::cerr << "gelvarn-tables: " << report << ":" << res.error_line << ": " << res.error
              << "\n";
    std::cerr << "gelvarn-tables: no tables written\n";
    return 2;
  }

#ifdef GELVARN_JSON
  if (json && dir == "-") {
    std::cout << gvt::json_document(res.report);
    std::cout.flush();
  } else
#endif
  {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::cerr << "gelvarn-tables: cannot make the directory " << dir << ": " << ec.message()
                << "\n";
      return 1;
    }
#ifdef GELVARN_JSON
    if (json) {
      if (!write_file(std::filesystem::path(dir) / "tables.json", gvt::json_document(res.report)))
        return 1;
    } else
#endif
    {
      for (const auto& [name, text] : gvt::csv_tables(res.report))
        if (!write_file(std::filesystem::path(dir) / name, text)) return 1;
    }
  }
  const gvt::Report& r = res.report;
  if (r.status == "truncated") {
    std::cerr << "gelvarn-tables: " << report << ":" << res.error_line << ": " << res.error
              << "\n";
    std::cerr << "gelvarn-tables: the tables hold what the report holds up to there\n";
    return 3;
  }
  if (r.status == "stopped")
    std::cerr << "gelvarn-tables: the run stopped (report line " << r.stop_line
              << "): " << r.message << "\n";
  return 0;
}
