// write: writes one statement, the items under a format, on a unit (0 the
// console, 2 the report, 20 the solver's listing, connected on its first
// record).  The records of the statement are built at the start of
// st.io.write_buf (which keeps its size, room for the next statement) and
// go to the file in one call; a failed write ends the run.
//
// Numbers are rounded correctly from their binary value (ties to even, as
// the C library does), a 4-byte real from its float value.  Where the
// notation leaves the form open, a field is written as gfortran writes it
// for the same descriptor and value; each such choice is noted beside the
// code below.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/fmtwalk.h"

namespace gelvarn {

namespace {

[[noreturn]] void fault(const Format& f, const char* why, std::size_t item) {
  std::fprintf(stderr, "GELVARN: WRITE WITH FORMAT \"%s\": %s (ITEM %zu)\n", f.text.c_str(),
               why, item + 1);
  std::abort();
}

// The text of a statement as it is built, at the end of the string b:
// b is grown ahead of the text, n characters of it written; done() cuts
// b to them.  A field asks for its columns once and writes into them.
// Past the text b always has kSlack characters more, so that a short
// piece can be stored 16 characters at a time, its excess written over
// by what follows (or cut off at the end).
constexpr std::size_t kSlack = 16;
struct Out {
  std::string& b;
  std::size_t n;
  explicit Out(std::string& s) : b(s), n(s.size()) {}
  Out(std::string& s, std::size_t at) : b(s), n(at) {}  // the text from at on, b's size kept
  // k characters at the end of the text, to be written by the caller.
  char* room(std::size_t k) {
    if (b.size() - n < k + kSlack) grow(k);
    char* p = b.data() + n;
    n += k;
    return p;
  }
  [[gnu::noinline]] void grow(std::size_t k) {
    const std::size_t want = n + k + kSlack + 256;
    b.resize(want > 2 * b.size() ? want : 2 * b.size());
  }
  void put(char c) { *room(1) = c; }
  void put(const char* t, std::size_t k) { std::memcpy(room(k), t, k); }
  void fill(std::size_t k, char c) { std::memset(room(k), c, k); }
  void done() { b.resize(n); }
};

// k characters from t to o, where 16 may be stored at both (the slack of
// Out after o, a buffer of 16 or more at t): a short piece in one store.
inline void copy_short(char* o, const char* t, int k) {
  if (k <= 16) {
    std::memcpy(o, t, 16);
  } else {
    std::memcpy(o, t, static_cast<std::size_t>(k));
  }
}
constexpr char kBlanks[] = "                ";  // 16 blanks
constexpr char kZeros[] = "0000000000000000";   // 16 zeros

// k blanks at o, where 16 may be stored.
inline void blanks(char* o, int k) {
  if (k <= 16) {
    std::memcpy(o, kBlanks, 16);
  } else {
    std::memset(o, ' ', static_cast<std::size_t>(k));
  }
}

void stars(Out& b, int w) { b.fill(static_cast<std::size_t>(w), '*'); }

// A field of w columns at the end of the text, blank, and where its last
// n characters begin (n <= w).
char* field(Out& b, int w, int n) {
  char* o = b.room(static_cast<std::size_t>(w));
  blanks(o, w - n);
  return o + (w - n);
}

// Iw: right-justified, minus sign for negative values.
void put_i(Out& b, int w, long v) {
  char t[24];
  const auto r = std::to_chars(t, t + sizeof t, v);
  const int n = static_cast<int>(r.ptr - t);
  if (n > w) return stars(b, w);
  copy_short(field(b, w, n), t, n);
}

// ---- the digits of a number ----
//
// Both forms need the digits of the magnitude rounded correctly at a
// given place.  std::to_chars gives them exactly for every double; in
// front of it a short path does the same in a few multiplications for
// the values a report is made of:
//   y = m * 10**n, rounded to the nearest integer.
// 10**n is m times, and 10**-n m divided by, a correctly rounded power
// (exact for n <= 22), so y is within 2.0000001 units in the 53rd bit of
// the true value (one rounding of the power, one of the product).  The
// nearest integer of y is that of the true product unless the true product
// lies on the other side of a half: the short path gives way to to_chars
// whenever the fraction of y lies within 2**-49 * y of one half, 8 times
// the largest error.  Exact ties (2.5 at no decimals, 0.125 at two) fall
// in that band, so the ties-to-even rule stays with to_chars.  It also
// gives way for y of 2**50 and above (the fraction no longer resolved), for
// magnitudes below 1e-290 or above 1e290 (powers beyond the table,
// subnormal products), and beyond 17 decimals (F) or 15 significant
// digits (E, D).

// 10**n correctly rounded to a double, 0 <= n <= kPowMax: formed at compile
// time from the exact integer 10**n (35 32-bit limbs hold 10**330), its top
// 53 bits rounded half to even by the bits below them.
constexpr int kPowMax = 330;
struct Pow10 {
  double v[kPowMax + 1] = {};
  constexpr Pow10() {
    std::uint32_t limb[36] = {1};  // 10**n, least significant limb first
    int nl = 1;
    for (int n = 0; n <= kPowMax; ++n) {
      if (n > 0) {
        std::uint64_t carry = 0;
        for (int i = 0; i < nl; ++i) {
          const std::uint64_t t = std::uint64_t{limb[i]} * 10 + carry;
          limb[i] = static_cast<std::uint32_t>(t);
          carry = t >> 32;
        }
        if (carry != 0) limb[nl++] = static_cast<std::uint32_t>(carry);
      }
      int bits = 32 * (nl - 1);  // the bit length of 10**n
      for (std::uint32_t top = limb[nl - 1]; top != 0; top >>= 1) ++bits;
      auto bit = [&](int i) { return (limb[i / 32] >> (i % 32)) & 1u; };
      std::uint64_t mant = 0;
      const int low = bits > 53 ? bits - 53 : 0;  // the bits below the mantissa
      for (int i = bits - 1; i >= low; --i) mant = mant << 1 | bit(i);
      int e = bits - 1;  // 10**n lies in [2**e, 2**(e+1))
      if (low > 0) {
        const bool half = bit(low - 1) != 0;
        bool sticky = false;
        for (int i = 0; i < low - 1; ++i) sticky = sticky || bit(i) != 0;
        if (half && (sticky || (mant & 1) != 0)) ++mant;
        if (mant >> 53 != 0) {
          mant >>= 1;
          ++e;
        }
      } else {
        mant <<= 53 - bits;
      }
      v[n] = std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52 |
                                   (mant & ((std::uint64_t{1} << 52) - 1)));
    }
  }
};
constexpr Pow10 kPow10;
// The compiler reads a decimal literal correctly rounded: the table agrees.
static_assert(kPow10.v[0] == 1.0 && kPow10.v[22] == 1e22 && kPow10.v[23] == 1e23 &&
              kPow10.v[100] == 1e100 && kPow10.v[229] == 1e229 && kPow10.v[308] == 1e308);

constexpr double kTwo50 = 1125899906842624.0;  // 2**50: the largest y the short path takes

// m * 10**n (n < 0: divided by 10**-n).
double scaled(double m, int n) { return n >= 0 ? m * kPow10.v[n] : m / kPow10.v[-n]; }

// The nearest integer of y = m * 10**n, or false when it could be the
// other one (see above).
bool nearest(double y, std::uint64_t& q) {
  if (!(y < kTwo50)) return false;
  const std::uint64_t i = static_cast<std::uint64_t>(y);  // y >= 0: its integer part
  const double off = (y - static_cast<double>(i)) - 0.5;   // the fraction is exact below 2**52
  if (std::fabs(off) <= y * 0x1p-49) return false;
  q = i + (off > 0 ? 1 : 0);
  return true;
}

// The decimal digits of q, at least min of them (leading zeros), into t
// (16 characters or more may be stored there); returns their number.
int put_digits(char* t, std::uint64_t q, int min) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char r[40];  // the digits end at r[24]; 16 may be read from any of them
  int n = 24;
  while (q >= 100) {
    const std::uint64_t two = q % 100;
    q /= 100;
    r[--n] = kPairs[2 * two + 1];
    r[--n] = kPairs[2 * two];
  }
  if (q >= 10) {
    r[--n] = kPairs[2 * q + 1];
    r[--n] = kPairs[2 * q];
  } else {
    r[--n] = static_cast<char>('0' + q);
  }
  while (24 - n < min) r[--n] = '0';
  copy_short(t, r + n, 24 - n);
  return 24 - n;
}

// The digits of m (>= 0, finite, below 1e256) rounded to p >= 0 decimals,
// the integer part first ("0" below one): their number, with the integer
// digits in nint.  exact: to_chars only.
int fixed_digits(double m, int p, char* dig, int& nint, bool exact) {
  std::uint64_t q;
  if (!exact && p <= 17 && (m == 0 || (m >= 1e-290 && m < 1e290)) &&
      nearest(scaled(m, p), q)) {
    const int nd = put_digits(dig, q, p + 1);
    nint = nd - p;
    return nd;
  }
  char t[600];
  const auto r = std::to_chars(t, t + sizeof t, m, std::chars_format::fixed, p);
  // t holds "III" or "III.FFF" with p decimals; drop the point.
  int nd = 0;
  nint = 0;
  for (const char* c = t; c < r.ptr; ++c) {
    if (*c == '.') {
      nint = nd;
      continue;
    }
    dig[nd++] = *c;
  }
  if (p == 0) nint = nd;
  return nd;
}

// The prec+1 significant digits of m (>= 0, finite) in d.ddd form into dig,
// and the decimal exponent of that form (0 for zero).  exact: to_chars only.
int sci_digits(double m, int prec, char* dig, int& e10, bool exact) {
  const int nsig = prec + 1;
  if (!exact && nsig <= 15) {
    if (m == 0) {
      std::memset(dig, '0', static_cast<std::size_t>(nsig));
      e10 = 0;
      return nsig;
    }
    if (m >= 1e-290 && m < 1e290) {
      // The exponent from the binary one, then corrected: m lies in
      // [2**e2, 2**(e2+1)) and in [10**e, 10**(e+1)) for e = floor(log10 m),
      // which is e2*log10(2) rounded down or one more.
      const int e2 = static_cast<int>(std::bit_cast<std::uint64_t>(m) >> 52) - 1023;  // m normal
      int e = (e2 * 315653) >> 20;  // floor(e2 * log10(2)), |e2| < 1100
      const double lo = kPow10.v[nsig - 1], hi = kPow10.v[nsig];
      for (int tries = 0; tries < 3; ++tries) {
        const double y = scaled(m, nsig - 1 - e);
        if (y < lo) {
          --e;
          continue;
        }
        if (y >= hi) {
          ++e;
          continue;
        }
        std::uint64_t q;
        if (!nearest(y, q)) break;
        // Rounded up to the next power of ten: one digit moves into the exponent.
        if (static_cast<double>(q) >= hi) {
          q /= 10;
          ++e;
        }
        put_digits(dig, q, nsig);
        e10 = e;
        return nsig;
      }
    }
  }
  char t[300];
  const auto r = std::to_chars(t, t + sizeof t, m, std::chars_format::scientific, prec);
  int nd = 0;
  const char* c = t;
  for (; c < r.ptr && *c != 'e'; ++c)
    if (*c != '.') dig[nd++] = *c;
  e10 = 0;
  std::from_chars(c + 1 + (c[1] == '+' ? 1 : 0), r.ptr, e10);
  return nd;
}

// Fw.d with scale factor k, of the magnitude m (>= 0, finite); neg says
// whether a minus sign is written.
void put_f(Out& b, int w, int d, int k, bool neg, double m, bool exact) {
  const int p = d + k;  // decimals of m that remain once scaled
  // A negative scale factor of more than d digits is never used by the
  // program; the field is filled with asterisks rather than rounded twice.
  if (p < 0) return stars(b, w);
  // Nothing with more integer digits than the field has columns can fit.
  if (m >= 1e256) return stars(b, w);
  // The digits without the point, which goes back k places to the right.
  char dig[600];
  int nint = 0;
  const int nd = fixed_digits(m, p, dig, nint, exact);
  const int point = nint + k;
  // Leading zeros of the integer part (to_chars writes "0" below one).
  int first = 0;
  while (first < point && first < nd && dig[first] == '0') ++first;
  const int nbefore = point - first > 0 ? point - first : 0;  // digits before the point
  const int lead_zeros = point < 0 ? -point : 0;              // zeros after the point
  // gfortran writes a zero before the point of a value below one when the
  // field has room for it ("  0.5000" under F8.4, ".5000" under F5.4); with
  // no decimals the zero is needed ("0." under F10.0).
  const int len = (neg ? 1 : 0) + nbefore + 1 + d;
  bool zero = false;
  if (nbefore == 0) zero = (d == 0) || len + 1 <= w;
  const int total = len + (zero ? 1 : 0);
  if (total > w) return stars(b, w);
  // The field is w columns: blanks, then the total characters written
  // over its end.
  char* o = field(b, w, total);
  // The sign follows the sign bit: gfortran writes "-0.0000" for -0.0 and
  // for a negative value that rounds to zero.
  if (neg) *o++ = '-';
  if (zero) *o++ = '0';
  copy_short(o, dig + first, nbefore);
  o += nbefore;
  *o++ = '.';
  const int z = lead_zeros < d ? lead_zeros : d;
  if (z <= 16) {
    std::memcpy(o, kZeros, 16);
  } else {
    std::memset(o, '0', static_cast<std::size_t>(z));
  }
  o += z;
  if (lead_zeros < d) copy_short(o, dig + (point > 0 ? point : 0), d - lead_zeros);
}

// Ew.d and Dw.d with scale factor k, of the magnitude m (>= 0, finite).
void put_e(Out& b, int w, int d, int k, char letter, bool neg, double m, bool exact) {
  // The scale factor must leave at least one significant digit:
  // -d < k <= 0 (0.0ddd form) or 0 < k < d+2 (k digits before the point).
  // The program uses 0 and 1; any other is filled with asterisks.
  if (!(k > -d && k < d + 2)) return stars(b, w);
  const int prec = k <= 0 ? d + k - 1 : d;  // digits after the point in d.ddd form
  char dig[300];
  int e10 = 0;
  const int nd = sci_digits(m, prec, dig, e10, exact);
  // gfortran writes the exponent of zero as +00 under every scale factor.
  const int ex = m == 0 ? 0 : e10 + 1 - k;
  const int aex = ex < 0 ? -ex : ex;
  // A two-digit exponent takes the letter, the sign and the digits; a
  // three-digit one drops the letter (0.1000+101, 1.0000-100), as gfortran
  // writes it; beyond three digits the field is asterisks.
  if (aex > 999) return stars(b, w);
  const int mant = k <= 0 ? 1 + d : k + 1 + (d + 1 - k);
  const int len = (neg ? 1 : 0) + mant + 4;
  // In the 0.ddd form the zero before the point is written when there is room.
  const bool zero = k <= 0 && len + 1 <= w;
  const int total = len + (zero ? 1 : 0);
  if (total > w) return stars(b, w);
  char* o = field(b, w, total);
  if (neg) *o++ = '-';
  if (k <= 0) {
    if (zero) *o++ = '0';
    *o++ = '.';
    for (int j = 0; j < -k; ++j) *o++ = '0';
    copy_short(o, dig, nd);
    o += nd;
  } else {
    copy_short(o, dig, k);
    o += k;
    *o++ = '.';
    copy_short(o, dig + k, nd - k);
    o += nd - k;
  }
  if (aex <= 99) *o++ = letter;
  *o++ = ex < 0 ? '-' : '+';
  if (aex > 99) *o++ = static_cast<char>('0' + aex / 100);
  *o++ = static_cast<char>('0' + aex / 10 % 10);
  *o = static_cast<char>('0' + aex % 10);
}

// 10**n formed by repeated multiplication in the item's precision.
template <class T>
T exp10_of(int n) {
  T r = 1;
  for (int i = 0; i < (n >= 0 ? n : -n); ++i) r *= T(10);
  return n >= 0 ? r : static_cast<T>(1.0 / static_cast<double>(r));
}

// Gw.d: the number of decimals of the fixed form, or -1 for the exponent
// form.  The choice is made as gfortran makes it, in the precision of the
// item: the fixed form when 0.1*(1 - 0.5/10**d) <= m < 10**d - 0.5, with
// the decimals found by bisection on 10**(j-1)*(1 - 0.5/10**d), so that a
// value that rounds up to the next power of ten gets one decimal fewer.
template <class T>
int g_decimals(T m, int d) {
  if (d == 0) return -1;
  if (m == 0) return d - 1;  // zero: fixed form, "0.00" under G10.3
  const T r = T(0.5);
  const T exp_d = exp10_of<T>(d);
  const T r_sc = T(1) - r / exp_d;
  const T lower = static_cast<T>(0.1 * static_cast<double>(r_sc));
  if (m < lower || r >= exp_d - m) return -1;
  int low = 0, high = d + 1, lbound = 0, ubound = d + 1, mid = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    const T temp = exp10_of<T>(mid - 1) * r_sc;
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  return d + 1 - mid;
}

void put_g(Out& b, int w, int d, int k, bool neg, double m, bool r4, bool exact) {
  const int dec = r4 ? g_decimals<R4>(static_cast<R4>(m), d) : g_decimals<R8>(m, d);
  if (dec < 0) return put_e(b, w, d, k, 'E', neg, m, exact);
  // Fixed form in w-4 columns, no scale factor, then 4 blanks; when the
  // fixed form does not fit, the whole field is asterisks (as gfortran).
  const int npad = w - 1 < 4 ? w - 1 : 4;
  const std::size_t at = b.n;
  put_f(b, w - npad, dec, 0, neg, m, exact);
  if (b.b[at] == '*') {
    b.n = at;
    return stars(b, w);
  }
  b.fill(static_cast<std::size_t>(npad), ' ');
}

void put_real(Out& b, FmtNode::Kind kind, int w, int d, int k, double x, bool r4,
              bool exact = false) {
  // Infinity and NaN are never produced by a sound calculation, but the
  // report of a calculation stopped at its iteration limit can hold values
  // that have run off (a molality of 10 to the power 1000): such a value
  // fits no field and is written as asterisks, like a value too large for
  // its field.  No "Infinity" or "NaN" text ever reaches a report.
  if (!std::isfinite(x)) return stars(b, w);
  const bool neg = std::signbit(x);
  const double m = std::fabs(x);
  switch (kind) {
    case FmtNode::F: return put_f(b, w, d, k, neg, m, exact);
    case FmtNode::E: return put_e(b, w, d, k, 'E', neg, m, exact);
    case FmtNode::D: return put_e(b, w, d, k, 'D', neg, m, exact);
    default: return put_g(b, w, d, k, neg, m, r4, exact);
  }
}

// Aw: a shorter item is right-justified, a longer one cut to its first w
// characters.  A zero byte (a name never set by a card) is written as a blank.
void put_a(Out& b, int w, const Item& it) {
  const int L = it.len;
  if (w == 0) w = L;
  const int n = w < L ? w : L;
  char* o = field(b, w, n);
  for (int i = 0; i < n; ++i) o[i] = it.s[i] == '\0' ? ' ' : it.s[i];
}

void put_item(Out& b, const Format& f, FmtNode::Kind kind, int w, int d, int k,
              const Item& it, std::size_t idx) {
  if (kind == FmtNode::I) {
    if (it.kind != Item::INT) fault(f, "I DESCRIPTOR FOR AN ITEM THAT IS NOT AN INTEGER", idx);
    return put_i(b, w, it.i);
  }
  if (kind == FmtNode::A) {
    if (it.kind != Item::TEXT) fault(f, "A DESCRIPTOR FOR AN ITEM THAT IS NOT TEXT", idx);
    return put_a(b, w, it);
  }
  if (it.kind != Item::REAL4 && it.kind != Item::REAL8)
    fault(f, "REAL DESCRIPTOR FOR AN ITEM THAT IS NOT REAL", idx);
  put_real(b, kind, w, d, k, it.x, it.kind == Item::REAL4);
}

// The records of the statement into b, from a walk over the parsed nodes;
// returns the records ended and sets open when a trailing backslash leaves
// the last one open.  Formats without a plan are written so, and the tests
// hold build_plan against it.
long build_walk(Out& b, const Format& f, std::span<const Item> items, bool& open) {
  FmtWalk walk(f);
  long records = 0;
  int k = 0;  // scale factor: in force to the end of the statement
  // Blanks of X descriptors not yet written: nX moves the position n
  // columns on, and the columns passed over become blanks only when
  // something is written after them; a record that ends after an X has no
  // trailing blanks (" (1X)" writes an empty line), as gfortran writes it.
  int skip = 0;
  std::size_t next = 0;
  open = false;
  for (;;) {
    const FmtNode* nd = walk.next();
    if (nd == nullptr) {  // the closing parenthesis of the format
      if (next >= items.size()) break;
      if (!f.revert_has_data) fault(f, "MORE ITEMS THAN THE FORMAT HAS DATA DESCRIPTORS", next);
      b.put('\n');
      ++records;
      skip = 0;
      walk.revert();
      continue;
    }
    if (skip > 0 && (nd->kind == FmtNode::LIT || nd->kind <= FmtNode::A)) {
      if (nd->kind == FmtNode::LIT || next < items.size())
        b.fill(static_cast<std::size_t>(skip), ' ');
      skip = 0;
    }
    switch (nd->kind) {
      case FmtNode::LIT:
        for (int r = 0; r < nd->rep; ++r) b.put(nd->text.data(), nd->text.size());
        break;
      case FmtNode::X:
        skip += nd->w;
        break;
      case FmtNode::P:
        k = nd->w;
        break;
      case FmtNode::SLASH:
        b.put('\n');
        ++records;
        skip = 0;
        break;
      case FmtNode::BSLASH:
        open = true;
        continue;
      default:  // a data descriptor: one item per repetition
        for (int r = 0; r < nd->rep; ++r) {
          if (next >= items.size()) goto done;
          put_item(b, f, nd->kind, nd->w, nd->d, k, items[next], next);
          ++next;
        }
        break;
    }
    open = false;
  }
done:
  if (!open) {
    b.put('\n');
    ++records;
  }
  return records;
}

// The same records from the plan of the format: the steps in order, then
// those after reversion for as long as items remain.  Each step does what
// build_walk does at its descriptor.
long build_plan(Out& b, const Format& f, std::span<const Item> items, bool& open) {
  const FmtStep* s = f.plan.data();
  const FmtStep* end = s + f.plan_end;
  long records = 0;
  int k = 0;     // scale factor: in force to the end of the statement
  int skip = 0;  // blanks of X descriptors not yet written (build_walk)
  std::size_t next = 0;
  open = false;
  for (;;) {
    if (s == end) {  // the closing parenthesis of the format
      if (next >= items.size()) break;
      if (!f.revert_has_data) fault(f, "MORE ITEMS THAN THE FORMAT HAS DATA DESCRIPTORS", next);
      b.put('\n');
      ++records;
      skip = 0;
      s = f.plan.data() + f.plan_revert;
      end = f.plan.data() + f.plan.size();
      continue;
    }
    const FmtStep& st = *s++;
    switch (st.kind) {
      case FmtNode::LIT:
        if (skip > 0) {
          blanks(b.room(static_cast<std::size_t>(skip)), skip);
          skip = 0;
        }
        // plan_text ends in 16 blanks: a short text is one store.
        copy_short(b.room(static_cast<std::size_t>(st.w)), f.plan_text.data() + st.d, st.w);
        break;
      case FmtNode::X:
        skip += st.w;
        break;
      case FmtNode::P:
        k = st.w;
        break;
      case FmtNode::SLASH:
        b.put('\n');
        ++records;
        skip = 0;
        break;
      case FmtNode::BSLASH:
        open = true;
        continue;
      default:  // a data descriptor: one item per repetition
        if (next >= items.size()) goto done;
        if (skip > 0) {
          blanks(b.room(static_cast<std::size_t>(skip)), skip);
          skip = 0;
        }
        for (int r = 0; r < st.rep; ++r) {
          if (next >= items.size()) goto done;
          put_item(b, f, st.kind, st.w, st.d, k, items[next], next);
          ++next;
        }
        break;
    }
    open = false;
  }
done:
  if (!open) {
    b.put('\n');
    ++records;
  }
  return records;
}

long build(Out& b, const Format& f, std::span<const Item> items, bool& open,
           bool walk = false) {
  if (walk || f.plan_revert < 0) return build_walk(b, f, items, open);
  return build_plan(b, f, items, open);
}

}  // namespace

void write(State& st, int unit, const Format& f, std::span<const Item> items) {
  IO& io = st.io;
  check_interrupt(st);  // a run asked to end stops here, between two statements
  Unit* u = nullptr;
  if (unit == 2) u = &io.rep;
  if (unit == 20) {
    u = &io.lst;
    // The first record connects unit 20 (a console dialog, which itself
    // writes: so before this statement's record is built).
    // A stop while the listing is connected is an output fault: it ends the
    // run even when the run keeps going past failed problems.
    if (u->fp == nullptr && !u->failed) {
      io.io_fault = true;
      open_unit(st, 20, "");
      io.io_fault = false;
    }
  }
  if (unit != 0) {
    if (u == nullptr) {
      std::fprintf(stderr, "GELVARN: WRITE WITH FORMAT \"%s\" TO UNIT %d, NOT AN OUTPUT UNIT\n",
                   f.text.c_str(), unit);
      std::abort();
    }
    if (u->failed) return;  // the run is already ending on its write error
    if (u->fp == nullptr) {
      std::fprintf(stderr, "GELVARN: WRITE WITH FORMAT \"%s\" TO UNIT %d BEFORE IT WAS OPENED\n",
                   f.text.c_str(), unit);
      std::abort();
    }
  }

  // The buffer keeps its size from one statement to the next, room for the
  // text; the statement is its first o.n characters.
  Out o(io.write_buf, 0);
  bool open = false;
  const long records = build(o, f, items, open);
  const char* text = io.write_buf.data();
  const std::size_t len = o.n;

  if (unit == 0) {
    if (io.con_out == nullptr) return;
    errno = 0;
    if (std::fwrite(text, 1, len, io.con_out) != len ||
        std::fflush(io.con_out) != 0 || std::ferror(io.con_out)) {
      const int err = errno;
      check_interrupt(st);
      // Nothing more can be shown there: say why on standard error, the
      // one channel left (standard output closed, a full device, a pipe
      // whose reader has gone).
      io.con_out = nullptr;
      io.io_fault = true;
      const std::string why =
          std::string("ERROR WRITING TO THE CONSOLE ") +
          (io.dialog ? "(STANDARD OUTPUT): " : "(STANDARD ERROR): ") +
          std::strerror(err ? err : EIO);
      std::fprintf(stderr, "GELVARN: %s\n", why.c_str());
      std::fflush(stderr);
      fail(st, why);
    }
    io.con_open = open;
    return;
  }
  errno = 0;
  if (std::fwrite(text, 1, len, u->fp) != len || std::ferror(u->fp)) {
    const int err = errno;
    u->failed = true;
    check_interrupt(st);
    io.io_fault = true;
    fail(st, "ERROR WRITING FILE " + u->name + " AFTER LINE " + std::to_string(u->line) + ": " +
                 std::strerror(err ? err : EIO));
  }
  u->line += records;
  u->open_record = open;
}

void real_field(std::string& b, const FmtNode& n, int k, R8 x, bool r4, bool exact) {
  Out o(b);
  put_real(o, n.kind, n.w, n.d, k, x, r4, exact);
  o.done();
}

std::string record_text(const Format& f, std::span<const Item> items, bool walk) {
  std::string b;
  Out o(b);
  bool open = false;
  build(o, f, items, open, walk);
  o.done();
  return b;
}

}  // namespace gelvarn
