// Fuzzes the card reader.  The first byte of the input picks one of the
// program's reading formats, the second the length of the list it reads
// (up to 64 items, so that format reversion reads further cards), and the
// rest is the card or cards.  What was read is echoed with the writing
// format the program pairs with it, to a report held in memory.
// A malformed field must end the run through the stop routine, with a
// message on the console; a field that reads must echo without a NUL byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/format.h"
#include "fuzz/FUZZ.h"

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::StopRun;
using gelvarn::Target;
using gelvarn::format;
using gelvarn::readf;
using gelvarn::write;

namespace {

// A reading format, the writing format of its echo, and the kinds of the
// items of one pass through the format (repeated for longer lists):
// i = I2, r = R4, d = R8, n = 8-character name, t = 4-character title
// piece, c = 1-character text, l = 78-character line.
struct Case {
  const char* read;
  const char* echo;
  const char* kinds;
};
// One row a reading format of the program and its echo.
const Case kCases[] = {
    {"(20A4)", " (//1X,20A4)", "tttttttttttttttttttt"},
    {" (10I1,2I2,6X,F10.5)", " (1X,10I1,2I2,6X,F10.5)", "iiiiiiiiiiiir"},
    {" (A8,1X,A1)", " (1X,'** ',A8,' **  ',A1)", "nc"},
    {" (8F10.1)", " (1X,8G10.3)", "r"},
    {" (A8,2X,I2,3X,3F10.2,5X,I1,9X,F10.3)", " (1X,A8,2X,I2,3X,3G10.3,5X,I1,9X,F10.3)",
     "nirrrir"},
    {" ((5(I4,F11.3)))", " ((1X,5(I4,G11.3)))", "ir"},
    {" (5E12.5)", " (1X,1P5E12.4)", "r"},
    {" (I2,I3,I2,3X,4F10.0)", " (1X,I2,I3,I2,3X,4G10.3)", "iiiddrr"},
    {" ((5(I4,D11.3)))", " ((1X,5(I4,1PD11.3)))", "id"},
    {" ((4(I4,2F8.3)))", " ((1X,4(I4,2F8.3)))", "irr"},
    {" (8F10.3)", " (1X,8G10.3)", "r"},
    {" (2I5)", " (1X,2I5)", "ii"},
    {" (A8,2X,I2,3X,F10.0)", " (1X,A8,2X,I2,3X,F10.0)", "nir"},
    {" (I3)", " (/1X,I3)", "i"},
    {" (A8,2X,I3,I1,I1,6F10.3)", " (1X,A8,2X,I3,I1,I1,6F10.3)", "niiirrrrrr"},
    {" (2F10.3,5E12.5)", " (1X,2F10.3,5G11.5)", "rrrrrrr"},
    {" (6(I3,F7.3))", " (1X,6(I3,F7.3))", "ir"},
    {" (A8,2X,I2,13X,2F10.2,5X,I1)", " (1X,A8,2X,I2,13X,2G10.3,5X,I1)", "nirdi"},
    {" (A8,2X,I2)", " (1X,A8,2X,I2)", "ni"},
    {" (20I4)", " (1X,20I4)", "i"},
    {" (A78)", " (1X,A78)", "l"},
};
constexpr int kCount = sizeof(kCases) / sizeof(kCases[0]);
constexpr int kMaxItems = 64;

[[noreturn]] void broken(const char* rule, const std::string& text) {
  std::fprintf(stderr, "fuzz_record: %s\n%s\n", rule, text.c_str());
  std::abort();
}

}  // namespace

int fuzz_record(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Format> reads = [] {
    std::vector<Format> v;
    for (const Case& c : kCases) v.push_back(format(c.read));
    return v;
  }();
  static const std::vector<Format> echoes = [] {
    std::vector<Format> v;
    for (const Case& c : kCases) v.push_back(format(c.echo));
    return v;
  }();
  if (size < 2) return 0;
  const int k = data[0] % kCount;
  const int n = 1 + data[1] % kMaxItems;
  std::string cards(reinterpret_cast<const char*>(data + 2), size - 2);

  auto st = std::make_unique<State>();
  char* con = nullptr;
  std::size_t conlen = 0;
  char* rep = nullptr;
  std::size_t replen = 0;
  st->io.con_in = nullptr;
  st->io.con_out = open_memstream(&con, &conlen);
  st->io.rep.fp = open_memstream(&rep, &replen);
  st->io.rep.name = "fuzz.rep";
  st->io.rep.owned = true;
  st->io.in.fp = cards.empty() ? std::tmpfile() : fmemopen(cards.data(), cards.size(), "r");
  st->io.in.name = "fuzz.inp";
  st->io.in.owned = true;

  // The list: n items, the kinds of one pass repeated.
  I2 ints[kMaxItems] = {};
  R4 reals[kMaxItems] = {};
  R8 doubles[kMaxItems] = {};
  Name names[kMaxItems] = {};
  char text[kMaxItems][78] = {};
  std::vector<Target> targets;
  std::vector<Item> items;
  const std::string kinds = kCases[k].kinds;
  for (int j = 0; j < n; ++j) {
    switch (kinds[static_cast<std::size_t>(j) % kinds.size()]) {
      case 'i': targets.emplace_back(ints[j]); items.emplace_back(ints[j]); break;
      case 'r': targets.emplace_back(reals[j]); items.emplace_back(reals[j]); break;
      case 'd': targets.emplace_back(doubles[j]); items.emplace_back(doubles[j]); break;
      case 'n': targets.emplace_back(names[j]); items.emplace_back(names[j]); break;
      case 't': targets.emplace_back(text[j], 4); items.emplace_back(text[j], 4); break;
      case 'c': targets.emplace_back(text[j], 1); items.emplace_back(text[j], 1); break;
      default: targets.emplace_back(text[j], 78); items.emplace_back(text[j], 78); break;
    }
  }
  bool stopped = false;
  try {
    if (readf(*st, 1, reads[k], std::span<const Target>(targets.data(), targets.size()), k == 0))
      write(*st, 2, echoes[k], std::span<const Item>(items.data(), items.size()));
  } catch (const StopRun& s) {
    stopped = true;
    if (s.status == 0) broken("a malformed card ended the run with status 0", cards);
  }
  if (st->io.in.fp != nullptr) std::fclose(st->io.in.fp);
  if (st->io.rep.fp != nullptr) std::fclose(st->io.rep.fp);
  std::fclose(st->io.con_out);
  const std::string report(rep, replen), console(con, conlen);
  std::free(rep);
  std::free(con);

  if (report.find('\0') != std::string::npos) broken("a NUL byte in the report", report);
  for (int j = 0; j < n && !stopped; ++j) {
    const R8 x = kinds[static_cast<std::size_t>(j) % kinds.size()] == 'd' ? doubles[j] : reals[j];
    if (x != x || x - x != 0) broken("a field read as a value that is not finite", cards);
  }
  if (stopped && console.find("Stop - Program terminated.") == std::string::npos)
    broken("a stop without the stop line on the console", console);
  if (stopped && console.find("ERROR READING FILE") == std::string::npos &&
      console.find("UNEXPECTED END OF FILE") == std::string::npos)
    broken("a stop without a message naming the file", console);
  return 0;
}
