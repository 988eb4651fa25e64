// Replays every kept fuzz input through the entry points the fuzzers call
// (fuzz/fuzz_record.cpp, fuzz/fuzz_run.cpp): the regression inputs of
// tests/fuzz/regress (each once made the program crash, hang, break a
// sanitizer rule or write a faulty report; see docs/HARDENING.md) and the
// minimized corpora of tests/fuzz/corpus.  A harness aborts when a rule is
// broken, which ends this test program: the input being replayed is named
// on stderr before it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FUZZ.h"

namespace fs = std::filesystem;

namespace {

using Harness = int (*)(const std::uint8_t*, std::size_t);

std::vector<fs::path> inputs(const std::string& dir) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(std::string(GELVARN_TEST_DIR) + "/" + dir, ec))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

// Replays each input; returns how many ran.  Every input must finish well
// inside the fuzzers' 10-second limit for a hang.
std::size_t replay(const std::string& dir, Harness h) {
  std::size_t n = 0;
  for (const fs::path& p : inputs(dir)) {
    std::ifstream f(p, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s\n", p.c_str());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(h(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0) << p;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(s, 10.0) << p << " ran " << s << " s";
    ++n;
  }
  return n;
}

}  // namespace

// The card reader has had no finding yet: its directory may be empty.
TEST(FuzzRegress, EveryKeptInput) {
  EXPECT_GT(replay("regress/record", fuzz_record) + replay("regress/run", fuzz_run), 0u);
}
TEST(FuzzCorpus, EveryKeptInput) {
  EXPECT_GT(replay("corpus/record", fuzz_record), 0u);
  EXPECT_GT(replay("corpus/run", fuzz_run), 0u);
}
