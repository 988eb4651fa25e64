// Units: files that cannot be opened, the report on a full device, the
// console dialog that connects unit 20, and same_file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FMTTEST.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

using gelvarn::Format;
using gelvarn::StopRun;
using gelvarn::format;
using gelvarn::open_unit;
using gelvarn::same_file;
using gelvarn::write;

namespace {

// Runs f on the state; the stop status, or -1 when it did not stop.
template <class F>
int stop_status(F f) {
  // A stop arrives as a StopRun exception, so the test process lives on and can check the status.
  // Other exceptions pass through.
  try {
    f();
  } catch (const StopRun& s) {
    return s.status;
  }
  return -1;
}

TEST(FormatOpenUnit, AFileThatCannotBeOpenedEndsTheRunNamingItAndTheReason) {
  Scratch dir("gelvarn-fmt");
  put_file(dir.path("deck.inp"), "TITLE\n");
  ::mkdir(dir.path("adir").c_str(), 0755);
  struct Case {
    int unit;
    std::string name;
    std::string message;
  };
  // The part after the colon is the system's error text. The cases cover a missing file, a
  // directory in place of a file, a missing parent directory and a regular file used as a
  // directory.
  const Case kCases[] = {
      {1, dir.path("nosuch.inp"),
       " CANNOT OPEN THE INPUT FILE " + dir.path("nosuch.inp") + ": No such file or directory"},
      {3, dir.path("GELVARN.THM"),
       " CANNOT OPEN THE DATA FILE " + dir.path("GELVARN.THM") + ": No such file or directory"},
      {1, dir.path("adir"), " CANNOT OPEN THE INPUT FILE " + dir.path("adir") + ": Is a directory"},
      {2, dir.path("adir"), " CANNOT OPEN THE REPORT FILE " + dir.path("adir") + ": Is a directory"},
      {2, dir.path("nodir/deck.rep"),
       " CANNOT OPEN THE REPORT FILE " + dir.path("nodir/deck.rep") + ": No such file or directory"},
      {1, dir.path("deck.inp/x"),
       " CANNOT OPEN THE INPUT FILE " + dir.path("deck.inp/x") + ": Not a directory"},
  };
  for (const Case& c : kCases) {
    // A fresh state for each case keeps earlier messages out of the console text compared below.
    MemState m;
    EXPECT_EQ(stop_status([&] { open_unit(*m.st, c.unit, c.name); }), 1) << c.name;
    // The whole console text is compared, so nothing may be printed besides the message and the
    // stop line.
    EXPECT_EQ(m.console(), "\n" + c.message + "\nStop - Program terminated.\n");
  }
}

TEST(FormatOpenUnit, AnUnreadableInputFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  Scratch dir("gelvarn-fmt");
  put_file(dir.path("deck.inp"), "TITLE\n");
  ::chmod(dir.path("deck.inp").c_str(), 0);
  MemState m;
  EXPECT_EQ(stop_status([&] { open_unit(*m.st, 1, dir.path("deck.inp")); }), 1);
  EXPECT_NE(m.console().find("CANNOT OPEN THE INPUT FILE " + dir.path("deck.inp") +
                             ": Permission denied"),
            std::string::npos);
}

TEST(FormatOpenUnit, TheReportIsEmptiedWhenItExists) {
  Scratch dir("gelvarn-fmt");
  put_file(dir.path("deck.rep"), "AN OLD REPORT\n");
  MemState m;
  // This replaces the memory stream of MemState as unit 2, so the result is read from the file and
  // not from m.report().
  open_unit(*m.st, 2, dir.path("deck.rep"));
  static const Format F_DONE = format(" (1X,'NEW')");
  write(*m.st, 2, F_DONE);
  // The unit is still open and buffered, so without the flush the file could read as empty.
  std::fflush(m.st->io.rep.fp);
  EXPECT_EQ(slurp(dir.path("deck.rep")), " NEW\n");
}

// A whole run whose console reads the answers: its status and console text.
std::pair<int, std::string> run_with_console(State& st, const std::string& answers) {
  // The answers are read in order, the input file name on the first line and the report name on
  // the second. Only the status and the console text of the result are kept.
  const RunResult r = run_console(st, answers);
  return {r.status, r.console};
}

TEST(FormatOpenUnit, AWholeRunWithAMissingInputFileNamesIt) {
  auto st = std::make_unique<State>();
  Scratch dir("gelvarn-fmt");
  const auto [status, console] = run_with_console(*st, dir.path("nosuch.inp") + "\n");
  EXPECT_NE(status, 0);
  EXPECT_NE(console.find(" CANNOT OPEN THE INPUT FILE " + dir.path("nosuch.inp") +
                         ": No such file or directory\n"),
            std::string::npos)
      << console;
  // The closing line is 27 characters long with its line end, and it has to be the last thing on
  // the console.
  EXPECT_EQ(console.substr(console.size() - 27), "Stop - Program terminated.\n");
}

TEST(FormatOpenUnit, AWholeRunWithItsReportOnAFullDeviceFails) {
  // /dev/full can be opened, but writing to it fails for lack of space. With buffered output the
  // failure may surface only at a flush or close, after the write call has returned.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto st = std::make_unique<State>();
  Scratch dir("gelvarn-fmt");
  put_file(dir.path("deck.inp"), "");
  st->io.thm_path = dir.path("GELVARN.THM");  // none: the run stops once the banner is written
  const auto [status, console] = run_with_console(*st, dir.path("deck.inp") + "\n/dev/full\n");
  EXPECT_NE(status, 0);
  // A nonzero status could also come from the missing data file, so the check on this text is the
  // one that covers the report.
  EXPECT_NE(console.find("THE REPORT FILE /dev/full COULD NOT BE WRITTEN IN FULL: No space left on device"),
            std::string::npos)
      << console;
}

// ---- unit 20 ----

struct Listing {
  MemState m;
  Scratch dir{"gelvarn-fmt"};
  // With units 1 and 2 connected, the dialog has names to compare an answer with, and a report
  // name from which to make the fallback listing name.
  explicit Listing(const std::string& answers) : m(answers) {
    put_file(dir.path("deck.inp"), "TITLE\n");
    open_unit(*m.st, 1, dir.path("deck.inp"));
    open_unit(*m.st, 2, dir.path("deck.rep"));
  }
  std::string report() {
    std::fflush(m.st->io.rep.fp);
    return slurp(dir.path("deck.rep"));
  }
};

const Format& f_delta() {
  // The slash writes an empty record before the text, so one write gives two records and the line
  // count checked below goes up by 2.
  static const Format F = format(" (/1X,'DELTA VALUES')");
  return F;
}

TEST(FormatUnit20, TheFirstRecordAsksForTheFileNameAgainWhileItIsBlank) {
  Scratch names("gelvarn-fmt");
  // The first answer is empty and the second is three blanks. Both count as no name, so the
  // missing-name line appears twice before the third answer is taken.
  Listing l("\n   \n" + names.path("solver.lst") + "\n");
  write(*l.m.st, 20, f_delta());
  write(*l.m.st, 20, f_delta());  // connected once: no second question
  EXPECT_EQ(l.m.console(),
            " UNIT 20?\n"
            " File name missing or blank - Please enter name\n"
            " File name missing or blank - Please enter name\n");
  std::fflush(l.m.st->io.lst.fp);
  EXPECT_EQ(slurp(names.path("solver.lst")), "\n DELTA VALUES\n\n DELTA VALUES\n");
  EXPECT_EQ(l.report(), "");  // the listing never reaches the report
  EXPECT_EQ(l.m.st->io.lst.line, 4);
}

TEST(FormatUnit20, WithoutAnAnswerTheListingGoesBesideTheReport) {
  // The console input ends (a batch run with the two names piped in): the
  // listing is named after the report, and the run goes on.
  Listing l("\n");
  write(*l.m.st, 20, f_delta());
  const std::string lst = l.dir.path("deck.rep") + ".lst";
  EXPECT_EQ(l.m.console(),
            " UNIT 20?\n"
            " File name missing or blank - Please enter name\n"
            " NO NAME FOR UNIT 20 CAME FROM THE CONSOLE; THE LISTING GOES TO " + lst + "\n");
  std::fflush(l.m.st->io.lst.fp);
  EXPECT_EQ(slurp(lst), "\n DELTA VALUES\n");
  EXPECT_EQ(l.report(), "");
  // Without any console to read from, the same.
  Listing none("");
  std::fclose(none.m.st->io.con_in);
  // MemState closes a con_in that is not null, so the pointer has to be cleared after the fclose
  // above.
  none.m.st->io.con_in = nullptr;
  write(*none.m.st, 20, f_delta());
  std::fflush(none.m.st->io.lst.fp);
  EXPECT_EQ(slurp(none.dir.path("deck.rep") + ".lst"), "\n DELTA VALUES\n");
}

TEST(FormatUnit20, TheReportTheInputAndTheDataFileAreRefused) {
  Scratch names("gelvarn-fmt");
  Listing l("");
  ::symlink(l.dir.path("deck.rep").c_str(), names.path("link.rep").c_str());
  put_file(l.dir.path("GELVARN.THM"), "END\n");
  open_unit(*l.m.st, 3, l.dir.path("GELVARN.THM"));
  // A link to the report, the report, the input file, the data file, then a new name.
  const std::string answers = names.path("link.rep") + "\n" + l.dir.path("deck.rep") + "\n" +
                              l.dir.path("deck.inp") + "\n" + l.dir.path("GELVARN.THM") + "\n" +
                              names.path("ok.lst") + "\n";
  std::fclose(l.m.st->io.con_in);
  // The new answers name files in l.dir, so they can be made only after l. From here on the
  // destructor closes this stream in place of the first.
  l.m.st->io.con_in = ::fmemopen(const_cast<char*>(answers.data()), answers.size(), "r");
  write(*l.m.st, 20, f_delta());
  EXPECT_EQ(l.m.console(),
            " UNIT 20?\n"
            " " + names.path("link.rep") + " IS THE REPORT FILE; GIVE ANOTHER NAME FOR UNIT 20.\n"
            " " + l.dir.path("deck.rep") + " IS THE REPORT FILE; GIVE ANOTHER NAME FOR UNIT 20.\n"
            " " + l.dir.path("deck.inp") + " IS THE INPUT FILE; GIVE ANOTHER NAME FOR UNIT 20.\n"
            " " + l.dir.path("GELVARN.THM") + " IS THE DATA FILE; GIVE ANOTHER NAME FOR UNIT 20.\n");
  std::fflush(l.m.st->io.lst.fp);
  EXPECT_EQ(slurp(names.path("ok.lst")), "\n DELTA VALUES\n");
  EXPECT_EQ(l.report(), "");
  // The refusal has to come before the file is opened for writing, or the data would be emptied.
  EXPECT_EQ(slurp(l.dir.path("GELVARN.THM")), "END\n");
}

TEST(FormatSameFile, OneExistingFileUnderTwoNames) {
  Scratch dir("gelvarn-fmt");
  put_file(dir.path("a.txt"), "A\n");
  put_file(dir.path("b.txt"), "B\n");
  ::symlink(dir.path("a.txt").c_str(), dir.path("link.txt").c_str());
  EXPECT_TRUE(same_file(dir.path("a.txt"), dir.path("a.txt")));
  // The extra /./ makes the strings differ while the file stays the same, so the answer cannot
  // rest on the spelling of the paths.
  EXPECT_TRUE(same_file(dir.path("a.txt"), dir.dir + "/./a.txt"));
  EXPECT_TRUE(same_file(dir.path("link.txt"), dir.path("a.txt")));  // links are followed
  EXPECT_FALSE(same_file(dir.path("a.txt"), dir.path("b.txt")));
  EXPECT_FALSE(same_file(dir.path("none.txt"), dir.path("none.txt")));  // no file: never the same
  EXPECT_FALSE(same_file("", dir.path("a.txt")));
}

}  // namespace
