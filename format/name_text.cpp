// name_text: an 8-character name as text for a message: zero bytes (a name
// no card has set) shown as blanks, trailing blanks cut.
#include "format/format.h"

namespace gelvarn {

std::string name_text(const Name& n) {
  std::string s;
  for (char c : n) s += (c == '\0') ? ' ' : c;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace gelvarn
