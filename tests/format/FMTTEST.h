// Helpers of the format tests: a state whose units live in memory, the
// text that one statement writes, and gfortran as the oracle for edit
// descriptors (a generated program writes or reads the same cases).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CAPTURE.h"
#include "common/SCRATCH.h"
#include "format/format.h"

// A fresh state whose report (unit 2) and console (unit 0) write to memory
// streams; the console reads the given text.  Units the test connects
// itself are closed at the end when owned.
struct MemState {
  std::unique_ptr<State> st = std::make_unique<State>();
  explicit MemState(const std::string& console_input = "");
  ~MemState();
  MemState(const MemState&) = delete;
  MemState& operator=(const MemState&) = delete;
  std::string report() { return rep_.text(); }   // everything written to unit 2 so far
  std::string console() { return con_.text(); }  // everything written to unit 0 so far
  // Connects unit u (1 or 3) to a copy of the text, named name.
  void input(int u, const std::string& text, const std::string& name = "deck.inp");

 private:
  MemStream rep_, con_;
};

// One value of a test table, typed as the program types it.
struct Val {
  enum Kind { R4V, R8V, I2V, TXT } kind;
  double x = 0;
  long i = 0;
  std::string s;
};
inline Val r8(double x) { return {Val::R8V, x, 0, ""}; }
inline Val r4(float x) { return {Val::R4V, x, 0, ""}; }
inline Val i2(int v) { return {Val::I2V, 0, v, ""}; }
inline Val txt(std::string s) { return {Val::TXT, 0, 0, std::move(s)}; }

// The text one statement writes on unit 2 of a fresh state, each record
// with its line end (none after a record left open by a backslash).
std::string written(const std::string& fmt, const std::vector<Val>& vals);
// The items of the write statement of vals.
std::vector<gelvarn::Item> items_of(const std::vector<Val>& vals);

// The Fortran expression of a value: reals by their bit pattern, so that
// gfortran formats exactly the same binary value.
std::string fortran_value(const Val& v);

// Compiles a Fortran program with gfortran and runs it with the given
// standard input; its standard output, or nullopt when no gfortran was
// found at configure time.  A compile or run failure is put in error.
std::optional<std::string> run_fortran(const std::string& source, const std::string& input,
                                       std::string& error);

