/*
 * Backs the format tests with units held in memory and with gfortran as a reference. Test values
 * become Items for the program's own write, or Fortran expressions that a generated program can
 * use. That program is compiled and run through the shell in a scratch directory, and its standard
 * output comes back as text for the caller to compare.
 */
#include "FMTTEST.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/RUNDECK.h"

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::format;
using gelvarn::write;

#ifndef GELVARN_GFORTRAN
// Left empty when the build defines no compiler path; run_fortran then returns nullopt.
#define GELVARN_GFORTRAN ""
#endif


// The report is marked as not owned because rep_ holds its stream, so the destructor's loop must
// pass it over.
MemState::MemState(const std::string& console_input) {
  IO& io = st->io;
  io.rep.fp = rep_.fp();
  io.rep.name = "test.rep";
  io.rep.owned = false;
  io.con_out = con_.fp();
  io.con_in = text_stream(console_input);
}

// Closes the console output only if it no longer is the stream of con_, which this object still
// holds.
MemState::~MemState() {
  IO& io = st->io;
  for (Unit* u : {&io.rep, &io.in, &io.thm, &io.lst})
    if (u->fp != nullptr && u->owned) std::fclose(u->fp);
  if (io.con_out != nullptr && io.con_out != con_.fp()) std::fclose(io.con_out);
  if (io.con_in != nullptr) std::fclose(io.con_in);
}

void MemState::input(int u, const std::string& text, const std::string& name) {
  Unit& un = u == 1 ? st->io.in : st->io.thm;
  un.fp = text_stream(text);
  un.name = name;
  un.owned = true;
  un.line = 0;
}

// Text is handed over by pointer and length, without a terminating null, so blanks count: "CA  "
// has length 4.
std::vector<Item> items_of(const std::vector<Val>& vals) {
  std::vector<Item> items;
  for (const Val& v : vals) {
    switch (v.kind) {
      case Val::R4V: items.emplace_back(static_cast<R4>(v.x)); break;
      case Val::R8V: items.emplace_back(static_cast<R8>(v.x)); break;
      case Val::I2V: items.emplace_back(static_cast<I2>(v.i)); break;
      case Val::TXT: items.emplace_back(v.s.data(), static_cast<int>(v.s.size())); break;
    }
  }
  return items;
}

std::string written(const std::string& fmt, const std::vector<Val>& vals) {
  MemState m;
  const Format f = format(fmt);
  const std::vector<Item> items = items_of(vals);
  write(*m.st, 2, f, std::span<const Item>(items.data(), items.size()));
  return m.report();
}

// The bits pass through memcpy into hexadecimal, so no decimal rounding intervenes: the R8V value
// 1.0 gives z'3FF0000000000000'. An apostrophe in text is doubled, as Fortran requires.
std::string fortran_value(const Val& v) {
  char t[80];
  switch (v.kind) {
    case Val::R8V: {
      double x = v.x;
      unsigned long long b;
      std::memcpy(&b, &x, 8);
      std::snprintf(t, sizeof t, "transfer(int(z'%016llX',8),1d0)", b);
      return t;
    }
    case Val::R4V: {
      float x = static_cast<float>(v.x);
      unsigned b;
      std::memcpy(&b, &x, 4);
      std::snprintf(t, sizeof t, "transfer(int(z'%08X',4),1.0)", b);
      return t;
    }
    case Val::I2V:
      std::snprintf(t, sizeof t, "int(%ld,2)", v.i);
      return t;
    case Val::TXT:
      break;
  }
  std::string s = "'";
  for (char c : v.s) s += (c == '\'') ? std::string("''") : std::string(1, c);
  return s + "'";
}

// On failure the result is an empty string, not nullopt, so check error before using the text.
std::optional<std::string> run_fortran(const std::string& source, const std::string& input,
                                       std::string& error) {
  const std::string fc = GELVARN_GFORTRAN;
  if (fc.empty()) return std::nullopt;
  Scratch dir("gelvarn-fmt");
  put_file(dir.path("oracle.f90"), source);
  put_file(dir.path("input.txt"), input);
  const std::string compile = "'" + fc + "' -ffree-line-length-none -o '" + dir.path("oracle") +
                              "' '" + dir.path("oracle.f90") + "' > '" + dir.path("cc.txt") +
                              "' 2>&1";
  if (std::system(compile.c_str()) != 0) {
    error = "gfortran failed:\n" + slurp(dir.path("cc.txt"));
    return std::string();
  }
  // The cd lets the program and its redirected files go by relative names inside the scratch
  // directory.
  const std::string run = "cd '" + dir.dir + "' && ./oracle < input.txt > out.txt 2> err.txt";
  if (std::system(run.c_str()) != 0) {
    error = "the oracle program failed:\n" + slurp(dir.path("err.txt"));
    return std::string();
  }
  return slurp(dir.path("out.txt"));
}

