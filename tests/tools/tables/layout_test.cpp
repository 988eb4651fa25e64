// The layout of report lines from their format texts: the records one
// write statement makes, and the lines each record accepts.
#include "tools/tables/layout.h"

#include <gtest/gtest.h>

namespace {

using gvt::layout;
using gvt::match;

// Records of a statement, shown as text: literals as written, a data field
// as its descriptor letter repeated over its width.
std::vector<std::string> shape(const char* fmt, int items) {
  std::vector<std::string> out;
  for (const gvt::Record& r : layout(fmt, items).recs) {
    std::string s;
    for (const gvt::Seg& g : r) {
      s.resize(static_cast<std::size_t>(g.col), '?');
      s += g.lit ? g.text : std::string(static_cast<std::size_t>(g.w), g.kind);
    }
    out.push_back(s);
  }
  return out;
}

TEST(Layout, RecordsOfAStatement) {
  struct Case {
    const char* fmt;
    int items;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {" (//)", 0, {"", "", ""}},
      {" (1X,'TEMP')", 0, {" TEMP"}},
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       {"                 AAAAAAAA      DDDDDDDDDDDDD        FFFFFFFFF"}},
      {" (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)", 21,
       {"", " SOLUTION NUMBER I", std::string(" ") + std::string(80, 'A'), ""}},
      // The list ends inside the repeated group: the record ends there.
      {" (1X,1PD12.5,2X,A8,3(3X,D12.5))", 4,
       {" DDDDDDDDDDDD  AAAAAAAA   DDDDDDDDDDDD   DDDDDDDDDDDD   "}},
      // Reversion to the last outermost group: seven pairs, five a line.
      {" ((1X,5(I4,G11.3)))", 4,
       {" IIIIGGGGGGGGGGGIIIIGGGGGGGGGGG"}},
      {" ((1X,5(I4,G11.3)))", 14,
       {std::string(" ") + std::string("IIIIGGGGGGGGGGG") + "IIIIGGGGGGGGGGG" + "IIIIGGGGGGGGGGG" +
            "IIIIGGGGGGGGGGG" + "IIIIGGGGGGGGGGG",
        " IIIIGGGGGGGGGGGIIIIGGGGGGGGGGG"}},
      // Without a group the whole format is taken again, 1X included.
      {" (1X,8G10.3)", 9, {std::string(" ") + std::string(80, 'G'), std::string(" ") + std::string(10, 'G')}},
      // The group of the species reaction lacks the 1X: its second line too.
      {" (1X,6(I3,F7.3))", 14,
       {" IIIFFFFFFFIIIFFFFFFFIIIFFFFFFFIIIFFFFFFFIIIFFFFFFFIIIFFFFFFF", "IIIFFFFFFF"}},
      {" (1H+,20X,'**')", 0, {"+                    **"}},
      {" (/1X,'NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE',/1X'INDICATES DISSOLUTION.')",
       0,
       {"", " NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE",
        " INDICATES DISSOLUTION."}},
      {" (//1X,78('*')/19X,'TERMINAL ERROR:  INPUT LACKED ',A8,' CARDS!'/1X,78('*'))", 1,
       {"", "", std::string(" ") + std::string(78, '*'),
        "                   TERMINAL ERROR:  INPUT LACKED AAAAAAAA CARDS!",
        std::string(" ") + std::string(78, '*')}},
      // Blanks between descriptors are not part of the layout.
      {" (/1X,'REDUCTION FACTOR: ',1PD12.5,5X,'ELECT: ',D12.5,5X,   'DPHPE: ',D12.5)", 3,
       {"", " REDUCTION FACTOR: DDDDDDDDDDDD     ELECT: DDDDDDDDDDDD     DPHPE: DDDDDDDDDDDD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(c.fmt, c.items), c.want) << c.fmt;
}

TEST(Layout, LinesARecordAccepts) {
  struct Case {
    const char* fmt;
    int items;
    const char* line;
    bool fits;
  };
  const Case cases[] = {
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02          -1.9726", true},
      // Trailing blanks of the line do not count.
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02          -1.9726     ", true},
      // A value too large for its field is written as asterisks.
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02        *********", true},
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02         -1.9726", false},  // shifted left
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02          -1.97x6", false},
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02          -1.9726 X", false},  // beyond
      {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3,
       "                 CA             1.065000D-02                 ", false},  // no value
      // Three-digit exponents drop the letter; the sign stays.
      {" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)", 8,
       "  4  CA+2       1.0000-100  *******   1.0000D-70  -70.000   1.0000D+00    0.000", true},
      {" (35X,'PH = ',F8.4)", 1, "                                   PH =   8.2200", true},
      {" (35X,'PH = ',F8.4)", 1, "                                   PH =      NaN", true},
      {" (35X,'PH = ',F8.4)", 1, "                                   PH = 8.2200", false},
      {" (35X,'PH = ',F8.4)", 1, "                                   pH =   8.2200", false},
      // G in fixed form keeps four blanks after the number.
      {" (1X,8G10.3)", 2, "   25.0        0.00    ", true},
      {" (1X,8G10.3)", 2, "   25.0     0.100E+04", true},
      {" (1X,10I1,2I2,6X,F10.5)", 13, " 0061000000 1 1         0.00000", true},
      {" (1X,10I1,2I2,6X,F10.5)", 13, " 006100000  1 1         0.00000", false},
  };
  for (const Case& c : cases) {
    const gvt::Layout l = layout(c.fmt, c.items);
    EXPECT_EQ(match(l.recs.back(), c.line, nullptr), c.fits) << c.fmt << "\n[" << c.line << "]";
  }
}

TEST(Layout, FieldsComeBackAsWritten) {
  const gvt::Layout l = layout(" (15X,A8,3(4X,F9.4))", 4);
  std::vector<std::string> f;
  ASSERT_TRUE(match(l.recs[0], "               CALCITE       -7.6583      -8.4800       0.8217", &f));
  EXPECT_EQ(f, (std::vector<std::string>{"CALCITE ", "  -7.6583", "  -8.4800", "   0.8217"}));
}

}  // namespace

namespace {

// A field of no width (the data file's name in the report's heading) is as wide as the line
// makes it, and the literal after it stands where the name ends.
TEST(Layout, AFieldOfNoWidthTakesTheRestOfTheLine) {
  const gvt::Layout l = layout(" (//12X,'THERMODYNAMIC DATA READ FROM THE FILE NAMED ',A,'.')", 1);
  ASSERT_EQ(l.recs.size(), 3u);
  const std::string head = "            THERMODYNAMIC DATA READ FROM THE FILE NAMED ";
  const struct { std::string line; bool fits; std::string name; } kCases[] = {
      {head + "GELVARN.THM.", true, "GELVARN.THM"},
      {head + "/a/long/path/of/more/than/eighty/columns/GELVARN-MINE.THM.", true,
       "/a/long/path/of/more/than/eighty/columns/GELVARN-MINE.THM"},
      {head + "X.", true, "X"},
      {head + ".", false, ""},              // no name
      {head + "GELVARN.THM", false, ""},    // no full stop after it
      {"  " + head + "GELVARN.THM.", false, ""},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> f;
    EXPECT_EQ(match(l.recs[2], c.line, &f), c.fits) << c.line;
    if (c.fits) {
      ASSERT_EQ(f.size(), 1u);
      EXPECT_EQ(f[0], c.name);
    }
  }
}

}  // namespace
