// The short path of the real fields against the exact one: every F, E, D
// and G field written from the digits of the few-multiplication path must
// be the text of the digits from std::to_chars, byte for byte.  The values
// crowd where the two could part: the binary neighbours of every decimal
// half at the printed digit count, of the powers of ten (a carry into the
// exponent or a new integer digit), of the G boundaries, and random values
// over the whole range of the doubles and of the floats.
//
// GELVARN_WRITER_CASES=N sets the number of values per descriptor (default
// 12 000, about 3.5 million fields in all); the long run by hand is
// GELVARN_WRITER_CASES=1200000 build/tests/format/test_format
// --gtest_filter='FormatWriteFast.*'.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "format/format.h"

namespace {

using gelvarn::FmtNode;
using gelvarn::real_field;

struct Rng {
  std::uint64_t s = 0x2545f4914f6cdd1dULL;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  int range(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

struct FastFmt {
  FmtNode::Kind kind;
  int w, d, k;  // width, digits, scale factor
};

// The descriptors of the program's reports and their neighbours: every
// digit count the short path takes and one beyond, narrow fields that
// overflow into asterisks, the scale factors of the E and D forms.
const FastFmt kFastFmts[] = {
    {FmtNode::F, 8, 4, 0},   {FmtNode::F, 7, 3, 0},   {FmtNode::F, 10, 3, 0},
    {FmtNode::F, 6, 2, 0},   {FmtNode::F, 10, 5, 0},  {FmtNode::F, 10, 0, 0},
    {FmtNode::F, 10, 1, 0},  {FmtNode::F, 5, 4, 0},   {FmtNode::F, 24, 9, 0},
    {FmtNode::F, 30, 14, 0}, {FmtNode::F, 34, 17, 0}, {FmtNode::F, 36, 18, 0},
    {FmtNode::F, 12, 3, 1},  {FmtNode::F, 12, 5, -2}, {FmtNode::D, 11, 4, 1},
    {FmtNode::D, 13, 6, 1},  {FmtNode::D, 12, 5, 1},  {FmtNode::D, 10, 3, 1},
    {FmtNode::D, 12, 4, 0},  {FmtNode::D, 12, 5, 0},  {FmtNode::D, 11, 3, 0},
    {FmtNode::E, 12, 5, 0},  {FmtNode::E, 12, 4, 0},  {FmtNode::E, 9, 2, 0},
    {FmtNode::E, 24, 14, 1}, {FmtNode::E, 24, 15, 0}, {FmtNode::E, 26, 16, 1},
    {FmtNode::E, 12, 4, 2},  {FmtNode::E, 12, 5, -1}, {FmtNode::D, 7, 1, 1},
    {FmtNode::G, 10, 3, 0},  {FmtNode::G, 11, 5, 0},  {FmtNode::G, 11, 3, 0},
    {FmtNode::G, 10, 2, 0},  {FmtNode::G, 12, 4, 1},  {FmtNode::G, 7, 3, 0},
};

// Significant digits the field shows of a value near 10**e, and so the
// decimal place of its last digit.
int last_place(const FastFmt& f, int e) {
  switch (f.kind) {
    case FmtNode::F: return -(f.d + f.k);
    case FmtNode::G: return e - f.d + 1;
    default: return e - (f.k <= 0 ? f.d + f.k : f.d + 1) + 1;
  }
}

// 10**n as a double, for the making of test values only.
double p10(int n) { return std::pow(10.0, n); }

// One value of the table: kinds of neighbourhoods in turn.
double draw(const FastFmt& f, Rng& rng, int j) {
  switch (j % 4) {
    case 0:
    case 1: {  // the half after a decimal digit string at the printed place
      const int e = f.kind == FmtNode::F ? rng.range(-(f.d + f.k) - 2, 12) : rng.range(-300, 300);
      const int place = last_place(f, e);
      const int ndig = e - place + 1;
      if (ndig < 1 || ndig > 17) return std::ldexp(static_cast<double>(rng.next() >> 11), -40);
      const std::uint64_t n = static_cast<std::uint64_t>(p10(ndig - 1)) +
                              rng.next() % static_cast<std::uint64_t>(9 * p10(ndig - 1));
      const double two_n1 = 2.0 * static_cast<double>(n) + 1;  // exact below 2**53
      // (2n+1)/2 * 10**place: correctly rounded when 10**|place| is exact,
      // within an ulp or two otherwise; the neighbours below cover both.
      return place >= 0 ? two_n1 * p10(place) / 2 : two_n1 / (2 * p10(-place));
    }
    case 2: {  // a power of ten, a G boundary, or a run of nines before one
      const int e = f.kind == FmtNode::F ? rng.range(-(f.d + f.k) - 2, 12) : rng.range(-300, 300);
      const int dd = f.d < 1 ? 1 : f.d;
      switch (rng.range(0, 2)) {
        case 0: return p10(e);
        case 1: return p10(e) * (1 - 0.5 / p10(dd));
        default: return p10(e) * (1 - 0.5 * p10(last_place(f, e) - e));
      }
    }
    default: {  // any double: random bits, sign and non-finite values included
      double x;
      const std::uint64_t b = rng.next();
      std::memcpy(&x, &b, 8);
      return x;
    }
  }
}

std::string field(const FastFmt& f, double x, bool r4, bool exact) {
  FmtNode n{};
  n.kind = f.kind;
  n.w = f.w;
  n.d = f.d;
  std::string b;
  real_field(b, n, f.k, x, r4, exact);
  return b;
}

long cases_per_format() {
  const char* e = std::getenv("GELVARN_WRITER_CASES");
  return e != nullptr ? std::atol(e) : 12000;
}

// Each drawn value with its four binary neighbours on either side, as R8
// and as R4, positive and negative.
TEST(FormatWriteFast, TheShortPathWritesWhatTheExactPathWrites) {
  Rng rng;
  const long per = cases_per_format();
  long fields = 0, bad = 0;
  for (const FastFmt& f : kFastFmts) {
    for (long j = 0; j < per; ++j) {
      const double c = draw(f, rng, static_cast<int>(j));
      const bool r4 = j % 8 == 7;
      double x = r4 ? static_cast<double>(static_cast<float>(c)) : c;
      for (int u = 0; u < 4; ++u)
        x = r4 ? static_cast<double>(std::nextafter(static_cast<float>(x), -INFINITY))
               : std::nextafter(x, -INFINITY);
      for (int u = 0; u < 9; ++u) {
        for (const double v : {x, -x}) {
          ++fields;
          const std::string fast = field(f, v, r4, false), exact = field(f, v, r4, true);
          if (fast != exact && ++bad <= 20)
            ADD_FAILURE() << "descriptor " << "IFEDG"[f.kind] << f.w << '.' << f.d << " scale "
                          << f.k << (r4 ? " R4 " : " R8 ") << std::hexfloat << v
                          << ": short path \"" << fast << "\", exact \"" << exact << "\"";
        }
        x = r4 ? static_cast<double>(std::nextafter(static_cast<float>(x), INFINITY))
               : std::nextafter(x, INFINITY);
      }
    }
  }
  RecordProperty("fields", std::to_string(fields));
  std::printf("%ld fields compared\n", fields);
  EXPECT_EQ(bad, 0) << "of " << fields << " fields";
}

// The exact ties the short path must leave to the exact one (ties to
// even), and the edges: zero of either sign, the smallest and largest
// doubles, infinities and NaN.
TEST(FormatWriteFast, TiesAndEdgesAsTheExactPathWritesThem) {
  struct Case {
    FastFmt f;
    double x;
    const char* want;
  };
  const Case kCases[] = {
      {{FmtNode::F, 6, 0, 0}, 2.5, "    2."},           {{FmtNode::F, 6, 0, 0}, 3.5, "    4."},
      {{FmtNode::F, 6, 2, 0}, 0.125, "  0.12"},         {{FmtNode::F, 6, 2, 0}, 0.375, "  0.38"},
      {{FmtNode::F, 8, 4, 0}, -0.0, " -0.0000"},        {{FmtNode::F, 8, 4, 0}, -0.00004, " -0.0000"},
      {{FmtNode::F, 5, 4, 0}, 0.5, ".5000"},            {{FmtNode::F, 7, 3, 0}, 999.9996, "*******"},
      {{FmtNode::F, 8, 3, 0}, 999.9996, "1000.000"},    {{FmtNode::E, 10, 2, 0}, 0.125, "  0.12E+00"},
      {{FmtNode::D, 11, 4, 1}, 9.99999, " 1.0000D+01"}, {{FmtNode::D, 11, 4, 1}, 0.0, " 0.0000D+00"},
      {{FmtNode::D, 11, 4, 1}, 4.9406564584124654e-324, " 4.9407-324"},
      {{FmtNode::D, 11, 4, 1}, 1.7976931348623157e308, " 1.7977+308"},
      {{FmtNode::D, 11, 4, 1}, INFINITY, "***********"}, {{FmtNode::F, 8, 4, 0}, NAN, "********"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(field(c.f, c.x, false, false), c.want) << c.x;
    EXPECT_EQ(field(c.f, c.x, false, true), c.want) << c.x;
  }
}

}  // namespace
