// The program as separate processes: two runs on one report at once, each
// of SIGTERM and SIGINT sent to a run under way, a line of 50 MB, and the
// console closed.  Each test starts the gelvarn executable in a scratch
// directory with its answers on standard input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/RUNDECK.h"
#include "common/SCRATCH.h"

namespace fs = std::filesystem;

namespace {

// A scratch directory of its own with the shipped data file.
struct DataDir : Scratch {
  DataDir() : Scratch("gelvarn-proc") { fs::copy_file(shipped_thm_path(), path("GELVARN.THM")); }
};

// A deck that runs far longer than any test waits: the reaction-path
// example, over and over.
std::string long_deck() {
  const std::string one = slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/heating.inp");
  std::string deck;
  for (int k = 0; k < 5000; ++k) deck += one;
  return deck;
}

// Starts gelvarn in dir with the file `answers` on standard input and the
// console into `console` (standard output closed when console is empty).
pid_t start(const std::string& dir, const std::string& answers, const std::string& console) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: signals as a shell gives them to a program it starts.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  if (::chdir(dir.c_str()) != 0) ::_exit(101);
  const int in = ::open(answers.c_str(), O_RDONLY);
  if (in < 0 || ::dup2(in, 0) < 0) ::_exit(102);
  const int err = ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err < 0 || ::dup2(err, 2) < 0) ::_exit(103);
  if (console.empty()) {
    ::close(1);
  } else {
    const int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, 1) < 0) ::_exit(103);
  }
  ::execl(GELVARN_EXE, GELVARN_EXE, static_cast<char*>(nullptr));
  ::_exit(104);
}

// Waits for the process; its exit status (128 + n when killed by signal n)
// and its peak resident memory in kB.
int finish(pid_t pid, long* max_rss_kb = nullptr) {
  int ws = 0;
  struct rusage ru {};
  ::wait4(pid, &ws, 0, &ru);
  if (max_rss_kb) *max_rss_kb = ru.ru_maxrss;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Waits until the file holds at least n bytes (false after 60 s).
bool grows_to(const std::string& path, long n) {
  for (int k = 0; k < 6000; ++k) {
    struct stat sb;
    if (::stat(path.c_str(), &sb) == 0 && sb.st_size >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string last_line(const std::string& text) {
  if (text.empty() || text.back() != '\n') return "<no line end>";
  const std::size_t b = text.rfind('\n', text.size() - 2);
  return text.substr(b == std::string::npos ? 0 : b + 1, text.size() - (b + 1) - 1);
}

TEST(Process, ASecondRunOnTheSameReportIsRefusedAndTheFirstReportStaysWhole) {
  DataDir s;
  put_file(s.path("long.inp"), long_deck());
  put_file(s.path("small.inp"), slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/calcite.inp"));
  put_file(s.path("a.ans"), "long.inp\nsame.rep\n");
  put_file(s.path("b.ans"), "small.inp\nsame.rep\n");
  // The second run names the report by a symbolic link and by a hard link too.
  ::symlink("same.rep", s.path("link.rep").c_str());
  put_file(s.path("c.ans"), "small.inp\nlink.rep\n");
  const pid_t a = start(s.dir, s.path("a.ans"), s.path("a.con"));
  ASSERT_TRUE(grows_to(s.path("same.rep"), 1));
  ::link(s.path("same.rep").c_str(), s.path("hard.rep").c_str());
  put_file(s.path("d.ans"), "small.inp\nhard.rep\n");
  for (const char* second : {"b", "c", "d"}) {
    const pid_t b = start(s.dir, s.path(std::string(second) + ".ans"), s.path("b.con"));
    EXPECT_EQ(finish(b), 1) << second;
    const std::string con = slurp(s.path("b.con"));
    EXPECT_NE(con.find(" IS BEING WRITTEN BY ANOTHER RUN\nStop - Program terminated.\n"),
              std::string::npos)
        << second << ": " << con;
  }
  ::kill(a, SIGTERM);
  EXPECT_EQ(finish(a), 128 + SIGTERM);
  const std::string rep = slurp(s.path("same.rep"));
  EXPECT_EQ(rep.find('\0'), std::string::npos) << "NUL bytes in the report";
  EXPECT_EQ(rep.find("CALCITE DISSOLVED"), std::string::npos) << "the second run's report mixed in";
  EXPECT_EQ(last_line(rep), " THE RUN WAS INTERRUPTED BY SIGTERM (SIGNAL 15); THE REPORT ENDS HERE.");
}

TEST(Process, EachSignalEndsTheRunWithALastLineAndItsStatus) {
  for (const int sig : {SIGTERM, SIGINT}) {
    DataDir s;
    put_file(s.path("long.inp"), long_deck());
    put_file(s.path("a.ans"), "long.inp\nlong.rep\n");
    const pid_t a = start(s.dir, s.path("a.ans"), s.path("a.con"));
    ASSERT_TRUE(grows_to(s.path("long.rep"), 200000));
    ::kill(a, sig);
    EXPECT_EQ(finish(a), 128 + sig) << sig;
    const std::string rep = slurp(s.path("long.rep"));
    const std::string name = sig == SIGTERM ? "SIGTERM (SIGNAL 15)" : "SIGINT (SIGNAL 2)";
    const std::string last = " THE RUN WAS INTERRUPTED BY " + name + "; THE REPORT ENDS HERE.";
    EXPECT_EQ(last_line(rep), last);
    EXPECT_EQ(rep.find('\0'), std::string::npos);
    const std::string con = slurp(s.path("a.con"));
    EXPECT_NE(con.find(last + "\nStop - Program terminated.\n"), std::string::npos) << con;
  }
}

TEST(Process, ALineOf50MBTakesNoMoreMemoryThanAShortOne) {
  DataDir s;
  const std::string deck = slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/calcite.inp");
  put_file(s.path("short.inp"), deck);
  // The title card, then 50 MB more on the same line.
  const std::size_t nl = deck.find('\n');
  put_file(s.path("huge.inp"), deck.substr(0, nl) + std::string(80 - nl, ' ') +
                              std::string(50u << 20, 'x') + deck.substr(nl));
  long rss_short = 0, rss_huge = 0;
  put_file(s.path("a.ans"), "short.inp\nshort.rep\n");
  EXPECT_EQ(finish(start(s.dir, s.path("a.ans"), s.path("a.con")), &rss_short), 0);
  put_file(s.path("b.ans"), "huge.inp\nhuge.rep\n");
  EXPECT_EQ(finish(start(s.dir, s.path("b.ans"), s.path("b.con")), &rss_huge), 0);
  EXPECT_EQ(slurp(s.path("huge.rep")), slurp(s.path("short.rep")));
  EXPECT_LT(rss_huge, rss_short + 4096) << "peak resident memory in kB";
}

TEST(Process, AClosedConsoleIsNamedOnStandardError) {
  DataDir s;
  put_file(s.path("deck.inp"), slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/calcite.inp"));
  put_file(s.path("a.ans"), "deck.inp\ndeck.rep\n");
  EXPECT_EQ(finish(start(s.dir, s.path("a.ans"), "")), 1);
  EXPECT_EQ(slurp(s.path("stderr.txt")),
            "GELVARN: ERROR WRITING TO THE CONSOLE (STANDARD OUTPUT): Bad file descriptor\n");
}

}  // namespace
