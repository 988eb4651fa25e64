// Cutting an input file at problem boundaries: the decks hold the cards of
// their problems exactly, and a cut that would separate a problem from an
// earlier one it depends on is refused, naming both.
#include <gtest/gtest.h>

#include <cctype>

#include "tools/split/deck.h"
#include "tools/tables/report.h"

namespace {

// An option card: the ten digits, NSTEPS, NRXN (columns 1-14).
std::string opt(const char* digits, int nsteps = 0, int nrxn = 0) {
  char b[40];
  std::snprintf(b, sizeof b, "%s%2d%2d          0.", digits, nsteps, nrxn);
  return b;
}

// Solution N with one concentration of element 4.
std::string solution(int n) {
  return "SOLUTION " + std::to_string(n) + "\nWATER " + std::to_string(n) +
         "\n 1  0 2         7.0       4.0      25.0\n   4     40.000\n";
}

std::string problem(const std::string& title, const std::string& option,
                    const std::string& blocks) {
  return title + "\n" + option + "\n" + blocks + "END\n";
}

const std::string kSteps3 = "STEPS\n      0.25      0.50      0.75\n";

TEST(Split, IndependentProblemsGiveOneDeckEach) {
  const std::string text = problem("A", opt("0000000000"), solution(1)) +
                           problem("B", opt("0010000000", 3), solution(1) + solution(2) + kSteps3) +
                           problem("C", opt("0000000000"), solution(2));
  const gvt::Deck d = gvt::read_deck(text);
  ASSERT_EQ(d.problems.size(), 3u);
  EXPECT_EQ(d.problems[1].title, "B");
  EXPECT_TRUE(d.deps.empty());
  std::vector<gvt::Cut> cuts;
  std::string why;
  ASSERT_TRUE(gvt::plan_cuts(d, 1, false, &cuts, &why)) << why;
  ASSERT_EQ(cuts.size(), 3u);
  std::string back;
  for (const gvt::Cut& c : cuts) back += gvt::deck_text(d, c);
  EXPECT_EQ(back, text);
  EXPECT_EQ(gvt::deck_text(d, cuts[2]), problem("C", opt("0000000000"), solution(2)));
  // Two problems per deck.
  ASSERT_TRUE(gvt::plan_cuts(d, 2, false, &cuts, &why));
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[0].last, 2);
  EXPECT_EQ(cuts[1].first, 3);
}

TEST(Split, BlocksAreReadByTheirCardCounts) {
  // Card counts decide where a block ends: a card that reads "END" inside a
  // block is data, not the end of the problem.
  const std::string minerals =
      "MINERALS\nCALCITE    2         6.00     -8.48     -2.30     1\n"
      "   4      1.000  15      1.000\nEND\n"        // the analytical card, read as data
      "          0\n";
  const std::string species =
      "SPECIES\n 31\nOH-         200    -1.000     0.000     3.500\n"
      "   -14.000    13.362\n  3  1.000  1 -1.000\n  0\n";
  const std::string look = "LOOK MIN\nDELETE\nHALITE     2                  1.576     0.926     0\n"
                           "   6      1.000  14      1.000\n           0\n";
  const std::string sums = "SUMS\nDIC         2\n  15  34\n           0\n";
  const std::string text =
      problem("P", opt("0000000000"), minerals + species + look + sums + solution(1) +
                                          "NEUTRAL\n   14    6\nUNKNOWNX\n");
  const gvt::Deck d = gvt::read_deck(text);
  ASSERT_EQ(d.problems.size(), 1u);
  EXPECT_EQ(d.problems[0].last_line, static_cast<int>(d.lines.size()) - 1);
  EXPECT_TRUE(d.problems[0].neutral);
  EXPECT_EQ(d.problems[0].definitions,
            (std::vector<std::string>{"SPECIES", "LOOK MIN", "SUMS"}));
  EXPECT_TRUE(d.notes.empty());
}

// Each later problem relies on something an earlier one left; the cut
// between them is refused and the message names the problem.
TEST(Split, ACutAcrossADependencyIsRefused) {
  struct Case {
    const char* what;
    std::string deck;
    const char* says;
  };
  const Case cases[] = {
      {"definition block",
       problem("DEFINES", opt("0000000000"), "SUMS\nDIC         1\n  15\n           0\n" + solution(1)) +
           problem("USES", opt("0000000000"), solution(1)),
       "SUMS block"},
      {"NEUTRAL card of an earlier problem",
       problem("N", opt("0200000000"), solution(1) + "NEUTRAL\n   14    6\n") +
           problem("USES N", opt("0200000000"), solution(1)),
       "NEUTRAL card"},
      {"solution stored by option 7",
       problem("STORES", opt("0010001000", 1), solution(1) + solution(2) + "STEPS\n       0.5\n") +
           problem("STEPS FROM IT", opt("0050000000", 1), ""),
       "option 7"},
      {"steps without SOLUTION cards",
       problem("GIVES", opt("0000000000"), solution(1) + solution(2)) +
           problem("MIXES", opt("0010000000", 3), kSteps3),
       "solution 1"},
      {"mixing that gives only solution 1",
       problem("GIVES 2", opt("0000000000"), solution(2)) +
           problem("MIXES", opt("0010000000", 3), solution(1) + kSteps3),
       "solution 2"},
      {"temperature kept from an earlier problem",
       problem("T", opt("0053000000", 1), solution(1) + "TEMP\n      25.0\n") +
           problem("T AGAIN", opt("0053000000", 0), solution(1) + "TEMP\n"),
       "TEMP values"},
      {"listing of the data file, once per run",
       problem("LIST", opt("1000000000"), solution(1)) +
           problem("LIST AGAIN", opt("1000000000"), solution(1)),
       "listing of the data file"},
  };
  for (const Case& c : cases) {
    const gvt::Deck d = gvt::read_deck(c.deck);
    ASSERT_EQ(d.problems.size(), 2u) << c.what;
    std::vector<gvt::Cut> cuts;
    std::string why;
    EXPECT_FALSE(gvt::plan_cuts(d, 1, false, &cuts, &why)) << c.what;
    EXPECT_NE(why.find("problem 2 (\""), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find("depends on problem 1"), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    // Kept together they make one deck.
    ASSERT_TRUE(gvt::plan_cuts(d, 1, true, &cuts, &why)) << c.what;
    ASSERT_EQ(cuts.size(), 1u) << c.what;
  }
}

TEST(Split, WhatALaterProblemGivesItselfIsNoDependency) {
  const std::string text =
      problem("N", opt("0200000000"), solution(1) + "NEUTRAL\n   14    6\n") +
      problem("OWN N", opt("0200000000"), solution(1) + "NEUTRAL\n   14    6\n") +
      problem("STORES", opt("0010001000", 1), solution(1) + solution(2) + "STEPS\n       0.5\n") +
      problem("OWN SOLUTION", opt("0050000000", 1), solution(1)) +
      problem("NO STEPS", opt("0000000000"), "");
  const gvt::Deck d = gvt::read_deck(text);
  ASSERT_EQ(d.problems.size(), 5u);
  EXPECT_TRUE(d.deps.empty()) << d.deps[0].what;
}

TEST(Split, KeepTogetherCutsOnlyWhereFree) {
  const std::string text = problem("A", opt("0000000000"), solution(1) + solution(2)) +
                           problem("B MIXES A", opt("0010000000", 3), kSteps3) +
                           problem("C", opt("0000000000"), solution(1)) +
                           problem("D", opt("0000000000"), solution(1));
  const gvt::Deck d = gvt::read_deck(text);
  std::vector<gvt::Cut> cuts;
  std::string why;
  ASSERT_TRUE(gvt::plan_cuts(d, 1, true, &cuts, &why));
  ASSERT_EQ(cuts.size(), 3u);
  EXPECT_EQ(cuts[0].first, 1);
  EXPECT_EQ(cuts[0].last, 2);
  EXPECT_EQ(cuts[1].first, 3);
  EXPECT_EQ(cuts[2].first, 4);
}

TEST(Split, ARunThatStopsKeepsTheRestOfTheFileWithIt) {
  // An element number out of range stops the run while problem 2 is read;
  // problem 3 is never read by the whole run, so it stays in that deck.
  const std::string text = problem("A", opt("0000000000"), solution(1)) +
                           problem("BAD", opt("0000000000"), "ELEMENTS\nXX         2     1.0\n") +
                           problem("C", opt("0000000000"), solution(1));
  const gvt::Deck d = gvt::read_deck(text);
  ASSERT_EQ(d.problems.size(), 2u);
  EXPECT_FALSE(d.problems[1].run_stops.empty());
  std::vector<gvt::Cut> cuts;
  std::string why;
  ASSERT_TRUE(gvt::plan_cuts(d, 1, false, &cuts, &why)) << why;
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(gvt::deck_text(d, cuts[0]) + gvt::deck_text(d, cuts[1]), text);
  // Lacking cards with option 7 stops the run too: later problems stay.
  const std::string t2 = problem("A", opt("0000000000"), solution(1)) +
                         problem("LACKS", opt("0010001000", 2), solution(1)) +
                         problem("C", opt("0000000000"), solution(1));
  const gvt::Deck d2 = gvt::read_deck(t2);
  EXPECT_EQ(d2.problems[1].lacked, "STEPS");
  ASSERT_TRUE(gvt::plan_cuts(d2, 1, false, &cuts, &why)) << why;
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[1].first, 2);
  EXPECT_EQ(cuts[1].last, 3);
}

// The beginning every report of a run shares (the banner with its credit
// lines, the data file's heading), as the join finds it.
std::string report_head(const std::string& credit) {
  return "\n\n\n\n " + std::string(78, '*') +
         "\n\n           GELVARN - A COMPUTER PROGRAM FOR GEOCHEMICAL CALCULATIONS\n" + credit + "\n " +
         std::string(78, '*') +
         "\n\n\n            THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n ELEMENTS\n";
}

// The first lines of a problem: its title and the echo of its option card.
std::string problem_part(const char* title) {
  std::string t = title;
  t.resize(80, ' ');
  return "\n\n " + t + "\n 0000000000 0 0         0.00000\n";
}

TEST(Split, ReportsJoinWithoutTheirRepeatedBeginning) {
  const std::string head = report_head("\n credit\n");
  const std::string end = "\n END OF THE INPUT FILE: THE RUN IS COMPLETE.\n";
  const std::string a = head + problem_part("FIRST") + end, b = head + problem_part("SECOND") + end;
  std::string out, why;
  std::vector<std::string> notes;
  ASSERT_TRUE(gvt::join_reports({"a", "b"}, {a, b}, true, &out, &why, &notes)) << why;
  // One end line, at the end.
  EXPECT_EQ(out, head + problem_part("FIRST") + problem_part("SECOND") + end);
  EXPECT_TRUE(notes.empty());
  // A report made with another data file does not join.
  std::string other = b;
  other.replace(other.find("ELEMENTS"), 8, "SPECIES ");
  EXPECT_FALSE(gvt::join_reports({"a", "b"}, {a, other}, true, &out, &why, &notes));
  EXPECT_NE(why.find("b:"), std::string::npos) << why;
  // A run that stopped ends the join: the whole run would have ended there.
  const std::string stopped = head + problem_part("STOPS") + "\n THE RUN STOPPED HERE\n";
  ASSERT_TRUE(gvt::join_reports({"a", "s", "b"}, {a, stopped, b}, true, &out, &why, &notes));
  EXPECT_EQ(out, head + problem_part("FIRST") + problem_part("STOPS") + "\n THE RUN STOPPED HERE\n");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("not joined"), std::string::npos);
}

// The lines that number problems by the count of the run that wrote them
// are numbered in the joined report as the whole run numbers them; a report
// without its end line is cut short, wherever it ends.
TEST(Split, TheJoinNumbersProblemsAsTheWholeRunAndWantsEveryEndLine) {
  const std::string head = report_head("");
  auto failed = [](int n) {
    return "\n ***** PROBLEM " + std::to_string(n) + " FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.\n";
  };
  auto needs = [](int n, int m) {
    return " PROBLEM " + std::to_string(n) + " NEEDS SOLUTION 1, WHICH PROBLEM " + std::to_string(m) +
           " WAS TO LEAVE, BUT PROBLEM " + std::to_string(m) + " FAILED;\n THE STEPS OF PROBLEM " +
           std::to_string(n) + " ARE NOT COMPUTED.\n CALCULATION TERMINATED!\n";
  };
  const std::string end = "\n END OF THE INPUT FILE: THE RUN IS COMPLETE.\n";
  // Three problems, the third failed; then two, the first failed and the
  // second failing for want of its solution.
  const std::string a = head + problem_part("ONE") + problem_part("TWO") + problem_part("THREE") + failed(3) + end;
  const std::string b = head + problem_part("FOUR") + failed(1) + problem_part("FIVE") + needs(2, 1) + failed(2) + end;
  std::string out, why;
  std::vector<std::string> notes;
  ASSERT_TRUE(gvt::join_reports({"a", "b"}, {a, b}, true, &out, &why, &notes)) << why;
  EXPECT_EQ(out, head + problem_part("ONE") + problem_part("TWO") + problem_part("THREE") + failed(3) + problem_part("FOUR") +
                     failed(4) + problem_part("FIVE") + needs(5, 4) + failed(5) + end);
  const std::string want = out;
  // Without the check too.
  ASSERT_TRUE(gvt::join_reports({"a", "b"}, {a, b}, false, &out, &why, &notes)) << why;
  EXPECT_EQ(out, want);
  // Reports with CR LF line ends (copied through another system) join the same.
  auto crlf = [](const std::string& t) {
    std::string c;
    for (char ch : t) c += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return c;
  };
  ASSERT_TRUE(gvt::join_reports({"a", "b"}, {crlf(a), crlf(b)}, true, &out, &why, &notes)) << why;
  EXPECT_EQ(out, crlf(want));
  // Cut after any line (at a line end) before its end line, a report does
  // not join as whole: it is refused as cut short (or, before its first
  // option card echo, as holding no problem), or, cut inside a message,
  // read as a run that stopped there, which the join says.
  const std::vector<std::string> lines = gvt::split_lines(b, nullptr);
  const std::size_t option_echo = static_cast<std::size_t>(gvt::first_problem_line(lines)) + 3;
  std::string cut;
  for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
    cut += lines[n] + "\n";
    bool short_cut = false;
    notes.clear();
    const bool joined = gvt::join_reports({"a", "b"}, {a, cut}, true, &out, &why, &notes, &short_cut);
    EXPECT_EQ(out.find(end), std::string::npos) << "cut after line " << n + 1;
    if (joined) {
      ASSERT_EQ(notes.size(), 1u) << "cut after line " << n + 1;
      EXPECT_EQ(notes[0].rfind("b: the run stopped (", 0), 0u) << notes[0];
      std::size_t last = n;  // the last line that is not blank: a line of the message
      while (last > 0 && lines[last].empty()) --last;
      EXPECT_TRUE(lines[last].size() > 1 && lines[last][0] == ' ' &&
                  std::isalpha(static_cast<unsigned char>(lines[last][1])))
          << "cut after line " << n + 1 << " joined: " << lines[last];
    } else {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(short_cut, n >= option_echo) << "cut after line " << n + 1 << ": " << why;
    }
  }
  // A failure line that numbers another problem than the one read.
  const std::string odd = head + problem_part("FOUR") + failed(2) + end;
  EXPECT_FALSE(gvt::join_reports({"a", "odd"}, {a, odd}, true, &out, &why, &notes));
  EXPECT_NE(why.find("odd: the line \" ***** PROBLEM 2 FAILED"), std::string::npos) << why;
}

}  // namespace
