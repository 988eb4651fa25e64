// Benchmarks of the hot routines and of whole jobs.  Whole jobs run through
// RUN on a fresh state in a scratch directory, as a user's run would, with
// the report written to disk.  Run: build-release/bench/gelvarn_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "data/ROUTINES.h"
#include "format/FORMAT.h"

namespace {

const std::string kSource = GELVARN_SOURCE_DIR;

std::string scratch() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "gelvarn-bench-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) std::abort();
    return t;
  }();
  return dir;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// One whole run of the deck file; returns the exit status.
int run_file(State& st, const std::string& deck_path, const std::string& report) {
  std::string answers = deck_path + "\n" + report + "\n" + scratch() + "/bench.lst\n";
  st.io.thm_path = kSource + "/GELVARN.THM";
  std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  st.io.con_in = in;
  st.io.con_out = out;
  const int status = RUN(st);
  std::fclose(in);
  std::fclose(out);
  return status;
}

void whole_job(benchmark::State& bs, const std::string& deck_path) {
  const std::string rep = scratch() + "/bench.rep";
  for (auto _ : bs) {
    auto st = std::make_unique<State>();
    const int status = run_file(*st, deck_path, rep);
    if (status != 0) bs.SkipWithError("the run did not end normally");
  }
}

// A deck of n water analyses of the data file's major elements, with
// concentrations drawn around those of typical ground waters.
std::string analyses_deck(int n) {
  const std::string path = scratch() + "/analyses-" + std::to_string(n) + ".inp";
  if (std::filesystem::exists(path)) return path;
  std::ofstream f(path);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(0.3, 3.0);
  std::uniform_real_distribution<double> ph(6.5, 8.5);
  const std::string tmpl = slurp(kSource + "/bench/analysis.tmpl");
  for (int k = 1; k <= n; ++k) {
    std::string s = tmpl;
    auto put = [&](const char* key, double v, const char* fmt) {
      char buf[32];
      std::snprintf(buf, sizeof buf, fmt, v);
      for (std::size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, std::string(key).size(), buf);
    };
    put("@K", k, "%-8.0f");
    put("@PH", ph(rng), "%10.3f");
    for (int e = 1; e <= 9; ++e) put(("@C" + std::to_string(e)).c_str(), u(rng), "%11.4f");
    f << s;
  }
  return path;
}

void BM_Seawater(benchmark::State& bs) { whole_job(bs, kSource + "/examples/seawater.inp"); }
BENCHMARK(BM_Seawater)->Unit(benchmark::kMicrosecond);

void BM_ReactionPath50(benchmark::State& bs) { whole_job(bs, kSource + "/bench/path50.inp"); }
BENCHMARK(BM_ReactionPath50)->Unit(benchmark::kMillisecond);

void BM_Analyses(benchmark::State& bs) {
  const std::string deck = analyses_deck(static_cast<int>(bs.range(0)));
  whole_job(bs, deck);
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
}
BENCHMARK(BM_Analyses)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The final state of the seawater run, for the routine benchmarks.
State& seawater_state() {
  static std::unique_ptr<State> st = [] {
    auto s = std::make_unique<State>();
    run_file(*s, kSource + "/examples/seawater.inp", scratch() + "/sw.rep");
    return s;
  }();
  return *st;
}

void BM_AQMOD(benchmark::State& bs) {
  State& st = seawater_state();
  for (auto _ : bs) {
    COMB(st, 2);
    AQMOD(st, 1);
    benchmark::DoNotOptimize(st.ELECT);
  }
}
BENCHMARK(BM_AQMOD);

void BM_GAMMA(benchmark::State& bs) {
  State& st = seawater_state();
  for (auto _ : bs) {
    GAMMA(st);
    benchmark::DoNotOptimize(st.MU);
  }
}
BENCHMARK(BM_GAMMA);

void BM_SLNQ(benchmark::State& bs) {
  const int n = static_cast<int>(bs.range(0));
  auto st = std::make_unique<State>();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto fill = [&] {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n + 1; ++j) st->SMAT(i, j) = u(rng);
      st->SMAT(i, i) += n;
    }
  };
  st->NUNK = static_cast<I2>(n);
  st->NUNK1 = static_cast<I2>(n + 1);
  for (auto _ : bs) {
    bs.PauseTiming();
    fill();
    bs.ResumeTiming();
    SLNQ(*st);
    benchmark::DoNotOptimize(st->DELTA[1]);
  }
}
BENCHMARK(BM_SLNQ)->Arg(10)->Arg(20)->Arg(49);

void BM_WriteSpeciesLine(benchmark::State& bs) {
  static const Format F_SP =
      FORMAT(" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)");
  auto st = std::make_unique<State>();
  st->io.rep.fp = std::fopen("/dev/null", "w");
  st->io.rep.name = "/dev/null";
  Name nm{'C', 'A', 'H', 'C', 'O', '3', '+', ' '};
  R8 m = 1.2345e-4;
  for (auto _ : bs) {
    WRITE(*st, 2, F_SP, {I2(42), nm, m, R8(-3.9085), m * 0.7, R8(-4.0634), R8(0.7), R8(-0.1549)});
  }
  std::fclose(st->io.rep.fp);
}
BENCHMARK(BM_WriteSpeciesLine);

}  // namespace

BENCHMARK_MAIN();
