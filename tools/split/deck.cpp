// Problems of an input file, their dependencies, decks and joined reports;
// see deck.h.
#include "tools/split/deck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include "tools/common/files.h"
#include "tools/tables/layout.h"
#include "tools/tables/report.h"

namespace gvt {

namespace {

// The run stops while this problem is read: the message says why.
struct RunStops {
  std::string why;
};

struct CardReader {
  const Deck& d;
  std::size_t pos = 0;

  bool eof() const { return pos >= d.lines.size(); }
  // The card at the cursor, without its line end.
  std::string card() const {
    std::string s = d.lines[pos];
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string next(const char* what) {
    if (eof()) throw RunStops{"the input file ends where " + std::string(what) + " is due"};
    std::string s = card();
    ++pos;
    return s;
  }
  void skip(int cards, const char* what) {
    for (int k = 0; k < cards; ++k) next(what);
  }
};

// Columns a..b (from 1) of a card, blank beyond its end.
std::string cols(const std::string& c, int a, int b) {
  std::string s;
  for (int k = a; k <= b; ++k)
    s += (k - 1 < static_cast<int>(c.size())) ? c[static_cast<std::size_t>(k - 1)] : ' ';
  return s;
}

// An integer field as gelvarn reads it: blanks are ignored, a blank field is
// zero.  A character that cannot belong to an integer stops the run.
int ifield(const std::string& c, int a, int b, int line, const char* what) {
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
  if (k == t.size()) return 0;
  long v = 0;
  for (; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k])))
      throw RunStops{"line " + std::to_string(line + 1) + ": " + what + " in columns " +
                     std::to_string(a) + "-" + std::to_string(b) + " is not an integer"};
    v = v * 10 + (t[k] - '0');
    if (v > 1000000) v = 1000000;
  }
  return static_cast<int>(neg ? -v : v);
}

int cards_for(int values, int per_card) {
  return values <= 0 ? 0 : (values + per_card - 1) / per_card;
}

const char* kKeywords[] = {"TEMP    ", "MINERALS", "SOLUTION", "REACTION", "STEPS   ", "ELEMENTS",
                           "SPECIES ", "END     ", "LOOK MIN", "SUMS    ", "NEUTRAL "};

void read_problem(CardReader& r, DeckProblem& p) {
  const int opt_line = static_cast<int>(r.pos);
  const std::string o = r.next("the option card");
  for (int k = 1; k <= 10; ++k) p.iopt[k] = ifield(o, k, k, opt_line, "an option digit");
  p.nsteps = ifield(o, 11, 12, opt_line, "NSTEPS");
  p.nrxn = ifield(o, 13, 14, opt_line, "NRXN");
  for (;;) {
    const int line = static_cast<int>(r.pos);
    const std::string k = r.next("a keyword card (or END)");
    const std::string kw = cols(k, 1, 8);
    int which = 0;
    for (int n = 0; n < 11; ++n)
      if (kw == kKeywords[n]) which = n + 1;
    auto definition = [&](const char* name) {
      if (p.definitions.empty()) p.definition_line = line;
      p.definitions.emplace_back(name);
    };
    switch (which) {
      case 1: {  // TEMP
        p.temp_seen = true;
        if (p.iopt[4] == 0) break;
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
          const int analytic = ifield(m, 51, 51, ml, "the analytical-expression flag");
          if (count == 0) break;
          r.skip(cards_for(count, 5), "a mineral reaction card");
          if (analytic != 0) r.skip(1, "an analytical log K card");
        }
        p.minerals_seen = true;
        break;
      case 3: {  // SOLUTION
        const int n = ifield(k, 10, 10, line, "the solution number");
        r.next("the solution title card");
        const int sl = static_cast<int>(r.pos);
        const std::string s = r.next("the SOLUTION card");
        const int count = ifield(s, 1, 2, sl, "the number of concentrations");
        r.skip(cards_for(count, 5), "a concentration card");
        if (n == 1 || n == 2) p.solution[n] = true;
        break;
      }
      case 4:  // REACTION
        if (p.nrxn == 0) break;
        r.skip(cards_for(p.nrxn, 4), "a REACTION card");
        p.reaction_seen = true;
        break;
      case 5:  // STEPS
        if (p.nsteps == 0 || p.iopt[3] == 5) break;
        {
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
          if (ncomp == 0) continue;
          r.skip(1, "the second card of a species");
          r.skip(cards_for(ncomp, 6), "the reaction card of a species");
        }
        break;
      case 8:  // END
        p.last_line = line;
        return;
      case 9:  // LOOK MIN
        definition("LOOK MIN");
        for (;;) {
          const int ll = static_cast<int>(r.pos);
          const std::string m = r.next("a LOOK MIN card");
          if (cols(m, 1, 8) == "DELETE  ") continue;
          const int count = ifield(m, 11, 12, ll, "the component count");
          if (count == 0) break;
          r.skip(cards_for(count, 5), "a LOOK MIN reaction card");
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
          r.skip(cards_for(count, 20), "a card of species numbers");
        }
        break;
      case 11:  // NEUTRAL
        r.skip(1, "the NEUTRAL card");
        p.neutral = true;
        break;
      default:  // an unknown keyword: the card alone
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
    if (q.iopt[2] == 2 && !q.neutral && !neutral_ever) q.lacked = "NEUTRAL";
    if (q.neutral) neutral_ever = true;
    if (!q.lacked.empty() && q.iopt[7] != 0 && q.run_stops.empty())
      q.run_stops = "it lacks its " + q.lacked + " cards and stores its result (option 7)";
  }
  // What the earlier problems left, kept as the problems are walked, so that
  // each problem is held against them at once (a deck of 100 000 analyses
  // must not be searched 100 000 times over): the problems with
  // definitions, the last one with a NEUTRAL card, the last source of each
  // solution slot, the last one with each count of TEMP and STEPS values,
  // and the first that lists the data file (-1: none).
  std::vector<int> with_definitions;
  int last_neutral = -1, first_listing = -1;
  int last_slot[3] = {-1, -1, -1};
  std::vector<int> last_temp_count, last_step_count;  // by count of values
  // The last problem before with more than `have` values, by the table of counts.
  auto latest_above = [](const std::vector<int>& last, int have) {
    int at = -1;
    for (std::size_t v = static_cast<std::size_t>(have < 0 ? 0 : have) + 1; v < last.size(); ++v)
      at = std::max(at, last[v]);
    return at;
  };
  auto note = [](std::vector<int>& last, int count, int qi) {
    if (count < 0) return;
    if (last.size() <= static_cast<std::size_t>(count)) last.resize(static_cast<std::size_t>(count) + 1, -1);
    last[static_cast<std::size_t>(count)] = qi;
  };
  const int n = static_cast<int>(d.problems.size());
  for (int qi = 0; qi < n; ++qi) {
    const DeckProblem& q = d.problems[static_cast<std::size_t>(qi)];
    auto dep = [&](int earlier, const std::string& what) {
      d.deps.push_back(Dependency{q.number, earlier, what});
    };
    auto problem = [&](int pi) -> const DeckProblem& { return d.problems[static_cast<std::size_t>(pi)]; };
    // Definitions of any earlier problem stay in force.
    for (const int pi : with_definitions) {
      const DeckProblem& p = problem(pi);
      std::string what = "the definitions of its";
      for (const std::string& b : p.definitions) what += " " + b;
      dep(p.number, what + " block(s) (input line " + std::to_string(p.definition_line + 1) +
                        "), which stay in force for every later problem");
    }
    // The NEUTRAL numbers of an earlier problem.
    if (q.iopt[2] >= 2 && !q.neutral && last_neutral >= 0)
      dep(problem(last_neutral).number, "the NEUTRAL card of that problem (option 2 is " +
                                            std::to_string(q.iopt[2]) + " and it gives none)");
    // Solution slots read by the steps.
    if (q.iopt[3] != 0) {
      const int last = (q.iopt[3] == 1 || q.iopt[3] == 2) ? 2 : 1;
      for (int sl = 1; sl <= last; ++sl) {
        if (q.solution[sl] || last_slot[sl] < 0) continue;
        const DeckProblem& p = problem(last_slot[sl]);
        const bool stored = p.iopt[7] == sl && p.iopt[3] != 0;
        dep(p.number, "solution " + std::to_string(sl) +
                          (stored ? ", the final solution that problem stores (option 7)"
                                  : ", computed from that problem's SOLUTION cards") +
                          ": its steps start from it and it has no SOLUTION " +
                          std::to_string(sl) + " cards");
      }
      // Temperatures and step values kept from an earlier problem.
      const int steps = q.nsteps <= 0 ? 1 : q.nsteps;
      int need_t = 0;
      if (q.iopt[4] == 1) need_t = 1;
      if (q.iopt[4] == 2) need_t = 2;
      if (q.iopt[4] == 3) need_t = steps;
      if (q.temp_values < need_t) {
        if (const int pi = latest_above(last_temp_count, q.temp_values); pi >= 0)
          dep(problem(pi).number, "TEMP values of that problem (it needs " + std::to_string(need_t) +
                                      " and gives " + std::to_string(q.temp_values) + ")");
      }
      int need_s = 0;
      if (q.iopt[3] >= 1 && q.iopt[3] <= 3) need_s = steps;
      if (q.iopt[3] == 4) need_s = 1;
      if (q.step_values < need_s) {
        if (const int pi = latest_above(last_step_count, q.step_values); pi >= 0)
          dep(problem(pi).number, "STEPS values of that problem (it needs " + std::to_string(need_s) +
                                      " and gives " + std::to_string(q.step_values) + ")");
      }
    }
    // The listing of the data file is written once per run.
    if (q.iopt[1] == 1 && first_listing >= 0)
      dep(problem(first_listing).number,
          "the listing of the data file, which the run writes once, for that problem "
          "(both set option 1)");
    // What this problem leaves to the later ones.
    if (!q.definitions.empty()) with_definitions.push_back(qi);
    if (q.neutral) last_neutral = qi;
    for (int sl = 1; sl <= 2; ++sl)
      if (q.solution[sl] || (q.iopt[7] == sl && q.iopt[3] != 0)) last_slot[sl] = qi;
    note(last_temp_count, q.temp_values, qi);
    note(last_step_count, q.step_values, qi);
    if (q.iopt[1] == 1 && first_listing < 0) first_listing = qi;
  }
}

}  // namespace

namespace {
void read_problems(Deck& d);
}  // namespace

Deck read_deck(const std::string& text) {
  Deck d;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size() - 1;
    d.lines.push_back(text.substr(a, b - a + 1));
    a = b + 1;
  }
  read_problems(d);
  return d;
}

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
    if (n == 0) break;
    if (c == '\n') line += '\n';
    d.offsets.push_back(at);
    d.lines.push_back(line);
    at += n;
    if (c == EOF) break;
  }
  if (std::ferror(f)) *read_error = errno ? errno : EIO;
  d.offsets.push_back(at);
  read_problems(d);
  return d;
}

bool copy_deck(const Deck& d, const Cut& c, std::FILE* from, OutFile& out) {
  const std::size_t first =
      static_cast<std::size_t>(d.problems[static_cast<std::size_t>(c.first - 1)].first_line);
  const std::size_t end = c.last == static_cast<int>(d.problems.size())
                              ? d.lines.size()
                              : static_cast<std::size_t>(
                                    d.problems[static_cast<std::size_t>(c.last)].first_line);
  if (::fseeko(from, static_cast<off_t>(d.offsets[first]), SEEK_SET) != 0) return false;
  std::size_t left = d.offsets[end] - d.offsets[first];
  char buf[65536];
  while (left > 0) {
    const std::size_t n = std::fread(buf, 1, std::min(left, sizeof buf), from);
    if (n == 0) return false;
    out.put(buf, n);
    left -= n;
  }
  return true;
}

namespace {
void read_problems(Deck& d) {
  CardReader r{d};
  while (!r.eof()) {
    DeckProblem p;
    p.number = static_cast<int>(d.problems.size()) + 1;
    p.first_line = static_cast<int>(r.pos);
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
  for (std::size_t k = 0; k + 1 < d.problems.size(); ++k)
    if (!d.problems[k].run_stops.empty()) {
      d.notes.push_back("the run stops in " + named(d.problems[k]) + ": " +
                        d.problems[k].run_stops + "; the problems after it stay with it");
      break;
    }
}
}  // namespace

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
    if (keep_together) continue;  // the deck grows to the next free cut
    const DeckProblem& later = d.problems[static_cast<std::size_t>(dp->later - 1)];
    const DeckProblem& earlier = d.problems[static_cast<std::size_t>(dp->earlier - 1)];
    refused.push_back("cannot cut after problem " + std::to_string(c) + ": " + named(later) +
                      " depends on " + named(earlier) + ": " + dp->what);
    if (refused.size() >= 10) break;
  }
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

// ---- Joining the reports of the decks --------------------------------------
//
// The join reads each report twice, as it streams: once to check it and to
// find what the copy changes, once to copy it.  The check looks only at what
// the join needs: the lines before the first problem (the banner and the
// data-file headings, the same in every report), the option card echoes (one
// a problem), the lines that number problems by the count of the run that
// wrote them (renumbered in the copy), and the end line that a run writes at
// the end of its input file (the report of a deck before the last gives the
// joined report none of its own).  gelvarn-tables reads the joined report
// by its layouts, line by line.

namespace {

// A report to join: a file, or a text in memory.
struct Src {
  std::FILE* f = nullptr;
  std::string_view text;
  std::size_t pos = 0;
  void seek(std::size_t at) {
    if (f) std::fseek(f, static_cast<long>(at), SEEK_SET);
    else pos = std::min(at, text.size());
  }
  std::size_t read(char* buf, std::size_t n) {
    if (f) return std::fread(buf, 1, n, f);
    const std::size_t k = std::min(n, text.size() - pos);
    std::memcpy(buf, text.data() + pos, k);
    pos += k;
    return k;
  }
  bool failed() const { return f != nullptr && std::ferror(f); }
};

// Where the joined report goes: a file, or a text in memory.
struct Dst {
  OutFile* f = nullptr;
  std::string* s = nullptr;
  void put(const char* p, std::size_t n) {
    if (f) f->put(p, n);
    else s->append(p, n);
  }
};

constexpr std::size_t kBlock = 1 << 20;  // bytes read at a time
constexpr std::size_t kKeep = 4096;      // of a longer line, the first bytes are looked at

// The lines of a report, each with where it begins and its length with its
// line end.  A line longer than kKeep keeps its first kKeep bytes.
struct LineReader {
  Src& src;
  std::vector<char> buf;
  std::size_t a = 0, b = 0;   // the bytes read and not yet taken: buf[a, b)
  std::size_t offset = 0;     // where buf[a] stands in the report
  bool eof = false;
  std::string carry;          // a line that runs past the end of the block

  explicit LineReader(Src& s) : src(s), buf(kBlock) {}

  // The next line, without its line end (a CR before the LF goes too);
  // false at the end of the report.
  bool next(std::string_view* line, std::size_t* start, std::size_t* len, bool* nl) {
    carry.clear();
    std::size_t clen = 0;
    *start = offset;
    *nl = false;
    for (;;) {
      if (a == b) {
        if (eof) break;
        a = 0;
        b = src.read(buf.data(), buf.size());
        if (b == 0) {
          eof = true;
          break;
        }
      }
      const char* p = static_cast<const char*>(std::memchr(buf.data() + a, '\n', b - a));
      const std::size_t end = p ? static_cast<std::size_t>(p - buf.data()) : b;
      if (p && clen == 0) {  // the whole line in the block: taken where it stands
        *line = std::string_view(buf.data() + a, end - a);
        *len = end - a + 1;
        *nl = true;
        offset += *len;
        a = end + 1;
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        return true;
      }
      if (carry.size() < kKeep)
        carry.append(buf.data() + a, std::min(end - a, kKeep - carry.size()));
      clen += end - a;
      offset += end - a;
      a = end;
      if (p) {
        ++a;
        ++clen;
        ++offset;
        *nl = true;
        break;
      }
    }
    if (clen == 0) return false;
    *line = carry;
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    *len = clen;
    return true;
  }
};

// A line the copy writes changed: the numbers of problems in it.
struct Renumber {
  std::size_t at = 0, len = 0;  // where it stands, its length with its line end
  std::string line;             // as it stands, without its line end
  std::string end;              // its line end ("\n", or "\r\n")
};

// What the check of one report found.
struct Scan {
  std::vector<std::string> head;  // the lines before its first problem, with their line ends
  std::size_t head_bytes = 0;
  int start = -1;                 // the line of its first problem (from 0); -1: none
  std::size_t size = 0;           // its bytes
  bool last_nl = true;            // its last byte is a line end (or it is empty)
  bool ended = false;             // its last line that is not blank is the end line
  std::size_t tail = 0;           // where the end line begins, with the blank line before it
  long problems = 0;              // option card echoes
  std::vector<Renumber> renumber;
  std::string misfit;             // a line numbering a problem that is not the one being read
};

bool blank_line(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The lines that number problems: the failure line of a run that keeps
// going, and the message of a problem that needs a solution a failed
// problem was to leave (its first two lines).
bool numbers_problems(std::string_view s) {
  constexpr std::string_view kNeeds = " PROBLEM ", kSteps = " THE STEPS OF PROBLEM ";
  if (failed_problem_line(s, nullptr)) return true;
  if (s.substr(0, kNeeds.size()) == kNeeds && s.find(" NEEDS SOLUTION ") != std::string_view::npos)
    return true;
  return s.substr(0, kSteps.size()) == kSteps &&
         s.find(" ARE NOT COMPUTED.") != std::string_view::npos;
}

// Every "PROBLEM n" of the line with n + add.
std::string renumbered(const std::string& line, long add) {
  static constexpr std::string_view kWord = "PROBLEM ";
  std::string out;
  std::size_t k = 0;
  while (k < line.size()) {
    const std::size_t w = line.find(kWord, k);
    if (w == std::string::npos) break;
    std::size_t d = w + kWord.size(), e = d;
    while (e < line.size() && e - d < 9 && std::isdigit(static_cast<unsigned char>(line[e]))) ++e;
    out.append(line, k, d - k);
    if (e > d) out += std::to_string(std::stol(line.substr(d, e - d)) + add);
    k = e;
  }
  out.append(line, k, std::string::npos);
  return out;
}

// The check of one report, read from its beginning.
Scan scan(Src& src) {
  Scan sc;
  LineReader rd(src);
  std::string_view line;
  std::size_t at = 0, len = 0;
  bool nl = true;
  // The head: lines are held until the first problem is found (a few
  // dozen lines, unless the report holds no problem).
  struct Held {
    std::string text;   // with LF as its line end (the first kKeep bytes of a longer line)
    std::size_t at = 0, len = 0;  // where it begins, its length with its line end
    bool nl = true;
  };
  std::vector<Held> held;
  std::vector<std::string> bare;
  // A report's head is its banner, the data-file headings and their
  // messages: a few dozen lines; past this many, the report holds no problem.
  constexpr std::size_t kHeadLines = 5000;
  std::size_t body = 0;  // the first held line that belongs to the problems
  bool found = false;
  while (!found && held.size() < kHeadLines && rd.next(&line, &at, &len, &nl)) {
    std::string text(line);
    if (nl) text += '\n';
    held.push_back({text, at, len, nl});
    bare.emplace_back(rtrim_view(line));
    sc.size = at + len;
    sc.last_nl = nl;
    // A problem begins at the line before an option card echo (its title),
    // or at the listing of the data file; look once such a line is read.
    if (option_echo_line(line) ||
        line.find("THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN") != std::string_view::npos) {
      const int s = first_problem_line(bare);
      if (s >= 0 && static_cast<std::size_t>(s) + 1 < bare.size()) {
        sc.start = s;
        body = static_cast<std::size_t>(s);
        found = true;
      }
    }
  }
  if (!found) {
    sc.start = first_problem_line(bare);
    body = sc.start < 0 ? held.size() : static_cast<std::size_t>(sc.start);
  }
  for (std::size_t k = 0; k < body; ++k) {
    sc.head.push_back(held[k].text);
    sc.head_bytes += held[k].len;
  }
  if (sc.start < 0) return sc;
  // The problems, line by line.
  std::size_t prev_at = 0;
  bool prev_blank = false;
  auto look = [&](std::string_view s, std::size_t s_at, std::size_t s_len, bool s_nl) {
    sc.size = s_at + s_len;
    sc.last_nl = s_nl;
    const bool is_blank = blank_line(s);
    if (!is_blank) {
      // Most lines are rows of numbers: the lines looked at begin with a
      // blank and a digit (an option card echo), a star or a letter.
      const char c1 = s.size() > 1 && s[0] == ' ' ? s[1] : '\0';
      if (c1 >= '0' && c1 <= '9' && option_echo_line(s)) ++sc.problems;
      long n = 0;
      if (c1 == '*' && failed_problem_line(s, &n) && n != sc.problems && sc.misfit.empty())
        sc.misfit = "line \"" + std::string(s) + "\" follows " + std::to_string(sc.problems) +
                    " problem(s) of the report";
      // (a line longer than what is looked at is none of them)
      if ((c1 == '*' || c1 == 'P' || c1 == 'T') && s_len <= kKeep && numbers_problems(s)) {
        Renumber r;
        r.at = s_at;
        r.len = s_len;
        r.line = std::string(s);
        r.end = !s_nl ? "" : s_len > s.size() + 1 ? "\r\n" : "\n";
        sc.renumber.push_back(std::move(r));
      }
      sc.ended = c1 == 'E' && end_of_run_line(s);
      if (sc.ended) sc.tail = prev_blank ? prev_at : s_at;
    }
    prev_at = s_at;
    prev_blank = is_blank;
  };
  for (std::size_t k = body; k < held.size(); ++k) {
    std::string_view s = held[k].text;
    if (held[k].nl) s.remove_suffix(1);
    look(s, held[k].at, held[k].len, held[k].nl);
  }
  held.clear();
  while (rd.next(&line, &at, &len, &nl)) look(line, at, len, nl);
  return sc;
}

// Bytes [from, to) of the report to the joined one, the lines to renumber
// changed; false when the report cannot be read again.
bool copy_part(Src& src, const Scan& sc, std::size_t from, std::size_t to, long add, Dst& out) {
  std::vector<char> buf(kBlock);
  src.seek(from);
  std::size_t pos = from;
  auto copy_to = [&](std::size_t until) {
    while (pos < until) {
      const std::size_t n = src.read(buf.data(), std::min(buf.size(), until - pos));
      if (n == 0) return false;
      out.put(buf.data(), n);
      pos += n;
    }
    return true;
  };
  for (const Renumber& r : sc.renumber) {
    if (r.at < from || r.at >= to) continue;
    if (!copy_to(r.at)) return false;
    const std::string line = renumbered(r.line, add) + r.end;
    out.put(line.data(), line.size());
    src.seek(r.at + r.len);
    pos = r.at + r.len;
  }
  return copy_to(to) && !src.failed();
}

// The decks as gelvarn-split wrote them into manifest.csv beside their
// reports: the report's file name, its first and last problem.
struct ManifestRow {
  std::string report;
  long first = 0, last = 0;
};

// manifest.csv of the directory; false when there is none to read.
bool read_manifest(const std::string& dir, std::vector<ManifestRow>* rows) {
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/manifest.csv";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  struct stat sb;
  if (::fstat(::fileno(f), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size > (64 << 20)) {
    std::fclose(f);
    return false;
  }
  std::string line;
  bool first = true, ok = true;
  int c;
  auto row = [&]() {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (first) {
      ok = line.rfind("deck,input,report,first_problem,last_problem", 0) == 0;
      first = false;
    } else if (ok && !line.empty()) {
      std::vector<std::string> f;
      std::size_t a = 0;
      for (;;) {
        const std::size_t b = line.find(',', a);
        f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
      }
      if (f.size() < 5) {
        ok = false;
        return;
      }
      rows->push_back({f[2], std::atol(f[3].c_str()), std::atol(f[4].c_str())});
    }
    line.clear();
  };
  while (ok && (c = std::getc(f)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') row();
  }
  if (!line.empty()) row();
  std::fclose(f);
  if (!ok) rows->clear();
  return ok && !rows->empty();
}

std::string dir_of(const std::string& path) {
  const std::size_t k = path.find_last_of('/');
  return k == std::string::npos ? std::string() : path.substr(0, k);
}
std::string base_of(const std::string& path) {
  const std::size_t k = path.find_last_of('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

// How the join reaches the reports and its output.
struct JoinIO {
  // Report k, to be read from its beginning (again, for the copy); 0 or
  // the status with why.
  std::function<int(std::size_t, Src*, std::string*)> open;
  // Report k is not read again before the copy (a file is closed, so that
  // any number of reports can be joined).
  std::function<void(std::size_t)> rest;
  // Report k read by its layout.
  std::function<ReadResult(std::size_t)> full;
  // The output, opened once every report has passed.
  std::function<bool(Dst*, std::string*)> begin;
};

// The join of the reports: 0, or the status with why (1 a file that cannot
// be read or written, 2 reports that do not join, 3 a report cut short).
int join(const std::vector<std::string>& names, bool check, bool manifest, const JoinIO& io,
         std::string* why, std::vector<std::string>* notes) {
  std::vector<Scan> scans(names.size());
  std::vector<Src> srcs(names.size());
  std::size_t joined = names.size();
  // The decks of manifest.csv beside the first report, when it lists them.
  std::vector<ManifestRow> rows;
  std::vector<long> deck_of(names.size(), -1);
  if (manifest && check && read_manifest(dir_of(names[0]), &rows)) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (dir_of(names[k]) != dir_of(names[0])) continue;
      for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].report == base_of(names[k])) deck_of[k] = static_cast<long>(r);
    }
    bool any = false;
    for (long d : deck_of) any = any || d >= 0;
    if (!any) rows.clear();
  }
  const std::string mf =
      (dir_of(names[0]).empty() ? std::string() : dir_of(names[0]) + "/") + "manifest.csv";
  if (manifest && check && rows.empty())
    notes->push_back("no manifest.csv of gelvarn-split beside " + names[0] +
                     " lists the reports: they are joined in the order given");
  for (std::size_t k = 0; k < names.size() && k < joined; ++k) {
    if (const int st = io.open(k, &srcs[k], why); st != 0) return st;
    Scan& sc = scans[k] = scan(srcs[k]);
    if (srcs[k].failed()) {
      *why = names[k] + ": cannot read it: " + reason(errno);
      return 1;
    }
    struct Rest {
      const JoinIO& io;
      std::size_t k;
      ~Rest() { io.rest(k); }
    } rest{io, k};
    if (!sc.last_nl) {
      *why = names[k] + ": the report is cut short: its last line has no line end (a run "
                        "killed, or a full disk); run its deck again";
      return 3;
    }
    if (sc.start < 0) {
      *why = names[k] + ": the report holds no problem (it ends before its first title echo)";
      return 2;
    }
    if (k > 0 && sc.head != scans[0].head) {
      *why = names[k] + ": its first " + std::to_string(sc.start) +
             " lines (banner and data-file headings) differ from those of " + names[0] +
             ": it was run with another data file or program";
      return 2;
    }
    if (k > 0) std::vector<std::string>().swap(sc.head);  // only its length is needed now
    if (!check) continue;
    if (!rows.empty()) {
      if (deck_of[k] != static_cast<long>(k)) {
        *why = names[k] + ": " +
               (deck_of[k] < 0
                    ? "is not a report that " + mf + " lists"
                    : "is the report of deck " + std::to_string(deck_of[k] + 1) + " of " + mf) +
               ", but stands in place " + std::to_string(k + 1) +
               " of the reports to join: give the reports of " + mf + " in its order (" +
               rows[std::min(k, rows.size() - 1)].report + " here)";
        return 2;
      }
    }
    if (!sc.misfit.empty()) {
      *why = names[k] + ": the " + sc.misfit + ": it is not a report gelvarn wrote";
      return 2;
    }
    if (!sc.ended) {
      // No end line: a run that stopped (the whole run would have stopped
      // there too) or a report cut short; only its layout tells which.
      const ReadResult res = io.full(k);
      if (res.read_error != 0) {
        *why = names[k] + ": cannot read it: " + reason(res.read_error);
        return 1;
      }
      if (!res.ok) {
        *why = names[k] + ":" + std::to_string(res.error_line) + ": " + res.error;
        return 2;
      }
      if (res.report.status != "stopped") {
        *why = names[k] + ":" + std::to_string(res.error_line) + ": " + res.error +
               "; run its deck again";
        return 3;
      }
      if (k + 1 < names.size()) {
        notes->push_back(names[k] + ": the run stopped (" + res.report.message +
                         "); the whole run would end there, so " +
                         std::to_string(names.size() - k - 1) + " later report(s) are not joined");
        joined = k + 1;
      } else {
        notes->push_back(names[k] + ": the run stopped (" + res.report.message + ")");
      }
      continue;
    }
    if (!rows.empty()) {
      const ManifestRow& m = rows[static_cast<std::size_t>(deck_of[k])];
      if (sc.problems != m.last - m.first + 1) {
        *why = names[k] + ": holds " + std::to_string(sc.problems) +
               " problem(s), but its deck (" + mf + ") holds problems " +
               std::to_string(m.first) + " to " + std::to_string(m.last) +
               ": the report is not that of its deck";
        return 2;
      }
    }
  }
  if (check && !rows.empty() && joined == names.size() && names.size() < rows.size()) {
    *why = mf + " lists " + std::to_string(rows.size()) + " decks, but " +
           std::to_string(names.size()) + " report(s) are given: the report of deck " +
           std::to_string(names.size() + 1) + " (" + rows[names.size()].report + ") is missing";
    return 2;
  }
  // Every report has passed: now the copy.
  Dst out;
  if (!io.begin(&out, why)) return 1;
  long add = 0;
  for (std::size_t k = 0; k < joined; ++k) {
    const Scan& sc = scans[k];
    if (const int st = io.open(k, &srcs[k], why); st != 0) return st;
    struct Rest {
      const JoinIO& io;
      std::size_t k;
      ~Rest() { io.rest(k); }
    } rest{io, k};
    const std::size_t from = k == 0 ? 0 : sc.head_bytes;
    const std::size_t to = k + 1 < joined && sc.ended ? sc.tail : sc.size;
    if (!copy_part(srcs[k], sc, from, to, add, out)) {
      *why = names[k] + ": cannot read it again: " + reason(errno);
      return 1;
    }
    add += sc.problems;
  }
  return 0;
}

// One report of a join, opened to be read twice: a file that cannot be
// read twice (a pipe) is first copied to a temporary file.
int open_part(const std::string& name, std::FILE** fp, bool* temporary, std::string* why) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    *why = name + ": cannot read it: " + reason(errno);
    return 1;
  }
  struct stat sb;
  if (::fstat(::fileno(f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    std::fclose(f);
    *why = name + ": is a directory, not a file";
    return 1;
  }
  // A device (/dev/zero, a terminal) is no report, and may never end.
  if (S_ISCHR(sb.st_mode) || S_ISBLK(sb.st_mode)) {
    std::fclose(f);
    *why = name + ": is a device, not a report";
    return 1;
  }
  if (!S_ISREG(sb.st_mode)) {
    std::FILE* t = std::tmpfile();
    if (t == nullptr) {
      std::fclose(f);
      *why = "a temporary file: cannot write it: " + reason(errno);
      return 1;
    }
    if (!copy_stream(f, t)) {
      *why = (std::ferror(f) ? name + ": cannot read it: " : "a temporary file: cannot write it: ") +
             reason(errno);
      std::fclose(t);
      std::fclose(f);
      return 1;
    }
    std::fclose(f);
    std::rewind(t);
    f = t;
    *temporary = true;
  }
  *fp = f;
  return 0;
}

}  // namespace

bool join_reports(const std::vector<std::string>& names, const std::vector<std::string>& texts,
                  bool check, std::string* out, std::string* why,
                  std::vector<std::string>* notes, bool* cut) {
  out->clear();
  if (cut) *cut = false;
  JoinIO io;
  io.open = [&](std::size_t k, Src* s, std::string*) {
    *s = Src{};
    s->text = texts[k];
    return 0;
  };
  io.rest = [](std::size_t) {};
  io.full = [&](std::size_t k) { return read_report(names[k], texts[k]); };
  io.begin = [&](Dst* d, std::string*) {
    d->s = out;
    return true;
  };
  const int status = join(names, check, false, io, why, notes);
  if (status == 3 && cut) *cut = true;
  if (status != 0) out->clear();
  return status == 0;
}

int join_report_files(const std::vector<std::string>& names, const std::string& out_path,
                      bool check, std::string* why, std::vector<std::string>* notes) {
  // A report that is a file is opened for each reading and closed after
  // it; one that is not (a pipe) is copied once to a temporary file, kept
  // open until the end.
  std::vector<std::FILE*> files(names.size(), nullptr);
  std::vector<char> kept(names.size(), 0);
  OutFile out;
  JoinIO io;
  io.open = [&](std::size_t k, Src* s, std::string* w) {
    *s = Src{};
    if (files[k] != nullptr) {
      std::rewind(files[k]);
    } else {
      bool temporary = false;
      if (const int st = open_part(names[k], &files[k], &temporary, w); st != 0) return st;
      kept[k] = temporary;
    }
    s->f = files[k];
    return 0;
  };
  io.rest = [&](std::size_t k) {
    if (files[k] != nullptr && !kept[k]) {
      std::fclose(files[k]);
      files[k] = nullptr;
    }
  };
  io.full = [&](std::size_t k) {
    std::rewind(files[k]);
    return read_report_file(names[k], files[k], Sink{});
  };
  io.begin = [&](Dst* d, std::string* w) {
    if (out_path == "-") {
      out.fp = stdout;
      out.path = "the standard output";
    } else if (!open_out(out, out_path, w)) {
      return false;
    }
    d->f = &out;
    return true;
  };
  const int status = join(names, check, true, io, why, notes);
  for (std::FILE* f : files)
    if (f) std::fclose(f);
  if (out.fp == nullptr) return status;
  if (out.fp == stdout) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || out.failed) {
      if (status == 0)
        *why = "the standard output: cannot write it: " + reason(out.failed ? out.err : errno);
      return status == 0 ? 1 : status;
    }
    return status;
  }
  std::string w;
  const bool closed = close_out(out, &w);
  if (status != 0) return status;
  if (!closed) {
    *why = w;
    return 1;
  }
  return 0;
}

}  // namespace gvt
