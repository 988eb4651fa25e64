// FORMAT: not yet built.
#include "format/FORMAT.h"

// The text is copied, so the view need not outlive the call.
Format FORMAT(std::string_view text) { Format f; f.text = std::string(text); return f; }
// Item i starts at t[4 * i], so the last covers t[76] to t[79] and the title must hold 80
// characters.
std::array<Item, 20> title_items(const Title& t) {
  return {Item(&t[0], 4), Item(&t[4], 4), Item(&t[8], 4), Item(&t[12], 4), Item(&t[16], 4),
          Item(&t[20], 4), Item(&t[24], 4), Item(&t[28], 4), Item(&t[32], 4), Item(&t[36], 4),
          Item(&t[40], 4), Item(&t[44], 4), Item(&t[48], 4), Item(&t[52], 4), Item(&t[56], 4),
          Item(&t[60], 4), Item(&t[64], 4), Item(&t[68], 4), Item(&t[72], 4), Item(&t[76], 4)};
}
// The slices match those of title_items, so a field has the same place in reading and writing.
std::array<Target, 20> title_targets(Title& t) {
  return {Target(&t[0], 4), Target(&t[4], 4), Target(&t[8], 4), Target(&t[12], 4),
          Target(&t[16], 4), Target(&t[20], 4), Target(&t[24], 4), Target(&t[28], 4),
          Target(&t[32], 4), Target(&t[36], 4), Target(&t[40], 4), Target(&t[44], 4),
          Target(&t[48], 4), Target(&t[52], 4), Target(&t[56], 4), Target(&t[60], 4),
          Target(&t[64], 4), Target(&t[68], 4), Target(&t[72], 4), Target(&t[76], 4)};
}
