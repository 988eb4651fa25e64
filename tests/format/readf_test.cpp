// The reader: cards under their formats into typed targets, compared with
// gfortran's reads of the same cards; malformed fields, and the end of the
// file, end the run with a message that names the file, the line, the
// columns, the field and the format.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>

#include "FMTTEST.h"

using gelvarn::Format;
using gelvarn::StopRun;
using gelvarn::Target;
using gelvarn::blank_rest;
using gelvarn::format;
using gelvarn::read_line;
using gelvarn::readf;
using gelvarn::rewind_unit;
using gelvarn::title_targets;

namespace {

// One target of a read, typed as in the program; after the read it holds
// the value read.
struct Slot {
  Val::Kind kind;
  int len = 8;  // text
  R4 f = -99;
  R8 d = -99;
  I2 i = -99;
  char t[100] = {};
};

std::vector<Slot> slots_of(const std::vector<Val>& proto) {
  std::vector<Slot> s;
  for (const Val& v : proto) {
    Slot sl{v.kind};
    if (v.kind == Val::TXT) sl.len = static_cast<int>(v.s.size());
    s.push_back(sl);
  }
  return s;
}

std::vector<Target> targets_of(std::vector<Slot>& s) {
  std::vector<Target> t;
  for (Slot& sl : s) {
    switch (sl.kind) {
      case Val::R4V: t.emplace_back(sl.f); break;
      case Val::R8V: t.emplace_back(sl.d); break;
      case Val::I2V: t.emplace_back(sl.i); break;
      case Val::TXT: t.emplace_back(sl.t, sl.len); break;
    }
  }
  return t;
}

// A value as both sides print it: reals by their bits, text in brackets.
std::string repr(const Slot& s) {
  char b[120];
  switch (s.kind) {
    case Val::R4V: {
      unsigned u;
      std::memcpy(&u, &s.f, 4);
      std::snprintf(b, sizeof b, "%08X", u);
      return b;
    }
    case Val::R8V: {
      unsigned long long u;
      std::memcpy(&u, &s.d, 8);
      std::snprintf(b, sizeof b, "%016llX", u);
      return b;
    }
    case Val::I2V: return std::to_string(s.i);
    case Val::TXT: {
      std::string r = "[";
      r.append(s.t, static_cast<std::size_t>(s.len));
      return r += "]";
    }
  }
  return "";
}

std::string repr(const Val& v) {
  Slot s{v.kind};
  s.f = static_cast<R4>(v.x);
  s.d = v.x;
  s.i = static_cast<I2>(v.i);
  s.len = static_cast<int>(v.s.size());
  std::memcpy(s.t, v.s.data(), v.s.size());
  return repr(s);
}

struct Outcome {
  bool read = false;   // readf returned true
  int status = -1;     // the stop status when the run ended, else -1
  std::string values;  // the targets, space-separated
  std::string console;
  std::string report;
};

// Reads one statement from a file of the given text into targets shaped as proto.
Outcome read_one(const std::string& fmt, const std::string& text, const std::vector<Val>& proto,
                 bool eof_branch = false, const std::string& name = "deck.inp") {
  MemState m;
  m.input(1, text, name);
  const Format f = format(fmt);
  std::vector<Slot> s = slots_of(proto);
  std::vector<Target> t = targets_of(s);
  Outcome o;
  try {
    o.read = readf(*m.st, 1, f, std::span<const Target>(t.data(), t.size()), eof_branch);
  } catch (const StopRun& r) {
    o.status = r.status;
  }
  for (std::size_t k = 0; k < s.size(); ++k) o.values.append(k ? " " : "").append(repr(s[k]));
  o.console = m.console();
  o.report = m.report();
  return o;
}

std::string reprs(const std::vector<Val>& v) {
  std::string r;
  for (std::size_t k = 0; k < v.size(); ++k) r.append(k ? " " : "").append(repr(v[k]));
  return r;
}

struct RCase {
  const char* fmt;
  const char* text;      // the file: one or more lines
  std::vector<Val> want; // the targets' types and the values read
  bool oracle = true;
};

const std::string kLong = std::string("LONG TITLE LINE ") + std::string(64, '=') + "BEYOND COLUMN 80";
// Lines far longer than the columns the reader keeps: what lies past them is
// read over, and the next line is read whole.
const std::string kHuge = "        25" + std::string(3 * kRECMAX, 'x') + "\r\n";
const std::string kHugeThenNext = "AAAA" + std::string(3 * kRECMAX, 'y') + "\nBBBB\n";
const std::string kHugeBlankTail = "CALCITE" + std::string(3 * kRECMAX, ' ') + "\r\n";

// clang-format off
const std::vector<RCase> kReads = {
  // Blanks: a blank field is zero, blanks anywhere are ignored.
  {" (8F10.1)", "       1.5       2.5\n",
   {r4(1.5f), r4(2.5f), r4(0), r4(0), r4(0), r4(0), r4(0), r4(0)}},   // short line: zeros
  {" (F10.1)", "          \n", {r4(0)}},
  {" (F10.1)", "\n", {r4(0)}},
  {" (F10.3)", "  1 5     \n", {r4(0.015f)}},               // embedded blank: digits 15
  {" (F10.3)", "  - 1 . 5 \n", {r4(-1.5f)}},
  // Implied decimal point; a point overrides d.
  {" (F10.1)", "        25\n", {r4(2.5f)}},
  {" (F10.1)", "       25.\n", {r4(25.0f)}},
  {" (F10.3)", "1500\n", {r8(1.5)}},
  {" (F10.0)", "      1500\n", {r8(1500.0)}},
  {" (F10.5)", "      2500\n", {r4(0.025f)}},
  {" (F10.3)", ".5\n", {r4(0.5f)}},
  {" (F10.3)", "5.\n", {r4(5.0f)}},
  // Exponents: E, D, lower case, a sign after the digits, with implied point.
  {" (F10.3)", "1.5-3\n", {r8(1.5e-3)}},
  {" (F10.3)", "1.5D+02\n", {r8(150.0)}},
  {" (F10.3)", "1.5d2\n", {r4(150.0f)}},
  {" (F10.3)", "-1.5e+2\n", {r8(-150.0)}},
  {" (F10.3)", "1.5 E 2\n", {r8(150.0)}},
  {" (F10.3)", "15+1\n", {r8(0.15)}},                       // 0.015 times 10
  {" (F10.3)", "1E39\n", {r4(1e36f)}},                      // implied point: 0.001E39
  {" (F10.3)", "1e-50\n", {r4(0.0f)}},                      // too small for a float: zero
  {" (F10.3)", "1e-50\n", {r8(1e-53)}},
  {" (E12.5)", "123456\n", {r8(1.23456)}},                  // implied point under E too
  {" (5E12.5)", " 1.23456E+02     -0.5D-3       1.0E0\n", {r8(123.456), r8(-0.5e-3), r8(1.0), r8(0), r8(0)}},
  {" (2F10.3,5E12.5)", "     1.000     -2.50 1.00000E-03\n",
   {r4(1.0f), r4(-2.5f), r4(1e-3f), r4(0), r4(0), r4(0), r4(0)}},
  {" (F10.3)", "0.1000000000000000055511151231257827021181583404541015625\n",
   {r8(0.1)}},                                             // only columns 1-10 are read
  {" (F80.3)", "0.1000000000000000055511151231257827021181583404541015625\n", {r8(0.1)}},
  {" (F25.0)", "3.4028235677973366E38\n", {r4(3.4028235e38f)}},  // rounds down to the largest float
  {" (F10.0)", "  -0\n", {r8(-0.0)}},
  // Integers.
  {" (I2,I3,I2,3X,4F10.0)", " 4  1 2   0.1       25.\n",
   {i2(4), i2(1), i2(2), r4(0.1f), r4(25.0f), r4(0), r4(0)}},
  {" (10I1,2I2,6X,F10.5)", "1020000109 3-2      25.0\n",
   {i2(1), i2(0), i2(2), i2(0), i2(0), i2(0), i2(0), i2(1), i2(0), i2(9), i2(3), i2(-2), r4(25.0f)}},
  {" (I3)", "1 2\n", {i2(12)}},
  {" (I3)", "   \n", {i2(0)}},
  {" (I6)", "-32768\n", {i2(-32768)}},
  {" (I6)", " 32767\n", {i2(32767)}},
  {" (I6)", "  +007\n", {i2(7)}},
  // Text: stored exactly as read, blanks included; short lines pad with blanks.
  {" (A8,2X,I2)", "CALCITE   12\n", {txt("CALCITE "), i2(12)}},
  {" (A8,1X,I1)", "CA\n", {txt("CA      "), i2(0)}},
  {" (20A4)", kLong.c_str(),                                  // columns past 80 are not read
   {txt("LONG"), txt(" TIT"), txt("LE L"), txt("INE "), txt("===="), txt("===="), txt("===="),
    txt("===="), txt("===="), txt("===="), txt("===="), txt("===="), txt("===="), txt("===="),
    txt("===="), txt("===="), txt("===="), txt("===="), txt("===="), txt("====")}},
  {" (20A4)", "SHORT\n",
   {txt("SHOR"), txt("T   "), txt("    "), txt("    "), txt("    "), txt("    "), txt("    "),
    txt("    "), txt("    "), txt("    "), txt("    "), txt("    "), txt("    "), txt("    "),
    txt("    "), txt("    "), txt("    "), txt("    "), txt("    "), txt("    ")}},
  {" (A10)", "ABCDEFGHIJ\n", {txt("CDEFGHIJ")}},             // wider field: the rightmost 8
  {" (A4)", "ABCDEFGH\n", {txt("ABCD    ")}},                // narrower: then blanks
  {" (A14)", "deck.inp\n", {txt("deck.inp      ")}},
  {" (A78)", "  A CARD WITH LEADING BLANKS\n",
   {txt("  A CARD WITH LEADING BLANKS" + std::string(50, ' '))}},
  // Line ends: CR LF, and a last line without its line end.
  {" (F10.1)", "        25\r\n", {r4(2.5f)}},
  {" (A8)", "CALCITE\r\n", {txt("CALCITE ")}},
  {" (F10.1)", "        25", {r4(2.5f)}},
  {" (F10.1)", kHuge.c_str(), {r4(2.5f)}, false},
  {" (A4/A4)", kHugeThenNext.c_str(), {txt("AAAA"), txt("BBBB")}, false},
  {" (A8)", kHugeBlankTail.c_str(), {txt("CALCITE ")}, false},
  // A UTF-8 byte-order mark, as some editors save a file, before the first
  // line only; elsewhere its bytes are text like any other.
  {" (A8)", "\xEF\xBB\xBF" "CALCITE\n", {txt("CALCITE ")}, false},
  {" (I3)", "\xEF\xBB\xBF" " 12\n", {i2(12)}, false},
  {" (I3/A8)", "  1\n\xEF\xBB\xBF" "X\n", {i2(1), txt("\xEF\xBB\xBF" "X    ")}, false},
  // Records: reversion and '/'.
  {" ((5(I4,F11.3)))", "   1      1.000   2      2.000   3      3.000   4      4.000   5      5.000\n"
                       "   6      6.000   7      7.000\n",
   {i2(1), r4(1), i2(2), r4(2), i2(3), r4(3), i2(4), r4(4), i2(5), r4(5), i2(6), r4(6), i2(7), r4(7)}},
  {" (20I4)", "   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20\n"
              "  21  22\n",
   {i2(1), i2(2), i2(3), i2(4), i2(5), i2(6), i2(7), i2(8), i2(9), i2(10), i2(11), i2(12), i2(13),
    i2(14), i2(15), i2(16), i2(17), i2(18), i2(19), i2(20), i2(21), i2(22)}},
  {" (I3/I3)", "  1\n  2\n", {i2(1), i2(2)}},
  {" (1X,I3,2X,F5.2)", "X 12XX 1.25\n", {i2(12), r8(1.25)}},  // X skips whatever stands there
};
// clang-format on

TEST(FormatRead, FieldsIntoTargets) {
  for (const RCase& c : kReads) {
    const Outcome o = read_one(c.fmt, c.text, c.want);
    EXPECT_TRUE(o.read) << c.fmt << " [" << c.text << "] " << o.console;
    EXPECT_EQ(o.values, reprs(c.want)) << c.fmt << " [" << c.text << "]";
  }
}

// The same cards read by gfortran, each from a file of its own.
TEST(FormatReadOracle, FieldsMatchGfortran) {
  Scratch dir("gelvarn-fmt");
  std::string src = "program oracle\n  implicit none\n  integer :: ios\n";
  int n = 0;
  std::vector<const RCase*> cases;
  for (const RCase& c : kReads) {
    if (!c.oracle) continue;
    cases.push_back(&c);
    const std::string file = dir.path("card" + std::to_string(++n) + ".txt");
    put_file(file, c.text);
    std::string decl, list, out;
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      std::string v = "v";
      v += std::to_string(k + 1);
      switch (c.want[k].kind) {
        case Val::R4V: decl += "    real(4) :: " + v + "\n"; out += ",' ',Z8.8"; break;
        case Val::R8V: decl += "    real(8) :: " + v + "\n"; out += ",' ',Z16.16"; break;
        case Val::I2V: decl += "    integer(2) :: " + v + "\n"; out += ",' ',I0"; break;
        case Val::TXT:
          decl += "    character(len=" + std::to_string(c.want[k].s.size()) + ") :: " + v + "\n";
          out += ",' [',A,']'";
          break;
      }
      list.append(k ? ", " : "").append(v);
    }
    src += "  block\n" + decl + "    open(10, file='" + file + "', status='old')\n" +
           "    read(10, \"" + c.fmt + "\", iostat=ios) " + list + "\n" +
           "    if (ios /= 0) then\n      write(*,'(A,I0)') 'ERROR ', ios\n    else\n" +
           "      write(*,\"(A" + out + ")\") '='," + list + "\n    end if\n    close(10)\n  end block\n";
  }
  src += "end program\n";
  std::string error;
  const auto text = run_fortran(src, "", error);
  if (!text) GTEST_SKIP() << "gfortran was not found";
  ASSERT_EQ(error, "");
  std::istringstream lines(*text);
  for (const RCase* c : cases) {
    std::string g;
    std::getline(lines, g);
    // gfortran writes "= v1 v2 ..."; the bracketed text keeps its blanks.
    EXPECT_EQ("= " + read_one(c->fmt, c->text, c->want).values, g) << c->fmt << " [" << c->text << "]";
  }
}

// ---- malformed fields: the run ends with a message ----

struct BadCase {
  const char* fmt;
  std::string line;
  std::vector<Val> proto;
  const char* what;  // the part of the message after "LINE 3, "
};

// clang-format off
const std::vector<BadCase> kBad = {
  {" (I2,I3,I2,3X,4F10.0)", " 4  1 2        1.2.3", {i2(0), i2(0), i2(0), r4(0)},
   "COLUMNS 11-20: \"1.2.3\" IS NOT A NUMBER (FORMAT \" (I2,I3,I2,3X,4F10.0)\")"},
  {" (F10.0)", "   1.5\t2  ", {r4(0)},
   "COLUMNS 1-10: \"1.5\\t2\" IS NOT A NUMBER: IT HOLDS A TAB, WHICH IS NOT A BLANK (FORMAT \" (F10.0)\")"},
  {" (F10.0)", "\t25", {r4(0)},
   "COLUMNS 1-10: \"\\t25\" IS NOT A NUMBER: IT HOLDS A TAB, WHICH IS NOT A BLANK (FORMAT \" (F10.0)\")"},
  {" (I5)", std::string("  1\0" "2", 5), {i2(0)},
   "COLUMNS 1-5: \"1\\x002\" IS NOT AN INTEGER: IT HOLDS A CONTROL CHARACTER (FORMAT \" (I5)\")"},
  {" (F10.0)", "  \x01", {r8(0)}, "COLUMNS 1-10: \"\\x01\" IS NOT A NUMBER: IT HOLDS A CONTROL CHARACTER"},
  {" (F10.0)", "1.5\xe9", {r8(0)}, "COLUMNS 1-10: \"1.5\\xe9\" IS NOT A NUMBER (FORMAT"},
  {" (I5)", "99999", {i2(0)},
   "COLUMNS 1-5: \"99999\" IS OUTSIDE THE RANGE OF A 2-BYTE INTEGER (-32768 TO 32767) (FORMAT \" (I5)\")"},
  {" (I6)", "-40000", {i2(0)}, "COLUMNS 1-6: \"-40000\" IS OUTSIDE THE RANGE OF A 2-BYTE INTEGER"},
  {" (I6)", "32768", {i2(0)}, "\"32768\" IS OUTSIDE THE RANGE"},
  {" (I3)", " 2.", {i2(0)}, "COLUMNS 1-3: \"2.\" IS NOT AN INTEGER (FORMAT \" (I3)\")"},
  {" (I3)", "  -", {i2(0)}, "\"-\" IS NOT AN INTEGER"},
  {" (I3)", "1-2", {i2(0)}, "\"1-2\" IS NOT AN INTEGER"},
  {" (1X,I1)", " A", {i2(0)}, "COLUMN 2: \"A\" IS NOT AN INTEGER (FORMAT \" (1X,I1)\")"},
  {" (F10.0)", "1E39", {r4(0)}, "\"1E39\" IS TOO LARGE FOR A 4-BYTE REAL"},
  {" (F10.0)", "3.5E38", {r4(0)}, "\"3.5E38\" IS TOO LARGE FOR A 4-BYTE REAL"},
  {" (F10.0)", "1E400", {r8(0)}, "\"1E400\" IS TOO LARGE FOR AN 8-BYTE REAL"},
  {" (F12.0)", "-1D99999999", {r8(0)}, "\"-1D99999999\" IS TOO LARGE FOR AN 8-BYTE REAL"},
  {" (F10.0)", "NAN", {r8(0)}, "\"NAN\" IS NOT A NUMBER"},
  {" (F10.0)", "INF", {r4(0)}, "\"INF\" IS NOT A NUMBER"},
  {" (F10.0)", "-Infinity", {r4(0)}, "\"-Infinity\" IS NOT A NUMBER"},
  {" (F10.0)", "1.5E", {r4(0)}, "\"1.5E\" IS NOT A NUMBER"},
  {" (F10.0)", "1.5E+", {r4(0)}, "\"1.5E+\" IS NOT A NUMBER"},
  {" (F10.0)", "1.5+", {r4(0)}, "\"1.5+\" IS NOT A NUMBER"},
  {" (F10.0)", "E5", {r4(0)}, "\"E5\" IS NOT A NUMBER"},
  {" (F10.0)", "     .", {r4(0)}, "\".\" IS NOT A NUMBER"},
  {" (F10.0)", "     -", {r4(0)}, "\"-\" IS NOT A NUMBER"},
  {" (F10.0)", "1,5", {r4(0)}, "\"1,5\" IS NOT A NUMBER"},
  {" (F10.0)", "1.5Q2", {r4(0)}, "\"1.5Q2\" IS NOT A NUMBER"},
  {" (F10.0)", "1.5E2.0", {r4(0)}, "\"1.5E2.0\" IS NOT A NUMBER"},
  {" (F10.0)", "1.5E2E3", {r4(0)}, "\"1.5E2E3\" IS NOT A NUMBER"},
  {" (F10.0)", "\\", {r4(0)}, "\"\\\\\" IS NOT A NUMBER"},
  {" (A8,2X,I2,3X,F10.0)", "CALCITE    1   ABC", {txt("12345678"), i2(0), r4(0)},
   "COLUMNS 16-25: \"ABC\" IS NOT A NUMBER (FORMAT \" (A8,2X,I2,3X,F10.0)\")"},
};
// clang-format on

TEST(FormatRead, MalformedFieldsEndTheRunWithAMessage) {
  for (const BadCase& c : kBad) {
    // Two good lines first, so that the message names line 3.
    const Outcome o3 = [&] {
      MemState m;
      m.input(1, "card one\ncard two\n" + c.line + "\n", "deck.inp");
      static const Format F_SKIP = format(" (A8)");
      Name skip{};
      readf(*m.st, 1, F_SKIP, {skip});
      readf(*m.st, 1, F_SKIP, {skip});
      std::vector<Slot> s = slots_of(c.proto);
      std::vector<Target> t = targets_of(s);
      Outcome r;
      try {
        readf(*m.st, 1, format(c.fmt), std::span<const Target>(t.data(), t.size()));
      } catch (const StopRun& e) {
        r.status = e.status;
      }
      r.console = m.console();
      r.report = m.report();
      return r;
    }();
    ASSERT_EQ(o3.status, 1) << c.line;
    const std::string head = "\n ERROR READING FILE deck.inp, LINE 3, COLUMN";
    EXPECT_EQ(o3.console.find(head), 0u) << o3.console;
    EXPECT_NE(o3.console.find(c.what), std::string::npos) << "want: " << c.what << "\ngot: " << o3.console;
    EXPECT_NE(o3.console.find(std::string("(FORMAT \"") + c.fmt + "\")\n"), std::string::npos);
    EXPECT_EQ(o3.report, o3.console.substr(1, o3.report.size())) << "the same message in the report";
    EXPECT_NE(o3.console.find("Stop - Program terminated."), std::string::npos);
  }
}

TEST(FormatRead, TheWholeMessageOfAMalformedField) {
  MemState m;
  std::string deck;
  for (int k = 1; k <= 11; ++k) deck += "TITLE CARD\n";
  deck += " 4  1 2        1.2.3\n";
  m.input(1, deck, "deck.inp");
  static const Format F_SKIP = format("(20A4)");
  static const Format F_CARD = format(" (I2,I3,I2,3X,4F10.0)");
  Title t{};
  for (int k = 1; k <= 11; ++k) readf(*m.st, 1, F_SKIP, title_targets(t));
  I2 a = 0, b = 0, c = 0;
  R4 x[4] = {};
  int status = -1;
  try {
    readf(*m.st, 1, F_CARD, {a, b, c, x[0], x[1], x[2], x[3]});
  } catch (const StopRun& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(m.console(),
            "\n ERROR READING FILE deck.inp, LINE 12, COLUMNS 11-20: \"1.2.3\" IS NOT A NUMBER "
            "(FORMAT \" (I2,I3,I2,3X,4F10.0)\")\n"
            "Stop - Program terminated.\n");
}

// ---- the end of the file ----

// A real field without a decimal point keeps the value of its implied
// point; where that value is not the digits as written, the report gets a
// warning naming the file, line, columns, text and value, and the warning
// is counted.  The text of the report is checked for the warned cases.
TEST(FormatRead, AnImpliedPointThatChangesTheValueIsReported) {
  struct Case {
    const char* fmt;
    const char* text;
    std::vector<Val> want;
    const char* says;  // "" when no warning is due
  };
  const Case kCases[] = {
      {" (F10.3)", "        48\n", {r4(0.048f)},
       "\n ***** WARNING:  NO DECIMAL POINT IN FILE deck.inp, LINE 1, COLUMNS 1-10:\n"
       "                 \"48\" READS AS 0.048 UNDER F10.3, WHOSE LAST 3 DIGITS ARE THE\n"
       "                 FRACTION: WRITE THE DECIMAL POINT IF ANOTHER VALUE WAS MEANT.\n"},
      {" (2X,F8.1)", "  -25\n", {r8(-2.5)},
       "\n ***** WARNING:  NO DECIMAL POINT IN FILE deck.inp, LINE 1, COLUMNS 3-10:\n"
       "                 \"-25\" READS AS -2.5 UNDER F8.1, WHOSE LAST 1 DIGIT IS THE\n"
       "                 FRACTION: WRITE THE DECIMAL POINT IF ANOTHER VALUE WAS MEANT.\n"},
      {" (D11.3)", "   15E2\n", {r8(1.5)}, "\"15E2\" READS AS 1.5 UNDER D11.3"},
      {" (F10.3)", "       48.\n", {r4(48.0f)}, ""},   // the point written
      {" (F10.0)", "        25\n", {r4(25.0f)}, ""},   // no implied fraction
      {" (F10.3)", "         0\n", {r4(0.0f)}, ""},    // zero either way
      {" (F10.3)", "          \n", {r4(0.0f)}, ""},    // a blank field
      {" (I5)", "   48\n", {i2(48)}, ""},              // integers have no point
  };
  for (const Case& c : kCases) {
    MemState m;
    m.input(1, c.text, "deck.inp");
    const Format f = format(c.fmt);
    std::vector<Slot> sl = slots_of(c.want);
    std::vector<Target> t = targets_of(sl);
    EXPECT_TRUE(readf(*m.st, 1, f, std::span<const Target>(t.data(), t.size()))) << c.fmt << c.text;
    EXPECT_EQ(repr(sl[0]), repr(c.want[0])) << c.fmt << c.text;  // the value stands
    const std::string rep = m.report();
    if (*c.says == '\0') {
      EXPECT_EQ(rep, "") << c.fmt << c.text;
      EXPECT_EQ(m.st->tally.warnings, 0);
    } else {
      EXPECT_NE(rep.find(c.says), std::string::npos) << c.fmt << c.text << "\n" << rep;
      EXPECT_EQ(m.st->tally.warnings, 1);
      EXPECT_EQ(m.st->tally.lines[0], 2) << "the warning's first line follows a blank one";
    }
  }
}

TEST(FormatRead, EndOfFileTakesTheBranchOnlyWhereTheFirstRecordIsDue) {
  // With the branch, at the end: false, the targets unchanged.
  Outcome o = read_one("(20A4)", "", std::vector<Val>(20, txt("1234")), true);
  EXPECT_FALSE(o.read);
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.values.substr(0, 6), std::string("[\0\0\0\0]", 6));

  // Without the branch: an error naming the file, the line and the format.
  o = read_one(" (A78)", "", {txt(std::string(78, ' '))}, false);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.console.find(" UNEXPECTED END OF FILE deck.inp AFTER LINE 0 WHILE READING WITH "
                           "FORMAT \" (A78)\""),
            std::string::npos)
      << o.console;

  // With the branch but in the middle of the statement: an error.
  o = read_one(" (20I4)", "   1   2\n", std::vector<Val>(22, i2(0)), true);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.console.find(" UNEXPECTED END OF FILE deck.inp AFTER LINE 1 WHILE READING WITH "
                           "FORMAT \" (20I4)\""),
            std::string::npos)
      << o.console;
  o = read_one(" (I3/I3)", "  1\n", {i2(0), i2(0)}, true);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.console.find("AFTER LINE 1"), std::string::npos);
}

TEST(FormatRead, ALastLineWithoutItsLineEndIsARecord) {
  MemState m;
  m.input(3, "END\nELEMENTS", "GELVARN.THM");
  static const Format F_KEY = format(" (A8)");
  Name key{};
  EXPECT_TRUE(readf(*m.st, 3, F_KEY, {key}, true));
  EXPECT_EQ(std::string(key.data(), 8), "END     ");
  EXPECT_TRUE(readf(*m.st, 3, F_KEY, {key}, true));
  EXPECT_EQ(std::string(key.data(), 8), "ELEMENTS");
  EXPECT_FALSE(readf(*m.st, 3, F_KEY, {key}, true));
  EXPECT_EQ(m.st->io.thm.line, 2);
  rewind_unit(*m.st, 3);  // the data-file listing reads it again from the top
  EXPECT_EQ(m.st->io.thm.line, 0);
  EXPECT_TRUE(readf(*m.st, 3, F_KEY, {key}, true));
  EXPECT_EQ(std::string(key.data(), 8), "END     ");
}

TEST(FormatRead, EachStatementStartsANewRecord) {
  MemState m;
  m.input(1, "   1   2   3\n   4\n", "deck.inp");
  static const Format F_I = format(" (I4)");
  I2 v = 0;
  readf(*m.st, 1, F_I, {v});
  EXPECT_EQ(v, 1);
  readf(*m.st, 1, F_I, {v});
  EXPECT_EQ(v, 4);  // the rest of the first line is not read
}

// A real is the decimal value of its digits rounded once to the type of its
// target, whichever way the reader takes (one rounded operation where the
// digits and the power of ten are exact in the type, the general conversion
// elsewhere): a sweep of mantissas, points and exponents against
// std::from_chars of the same value.
TEST(FormatRead, RealsAreTheirDecimalValueRoundedOnce) {
  const char* const kMant[] = {"1",       "5",        "9",         "25",       "125",
                               "1000",    "0012500",  "3355443",   "9999999",  "16777217",
                               "33554431", "123456789012345", "9007199254740993",
                               "1234567890123456789"};
  std::string deck;
  std::vector<std::string> canon;  // the same value as digits, 'e', exponent
  for (const char* mt : kMant) {
    const std::string m(mt);
    for (std::size_t point = 0; point <= m.size(); ++point) {
      for (int e = -25; e <= 25; ++e) {
        const std::string c = m + "e" + std::to_string(e - static_cast<int>(point));
        float f4;
        double f8;
        // Values beyond a 4-byte real end the run; those are tested elsewhere.
        if (std::from_chars(c.data(), c.data() + c.size(), f4).ec != std::errc()) continue;
        if (std::from_chars(c.data(), c.data() + c.size(), f8).ec != std::errc()) continue;
        deck += m.substr(0, m.size() - point) + "." + m.substr(m.size() - point) + "E" +
                std::to_string(e) + "\n";
        canon.push_back(c);
      }
    }
  }
  MemState m;
  m.input(1, deck, "deck.inp");
  m.input(3, deck, "GELVARN.THM");
  static const Format F_X = format(" (F30.0)");
  int bad = 0;
  for (const std::string& c : canon) {
    R4 x4 = 0, w4 = 0;
    R8 x8 = 0, w8 = 0;
    readf(*m.st, 1, F_X, {x4});
    readf(*m.st, 3, F_X, {x8});
    std::from_chars(c.data(), c.data() + c.size(), w4);
    std::from_chars(c.data(), c.data() + c.size(), w8);
    if (std::memcmp(&x4, &w4, 4) != 0 && ++bad <= 5) ADD_FAILURE() << "R4 " << c;
    if (std::memcmp(&x8, &w8, 8) != 0 && ++bad <= 5) ADD_FAILURE() << "R8 " << c;
  }
  EXPECT_EQ(bad, 0) << "of " << canon.size() << " values";
  EXPECT_GT(canon.size(), 5000u);
}

// ---- the console ----

TEST(FormatRead, OnlyBlankLinesLeftAreTheEndOfTheFile) {
  struct Case {
    const char* what;
    std::string text;   // the file; its first line is read, then blank_rest asked
    bool rest_blank;
    std::vector<std::string> then;  // the records read after it (A8), with their line numbers
  };
  const Case kCases[] = {
      {"a line that is not blank", "TITLE\n\n", false, {"        @2"}},
      {"blank lines to the end", "\n\n   \n\r\n", true, {}},
      {"the last line blank", "   ", true, {}},
      {"blank lines, then a card", "\n  \n\nCARD\nNEXT\n", false,
       {"        @2", "        @3", "CARD    @4", "NEXT    @5"}},
      {"a tab is not a blank", "\n\t\n", false, {"\t       @2"}},
      {"blank columns, then more past the kept ones",
       "\n" + std::string(2 * kRECMAX, ' ') + "X\n", false, {"        @2"}},
  };
  for (const Case& c : kCases) {
    MemState m;
    m.input(1, c.text);
    const Format f = format("(A8)");
    Name n{};
    ASSERT_TRUE(readf(*m.st, 1, f, {n})) << c.what;
    EXPECT_EQ(blank_rest(*m.st, 1), c.rest_blank) << c.what;
    for (const std::string& want : c.then) {
      ASSERT_TRUE(readf(*m.st, 1, f, {n}, true)) << c.what;
      EXPECT_EQ(std::string(n.data(), 8) + "@" + std::to_string(m.st->io.in.line), want) << c.what;
    }
    if (!c.rest_blank) {
      EXPECT_FALSE(readf(*m.st, 1, f, {n}, true)) << c.what;
    }
  }
}

TEST(FormatReadLine, AWholeLineWithoutItsEndAndTrailingBlanks) {
  const std::string longname(300, 'n');
  MemState m("\xEF\xBB\xBF" "deck.inp   \r\n" + longname + "\n\n   \nlast");
  std::string s;
  ASSERT_TRUE(read_line(*m.st, s));
  EXPECT_EQ(s, "deck.inp");
  ASSERT_TRUE(read_line(*m.st, s));
  EXPECT_EQ(s, longname);  // no length limit
  ASSERT_TRUE(read_line(*m.st, s));
  EXPECT_EQ(s, "");
  ASSERT_TRUE(read_line(*m.st, s));
  EXPECT_EQ(s, "");
  ASSERT_TRUE(read_line(*m.st, s));
  EXPECT_EQ(s, "last");
  EXPECT_FALSE(read_line(*m.st, s));
}

TEST(FormatReadLine, ALineLongerThanAnyFileNameIsRefused) {
  // Blanks past the limit are trailing blanks; anything else makes the name
  // too long to be a file's, and it is never cut short to name another.
  MemState ok("deck.inp" + std::string(2 * kNAMEMAX, ' ') + "\n");
  std::string s;
  ASSERT_TRUE(read_line(*ok.st, s));
  EXPECT_EQ(s, "deck.inp");
  MemState m("deck.inp" + std::string(kNAMEMAX, ' ') + "x\n");
  int status = -1;
  try {
    read_line(*m.st, s);
  } catch (const StopRun& r) {
    status = r.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_NE(m.console().find("A LINE TYPED AT THE CONSOLE IS LONGER THAN 4096 CHARACTERS"),
            std::string::npos)
      << m.console();
}

}  // namespace
