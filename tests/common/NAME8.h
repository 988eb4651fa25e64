// nm: an 8-character name for a test, blank-padded as a card gives it.
#pragma once

#include <algorithm>
#include <cstring>

#include "data/STATE.h"

inline Name nm(const char* s) {
  Name n;
  n.fill(' ');
  std::memcpy(n.data(), s, std::min<std::size_t>(std::strlen(s), n.size()));
  return n;
}
