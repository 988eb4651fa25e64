// Fuzzes a whole run: the input holds a data file and an input deck,
// separated by a line "@@@@".  Each run starts from a fresh state in a
// scratch directory, with the report and the listing written there.  A run
// must end through the stop routine, in bounded time, whatever it reads.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/ROUTINES.h"
#include "format/FORMAT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "gelvarn-fuzz-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) std::abort();
    return t;
  }();
  std::string all(reinterpret_cast<const char*>(data), size);
  std::string thm, deck;
  const std::size_t sep = all.find("@@@@\n");
  if (sep == std::string::npos) {
    deck = all;
  } else {
    thm = all.substr(0, sep);
    deck = all.substr(sep + 5);
  }
  const std::string thm_path = dir + "/GELVARN.THM", in = dir + "/deck.inp";
  std::ofstream(thm_path, std::ios::binary | std::ios::trunc) << thm;
  std::ofstream(in, std::ios::binary | std::ios::trunc) << deck;
  std::string answers = in + "\n" + dir + "/deck.rep\n" + dir + "/deck.lst\n";

  auto st = std::make_unique<State>();
  st->io.thm_path = thm_path;
  std::FILE* con_in = fmemopen(answers.data(), answers.size(), "r");
  std::FILE* con_out = std::fopen("/dev/null", "w");
  st->io.con_in = con_in;
  st->io.con_out = con_out;
  RUN(*st);
  std::fclose(con_in);
  std::fclose(con_out);
  return 0;
}
