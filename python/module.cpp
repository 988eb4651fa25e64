// gelvarn._gelvarn: one whole run of the program inside the interpreter's
// process.  Each call makes a fresh State and runs MAIN in argument mode,
// as `gelvarn INPUT REPORT` does, with the console in memory: the report
// and the listing are written into a private temporary directory (a deck
// or a data file given as text is written there too), read back and the
// directory removed; nothing is written to the caller's directory or to
// the console.  No signal handler is installed (the interpreter owns the
// signals), and the interpreter's lock is released while the run and the
// reading of its tables go on, so that threads run analyses in parallel.
// The package gelvarn (gelvarn/__init__.py) turns the outcome into a Run,
// its tables and the exceptions.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "data/ROUTINES.h"
#include "data/STATE.h"
#include "format/format.h"
#include "tools/analyses.h"
#include "tools/report.h"
#include "tools/summary.h"
#include "tools/tables.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// How a run ended, for the exception the package raises.
enum Ending : int {
  kDone = 0,         // the run went to its end (status 0, 2 or 3)
  kInput = 1,        // a fatal stop while the cards or the data file were read
  kCalculation = 2,  // a fatal stop while a problem was computed
  kFiles = 3,        // a file could not be written or read (status 1)
};

struct Outcome {
  int status = 1;
  int ending = kFiles;
  std::string report, console, listing;
  std::map<std::string, std::string> tables;  // CSV file name -> its text
  std::string tables_error;                    // the report did not fit its layout
  std::string error;                           // kFiles before the run: what failed
};

// A private directory under the system's temporary directory, removed with
// everything in it at the end of its scope.
struct TempDir {
  std::string dir, why;
  TempDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string t = (base / "gelvarn-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr)
      why = "gelvarn: cannot make a temporary directory in " + base.string() + ": " +
            std::strerror(errno);
    else
      dir = t;
  }
  ~TempDir() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A stream that writes into memory.
struct MemOut {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* fp = ::open_memstream(&buf, &len);
  ~MemOut() {
    if (fp != nullptr) std::fclose(fp);
    std::free(buf);
  }
  std::string text() {
    if (fp == nullptr) return "";
    std::fflush(fp);
    return std::string(buf, len);
  }
  MemOut() = default;
  MemOut(const MemOut&) = delete;
  MemOut& operator=(const MemOut&) = delete;
};

// False, with the reason in why, when the text did not all reach the file.
bool put_file(const std::string& path, const std::string& text, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    why = "gelvarn: cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int err = errno;
  if (std::fclose(f) != 0 || !ok) {
    why = "gelvarn: cannot write " + path + ": " + std::strerror(ok ? errno : err);
    return false;
  }
  return true;
}

// The text of a file; false when it cannot be read ("" when it is absent).
bool get_file(const std::string& path, std::string& text, std::string& why) {
  text.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (errno == ENOENT) return true;
    why = "gelvarn: cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) {
    why = "gelvarn: cannot read " + path;
    return false;
  }
  text = s.str();
  return true;
}

// One run.  deck and data are a path (is_path) or the file's text.
Outcome compute(const std::string& deck, bool deck_is_path, const std::string& data,
                bool data_is_path, bool keep_going) {
  Outcome o;
  const TempDir tmp;
  if (tmp.dir.empty()) {
    o.error = tmp.why;
    return o;
  }
  const std::string in = deck_is_path ? deck : tmp.dir + "/deck.inp";
  const std::string thm = data_is_path ? data : tmp.dir + "/data.thm";
  if ((!deck_is_path && !put_file(in, deck, o.error)) ||
      (!data_is_path && !put_file(thm, data, o.error)))
    return o;
  std::string thm_text;
  if (data_is_path) {
    if (!get_file(thm, thm_text, o.error)) return o;
  } else {
    thm_text = data;
  }

  auto st = std::make_unique<State>();
  IO& io = st->io;
  MemOut con;
  if (con.fp == nullptr) {
    o.error = std::string("gelvarn: cannot make the console stream: ") + std::strerror(errno);
    return o;
  }
  // Argument mode, as run_args sets it for `gelvarn [-k] -d DATA INPUT REPORT`.
  io.dialog = false;
  io.thm_path = thm;
  st->INNAME = in;
  st->OUTNAME = tmp.dir + "/report.out";
  io.keep_going = keep_going;
  io.lst_name = st->OUTNAME + ".lst";
  io.con_in = nullptr;
  io.std_out = nullptr;
  io.con_err = con.fp;
  io.con_out = con.fp;
  io.prog_fp = nullptr;
  try {
    MAIN(*st);
  } catch (const gelvarn::StopRun& s) {
    o.status = s.status;
  }
  o.console = con.text();
  io.con_err = io.con_out = nullptr;

  std::string why;
  if (!get_file(st->OUTNAME, o.report, why) || !get_file(io.lst_name, o.listing, why)) {
    o.error = why;
    return o;
  }
  if (o.status != 1)
    o.ending = kDone;
  else if (io.io_fault || io.rep.failed || io.lst.failed)
    o.ending = kFiles;
  else
    o.ending = io.stop_computing ? kCalculation : kInput;

  // The tables, read from the report by the reader of gelvarn-tables and
  // written by its CSV writer; the report is named as the command line
  // would name it.
  if (!o.report.empty()) {
    const std::string name = deck_is_path ? gelvarn::default_report(deck) : "-";
    const gvt::ReadResult res = gvt::read_report(name, o.report);
    if (!res.ok) {
      o.tables_error = name + ":" + std::to_string(res.error_line) + ": " + res.error;
    } else {
      gvt::Charges charges;
      if (!gvt::read_charges(thm_text, &charges, &why)) charges.clear();
      o.tables = gvt::csv_tables(res.report, charges);
    }
  }
  return o;
}

// The deck of a table of analyses (the bytes of a CSV or TSV file), made
// by the code of gelvarn-deck with its options; the data file's text gives
// the elements.  The messages are gelvarn-deck's, without its name.
struct DeckOutcome {
  gvt::DeckResult deck;
  std::string data_error;  // the data file's ELEMENTS cannot be read
};

DeckOutcome make_deck(const std::string& table, const std::string& thm,
                      const gvt::DeckOptions& o) {
  DeckOutcome d;
  std::vector<gvt::DataElement> elements;
  if (!gvt::read_elements(thm, &elements, &d.data_error)) return d;
  d.deck = gvt::make_deck(table, elements, o);
  return d;
}

// The directory of this shared object ("" when it cannot be told).
std::string module_dir() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_dir), &info) == 0 || info.dli_fname == nullptr)
    return "";
  std::error_code ec;
  const fs::path p = fs::absolute(info.dli_fname, ec);
  return ec ? "" : p.lexically_normal().parent_path().string();
}

}  // namespace

PYBIND11_MODULE(_gelvarn, m) {
  m.doc() = "gelvarn's calculation in process (use the package gelvarn)";
  m.def(
      "compute",
      [](const std::string& deck, bool deck_is_path, const std::string& data, bool data_is_path,
         bool keep_going) {
        Outcome o;
        {
          py::gil_scoped_release unlocked;
          o = compute(deck, deck_is_path, data, data_is_path, keep_going);
        }
        py::dict d;
        d["status"] = o.status;
        d["ending"] = o.ending;
        d["report"] = py::bytes(o.report);
        d["console"] = py::bytes(o.console);
        d["listing"] = py::bytes(o.listing);
        py::dict tables;
        for (const auto& [name, text] : o.tables) tables[py::str(name)] = py::bytes(text);
        d["tables"] = tables;
        d["tables_error"] = o.tables_error;
        d["error"] = o.error;
        return d;
      },
      py::arg("deck"), py::arg("deck_is_path"), py::arg("data"), py::arg("data_is_path"),
      py::arg("keep_going"));
  m.def(
      "make_deck",
      [](const std::string& table, const std::string& table_name, const std::string& thm,
         const std::string& encoding, const std::string& units, const std::string& below,
         bool decimal_comma, bool strict, bool skip_bad_rows, const std::string& charge_balance,
         const std::string& deck_units, double pe, double temperature, const std::string& cards,
         const std::string& cards_name) {
        gvt::DeckOptions o;
        o.table_name = table_name;
        o.encoding = encoding;
        o.units = units;
        if (below == "zero")
          o.below = gvt::BelowDetection::zero;
        else if (below == "half")
          o.below = gvt::BelowDetection::half;
        else if (below == "limit")
          o.below = gvt::BelowDetection::limit;
        else
          throw py::value_error("gelvarn.speciate: below_detection is zero, half or limit, not \"" +
                                below + "\"");
        o.decimal_comma = decimal_comma;
        o.strict = strict;
        o.skip_bad_rows = skip_bad_rows;
        o.charge_balance = charge_balance;
        o.deck_units = deck_units;
        o.pe = pe;
        o.temperature = temperature;
        o.cards = cards;
        o.cards_name = cards_name;
        DeckOutcome d;
        {
          py::gil_scoped_release unlocked;
          d = make_deck(table, thm, o);
        }
        py::dict r;
        r["ok"] = d.deck.ok;
        r["deck"] = py::bytes(d.deck.deck);
        r["manifest"] = py::bytes(d.deck.manifest);
        r["warnings"] = d.deck.warnings;
        r["errors"] = d.deck.errors;
        r["bad_option"] = d.deck.bad_option;
        r["data_error"] = d.data_error;
        return r;
      },
      py::arg("table"), py::arg("table_name"), py::arg("thm"), py::arg("encoding"),
      py::arg("units"), py::arg("below_detection"), py::arg("decimal_comma"), py::arg("strict"),
      py::arg("skip_bad_rows"), py::arg("charge_balance"), py::arg("deck_units"), py::arg("pe"),
      py::arg("temperature"), py::arg("cards"), py::arg("cards_name"));
  m.def("module_dir", &module_dir);
  m.attr("VERSION") = GELVARN_VERSION;
  m.attr("INSTALLED_THM") = GELVARN_PY_TO_THM;  // relative to module_dir()
  m.attr("BUILD_PACKAGE") = GELVARN_PY_BUILD;   // the package's place in the build tree
  m.attr("SOURCE_THM") = GELVARN_THM_SOURCE;
  m.attr("ENDING_DONE") = static_cast<int>(kDone);
  m.attr("ENDING_INPUT") = static_cast<int>(kInput);
  m.attr("ENDING_CALCULATION") = static_cast<int>(kCalculation);
  m.attr("ENDING_FILES") = static_cast<int>(kFiles);
}
