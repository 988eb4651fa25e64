// Fuzzes the card reader: the first byte of the input picks one of the
// reading formats of the program, the rest is the card (or cards) it reads.
// A malformed field must end the run through the stop routine, never crash.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/FORMAT.h"

namespace {

// Each reading format with the kinds of its items: i = I2, r = R4, d = R8,
// n = 8-character name, t = 4-character title piece, l = 78-character line.
struct Case { const char* fmt; const char* kinds; };
const Case kCases[] = {
    {"(20A4)", "tttttttttttttttttttt"},
    {" (10I1,2I2,6X,F10.5)", "iiiiiiiiiiiir"},
    {" (A8,1X,I1)", "ni"},
    {" (8F10.1)", "rrrrrrrrrr"},
    {" (A8,2X,I2,3X,3F10.2,5X,I1,9X,F10.3)", "nirrrir"},
    {" ((5(I4,F11.3)))", "iririririririr"},
    {" (5E12.5)", "rrrrr"},
    {" (I2,I3,I2,3X,4F10.0)", "iiiddrr"},
    {" ((5(I4,D11.3)))", "ididididididid"},
    {" ((4(I4,2F8.3)))", "irrirrirrirrirr"},
    {" (8F10.3)", "rrrrrrrrrrrr"},
    {" (2I5)", "ii"},
    {" (A8,2X,I2,3X,F10.0)", "nir"},
    {" (I3)", "i"},
    {" (A8,2X,I3,I1,I1,6F10.3)", "niiirrrrrr"},
    {" (2F10.3,5E12.5)", "rrrrrrr"},
    {" (6(I3,F7.3))", "iririririririr"},
    {" (A8,2X,I2,13X,2F10.2,5X,I1)", "nirdi"},
    {" (A8,2X,I2)", "ni"},
    {" (20I4)", "iiiiiiiiiiiiiiiiiiiiiiii"},
    {" (A78)", "l"},
};
constexpr int kCount = sizeof(kCases) / sizeof(kCases[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<Format> formats = [] {
    std::vector<Format> v;
    for (const Case& c : kCases) v.push_back(FORMAT(c.fmt));
    return v;
  }();
  if (size < 1) return 0;
  const int k = data[0] % kCount;
  std::string card(reinterpret_cast<const char*>(data + 1), size - 1);

  auto st = std::make_unique<State>();
  char* out = nullptr;
  std::size_t outlen = 0;
  std::FILE* con = open_memstream(&out, &outlen);
  st->io.con_out = con;
  st->io.con_in = nullptr;
  std::FILE* in = card.empty() ? std::tmpfile() : fmemopen(card.data(), card.size(), "r");
  st->io.in.fp = in;
  st->io.in.name = "fuzz.inp";
  st->io.in.owned = true;

  I2 ints[32] = {};
  R4 reals[32] = {};
  R8 doubles[32] = {};
  Name names[4] = {};
  char text[32][4] = {};
  char line[78] = {};
  std::vector<Target> targets;
  int ni = 0, nr = 0, nd = 0, nn = 0, nt = 0;
  for (const char* p = kCases[k].kinds; *p; ++p) {
    switch (*p) {
      case 'i': targets.emplace_back(ints[ni++]); break;
      case 'r': targets.emplace_back(reals[nr++]); break;
      case 'd': targets.emplace_back(doubles[nd++]); break;
      case 'n': targets.emplace_back(names[nn++]); break;
      case 't': targets.emplace_back(text[nt++], 4); break;
      case 'l': targets.emplace_back(line, 78); break;
    }
  }
  try {
    READF(*st, 1, formats[k], std::span<const Target>(targets.data(), targets.size()), k == 0);
  } catch (const StopRun&) {
  }
  if (st->io.in.fp != nullptr) std::fclose(st->io.in.fp);
  std::fclose(con);
  std::free(out);
  return 0;
}
