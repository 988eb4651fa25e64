// readf: reads one statement from unit 1 (the input file) or unit 3 (the
// data file): one record at the start, one more at each '/' and at each
// format reversion.  Columns past the end of a short line read as blanks;
// a CR before the line end is dropped, and a UTF-8 byte-order mark at the
// start of the file; columns the format does not reach are ignored and
// past the first kRECMAX not even kept.  Also read_line: one whole line
// typed at the console, and blank_rest: whether only blank lines remain.
//
// Numeric fields: blanks are ignored wherever they stand and a blank field
// is zero; a field holds an optional sign, digits with at most one point,
// and an optional exponent (E, D, e or d with an optionally signed integer,
// or a sign directly after the digits: 1.5-3).  Without a point the last d
// digits of the mantissa are the fraction (F10.3 of 1500 is 1.5), with or
// without an exponent.  The decimal value is rounded once, to the type of
// the target.  Anything else ends the run with a message naming the file,
// the line, the columns, the field and the format: a character that cannot
// belong to a number (a tab or a control byte too), a number without any
// digit before its exponent (".", "-", "E5"), an exponent without digits,
// an integer outside the 2-byte range, a real whose magnitude exceeds its
// target type.  A real too small for its type reads as zero.  A real whose
// implied point makes it other than the digits as written gets a warning
// in the report (the value read stands).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/fmtwalk.h"

namespace gelvarn {

namespace {

[[noreturn]] void fault(const Format& f, const char* why) {
  std::fprintf(stderr, "GELVARN: READ WITH FORMAT \"%s\": %s\n", f.text.c_str(), why);
  std::abort();
}

// One line of the file into b: at most kRECMAX bytes are kept, and the
// rest of a longer line is read past, so that memory does not follow the
// length of a line.  cut is true when a byte other than a blank was passed
// over (blanks past the kept columns read as blanks anyway).  The line end
// is not kept, nor a CR before it, nor a UTF-8 byte-order mark at the start
// of the file.  Every byte is kept, a NUL included.  False at the end of the
// file; a read error ends the run.
bool read_record(State& st, Unit& u, std::string& b, bool& cut) {
  cut = false;
  std::FILE* fp = u.fp;
  bool any = false, cr = false, skipped = false;
  errno = 0;
  // A byte beyond the kept ones: only blanks, and a CR just before the
  // line's end, may stand there without cutting a field.
  auto beyond = [&](int c) {
    skipped = true;
    if (cr) cut = true;  // a CR inside the line, not before its end
    cr = (c == '\r');
    if (c != ' ' && c != '\r') cut = true;
  };
  // fgets copies a line at the speed of the stream's buffer.  Its buffer
  // holds nothing but line ends between reads, so that the end of what
  // fgets wrote is found even when the line holds a NUL byte.
  if (!u.lbuf_ready) {
    u.lbuf.fill('\n');
    u.lbuf_ready = true;
  }
  char* buf = u.lbuf.data();
  constexpr std::size_t kKEPT = kRECMAX;
  if (std::fgets(buf, static_cast<int>(u.lbuf.size()), fp) != nullptr) {
    any = true;
    std::size_t len = std::strlen(buf);
    if (!(len > 0 && buf[len - 1] == '\n'))  // a NUL in it, a long line, or the file's end
      len = static_cast<std::size_t>(static_cast<const char*>(memrchr(buf, '\0', u.lbuf.size())) - buf);
    const std::size_t written = len + 1;
    const bool ended = len > 0 && buf[len - 1] == '\n';
    if (ended) --len;
    const std::size_t n = std::min(len, kKEPT);
    for (std::size_t k = n; k < len; ++k) beyond(static_cast<unsigned char>(buf[k]));
    b.assign(buf, n);
    std::memset(buf, '\n', written);
    if (!ended && len > kKEPT) {
      int c;
      while ((c = getc_unlocked(fp)) != EOF && c != '\n') beyond(c);
    }
  } else {
    b.clear();
  }
  if (std::ferror(fp)) {
    const int err = errno;
    check_interrupt(st);  // a read broken off by a signal: the run was interrupted
    fail(st, "ERROR READING FILE " + u.name + " AFTER LINE " +
                 std::to_string(u.line + u.blank_ahead) + ": " + std::strerror(err ? err : EIO));
  }
  if (!any) return false;
  if (!skipped && !b.empty() && b.back() == '\r') b.pop_back();
  if (u.at_start) {
    u.at_start = false;
    if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) b.erase(0, 3);
  }
  return true;
}

bool blank_line(const std::string& b, bool cut) {
  if (cut) return false;
  for (const char c : b)
    if (c != ' ') return false;
  return true;
}

// One record into b: the lines read ahead first, then the file.
bool next_record(State& st, Unit& u, std::string& b) {
  if (u.blank_ahead > 0) {
    --u.blank_ahead;
    b.clear();
    u.cut = false;
  } else if (u.have_ahead) {
    u.have_ahead = false;
    b = u.ahead;
    u.cut = u.ahead_cut;
  } else if (!read_record(st, u, b, u.cut)) {
    return false;
  }
  ++u.line;
  return true;
}

[[noreturn]] void fail_eof(State& st, const Unit& u, const Format& f) {
  fail(st, "UNEXPECTED END OF FILE " + u.name + " AFTER LINE " + std::to_string(u.line) +
               " WHILE READING WITH FORMAT \"" + f.text + "\"");
}

// The field as the message shows it: blanks trimmed at both ends, and a
// byte that is not printable written as an escape (\t, \r, \\, \x00).
std::string shown(std::string_view t) {
  std::size_t a = 0, z = t.size();
  while (a < z && t[a] == ' ') ++a;
  while (z > a && t[z - 1] == ' ') --z;
  std::string s;
  for (std::size_t i = a; i < z; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '\t') {
      s += "\\t";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\\') {
      s += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      static const char hex[] = "0123456789abcdef";
      s += "\\x";
      s += hex[c >> 4];
      s += hex[c & 15];
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

[[noreturn]] void fail_field(State& st, const Unit& u, const Format& f, int col, int w,
                             std::string_view text, const std::string& what) {
  std::string cols = w == 1 ? "COLUMN " + std::to_string(col + 1)
                            : "COLUMNS " + std::to_string(col + 1) + "-" + std::to_string(col + w);
  fail(st, "ERROR READING FILE " + u.name + ", LINE " + std::to_string(u.line) + ", " + cols +
               ": \"" + shown(text) + "\" " + what + " (FORMAT \"" + f.text + "\")");
}

// Why a byte cannot stand in a numeric field.
std::string bad_char(unsigned char c, bool integer) {
  std::string s = integer ? "IS NOT AN INTEGER" : "IS NOT A NUMBER";
  if (c == '\t') return s + ": IT HOLDS A TAB, WHICH IS NOT A BLANK";
  if (c < 0x20 || c == 0x7f) return s + ": IT HOLDS A CONTROL CHARACTER";
  return s;
}

// Iw into a 2-byte integer.
void read_int(State& st, const Unit& u, const Format& f, int col, int w, std::string_view t,
              I2& v) {
  bool neg = false, sign = false, digits = false;
  long val = 0;
  for (const char ch : t) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign && !digits) {
      sign = true;
      neg = (c == '-');
      continue;
    }
    if (c < '0' || c > '9') fail_field(st, u, f, col, w, t, bad_char(c, true));
    digits = true;
    if (val <= 100000) val = val * 10 + (c - '0');
  }
  if (sign && !digits) fail_field(st, u, f, col, w, t, "IS NOT AN INTEGER");
  if (neg) val = -val;
  if (val < -32768 || val > 32767)
    fail_field(st, u, f, col, w, t, "IS OUTSIDE THE RANGE OF A 2-BYTE INTEGER (-32768 TO 32767)");
  v = static_cast<I2>(val);
}

// Iw holding an element number, or a redox state: one or two digits, a
// sign and one digit, blanks around them ("17-3", " 8+3").  A field of
// any other form is read as an integer, with its messages.
void read_state(State& st, const Unit& u, const Format& f, int col, int w, std::string_view t,
                I2& e, I2& v) {
  std::size_t a = 0, z = t.size();
  while (a < z && t[a] == ' ') ++a;
  while (z > a && t[z - 1] == ' ') --z;
  const std::string_view s = t.substr(a, z - a);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t n = s.size();
  if ((n == 3 || n == 4) && digit(s[0]) && (n == 3 || digit(s[1])) &&
      (s[n - 2] == '+' || s[n - 2] == '-') && digit(s[n - 1])) {
    e = static_cast<I2>(n == 3 ? s[0] - '0' : 10 * (s[0] - '0') + (s[1] - '0'));
    v = static_cast<I2>(s[n - 2] == '-' ? -(s[n - 1] - '0') : s[n - 1] - '0');
    return;
  }
  read_int(st, u, f, col, w, t, e);
  v = kNOVAL;
}

// The value of n digits times 10**e10, when one IEEE operation gives it
// correctly rounded: the digits form an integer that the type holds exactly
// (at most 7 digits for a 4-byte real, 15 for an 8-byte one) and 10**|e10|
// is exact in the type too (up to 10**10 and 10**22).  The product or the
// quotient of two exact values is rounded once, to nearest, so the result
// is bit for bit what from_chars gives for the same digits (checked for
// every 7-digit integer with every such power for 4-byte reals).  False when
// the value is outside that range.
bool exact_value(const char* dig, int n, long e10, bool r4, R4& x4, R8& x8) {
  static constexpr R4 kP4[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  static constexpr R8 kP8[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  while (n > 1 && dig[n - 1] == '0') {  // 1.5000: the same value as 15 * 10**-1
    --n;
    ++e10;
  }
  if (r4 ? (n > 7 || e10 < -10 || e10 > 10) : (n > 15 || e10 < -22 || e10 > 22)) return false;
  std::uint64_t m = 0;
  for (int i = 0; i < n; ++i) m = m * 10 + static_cast<std::uint64_t>(dig[i] - '0');
  if (r4) {
    const R4 a = static_cast<R4>(m);  // exact: below 2**24
    x4 = e10 >= 0 ? a * kP4[e10] : a / kP4[-e10];
  } else {
    const R8 a = static_cast<R8>(m);  // exact: below 2**53
    x8 = e10 >= 0 ? a * kP8[e10] : a / kP8[-e10];
  }
  return true;
}

// The warning for a real field read with its implied decimal point.
void implied_point(State& st, const Unit& u, int col, int w, int d, char kind, std::string_view t,
                   R8 x, bool r4) {
  if (st.io.rep.fp == nullptr) return;  // no report yet (a reader on its own)
  char v[40];
  std::snprintf(v, sizeof v, r4 ? "%.7G" : "%.10G", x);
  const std::string field = shown(t);
  warn(st, "NO DECIMAL POINT IN FILE " + u.name + ", LINE " + std::to_string(u.line) + ", COLUMNS " +
               std::to_string(col + 1) + "-" + std::to_string(col + w) + ":\n\"" + field +
               "\" READS AS " + v + " UNDER " + kind + std::to_string(w) + "." + std::to_string(d) +
               ", WHOSE LAST " + std::to_string(d) +
               (d == 1 ? " DIGIT IS" : " DIGITS ARE") +
               " THE FRACTION: WRITE THE DECIMAL POINT IF ANOTHER VALUE WAS MEANT.");
}

// Fw.d, Ew.d, Dw.d or Gw.d into a 4- or 8-byte real.
void read_real(State& st, const Unit& u, const Format& f, int col, int w, int d, char kind,
               std::string_view t, const Target& tg) {
  char dig[300];  // mantissa digits (a field is at most 255 columns)
  int nd = 0;
  int after = -1;  // digits after the point; -1 without a point
  bool neg = false;
  int state = 0;  // 0 start, 1 mantissa, 2 after E/D, 3 after the exponent sign, 4 exponent digits
  bool eneg = false;
  long ex = 0;
  for (const char ch : t) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') continue;
    const bool isdig = c >= '0' && c <= '9';
    switch (state) {
      case 0:
        state = 1;
        if (c == '+' || c == '-') {
          neg = (c == '-');
          continue;
        }
        [[fallthrough]];
      case 1:
        if (isdig) {
          dig[nd++] = static_cast<char>(c);
          if (after >= 0) ++after;
          continue;
        }
        if (c == '.' && after < 0) {
          after = 0;
          continue;
        }
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
          state = 2;
          continue;
        }
        if ((c == '+' || c == '-') && nd > 0) {  // 1.5-3: the exponent's sign
          eneg = (c == '-');
          state = 3;
          continue;
        }
        break;
      case 2:
        if (c == '+' || c == '-') {
          eneg = (c == '-');
          state = 3;
          continue;
        }
        if (isdig) {
          state = 4;
          ex = c - '0';
          continue;
        }
        break;
      default:
        if (isdig) {
          state = 4;
          if (ex < 100000) ex = ex * 10 + (c - '0');
          continue;
        }
        break;
    }
    fail_field(st, u, f, col, w, t, bad_char(c, false));
  }
  R8 x8 = 0;
  R4 x4 = 0;
  const bool r4 = tg.kind == Target::REAL4;
  if (state != 0) {
    if (nd == 0 || state == 2 || state == 3) fail_field(st, u, f, col, w, t, "IS NOT A NUMBER");
    // The value is digits * 10**e10.
    long e10 = (eneg ? -ex : ex) - (after >= 0 ? after : d);
    int first = 0;
    while (first < nd && dig[first] == '0') ++first;
    if (first < nd && exact_value(dig + first, nd - first, e10, r4, x4, x8)) {
      // most card fields: done in one rounded operation
    } else if (first < nd) {
      char num[340];
      std::memcpy(num, dig + first, static_cast<std::size_t>(nd - first));
      char* p = num + (nd - first);
      *p++ = 'e';
      p = std::to_chars(p, num + sizeof num, e10).ptr;
      const std::from_chars_result r =
          r4 ? std::from_chars(num, p, x4) : std::from_chars(num, p, x8);
      if (r.ec == std::errc::result_out_of_range) {
        // Out of range: too large when the leading digit stands at or
        // above the units place, else too small, which reads as zero.
        if (nd - first + e10 > 0)
          fail_field(st, u, f, col, w, t,
                     r4 ? "IS TOO LARGE FOR A 4-BYTE REAL" : "IS TOO LARGE FOR AN 8-BYTE REAL");
        x4 = 0;
        x8 = 0;
      }
    }
    if (neg) {
      x4 = -x4;
      x8 = -x8;
    }
  }
  if (r4) {
    *static_cast<R4*>(tg.p) = x4;
  } else {
    *static_cast<R8*>(tg.p) = x8;
  }
  // A field without a point takes the implied one of its format: where
  // that makes the value other than the digits as written (48 under F10.3
  // is 0.048), the report says so.
  if (after < 0 && d > 0 && state != 0 && (r4 ? x4 != 0.0f : x8 != 0.0))
    implied_point(st, u, col, w, d, kind, t, r4 ? static_cast<R8>(x4) : x8, r4);
}

// Aw into a text item of length L: the rightmost L characters of a wider
// field, or the w characters followed by blanks.
void read_text(const std::string& b, int col, int w, const Target& tg) {
  const int L = tg.len;
  if (w == 0) w = L;
  char* p = static_cast<char*>(tg.p);
  const int from = w >= L ? col + (w - L) : col;
  const int n = w >= L ? L : w;
  for (int i = 0; i < n; ++i) {
    const std::size_t c = static_cast<std::size_t>(from + i);
    p[i] = c < b.size() ? b[c] : ' ';
  }
  for (int i = n; i < L; ++i) p[i] = ' ';
}

// One data descriptor into one target at column col, which it advances.
void read_field(State& st, const Unit& u, const Format& f, const FmtNode& nd,
                const std::string& b, int& col, const Target& tg) {
  if (u.cut && col + (nd.w == 0 ? tg.len : nd.w) > kRECMAX)
    fault(f, "A FIELD PAST THE COLUMNS THE CARD READER KEEPS");
  if (nd.kind == FmtNode::A) {
    if (tg.kind != Target::TEXT) fault(f, "A DESCRIPTOR FOR A TARGET THAT IS NOT TEXT");
    const int w = nd.w == 0 ? tg.len : nd.w;
    read_text(b, col, w, tg);
    col += w;
    return;
  }
  // The field's columns as far as the record reaches; the rest would read
  // as blanks, which numbers ignore.
  const std::size_t c0 = static_cast<std::size_t>(col);
  const std::string_view rec(b);
  const std::string_view t =
      c0 < rec.size() ? rec.substr(c0, static_cast<std::size_t>(nd.w)) : std::string_view();
  if (nd.kind == FmtNode::I) {
    if (tg.kind == Target::STATE) {
      read_state(st, u, f, col, nd.w, t, *static_cast<I2*>(tg.p), *tg.val);
      col += nd.w;
      return;
    }
    if (tg.kind != Target::INT2) fault(f, "I DESCRIPTOR FOR A TARGET THAT IS NOT I2");
    read_int(st, u, f, col, nd.w, t, *static_cast<I2*>(tg.p));
  } else {
    if (tg.kind != Target::REAL4 && tg.kind != Target::REAL8)
      fault(f, "REAL DESCRIPTOR FOR A TARGET THAT IS NOT REAL");
    const char kind = nd.kind == FmtNode::F ? 'F' : nd.kind == FmtNode::E ? 'E' : nd.kind == FmtNode::D ? 'D' : 'G';
    read_real(st, u, f, col, nd.w, nd.d, kind, t, tg);
  }
  col += nd.w;
}

}  // namespace

bool readf(State& st, int unit, const Format& f, std::span<const Target> targets,
           bool eof_branch) {
  Unit* up = unit == 1 ? &st.io.in : unit == 3 ? &st.io.thm : nullptr;
  if (up == nullptr) fault(f, "NOT AN INPUT UNIT");
  Unit& u = *up;
  if (u.fp == nullptr) fault(f, "THE UNIT IS NOT OPEN");
  check_interrupt(st);
  std::string& b = st.io.read_buf;
  if (!next_record(st, u, b)) {
    if (eof_branch) return false;
    fail_eof(st, u, f);
  }

  FmtWalk walk(f);
  std::size_t next = 0;
  int col = 0;
  for (;;) {
    const FmtNode* nd = walk.next();
    if (nd == nullptr) {  // the closing parenthesis: reversion while targets remain
      if (next >= targets.size()) break;
      if (!f.revert_has_data) fault(f, "MORE TARGETS THAN THE FORMAT HAS DATA DESCRIPTORS");
      if (!next_record(st, u, b)) fail_eof(st, u, f);
      col = 0;
      walk.revert();
      continue;
    }
    switch (nd->kind) {
      case FmtNode::X:
        col += nd->w;
        break;
      case FmtNode::LIT:  // not used in reading: its columns are skipped
        col += nd->rep * static_cast<int>(nd->text.size());
        break;
      case FmtNode::P:
      case FmtNode::BSLASH:
        break;
      case FmtNode::SLASH:
        if (!next_record(st, u, b)) fail_eof(st, u, f);
        col = 0;
        break;
      default:  // a data descriptor: one target per repetition
        for (int r = 0; r < nd->rep; ++r) {
          if (next >= targets.size()) goto done;
          read_field(st, u, f, *nd, b, col, targets[next]);
          ++next;
        }
        break;
    }
  }
done:
  return true;
}

bool read_line(State& st, std::string& line) {
  check_interrupt(st);
  line.clear();
  std::FILE* in = st.io.con_in;
  if (in == nullptr) return false;
  int c;
  bool any = false, longer = false;
  while ((c = std::getc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < static_cast<std::size_t>(kNAMEMAX)) {
      line += static_cast<char>(c);
    } else if (c != ' ' && c != '\r') {
      longer = true;  // read on to the line end, keeping nothing
    }
  }
  if (!any) {
    check_interrupt(st);  // a console read broken off by a signal
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A byte-order mark before the first answer, as some editors save files.
  if (!st.io.con_started && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  st.io.con_started = true;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (longer)
    fail(st, "A LINE TYPED AT THE CONSOLE IS LONGER THAN " + std::to_string(kNAMEMAX) +
                 " CHARACTERS; NO FILE NAME IS THAT LONG.");
  return true;
}

bool blank_rest(State& st, int unit) {
  Unit* up = unit == 1 ? &st.io.in : unit == 3 ? &st.io.thm : nullptr;
  if (up == nullptr || up->fp == nullptr) return false;
  Unit& u = *up;
  if (!blank_line(st.io.read_buf, u.cut)) return false;
  if (u.blank_ahead > 0 || u.have_ahead) return false;  // already read ahead: not blank to the end
  std::string b;
  bool cut = false;
  while (read_record(st, u, b, cut)) {
    if (!blank_line(b, cut)) {
      u.ahead = b;
      u.ahead_cut = cut;
      u.have_ahead = true;
      return false;
    }
    ++u.blank_ahead;
  }
  return true;
}

}  // namespace gelvarn
