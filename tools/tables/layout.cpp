// Layout of report lines from their format texts; see layout.h.
#include "tools/tables/layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace gvt {

namespace {

// Turns a format text into the records it writes, and holds report lines against such records.
// Parser reads the text into a tree of Nodes; Exec walks that tree with a count of items, moving a
// column counter along and emitting segments, and layout() restarts the walk while items remain.
// match() then slices a line at the segments' columns and lets the small field checks judge each
// slice. A malformed format text aborts the program, while a line that does not fit only gives
// false.
struct Node {
  enum Kind { GROUP, DATA, X, LIT, P, SLASH, BSLASH } kind = LIT;
  int rep = 1;
  int w = 0;
  char desc = 0;       // DATA: I F E D G A
  std::string text;    // LIT
  std::vector<Node> kids;
};

// The text is a view and need not end in a zero byte, hence the precision passed with %.*s.
[[noreturn]] void bad(std::string_view fmt, const char* why) {
  std::fprintf(stderr, "gelvarn tools: malformed format text \"%.*s\": %s\n",
               static_cast<int>(fmt.size()), fmt.data(), why);
  std::abort();
}

struct Parser {
  std::string_view f;
  std::size_t i = 0;

  void blanks() {
    while (i < f.size() && f[i] == ' ') ++i;
  }
  // Blanks inside a number are skipped, so "1 2" reads as 12. On false *v is untouched, which lets
  // callers preset a default.
  bool number(int* v) {
    blanks();
    if (i >= f.size() || !std::isdigit(static_cast<unsigned char>(f[i]))) return false;
    int n = 0;
    while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == ' ')) {
      if (f[i] != ' ') n = n * 10 + (f[i] - '0');
      ++i;
    }
    *v = n;
    return true;
  }
  // The items of a parenthesised list, up to and including its ')'.
  std::vector<Node> list() {
    // The caller has already stepped over the '('. Each nested group calls this again and gets
    // back the cursor just past its own ')'.
    std::vector<Node> out;
    for (;;) {
      blanks();
      if (i >= f.size()) bad(f, "no closing parenthesis");
      const char c = f[i];
      if (c == ')') {
        ++i;
        return out;
      }
      // One branch an edit descriptor that stands alone, each making its node.
      if (c == ',') {
        // Commas only separate and are not required, so 1PD11.4 reads as two items, 1P and D11.4.
        ++i;
        continue;
      }
      if (c == '/') {
        ++i;
        Node n;
        n.kind = Node::SLASH;
        out.push_back(n);
        continue;
      }
      if (c == '\\') {
        ++i;
        Node n;
        n.kind = Node::BSLASH;
        out.push_back(n);
        continue;
      }
      // Without a count an item stands once: X is one blank and I4 is one field.
      int num = 1;
      const bool has_num = number(&num);
      blanks();
      if (i >= f.size()) bad(f, "ends inside an item");
      const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
      Node n;
      n.rep = num;
      if (d == '(') {
        ++i;
        n.kind = Node::GROUP;
        n.kids = list();
      } else if (d == '\'') {
        ++i;
        n.kind = Node::LIT;
        for (;;) {
          if (i >= f.size()) bad(f, "unclosed quote");
          if (f[i] == '\'') {
            // A doubled quote stands for one quote within the text: 'DON''T' gives DON'T.
            if (i + 1 < f.size() && f[i + 1] == '\'') {
              n.text += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          n.text += f[i++];
        }
      } else if (d == 'X') {
        ++i;
        n.kind = Node::X;
        // The count before X is its width, not a repetition: 5X becomes one segment of five
        // blanks.
        n.w = num;
        n.rep = 1;
      } else if (d == 'H') {
        ++i;
        if (!has_num) bad(f, "H without a count");
        n.kind = Node::LIT;
        n.rep = 1;
        if (i + static_cast<std::size_t>(num) > f.size()) bad(f, "H text runs past the end");
        // The counted characters are taken as they stand, so quotes, commas and parentheses among
        // them do not end the item: 3HA)B gives A)B.
        n.text = std::string(f.substr(i, static_cast<std::size_t>(num)));
        i += static_cast<std::size_t>(num);
      } else if (d == 'P') {
        ++i;
        n.kind = Node::P;
        // The number before P is a scale factor, not a repetition. It changes the digits written
        // but no column, so it is dropped here.
        n.rep = 1;
      } else if (d == 'I' || d == 'F' || d == 'E' || d == 'D' || d == 'G' || d == 'A') {
        ++i;
        n.kind = Node::DATA;
        n.desc = d;
        int w = 0;
        if (!number(&w)) {
          if (d != 'A') bad(f, "data descriptor without a width");
          w = 0;  // A without a width: as long as its item, known only from the line
        }
        n.w = w;
        blanks();
        if (i < f.size() && f[i] == '.') {
          ++i;
          int dd = 0;
          // The digits after the point are read only to move past them; the width alone fixes the
          // columns.
          if (!number(&dd)) bad(f, "no digits after the point");
        }
      } else {
        bad(f, "unknown descriptor");
      }
      out.push_back(std::move(n));
    }
  }
};

struct Exec {
  std::string_view fmt;
  int items = 0;
  // Set when a data descriptor is met with no items left; it unwinds all nested run() calls.
  bool done = false;
  int consumed = 0;
  std::vector<Record> recs;
  Record cur;
  int col = 0;

  void end_record() {
    recs.push_back(cur);
    cur.clear();
    col = 0;
  }
  void put_lit(const std::string& t) {
    if (t.empty()) return;
    Seg s;
    s.lit = true;
    s.col = col;
    s.w = static_cast<int>(t.size());
    s.text = t;
    cur.push_back(s);
    col += s.w;
  }
  // Walks the nodes from index `from`. Literals after the last item are still written, up to the
  // next data descriptor: (I3,' = ',I3) with one item gives the first field and the ' = '.
  void run(const std::vector<Node>& nodes, std::size_t from) {
    for (std::size_t k = from; k < nodes.size() && !done; ++k) {
      const Node& n = nodes[k];
      switch (n.kind) {
        case Node::GROUP:
          for (int r = 0; r < n.rep && !done; ++r) run(n.kids, 0);
          break;
        case Node::DATA:
          for (int r = 0; r < n.rep; ++r) {
            if (items == 0) {
              done = true;
              return;
            }
            Seg s;
            s.lit = false;
            s.col = col;
            s.w = n.w;
            s.kind = n.desc;
            s.rest = n.w == 0;
            // With two open widths in one record, a line's length could not tell where one field
            // ends and the other begins.
            for (const Seg& o : cur)
              if (o.rest && s.rest) bad(fmt, "two fields of no width in one record");
            cur.push_back(s);
            col += n.w;
            --items;
            ++consumed;
          }
          break;
        case Node::X:
          put_lit(std::string(static_cast<std::size_t>(n.w), ' '));
          break;
        case Node::LIT:
          for (int r = 0; r < n.rep; ++r) put_lit(n.text);
          break;
        case Node::SLASH:
          for (int r = 0; r < n.rep; ++r) end_record();
          break;
        case Node::P:
        case Node::BSLASH:
          break;
      }
    }
  }
};

}  // namespace

// Example: ((1X,5(I4,G11.3))) with 12 items puts ten fields in the first record; the format then
// reverts and the last two go in a second one.
Layout layout(std::string_view fmt, int nitems) {
  Parser p{fmt};
  p.blanks();
  if (p.i >= fmt.size() || fmt[p.i] != '(') bad(fmt, "no opening parenthesis");
  ++p.i;
  const std::vector<Node> top = p.list();
  p.blanks();
  if (p.i != fmt.size()) bad(fmt, "text after the closing parenthesis");

  // Reversion resumes at the last group of the outermost level, or at the
  // beginning of the format when it has none.
  std::size_t revert = 0;
  for (std::size_t k = 0; k < top.size(); ++k)
    if (top[k].kind == Node::GROUP) revert = k;

  Exec e;
  e.fmt = fmt;
  e.items = nitems;
  e.run(top, 0);
  while (!e.done && e.items > 0) {
    const int before = e.consumed;
    e.end_record();
    e.run(top, revert);
    // A pass that takes no item would repeat forever.
    if (e.consumed == before) bad(fmt, "items remain but the format takes none");
  }
  // The record under way is kept even when empty, so a format that ends in a slash gives a last
  // empty record.
  e.recs.push_back(e.cur);
  Layout out;
  out.fmt = std::string(fmt);
  out.recs = std::move(e.recs);
  return out;
}

// The result points into the caller's characters and must not outlive them.
std::string_view rtrim_view(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\r' || s[n - 1] == '\t')) --n;
  return s.substr(0, n);
}

std::string_view trim_view(std::string_view s) {
  std::size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  return rtrim_view(s.substr(a));
}

std::string rtrim(std::string_view s) { return std::string(rtrim_view(s)); }

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

bool is_stars(std::string_view s) {
  // An empty field is not an overflowed one.
  if (s.empty()) return false;
  for (char c : s)
    if (c != '*') return false;
  return true;
}

// Blanks around the number are allowed here; match() itself refuses one that is not flush right. A
// plus sign or a lone minus fails.
bool is_integer_field(std::string_view s) {
  const std::string_view t = trim_view(s);
  if (t.empty()) return false;
  std::size_t k = 0;
  if (t[0] == '-') k = 1;
  if (k == t.size()) return false;
  for (; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
  return true;
}

// Accepts 12., -1.5E+03 and 1.5-100; refuses a lone point, and an exponent without a sign, such as
// 1E5.
bool is_real_field(std::string_view s) {
  const std::string_view t = trim_view(s);
  if (t.empty()) return false;
  // The words a real field may hold all end with a letter.
  if (std::isalpha(static_cast<unsigned char>(t.back())) &&
      (t == "NaN" || t == "Infinity" || t == "-Infinity" || t == "Inf" || t == "-Inf" ||
       t == "+Infinity" || t == "+Inf"))
    return true;
  std::size_t k = 0;
  if (t[0] == '-' || t[0] == '+') k = 1;
  int digits = 0;
  bool point = false;
  for (; k < t.size(); ++k) {
    const char c = t[k];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (k == t.size()) return true;
  // Exponent: a letter E or D and a signed integer, or (three-digit
  // exponents) the sign directly after the digits.
  if (t[k] == 'E' || t[k] == 'D') ++k;
  if (k >= t.size() || (t[k] != '+' && t[k] != '-')) return false;
  ++k;
  if (k >= t.size()) return false;
  for (; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
  return true;
}

bool match(const Record& r, std::string_view line_in, std::vector<std::string>* fields) {
  // The largest size_t as `keep` means that no field is left out.
  return match(r, line_in, fields, static_cast<std::size_t>(-1));
}

bool match(const Record& r, std::string_view line_in, std::vector<std::string>* fields,
           std::size_t keep) {
  // The line without its trailing blanks, read as if blanks followed it to
  // the record's extent; no copy is made but of a field that runs past its
  // end.
  const std::string_view line = rtrim_view(line_in);
  int extent = 0;
  for (const Seg& s : r) extent = std::max(extent, s.col + s.w);
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (!r[k].rest) continue;
    // The field of no width takes what the line holds beyond the rest of the record; the
    // segments after it move right by as much.
    const int wide = static_cast<int>(line.size()) - extent;
    // For 1X, 'ab' and an open A the extent is 3, so a line of 8 columns gives the field 5. The
    // copy has no open field left, so the call below goes no deeper.
    if (wide < 1) return false;
    Record sized = r;
    sized[k].rest = false;
    sized[k].w = wide;
    for (std::size_t j = k + 1; j < sized.size(); ++j) sized[j].col += wide;
    return match(sized, line_in, fields, keep);
  }
  // A longer line has text beyond the record; a shorter one may still fit, its missing columns
  // read as blanks.
  if (static_cast<int>(line.size()) > extent) return false;
  // The fields taken so far; the strings of fields are reused, their
  // storage kept from the line before.
  std::size_t taken = 0;
  std::string padded;
  for (const Seg& s : r) {
    const std::size_t col = static_cast<std::size_t>(s.col), w = static_cast<std::size_t>(s.w);
    std::string_view sub;
    if (col + w <= line.size()) {
      sub = line.substr(col, w);
    } else {
      // substr throws when its start lies past the end, hence the test. In a line of 4 columns, a
      // field of 8 from column 1 gets 3 characters and 5 blanks.
      padded.assign(col < line.size() ? line.substr(col) : std::string_view());
      padded.resize(w, ' ');
      // This view lasts only until the next segment refills padded, so a field is copied out
      // before then.
      sub = padded;
    }
    if (s.lit) {
      if (sub != s.text) return false;
      continue;
    }
    switch (s.kind) {
      case 'A':
        break;
      case 'I':
        if (!is_stars(sub)) {
          // Integers are written flush right, so a blank in the last column means that the columns
          // do not line up. The first test also ensures that sub is not empty before back().
          if (!is_integer_field(sub) || sub.back() == ' ') return false;
        }
        break;
      case 'G':
        // Fixed form leaves four blanks after the number.
        if (!is_stars(sub) && !is_real_field(sub)) return false;
        break;
      default:
        if (!is_stars(sub) && (!is_real_field(sub) || sub.back() == ' ')) return false;
        break;
    }
    // Fields past `keep` have passed their checks by now; only the copy is spared. When a later
    // segment fails, fields is left partly overwritten, so callers may use it only after true.
    if (fields && taken < keep) {
      if (taken < fields->size())
        (*fields)[taken].assign(sub);
      else
        fields->emplace_back(sub);
      ++taken;
    }
  }
  // Drops strings left over from an earlier record with more fields.
  if (fields) fields->resize(taken);
  return true;
}

}  // namespace gvt
