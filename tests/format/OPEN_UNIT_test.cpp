// Units: files that cannot be opened, the report on a full device, the
// console dialog that connects unit 20, and SAME_FILE.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FMTTEST.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

namespace {

// Runs f on the state; the stop status, or -1 when it did not stop.
template <class F>
int stop_status(F f) {
  // Catches StopRun alone; any other exception reaches the test framework and fails the test. The
  // -1 keeps a normal return apart from a stop with status 0 or 1.
  try {
    f();
  } catch (const StopRun& s) {
    return s.status;
  }
  return -1;
}

TEST(FormatOpenUnit, AFileThatCannotBeOpenedEndsTheRunNamingItAndTheReason) {
  ScratchDir dir;
  // The last case below uses this regular file as if it were a directory, which gives the reason
  // Not a directory.
  put_file(dir.file("deck.inp"), "TITLE\n");
  ::mkdir(dir.file("adir").c_str(), 0755);
  struct Case {
    int unit;
    std::string name;
    std::string message;
  };
  // The unit number picks the wording: 1 is the INPUT FILE, 2 the REPORT FILE, 3 the DATA FILE.
  // Linux lets a directory be opened for reading and fails only the read, so the adir case on unit
  // 1 checks a refusal that a plain open would not give.
  const Case kCases[] = {
      {1, dir.file("nosuch.inp"),
       " CANNOT OPEN THE INPUT FILE " + dir.file("nosuch.inp") + ": No such file or directory"},
      {3, dir.file("GELVARN.THM"),
       " CANNOT OPEN THE DATA FILE " + dir.file("GELVARN.THM") + ": No such file or directory"},
      {1, dir.file("adir"), " CANNOT OPEN THE INPUT FILE " + dir.file("adir") + ": Is a directory"},
      {2, dir.file("adir"), " CANNOT OPEN THE REPORT FILE " + dir.file("adir") + ": Is a directory"},
      {2, dir.file("nodir/deck.rep"),
       " CANNOT OPEN THE REPORT FILE " + dir.file("nodir/deck.rep") + ": No such file or directory"},
      {1, dir.file("deck.inp/x"),
       " CANNOT OPEN THE INPUT FILE " + dir.file("deck.inp/x") + ": Not a directory"},
  };
  for (const Case& c : kCases) {
    MemState m;
    EXPECT_EQ(stop_status([&] { OPEN_UNIT(*m.st, c.unit, c.name); }), 1) << c.name;
    EXPECT_EQ(m.console(), "\n" + c.message + "\nStop - Program terminated.\n");
  }
}

TEST(FormatOpenUnit, AnUnreadableInputFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  ScratchDir dir;
  put_file(dir.file("deck.inp"), "TITLE\n");
  ::chmod(dir.file("deck.inp").c_str(), 0);
  MemState m;
  // With mode 0 the file exists but cannot be read, so the reason must be Permission denied and
  // not a missing file.
  EXPECT_EQ(stop_status([&] { OPEN_UNIT(*m.st, 1, dir.file("deck.inp")); }), 1);
  EXPECT_NE(m.console().find("CANNOT OPEN THE INPUT FILE " + dir.file("deck.inp") +
                             ": Permission denied"),
            std::string::npos);
}

TEST(FormatOpenUnit, TheReportIsEmptiedWhenItExists) {
  ScratchDir dir;
  put_file(dir.file("deck.rep"), "AN OLD REPORT\n");
  MemState m;
  OPEN_UNIT(*m.st, 2, dir.file("deck.rep"));
  static const Format F_DONE = FORMAT(" (1X,'NEW')");
  WRITE(*m.st, 2, F_DONE);
  std::fflush(m.st->io.rep.fp);
  // The old text is longer than the new, so a file overwritten without being emptied would still
  // show its tail.
  EXPECT_EQ(slurp(dir.file("deck.rep")), " NEW\n");
}

// A whole run whose console reads the answers: its status and console text.
std::pair<int, std::string> run_with_console(State& st, const std::string& answers) {
  // fmemopen takes a non-const pointer, but a stream in mode r only reads the buffer. The stream
  // is closed before the return, so answers outlives it.
  std::FILE* in = ::fmemopen(const_cast<char*>(answers.data()), answers.size(), "r");
  char* out = nullptr;
  std::size_t len = 0;
  std::FILE* con = ::open_memstream(&out, &len);
  st.io.con_in = in;
  st.io.con_out = con;
  const int status = RUN(st);
  std::fclose(in);
  // The buffer and length of open_memstream are sure to be current only after a flush or close, so
  // the stream is closed before the text is copied. Freeing the buffer is then up to the caller.
  std::fclose(con);
  std::string console(out, len);
  std::free(out);
  // The streams are closed, so the state must not keep pointers to them.
  st.io.con_in = nullptr;
  st.io.con_out = nullptr;
  return {status, console};
}

TEST(FormatOpenUnit, AWholeRunWithAMissingInputFileNamesIt) {
  auto st = std::make_unique<State>();
  ScratchDir dir;
  const auto [status, console] = run_with_console(*st, dir.file("nosuch.inp") + "\n");
  EXPECT_NE(status, 0);
  EXPECT_NE(console.find(" CANNOT OPEN THE INPUT FILE " + dir.file("nosuch.inp") +
                         ": No such file or directory\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(console.substr(console.size() - 27), "Stop - Program terminated.\n");
}

TEST(FormatOpenUnit, AWholeRunWithItsReportOnAFullDeviceFails) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto st = std::make_unique<State>();
  ScratchDir dir;
  put_file(dir.file("deck.inp"), "");
  st->io.thm_path = dir.file("GELVARN.THM");  // none: the run stops once the banner is written
  const auto [status, console] = run_with_console(*st, dir.file("deck.inp") + "\n/dev/full\n");
  EXPECT_NE(status, 0);
  // The missing data file could by itself make the status nonzero, so this message is what shows
  // that the failed report was noticed.
  EXPECT_NE(console.find("THE REPORT FILE /dev/full COULD NOT BE WRITTEN IN FULL: No space left on device"),
            std::string::npos)
      << console;
}

// ---- unit 20 ----

struct Listing {
  MemState m;
  ScratchDir dir;
  // Connects the input and the report first, because the unit 20 dialog refuses their names and
  // builds its fallback name from the report's.
  explicit Listing(const std::string& answers) : m(answers) {
    put_file(dir.file("deck.inp"), "TITLE\n");
    OPEN_UNIT(*m.st, 1, dir.file("deck.inp"));
    OPEN_UNIT(*m.st, 2, dir.file("deck.rep"));
  }
  std::string report() {
    std::fflush(m.st->io.rep.fp);
    return slurp(dir.file("deck.rep"));
  }
};

const Format& f_delta() {
  // Each write of this format makes two records, an empty one from the slash and then the text.
  static const Format F = FORMAT(" (/1X,'DELTA VALUES')");
  return F;
}

TEST(FormatUnit20, TheFirstRecordAsksForTheFileNameAgainWhileItIsBlank) {
  ScratchDir names;
  Listing l("\n   \n" + names.file("solver.lst") + "\n");
  WRITE(*l.m.st, 20, f_delta());
  WRITE(*l.m.st, 20, f_delta());  // connected once: no second question
  EXPECT_EQ(l.m.console(),
            " UNIT 20?\n"
            " File name missing or blank - Please enter name\n"
            " File name missing or blank - Please enter name\n");
  std::fflush(l.m.st->io.lst.fp);
  EXPECT_EQ(slurp(names.file("solver.lst")), "\n DELTA VALUES\n\n DELTA VALUES\n");
  EXPECT_EQ(l.report(), "");  // the listing never reaches the report
  // Two writes of two records each make 4.
  EXPECT_EQ(l.m.st->io.lst.line, 4);
}

TEST(FormatUnit20, WithoutAnAnswerTheListingGoesBesideTheReport) {
  // The console input ends (a batch run with the two names piped in): the
  // listing is named after the report, and the run goes on.
  Listing l("\n");
  // The one empty line uses up the console input, so the dialog asks again and then meets the end
  // of the input.
  WRITE(*l.m.st, 20, f_delta());
  const std::string lst = l.dir.file("deck.rep") + ".lst";
  EXPECT_EQ(l.m.console(),
            " UNIT 20?\n"
            " File name missing or blank - Please enter name\n"
            " NO NAME FOR UNIT 20 CAME FROM THE CONSOLE; THE LISTING GOES TO " + lst + "\n");
  std::fflush(l.m.st->io.lst.fp);
  EXPECT_EQ(slurp(lst), "\n DELTA VALUES\n");
  EXPECT_EQ(l.report(), "");
  // Without any console to read from, the same.
  Listing none("");
  // Closed and then set to null by hand, so that the destructor of MemState does not close it a
  // second time.
  std::fclose(none.m.st->io.con_in);
  none.m.st->io.con_in = nullptr;
  WRITE(*none.m.st, 20, f_delta());
  std::fflush(none.m.st->io.lst.fp);
  EXPECT_EQ(slurp(none.dir.file("deck.rep") + ".lst"), "\n DELTA VALUES\n");
}

TEST(FormatUnit20, TheReportTheInputAndTheDataFileAreRefused) {
  ScratchDir names;
  Listing l("");
  ::symlink(l.dir.file("deck.rep").c_str(), names.file("link.rep").c_str());
  put_file(l.dir.file("GELVARN.THM"), "END\n");
  OPEN_UNIT(*l.m.st, 3, l.dir.file("GELVARN.THM"));
  // A link to the report, the report, the input file, the data file, then a new name.
  const std::string answers = names.file("link.rep") + "\n" + l.dir.file("deck.rep") + "\n" +
                              l.dir.file("deck.inp") + "\n" + l.dir.file("GELVARN.THM") + "\n" +
                              names.file("ok.lst") + "\n";
  // The answers hold paths inside l.dir, which exists only once l is built, so the console stream
  // is swapped afterwards. The first stream is closed here because the destructor closes just the
  // one that con_in then holds.
  std::fclose(l.m.st->io.con_in);
  l.m.st->io.con_in = ::fmemopen(const_cast<char*>(answers.data()), answers.size(), "r");
  WRITE(*l.m.st, 20, f_delta());
  // Five answers give four refusals; the last name is accepted without a further line, and the
  // opening question is not repeated.
  EXPECT_EQ(l.m.console(),
            " UNIT 20?\n"
            " " + names.file("link.rep") + " IS THE REPORT FILE; GIVE ANOTHER NAME FOR UNIT 20.\n"
            " " + l.dir.file("deck.rep") + " IS THE REPORT FILE; GIVE ANOTHER NAME FOR UNIT 20.\n"
            " " + l.dir.file("deck.inp") + " IS THE INPUT FILE; GIVE ANOTHER NAME FOR UNIT 20.\n"
            " " + l.dir.file("GELVARN.THM") + " IS THE DATA FILE; GIVE ANOTHER NAME FOR UNIT 20.\n");
  std::fflush(l.m.st->io.lst.fp);
  EXPECT_EQ(slurp(names.file("ok.lst")), "\n DELTA VALUES\n");
  EXPECT_EQ(l.report(), "");
  EXPECT_EQ(slurp(l.dir.file("GELVARN.THM")), "END\n");
}

TEST(FormatSameFile, OneExistingFileUnderTwoNames) {
  ScratchDir dir;
  put_file(dir.file("a.txt"), "A\n");
  put_file(dir.file("b.txt"), "B\n");
  ::symlink(dir.file("a.txt").c_str(), dir.file("link.txt").c_str());
  EXPECT_TRUE(SAME_FILE(dir.file("a.txt"), dir.file("a.txt")));
  // The two names differ as strings, so comparing the text of the paths would not be enough.
  EXPECT_TRUE(SAME_FILE(dir.file("a.txt"), dir.path + "/./a.txt"));
  EXPECT_TRUE(SAME_FILE(dir.file("link.txt"), dir.file("a.txt")));  // links are followed
  EXPECT_FALSE(SAME_FILE(dir.file("a.txt"), dir.file("b.txt")));
  EXPECT_FALSE(SAME_FILE(dir.file("none.txt"), dir.file("none.txt")));  // no file: never the same
  EXPECT_FALSE(SAME_FILE("", dir.file("a.txt")));
}

}  // namespace
