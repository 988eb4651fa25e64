// Benchmarks of the hot routines and of whole jobs.  Whole jobs run through
// run on a fresh state in a scratch directory, as a user's run would: the
// data file is read, the deck is read card by card and the report is
// written to disk.  bench/run.sh builds this and runs everything; the
// figures and what they mean are in docs/PERFORMANCE.md.
//
//   gelvarn_bench [Google Benchmark flags]      the benchmarks
//   gelvarn_bench --write-analyses N FILE       the deck of N generated analyses
//   gelvarn_bench --write-path STEPS FILE       the reaction path with STEPS steps
//   gelvarn_bench --work DECK                   the floating-point work per iteration
//                                               that the equations of DECK require
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::run;

using gelvarn::Format;
using gelvarn::format;
using gelvarn::write;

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
  if (!f) {
    std::fprintf(stderr, "gelvarn_bench: cannot read %s\n", p.c_str());
    std::exit(2);
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  if (!f) {
    std::fprintf(stderr, "gelvarn_bench: cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

// One whole run of the deck file with the shipped data file; the console
// answers are the deck, the report and (should option 9 ask) a listing.
int run_file(State& st, const std::string& deck_path, const std::string& report) {
  std::string answers = deck_path + "\n" + report + "\n" + scratch() + "/bench.lst\n";
  st.io.thm_path = kSource + "/GELVARN.THM";
  std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  st.io.con_in = in;
  st.io.con_out = out;
  const int status = run(st);
  std::fclose(in);
  std::fclose(out);
  return status;
}

// Whole runs of one deck.  Fresh: the report of the previous run is removed
// with the clock stopped, so each run creates its report as a user's first
// run does.  Overwrite: each run writes over the previous report; on ext4 a
// file truncated and written is flushed to the disk when it is closed, and
// the next truncation waits for that write (docs/PERFORMANCE.md).
enum class Report { fresh, overwrite };

void whole_job(benchmark::State& bs, const std::string& deck_path, Report how) {
  const std::string rep = scratch() + "/bench.rep";
  for (auto _ : bs) {
    if (how == Report::fresh) {
      bs.PauseTiming();
      std::remove(rep.c_str());
      bs.ResumeTiming();
    }
    auto st = std::make_unique<State>();
    const int status = run_file(*st, deck_path, rep);
    if (status != 0) bs.SkipWithError("the run did not end normally");
  }
}

// ---------------------------------------------------------------------------
// Decks.

// N analyses from bench/analysis.tmpl: pH and nine concentrations drawn
// around those of fresh and brackish ground waters (the same seed gives the
// same deck), the trace elements fixed.
std::string analyses_text(int n) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(0.3, 3.0);
  std::uniform_real_distribution<double> ph(6.5, 8.5);
  const std::string tmpl = slurp(kSource + "/bench/analysis.tmpl");
  std::string deck;
  for (int k = 1; k <= n; ++k) {
    std::string s = tmpl;
    auto put = [&](const std::string& key, double v, const char* fmt) {
      char buf[32];
      std::snprintf(buf, sizeof buf, fmt, v);
      for (std::size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), buf);
    };
    put("@K", k, "%-8.0f");
    put("@PH", ph(rng), "%10.3f");
    for (int e = 1; e <= 9; ++e) put("@C" + std::to_string(e), u(rng), "%11.4f");
    deck += s;
  }
  return deck;
}

// bench/path50.inp with another number of steps (option card columns 11-12).
std::string path_text(int steps) {
  std::string s = slurp(kSource + "/bench/path50.inp");
  const std::size_t eol = s.find('\n');
  const std::size_t opt = eol + 1;
  char nn[3];
  std::snprintf(nn, sizeof nn, "%2d", steps);
  s.replace(opt + 10, 2, nn);
  return s;
}

// A deck file in the scratch directory, written once.
std::string deck_file(const std::string& name, const std::string& text) {
  const std::string path = scratch() + "/" + name;
  if (!std::filesystem::exists(path)) spit(path, text);
  return path;
}

// One analysis in mmol/L of the first n elements of a fixed list, in the
// order that adds the major ions first and the trace elements last; carbon
// is given as a total, so no total changes during a calculation and the
// calculation can be repeated on the same state.
struct Conc {
  int element;
  double mmol;
};
const Conc kWATER[] = {{6, 1.0},     {14, 1.0},     {4, 1.0},     {5, 0.5},     {15, 2.0},
                       {7, 0.1},     {16, 0.3},     {13, 0.2},    {17, 0.1},    {8, 0.001},
                       {9, 0.0005},  {10, 0.0002},  {12, 0.005},  {19, 0.01},   {11, 0.0003},
                       {18, 0.001},  {20, 0.005},   {21, 0.003},  {22, 0.001}};
constexpr int kWATERN = static_cast<int>(sizeof kWATER / sizeof kWATER[0]);

std::string composition_text(int n) {
  std::string s;
  char b[128];
  std::snprintf(b, sizeof b, "WATER OF %d ELEMENTS\n0000000000 0 0\nSOLUTION 1\nMMOL/L\n", n);
  s += b;
  std::snprintf(b, sizeof b, "%2d%3d%2d   %10.3f%10.3f%10.3f%10.3f\n", n, 0, 1, 7.5, 12.0, 15.0, 1.0);
  s += b;
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%4d%11.4f", kWATER[i].element, kWATER[i].mmol);
    s += b;
    if (i % 5 == 4 || i == n - 1) s += '\n';
  }
  s += "END\n";
  return s;
}

// ---------------------------------------------------------------------------
// Whole jobs.

void BM_Seawater(benchmark::State& bs) {
  whole_job(bs, kSource + "/examples/seawater.inp", Report::fresh);
}
BENCHMARK(BM_Seawater)->Unit(benchmark::kMicrosecond);

void BM_SeawaterOverwrite(benchmark::State& bs) {
  whole_job(bs, kSource + "/examples/seawater.inp", Report::overwrite);
}
BENCHMARK(BM_SeawaterOverwrite)->Unit(benchmark::kMicrosecond);

// A deck without problems: the fixed cost of a run (banner, data file).
void BM_EmptyDeck(benchmark::State& bs) {
  whole_job(bs, deck_file("empty.inp", ""), Report::fresh);
}
BENCHMARK(BM_EmptyDeck)->Unit(benchmark::kMicrosecond);

void BM_ReactionPath50(benchmark::State& bs) {
  whole_job(bs, kSource + "/bench/path50.inp", Report::fresh);
}
BENCHMARK(BM_ReactionPath50)->Unit(benchmark::kMillisecond);

// Growth with the number of steps.
void BM_ReactionPath(benchmark::State& bs) {
  const int steps = static_cast<int>(bs.range(0));
  whole_job(bs, deck_file("path" + std::to_string(steps) + ".inp", path_text(steps)),
            Report::fresh);
  bs.counters["per_step"] = benchmark::Counter(static_cast<double>(steps),
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReactionPath)->Arg(1)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

// Growth with the number of problems; 10000 is the deck of the budget.
void BM_Analyses(benchmark::State& bs) {
  const int n = static_cast<int>(bs.range(0));
  whole_job(bs, deck_file("analyses-" + std::to_string(n) + ".inp", analyses_text(n)),
            Report::fresh);
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
  bs.counters["per_problem"] = benchmark::Counter(static_cast<double>(n),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_Analyses)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// One equilibrium calculation, repeated on the state that a run left: growth
// with the number of species and unknowns.  Counters: species in the model,
// unknowns, iterations of one calculation, time per iteration.

State& composition_state(int n) {
  static std::unique_ptr<State> states[kWATERN + 1];
  if (!states[n]) {
    states[n] = std::make_unique<State>();
    const std::string deck = deck_file("water-" + std::to_string(n) + ".inp", composition_text(n));
    if (run_file(*states[n], deck, scratch() + "/water.rep") != 0) std::abort();
  }
  return *states[n];
}

int species_in_model(const State& st) {
  int n = 0;
  for (int I = 1; I <= st.NSPEC; ++I) n += st.IN[I] != 0;
  return n;
}

void BM_MODEL(benchmark::State& bs) {
  State& st = composition_state(static_cast<int>(bs.range(0)));
  long iters = 0;
  for (auto _ : bs) {
    MODEL(st);
    iters += st.ITER;
  }
  bs.counters["species"] = species_in_model(st);
  bs.counters["unknowns"] = st.NUNK;
  bs.counters["iterations"] = st.ITER;
  bs.counters["per_iteration"] = benchmark::Counter(
      static_cast<double>(iters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MODEL)->Arg(2)->Arg(5)->Arg(9)->Arg(14)->Arg(19)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The hot routines, on the state of a seawater run.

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
  bs.counters["species"] = species_in_model(st);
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

// One line of the distribution of species, under its format.
void BM_WriteSpeciesLine(benchmark::State& bs) {
  static const Format F_SP =
      format(" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)");
  auto st = std::make_unique<State>();
  st->io.rep.fp = std::fopen("/dev/null", "w");
  st->io.rep.name = "/dev/null";
  Name nm{'C', 'A', 'H', 'C', 'O', '3', '+', ' '};
  R8 m = 1.2345e-4;
  for (auto _ : bs) {
    write(*st, 2, F_SP, {I2(42), nm, m, R8(-3.9085), m * 0.7, R8(-4.0634), R8(0.7), R8(-0.1549)});
  }
  std::fclose(st->io.rep.fp);
}
BENCHMARK(BM_WriteSpeciesLine);

// Lines of ten reals under the descriptors of the report, to /dev/null:
// the cost of a number.  The values run over the magnitudes of the report
// (molalities 1e-12 to 1, logarithms, saturation indices), a new set each
// line, so that the digits differ from one line to the next.
void BM_WriteReals(benchmark::State& bs) {
  static const Format F_FIX = format(" (1X,10F10.4)");
  static const Format F_EXP = format(" (1X,10(1PD12.4))");
  static const Format F_GEN = format(" (1X,10G11.3)");
  const Format* kFormats[] = {&F_FIX, &F_EXP, &F_GEN};
  const Format& f = *kFormats[bs.range(0)];
  auto st = std::make_unique<State>();
  st->io.rep.fp = std::fopen("/dev/null", "w");
  st->io.rep.name = "/dev/null";
  std::mt19937_64 rng(7);
  std::vector<R8> v(1 << 12);
  for (R8& x : v)
    x = std::ldexp(static_cast<R8>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 14) - 11) *
        (rng() % 4 == 0 ? -1 : 1);
  std::size_t at = 0;
  for (auto _ : bs) {
    const R8* x = &v[at];
    write(*st, 2, f, {x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9]});
    at = (at + 10) % (v.size() - 10);
  }
  bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * 10);
  std::fclose(st->io.rep.fp);
}
// 0: F10.4, 1: 1PD12.4, 2: G11.3
BENCHMARK(BM_WriteReals)->Arg(0)->Arg(1)->Arg(2);

// ---------------------------------------------------------------------------
// The floating-point work that one iteration requires, counted from the
// equations of the equilibrium calculation for the species, elements and
// unknowns of the calculation just finished.  Powers and logarithms are not
// counted here: callgrind counts their calls exactly (bench/ratio.py).
//   ma:  multiply-adds (a*b + c, two instructions each: contraction is off)
//   ops: lone additions, multiplications, divisions and square roots
//   slnq_ma, slnq_ops: the same for one call of the linear solver

struct Work {
  double calcs = 0, iters = 0, ma = 0, ops = 0;
  // The solver's work per call, averaged over the calculations with the
  // weight of their Newton steps (ITER - 1: the last iteration solves none).
  double slnq_weight = 0, slnq_ma = 0, slnq_ops = 0;
  int nunk_min = 99, nunk_max = 0;
  int species_min = 999, species_max = 0;  // species in the model
};

void count_work(State& st, void* ctx) {
  Work& w = *static_cast<Work*>(ctx);
  double ma = 0, ops = 0;
  // GAMMA: the two sums over the species, then one activity coefficient each.
  ops += 14;  // H+, the constant terms, the square root and the water activity
  for (int I = 4; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    ma += 1;   // MU + M*Z*Z
    ops += 2;  // S + M, Z*Z
    if (st.Z[I] == 0.0f) continue;
    if (st.IGAM[I] == 1) {
      ma += 2;
      ops += 3;
    } else if (st.AION[I] > 0.0f && st.IOPT[6] != 1) {
      ma += 1;
      ops += 3;
    } else {
      ops += 2;
    }
  }
  // AQMOD: three evaluations of the mass action of every species, the
  // sums of the two rescaling passes, the final sums and the phase residuals.
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    const int nc = st.NCOMP[I];
    ma += 3.0 * nc;
    ops += 3;  // LKT - LG
    if (st.LM[I] >= -35.0) {
      for (int J = 1; J <= nc; ++J) {
        if (st.LSP(I, J) < 4) continue;
        ma += 2;                                  // C = CSP*M, AR(K,K) + C: both passes
        if (st.CSP(I, J) > 1.0f) ops += 2;        // E(K) + C
      }
    }
    if (st.M[I] == 0.0) continue;
    for (int J = 1; J <= nc; ++J) {
      ops += 1;  // C = CSP*M
      for (int L = 1; L <= nc; ++L) ops += st.LSP(I, L) >= 4 ? 1 : 0;
      ma += 3;   // rows 1, 2, 3
    }
    ma += 3;     // THOR, ELECT, ALK
  }
  for (int K = 4; K <= st.NEMAX; ++K)
    if (st.IEQ[K] != 0) ops += 2 * 3;  // each pass: the rescaling of the activity
  for (int P = 1; P <= st.NPHS; ++P) {
    ma += st.NELMN[P];
    ops += 2;
  }
  // CHEK: residuals and tolerances of the unknowns; RESET: the updates.
  ops += 3.0 * st.NUNK + 12;
  w.calcs += 1;
  w.iters += st.ITER;
  w.ma += ma * st.ITER;
  w.ops += ops * st.ITER;
  // SLNQ: elimination with row scaling, then back substitution.
  const int n = st.NUNK;
  double sma = 0, sops = 0;
  for (int K = 1; K <= n - 1; ++K) {
    const int m = n - K;
    sops += m + 2;             // the pivot row divided, columns K..n+1
    sma += 1.0 * m * (m + 2);  // each row below, columns K..n+1
  }
  sma += 0.5 * n * (n - 1);  // back substitution
  sops += 1;                 // the last unknown
  const double steps = st.ITER - 1;
  w.slnq_weight += steps;
  w.slnq_ma += sma * steps;
  w.slnq_ops += sops * steps;
  w.nunk_min = std::min(w.nunk_min, n);
  w.nunk_max = std::max(w.nunk_max, n);
  w.species_min = std::min(w.species_min, species_in_model(st));
  w.species_max = std::max(w.species_max, species_in_model(st));
}

int work_main(const std::string& deck) {
  Work w;
  auto st = std::make_unique<State>();
  st->after_model = count_work;
  st->after_model_ctx = &w;
  const int status = run_file(*st, deck, scratch() + "/work.rep");
  std::printf("status %d\ncalculations %.0f\niterations %.0f\nma %.0f\nops %.0f\n", status,
              w.calcs, w.iters, w.ma, w.ops);
  const double wt = w.slnq_weight > 0 ? w.slnq_weight : 1;
  std::printf("slnq_ma_per_call %.1f\nslnq_ops_per_call %.1f\nunknowns %d %d\nspecies %d %d\n",
              w.slnq_ma / wt, w.slnq_ops / wt, w.nunk_min, w.nunk_max, w.species_min,
              w.species_max);
  std::filesystem::remove_all(scratch());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-analyses") == 0) {
    spit(argv[3], analyses_text(std::atoi(argv[2])));
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--write-path") == 0) {
    spit(argv[3], path_text(std::atoi(argv[2])));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--work") == 0) return work_main(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(scratch());
  return 0;
}
