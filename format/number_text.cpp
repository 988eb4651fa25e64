// number_text, power_text: numbers for the program's own messages.  A
// message never shows "inf" or "nan": a value that is not a finite number
// is named as such, and a power of ten too large or too small for any
// quantity of a water is shown by its bound.
#include <cmath>
#include <cstdio>

#include "format/format.h"

namespace gelvarn {

std::string number_text(const char* fmt, R8 x) {
  if (std::isnan(x)) return "NOT A NUMBER";
  if (std::isinf(x)) return x > 0.0 ? "ABOVE EVERY FINITE NUMBER" : "BELOW EVERY FINITE NUMBER";
  char b[48];
  std::snprintf(b, sizeof b, fmt, x);
  return b;
}

// 10**lg with lg written by fmt; beyond +-300 (the range of an 8-byte real)
// the bound alone.
std::string power_text(const char* fmt, R8 lg) {
  if (std::isnan(lg)) return "AN AMOUNT THAT IS NOT A NUMBER";
  if (lg > 300.0) return "MORE THAN 10**300";
  if (lg < -300.0) return "LESS THAN 10**-300";
  char b[48];
  std::snprintf(b, sizeof b, fmt, lg);
  return std::string("10**") + b;
}

}  // namespace gelvarn
