// The run's files as a user meets them: blank lines after the last problem,
// a byte-order mark before a file, a report named after the console's own
// answers file, a report another run holds, and a run interrupted by
// SIGTERM or SIGINT, and streams in memory given in place of every file.
// Whole runs in the test process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "common/CAPTURE.h"
#include "common/RUNDECK.h"
#include "common/SCRATCH.h"
#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::run;

using gelvarn::open_unit;

namespace {

const std::string kCalcite = std::string(GELVARN_SOURCE_DIR) + "/examples/calcite.inp";

// A scratch directory of its own with a deck.
struct DeckDir : Scratch {
  DeckDir() : Scratch("gelvarn-files") { put("deck.inp", slurp(kCalcite)); }
};

std::string last_line(const std::string& text) {
  if (text.empty() || text.back() != '\n') return "<no line end>";
  const std::size_t b = text.rfind('\n', text.size() - 2);
  return text.substr(b == std::string::npos ? 0 : b + 1, text.size() - (b + 1) - 1);
}

TEST(Files, BlankLinesAndAByteOrderMarkChangeNoReport) {
  const std::string deck = slurp(kCalcite);
  const std::string thm = slurp(shipped_thm_path());
  auto st = std::make_unique<State>();
  const RunResult base = run_deck(*st, "", deck);
  ASSERT_EQ(base.status, 0) << base.console;
  struct Case {
    const char* what;
    std::string thm, deck;
  };
  const Case kCases[] = {
      {"a blank line after the last END", "", deck + "\n"},
      {"blank lines, blank columns and a CR LF after it", "", deck + "\n   \n\n\r\n        "},
      {"a byte-order mark before the deck", "", "\xEF\xBB\xBF" + deck},
      {"a byte-order mark before the data file", "\xEF\xBB\xBF" + thm, deck},
  };
  for (const Case& c : kCases) {
    st = std::make_unique<State>();
    const RunResult r = run_deck(*st, c.thm, c.deck);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.console;
    EXPECT_NE(r.console.find("DONE!\nStop - Program terminated.\n"), std::string::npos) << c.what;
    EXPECT_EQ(r.report, base.report) << c.what;
  }
  // A card after the blank lines is still read: a problem of a blank title.
  st = std::make_unique<State>();
  const RunResult more = run_deck(*st, "", deck + "\n\nX\n");
  EXPECT_EQ(more.status, 1);
  EXPECT_NE(more.console.find("UNEXPECTED END OF FILE " + more.dir + "/deck.inp AFTER LINE 14"),
            std::string::npos)
      << more.console;
  EXPECT_NE(more.report.find("** X        **  INPUT UNKNOWN"), std::string::npos);
}

// Runs with the console's answers read from a real file, as `gelvarn < answers`.
int run_answers_file(State& st, const std::string& answers_path, std::string& console) {
  std::FILE* in = std::fopen(answers_path.c_str(), "r");
  MemStream out;
  st.io.con_in = in;
  st.io.con_out = out.fp();
  const int status = run(st);
  std::fclose(in);
  st.io.con_out = nullptr;
  console = out.text();
  return status;
}

TEST(Files, TheAnswersFileOnStandardInputIsNeverTheReport) {
  DeckDir s;
  // The same file by its own name, a symbolic link and a hard link.
  const std::string answers = s.path("answers.txt");
  ::symlink(answers.c_str(), s.path("sym.txt").c_str());
  ::link(answers.c_str(), s.path("hard.txt").c_str());
  for (const char* name : {"answers.txt", "sym.txt", "hard.txt"}) {
    const std::string text = s.path("deck.inp") + "\n" + s.path(name) + "\n";
    put_file(answers, text);
    if (std::string(name) != "answers.txt") {  // the links were made before it was written
      ::unlink(s.path(name).c_str());
      if (std::string(name) == "sym.txt") ::symlink(answers.c_str(), s.path(name).c_str());
      else ::link(answers.c_str(), s.path(name).c_str());
    }
    auto st = std::make_unique<State>();
    st->io.thm_path = shipped_thm_path();
    std::string console;
    EXPECT_EQ(run_answers_file(*st, answers, console), 1) << name;
    EXPECT_NE(console.find("THE REPORT FILE " + s.path(name) + " IS THE FILE ON STANDARD INPUT"),
              std::string::npos)
        << console;
    EXPECT_EQ(slurp(answers), text) << name << " was written over";
  }
  // Another report name is written as usual.
  put_file(answers, s.path("deck.inp") + "\n" + s.path("deck.rep") + "\n");
  auto st = std::make_unique<State>();
  st->io.thm_path = shipped_thm_path();
  std::string console;
  EXPECT_EQ(run_answers_file(*st, answers, console), 0) << console;
}

TEST(Files, AReportThatAnotherRunHoldsIsRefusedUntouched) {
  struct Case {
    int lock;  // the other run's lock
    const char* says;
  };
  const Case kCases[] = {
      {LOCK_EX, "THE REPORT FILE @deck.rep IS BEING WRITTEN BY ANOTHER RUN"},
      {LOCK_SH, "THE REPORT FILE @deck.rep IS BEING READ BY ANOTHER RUN"},
  };
  for (const Case& c : kCases) {
    DeckDir s;
    put_file(s.path("deck.rep"), "THE OTHER RUN'S REPORT\n");
    const int fd = ::open(s.path("deck.rep").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, c.lock), 0);
    auto st = std::make_unique<State>();
    st->io.thm_path = shipped_thm_path();
    const RunResult r = run_console(*st, s.path("deck.inp") + "\n" + s.path("deck.rep") + "\n");
    ::close(fd);
    std::string says = c.says;
    says.replace(says.find('@'), 1, s.dir + "/");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(says), std::string::npos) << r.console;
    EXPECT_EQ(slurp(s.path("deck.rep")), "THE OTHER RUN'S REPORT\n");
  }
  // An input file that another run is writing as its report is refused too.
  DeckDir s;
  const int fd = ::open(s.path("deck.inp").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto st = std::make_unique<State>();
  st->io.thm_path = shipped_thm_path();
  const RunResult r = run_console(*st, s.path("deck.inp") + "\n" + s.path("deck.rep") + "\n");
  ::close(fd);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("THE INPUT FILE " + s.path("deck.inp") + " IS BEING WRITTEN BY ANOTHER RUN"),
            std::string::npos)
      << r.console;
}

TEST(Files, AnOutputThatIsAFileOfTheRunItselfIsRefused) {
  // Named directly (a listing given on the command line), not by the dialog.
  DeckDir s;
  const std::string deck = slurp(s.path("deck.inp"));
  ::link(s.path("deck.inp").c_str(), s.path("same.lst").c_str());
  auto st = std::make_unique<State>();
  Capture cap(*st);
  const int status = cap.stops([&] {
    open_unit(*st, 1, s.path("deck.inp"));
    open_unit(*st, 20, s.path("same.lst"));
  });
  const std::string console = cap.console();
  EXPECT_EQ(status, 1);
  EXPECT_NE(console.find("THE LISTING FILE OF UNIT 20 " + s.path("same.lst") + " IS THE INPUT FILE " +
                         s.path("deck.inp")),
            std::string::npos)
      << console;
  EXPECT_EQ(slurp(s.path("deck.inp")), deck);
}

struct Raise {
  int sig;
  int calcs = 0;  // calculations finished when the signal is raised
};

void raise_after_two(State&, void* ctx) {
  Raise& r = *static_cast<Raise*>(ctx);
  if (++r.calcs == 2) ::raise(r.sig);
}

TEST(Files, ASignalEndsTheRunBetweenTwoRecordsWithALastLine) {
  struct Case {
    int sig;
    const char* last;
  };
  const Case kCases[] = {
      {SIGTERM, " THE RUN WAS INTERRUPTED BY SIGTERM (SIGNAL 15); THE REPORT ENDS HERE."},
      {SIGINT, " THE RUN WAS INTERRUPTED BY SIGINT (SIGNAL 2); THE REPORT ENDS HERE."},
  };
  for (const Case& c : kCases) {
    struct sigaction before {};
    ::sigaction(c.sig, nullptr, &before);
    auto st = std::make_unique<State>();
    Raise r{c.sig};
    st->after_model = raise_after_two;
    st->after_model_ctx = &r;
    const RunResult res = run_deck(*st, "", slurp(kCalcite));
    EXPECT_EQ(res.status, 128 + c.sig);
    EXPECT_EQ(r.calcs, 2) << "the run went on after the signal";
    EXPECT_EQ(last_line(res.report), c.last);
    EXPECT_EQ(res.report.find('\0'), std::string::npos);
    EXPECT_NE(res.console.find(std::string(c.last) + "\nStop - Program terminated.\n"),
              std::string::npos)
        << res.console;
    // What the run found is put back when it ends.
    struct sigaction after {};
    ::sigaction(c.sig, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

// A caller in the process (the Python module) gives the units streams in
// memory: the run reads and writes them as it would its files, under the
// names given, and touches no file.
struct GivenRun {
  int status = -1;
  std::string report, listing, console;
};

GivenRun run_given(const std::string& deck, const std::string& thm,
                   const std::string& name = "GELVARN.THM") {
  auto st = std::make_unique<State>();
  MemStream rep, lst, con;
  std::FILE* in = text_stream(deck);
  std::FILE* data = text_stream(thm);
  IO& io = st->io;
  io.dialog = false;
  st->INNAME = "<deck>";
  st->OUTNAME = "<report>";
  io.thm_name = "<data>";
  io.thm_given = name;  // the name the caller read it by, for the heading
  io.lst_name = "<listing>";
  io.given_in = in;
  io.given_thm = data;
  io.given_rep = rep.fp();
  io.given_lst = lst.fp();
  io.con_in = nullptr;
  io.con_out = io.con_err = con.fp();
  GivenRun r;
  try {
    MAIN(*st);
    r.status = 0;
  } catch (const gelvarn::StopRun& s) {
    r.status = s.status;
  }
  std::fclose(in);
  std::fclose(data);
  r.report = rep.text();
  r.listing = lst.text();
  r.console = con.text();
  return r;
}

TEST(Files, StreamsGivenInMemoryReplaceEveryFile) {
  const std::string src = std::string(GELVARN_SOURCE_DIR) + "/";
  for (const char* name : {"calcite", "river", "zincwater"}) {
    const std::string file = std::string(name) == "zincwater" ? "GELVARN-MINE.THM" : "GELVARN.THM";
    const GivenRun r = run_given(slurp(src + "examples/" + name + ".inp"), slurp(src + file), file);
    EXPECT_EQ(r.status, 0) << name << r.console;
    EXPECT_TRUE(r.report == slurp(src + "examples/" + name + ".out")) << name;
    EXPECT_EQ(r.listing, "") << name;
  }
  // The listing of the linear system (option 9) goes to its stream, as it
  // goes to its file in a run on files.
  std::string deck = slurp(kCalcite);
  deck[deck.find('\n') + 9] = '2';
  const GivenRun r = run_given(deck, slurp(shipped_thm_path()));
  auto st = std::make_unique<State>();
  const RunResult files = run_deck(*st, "", deck);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.listing, "");
  EXPECT_TRUE(r.listing == files.listing);
  EXPECT_TRUE(r.report == files.report);
  for (const char* f : {"<deck>", "<report>", "<data>", "<listing>"})
    EXPECT_NE(::access(f, F_OK), 0) << f << " was made as a file";
  // A card that cannot be read is named by the deck's given name.
  const GivenRun bad = run_given("TITLE\n00000*0000 0 0\n", slurp(shipped_thm_path()));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.console.find("ERROR READING FILE <deck>, LINE 2, COLUMN 6"), std::string::npos)
      << bad.console;
}

}  // namespace
