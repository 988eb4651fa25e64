// Helpers of the format tests: a state whose units live in memory, the
// text that one statement writes, and gfortran as the oracle for edit
// descriptors (a generated program writes or reads the same cases).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/FORMAT.h"

// A fresh state whose report (unit 2) and console (unit 0) write to memory;
// the console reads the given text.
struct MemState {
  std::unique_ptr<State> st = std::make_unique<State>();
  explicit MemState(const std::string& console_input = "");
  ~MemState();
  MemState(const MemState&) = delete;
  MemState& operator=(const MemState&) = delete;
  std::string report();   // everything written to unit 2 so far
  std::string console();  // everything written to unit 0 so far
  // Connects unit u (1 or 3) to a memory copy of the text, named name.
  void input(int u, const std::string& text, const std::string& name = "deck.inp");

 private:
  char* rep_buf_ = nullptr;
  std::size_t rep_len_ = 0;
  char* con_buf_ = nullptr;
  std::size_t con_len_ = 0;
  std::string con_in_text_;
  std::string in_text_[4];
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

// The Fortran expression of a value: reals by their bit pattern, so that
// gfortran formats exactly the same binary value.
std::string fortran_value(const Val& v);

// Compiles a Fortran program with gfortran and runs it with the given
// standard input; its standard output, or nullopt when no gfortran was
// found at configure time.  A compile or run failure is put in error.
std::optional<std::string> run_fortran(const std::string& source, const std::string& input,
                                       std::string& error);

// A scratch directory of its own, removed at the end.
struct ScratchDir {
  std::string path;
  ScratchDir();
  ~ScratchDir();
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Writes text to a file (binary, exactly).
void put_file(const std::string& path, const std::string& text);
