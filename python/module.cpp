// gelvarn._gelvarn: one whole run of the program inside the interpreter's
// process.  Each call makes a fresh State and runs MAIN in argument mode,
// as `gelvarn INPUT REPORT` does, with every stream but a deck named by
// its path in memory: the data file is read once, a deck or a data file
// given as text is read from memory, and the console, the report and the
// listing are written into memory; nothing is written to a file or to the
// console.  No signal handler is installed (the interpreter owns the
// signals), and the interpreter's lock is released while the run and the
// reading of its tables go on, so that threads run analyses in parallel;
// before each problem the run takes the lock back for a moment to ask the
// interpreter for a pending signal (a Ctrl-C), which ends the run there and
// is raised when the call returns.
// The package gelvarn (gelvarn/__init__.py) turns the outcome into a Run,
// its tables and the exceptions.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "data/ROUTINES.h"
#include "data/STATE.h"
#include "format/format.h"
#include "tools/sheets/analyses.h"
#include "tools/tables/report.h"
#include "tools/tables/summary.h"
#include "tools/tables/tables.h"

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
  std::string thm;           // the data file's text, when read from its path
  std::string data_sha256;   // the SHA-256 of the data file's text, as read
  std::string report_name;   // the report as the command line names it (for the run table)
  std::string summary;       // the summary table's CSV text, made as the report was written
  std::string tables_error;  // the report does not fit its layout
  std::string error;         // kFiles before the run: what failed
};

// A stream that reads a text held in memory, in place (an empty text reads
// as an empty file).
struct MemIn {
  std::FILE* fp;
  explicit MemIn(const std::string& text)
      : fp(text.empty() ? ::fopen("/dev/null", "r")
                        : ::fmemopen(const_cast<char*>(text.data()), text.size(), "r")) {}
  ~MemIn() {
    if (fp != nullptr) std::fclose(fp);
  }
  MemIn(const MemIn&) = delete;
  MemIn& operator=(const MemIn&) = delete;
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

// The text of a file; false when it cannot be read ("" when it is absent).
// A path that is not a regular file is refused before it is opened (a FIFO
// would wait for a writer), as the command line refuses it.
bool get_file(const std::string& path, std::string& text, std::string& why) {
  text.clear();
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) {
    if (errno == ENOENT) return true;
    why = "gelvarn: cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(sb.st_mode)) {
    why = "gelvarn: cannot read " + path + ": " +
          (S_ISDIR(sb.st_mode) ? "Is a directory" : "it is not a regular file");
    return false;
  }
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

// What read makes of a data file's text (its charges, its elements), kept
// for the last data file, since a script runs every analysis on the same
// one.  One cache per type of value, under a lock: threads share it.
template <class T, class Read>
T of_last_data_file(const std::string& thm, Read read) {
  static std::mutex lock;
  static std::string last_thm;
  static std::optional<T> last;
  {
    const std::lock_guard<std::mutex> held(lock);
    if (last && thm == last_thm) return *last;
  }
  T value = read(thm);
  const std::lock_guard<std::mutex> held(lock);
  last_thm = thm;
  last = value;
  return value;
}

// The SHA-256 of the data file's text, which the run and its tables record.
std::string sha256_of(const std::string& thm) {
  return of_last_data_file<std::string>(thm, [](const std::string& t) {
    return gelvarn::sha256_text(t);
  });
}

// The charges of the species of the SPECIES cards, which the summary's
// charge balance needs (none when the cards cannot be read).
gvt::Charges charges_of(const std::string& thm) {
  return of_last_data_file<gvt::Charges>(thm, [](const std::string& t) {
    gvt::Charges charges;
    std::string why;
    if (!gvt::read_charges(t, &charges, &why)) charges.clear();
    return charges;
  });
}

// The message of a report that does not fit its layout.
std::string layout_error(const std::string& name, const gvt::ReadResult& res) {
  return name + ":" + std::to_string(res.error_line) + ": " + res.error;
}

// The report of a run and, when asked for, its summary table.  The run
// writes the report into memory, and finish() reads it with the reader of
// gelvarn-tables, making the summary's rows problem by problem.  For a
// large deck the reading goes on while the run writes: the run writes into
// a pipe, and a thread reads the other end, keeping a copy of every byte
// (the report's text), so that the reading costs no time of its own on a
// second core.  (For a small one, waking a thread on another core costs
// more than the reading.)  The thread always reads the pipe to its end,
// which comes when the run's end is closed: by finish(), or by the
// destructor when the run left by an exception.
enum class Reading {
  none,   // the report only: its tables are read when they are looked at
  after,  // the summary, read from the report once it is written
  during  // the summary, read from the report while it is written
};

struct ReportReader {
  std::FILE* w = nullptr;  // where the run writes its report; null: see why
  std::string why;
  std::string report;   // its text, once finished
  gvt::ReadResult res;  // how the reading ended
  gvt::SummaryTable summary;

  ReportReader(const std::string& name, const gvt::Charges& charges, Reading reading)
      : name_(name), reading_(reading) {
    summary.sum.charges = charges;
    if (reading != Reading::during) {
      mem_.emplace();
      w = mem_->fp;
      if (w == nullptr)
        why = std::string("gelvarn: cannot make a stream in memory: ") + std::strerror(errno);
      return;
    }
    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0) {
      why = std::string("gelvarn: cannot make a pipe for the report: ") + std::strerror(errno);
      return;
    }
    ::fcntl(fd[1], F_SETPIPE_SZ, 1 << 20);  // as large as allowed: fewer waits (else 64 kB)
    w = ::fdopen(fd[1], "w");
    r_ = ::fdopen(fd[0], "r");
    if (w == nullptr || r_ == nullptr) {
      why = std::string("gelvarn: cannot make a pipe for the report: ") + std::strerror(errno);
      if (w == nullptr) ::close(fd[1]);
      if (r_ == nullptr) ::close(fd[0]);
      if (w != nullptr) std::fclose(w);
      w = nullptr;
      return;
    }
    std::setvbuf(w, nullptr, _IOFBF, 1 << 16);
    try {
      reader_ = std::thread([this] { read_pipe(); });
    } catch (const std::system_error& e) {
      why = std::string("gelvarn: cannot start the thread that reads the report: ") + e.what();
      std::fclose(w);
      w = nullptr;
    }
  }
  // The run has ended: the report is read to its end.
  void finish() {
    if (mem_) {
      if (done_) return;
      done_ = true;
      report = mem_->text();
      if (reading_ == Reading::none) return;
      res = gvt::read_report_text(name_, report, summary_sink());
      return;
    }
    if (w != nullptr) std::fclose(w);
    w = nullptr;
    if (reader_.joinable()) reader_.join();
  }
  ~ReportReader() {
    if (!mem_) finish();
    if (r_ != nullptr) std::fclose(r_);
  }
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

 private:
  std::string name_;
  Reading reading_;
  std::optional<MemOut> mem_;  // the report in memory, when not read as it is written
  bool done_ = false;
  std::FILE* r_ = nullptr;  // the reader's end of the pipe
  std::thread reader_;

  // The problems to the summary, each species row with its molality alone
  // (all the summary needs).
  gvt::Sink summary_sink() {
    gvt::Sink sink;
    sink.problem = [this](const gvt::Problem& p) { summary.add(p); };
    sink.species = gvt::Sink::Species::molality;
    return sink;
  }

  void read_pipe() {
    const gvt::Sink sink = summary_sink();
    try {
      res = gvt::read_report_file(name_, r_, sink, &report);
    } catch (...) {  // out of memory: the rest is read past, so the run never waits
      res.ok = false;
      res.error = "the report could not be read into memory";
      char buf[1 << 12];
      while (std::fread(buf, 1, sizeof buf, r_) > 0) {
      }
    }
  }
};

// A signal pending in the interpreter, asked for before each problem (with
// the interpreter's lock, at most every kSignalPeriod, so that threads
// running analyses in parallel seldom wait for it): a pending Ctrl-C runs
// the interpreter's handler, whose exception (KeyboardInterrupt) is kept
// here, the run ends, and the call raises it.
constexpr std::chrono::milliseconds kSignalPeriod{20};

struct PendingSignal {
  std::chrono::steady_clock::time_point last{};  // when the interpreter was last asked
  PyObject* type = nullptr;  // the exception the handler raised (owned); null: none
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
};

bool signal_pending(void* arg) {
  auto* p = static_cast<PendingSignal*>(arg);
  const auto now = std::chrono::steady_clock::now();
  if (p->type != nullptr) return true;
  if (now - p->last < kSignalPeriod) return false;
  p->last = now;
  const py::gil_scoped_acquire locked;
  if (PyErr_CheckSignals() == 0) return false;
  PyErr_Fetch(&p->type, &p->value, &p->traceback);
  return p->type != nullptr;
}

// A deck larger than this (about 30 analyses) whose summary is asked for
// has its report read while it is written.
constexpr std::size_t kOverlapBytes = 16384;

// One run.  deck and data are a path (is_path) or the file's text.  A text
// is read from memory under the name "<deck>" or "<data>", and the report
// and the listing are written into memory.  data_name is the name the
// report's heading gives the data file.  With summary, the summary table
// is made from the report too.
std::string module_dir();  // below

Outcome compute(const std::string& deck, bool deck_is_path, const std::string& data,
                bool data_is_path, const std::string& data_name, bool keep_going, bool summary,
                PendingSignal* pending) {
  Outcome o;
  std::string thm_text;
  if (data_is_path) {
    if (!get_file(data, thm_text, o.error)) return o;
  } else {
    thm_text = data;
  }
  // A deck named by its path is read from its file, as the program reads it.
  std::optional<MemIn> deck_in;
  if (!deck_is_path) deck_in.emplace(deck);
  MemIn thm_in(thm_text);
  MemOut con, lst;
  for (std::FILE* fp : {deck_in ? deck_in->fp : con.fp, thm_in.fp, con.fp, lst.fp})
    if (fp == nullptr) {
      o.error = std::string("gelvarn: cannot make a stream in memory: ") + std::strerror(errno);
      return o;
    }
  o.report_name = deck_is_path ? gelvarn::default_report(deck) : "-";
  Reading reading = Reading::none;
  if (summary) {
    std::error_code ec;
    const std::size_t bytes = deck_is_path ? fs::file_size(deck, ec) : deck.size();
    reading = !ec && bytes > kOverlapBytes ? Reading::during : Reading::after;
  }
  ReportReader rep(o.report_name, summary ? charges_of(thm_text) : gvt::Charges{}, reading);
  if (rep.w == nullptr) {
    o.error = rep.why;
    return o;
  }

  auto st = std::make_unique<State>();
  IO& io = st->io;
  // Argument mode, as run_args sets it for `gelvarn [-k] -d DATA INPUT REPORT`;
  // the data file is read as it was read above, once.
  io.dialog = false;
  st->INNAME = deck_is_path ? deck : "<deck>";
  if (deck_in) io.given_in = deck_in->fp;
  io.thm_name = data_is_path ? data : "<data>";
  io.thm_given = data_name;
  io.given_thm = thm_in.fp;
  // The program's place, from which the hint at the end finds the other shipped data files: beside
  // the installed copy (PREFIX/bin), or for the module of a build tree the build tree itself.
  {
    const std::string here = module_dir();
    const fs::path installed = fs::path(here) / GELVARN_PY_TO_THM;
    std::error_code ec;
    if (!here.empty() && fs::exists(installed, ec))
      io.exe = (installed.parent_path() / ".." / ".." / "bin" / "gelvarn").lexically_normal().string();
    else
      io.exe = std::string(GELVARN_PY_BUILD) + "/gelvarn";
  }
  st->OUTNAME = "<report>";
  io.given_rep = rep.w;
  io.lst_name = "<listing>";
  io.given_lst = lst.fp;
  io.keep_going = keep_going;
  io.con_in = nullptr;
  io.std_out = nullptr;
  io.con_err = con.fp;
  io.con_out = con.fp;
  io.prog_fp = nullptr;
  io.interrupted = signal_pending;
  io.interrupted_arg = pending;
  try {
    MAIN(*st);
  } catch (const gelvarn::StopRun& s) {
    o.status = s.status;
  }
  rep.finish();
  o.data_sha256 = sha256_of(thm_text);
  rep.summary.sum.data = {data_name, io.thm_name, o.data_sha256};
  o.console = con.text();
  o.report = std::move(rep.report);
  o.listing = lst.text();
  if (summary && !o.report.empty()) {
    if (rep.res.ok)
      o.summary = rep.summary.csv();
    else
      o.tables_error = layout_error(o.report_name, rep.res);
  }
  if (o.status != 1)
    o.ending = kDone;
  else if (io.io_fault || io.rep.failed || io.lst.failed)
    o.ending = kFiles;
  else
    o.ending = io.stop_computing ? kCalculation : kInput;

  if (data_is_path) o.thm = thm_text;  // thm_in still reads it in place
  return o;
}

// The tables of a report (or its summary alone), read by the reader of
// gelvarn-tables and written by its CSV writer; name is the report's name
// as the command line would give it.  The reason, when the report does not
// fit its layout.
struct TablesOutcome {
  std::map<std::string, std::string> tables;  // CSV file name -> its text
  std::string error;                          // the report did not fit its layout
};

// found is the data file the run read (its path, or "<data>" for a text), thm its text.
TablesOutcome tables(const std::string& report, const std::string& name, const std::string& thm,
                     const std::string& found, bool summary_only) {
  TablesOutcome t;
  if (report.empty()) return t;
  gvt::ReadResult res = gvt::read_report(name, report);
  res.report.data_found = found;
  res.report.data_sha256 = sha256_of(thm);
  if (!res.ok) {
    t.error = layout_error(name, res);
  } else if (summary_only) {
    gvt::SummaryTable rows;
    rows.sum.charges = charges_of(thm);
    rows.sum.data = {res.report.data_file, found, res.report.data_sha256};
    for (const gvt::Problem& p : res.report.problems) rows.add(p);
    t.tables["summary.csv"] = rows.csv();
  } else {
    t.tables = gvt::csv_tables(res.report, charges_of(thm));
  }
  return t;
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
  struct Elements {
    std::vector<gvt::DataElement> list;
    std::string why;  // they cannot be read
  };
  const Elements e = of_last_data_file<Elements>(thm, [](const std::string& t) {
    Elements r;
    if (!gvt::read_elements(t, &r.list, &r.why)) r.list.clear();
    return r;
  });
  DeckOutcome d;
  if (!e.why.empty()) {
    d.data_error = e.why;
    return d;
  }
  d.deck = gvt::make_deck(table, e.list, o);
  return d;
}

// The directory of this shared object ("" when it cannot be told).
std::string module_dir() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_dir), &info) == 0 || info.dli_fname == nullptr)
    return "";
  // Links resolved: the package may be reached through a link to its directory.
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(info.dli_fname, ec), ec);
  return ec ? "" : p.parent_path().string();
}

}  // namespace

PYBIND11_MODULE(_gelvarn, m) {
  m.doc() = "gelvarn's calculation in process (use the package gelvarn)";
  m.def(
      "compute",
      [](const std::string& deck, bool deck_is_path, const std::string& data, bool data_is_path,
         const std::string& data_name, bool keep_going, bool summary) {
        Outcome o;
        PendingSignal pending;
        {
          py::gil_scoped_release unlocked;
          o = compute(deck, deck_is_path, data, data_is_path, data_name, keep_going, summary,
                      &pending);
        }
        if (pending.type != nullptr) {  // the run ended there: the exception, not its outcome
          PyErr_Restore(pending.type, pending.value, pending.traceback);
          throw py::error_already_set();
        }
        py::dict d;
        d["status"] = o.status;
        d["ending"] = o.ending;
        d["report"] = py::bytes(o.report);
        d["console"] = py::bytes(o.console);
        d["listing"] = py::bytes(o.listing);
        d["thm"] = py::bytes(o.thm);
        d["data_sha256"] = o.data_sha256;
        d["report_name"] = py::bytes(o.report_name);
        d["summary"] = py::bytes(o.summary);
        d["tables_error"] = o.tables_error;
        d["error"] = o.error;
        return d;
      },
      py::arg("deck"), py::arg("deck_is_path"), py::arg("data"), py::arg("data_is_path"),
      py::arg("data_name"), py::arg("keep_going"), py::arg("summary"));
  m.def(
      "tables",
      [](const std::string& report, const std::string& name, const std::string& thm,
         const std::string& found, bool summary_only) {
        TablesOutcome t;
        {
          py::gil_scoped_release unlocked;
          t = tables(report, name, thm, found, summary_only);
        }
        py::dict d;
        for (const auto& [file, text] : t.tables) d[py::str(file)] = py::bytes(text);
        return py::make_tuple(d, t.error);
      },
      py::arg("report"), py::arg("name"), py::arg("thm"), py::arg("found"),
      py::arg("summary_only"));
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
        if (!gvt::below_detection(below, &o.below))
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
  // The name a summary gives a LOOK MIN mineral of its card: the full name
  // when the data file (by its SHA-256) is a shipped one, else the card's.
  m.def("mineral_name", &gvt::mineral_name, py::arg("data_sha256"), py::arg("card"));
  m.attr("VERSION") = GELVARN_VERSION;
  m.attr("INSTALLED_THM") = GELVARN_PY_TO_THM;  // relative to module_dir()
  m.attr("BUILD_PACKAGE") = GELVARN_PY_BUILD;   // the package's place in the build tree
  m.attr("SOURCE_THM") = GELVARN_THM_SOURCE;
  m.attr("ENDING_DONE") = static_cast<int>(kDone);
  m.attr("ENDING_INPUT") = static_cast<int>(kInput);
  m.attr("ENDING_CALCULATION") = static_cast<int>(kCalculation);
  m.attr("ENDING_FILES") = static_cast<int>(kFiles);
}
