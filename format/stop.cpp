// stop, fatal, fail: the one way a run ends.  The stop line goes to the
// console in the dialog (argument mode has none, and sends its messages to
// standard error, st.io.con_err), every open output is flushed and closed (so nothing written
// before the stop is lost), and the run unwinds to the entry point with its
// exit status.  A write error found while closing the report turns any end
// into a failure: a truncated report is never passed off as complete.
// When the run keeps going past failed problems, a stop raised while a
// problem is computed unwinds only to MAIN, with every output left open.
// Also tell, report_text and console_text, the messages that go with them.
#include <cerrno>
#include <cstring>
#include <span>

#include "format/format.h"

namespace gelvarn {

namespace {

// Closes one output unit; false when its contents did not all reach the
// file, with the reason in err (the errno of the flush or close that failed).
bool close_output(Unit& u, int& err) {
  if (u.fp == nullptr) return true;
  bool ok = !u.failed;
  if (u.open_record && !u.failed) std::fputc('\n', u.fp);
  errno = 0;
  if (std::fflush(u.fp) != 0 || std::ferror(u.fp)) {
    ok = false;
    if (errno != 0) err = errno;
  }
  errno = 0;
  if (u.owned && std::fclose(u.fp) != 0) {
    ok = false;
    if (errno != 0) err = errno;
  }
  u.fp = nullptr;
  u.open_record = false;
  return ok;
}

void close_input(Unit& u) {
  if (u.fp != nullptr && u.owned) std::fclose(u.fp);
  u.fp = nullptr;
}

// Where messages go: standard error in argument mode (also under -q, which
// silences only the console's own lines), the console in the dialog.
std::FILE* error_stream(const IO& io) { return io.con_err != nullptr ? io.con_err : io.con_out; }

}  // namespace

[[noreturn]] void stop(State& st, int status) {
  IO& io = st.io;
  // A problem that fails while the run keeps going: nothing is closed and
  // the stop line is not written; MAIN passes over the problem.  A stop
  // from an output that cannot be written always ends the run.
  // An interrupted run (status 128 + the signal) always ends.
  if (status == 1 && io.keep_going && io.computing && !io.io_fault && !io.rep.failed &&
      !io.lst.failed) {
    if (io.rep.fp != nullptr) std::fflush(io.rep.fp);
    throw StopRun{status, true};
  }
  int err_rep = 0, err_lst = 0;
  bool rep_ok = close_output(io.rep, err_rep);
  bool lst_ok = close_output(io.lst, err_lst);
  close_input(io.in);
  close_input(io.thm);
  std::FILE* err = error_stream(io);
  if (err != nullptr) {
    // The stop line stands on a line of its own, also after a prompt.
    if (io.con_open && err == io.con_out) std::fputc('\n', err);
    io.con_open = false;
    const char* nl = io.dialog ? "\n" : "";  // the dialog's notice left its line open
    if (!rep_ok)
      std::fprintf(err, "%s ERROR: THE REPORT FILE %s COULD NOT BE WRITTEN IN FULL: %s\n", nl,
                   io.rep.name.c_str(), std::strerror(err_rep ? err_rep : EIO));
    if (!lst_ok)
      std::fprintf(err, "%s ERROR: THE LISTING FILE %s COULD NOT BE WRITTEN IN FULL: %s\n", nl,
                   io.lst.name.c_str(), std::strerror(err_lst ? err_lst : EIO));
    std::fflush(err);
  }
  // The stop line belongs to the console dialog; argument mode has none.
  if (io.con_out != nullptr && io.dialog) {
    std::fputs("Stop - Program terminated.\n", io.con_out);
    std::fflush(io.con_out);
  }
  if (!rep_ok || !lst_ok) status = status != 0 ? status : 1;
  throw StopRun{status};
}

void tell(State& st, const Format& f, std::initializer_list<Item> items) {
  IO& io = st.io;
  if (io.rep.fp != nullptr && !io.rep.failed) write(st, 2, f, items);
  std::FILE* err = error_stream(io);
  if (err == nullptr) return;
  if (io.con_open && err == io.con_out) std::fputc('\n', err);
  io.con_open = false;
  if (err == io.con_out && io.dialog) {
    write(st, 0, f, items);  // the console, with its own write checks
    return;
  }
  const std::string text = record_text(f, std::span<const Item>(items.begin(), items.size()));
  std::fputs(text.c_str(), err);
  std::fflush(err);
}

[[noreturn]] void fatal(State& st, const Format& f, std::initializer_list<Item> items) {
  tell(st, f, items);
  stop(st, 1);
}

namespace {

// Each line of the message as a record with a blank carriage-control column.
std::string records(const std::string& message) {
  std::string text;
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t nl = message.find('\n', start);
    if (nl == std::string::npos) nl = message.size();
    if (nl > start) text += ' ';  // an empty line stays empty, as " (1X)" writes it
    // A NUL byte (a name or card text never set) is written as a blank: a
    // message must never put one into the report, nor be cut short by it.
    for (std::size_t i = start; i < nl; ++i) text += message[i] == '\0' ? ' ' : message[i];
    text += '\n';
    start = nl + 1;
  }
  return text;
}

void report_records(State& st, const std::string& text, long n) {
  Unit& u = st.io.rep;
  if (u.fp == nullptr || u.failed) return;
  if (u.open_record) std::fputc('\n', u.fp);
  u.open_record = false;
  std::fputs(text.c_str(), u.fp);
  u.line += n;
}

long count_lines(const std::string& text) {
  long n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

void report_text(State& st, const std::string& message) {
  const std::string text = records(message);
  report_records(st, text, count_lines(text));
}

void console_text(State& st, const std::string& message) {
  IO& io = st.io;
  std::FILE* err = error_stream(io);
  if (err == nullptr) return;
  if (io.con_open && err == io.con_out) std::fputc('\n', err);
  io.con_open = false;
  std::fputs(records(message).c_str(), err);
  std::fflush(err);
}

[[noreturn]] void fail(State& st, const std::string& message, int status) {
  IO& io = st.io;
  const std::string text = records(message);
  // The report counts every line of the message (the summary names lines).
  report_records(st, text, count_lines(text));
  // On the console (the listing channel never carries messages).  The
  // dialog's running notice leaves its line open: the message starts anew.
  std::FILE* err = error_stream(io);
  if (err != nullptr) {
    if (io.dialog) std::fputs("\n", err);
    std::fputs(text.c_str(), err);
    if (err == io.con_out) io.con_open = false;
  }
  stop(st, status);
}

}  // namespace gelvarn
