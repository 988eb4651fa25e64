#include "FMTTEST.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/RUNDECK.h"

#ifndef GELVARN_GFORTRAN
#define GELVARN_GFORTRAN ""
#endif

namespace fs = std::filesystem;

namespace {
std::FILE* file_with(const std::string& text) {
  std::FILE* fp = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  return fp;
}
}  // namespace

MemState::MemState(const std::string& console_input) : con_in_text_(console_input) {
  IO& io = st->io;
  io.rep.fp = ::open_memstream(&rep_buf_, &rep_len_);
  io.rep.name = "test.rep";
  io.rep.owned = true;
  io.con_out = ::open_memstream(&con_buf_, &con_len_);
  io.con_in = file_with(console_input);
}

MemState::~MemState() {
  IO& io = st->io;
  for (Unit* u : {&io.rep, &io.in, &io.thm, &io.lst})
    if (u->fp != nullptr && u->owned) std::fclose(u->fp);
  if (io.con_out != nullptr) std::fclose(io.con_out);
  if (io.con_in != nullptr) std::fclose(io.con_in);
  std::free(rep_buf_);
  std::free(con_buf_);
}

std::string MemState::report() {
  if (st->io.rep.fp != nullptr) std::fflush(st->io.rep.fp);
  return rep_buf_ ? std::string(rep_buf_, rep_len_) : std::string();
}

std::string MemState::console() {
  if (st->io.con_out != nullptr) std::fflush(st->io.con_out);
  return con_buf_ ? std::string(con_buf_, con_len_) : std::string();
}

void MemState::input(int u, const std::string& text, const std::string& name) {
  Unit& un = u == 1 ? st->io.in : st->io.thm;
  un.fp = file_with(text);
  un.name = name;
  un.owned = true;
  un.line = 0;
}

std::string written(const std::string& fmt, const std::vector<Val>& vals) {
  MemState m;
  const Format f = FORMAT(fmt);
  std::vector<Item> items;
  for (const Val& v : vals) {
    switch (v.kind) {
      case Val::R4V: items.emplace_back(static_cast<R4>(v.x)); break;
      case Val::R8V: items.emplace_back(static_cast<R8>(v.x)); break;
      case Val::I2V: items.emplace_back(static_cast<I2>(v.i)); break;
      case Val::TXT: items.emplace_back(v.s.data(), static_cast<int>(v.s.size())); break;
    }
  }
  WRITE(*m.st, 2, f, std::span<const Item>(items.data(), items.size()));
  return m.report();
}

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

std::optional<std::string> run_fortran(const std::string& source, const std::string& input,
                                       std::string& error) {
  const std::string fc = GELVARN_GFORTRAN;
  if (fc.empty()) return std::nullopt;
  ScratchDir dir;
  put_file(dir.file("oracle.f90"), source);
  put_file(dir.file("input.txt"), input);
  const std::string compile = "'" + fc + "' -ffree-line-length-none -o '" + dir.file("oracle") +
                              "' '" + dir.file("oracle.f90") + "' > '" + dir.file("cc.txt") +
                              "' 2>&1";
  if (std::system(compile.c_str()) != 0) {
    error = "gfortran failed:\n" + slurp(dir.file("cc.txt"));
    return std::string();
  }
  const std::string run = "cd '" + dir.path + "' && ./oracle < input.txt > out.txt 2> err.txt";
  if (std::system(run.c_str()) != 0) {
    error = "the oracle program failed:\n" + slurp(dir.file("err.txt"));
    return std::string();
  }
  return slurp(dir.file("out.txt"));
}

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "gelvarn-fmt-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) != nullptr) path = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!path.empty()) fs::remove_all(path, ec);
}

void put_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
