// The reader's helpers (input/cards.h).
#include "input/cards.h"

#include <cstdio>
#include <cstring>

namespace gelvarn::cards {

// Compares exactly 8 bytes, so text must hold at least 8 characters, with shorter names padded
// with blanks.
bool is(const Name& n, const char* text) { return std::memcmp(n.data(), text, 8) == 0; }

Name name8(const char* text) {
  Name n;
  std::memcpy(n.data(), text, 8);
  return n;
}

std::string num(int v) { return std::to_string(v); }
std::string num(long v) { return std::to_string(v); }
std::string num(R8 x) { return number_text("%.10G", x); }
// At 10 digits a widened 4-byte 0.1 would print as 0.1000000015; 7 digits give 0.1.
std::string num(R4 x) { return number_text("%.7G", static_cast<R8>(x)); }
std::string cols(int a, int b) { return "COLUMNS " + num(a) + "-" + num(b); }

Unit& unit_of(State& st, int unit) { return unit == 3 ? st.io.thm : st.io.in; }

std::string wrap(const std::string& text) {
  std::string out, line, word;
  const auto put_word = [&] {
    if (word.empty()) return;
    // The 1 counts the joining blank. A word longer than 78 is never split and gets a line to
    // itself.
    if (!line.empty() && line.size() + 1 + word.size() > 78) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text + "\n") {
    if (c != ' ' && c != '\n') {
      word += c;
      continue;
    }
    put_word();
    if (c == '\n') {
      out += line + "\n";
      line.clear();
    }
  }
  out.pop_back();
  return out;
}

[[noreturn]] void refuse(State& st, int unit, long line, const std::string& card,
                         const std::string& what) {
  // Only the explanation is wrapped; the heading stays on one line whatever its length.
  fail(st, card + " CARD, LINE " + num(line) + " OF " + unit_of(st, unit).name + ":\n" + wrap(what) +
               "\nCALCULATION TERMINATED!");
}

void check_flag(State& st, int unit, long line, const std::string& card, I2 flag, int col) {
  if (flag != 0 && flag != 1)
    refuse(st, unit, line, card,
           "THE LOG K FLAG IN COLUMN " + num(col) + " IS " +
               num(flag) +
               "; IT MUST BE 0 (LOG K AND ENTHALPY) OR 1 (ANALYTICAL EXPRESSION).");
}

std::string bad_count(const std::string& what, long n, long limit) {
  // Does not test the limit itself: a count within 0..limit would also be reported as above it.
  return what + " IS " + num(n) +
         (n < 0 ? std::string("; IT CANNOT BE NEGATIVE.") : ", ABOVE THE LIMIT OF " + num(limit) + ".");
}
std::string bad_number(const std::string& what, long v, long lo, long hi) {
  return what + " IS " + num(v) + "; IT MUST BE " + num(lo) + " TO " + num(hi) + ".";
}

// Entries count from 1 and restart on each card: k=7, per=5, w=15, f=4 gives P=1, COLUMNS 16-19.
std::string entry_cols(int k, int per, int w, int f) {
  const int P = (k - 1) % per;
  return cols(w * P + 1, w * P + f);
}

}  // namespace gelvarn::cards
