// Reading a gelvarn report; see report.h.  Every layout is built from the
// format text that writes the line, quoted exactly as the program writes it
// (report_texts.h).
#include "tools/tables/report.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string_view>

#include "tools/tables/layout.h"
#include "tools/tables/report_texts.h"

namespace gvt {

namespace {

using Fields = std::vector<std::vector<std::string>>;

// ---- The layouts ---------------------------------------------------------

// An entry of kReportTexts named where it is used: lay("SPROW").
struct Lay {
  std::size_t k;
  consteval Lay(const char* name) : k(report_text_index(name)) {}
};

// The layout of an entry; the table is parsed on the first call.
const Layout& lay(Lay which) {
  static const std::vector<Layout> all = [] {
    std::vector<Layout> v;
    for (const ReportText& t : kReportTexts) v.push_back(layout(t.fmt, t.items));
    return v;
  }();
  return all[which.k];
}

// ---- Values ---------------------------------------------------------------

Num num(const std::string& field) {
  Num n;
  const std::string_view t = trim_view(field);
  if (t.empty() || is_stars(t)) return n;
  n.present = true;
  n.text.assign(t);
  for (std::size_t k = 0; k < n.text.size(); ++k) {
    const char c = n.text[k];
    if (c == 'D' || c == 'd') {
      n.text[k] = 'E';
    } else if ((c == '+' || c == '-') && k > 0 &&
               (std::isdigit(static_cast<unsigned char>(n.text[k - 1])) || n.text[k - 1] == '.')) {
      n.text.insert(k, 1, 'E');  // a three-digit exponent written without its letter
      ++k;
    }
  }
  return n;
}

int to_int(const std::string& field) {
  const std::string t = trim(field);
  if (t.empty() || is_stars(t)) return 0;
  return std::atoi(t.c_str());
}

std::string name_of(const std::string& field) {
  std::string s = field;
  for (char& c : s)
    if (c == '\0') c = ' ';
  return rtrim(s);
}

// ---- The reader -------------------------------------------------------------

struct Unfit {
  int line;  // from 0
  std::string what;
  std::string shown;  // the line as it stands in the report
};

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The warnings that may stand between any two statements of a report (a
// slip of a card, an implied decimal point, an ionic strength beyond the
// range of the activity equations, dissolved O2 or H2 beyond the stability
// field of water after a calculation): the first line, marked, then lines
// indented to column 18.  The LOOK MIN warnings have layouts of their own.
bool warning_first(std::string_view s) {
  static constexpr std::string_view kWarn = " ***** WARNING:  ";
  if (!starts(s, kWarn)) return false;
  const std::string_view t = s.substr(kWarn.size());
  const bool gas = (starts(t, "SOLUTION ") || starts(t, "STEP ")) &&
                   (t.find(": DISSOLVED ") != std::string_view::npos ||
                    t.find(" (FIRST PASS, BEFORE THE NEUTRALITY ADJUSTMENT):") != std::string_view::npos);
  return starts(t, "NO DECIMAL POINT") || starts(t, "IONIC STRENGTH") ||
         starts(t, "SOLUTION 1 CARD") || starts(t, "SOLUTION 2 CARD") || gas;
}
bool warning_more(std::string_view s) { return s.size() > 17 && s.find_first_not_of(' ') == 17; }
// The report's last line after a normal end, written by " (/1X,'END OF ...')".
bool end_line(std::string_view s);
// The hint after a card not understood, a line of its own.
bool keyword_hint(std::string_view s) {
  return starts(s, " KEYWORDS ARE UPPER CASE FROM COLUMN 1: DID YOU MEAN ");
}

// A warning taken out of the lines, until the reader knows its problem.
struct Taken {
  Message m;              // its line, kind and text; problem not yet set
  std::size_t next = 0;   // the first line after it (from 1) that is not blank; 0: none yet
};

// The lines of the report, read as the reader asks for them and let go
// once it has passed them for good, so that only the lines of the section
// being read are held, whatever the size of the report.  Lines are counted
// from 0; line k is held while base <= k.  Each is held twice: as read
// (for messages) and with trailing blanks removed (for matching).  A line
// longer than any the program writes keeps its first kKeep bytes and a
// mark that no layout matches.  A last line without its line end is not a
// line of the report: it sets cut.  The warnings and keyword hints, which
// stand at no fixed place, are taken out as they are read: their lines are
// held blank for matching (so that line numbers hold) and the warnings wait
// in taken until the reader gives them their problem.
struct Lines {
  static constexpr std::size_t kKeep = 4096;
  std::FILE* in = nullptr;       // the report file, or
  std::string_view text;         // the report in memory
  std::size_t pos = 0;           //   read up to here
  std::deque<std::string> bare;  // the lines without their trailing blanks
  // Each line as read where it is not bare with blanks after it (a warning,
  // held blank in bare), else "" and its trailing blanks counted in pad.
  std::deque<std::string> raw;
  std::deque<std::uint32_t> pad;
  std::vector<std::string> spare;  // strings of lines let go, their storage kept for new ones
  std::size_t base = 0;          // number of the first line held
  bool done = false;             // the end of the report is reached
  bool cut = false;              // its last line had no line end
  std::string cut_line;          //   and was this
  int read_error = 0;            // errno of a failed read
  std::deque<Taken> taken;       // warnings read, in line order, not yet placed
  bool in_warning = false;       // the line read last belongs to a warning

  std::string* copy = nullptr;  // every byte read from in is appended here too
  std::vector<char> block;      // the bytes of in read ahead, from bpos to blen
  std::size_t bpos = 0, blen = 0;

  // The next block of the file; false at its end (or a read error).
  bool fill() {
    if (block.empty()) block.resize(1 << 16);
    bpos = 0;
    blen = std::fread(block.data(), 1, block.size(), in);
    if (blen == 0 && std::ferror(in)) read_error = errno ? errno : EIO;
    if (copy != nullptr) copy->append(block.data(), blen);
    return blen > 0;
  }

  // One more line into raw/bare; false at the end.
  bool more() {
    if (done) return false;
    std::string line;
    if (!spare.empty()) {
      line = std::move(spare.back());
      spare.pop_back();
      line.clear();
    }
    bool nl = false, any = false, longer = false;
    if (in != nullptr) {
      while (bpos < blen || fill()) {
        any = true;
        const char* from = block.data() + bpos;
        const std::size_t left = blen - bpos;
        const char* end = static_cast<const char*>(std::memchr(from, '\n', left));
        const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - from) : left;
        const std::size_t room = kKeep - line.size();  // line.size() <= kKeep
        line.append(from, n < room ? n : room);
        if (n > room) longer = true;
        bpos += n + (end != nullptr ? 1 : 0);
        if (end != nullptr) {
          nl = true;
          break;
        }
      }
    } else {
      const std::size_t b = text.find('\n', pos);
      const std::size_t e = b == std::string_view::npos ? text.size() : b;
      any = e > pos || b != std::string_view::npos;
      nl = b != std::string_view::npos;
      const std::size_t n = e - pos;
      line.assign(text.substr(pos, n < kKeep ? n : kKeep));
      longer = n > kKeep;
      pos = nl ? b + 1 : e;
    }
    if (longer) line += "\x01...";  // fits no layout, and shows it was cut
    if (!any) {
      done = true;
      return false;
    }
    if (!nl) {
      done = true;
      cut = true;
      cut_line = line;
      return false;
    }
    if (!longer && !line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t kept = rtrim_view(line).size();
    const std::uint32_t blanks = static_cast<std::uint32_t>(line.size() - kept);
    std::string b = std::move(line);
    b.resize(kept);
    std::string as_read;
    if (take_warning(b)) {
      as_read = b;  // the warning's text, the line held blank
      as_read.append(blanks, ' ');
      b.clear();
    }
    bare.push_back(std::move(b));
    raw.push_back(std::move(as_read));
    pad.push_back(blanks);
    return true;
  }
  // A line of a warning, or a keyword hint, becomes a warning taken (or the
  // next line of one); true when it is one, to be held blank.
  bool take_warning(const std::string& b) {
    const int at = static_cast<int>(count()) + 1;
    const bool more_of = in_warning && !taken.empty() && warning_more(b);
    in_warning = more_of || warning_first(b);
    if (more_of) {
      std::string& t = taken.back().m.text;
      if (t.size() < 65536) t += "\n" + trim(b);
    } else if (in_warning || keyword_hint(b)) {
      taken.push_back(Taken{Message{at, 0, "warning", trim(b), ""}, 0});
    } else {
      if (!b.empty())
        for (auto w = taken.rbegin(); w != taken.rend() && w->next == 0; ++w)
          w->next = static_cast<std::size_t>(at);
      return false;
    }
    return true;
  }
  // Line k is there (reading it when it is not held yet).
  bool have(std::size_t k) {
    while (k >= base + bare.size())
      if (!more()) return false;
    return true;
  }
  const std::string& operator[](std::size_t k) { return have(k), bare[k - base]; }
  std::string raw_line(std::size_t k) {
    if (!have(k)) return {};
    const std::string& r = raw[k - base];
    return r.empty() ? bare[k - base] + std::string(pad[k - base], ' ') : r;
  }
  // Lets go of the lines before k.
  void release(std::size_t k) {
    while (base < k && !bare.empty()) {
      if (spare.size() < 256) spare.push_back(std::move(bare.front()));
      bare.pop_front();
      raw.pop_front();
      pad.pop_front();
      ++base;
    }
  }
  // Lines read so far (all of them once done).
  std::size_t count() const { return base + bare.size(); }
  // Reads to the end, letting every line go; the number of lines.
  std::size_t drain() {
    while (more()) release(count());
    return count();
  }
};
struct Ended {
  std::string where;
};
struct Stopped {};
struct Failed {};  // the problem failed and the run kept going past it

struct Reader {
  Lines L;                     // lines, trailing blanks removed
  std::size_t i = 0;
  Report& rep;
  const Sink& sink;
  int nprob = 0;                 // problems begun
  Problem* prob = nullptr;
  Calc* calc = nullptr;          // the calculation being read
  bool problem_errors = false;   // a faulty reaction reported in this problem
  int ialks[3] = {0, 0, 0};      // alkalinity element of each SOLUTION echo
  int nmin = 0;                  // minerals of the last MINERALS block

  Reader(Report& r, const Sink& s) : rep(r), sink(s) {}

  bool eof() { return !L.have(i); }
  bool blank(std::size_t k) { return L.have(k) && L[k].empty(); }
  void skip_blank() {
    while (L.have(i) && L[i].empty()) ++i;
  }
  // Nothing before line k is looked at again.
  void release(std::size_t k) { L.release(k); }
  // The problem read last, and the messages so far, go to the sink, each
  // message with the title of its problem.  The messages of a problem not
  // yet begun (the warnings of its option card) wait for it, unless all.
  void hand_over(bool all) {
    for (Problem& p : rep.problems) {
      if (p.status == "computed" && p.calcs.empty()) p.status = "no calculation";
      if (sink.problem) sink.problem(p);
    }
    std::vector<Message> later;
    for (Message& m : rep.messages) {
      if (!all && m.problem > nprob) {
        later.push_back(std::move(m));
        continue;
      }
      for (const Problem& p : rep.problems)
        if (p.number == m.problem) m.problem_title = p.title;
      if (sink.message) sink.message(m);
    }
    if (!rep.problems.empty() || !rep.messages.empty()) {
      rep.problems.clear();
      rep.messages = std::move(later);
      prob = nullptr;
      calc = nullptr;
    }
  }
  int line_no() const { return static_cast<int>(i) + 1; }

  Unfit unfit_here(const std::string& what) {
    std::size_t at = i;
    std::string w = what;
    if (far_line > i && !far_what.empty()) {
      at = far_line;
      w = far_what;
    } else if (far_line == i && !far_what.empty() && far_what != what) {
      w = far_what + ", or " + what;
    }
    std::string shown;
    if (L.have(at)) shown = L.raw_line(at);
    else if (L.cut && at == L.count()) shown = L.cut_line;
    return Unfit{static_cast<int>(at), w, shown};
  }
  [[noreturn]] void unfit(const std::string& what) { throw unfit_here(what); }
  // A table ends at the first line that is not one of its rows: should
  // nothing else fit there either, the error names the row too.
  void table_ends(const char* rows) {
    if (eof()) return;
    far_line = i;
    far_what = rows;
  }

  // Holds the statement's records against the lines from the cursor on.
  // False (cursor unchanged) when it does not stand here; the furthest line
  // that a statement reached before it failed is kept, so that an unfit
  // line is named where it is, not where its statement began.  A statement
  // that began and meets the end of the report was cut short.
  std::size_t far_line = 0;
  std::string far_what;

  bool try_stmt(const Layout& stmt, Fields* out = nullptr) {
    const std::size_t save = i;
    bool started = false;
    std::vector<std::string> f;
    if (out) out->clear();
    for (const Record& r : stmt.recs) {
      if (empty_record(r)) continue;
      skip_blank();
      if (eof()) {
        if (!started) {
          i = save;
          return false;
        }
        throw Ended{"inside the lines written by \"" + stmt.fmt + "\""};
      }
      if (!match(r, L[i], &f)) {
        if (started && i >= far_line) {
          far_line = i;
          far_what = "the next line written by \"" + stmt.fmt + "\"";
        }
        i = save;
        return false;
      }
      started = true;
      if (out) out->push_back(f);
      ++i;
    }
    return true;
  }
  // The statement's first written record stands at the next line that is
  // not blank (nothing is consumed).
  bool at_first(const Layout& stmt) {
    std::size_t k = i;
    while (L.have(k) && L[k].empty()) ++k;
    if (!L.have(k)) return false;
    for (const Record& r : stmt.recs)
      if (!empty_record(r)) return match(r, L[k], nullptr);
    return false;
  }

  std::string stmt_text(std::size_t from) {
    std::string t;
    for (std::size_t k = from; k < i; ++k) {
      // The frame of asterisks around a message is not its text.
      if (L[k].empty() || is_stars(trim(L[k]))) continue;
      if (!t.empty()) t += '\n';
      t += trim(L[k]);
    }
    return t;
  }

  void message(const std::string& kind, std::size_t from) {
    Message m;
    m.line = static_cast<int>(from) + 1;
    while (L.have(static_cast<std::size_t>(m.line) - 1) && L[static_cast<std::size_t>(m.line) - 1].empty())
      ++m.line;
    m.problem = prob ? prob->number : 0;
    m.kind = kind;
    m.text = stmt_text(from);
    add(std::move(m));
  }

  // The warnings taken before line `before` (from 1) join the messages, as
  // messages of the problem being read; then the message m.
  void settle(int before) {
    while (!L.taken.empty() && L.taken.front().m.line < before) {
      Message w = std::move(L.taken.front().m);
      L.taken.pop_front();
      w.problem = prob ? prob->number : 0;
      rep.messages.push_back(std::move(w));
    }
  }
  void add(Message m) {
    settle(m.line);
    rep.messages.push_back(std::move(m));
  }
  // The warnings before the problem that begins at line `start` (from 1,
  // its title echo or the listing of the data file before it).  The option
  // card is read before anything of its problem is written, so a warning
  // that only blank lines separate from the start is the new problem's;
  // the others belong to the problem before.
  void settle_before_problem(int start) {
    while (!L.taken.empty() && L.taken.front().m.line < start) {
      Taken w = std::move(L.taken.front());
      L.taken.pop_front();
      w.m.problem = w.next >= static_cast<std::size_t>(start) ? nprob + 1 : nprob;
      rep.messages.push_back(std::move(w.m));
    }
  }

  // The line by which a run that keeps going passes over a failed problem:
  // " ***** PROBLEM n FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM."
  // (n counts the problems of the run that wrote it; gelvarn-split's join
  // numbers them as the whole run does).
  bool failed_line(std::size_t k) {
    return prob != nullptr && L.have(k) && failed_problem_line(L[k], nullptr);
  }
  // The next line that is not blank says that the run kept going past this
  // problem (nothing is consumed).
  bool failed_next() {
    std::size_t k = i;
    while (L.have(k) && L[k].empty()) ++k;
    return failed_line(k);
  }
  // The run kept going past the failure of this problem, and the line at
  // the cursor, after blank lines, says so: the problem and its calculation
  // under way failed, and the reading goes on after that line.
  [[noreturn]] void pass_over() {
    skip_blank();
    prob->status = "failed";
    if (calc && (calc->status == "incomplete" || calc->status == "stopped")) calc->status = "failed";
    ++i;
    throw Failed{};
  }

  // The run stops with this message: record it and end the reading (or,
  // when the run kept going, the reading of this problem).
  [[noreturn]] void stop(std::size_t from, const std::string& text = "") {
    message("stop", from);
    if (failed_next()) pass_over();
    rep.status = "stopped";
    rep.stop_line = rep.messages.back().line;
    rep.message = text.empty() ? rep.messages.back().text : text;
    if (prob) prob->status = "stopped";
    if (calc && calc->status == "incomplete") calc->status = "stopped";
    throw Stopped{};
  }

  // Where the expected line is missing: a block of message lines that runs
  // to the end of the report is the message of a stop (the program's own
  // fatal messages, one record per line, each after a blank carriage-control
  // column); so is one that runs to the line by which a run that keeps going
  // passes over the problem, which then failed (without a message of its
  // own, as after a stop that writes it on the solver listing only, that
  // line is its message).  Anything else does not fit.
  [[noreturn]] void trailing_or_unfit(const std::string& expected) {
    skip_blank();
    if (eof()) throw Ended{"where " + expected + " was due"};
    const std::size_t from = i;
    const Unfit refused = unfit_here(expected);
    // The message is its lines up to the end of the report, read once and
    // let go as they are taken (of a report's own messages, a few lines).
    Message m;
    m.line = static_cast<int>(from) + 1;
    m.problem = prob ? prob->number : 0;
    m.kind = "stop";
    std::size_t k = from;
    for (; L.have(k); ++k) {
      const std::string& s = L[k];
      if (s.empty()) continue;
      if (failed_line(k)) break;
      if (end_line(s)) throw refused;  // a stop is never followed by a normal end
      if (s.size() < 2 || s[0] != ' ' || !std::isalpha(static_cast<unsigned char>(s[1])))
        throw refused;
      if (!is_stars(trim(s)) && m.text.size() < 65536) {
        if (!m.text.empty()) m.text += '\n';
        m.text += trim(s);
      }
      release(k);
    }
    if (L.have(k)) {
      if (m.text.empty()) m.text = trim(L[k]);
      add(std::move(m));
      i = k;
      pass_over();
    }
    i = L.count();
    add(m);
    rep.status = "stopped";
    rep.stop_line = m.line;
    rep.message = m.text;
    if (prob) prob->status = "stopped";
    if (calc && calc->status == "incomplete") calc->status = "stopped";
    throw Stopped{};
  }
  void expect(const Layout& stmt, const std::string& what, Fields* out = nullptr) {
    if (!try_stmt(stmt, out)) trailing_or_unfit(what);
  }

  // ---- Problem boundaries ----

  bool option_line(std::size_t k) {
    if (!L.have(k)) return false;
    return match(lay("OPTION").recs[0], L[k], nullptr);
  }
  // A problem begins here: its title echo (after blank lines) and its
  // option card, or the data-file listing that stands before them.
  bool problem_start() {
    skip_blank();
    if (eof()) return false;
    if (at_first(lay("LISTING"))) return true;
    if (option_line(i) && i >= 1 && blank(i - 1)) return true;   // blank title
    if (option_line(i + 1) && i >= 1 && blank(i - 1)) return true;
    return false;
  }

  // ---- The start of the report ----

  void preamble() {
    skip_blank();
    if (eof()) throw Ended{"before the banner"};
    if (!try_stmt(lay("BAN1"))) unfit("the banner written by \"" + lay("BAN1").fmt + "\"");
    // The two credit lines, then the closing line of asterisks.
    for (;;) {
      skip_blank();
      if (eof()) throw Ended{"inside the banner"};
      if (try_stmt(lay("STARS"))) break;
      ++i;
    }
    skip_blank();
    if (eof()) throw Ended{"before the data-file heading"};
    Fields f;
    if (!try_stmt(lay("THMREAD"), &f))
      trailing_or_unfit("the heading \"" + lay("THMREAD").fmt + "\"");
    rep.data_file = f.back()[0];  // the name, its field as long as the name
  }

  // Messages that stand among the headings and card echoes.
  bool card_message() {
    const std::size_t from = i;
    if (try_stmt(lay("UNKNOWN"))) {
      message("warning", from);
      return true;
    }
    if (try_stmt(lay("SPOUT")) || try_stmt(lay("SPCHG")) || try_stmt(lay("MNCHG")) ||
        try_stmt(lay("MNVAL"))) {
      message("error", from);
      if (prob) problem_errors = true;
      return true;
    }
    if (try_stmt(lay("LKWARN")) || try_stmt(lay("LKNOREAC")) || try_stmt(lay("LKFULL"))) {
      message("warning", from);
      return true;
    }
    if (try_stmt(lay("INDEX")) || try_stmt(lay("SALT"))) stop(from);
    return false;
  }

  void data_region() {
    for (;;) {
      if (i > 0) release(i - 1);
      skip_blank();
      if (eof() || at_first(lay("ENDRUN"))) return;
      if (problem_start()) return;
      if (try_stmt(lay("H_ELEMENTS")) || try_stmt(lay("H_SPECIES")) || try_stmt(lay("H_LOOKMIN")) ||
          try_stmt(lay("H_SUMS")))
        continue;
      if (card_message()) continue;
      trailing_or_unfit("a heading or message of the data file, or the first problem");
    }
  }

  // ---- The echo of a problem's cards ----

  void title_record(std::string* title) {
    if (eof()) throw Ended{"where a title was due"};
    if (!match(lay("TITLE").recs[0], L[i], nullptr))
      unfit("a title written by \"" + lay("TITLE").fmt + "\"");
    *title = L[i].size() > 1 ? name_of(L[i].substr(1)) : std::string();
    ++i;
  }

  void values(const char* fmt, int n, const std::string& what) {
    if (n <= 0) return;
    expect(layout(fmt, n), what);
  }

  void echo_minerals() {
    nmin = 0;
    for (;;) {
      Fields f;
      expect(lay("MINERAL"), "a MINERALS card echo", &f);
      const std::vector<std::string>& g = f[0];
      const int count = to_int(g[1]);
      const int analytic = to_int(g[5]);
      if (count == 0) break;
      ++nmin;
      values(" ((1X,5(I4,G11.3)))", 2 * count, "the reaction of mineral " + name_of(g[0]));
      if (analytic != 0)
        expect(lay("ANALYTIC"), "the analytical log K of mineral " + name_of(g[0]));
    }
  }

  void echo_solution(int n) {
    std::string t;
    // The title of the solution is the next record, blank or not.
    title_record(&t);
    Fields f;
    expect(lay("SOLCARD"), "the SOLUTION card echo", &f);
    const int count = to_int(f[0][0]);
    if (n >= 1 && n <= 2) ialks[n] = to_int(f[0][1]);
    // A solution that gives redox states echoes every element field as
    // it was read ("16+6").
    if (count > 0 && !try_stmt(layout(" ((1X,5(I4,1PD11.3)))", 2 * count)))
      values(" ((1X,5(A5,1PD10.3)))", 2 * count,
             "the concentrations of solution " + std::to_string(n));
  }

  void echo_elements() {
    for (;;) {
      Fields f;
      if (!try_stmt(lay("ELEMCARD"), &f)) trailing_or_unfit("an ELEMENTS card echo");
      const int num = to_int(f[0][1]);
      if (num == 0) return;
      if (num <= 3 || num > 30) {
        const std::size_t from = i;
        expect(lay("INDEX"), "the INDEX NUMBER IS OUT OF RANGE message");
        stop(from);
      }
    }
  }

  void echo_species() {
    for (;;) {
      Fields f;
      if (!try_stmt(lay("SPNUM"), &f)) trailing_or_unfit("a species number echo");
      const int number = to_int(f[0][0]);
      if (number == 0) return;
      if (number < 0 || number > 250) {
        const std::size_t from = i;
        expect(lay("INDEX"), "the INDEX NUMBER IS OUT OF RANGE message");
        stop(from);
      }
      skip_blank();
      const int line = line_no();
      expect(lay("SPCARD1"), "the first card echo of species " + std::to_string(number), &f);
      prob->species_cards.push_back(SpeciesCard{number, name_of(f[0][0]), num(f[0][4]), line});
      const int ncomp = to_int(f[0][1]);
      if (ncomp == 0) continue;
      expect(lay("SPCARD2"), "the second card echo of species " + std::to_string(number));
      values(" (1X,6(I3,F7.3))", 2 * ncomp, "the reaction of species " + std::to_string(number));
    }
  }

  void echo_lookmin() {
    for (;;) {
      const std::size_t from = i;
      while (try_stmt(lay("LKFULL"))) message("warning", from);
      Fields f;
      expect(lay("LKCARD"), "a LOOK MIN card echo", &f);
      if (f[0][0] == "DELETE  ") continue;
      const int count = to_int(f[0][1]);
      if (count == 0) return;
      values(" ((1X,5(I4,G11.3)))", 2 * count, "the reaction of LOOK MIN mineral " + name_of(f[0][0]));
      if (to_int(f[0][4]) != 0)
        expect(lay("ANALYTIC"), "the analytical log K of LOOK MIN mineral " + name_of(f[0][0]));
    }
  }

  void echo_sums() {
    for (;;) {
      Fields f;
      expect(lay("SUMCARD"), "a SUMS card echo", &f);
      if (f[0][0] == "DELETE  ") continue;
      const int count = to_int(f[0][1]);
      if (count == 0) return;
      values(" (1X,20I4)", count, "the species of sum " + name_of(f[0][0]));
    }
  }

  // The echo of one problem's cards, up to its first solution or step.
  // False when the problem ends here (nothing computed).
  bool echo() {
    Problem& p = *prob;
    for (;;) {
      if (i > 0) release(i - 1);
      skip_blank();
      if (eof()) {
        if (problem_errors) {
          rep.status = "stopped";
          rep.stop_line = static_cast<int>(L.count());
          rep.message = "THE RUN STOPPED AT THE END OF PROBLEM " + std::to_string(p.number) +
                        ": A REACTION OF ITS CARDS IS FAULTY";
          p.status = "stopped";
          throw Stopped{};
        }
        return false;
      }
      if (problem_start() || at_first(lay("ENDRUN"))) return false;
      if (at_first(lay("SOLHEAD")) || at_first(lay("STEPHEAD"))) return true;
      const std::size_t from = i;
      Fields f;
      if (try_stmt(lay("LACKED"), &f)) {
        p.status = "skipped";
        p.lacked = name_of(f[1][0]);
        if (p.iopt[7] != 0) {
          // A problem that was to store its solution stops the run instead,
          // or fails when the run keeps going.
          if (!failed_next()) {
            skip_blank();
            if (!eof()) unfit("the end of the report after the stop of a problem that lacked cards");
          }
          stop(from);
        }
        message("error", from);
        return false;
      }
      if (try_stmt(lay("H_TEMP"))) {
        const int n = p.iopt[4] == 3 ? to_int(p.nsteps.text) : p.iopt[4];
        values(" (1X,8G10.3)", n, "the TEMP values");
        continue;
      }
      if (try_stmt(lay("H_MINERALS"))) {
        echo_minerals();
        continue;
      }
      if (try_stmt(lay("H_SOLUTION"), &f)) {
        echo_solution(to_int(f[0][0]));
        continue;
      }
      if (try_stmt(lay("H_REACTION"))) {
        values(" ((1X,4(I4,2F8.3)))", 3 * to_int(p.nrxn.text), "the REACTION components");
        continue;
      }
      if (try_stmt(lay("H_STEPS"))) {
        const int n = p.iopt[3] == 4 ? 1 : to_int(p.nsteps.text);
        values(" (1X,8G10.3)", n, "the STEPS values");
        continue;
      }
      if (try_stmt(lay("H_NEUTRAL"))) {
        expect(lay("NEUTCARD"), "the NEUTRAL card echo");
        continue;
      }
      if (try_stmt(lay("H_ELEMENTS"))) {
        echo_elements();
        continue;
      }
      if (try_stmt(lay("H_SPECIES"))) {
        echo_species();
        continue;
      }
      if (try_stmt(lay("H_LOOKMIN"))) {
        echo_lookmin();
        continue;
      }
      if (try_stmt(lay("H_SUMS"))) {
        echo_sums();
        continue;
      }
      if (card_message()) continue;
      trailing_or_unfit("a card echo or block heading of problem " + std::to_string(p.number) +
                        ", or its first solution or step");
    }
  }

  void problem() {
    skip_blank();
    settle_before_problem(static_cast<int>(option_line(i) ? i : i + 1));
    hand_over(false);
    rep.problems.emplace_back();
    Problem& p = rep.problems.back();
    prob = &p;
    calc = nullptr;
    p.number = ++nprob;
    p.status = "computed";
    problem_errors = false;
    nmin = 0;
    ialks[1] = ialks[2] = 0;
    skip_blank();
    if (try_stmt(lay("LISTING"))) {
      p.listing = true;
      // The data file, line by line, up to the title echo of the problem:
      // the title record after a blank line, then the option card echo.
      for (;;) {
        if (eof()) throw Ended{"inside the listing of the data file"};
        if (option_line(i + 1) && i >= 1 && blank(i - 1)) break;
        ++i;
        release(i - 1);
      }
    } else if (option_line(i)) {
      --i;  // a blank title: the blank line before the option card
    }
    p.line = static_cast<int>(i) + 1;
    title_record(&p.title);
    Fields f;
    if (!try_stmt(lay("OPTION"), &f))
      unfit("the option card echo \"" + lay("OPTION").fmt + "\"");
    const auto& o = f[0];
    for (int k = 1; k <= 10; ++k) {
      p.iopt[k] = to_int(o[static_cast<std::size_t>(k - 1)]);
      p.options += trim(o[static_cast<std::size_t>(k - 1)]);
    }
    p.nsteps = num(o[10]);
    p.nrxn = num(o[11]);
    p.vol1 = num(o[12]);
    if (p.listing && p.iopt[1] != 1) {
      i = static_cast<std::size_t>(p.line) - 1;
      unfit("a problem with option 1 set after the listing of the data file");
    }
    if (!echo()) return;
    while (at_first(lay("SOLHEAD"))) {
      release(i);
      solution();
    }
    while (at_first(lay("STEPHEAD"))) {
      release(i);
      step();
    }
  }

  // ---- Sections of a calculation ----

  Calc& new_calc(const char* kind, int number, int line) {
    prob->calcs.emplace_back();
    Calc& c = prob->calcs.back();
    c.kind = kind;
    c.number = number;
    c.line = line;
    c.status = "incomplete";
    calc = &c;
    return c;
  }

  bool totals(Calc& c, const char* stage) {
    if (!try_stmt(lay("TOTHEAD1"))) return false;
    expect(lay("TOTHEAD2"), "the column heading of the totals");
    skip_blank();
    if (eof()) throw Ended{"after the heading of the totals"};
    if (try_stmt(lay("PURE"))) return true;
    int rows = 0;
    for (;;) {
      skip_blank();
      if (eof()) break;
      const int line = line_no();
      std::vector<std::string> g;
      // A redox state's line is a row of its own, named as printed: Fe(II).
      const bool with_log = (rows > 0 && match(lay("TOTSTATE").recs[0], L[i], &g)) ||
                            match(lay("TOTROW").recs[0], L[i], &g);
      if (!with_log && !match(lay("TOTNOLOG").recs[0], L[i], &g)) {
        table_ends("a row of the totals \" (17X,A8,6X,1PD13.6,8X,0PF9.4)\"");
        break;
      }
      ++i;
      TotalRow r;
      r.stage = stage;
      r.element = name_of(g[0]);
      r.molality = num(g[1]);
      if (with_log) r.log_molality = num(g[2]);
      r.line = line;
      c.totals.push_back(r);
      ++rows;
    }
    if (rows == 0) {
      if (eof()) throw Ended{"after the heading of the totals"};
      unfit("a row of the totals \" (17X,A8,6X,1PD13.6,8X,0PF9.4)\" or \" (17X,'PURE WATER')\"");
    }
    return true;
  }

  void traces() {
    if (prob->iopt[8] <= 0) return;
    for (;;) {
      if (try_stmt(lay("LARGE"))) continue;
      if (prob->iopt[8] == 1 && (try_stmt(lay("PBUG1")) || try_stmt(lay("PBUGPH")) ||
                                 try_stmt(lay("PBUGPE")) || try_stmt(lay("PBUGEL")) ||
                                 try_stmt(lay("PBUGPHASE"))))
        continue;
      return;
    }
  }

  bool description(Calc& c) {
    skip_blank();
    const int line = line_no();
    if (!try_stmt(lay("DESCHEAD"))) return false;
    Fields f;
    expect(lay("DESC"), "the description of the solution", &f);
    Description& d = c.desc;
    d.present = true;
    d.line = line;
    d.ph = num(f[0][0]);
    d.pe = num(f[1][0]);
    d.activity_h2o = num(f[2][0]);
    d.ionic_strength = num(f[3][0]);
    d.temperature = num(f[4][0]);
    d.electrical_balance = num(f[5][0]);
    d.thor = num(f[6][0]);
    d.total_alkalinity = num(f[7][0]);
    d.iterations = num(f[8][0]);
    // A calculation that the rescue converged says how many iterations it took.
    if (try_stmt(lay("RESCUE"), &f)) d.rescue_iterations = num(f[0][0]);
    if (c.kind == "solution") {
      if (try_stmt(lay("CARBON"), &f)) d.total_carbon = num(f[0][0]);
      if (try_stmt(lay("ADDED"), &f)) {
        d.neutral_element = name_of(f[0][0]);
        d.neutral_added = num(f[0][1]);
      }
    }
    // The pe of each redox couple of the states given apart: read past, no
    // table holds it.
    while (try_stmt(lay("COUPLE"))) {
    }
    expect(lay("SPHEAD"), "the heading of the distribution of species");
    int species_rows = 0;
    const Record& row = lay("SPROW").recs[0];
    std::vector<std::string> g;  // the fields of a row, its storage kept from row to row
    for (;;) {
      skip_blank();
      if (eof()) break;
      const int ln = line_no();
      // The number, the name and the molality alone, when that is all that is kept.
      if (!match(row, L[i], &g, sink.species == Sink::Species::all ? 8 : 3)) {
        table_ends("a row of the distribution of species \" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)\"");
        break;
      }
      ++i;
      ++species_rows;
      if (sink.species == Sink::Species::none) continue;
      SpeciesRow r;
      r.number = num(g[0]);
      r.species = name_of(g[1]);
      r.molality = num(g[2]);
      if (sink.species == Sink::Species::all) {
        r.log_molality = num(g[3]);
        r.activity = num(g[4]);
        r.log_activity = num(g[5]);
        r.gamma = num(g[6]);
        r.log_gamma = num(g[7]);
      }
      r.line = ln;
      c.species.push_back(std::move(r));
    }
    if (species_rows == 0) {
      if (eof()) throw Ended{"after the heading of the distribution of species"};
      unfit("a row of the distribution of species \"" + lay("SPROW").fmt + "\"");
    }
    if (try_stmt(lay("SUMHEAD"))) {
      for (;;) {
        skip_blank();
        if (eof()) break;
        const int ln = line_no();
        std::vector<std::string> g;
        if (!match(lay("SUMROW").recs[0], L[i], &g)) {
          table_ends("a row of the sums of species \" (27X,A8,' = ',1PD13.6)\"");
          break;
        }
        ++i;
        c.sums.push_back(SumRow{name_of(g[0]), num(g[1]), ln});
      }
      if (c.sums.empty()) {
        if (eof()) throw Ended{"after the heading of the sums of species"};
        unfit("a row of the sums of species \"" + lay("SUMROW").fmt + "\"");
      }
    }
    return true;
  }

  void lookmin(Calc& c) {
    if (!try_stmt(lay("LKHEAD"))) return;
    for (;;) {
      skip_blank();
      if (eof()) break;
      const int ln = line_no();
      std::vector<std::string> g;
      if (!match(lay("LKROW").recs[0], L[i], &g)) {
        table_ends("a row of the LOOK MIN minerals \" (15X,A8,3(4X,F9.4))\"");
        break;
      }
      ++i;
      c.lookmin.push_back(LookRow{name_of(g[0]), num(g[1]), num(g[2]), num(g[3]), ln});
    }
    if (c.lookmin.empty()) {
      if (eof()) throw Ended{"after the heading of the LOOK MIN minerals"};
      unfit("a row of the LOOK MIN minerals \"" + lay("LKROW").fmt + "\"");
    }
  }

  void reaction(Calc& c) {
    expect(lay("RXNHEAD"), "the heading \"REACTION IS:\"");
    const int n = to_int(prob->nrxn.text);
    for (int k = 0; k < n; ++k) {
      skip_blank();
      if (eof()) throw Ended{"inside the list of the reaction"};
      const int ln = line_no();
      std::vector<std::string> g;
      if (!match(lay("RXNROW").recs[0], L[i], &g))
        unfit("reaction component " + std::to_string(k + 1) + " of " + std::to_string(n) +
              " \"" + lay("RXNROW").fmt + "\"");
      ++i;
      c.reaction.push_back(ReactionRow{num(g[0]), name_of(g[1]), num(g[2]), ln});
    }
  }

  bool phases(Calc& c) {
    if (!try_stmt(lay("PHHEAD"))) return false;
    const bool boundary_step = prob->iopt[3] == 6;
    for (int k = 0; k < nmin; ++k) {
      skip_blank();
      if (eof()) throw Ended{"inside the phase boundaries"};
      const int ln = line_no();
      std::vector<std::string> g;
      if (!match(lay("PHROW").recs[0], L[i], &g))
        unfit("mineral " + std::to_string(k + 1) + " of " + std::to_string(nmin) +
              " of the phase boundaries \"" + lay("PHROW").fmt + "\"");
      ++i;
      PhaseRow r{name_of(g[0]), num(g[1]), num(g[2]), num(g[3]), num(g[4]), false, ln};
      if (k == 0 && boundary_step) {
        if (eof()) throw Ended{"before the overprinted ** of the first mineral"};
        if (!match(lay("OVERPRINT").recs[0], L[i], nullptr))
          unfit("the overprint record \" (1H+,20X,'**')\" after the first mineral");
        ++i;
        r.boundary_mark = true;
      }
      c.phases.push_back(r);
    }
    expect(lay("PHFOOT"), "the footnote of the phase boundaries");
    if (boundary_step) {
      Fields f;
      if (!try_stmt(lay("BOUNDARY"), &f))
        expect(lay("BOUNDARYNEG"), "the moles of reaction that reach the phase boundary", &f);
      c.step.boundary_reaction = num(f[0][0]);
      c.step.boundary_mineral = name_of(f[1][0]);
      reaction(c);
    }
    return true;
  }

  // The 200-iteration stop: the report of the unfinished calculation, then
  // the message that gives the reason, if any, and the end of the run (or
  // of the problem, when the run keeps going).
  [[noreturn]] void stopped_at_200(Calc& c, std::size_t from) {
    message("stop", from);
    const Message& m = rep.messages.back();
    const int stop_line = m.line;
    const std::string text = m.text;
    prob->status = "stopped";
    c.status = "stopped";
    if (!totals(c, "at_stop")) trailing_or_unfit("the totals of the unfinished calculation");
    if (!description(c)) trailing_or_unfit("the description of the unfinished calculation");
    phases(c);
    lookmin(c);
    if (failed_next()) pass_over();
    skip_blank();
    if (!eof()) trailing_or_unfit("the end of the report after the 200-iteration stop");
    rep.status = "stopped";
    rep.stop_line = stop_line;
    rep.message = text;
    throw Stopped{};
  }

  // The report ends after the starting totals of a calculation, without a
  // message: a run that stops writes its message there, so the report was
  // cut (a stop that writes its message on the solver listing only, which
  // no calculation of the program reaches, reads so too).
  [[noreturn]] void ended_in_calculation(Calc& c) {
    throw Ended{"before the result of " + std::string(c.kind == "solution" ? "solution " : "step ") +
                std::to_string(c.number) + " of problem " + std::to_string(prob->number)};
  }

  void pick_stops() {
    const std::size_t from = i;
    if (try_stmt(lay("PICK_A")) || try_stmt(lay("PICK_B")) || try_stmt(lay("PICK_C")) ||
        try_stmt(lay("PICK_D")))
      stop(from);
  }

  void solution() {
    skip_blank();
    const int line = line_no();
    Fields f;
    // The heading: the number line, then the title record as it stands.
    if (!match(lay("SOLHEAD").recs[1], L[i], nullptr)) unfit("the solution heading");
    std::vector<std::string> g;
    match(lay("SOLHEAD").recs[1], L[i], &g);
    ++i;
    Calc& c = new_calc("solution", to_int(g[0]), line);
    title_record(&c.solution_title);
    pick_stops();
    if (!totals(c, "input")) trailing_or_unfit("the totals of solution " + std::to_string(c.number));
    traces();
    skip_blank();
    const std::size_t from = i;
    if (try_stmt(lay("ITER200"))) stopped_at_200(c, from);
    if (eof()) ended_in_calculation(c);
    if (!description(c)) trailing_or_unfit("the description of solution " + std::to_string(c.number));
    c.status = "computed";
    lookmin(c);
  }

  void step() {
    skip_blank();
    Fields f;
    std::size_t at_line = i;
    expect(lay("STEPHEAD"), "a step heading", &f);
    while (at_line < i && L[at_line].empty()) ++at_line;
    Calc& c = new_calc("step", to_int(f[0][0]), static_cast<int>(at_line) + 1);
    const int type = prob->iopt[3];
    if (type == 1) {
      expect(lay("MIX"), "the fractions of the mixture", &f);
      c.step.fraction_1 = num(f[0][0]);
      c.step.fraction_2 = num(f[0][1]);
    } else if (type == 2) {
      expect(lay("TITR"), "the volume of solution 2 added", &f);
      c.step.volume_added = num(f[0][0]);
    } else if (type == 3 || type == 4) {
      expect(lay("RXNADD"), "the moles of reaction added", &f);
      c.step.reaction_added = num(f[0][0]);
      reaction(c);
    }
    if (prob->iopt[4] != 0) {
      expect(lay("NEWTEMP"), "the new temperature", &f);
      c.step.temperature = num(f[0][0]);
    }
    if (!totals(c, "start")) trailing_or_unfit("the totals of step " + std::to_string(c.number));
    pick_stops();
    traces();
    skip_blank();
    const std::size_t from = i;
    if (try_stmt(lay("ITER200"))) stopped_at_200(c, from);
    if (eof()) ended_in_calculation(c);
    if (!phases(c) && nmin > 0) trailing_or_unfit("the phase boundaries of step " + std::to_string(c.number));
    const bool result_begun = !c.phases.empty() || at_first(lay("LKHEAD"));
    lookmin(c);
    if (!totals(c, "final")) {
      skip_blank();
      if (eof()) throw Ended{"before the totals at the end of step " + std::to_string(c.number)};
      // Nothing of the result written: the calculation stopped.
      if (!result_begun) trailing_or_unfit("the totals at the end of step " + std::to_string(c.number));
      unfit("the totals at the end of step " + std::to_string(c.number));
    }
    skip_blank();
    if (eof()) throw Ended{"before the description of step " + std::to_string(c.number)};
    if (!description(c)) unfit("the description of step " + std::to_string(c.number));
    c.status = "computed";
  }

  void run() {
    preamble();
    data_region();
    for (;;) {
      if (i > 0) release(i - 1);
      skip_blank();
      // Without its end line the report is not whole, wherever it ends.
      if (eof()) throw Ended{""};
      if (try_stmt(lay("ENDRUN"))) break;
      if (problem_start()) {
        try {
          problem();
        } catch (const Failed&) {
        }
        continue;
      }
      try {
        trailing_or_unfit("the next problem (its title and option card echo)");
      } catch (const Failed&) {
      }
    }
    skip_blank();
    if (!eof()) unfit("the end of the report after its end line \"" + lay("ENDRUN").fmt + "\"");
    rep.status = "complete";
  }
};

}  // namespace

std::vector<std::string> split_lines(const std::string& text, bool* ends_with_newline) {
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t b = text.find('\n', a);
    if (b == std::string::npos) {
      out.push_back(text.substr(a));
      if (ends_with_newline) *ends_with_newline = false;
      return out;
    }
    std::size_t e = b;
    if (e > a && text[e - 1] == '\r') --e;
    out.push_back(text.substr(a, e - a));
    a = b + 1;
  }
  if (ends_with_newline) *ends_with_newline = true;
  return out;
}

namespace {

bool end_line(std::string_view s) {
  static const Record& r = [] () -> const Record& {
    for (const Record& x : lay("ENDRUN").recs)
      if (!empty_record(x)) return x;
    std::abort();  // the text writes its line
  }();
  return match(r, std::string(s), nullptr);
}

// The words of every report read as incomplete, on the console and in run.csv.
constexpr const char* kNoEnd =
    "the report has no end line: the run was cut (killed, disk full) or written by an older "
    "gelvarn";

ReadResult read_lines(const std::string& name, Lines& lines, const Sink& sink) {
  ReadResult res;
  res.report.name = name;
  Reader rd(res.report, sink);
  rd.L = std::move(lines);
  try {
    rd.run();
    res.ok = true;
  } catch (const Stopped&) {
    res.ok = true;
  } catch (const Ended& e) {
    res.ok = true;
    res.report.status = "incomplete";
    res.report.message = e.where;  // completed below, once the lines are counted
  } catch (const Unfit& u) {
    res.ok = false;
    res.error_line = u.line + 1;
    res.error = "line " + std::to_string(u.line + 1) + " does not fit the layout: expected " +
                u.what + "\n  the line: \"" + u.shown + "\"";
  }
  // The whole report is counted, also past a stop.
  const std::size_t complete = rd.L.drain();
  const bool cut = rd.L.cut;
  res.report.lines = static_cast<int>(complete) + (cut ? 1 : 0);
  res.read_error = rd.L.read_error;
  rd.settle(std::numeric_limits<int>::max());
  if (res.ok && (res.report.status == "incomplete" || cut)) {
    // Where the report ends: inside a section, after a whole section
    // without the end line, or inside its last line, which has no line end
    // and is left out.
    const std::string where = res.report.status == "incomplete" ? res.report.message : "";
    const std::string ends = cut ? "ends inside line " + std::to_string(res.report.lines) +
                                       " (no line end)"
                                 : "ends at line " + std::to_string(res.report.lines) +
                                       (where.empty() ? "" : " " + where);
    const bool was_stopped = res.report.status == "stopped";
    res.report.status = "incomplete";
    res.error_line = res.report.lines;
    res.error = "the report is incomplete: it " + ends + "; " + kNoEnd;
    if (!was_stopped) {
      res.report.stop_line = res.report.lines;
      std::string m = "THE REPORT " + ends + "; " + kNoEnd;
      for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      res.report.message = m;
      // The problem read last, and its calculation read last, may lack
      // lines: they are incomplete.  The problems before it are whole.
      if (!res.report.problems.empty()) {
        Problem& p = res.report.problems.back();
        if (p.status == "computed") p.status = "incomplete";
        if (!p.calcs.empty() && p.calcs.back().status == "computed")
          p.calcs.back().status = "incomplete";
      }
    }
  }
  rd.hand_over(true);
  return res;
}

}  // namespace

ReadResult read_report(const std::string& name, const std::string& text) {
  Lines lines;
  lines.text = text;
  std::vector<Problem> problems;
  std::vector<Message> messages;
  Sink sink;
  sink.problem = [&](const Problem& p) { problems.push_back(p); };
  sink.message = [&](const Message& m) { messages.push_back(m); };
  ReadResult res = read_lines(name, lines, sink);
  res.report.problems = std::move(problems);
  res.report.messages = std::move(messages);
  return res;
}

ReadResult read_report_text(const std::string& name, std::string_view text, const Sink& sink) {
  Lines lines;
  lines.text = text;
  return read_lines(name, lines, sink);
}

ReadResult read_report_file(const std::string& name, std::FILE* in, const Sink& sink,
                            std::string* copy) {
  Lines lines;
  lines.in = in;
  lines.copy = copy;
  return read_lines(name, lines, sink);
}

bool option_echo_line(std::string_view line) {
  line = rtrim_view(line);
  // " (1X,10I1,2I2,6X,F10.5)": 31 columns, the digits in 2-11.
  if (line.size() != 31 || line[0] != ' ') return false;
  for (std::size_t k = 1; k <= 10; ++k)
    if (!std::isdigit(static_cast<unsigned char>(line[k])) && line[k] != ' ') return false;
  return match(lay("OPTION").recs[0], std::string(line), nullptr);
}

bool failed_problem_line(std::string_view line, long* n) {
  static constexpr std::string_view kHead = " ***** PROBLEM ";
  static constexpr std::string_view kTail = " FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.";
  line = rtrim_view(line);
  if (line.size() <= kHead.size() + kTail.size() || !starts(line, kHead) ||
      line.substr(line.size() - kTail.size()) != kTail)
    return false;
  const std::string_view digits = line.substr(kHead.size(), line.size() - kHead.size() - kTail.size());
  if (digits.size() > 9) return false;
  long v = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = 10 * v + (c - '0');
  }
  if (n) *n = v;
  return true;
}

bool end_of_run_line(std::string_view line) { return end_line(rtrim_view(line)); }

int first_problem_line(const std::vector<std::string>& lines_in) {
  std::vector<std::string> L;
  L.reserve(lines_in.size());
  for (const std::string& s : lines_in) L.push_back(rtrim(s));
  auto option_line = [&](std::size_t k) {
    return k < L.size() && match(lay("OPTION").recs[0], L[k], nullptr);
  };
  // The warnings of the option card, each after a blank line, stand just
  // before the problem's title echo or listing: they are the problem's.
  auto with_warnings = [&](std::size_t s) {
    for (;;) {
      std::size_t t = s;
      while (t > 0 && warning_more(L[t - 1])) --t;
      if (t == 0 || !warning_first(L[t - 1])) return static_cast<int>(s);
      s = t - 1;
      if (s > 0 && L[s - 1].empty()) --s;
    }
  };
  const Record& listing = lay("LISTING").recs[5];
  for (std::size_t k = 0; k < L.size(); ++k) {
    if (match(listing, L[k], nullptr)) {
      std::size_t s = k;
      while (s > 0 && L[s - 1].empty() && k - s < 5) --s;
      return with_warnings(s);
    }
    if (option_line(k + 1) && k >= 1 && L[k - 1].empty()) {
      std::size_t s = k;
      while (s > 0 && L[s - 1].empty() && k - s < 2) --s;
      return with_warnings(s);
    }
  }
  return -1;
}

}  // namespace gvt
