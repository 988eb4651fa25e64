// The reader's helpers (input/cards.cpp): the lists of read targets and
// write items that READ builds once a card has said how long they are, the
// numbers and column ranges of its messages, and the message that refuses a
// card and ends the run.  READ, its blocks and their checks use them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "data/STATE.h"
#include "format/format.h"

namespace gelvarn::cards {

// ---------------------------------------------------------------------------
// Read and write lists whose length is known only once a card has been read,
// filled from the front; nothing is allocated.

constexpr std::size_t kLIST = 3 * kMAXRXN;  // the longest list: 30 reaction triples

struct Targets {
  std::array<Target, kLIST> v;
  std::size_t n = 0;
};
struct Items {
  std::array<Item, kLIST> v;
  std::size_t n = 0;
};

inline Targets no_targets() { return {}; }
inline Items no_items() { return {}; }
inline void add(Targets& l, Target t) { l.v[l.n++] = t; }
inline void add(Items& l, Item t) { l.v[l.n++] = t; }
inline std::span<const Target> all(const Targets& l) { return {l.v.data(), l.n}; }
inline std::span<const Item> all(const Items& l) { return {l.v.data(), l.n}; }

// ---------------------------------------------------------------------------
// Names, numbers and messages.

// Name n holds the 8 characters of text.
bool is(const Name& n, const char* text);
// The 8 characters of text as a name.
Name name8(const char* text);
// Numbers as a message shows them: whole, 8-byte to 10 digits, 4-byte to 7.
std::string num(int v);
std::string num(long v);
std::string num(R8 x);
std::string num(R4 x);
// "COLUMNS a-b".
std::string cols(int a, int b);
// The unit being read: 3 the data file, else the input file.
Unit& unit_of(State& st, int unit);

// Text broken into lines of at most 78 columns at blanks (a line break in
// the text is kept).
std::string wrap(const std::string& text);

// Ends the run: the card that holds the value, then what is wrong with it.
[[noreturn]] void refuse(State& st, int unit, long line, const std::string& card,
                         const std::string& what);

// Line of entry k of n entries read `per` to a card, the last card at `last`.
inline long line_of(long last, int n, int per, int k) {
  return last - ((n - 1) / per - (k - 1) / per);
}

// The log K flag of a card: 0 (log K and enthalpy) or 1 (analytical expression).
void check_flag(State& st, int unit, long line, const std::string& card, I2 flag, int col);

// What is wrong with a count n outside 0..limit.
std::string bad_count(const std::string& what, long n, long limit);
// What is wrong with a number v outside lo..hi.
std::string bad_number(const std::string& what, long v, long lo, long hi);

// Entry k of a list read `per` to a card of fields `w` columns wide: its
// first field, of width f.
std::string entry_cols(int k, int per, int w, int f);

// ---------------------------------------------------------------------------
// Reading a list of values from cards.

// n values V[1..n] read with one format and, when echo, written with another.
template <class T>
void read_list(State& st, int u, const Format& fr, const Format& fw, bool echo, int n, T* V) {
  Targets in = no_targets();
  for (int K = 1; K <= n; ++K) add(in, Target(V[K]));
  readf(st, u, fr, all(in));
  if (!echo) return;
  Items out = no_items();
  for (int K = 1; K <= n; ++K) add(out, Item(V[K]));
  write(st, 2, fw, all(out));
}

// n pairs (L[J], C[J]), J = 1..n, likewise.
template <class T>
void read_pairs(State& st, int u, const Format& fr, const Format& fw, bool echo, int n, I2* L, T* C) {
  Targets in = no_targets();
  for (int J = 1; J <= n; ++J) {
    add(in, Target(L[J]));
    add(in, Target(C[J]));
  }
  readf(st, u, fr, all(in));
  if (!echo) return;
  Items out = no_items();
  for (int J = 1; J <= n; ++J) {
    add(out, Item(L[J]));
    add(out, Item(C[J]));
  }
  write(st, 2, fw, all(out));
}

}  // namespace gelvarn::cards
