/*
 * Splits card text into lines and columns and turns a field into a number. The three number
 * readers share one template, which drops the blanks before parsing and accepts a field only when
 * the whole rest of it is used up.
 */
#include "tools/common/fields.h"

#include <charconv>

namespace gvt {

namespace {

// The field without its blanks (a D exponent as E) into t, read as a T.
template <class T>
bool field(const std::string& f, T* v, std::string* t) {
  for (char c : f) {
    if (c == ' ') continue;
    *t += (c == 'd' || c == 'D') ? 'e' : c;
  }
  *v = 0;
  if (t->empty()) return true;
  const char* b = t->data();
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, t->data() + t->size(), *v);
  return r.ec == std::errc() && r.ptr == t->data() + t->size();
}

}  // namespace

bool next_card(const std::string& text, std::size_t* at, std::string* card) {
  if (*at >= text.size()) return false;
  std::size_t b = text.find('\n', *at);
  if (b == std::string::npos) b = text.size();
  *card = text.substr(*at, b - *at);
  *at = b + 1;
  if (!card->empty() && card->back() == '\r') card->pop_back();
  return true;
}

std::string cols(const std::string& card, std::size_t a, std::size_t b) {
  std::string s;
  for (std::size_t k = a; k <= b; ++k) s += k - 1 < card.size() ? card[k - 1] : ' ';
  return s;
}

bool card_int(const std::string& f, int* v) {
  std::string t;
  return field(f, v, &t);
}

bool card_real(const std::string& f, float* v) {
  std::string t;
  return field(f, v, &t);
}

bool card_f3(const std::string& f, double* v) {
  std::string t;
  if (!field(f, v, &t)) return false;
  // "1500" gives 1.5, while "1500." and "15D2" stay at 1500, the D being an e in t by now.
  if (t.find_first_of(".eE") == std::string::npos) *v /= 1000.0;
  return true;
}

}  // namespace gvt
