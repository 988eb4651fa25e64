// gelvarn_kit: writes decks of the random-water kit (tests/common/KIT.h),
// one problem a deck, for the measurement run of tests/kit/measure.sh:
//   gelvarn_kit GELVARN.THM FAMILY FIRST COUNT DIR
// writes DIR/<family><number>.inp for the waters FIRST .. FIRST+COUNT-1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/KIT.h"
#include "common/RUNDECK.h"

int main(int argc, char** argv) {
  if (argc != 6 || std::string(argv[2]).size() != 1) {
    std::fprintf(stderr, "usage: gelvarn_kit GELVARN.THM FAMILY FIRST COUNT DIR\n");
    return 2;
  }
  const std::string thm = slurp(argv[1]);
  if (thm.empty()) {
    std::fprintf(stderr, "gelvarn_kit: cannot read %s\n", argv[1]);
    return 2;
  }
  const KitData data = kit_data(thm);
  const char family = argv[2][0];
  const unsigned first = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  const unsigned count = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
  for (unsigned i = first; i < first + count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%c%06u.inp", family, i);
    std::ofstream out(std::string(argv[5]) + name, std::ios::binary);
    out << kit_deck(data, family, i);
    if (!out) {
      std::fprintf(stderr, "gelvarn_kit: cannot write %s%s\n", argv[5], name);
      return 1;
    }
  }
  return 0;
}
