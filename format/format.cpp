// format: parses a format text into the list of edit descriptors that the
// writer (write) and the reader (readf) walk.  Also the title pieces:
// title_items and title_targets, the 20 A4 items of an 80-column title.
//
// The notation: Iw, Fw.d, Ew.d, Dw.d, Gw.d, Aw (or A), nX, quoted literals
// ('...' or "...", a doubled quote inside standing for one), nH text, kP,
// '/', a trailing '\', and parenthesised groups, each with an optional
// repeat count (8F10.1, 5(I4,F11.3), 78('*'), 4/).  Blanks outside literals
// are insignificant.  A comma separates items; it may be left out before or
// after a slash, a backslash or a literal, after kP, and before ')'.
// Reversion resumes at the last group opened directly inside the outer
// parentheses, or at the start of the format when there is none.
//
// The parsed format is also unrolled into the plan that write follows, a
// list of steps with no groups left to count (FmtStep).
//
// Every format text is fixed in the code, so a malformed one is a fault of
// the program: format writes the text and the column on stderr and aborts.
#include <cstdio>
#include <cstdlib>

#include "format/fmtwalk.h"

namespace gelvarn {

namespace {

constexpr int kMaxNum = 255;   // largest width, decimal count or repeat count

struct Parser {
  std::string_view s;
  std::size_t pos = 0;
  Format* f = nullptr;

  [[noreturn]] void fault(const char* why) const {
    std::fprintf(stderr, "GELVARN: MALFORMED FORMAT TEXT \"%.*s\" AT COLUMN %zu: %s\n",
                 static_cast<int>(s.size()), s.data(), pos + 1, why);
    std::abort();
  }
  // The next significant character (blanks skipped), 0 at the end.
  char peek() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    return pos < s.size() ? s[pos] : '\0';
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  // An unsigned number (blanks between its digits ignored); -1 when none.
  int number() {
    if (!digit(peek())) return -1;
    int v = 0;
    while (digit(peek())) {
      v = v * 10 + (s[pos++] - '0');
      if (v > kMaxNum) fault("number too large");
    }
    return v;
  }
  void add(FmtNode::Kind k, int rep, int w = 0, int d = 0) {
    FmtNode n{};
    n.kind = k;
    n.rep = rep;
    n.w = w;
    n.d = d;
    f->nodes.push_back(std::move(n));
  }
  // A quoted literal; pos is at the opening quote.
  void literal(int rep) {
    const char q = s[pos++];
    std::string text;
    for (;;) {
      if (pos >= s.size()) fault("unterminated literal");
      const char c = s[pos++];
      if (c == q) {
        if (pos < s.size() && s[pos] == q) {
          text += q;  // doubled quote
          ++pos;
          continue;
        }
        break;
      }
      text += c;
    }
    add(FmtNode::LIT, rep);
    f->nodes.back().text = std::move(text);
  }

  // The items of one parenthesised list; pos is just after its '('.
  void list(int depth) {
    bool need_sep = false;  // the last item must be followed by a separator
    bool after_comma = false;
    bool empty = true;
    for (;;) {
      const char c = peek();
      if (c == '\0') fault("missing ')'");
      if (c == ')') {
        if (after_comma) fault("')' after a comma");
        if (empty && depth > 0) fault("empty group");
        ++pos;
        return;
      }
      if (c == ',') {
        if (empty || after_comma) fault("misplaced comma");
        ++pos;
        need_sep = false;
        after_comma = true;
        continue;
      }
      const bool was_comma = after_comma;
      after_comma = false;
      empty = false;
      // Items that need no comma before or after them.
      if (c == '/') {
        ++pos;
        add(FmtNode::SLASH, 1);
        need_sep = false;
        continue;
      }
      if (c == '\\') {
        ++pos;
        add(FmtNode::BSLASH, 1);
        need_sep = false;
        continue;
      }
      if (c == '\'' || c == '"') {
        literal(1);
        need_sep = false;
        continue;
      }
      // Everything else may begin with a count (a sign only before P).
      bool neg = false;
      if (c == '-' || c == '+') {
        neg = (c == '-');
        ++pos;
        if (!digit(peek())) fault("sign without a scale factor");
      }
      const int n = number();
      const char l = upper(peek());
      if (neg && l != 'P') fault("sign before a descriptor other than P");
      if (l == 'P') {
        if (n < 0) fault("P without a scale factor");
        ++pos;
        add(FmtNode::P, 1, neg ? -n : n);
        need_sep = false;  // 1PD12.4: the descriptor may follow directly
        continue;
      }
      if (need_sep && !was_comma) fault("missing comma");
      if (n == 0) fault("zero count");
      const int rep = n < 0 ? 1 : n;
      if (l == '/') {
        ++pos;
        for (int r = 0; r < rep; ++r) add(FmtNode::SLASH, 1);
        need_sep = false;
        continue;
      }
      if (l == '\'' || l == '"') {
        literal(rep);
        need_sep = false;
        continue;
      }
      if (l == 'H') {
        if (n < 0) fault("H without a count");
        ++pos;  // the n characters after H are the text, blanks included
        if (pos + static_cast<std::size_t>(n) > s.size()) fault("H text runs past the end");
        add(FmtNode::LIT, 1);
        f->nodes.back().text = std::string(s.substr(pos, static_cast<std::size_t>(n)));
        pos += static_cast<std::size_t>(n);
        need_sep = true;
        continue;
      }
      if (l == 'X') {
        if (n < 0) fault("X without a count");
        ++pos;
        add(FmtNode::X, 1, n);
        need_sep = true;
        continue;
      }
      if (l == '(') {
        if (depth + 1 >= kFmtMaxDepth) fault("groups nested too deeply");
        ++pos;
        const int start = static_cast<int>(f->nodes.size());
        add(FmtNode::GROUP, rep);
        if (depth == 0) {
          f->revert = start;
          f->revert_rep = rep;
        }
        list(depth + 1);
        const int end = static_cast<int>(f->nodes.size());
        add(FmtNode::GROUP_END, 1);
        f->nodes[static_cast<std::size_t>(start)].end = end;
        f->nodes[static_cast<std::size_t>(end)].end = start;
        need_sep = true;
        continue;
      }
      FmtNode::Kind k;
      switch (l) {
        case 'I': k = FmtNode::I; break;
        case 'F': k = FmtNode::F; break;
        case 'E': k = FmtNode::E; break;
        case 'D': k = FmtNode::D; break;
        case 'G': k = FmtNode::G; break;
        case 'A': k = FmtNode::A; break;
        default: fault("unknown descriptor");
      }
      ++pos;
      int w = number();
      int d = 0;
      if (k == FmtNode::A) {
        if (w == 0) fault("A with zero width");
        if (w < 0) w = 0;  // A without a width: the length of the item
      } else {
        if (w <= 0) fault("descriptor without a width");
        if (k != FmtNode::I) {
          if (peek() != '.') fault("descriptor without '.d'");
          ++pos;
          d = number();
          if (d < 0) fault("descriptor without digits after '.'");
        }
      }
      add(k, rep, w, d);
      need_sep = true;
    }
  }
};

// A literal of the plan: text written n times, joined to the literal or
// the blanks just before it (steps from first on belong to this walk).
void plan_text(Format& f, std::size_t first, const std::string& text, int n) {
  std::vector<FmtStep>& plan = f.plan;
  // Blanks of the X just before become part of the text: they are written
  // when a literal follows them.
  int blanks = 0;
  if (plan.size() > first && plan.back().kind == FmtNode::X) {
    blanks = plan.back().w;
    plan.pop_back();
  }
  if (plan.size() <= first || plan.back().kind != FmtNode::LIT)
    plan.push_back({FmtNode::LIT, 0, static_cast<int>(f.plan_text.size())});
  if (blanks > 0) f.plan_text.append(static_cast<std::size_t>(blanks), ' ');
  if (text.size() == 1) {
    f.plan_text.append(static_cast<std::size_t>(n), text[0]);
  } else {
    for (int r = 0; r < n; ++r) f.plan_text += text;
  }
  plan.back().w = static_cast<int>(f.plan_text.size()) - plan.back().d;
}

// The steps of the nodes [i, end), each group as many times as its count
// says, in the order of the walk over the format (FmtWalk), appended to
// f.plan; false when they pass kFmtMaxPlan.
bool plan_nodes(Format& f, int i, int end, std::size_t first) {
  std::vector<FmtStep>& plan = f.plan;
  for (; i < end; ++i) {
    const FmtNode& n = f.nodes[static_cast<std::size_t>(i)];
    switch (n.kind) {
      case FmtNode::GROUP: {
        // A group of literals alone (78('*')) is one text.
        bool text_only = true;
        for (int j = i + 1; j < n.end && text_only; ++j)
          text_only = f.nodes[static_cast<std::size_t>(j)].kind == FmtNode::LIT;
        if (text_only) {
          std::string text;
          for (int j = i + 1; j < n.end; ++j)
            for (int r = 0; r < f.nodes[static_cast<std::size_t>(j)].rep; ++r)
              text += f.nodes[static_cast<std::size_t>(j)].text;
          plan_text(f, first, text, n.rep);
        } else {
          for (int r = 0; r < n.rep; ++r)
            if (!plan_nodes(f, i + 1, n.end, first)) return false;
        }
        i = n.end;  // its GROUP_END
        break;
      }
      case FmtNode::LIT:
        plan_text(f, first, n.text, n.rep);
        break;
      case FmtNode::X:
        if (plan.size() > first && plan.back().kind == FmtNode::X) {
          plan.back().w += n.w;
        } else {
          plan.push_back({FmtNode::X, n.w, 0});
        }
        break;
      case FmtNode::P:
      case FmtNode::SLASH:
      case FmtNode::BSLASH:
        plan.push_back({n.kind, n.w, 0});
        break;
      default:  // a data descriptor
        plan.push_back({n.kind, n.w, n.d, n.rep});
        break;
    }
    if (plan.size() > kFmtMaxPlan) return false;
  }
  return true;
}

}  // namespace

Format format(std::string_view text) {
  Format f;
  f.text = std::string(text);
  Parser p{text, 0, &f};
  if (p.peek() != '(') p.fault("the format does not begin with '('");
  ++p.pos;
  p.list(0);
  if (p.peek() != '\0') p.fault("text after the closing ')'");
  for (std::size_t i = static_cast<std::size_t>(f.revert); i < f.nodes.size(); ++i)
    if (f.nodes[i].kind <= FmtNode::A) f.revert_has_data = true;
  // The plan: the walk from the start, then the walk after reversion.
  const int nn = static_cast<int>(f.nodes.size());
  f.plan.reserve(f.nodes.size());
  f.plan_text.reserve(f.text.size());
  if (plan_nodes(f, 0, nn, 0)) {
    f.plan_end = static_cast<int>(f.plan.size());
    f.plan_revert = 0;
    if (f.revert > 0) {
      f.plan_revert = f.plan_end;
      if (!plan_nodes(f, f.revert, nn, f.plan.size())) f.plan_revert = -1;
    }
  }
  if (f.plan_revert < 0) {
    f.plan.clear();
    f.plan_text.clear();
  }
  f.plan_text.append(16, ' ');  // so that write may copy 16 characters from any text
  return f;
}

std::array<Item, 20> title_items(const Title& t) {
  return {Item(&t[0], 4), Item(&t[4], 4), Item(&t[8], 4), Item(&t[12], 4), Item(&t[16], 4),
          Item(&t[20], 4), Item(&t[24], 4), Item(&t[28], 4), Item(&t[32], 4), Item(&t[36], 4),
          Item(&t[40], 4), Item(&t[44], 4), Item(&t[48], 4), Item(&t[52], 4), Item(&t[56], 4),
          Item(&t[60], 4), Item(&t[64], 4), Item(&t[68], 4), Item(&t[72], 4), Item(&t[76], 4)};
}

std::array<Target, 20> title_targets(Title& t) {
  return {Target(&t[0], 4), Target(&t[4], 4), Target(&t[8], 4), Target(&t[12], 4),
          Target(&t[16], 4), Target(&t[20], 4), Target(&t[24], 4), Target(&t[28], 4),
          Target(&t[32], 4), Target(&t[36], 4), Target(&t[40], 4), Target(&t[44], 4),
          Target(&t[48], 4), Target(&t[52], 4), Target(&t[56], 4), Target(&t[60], 4),
          Target(&t[64], 4), Target(&t[68], 4), Target(&t[72], 4), Target(&t[76], 4)};
}

}  // namespace gelvarn
