// Problems of an input file, their dependencies, decks and joined reports;
// see deck.h.
#include "tools/deck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "tools/files.h"
#include "tools/layout.h"
#include "tools/report.h"

namespace gvt {

namespace {

// The run stops while this problem is read: the message says why.
struct RunStops {
  std::string why;
};

// A cursor over the lines of one Deck. It holds a reference, so the Deck must outlive it and its
// lines must stay put while it reads. The read functions advance it through next(), whose RunStops
// ends the problem being read and is caught in read_problems.
struct CardReader {
  const Deck& d;
  std::size_t pos = 0;

  bool eof() const { return pos >= d.lines.size(); }
  // The card at the cursor, without its line end.
  std::string card() const {
    // Does not check the position: the caller must know that eof() is false, as next() does by its
    // own test.
    std::string s = d.lines[pos];
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  // Takes one card and moves on. what names the card for the message when the file has run out.
  std::string next(const char* what) {
    if (eof()) throw RunStops{"the input file ends where " + std::string(what) + " is due"};
    std::string s = card();
    ++pos;
    return s;
  }
  void skip(int cards, const char* what) {
    // A count of zero or below passes over nothing. Going through next() makes a block that runs
    // past the end of the file stop the run.
    for (int k = 0; k < cards; ++k) next(what);
  }
};

// Columns a..b (from 1) of a card, blank beyond its end.
std::string cols(const std::string& c, int a, int b) {
  std::string s;
  // The padding lets a short card be compared with a full-width keyword: a card holding just "END"
  // gives "END" and five blanks for columns 1 to 8.
  for (int k = a; k <= b; ++k)
    s += (k - 1 < static_cast<int>(c.size())) ? c[static_cast<std::size_t>(k - 1)] : ' ';
  return s;
}

// An integer field as gelvarn reads it: blanks are ignored, a blank field is
// zero.  A character that cannot belong to an integer stops the run.
int ifield(const std::string& c, int a, int b, int line, const char* what) {
  // Blanks are dropped wherever they stand, so "1 2" reads as 12. line counts from 0, and the
  // message adds 1.
  std::string t;
  for (char ch : cols(c, a, b))
    if (ch != ' ') t += ch;
  if (t.empty()) return 0;
  std::size_t k = 0;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    k = 1;
  }
  // A sign with no digits after it counts as zero.
  if (k == t.size()) return 0;
  long v = 0;
  for (; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k])))
      throw RunStops{"line " + std::to_string(line + 1) + ": " + what + " in columns " +
                     std::to_string(a) + "-" + std::to_string(b) + " is not an integer"};
    v = v * 10 + (t[k] - '0');
    // Holding the value at a million after each digit keeps v from overflowing, however wide the
    // field is.
    if (v > 1000000) v = 1000000;
  }
  return static_cast<int>(neg ? -v : v);
}

// Cards needed for a list of values, rounded up: 9 values at 8 per card give (9 + 7) / 8 = 2
// cards. Zero or a negative count takes no card.
int cards_for(int values, int per_card) {
  return values <= 0 ? 0 : (values + per_card - 1) / per_card;
}

// Each is padded to eight characters because it is compared with columns 1 to 8 of a card. The
// order matters: the index plus one is the case number in read_problem.
const char* kKeywords[] = {"TEMP    ", "MINERALS", "SOLUTION", "REACTION", "STEPS   ", "ELEMENTS",
                           "SPECIES ", "END     ", "LOOK MIN", "SUMS    ", "NEUTRAL "};

// Starts at the option card, the title having been taken by read_problems. It leaves by the return
// at END or by a RunStops thrown from below. p is filled as the cards go by, so after a stop it
// still holds what was read up to there.
void read_problem(CardReader& r, DeckProblem& p) {
  const int opt_line = static_cast<int>(r.pos);
  const std::string o = r.next("the option card");
  // Column k holds option k, so iopt is used from index 1 to 10.
  for (int k = 1; k <= 10; ++k) p.iopt[k] = ifield(o, k, k, opt_line, "an option digit");
  p.nsteps = ifield(o, 11, 12, opt_line, "NSTEPS");
  p.nrxn = ifield(o, 13, 14, opt_line, "NRXN");
  for (;;) {
    const int line = static_cast<int>(r.pos);
    const std::string k = r.next("a keyword card (or END)");
    const std::string kw = cols(k, 1, 8);
    // Stays 0 when no keyword matches, which leads to the default case.
    int which = 0;
    for (int n = 0; n < 11; ++n)
      if (kw == kKeywords[n]) which = n + 1;
    // The line kept is that of the first definition block of the problem; later blocks add just
    // their names.
    auto definition = [&](const char* name) {
      if (p.definitions.empty()) p.definition_line = line;
      p.definitions.emplace_back(name);
    };
    switch (which) {
      case 1: {  // TEMP
        p.temp_seen = true;
        // With option 4 at zero no value cards follow the keyword, so the next card is read as a
        // keyword again.
        if (p.iopt[4] == 0) break;
        // Option 4 at 3 means one temperature per step; otherwise the option is itself the number
        // of values. With option 4 at 3 and NSTEPS 10, ten values stand on two cards.
        const int n = p.iopt[4] == 3 ? p.nsteps : p.iopt[4];
        r.skip(cards_for(n, 8), "a TEMP card");
        p.temp_values = n > 0 ? n : 0;
        break;
      }
      case 2:  // MINERALS
        for (;;) {
          const int ml = static_cast<int>(r.pos);
          const std::string m = r.next("a MINERALS card");
          const int count = ifield(m, 11, 12, ml, "the component count");
          // Read before the count is tested, so a bad character in column 51 stops the run even on
          // the card that ends the block.
          const int analytic = ifield(m, 51, 51, ml, "the analytical-expression flag");
          // A blank or zero count ends the block. The break leaves the inner loop, not the switch.
          if (count == 0) break;
          r.skip(cards_for(count, 5), "a mineral reaction card");
          if (analytic != 0) r.skip(1, "an analytical log K card");
        }
        p.minerals_seen = true;
        break;
      case 3: {  // SOLUTION
        // The solution number stands on the keyword card itself, in column 10.
        const int n = ifield(k, 10, 10, line, "the solution number");
        r.next("the solution title card");
        const int sl = static_cast<int>(r.pos);
        const std::string s = r.next("the SOLUTION card");
        const int count = ifield(s, 1, 2, sl, "the number of concentrations");
        r.skip(cards_for(count, 5), "a concentration card");
        // The cards of a solution with another number are passed over all the same, but there are
        // just two slots to record.
        if (n == 1 || n == 2) p.solution[n] = true;
        break;
      }
      case 4:  // REACTION
        // With NRXN zero no cards follow, and reaction_seen stays false, which find_dependencies
        // may then report as lacking.
        if (p.nrxn == 0) break;
        r.skip(cards_for(p.nrxn, 4), "a REACTION card");
        p.reaction_seen = true;
        break;
      case 5:  // STEPS
        // In these cases the keyword card stands alone and steps_seen stays false.
        if (p.nsteps == 0 || p.iopt[3] == 5) break;
        {
          // Option 3 at 4 takes a single value whatever NSTEPS says; otherwise there is one value
          // per step, eight to a card.
          const int n = p.iopt[3] == 4 ? 1 : p.nsteps;
          r.skip(cards_for(n, 8), "a STEPS card");
          p.step_values = n > 0 ? n : 0;
        }
        p.steps_seen = true;
        break;
      // Each block of the deck is passed over by its own loop, as READ reads it: the blocks differ
      // in their cards and their end.
      case 6:  // ELEMENTS
        definition("ELEMENTS");
        for (;;) {
          const int el = static_cast<int>(r.pos);
          const std::string e = r.next("an ELEMENTS card");
          const int num = ifield(e, 11, 12, el, "the element number");
          if (num == 0) break;
          // Numbers 4 to 30 are accepted; 1 to 3 and negative ones stop the run.
          if (num <= 3 || num > 30)
            throw RunStops{"line " + std::to_string(el + 1) + ": element number " +
                           std::to_string(num) + " is out of range"};
        }
        break;
      case 7:  // SPECIES
        definition("SPECIES");
        for (;;) {
          const int sl = static_cast<int>(r.pos);
          const std::string s = r.next("a species number card");
          const int num = ifield(s, 1, 3, sl, "the species number");
          if (num == 0) break;
          if (num < 0 || num > 250)
            throw RunStops{"line " + std::to_string(sl + 1) + ": species number " +
                           std::to_string(num) + " is out of range"};
          const int fl = static_cast<int>(r.pos);
          const std::string f = r.next("the first card of a species");
          const int ncomp = ifield(f, 11, 13, fl, "the component count");
          // A species without components has just its number card and this first card, so the loop
          // goes on to the next species number.
          if (ncomp == 0) continue;
          r.skip(1, "the second card of a species");
          r.skip(cards_for(ncomp, 6), "the reaction card of a species");
        }
        break;
      case 8:  // END
        // Set here for a problem that reaches its END; for one that stops, read_problems sets it
        // to the last line of the file.
        p.last_line = line;
        return;
      case 9:  // LOOK MIN
        definition("LOOK MIN");
        for (;;) {
          const int ll = static_cast<int>(r.pos);
          const std::string m = r.next("a LOOK MIN card");
          // Must come before the count is read: a DELETE card with blank columns 11-12 would count
          // as zero and end the block.
          if (cols(m, 1, 8) == "DELETE  ") continue;
          const int count = ifield(m, 11, 12, ll, "the component count");
          if (count == 0) break;
          r.skip(cards_for(count, 5), "a LOOK MIN reaction card");
          // Unlike in MINERALS, the flag is looked at after the reaction cards are passed, so the
          // card that ends the block is not tested for it.
          if (ifield(m, 51, 51, ll, "the analytical-expression flag") != 0)
            r.skip(1, "an analytical log K card");
        }
        break;
      case 10:  // SUMS
        definition("SUMS");
        for (;;) {
          const int ul = static_cast<int>(r.pos);
          const std::string s = r.next("a SUMS card");
          if (cols(s, 1, 8) == "DELETE  ") continue;
          const int count = ifield(s, 11, 12, ul, "the species count");
          if (count == 0) break;
          // Twenty species numbers fit on a card, so 21 of them take two.
          r.skip(cards_for(count, 20), "a card of species numbers");
        }
        break;
      case 11:  // NEUTRAL
        r.skip(1, "the NEUTRAL card");
        p.neutral = true;
        break;
      default:  // an unknown keyword: the card alone
        // Just this one card is passed over. If data cards follow it, each is tried as a keyword
        // in turn.
        p.unknown_lines.push_back(line);
        break;
    }
  }
}

std::string named(const DeckProblem& p) {
  std::string s = "problem " + std::to_string(p.number);
  if (!p.title.empty()) s += " (\"" + p.title + "\")";
  return s;
}

// Works in two passes. The first finds what each problem lacks at its END and whether that stops
// the run; the second compares each problem with those before it and adds to deps. Definitions
// depend on all earlier problems that give them, the other inputs on a single one.
void find_dependencies(Deck& d) {
  bool neutral_ever = false;
  for (DeckProblem& q : d.problems) {
    // The END checks of the problem, in their order; the last failing wins.
    if (q.iopt[4] > 0 && !q.temp_seen) q.lacked = "TEMP";
    if (q.iopt[3] > 0 && q.iopt[3] < 5 && !q.steps_seen) q.lacked = "STEPS";
    if (q.iopt[3] >= 3 && q.iopt[3] < 5 && !q.reaction_seen) q.lacked = "REACTION";
    if (q.iopt[3] == 5 && !q.minerals_seen) q.lacked = "MINERALS";
    if (q.iopt[3] == 6 && !q.minerals_seen) q.lacked = "MINERALS";
    if (q.iopt[3] == 6 && !q.reaction_seen) q.lacked = "REACTION";
    // A NEUTRAL card in an earlier problem is enough, which is why neutral_ever is carried through
    // the loop.
    if (q.iopt[2] == 2 && !q.neutral && !neutral_ever) q.lacked = "NEUTRAL";
    if (q.neutral) neutral_ever = true;
    // Lacking cards stop the run only when the problem also stores a result. A stop already found
    // while reading keeps its own message.
    if (!q.lacked.empty() && q.iopt[7] != 0 && q.run_stops.empty())
      q.run_stops = "it lacks its " + q.lacked + " cards and stores its result (option 7)";
  }
  const int n = static_cast<int>(d.problems.size());
  for (int qi = 0; qi < n; ++qi) {
    const DeckProblem& q = d.problems[static_cast<std::size_t>(qi)];
    auto dep = [&](int earlier, const std::string& what) {
      d.deps.push_back(Dependency{q.number, earlier, what});
    };
    // Definitions of any earlier problem stay in force.
    for (int pi = 0; pi < qi; ++pi) {
      const DeckProblem& p = d.problems[static_cast<std::size_t>(pi)];
      if (!p.definitions.empty()) {
        std::string what = "the definitions of its";
        for (const std::string& b : p.definitions) what += " " + b;
        dep(p.number, what + " block(s) (input line " + std::to_string(p.definition_line + 1) +
                          "), which stay in force for every later problem");
      }
    }
    // The NEUTRAL numbers of an earlier problem.
    if (q.iopt[2] >= 2 && !q.neutral) {
      // Searches backwards, since the nearest earlier card is the one in force.
      for (int pi = qi - 1; pi >= 0; --pi)
        if (d.problems[static_cast<std::size_t>(pi)].neutral) {
          dep(d.problems[static_cast<std::size_t>(pi)].number,
              "the NEUTRAL card of that problem (option 2 is " + std::to_string(q.iopt[2]) +
                  " and it gives none)");
          break;
        }
    }
    // Solution slots read by the steps.
    if (q.iopt[3] != 0) {
      // Options 1 and 2 start from both solutions; the other values that are not zero need
      // solution 1 alone.
      const int last_slot = (q.iopt[3] == 1 || q.iopt[3] == 2) ? 2 : 1;
      for (int s = 1; s <= last_slot; ++s) {
        if (q.solution[s]) continue;
        for (int pi = qi - 1; pi >= 0; --pi) {
          const DeckProblem& p = d.problems[static_cast<std::size_t>(pi)];
          // A slot is also filled by a problem that ran steps and stores its final solution there.
          // When one problem does both, the message names the stored solution.
          const bool stored = p.iopt[7] == s && p.iopt[3] != 0;
          if (p.solution[s] || stored) {
            dep(p.number, "solution " + std::to_string(s) +
                              (stored ? ", the final solution that problem stores (option 7)"
                                      : ", computed from that problem's SOLUTION cards") +
                              ": its steps start from it and it has no SOLUTION " +
                              std::to_string(s) + " cards");
            break;
          }
        }
      }
      // Temperatures and step values kept from an earlier problem.
      const int steps = q.nsteps <= 0 ? 1 : q.nsteps;
      int need_t = 0;
      if (q.iopt[4] == 1) need_t = 1;
      if (q.iopt[4] == 2) need_t = 2;
      if (q.iopt[4] == 3) need_t = steps;
      if (q.temp_values < need_t) {
        // Takes the nearest earlier problem that gives more values than this one, even if not all
        // it needs. If five are needed and two given, an earlier problem with two is passed over
        // and one with four is named.
        for (int pi = qi - 1; pi >= 0; --pi)
          if (d.problems[static_cast<std::size_t>(pi)].temp_values > q.temp_values) {
            dep(d.problems[static_cast<std::size_t>(pi)].number,
                "TEMP values of that problem (it needs " + std::to_string(need_t) +
                    " and gives " + std::to_string(q.temp_values) + ")");
            break;
          }
      }
      int need_s = 0;
      if (q.iopt[3] >= 1 && q.iopt[3] <= 3) need_s = steps;
      if (q.iopt[3] == 4) need_s = 1;
      if (q.step_values < need_s) {
        // The same search as for the temperatures, by the number of step values.
        for (int pi = qi - 1; pi >= 0; --pi)
          if (d.problems[static_cast<std::size_t>(pi)].step_values > q.step_values) {
            dep(d.problems[static_cast<std::size_t>(pi)].number,
                "STEPS values of that problem (it needs " + std::to_string(need_s) +
                    " and gives " + std::to_string(q.step_values) + ")");
            break;
          }
      }
    }
    // The listing of the data file is written once per run.
    if (q.iopt[1] == 1) {
      // Searches forwards, unlike the searches above: the listing is written for the first problem
      // that asks for it.
      for (int pi = 0; pi < qi; ++pi)
        if (d.problems[static_cast<std::size_t>(pi)].iopt[1] == 1) {
          dep(d.problems[static_cast<std::size_t>(pi)].number,
              "the listing of the data file, which the run writes once, for that problem "
              "(both set option 1)");
          break;
        }
    }
  }
}

}  // namespace

namespace {
// Declared here because both readers below call it before its definition. The unnamed namespace is
// the same one when opened again.
void read_problems(Deck& d);
}  // namespace

// Splits a text held in memory. It leaves offsets empty, so cuts of this Deck are written with
// deck_text, not copy_deck.
Deck read_deck(const std::string& text) {
  Deck d;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t b = text.find('\n', a);
    // A last line without a line end is taken up to the end of the text: for "A\nB" the second
    // round has a = 2, b = 2 and keeps "B".
    if (b == std::string::npos) b = text.size() - 1;
    d.lines.push_back(text.substr(a, b - a + 1));
    a = b + 1;
  }
  read_problems(d);
  return d;
}

// Reads a file line by line, keeping at most 4096 bytes of each plus its line end, while offsets
// counts the full length. The deck is worked out even after a read error, so the caller must look
// at *read_error.
Deck read_deck_file(std::FILE* f, int* read_error) {
  Deck d;
  constexpr std::size_t kKeep = 4096;  // more than any card reads
  std::string line;
  std::size_t at = 0;
  int c;
  *read_error = 0;
  for (;;) {
    line.clear();
    std::size_t n = 0;
    while ((c = getc_unlocked(f)) != EOF) {
      ++n;
      if (c == '\n') break;
      if (line.size() < kKeep) line += static_cast<char>(c);
    }
    // Nothing at all was read, so the file has ended. An empty line still counts its line end and
    // gives n = 1.
    if (n == 0) break;
    // Added apart from the length limit, so a shortened line keeps its line end.
    if (c == '\n') line += '\n';
    d.offsets.push_back(at);
    d.lines.push_back(line);
    at += n;
    if (c == EOF) break;
  }
  if (std::ferror(f)) *read_error = errno ? errno : EIO;
  // One entry more than there are lines: the size of the file, which lets copy_deck find the end
  // of the last line.
  d.offsets.push_back(at);
  read_problems(d);
  return d;
}

// Copies the bytes of a cut straight from the input, so lines shortened in memory come out whole.
// It needs a Deck from read_deck_file and a stream that can seek. The result tells of seeking and
// reading; failed writes are for the caller to find in out.
bool copy_deck(const Deck& d, const Cut& c, std::FILE* from, OutFile& out) {
  const std::size_t first =
      static_cast<std::size_t>(d.problems[static_cast<std::size_t>(c.first - 1)].first_line);
  // Problems are numbered from 1, so index c.last is the problem after the cut. A cut of 2 to 3
  // runs from the first line of problems[1] up to that of problems[3].
  const std::size_t end = c.last == static_cast<int>(d.problems.size())
                              ? d.lines.size()
                              : static_cast<std::size_t>(
                                    d.problems[static_cast<std::size_t>(c.last)].first_line);
  if (::fseeko(from, static_cast<off_t>(d.offsets[first]), SEEK_SET) != 0) return false;
  std::size_t left = d.offsets[end] - d.offsets[first];
  char buf[65536];
  while (left > 0) {
    const std::size_t n = std::fread(buf, 1, std::min(left, sizeof buf), from);
    // An input that ends before the counted bytes are copied is a failure too, as when the file
    // has shrunk since it was read.
    if (n == 0) return false;
    out.put(buf, n);
    left -= n;
  }
  return true;
}

namespace {
// Reads problems until the lines run out or one stops the run, then finds the dependencies, which
// need the whole list.
void read_problems(Deck& d) {
  CardReader r{d};
  while (!r.eof()) {
    DeckProblem p;
    p.number = static_cast<int>(d.problems.size()) + 1;
    p.first_line = static_cast<int>(r.pos);
    // Looks at the title without moving; the next() below takes the card. The loop condition has
    // made sure that there is one.
    p.title = rtrim(r.card().substr(0, std::min<std::size_t>(80, r.card().size())));
    r.next("a title card");
    try {
      read_problem(r, p);
    } catch (const RunStops& s) {
      p.run_stops = s.why;
    }
    if (!p.run_stops.empty()) {
      // Everything after the stop belongs to this problem's deck.
      p.last_line = static_cast<int>(d.lines.size()) - 1;
      d.notes.push_back("the run stops in " + named(p) + ": " + p.run_stops +
                        "; the rest of the file stays with it");
      d.problems.push_back(p);
      break;
    }
    d.problems.push_back(p);
  }
  find_dependencies(d);
  // Here a stop comes from find_dependencies. The last problem is left out: nothing follows it,
  // and a stop met while reading falls on the last problem and already has its note.
  for (std::size_t k = 0; k + 1 < d.problems.size(); ++k)
    if (!d.problems[k].run_stops.empty()) {
      d.notes.push_back("the run stops in " + named(d.problems[k]) + ": " +
                        d.problems[k].run_stops + "; the problems after it stay with it");
      break;
    }
}
}  // namespace

// Walks through the problems and closes a deck once it holds per_deck of them and the cut is free.
// Five independent problems at two per deck give 1-2, 3-4 and 5. On false, cuts is empty and *why
// says what stands in the way.
bool plan_cuts(const Deck& d, int per_deck, bool keep_together, std::vector<Cut>* cuts,
               std::string* why) {
  cuts->clear();
  const int n = static_cast<int>(d.problems.size());
  if (n == 0) {
    *why = "the input file holds no problem";
    return false;
  }
  if (per_deck < 1) per_deck = 1;
  // A cut after problem c is free when no dependency crosses it.
  auto crossing = [&](int c) -> const Dependency* {
    // A dependency of problem 3 on problem 1 bars the cuts after 1 and after 2, but not after 3.
    for (const Dependency& dp : d.deps)
      if (dp.earlier <= c && dp.later > c) return &dp;
    return nullptr;
  };
  // The run stops in this problem: it and everything after it make the
  // last deck, as the whole run reads nothing after it.
  int stops = n;
  for (const DeckProblem& p : d.problems)
    if (!p.run_stops.empty()) {
      stops = p.number;
      break;
    }
  int first = 1;
  std::vector<std::string> refused;
  for (int c = 1; c <= n; ++c) {
    // stops is the last problem unless the run stops earlier, so the second test also closes the
    // final deck when it holds fewer than per_deck.
    const bool want = (c - first + 1) >= per_deck || c >= stops;
    if (!want) continue;
    if (c >= stops) {
      cuts->push_back(Cut{first, n});
      break;
    }
    const Dependency* dp = crossing(c);
    if (dp == nullptr) {
      cuts->push_back(Cut{first, c});
      first = c + 1;
      continue;
    }
    // first stays where it is, so the next problem is tried at once. If 3 depends on 2 and two per
    // deck are asked, the first deck becomes 1-3.
    if (keep_together) continue;  // the deck grows to the next free cut
    const DeckProblem& later = d.problems[static_cast<std::size_t>(dp->later - 1)];
    const DeckProblem& earlier = d.problems[static_cast<std::size_t>(dp->earlier - 1)];
    refused.push_back("cannot cut after problem " + std::to_string(c) + ": " + named(later) +
                      " depends on " + named(earlier) + ": " + dp->what);
    // The walk goes on after a refusal to collect more reasons, up to ten.
    if (refused.size() >= 10) break;
  }
  // One refused cut rejects the whole plan, including the cuts already found.
  if (!refused.empty()) {
    std::string w;
    for (const std::string& s : refused) w += s + "\n";
    w += "(use fewer, larger decks, or --keep-together to cut only where no later problem "
         "depends on an earlier one)";
    *why = w;
    cuts->clear();
    return false;
  }
  return true;
}

// The text of the same lines that copy_deck copies, but from memory, so it is as complete as
// d.lines.
std::string deck_text(const Deck& d, const Cut& c) {
  std::string s;
  const int from = d.problems[static_cast<std::size_t>(c.first - 1)].first_line;
  // The last deck also holds any lines after the last END card.
  const int to = c.last == static_cast<int>(d.problems.size())
                     ? static_cast<int>(d.lines.size()) - 1
                     : d.problems[static_cast<std::size_t>(c.last)].first_line - 1;
  for (int k = from; k <= to; ++k) s += d.lines[static_cast<std::size_t>(k)];
  return s;
}

// Joins reports held in memory: the first whole, the others without their head. out grows as the
// reports are taken, so it is of use only when the result is true. cut may be null; it is set when
// a report broke off and its deck should be run again.
bool join_reports(const std::vector<std::string>& names, const std::vector<std::string>& texts,
                  bool check, std::string* out, std::string* why,
                  std::vector<std::string>* notes, bool* cut) {
  out->clear();
  if (cut) *cut = false;
  std::vector<std::string> head;  // the beginning every report shares
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // A killed run or a full disk leaves a last line without its line end.
    if (!texts[k].empty() && texts[k].back() != '\n') {
      *why = names[k] + ": the report is cut short: its last line has no line end (a run "
                        "killed, or a full disk); run its deck again";
      if (cut) *cut = true;
      return false;
    }
    // Lines with their line ends, as written.
    std::vector<std::string> lines;
    std::size_t a = 0;
    while (a < texts[k].size()) {
      std::size_t b = texts[k].find('\n', a);
      if (b == std::string::npos) b = texts[k].size() - 1;
      lines.push_back(texts[k].substr(a, b - a + 1));
      a = b + 1;
    }
    std::vector<std::string> bare;
    bare.reserve(lines.size());
    for (const std::string& s : lines) {
      std::string t = s;
      while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
      bare.push_back(t);
    }
    const int start = first_problem_line(bare);
    if (start < 0) {
      *why = names[k] + ": the report holds no problem (it ends before its first title echo)";
      return false;
    }
    // start is an index into lines, so it is also the number of lines in the head.
    std::vector<std::string> this_head(lines.begin(), lines.begin() + start);
    if (k == 0) {
      head = this_head;
      for (const std::string& s : lines) *out += s;
    } else {
      // Compared with the line ends, so the same head with other line ends counts as different.
      if (this_head != head) {
        *why = names[k] + ": its first " + std::to_string(start) +
               " lines (banner and data-file headings) differ from those of " + names[0] +
               ": it was run with another data file or program";
        return false;
      }
      for (std::size_t j = static_cast<std::size_t>(start); j < lines.size(); ++j) *out += lines[j];
    }
    if (check) {
      const ReadResult res = read_report(names[k], texts[k]);
      if (!res.ok) {
        *why = names[k] + ":" + std::to_string(res.error_line) + ": " + res.error;
        return false;
      }
      if (res.report.status == "truncated") {
        *why = names[k] + ":" + std::to_string(res.error_line) + ": " + res.error +
               "; run its deck again";
        if (cut) *cut = true;
        return false;
      }
      if (res.report.status != "complete") {
        if (k + 1 < texts.size()) {
          notes->push_back(names[k] + ": the run " +
                           (res.report.status == "stopped" ? "stopped" : "report is cut short") +
                           " (" + res.report.message + "); the whole run would end there, so " +
                           std::to_string(texts.size() - k - 1) +
                           " later report(s) are not joined");
          // The report of the stopped run is already in out; the later ones are not even looked
          // at.
          return true;
        }
        notes->push_back(names[k] + ": the run " + res.report.status + " (" +
                         res.report.message + ")");
      }
    }
  }
  return true;
}

namespace {

// One report of a join, opened for reading again and again: a file that
// cannot be read twice (a pipe) is first copied to a temporary file.
struct Part {
  // Owned by the Part and closed by its destructor. A copied Part would close it twice, so the
  // vector of parts is given its size once and does not grow.
  std::FILE* f = nullptr;
  bool last_nl = true;   // its last byte is a line end (or it is empty)
  int start = -1;        // the line of its first problem
  std::vector<std::string> head;  // its lines before that, with their line ends
  ~Part() {
    if (f) std::fclose(f);
  }
};

// One line with its line end (the last may have none); false at the end.
// Only the first `keep` bytes are kept.
bool get_line(std::FILE* f, std::string* line, std::size_t keep) {
  // Reads to the end of the line even when keep is smaller, so the next call starts at the next
  // line. A line longer than keep loses its line end in *line.
  line->clear();
  int c;
  bool any = false;
  while ((c = getc_unlocked(f)) != EOF) {
    any = true;
    if (line->size() < keep) *line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return any;
}

// Returns 0, or 1 with the reason in *why. A report without a problem is no error here: start
// stays negative for the caller to judge. The stream is left somewhere past the head, so it must
// be rewound before use.
int open_part(const std::string& name, Part* p, std::string* why) {
  p->f = std::fopen(name.c_str(), "rb");
  if (p->f == nullptr) {
    *why = name + ": cannot read it: " + reason(errno);
    return 1;
  }
  struct stat sb;
  if (::fstat(::fileno(p->f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    *why = name + ": is a directory, not a file";
    return 1;
  }
  if (!S_ISREG(sb.st_mode)) {
    // The report is read several times: for its last byte, its head, the check and the copy. A
    // pipe would be empty after the first, while the temporary file can be rewound and goes away
    // when closed.
    std::FILE* t = std::tmpfile();
    if (t == nullptr) {
      *why = "a temporary file: cannot write it: " + reason(errno);
      return 1;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p->f)) > 0)
      if (std::fwrite(buf, 1, n, t) != n) {
        *why = "a temporary file: cannot write it: " + reason(errno);
        std::fclose(t);
        return 1;
      }
    std::fclose(p->f);
    p->f = t;
  }
  // Its last byte.
  std::rewind(p->f);
  char buf[65536];
  std::size_t n;
  // An empty file thus counts as ending properly, and is reported as holding no problem rather
  // than as cut short.
  char last = '\n';
  while ((n = std::fread(buf, 1, sizeof buf, p->f)) > 0) last = buf[n - 1];
  if (std::ferror(p->f)) {
    *why = name + ": cannot read it: " + reason(errno);
    return 1;
  }
  p->last_nl = last == '\n';
  // Its head: the lines before its first problem (a few dozen in a report).
  std::rewind(p->f);
  std::vector<std::string> bare;
  std::string line;
  // These limits bound the memory used on a file that is no report and has no problem to find.
  constexpr std::size_t kHeadLines = 100000, kKeep = 1 << 20;
  while (bare.size() < kHeadLines && get_line(p->f, &line, kKeep)) {
    p->head.push_back(line);
    std::string t = line;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    bare.push_back(t);
    // The problem is found once the line after its title echo is read.
    if (bare.size() >= 2) {
      const int s = first_problem_line(bare);
      // s is the title echo, so a line after it must be there before the search may end.
      if (s >= 0 && static_cast<std::size_t>(s) + 1 < bare.size()) {
        p->start = s;
        break;
      }
    }
  }
  // The file or the limit ended the loop before a following line came, so whatever the lines read
  // so far show is taken.
  if (p->start < 0) p->start = first_problem_line(bare);
  if (p->start >= 0) p->head.resize(static_cast<std::size_t>(p->start));
  return 0;
}

}  // namespace

// Goes through the reports twice: first each is opened and tested, then all are copied, so a
// report that fails leaves the output file unopened. Returns 0 when joined, 1 when something
// cannot be read or written, 2 when a report does not fit or is not understood, 3 when one is cut
// short.
int join_report_files(const std::vector<std::string>& names, const std::string& out_path,
                      bool check, std::string* why, std::vector<std::string>* notes) {
  std::vector<Part> parts(names.size());
  std::size_t joined = names.size();  // the reports that are joined
  for (std::size_t k = 0; k < names.size() && k < joined; ++k) {
    Part& p = parts[k];
    if (const int st = open_part(names[k], &p, why); st != 0) return st;
    if (!p.last_nl) {
      *why = names[k] + ": the report is cut short: its last line has no line end (a run "
                        "killed, or a full disk); run its deck again";
      return 3;
    }
    if (p.start < 0) {
      *why = names[k] + ": the report holds no problem (it ends before its first title echo)";
      return 2;
    }
    if (k > 0 && p.head != parts[0].head) {
      *why = names[k] + ": its first " + std::to_string(p.start) +
             " lines (banner and data-file headings) differ from those of " + names[0] +
             ": it was run with another data file or program";
      return 2;
    }
    // Without the check a stopped run goes unnoticed and the reports after it are joined as well.
    if (!check) continue;
    std::rewind(p.f);
    const ReadResult res = read_report_file(names[k], p.f, Sink{});
    if (res.read_error != 0) {
      *why = names[k] + ": cannot read it: " + reason(res.read_error);
      return 1;
    }
    if (!res.ok) {
      *why = names[k] + ":" + std::to_string(res.error_line) + ": " + res.error;
      return 2;
    }
    if (res.report.status == "truncated") {
      *why = names[k] + ":" + std::to_string(res.error_line) + ": " + res.error +
             "; run its deck again";
      return 3;
    }
    if (res.report.status != "complete") {
      if (k + 1 < names.size()) {
        notes->push_back(names[k] + ": the run stopped (" + res.report.message +
                         "); the whole run would end there, so " +
                         std::to_string(names.size() - k - 1) + " later report(s) are not joined");
        // Ends this loop and limits the copy below, with the report of the stopped run as the last
        // one joined.
        joined = k + 1;
      } else {
        notes->push_back(names[k] + ": the run " + res.report.status + " (" +
                         res.report.message + ")");
      }
    }
  }
  // Every report has passed: now the copy.
  OutFile out;
  if (out_path == "-") {
    out.fp = stdout;
    out.path = "the standard output";
  } else if (!open_out(out, out_path, why)) {
    return 1;
  }
  for (std::size_t k = 0; k < joined; ++k) {
    Part& p = parts[k];
    std::rewind(p.f);
    std::string line;
    // The first report keeps its head; in the others those lines are passed over. Nothing of them
    // is kept, as just the position in the file matters.
    for (int skip = k == 0 ? 0 : p.start; skip > 0; --skip) get_line(p.f, &line, 0);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p.f)) > 0) out.put(buf, n);
    if (std::ferror(p.f)) {
      *why = names[k] + ": cannot read it: " + reason(errno);
      if (out.fp != stdout) close_out(out, why);
      return 1;
    }
  }
  if (out.fp == stdout) {
    // Cleared so that an old error is not given as the reason if the flush fails.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || out.failed) {
      *why = "the standard output: cannot write it: " + reason(out.failed ? out.err : errno);
      return 1;
    }
    return 0;
  }
  // Closing can still fail, so its result decides whether the join succeeded.
  return close_out(out, why) ? 0 : 1;
}

}  // namespace gvt
