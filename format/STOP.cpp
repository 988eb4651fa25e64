// STOP, FATAL, FAIL: the one way a run ends.  The stop line goes to the
// console, every open output is flushed and closed (so nothing written
// before the stop is lost), and the run unwinds to the entry point with its
// exit status.  A write error found while closing the report turns any end
// into a failure: a truncated report is never passed off as complete.
#include <cerrno>
#include <cstring>

#include "format/FORMAT.h"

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

}  // namespace

[[noreturn]] void STOP(State& st, int status) {
  IO& io = st.io;
  int err_rep = 0, err_lst = 0;
  bool rep_ok = close_output(io.rep, err_rep);
  bool lst_ok = close_output(io.lst, err_lst);
  close_input(io.in);
  close_input(io.thm);
  if (io.con_out != nullptr) {
    if (!rep_ok)
      std::fprintf(io.con_out, "\n ERROR: THE REPORT FILE %s COULD NOT BE WRITTEN IN FULL: %s\n",
                   io.rep.name.c_str(), std::strerror(err_rep ? err_rep : EIO));
    if (!lst_ok)
      std::fprintf(io.con_out, "\n ERROR: THE LISTING FILE %s COULD NOT BE WRITTEN IN FULL: %s\n",
                   io.lst.name.c_str(), std::strerror(err_lst ? err_lst : EIO));
    std::fputs("Stop - Program terminated.\n", io.con_out);
    std::fflush(io.con_out);
  }
  if (!rep_ok || !lst_ok) status = status != 0 ? status : 1;
  throw StopRun{status};
}

[[noreturn]] void FATAL(State& st, const Format& f, std::initializer_list<Item> items) {
  WRITE(st, 2, f, items);
  STOP(st, 1);
}

[[noreturn]] void FAIL(State& st, const std::string& message, int status) {
  IO& io = st.io;
  // Each line of the message is a record with a blank carriage-control column.
  std::string text;
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t nl = message.find('\n', start);
    if (nl == std::string::npos) nl = message.size();
    text += ' ';
    // A NUL byte (a name or card text never set) is written as a blank: a
    // message must never put one into the report, nor be cut short by it.
    for (std::size_t i = start; i < nl; ++i) text += message[i] == '\0' ? ' ' : message[i];
    text += '\n';
    start = nl + 1;
  }
  for (Unit* u : {&io.rep}) {
    if (u->fp == nullptr || u->failed) continue;
    if (u->open_record) std::fputc('\n', u->fp);
    u->open_record = false;
    std::fputs(text.c_str(), u->fp);
    ++u->line;
  }
  if (io.con_out != nullptr) {
    if (io.lst.fp == nullptr) {}  // the listing channel never carries messages
    std::fputs("\n", io.con_out);
    std::fputs(text.c_str(), io.con_out);
  }
  STOP(st, status);
}
