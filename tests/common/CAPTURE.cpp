/*
 * Points a state's report, console and optional listing units at memory streams, and turns a stop
 * thrown as StopRun into its status. The units are marked as not owned because each MemStream
 * closes its own file.
 */
#include "common/CAPTURE.h"

#include <cstdlib>

using gelvarn::StopRun;

MemStream::MemStream() : fp_(::open_memstream(&buf_, &len_)) {}

MemStream::~MemStream() {
  // Closing comes before free, because fclose still flushes into the buffer and may move it.
  if (fp_ != nullptr) std::fclose(fp_);
  std::free(buf_);
}

std::string MemStream::text() {
  std::fflush(fp_);
  return buf_ != nullptr ? std::string(buf_, len_) : std::string();
}

std::FILE* text_stream(const std::string& text) {
  std::FILE* fp = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  return fp;
}

Capture::Capture(State& st, bool with_listing) : st_(st) {
  st_.io.rep.fp = rep_.fp();
  st_.io.rep.name = "test.rep";
  st_.io.rep.owned = false;
  st_.io.con_out = con_.fp();
  if (with_listing) {
    st_.io.lst.fp = lst_.fp();
    st_.io.lst.name = "listing";
    st_.io.lst.owned = false;
  }
}

Capture::~Capture() {
  st_.io.rep.fp = nullptr;
  st_.io.con_out = nullptr;
  if (st_.io.lst.fp == lst_.fp()) st_.io.lst.fp = nullptr;
}

int Capture::stops(const std::function<void()>& f) {
  try {
    f();
  } catch (const StopRun& s) {
    return s.status;
  }
  return -1;
}
