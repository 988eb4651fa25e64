// Capture of the report and the console of one test: unit 2 and the
// console write into memory streams, so a test reads back every line a
// routine wrote, also after a stop.  Routines that end the run are called
// through stops(), which returns the exit status of the stop (-1 when the
// routine returned).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "data/STATE.h"
#include "format/FORMAT.h"

struct Capture {
  State& st;
  char* rep_buf = nullptr;
  std::size_t rep_len = 0;
  char* con_buf = nullptr;
  std::size_t con_len = 0;
  std::FILE* rep = nullptr;
  std::FILE* con = nullptr;

  explicit Capture(State& s) : st(s) {
    rep = ::open_memstream(&rep_buf, &rep_len);
    con = ::open_memstream(&con_buf, &con_len);
    st.io.rep.fp = rep;
    st.io.rep.name = "test.rep";
    st.io.rep.owned = false;
    st.io.con_out = con;
  }
  ~Capture() {
    st.io.rep.fp = nullptr;
    st.io.con_out = nullptr;
    std::fclose(rep);
    std::fclose(con);
    std::free(rep_buf);
    std::free(con_buf);
  }
  std::string report() {
    std::fflush(rep);
    return std::string(rep_buf, rep_len);
  }
  std::string console() {
    std::fflush(con);
    return std::string(con_buf, con_len);
  }
  // Runs f; the status of the stop that ended it, or -1 when it returned.
  int stops(const std::function<void()>& f) {
    try {
      f();
    } catch (const StopRun& s) {
      return s.status;
    }
    return -1;
  }
};

// An 8-character name, blank-padded.
inline Name name8(const char* s) {
  Name n;
  n.fill(' ');
  for (int i = 0; i < 8 && s[i] != '\0'; ++i) n[static_cast<std::size_t>(i)] = s[i];
  return n;
}
