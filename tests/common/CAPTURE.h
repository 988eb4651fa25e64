// Capture of what a routine writes: the report (unit 2), the console and the
// listing (unit 20) of a state go into memory streams, so that a test reads
// back every line written, also after a stop.  The one in-memory stream of
// the tests: every capture of a report, a console, a listing or a standard
// stream is a MemStream.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "data/STATE.h"
#include "format/format.h"

// A stream that writes into memory; text() is all written so far.
class MemStream {
 public:
  MemStream();
  ~MemStream();
  MemStream(const MemStream&) = delete;
  MemStream& operator=(const MemStream&) = delete;
  std::FILE* fp() const { return fp_; }
  std::string text();

 private:
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::FILE* fp_ = nullptr;
};

// A stream that reads the given text (a copy of it, kept until closed).
// The caller closes it, or hands it to a unit that owns it.
std::FILE* text_stream(const std::string& text);

// The report and the console of a state in memory while the capture lives
// (the listing of unit 20 too when asked for); they are disconnected at its
// end.
class Capture {
 public:
  static constexpr bool kWithListing = true;
  explicit Capture(State& st, bool with_listing = false);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::string report() { return rep_.text(); }
  std::string console() { return con_.text(); }
  std::string listing() { return lst_.text(); }
  // Runs f; the status of the stop that ended it, or -1 when it returned.
  static int stops(const std::function<void()>& f);

 private:
  State& st_;
  MemStream rep_, con_, lst_;
};
