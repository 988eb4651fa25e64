// catch_signals, check_interrupt, restore_signals: a run asked to end by
// SIGTERM or SIGINT ends between two records, never inside one.  The
// handler only records the signal (all it may safely do); the run looks at
// it before every record it reads or writes and at a read or write that
// the signal broke off, and then ends through the stop routine: the report
// gets a last line saying that the run was interrupted, every file is
// closed, and the exit status is 128 + the signal number, as a shell
// reports a program killed by it.  The handler is set for one delivery: a
// second signal of the same kind ends the program at once.  A signal that
// was ignored when the run began stays ignored (a job started in the
// background by a script).
#include <signal.h>

#include <csignal>
#include <string>

#include "format/format.h"

namespace gelvarn {

namespace {

// The one value a signal handler may set; 0 while no signal has come.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int sig) { g_signal = sig; }

void catch_one(int sig, struct sigaction& old) {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked read returns at once
  ::sigaction(sig, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void catch_signals(State& st) {
  IO& io = st.io;
  g_signal = 0;
  catch_one(SIGTERM, io.old_term);
  catch_one(SIGINT, io.old_int);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ::sigaction(SIGPIPE, &ign, &io.old_pipe);
  io.signals_caught = true;
}

void check_interrupt(State& st) {
  const int sig = g_signal;
  if (sig == 0) return;
  g_signal = 0;
  const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "A SIGNAL";
  fail(st,
       "THE RUN WAS INTERRUPTED BY " + std::string(name) + " (SIGNAL " + std::to_string(sig) +
           "); THE REPORT ENDS HERE.",
       128 + sig);
}

void restore_signals(State& st) {
  IO& io = st.io;
  if (!io.signals_caught) return;
  ::sigaction(SIGTERM, &io.old_term, nullptr);
  ::sigaction(SIGINT, &io.old_int, nullptr);
  ::sigaction(SIGPIPE, &io.old_pipe, nullptr);
  io.signals_caught = false;
  g_signal = 0;
}

}  // namespace gelvarn
