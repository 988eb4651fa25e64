// The command line: options and their spellings, the report's name and
// "-", usage errors, the places the data file is looked for, the refusals
// that keep the user's files whole, the progress line on a terminal and
// the SHA-256 of --version.  Every run is a whole run in the test process,
// in a scratch directory made the current directory, with standard output
// and standard error caught in memory.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/CAPTURE.h"
#include "common/RUNDECK.h"
#include "common/SCRATCH.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

using gelvarn::default_report;
using gelvarn::run_args;
using gelvarn::sha256_file;
using gelvarn::sha256_text;
using gelvarn::thm_path;

namespace fs = std::filesystem;

namespace {

// The smallest deck these tests need: a title line, an option line of ten digits all zero, and
// END. Tests look for the title FIRST PROBLEM in a report to know that the deck was read and run.
const char kDeck[] = "FIRST PROBLEM\n0000000000\nEND\n";
// The root of the source tree, fixed when the tests are built. It has to be an absolute path,
// because the tests read examples from it after WorkDir has changed the current directory.
const std::string kSource = GELVARN_SOURCE_DIR;

// What one run left behind. A status of -1 means run_args has not returned a value yet; out stays
// empty when the test supplies its own stream for standard output.
struct Call {
  int status = -1;
  std::string out, err;
};

// A scratch directory that is the current directory while the test runs.
struct WorkDir : Scratch {
  WorkDir() : Scratch("gelvarn-args") { enter(); }
};

// run_args on st with argv {"gelvarn", args...}; out, when given, is the
// stream that stands for standard output.
Call run(State& st, const std::vector<std::string>& args, std::FILE* out = nullptr) {
  // The pointers lead into the strings of args, so args must outlive the call. No null pointer
  // follows the last argument: run_args gets the number of entries and has to go by it.
  std::vector<const char*> argv{"gelvarn"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  MemStream o, e;
  Call c;
  c.status = run_args(st, static_cast<int>(argv.size()), argv.data(),
                      out != nullptr ? out : o.fp(), e.fp());
  // A stream passed in by the test stays the test's to inspect and close, so only text written to
  // the stream in memory is copied here.
  if (out == nullptr) c.out = o.text();
  c.err = e.text();
  return c;
}

// The State is made for this one run and dropped with it. A test that looks at st->io afterwards,
// or sets it beforehand, must call the other overload with a State of its own.
Call run(const std::vector<std::string>& args) {
  auto st = std::make_unique<State>();
  return run(*st, args);
}

// Without a newline find gives npos, and substr then returns the whole string.
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// ---- the report's name ----

TEST(RunArgs, DefaultReportReplacesTheLastExtension) {
  // Only what follows the last dot of the last path component is replaced: wells.2024.inp keeps
  // .2024 and loses .inp. In "deck." the extension is empty, and the dot is replaced with it,
  // giving deck.out and not deck..out.
  const struct { const char* input; const char* report; } cases[] = {
      {"deck.inp", "deck.out"},
      {"deck", "deck.out"},
      {"wells.2024.inp", "wells.2024.out"},
      {"runs.v2/deck", "runs.v2/deck.out"},   // a dot in a directory is no extension
      {"runs.v2/deck.inp", "runs.v2/deck.out"},
      {".deck", ".deck.out"},                 // a leading dot begins the name
      {"dir/.deck", "dir/.deck.out"},
      {"deck.", "deck.out"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_report(c.input), c.report) << c.input;
}

TEST(RunArgs, ReportIsNamedAfterTheInputByDefault) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  const Call c = run({"deck.inp"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(slurp("deck.out").find("FIRST PROBLEM"), std::string::npos);
}

// ---- the console of argument mode ----

TEST(RunArgs, NoBannerNoPromptsNoStopLineAndNothingOnStandardOutput) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  const Call c = run({"deck.inp", "deck.rep"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, " DONE!\n");
  // The report is the dialog's: it opens with the banner.
  EXPECT_EQ(slurp("deck.rep").substr(0, 8), "\n\n\n\n ***");
}

TEST(RunArgs, QuietLeavesOnlyErrors) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  // The third spelling is a long option cut short; --qu is enough to mean --quiet.
  for (const char* q : {"-q", "--quiet", "--qu"}) {
    const Call ok = run({q, "deck.inp", "deck.rep"});
    EXPECT_EQ(ok.status, 0) << q;
    EXPECT_EQ(ok.err, "") << q;
    // The same option with a missing input shows that quiet silences the DONE! line but not the
    // message of a failure.
    const Call bad = run({q, "missing.inp", "deck.rep"});
    EXPECT_EQ(bad.status, 1) << q;
    EXPECT_NE(bad.err.find("missing.inp"), std::string::npos) << q << ": " << bad.err;
  }
}

TEST(RunArgs, DashReportGoesToStandardOutput) {
  WorkDir s;
  const std::string deck = slurp(kSource + "/examples/river.inp");
  s.put("river.inp", deck);
  const Call c = run({"river.inp", "-"});
  EXPECT_EQ(c.status, 0) << c.err;
  // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print both whole reports on
  // a failure.
  EXPECT_TRUE(c.out == slurp(kSource + "/examples/river.out")) << "the report on stdout differs";
  EXPECT_EQ(c.err, " DONE!\n");
  // The dash must be taken as a stream and not as a file name, and the default report name must
  // not be used beside it.
  EXPECT_FALSE(fs::exists("-"));
  EXPECT_FALSE(fs::exists("river.out"));
}

TEST(RunArgs, DashReportOnAFullDeviceIsAFailure) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  // Writes to this device fail with "No space left on device". Since stdio buffers, a short report
  // may meet the error only when the stream is flushed, so the run has to flush and check before
  // it settles its status.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  auto st = std::make_unique<State>();
  const Call c = run(*st, {"deck.inp", "-"}, full);
  std::fclose(full);
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("(standard output)"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("No space left on device"), std::string::npos) << c.err;
}

TEST(RunArgs, StandardOutputThatIsTheInputFileIsRefused) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  // Append mode leaves the deck's content in place on opening, so the input can still be read and
  // compared afterwards. The report's name is only "-", so the clash has to be found from the open
  // stream and not by comparing names.
  std::FILE* appended = std::fopen("deck.inp", "a");  // as a shell's >> deck.inp
  auto st = std::make_unique<State>();
  const Call c = run(*st, {"deck.inp", "-"}, appended);
  std::fclose(appended);
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("deck.inp"), std::string::npos) << c.err;
  EXPECT_EQ(slurp("deck.inp"), kDeck);
}

TEST(RunArgs, FatalMessageReachesStandardError) {
  WorkDir s;
  // The seawater computed, then 51 steps at calcite equilibrium asked for:
  // above the limit of 50 (a fatal stop that writes to the report only).
  std::string deck = slurp(kSource + "/examples/seawater.inp");
  // opt is the start of the second line, the option line; the replacement runs from there up to,
  // but not including, its newline. With a title of 5 characters the newline is at 5 and opt is 6.
  const std::size_t opt = deck.find('\n') + 1;
  deck.replace(opt, deck.find('\n', opt) - opt, "0050000000510");
  // rfind picks the END that closes the deck. A MINERALS block with an END line of its own goes in
  // before a new closing END, so everything the example held earlier stays as it was.
  deck.replace(deck.rfind("END"), 3,
               "MINERALS\nCalcite    2          6.0    -8.480\n   4      1.000  15      1.000\n"
               "END        0\nEND");
  s.put("deck.inp", deck);
  const Call c = run({"deck.inp", "deck.rep"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("IS ABOVE THE LIMIT OF 50."), std::string::npos) << c.err;
  EXPECT_EQ(c.err.find("Stop - Program terminated."), std::string::npos) << c.err;
  EXPECT_NE(slurp("deck.rep").find("IS ABOVE THE LIMIT OF 50."), std::string::npos);
}

// ---- --help, --version and usage errors ----

TEST(RunArgs, HelpGoesToStandardOutputWithStatusZero) {
  for (const char* h : {"-h", "--help", "--he"}) {
    const Call c = run({h});
    EXPECT_EQ(c.status, 0) << h;
    EXPECT_EQ(first_line(c.out), "Usage: gelvarn [OPTIONS] INPUT [REPORT]") << h;
    EXPECT_NE(c.out.find("--keep-going"), std::string::npos) << h;
    EXPECT_EQ(c.err, "") << h;
  }
}

TEST(RunArgs, VersionNamesTheDataFileOfThisDirectoryAndItsChecksum) {
  WorkDir s;
  // A data file of one END line is enough for these runs, and its checksum can be worked out in
  // the test from the same text.
  s.put("GELVARN.THM", "END\n");
  const std::string here = fs::current_path().string();
  for (const char* v : {"-V", "--version", "--vers"}) {
    const Call c = run({v});
    EXPECT_EQ(c.status, 0) << v << c.err;
    EXPECT_EQ(c.out.substr(0, 8), "gelvarn ") << v;
    // The file is found under its bare name but must be printed with the directory in front, so
    // that the user can tell which copy was meant.
    EXPECT_NE(c.out.find("\ndata file: " + here + "/GELVARN.THM\n"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("\nSHA-256: " + sha256_text("END\n") + "\n"), std::string::npos) << c.out;
  }
  // With --data, before or after, that file is named.
  s.put("my.thm", "END\nEND\n");
  // In the second row -V comes before the option that names the file. The whole command line must
  // therefore be read before the version is printed; acting on -V at once would name the wrong
  // file.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--data", "my.thm", "-V"},
                                               std::vector<std::string>{"-V", "-dmy.thm"}}) {
    const Call c = run(args);
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.out.find("data file: " + here + "/my.thm\nSHA-256: " + sha256_text("END\nEND\n")),
              std::string::npos)
        << c.out;
  }
}

TEST(RunArgs, VersionSaysWhenTheDataFileCannotBeRead) {
  WorkDir s;
  fs::create_directory("GELVARN.THM");
  const Call c = run({"--version"});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out.substr(0, 8), "gelvarn ");
  EXPECT_NE(c.err.find("GELVARN.THM"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("directory"), std::string::npos) << c.err;
  // A path is taken as given; a bare name is also looked for among the shipped data files.
  const Call d = run({"--version", "--data", "./nosuch.thm"});
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("/nosuch.thm cannot be read: No such file or directory"), std::string::npos)
      << d.err;
  const Call e = run({"--version", "--data", "nosuch.thm"});
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.err.find("THE DATA FILE nosuch.thm NAMED WITH --data WAS NOT FOUND."),
            std::string::npos)
      << e.err;
}

TEST(RunArgs, UsageErrorsAreOneLineNamingTheFaultAndGiveStatus64) {
  const struct { std::vector<std::string> args; const char* line; } cases[] = {
      {{"-x", "deck.inp"}, "gelvarn: unknown option -x"},
      {{"-kx", "deck.inp"}, "gelvarn: unknown option -x (in -kx)"},
      {{"--bogus", "deck.inp"}, "gelvarn: unknown option --bogus"},
      {{"--data"}, "gelvarn: option --data needs a file name"},
      {{"deck.inp", "-d"}, "gelvarn: option -d needs a file name"},
      {{"--listing"}, "gelvarn: option --listing needs a file name"},
      {{"--data=", "deck.inp"}, "gelvarn: option --data needs a file name, not an empty one"},
      {{"-d", "", "deck.inp"}, "gelvarn: option -d needs a file name, not an empty one"},
      {{"--help=yes"}, "gelvarn: option --help takes no value (--help=yes)"},
      {{"--quiet=1", "deck.inp"}, "gelvarn: option --quiet takes no value (--quiet=1)"},
      {{"-q"}, "gelvarn: no INPUT file given"},
      {{"--"}, "gelvarn: no INPUT file given"},
      {{"a.inp", "b.out", "c"}, "gelvarn: too many arguments: c (give INPUT and at most REPORT)"},
      {{"-", "b.out"}, "gelvarn: the INPUT cannot be standard input (\"-\"); give the input file's name"},
      {{"", "b.out"}, "gelvarn: an empty file name was given"},
  };
  for (const auto& c : cases) {
    const Call r = run(c.args);
    EXPECT_EQ(r.status, 64) << c.line;
    EXPECT_EQ(r.out, "") << c.line;
    EXPECT_EQ(r.err, std::string(c.line) + "; try --help\n") << c.line;
  }
}

// ---- the options that reach the run ----

TEST(RunArgs, EverySpellingOfDataNamesTheDataFile) {
  WorkDir s;
  s.put("deck.inp", "LIST THE DATA FILE\n1000000000\nEND\n");  // option 1: the data file listed
  s.put("my.thm", "END\n");
  // A value may follow as the next argument, joined to the short letter, or after an equals sign.
  // In -qd the last letter of the cluster takes the next argument, and options may also come after
  // the input name.
  const std::vector<std::vector<std::string>> spellings = {
      {"-d", "my.thm", "deck.inp"}, {"-dmy.thm", "deck.inp"},     {"--data", "my.thm", "deck.inp"},
      {"--data=my.thm", "deck.inp"}, {"--da=my.thm", "deck.inp"}, {"deck.inp", "--data", "my.thm"},
      {"-qd", "my.thm", "deck.inp"},
  };
  for (const auto& args : spellings) {
    auto st = std::make_unique<State>();
    const Call c = run(*st, args);
    EXPECT_EQ(c.status, 0) << args[0] << c.err;
    EXPECT_EQ(st->io.thm_name, "my.thm") << args[0];
    // The shipped data file would list its ELEMENTS block.
    EXPECT_EQ(slurp("deck.out").find("ELEMENTS"), std::string::npos) << args[0];
  }
}

TEST(RunArgs, MissingFilesAreNamedWithStatusOne) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  const struct { std::vector<std::string> args; const char* says; } cases[] = {
      {{"missing.inp"}, "CANNOT OPEN THE INPUT FILE missing.inp: No such file or directory"},
      {{"-d", "./nosuch.thm", "deck.inp"}, "CANNOT OPEN THE DATA FILE ./nosuch.thm: No such file"},
      {{"-d", "nosuch.thm", "deck.inp"}, "THE DATA FILE nosuch.thm NAMED WITH --data WAS NOT FOUND."},
      {{"deck.inp", "no/such/dir.rep"}, "CANNOT OPEN THE REPORT FILE no/such/dir.rep"},
      {{"-d", ".", "deck.inp"}, "CANNOT OPEN THE DATA FILE .: Is a directory"},
      // A FIFO is refused at once, never waited on.
      {{"-d", "fifo.thm", "deck.inp"}, "CANNOT OPEN THE DATA FILE fifo.thm: it is not a regular file"},
      // The default report of kept.out is kept.out itself.
      {{"kept.out"}, "THE OUTPUT FILE kept.out IS THE INPUT FILE"},
  };
  ::mkfifo("fifo.thm", 0600);
  s.put("kept.out", kDeck);
  for (const auto& c : cases) {
    const Call r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(slurp("kept.out"), kDeck);
}

TEST(RunArgs, ListingGoesToTheFileNamedWithoutAsking) {
  WorkDir s;
  // The seawater deck with option 9: the solver's systems are listed.
  std::string deck = slurp(kSource + "/examples/seawater.inp");
  const std::size_t opt = deck.find('\n') + 1;
  // Options are counted from 1 and characters from 0, so option 9 is at opt + 8; a line of ten
  // zeros would become 0000000010.
  deck[opt + 8] = '1';
  s.put("sw.inp", deck);
  // The last two rows differ in how the name is made: beside a report, .lst is added to the full
  // name, so sw.rep gives sw.rep.lst; beside the input it replaces the extension, so sw.inp gives
  // sw.lst. Each row has its own listing name, as all the runs share one directory.
  const struct { std::vector<std::string> args; const char* file; } cases[] = {
      {{"-l", "a.lst", "sw.inp"}, "a.lst"},
      {{"-lb.lst", "sw.inp"}, "b.lst"},
      {{"--listing", "c.lst", "sw.inp"}, "c.lst"},
      {{"--listing=d.lst", "sw.inp"}, "d.lst"},
      {{"--li=e.lst", "sw.inp"}, "e.lst"},
      {{"sw.inp", "sw.rep"}, "sw.rep.lst"},   // none named: beside the report
      {{"sw.inp", "-"}, "sw.lst"},            // report on stdout: beside the input
  };
  for (const auto& c : cases) {
    const Call r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.file << r.err;
    EXPECT_GT(slurp(c.file).size(), 100u) << c.file;
    EXPECT_EQ(r.err.find("UNIT 20"), std::string::npos) << r.err;
  }
}

TEST(RunArgs, ListingThatIsTheInputFileIsRefused) {
  WorkDir s;
  std::string deck = slurp(kSource + "/examples/seawater.inp");
  deck[deck.find('\n') + 1 + 8] = '1';
  s.put("sw.inp", deck);
  // The first sw.inp belongs to -l and the second is the INPUT. Opening the listing for writing
  // before comparing the two would empty the deck, which the last check would show.
  const Call r = run({"-l", "sw.inp", "sw.inp", "sw.rep"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("THE LISTING FILE sw.inp IS THE INPUT FILE"), std::string::npos) << r.err;
  EXPECT_EQ(slurp("sw.inp"), deck);
}

TEST(RunArgs, KeepGoingIsSetByEachSpelling) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  for (const char* k : {"-k", "--keep-going", "--keep", "-kq"}) {
    auto st = std::make_unique<State>();
    EXPECT_EQ(run(*st, {k, "deck.inp"}).status, 0) << k;
    EXPECT_TRUE(st->io.keep_going) << k;
  }
  // A fresh State is needed here, since the flag is kept in st->io and one used in the loop would
  // already have it set.
  auto st = std::make_unique<State>();
  run(*st, {"deck.inp"});
  EXPECT_FALSE(st->io.keep_going);
}

TEST(RunArgs, DoubleDashEndsTheOptions) {
  WorkDir s;
  s.put("-deck.inp", kDeck);
  // Without the double dash both names would be read as clusters of short options, beginning with
  // -d.
  const Call c = run({"-q", "--", "-deck.inp", "-deck.rep"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(slurp("-deck.rep").find("FIRST PROBLEM"), std::string::npos);
}

// ---- where the data file is found ----

TEST(RunArgs, DataFilePlacesInOrder) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  // The program file is empty because it is never started; only its place matters in finding the
  // data file beside it.
  s.put("opt/bin/gelvarn", "");  // an install: the program and its data beside it
  s.put("opt/share/gelvarn/GELVARN.THM", "END\n");
  s.put("env.thm", "END\n");
  s.put("given.thm", "END\n");
  // The installed copy is found from the program's path: from opt/bin/gelvarn up to opt, then down
  // to share/gelvarn/GELVARN.THM.
  const std::string inst = s.dir + "/opt/share/gelvarn/GELVARN.THM";
  // Each row takes away the place that won in the row before, while the installed copy is there
  // throughout. The name that wins therefore shows the order: option, environment, current
  // directory, installation.
  const struct {
    bool given, env, here;
    std::string want;
  } cases[] = {
      {true, true, true, "given.thm"},
      {false, true, true, "env.thm"},
      {false, false, true, "GELVARN.THM"},
      {false, false, false, inst},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // All rows share one directory, so the file made for the third row must be gone before the
    // fourth. The error code keeps remove from throwing if there is nothing to delete.
    fs::remove("GELVARN.THM", ec);
    if (c.here) s.put("GELVARN.THM", "END\n");
    auto st = std::make_unique<State>();
    // This path stands in for the program's own; otherwise the search would start from the test
    // program, which lies in the build tree.
    st->io.exe = s.dir + "/opt/bin/gelvarn";
    if (c.env) st->io.thm_env = "env.thm";
    std::vector<std::string> args{"deck.inp"};
    if (c.given) args = {"-d", "given.thm", "deck.inp"};
    const Call r = run(*st, args);
    EXPECT_EQ(r.status, 0) << c.want << r.err;
    EXPECT_EQ(st->io.thm_name, c.want);
  }
}

// --data NAME: as given here; a bare name not here, the shipped file of that name beside the
// program, else the source tree's; a path is never looked for elsewhere.  The heading names the
// file as it was given.
TEST(RunArgs, DataNamedByItsNameIsFoundAmongTheShippedFiles) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  s.put("opt/bin/gelvarn", "");
  s.put("opt/share/gelvarn/MINE.THM", "END\n");
  s.put("sub/MINE.THM", "END\n");
  const std::string inst = s.dir + "/opt/share/gelvarn/MINE.THM";
  const struct {
    const char* data;
    bool here, installed;  // MINE.THM in the current directory; the program installed in opt
    std::string want;      // the file read ("" the run stops)
  } cases[] = {
      {"MINE.THM", true, true, "MINE.THM"},                        // here first
      {"MINE.THM", false, true, inst},                             // beside the program
      {"GELVARN-MINE.THM", false, false, kSource + "/GELVARN-MINE.THM"},  // the source tree
      {"sub/MINE.THM", false, true, "sub/MINE.THM"},               // a path, as given
      {"./MINE.THM", false, true, ""},                             // a path: not looked for
      {"NONE.THM", false, true, ""},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove("MINE.THM", ec);
    if (c.here) s.put("MINE.THM", "END\n");
    auto st = std::make_unique<State>();
    if (c.installed) st->io.exe = s.dir + "/opt/bin/gelvarn";
    const Call r = run(*st, {"-d", c.data, "deck.inp"});
    if (c.want.empty()) {
      EXPECT_EQ(r.status, 1) << c.data;
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.data << r.err;
    EXPECT_EQ(st->io.thm_name, c.want) << c.data;
    EXPECT_NE(slurp("deck.out").find("THERMODYNAMIC DATA READ FROM THE FILE NAMED " +
                                     std::string(c.data) + ".\n"),
              std::string::npos)
        << c.data;
  }
  auto st = std::make_unique<State>();
  st->io.exe = s.dir + "/opt/bin/gelvarn";
  const Call r = run(*st, {"-d", "NONE.THM", "deck.inp"});
  for (const std::string& place :
       {s.dir + "/NONE.THM (the current directory): No such file",
        s.dir + "/opt/share/gelvarn/NONE.THM (installed beside the program): No such file",
        std::string("the source tree's data files: not looked at")})
    EXPECT_NE(r.err.find(place), std::string::npos) << place << "\n" << r.err;
}

// A name longer than the 23 columns the heading's line has left is written whole.
TEST(RunArgs, ALongDataFileNameIsWrittenWholeInTheHeading) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  const std::string name = "a/data/file/of/a/rather/long/path/MY-OWN.THM";
  s.put(name, "END\n");
  auto st = std::make_unique<State>();
  ASSERT_EQ(run(*st, {"-d", name, "deck.inp"}).status, 0);
  EXPECT_NE(slurp("deck.out").find("\n            THERMODYNAMIC DATA READ FROM THE FILE NAMED " +
                                   name + ".\n"),
            std::string::npos);
}

TEST(RunArgs, ProgramInItsBuildTreeReadsTheSourceTreeCopy) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  auto st = std::make_unique<State>();  // the test program itself lies in the build tree
  EXPECT_EQ(run(*st, {"deck.inp"}).status, 0);
  EXPECT_EQ(st->io.thm_name, kSource + "/GELVARN.THM");
}

TEST(RunArgs, NoDataFileAnywhereListsEveryPlace) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  s.put("opt/bin/gelvarn", "");
  auto st = std::make_unique<State>();
  st->io.exe = s.dir + "/opt/bin/gelvarn";  // installed, without its data file
  const Call r = run(*st, {"deck.inp"});
  EXPECT_EQ(r.status, 1);
  // The message must account for each place in turn, with the reason it failed. The source tree's
  // copy is not looked at because the program's path set above lies outside the build tree.
  for (const std::string& place :
       {std::string("--data FILE: not given"), std::string("GELVARN_THM: not set"),
        s.dir + "/GELVARN.THM: No such file or directory",
        s.dir + "/opt/share/gelvarn/GELVARN.THM (installed beside the program): No such file",
        std::string("the source tree's copy: not looked at")})
    EXPECT_NE(r.err.find(place), std::string::npos) << place << "\n" << r.err;
  EXPECT_FALSE(fs::exists("deck.out")) << "a report was made for a run that could not start";
}

TEST(RunArgs, EnvironmentNamesTheDataFileOfTheDialogToo) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  s.put("GELVARN.THM", "END\n");
  s.put("env.thm", "END\n");
  auto st = std::make_unique<State>();
  // The variable's value is held in the State, so the test sets it there and leaves the
  // environment of the test process alone.
  st->io.thm_env = "env.thm";
  const RunResult r = run_console(*st, "deck.inp\ndeck.rep\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(st->io.thm_name, "env.thm");
}

TEST(RunArgs, EnvironmentNamingAMissingFileIsAnError) {
  WorkDir s;
  s.put("deck.inp", kDeck);
  s.put("GELVARN.THM", "END\n");  // not taken in its place
  auto st = std::make_unique<State>();
  st->io.thm_env = "gone.thm";
  const Call r = run(*st, {"deck.inp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("THE DATA FILE gone.thm NAMED BY GELVARN_THM CANNOT BE READ: No such file"),
            std::string::npos)
      << r.err;
}

// An entry GELVARN.THM here that cannot be read is the data file all the
// same: the run stops naming it, and never falls back to the shipped copy.
TEST(RunArgs, UnreadableDataFileHereStopsTheRunNamingIt) {
  // make is a plain function pointer, which a lambda without captures converts to. Each one
  // creates GELVARN.THM in the current directory, so it may be called only after WorkDir has been
  // entered. The link loop is a link that points to itself.
  const struct { const char* what; void (*make)(); const char* says; } cases[] = {
      {"dangling link", [] { fs::create_symlink("nowhere.thm", "GELVARN.THM"); },
       "it is a symbolic link to nowhere.thm, which does not exist"},
      {"link loop", [] { fs::create_symlink("GELVARN.THM", "GELVARN.THM"); },
       "it is a symbolic link that loops"},
      {"FIFO", [] { ::mkfifo("GELVARN.THM", 0600); }, "it is a FIFO (named pipe), not a file"},
      {"directory", [] { fs::create_directory("GELVARN.THM"); }, "it is a directory, not a file"},
  };
  for (const auto& c : cases) {
    // Each case needs a new directory because each puts a different kind of entry under the same
    // name.
    WorkDir s;
    s.put("deck.inp", kDeck);
    c.make();
    // The dialog and the command line share the directory and must give the same message. Neither
    // may leave deck.rep, or the check after the second run would find the first one's report.
    for (const bool dialog : {false, true}) {
      auto st = std::make_unique<State>();
      std::string err;
      int status;
      if (dialog) {
        const RunResult r = run_console(*st, "deck.inp\ndeck.rep\n");
        status = r.status;
        err = r.console;
      } else {
        const Call r = run(*st, {"deck.inp", "deck.rep"});
        status = r.status;
        err = r.err;
      }
      EXPECT_EQ(status, 1) << c.what;
      EXPECT_NE(err.find("THE DATA FILE GELVARN.THM IN THE CURRENT DIRECTORY CANNOT BE READ: " +
                         std::string(c.says)),
                std::string::npos)
          << c.what << "\n" << err;
      EXPECT_FALSE(fs::exists("deck.rep")) << c.what;
    }
  }
}

TEST(RunArgs, DataFileIsSettledOnceAndNotLookedForAgain) {
  WorkDir s;
  auto st = std::make_unique<State>();
  const std::string first = thm_path(*st);
  EXPECT_EQ(first, kSource + "/GELVARN.THM");
  s.put("GELVARN.THM", "END\n");  // appears after the look (a report, say)
  // The new file would win over the source tree's copy in a fresh search, so an unchanged answer
  // shows that the first result is kept in the State.
  EXPECT_EQ(thm_path(*st), first);
}

TEST(RunArgs, ReportNamedGelvarnThmHereIsRefused) {
  // Four spellings of one place, so comparing the text of the names is not enough. "@" stands for
  // the absolute path, which is known only once the scratch directory exists.
  for (const std::string name : {"GELVARN.THM", "./GELVARN.THM", "sub/../GELVARN.THM", "@"}) {
    WorkDir s;
    s.put("deck.inp", kDeck);
    // sub has to exist, or the path sub/../GELVARN.THM would lead nowhere.
    fs::create_directory("sub");
    const std::string report = name == "@" ? s.dir + "/GELVARN.THM" : name;
    for (const bool dialog : {false, true}) {
      auto st = std::make_unique<State>();
      std::string err;
      int status;
      if (dialog) {
        const RunResult r = run_console(*st, "deck.inp\n" + report + "\n");
        status = r.status;
        err = r.console;
      } else {
        const Call r = run(*st, {"deck.inp", report});
        status = r.status;
        err = r.err;
      }
      EXPECT_EQ(status, 1) << report;
      EXPECT_NE(err.find("WOULD BECOME THE DATA FILE GELVARN.THM"), std::string::npos) << err;
      // The refusal must come before the report is created. A file left by the first run would
      // also be taken as the data file by the second.
      EXPECT_FALSE(fs::exists("GELVARN.THM")) << report;
    }
  }
  // In another directory the name is the user's to choose.
  WorkDir s;
  s.put("deck.inp", kDeck);
  fs::create_directory("sub");
  EXPECT_EQ(run({"-q", "deck.inp", "sub/GELVARN.THM"}).status, 0);
}

// ---- the progress line ----

TEST(RunArgs, ProgressLineOnATerminalIsShownThenCleared) {
  WorkDir s;
  s.put("deck.inp", "WELL 4812\n0000000000\nEND\nWELL 4813\n0000000000\nEND\n");
  // Runs with standard error on a pseudo-terminal (and standard output too
  // when tty_out); returns what the terminal received.
  auto on_terminal = [](const char* report, bool tty_out, int& status) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. The other side can be opened only after grantpt and unlockpt; if a step fails, the
    // empty string returned makes the expectations below fail.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    std::string seen;
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return seen;
    std::FILE* tty = std::fopen(::ptsname(master), "w");
    if (tty == nullptr) return seen;
    auto st = std::make_unique<State>();
    st->io.prog_after = 0;  // at once, not after a second
    std::vector<const char*> argv{"gelvarn", "deck.inp", report};
    status = run_args(*st, 3, argv.data(), tty_out ? tty : stdout, tty);
    // Closing flushes what stdio still holds, so it must come before the reading. Nothing reads
    // the master while the run writes, so the decks have to stay short enough for the
    // pseudo-terminal to hold their output.
    std::fclose(tty);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[65536];
    // The master no longer blocks, so once everything has been taken read returns zero or an error
    // and the loop ends instead of waiting for more.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) seen.append(buf, n);
    ::close(master);
    return seen;
  };
  int status = -1;
  // The carriage return goes to the start of the line and the escape sequence \033[K erases from
  // there to its end, so DONE! is written on a cleared line. The final \r\n is the terminal's own
  // rendering of the \n written.
  EXPECT_EQ(on_terminal("deck.rep", false, status),
            "\rproblem 1 \u00b7 WELL 4812\033[K\r\033[K DONE!\r\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(slurp("deck.rep").find("problem 1"), std::string::npos);
  // The report on that terminal as well: no progress line to run into it.
  const std::string both = on_terminal("-", true, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(both.find("WELL 4813"), std::string::npos) << both;
  EXPECT_EQ(both.find("problem 1"), std::string::npos) << both;
}

// ---- SHA-256 ----

TEST(Sha256, TestVectorsOfFips180) {
  // FIPS 180-4 examples (NIST, "SHA-256" example computations).
  EXPECT_EQ(sha256_text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This message is 56 bytes long. With the padding byte and the 8 bytes of length it needs 65,
  // one more than a block of 64 holds, so the padding has to run into a second block.
  EXPECT_EQ(sha256_text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes are exactly 15625 blocks of 64, so the padding fills a block of its own after
  // a long run of full ones.
  EXPECT_EQ(sha256_text(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  WorkDir s;
  s.put("abc", "abc");
  std::string hex;
  // The rest relies on hex having been filled in, so a failure here ends the test. The file's
  // digest must equal that of the same bytes given as text, and a missing file is reported by
  // returning false.
  ASSERT_TRUE(sha256_file("abc", hex));
  EXPECT_EQ(hex, sha256_text("abc"));
  EXPECT_FALSE(sha256_file("nosuch", hex));
}

}  // namespace
