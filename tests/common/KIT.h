// KIT: random natural waters for the convergence tests, one problem a deck.
// Every water is drawn inside the stability field of water: pH 1.5 to 12.5,
// 0 to 99 C, pe between the H2 and O2 boundaries at that temperature; the
// eight major elements (Ca, Mg, Na, K, Si, Cl, C, S) from 1e-5 to 0.5 mol/kg
// with the charges of the major ions balanced within 10 per cent; none to
// all of the other elements of the data file's ELEMENTS block as traces
// (1e-9 to 1e-4 mol/kg).  Four families:
//   'a'  pH and pe fixed;
//   'b'  pH from the charge balance (IOPT(2) = 1);
//   'c'  one step to equilibrium with one to three of calcite, gypsum,
//        gibbsite, quartz and Fe(OH)3a (IOPT(3) = 5);
//   'd'  one reaction step adding O2 with pe an unknown (IOPT(3) = 3,
//        IOPT(5) = 1), with Fe(OH)3a held at equilibrium in every other
//        water.
// and three of mine waters, read with GELVARN-MINE.THM: pH 2 to 5, 5 to 35 C,
// Fe, Al and sulfate of acid drainage, the other elements as traces:
//   'm'  one step to equilibrium with one to three of gypsum, Fe(OH)3a,
//        Al(OH)3a and jarosite (IOPT(3) = 5);
//   'n'  pH from the charge balance (IOPT(2) = 1);
//   'p'  one step to equilibrium with one to three of the minerals of acid
//        drainage: those of 'm', jurbanite, basaluminite and melanterite
//        (IOPT(3) = 5).
// A water is fixed by its family and its number alone (a 64-bit mix of the
// two seeds its generator), so any one of them can be made again by itself.
#pragma once

#include <array>
#include <string>
#include <vector>

// What the generator takes from the data file: the elements of the
// ELEMENTS block, the valence of every species, and the LOOK MIN entries
// (whose reactions give the minerals of family 'c' and 'd').
struct KitMineral {
  std::string name;                      // 8 characters, as in the file
  std::vector<std::pair<int, double>> pairs;  // species number, coefficient
  double logk = 0, dh = 0;
  bool analytic = false;
  std::array<double, 5> an{};
};

struct KitData {
  std::vector<int> elements;             // element numbers 4..30 of the ELEMENTS block
  std::array<double, 251> valence{};     // operational valence by species number
  std::vector<KitMineral> look;          // the LOOK MIN entries
};

// Reads the data the generator needs from the text of a data file.
KitData kit_data(const std::string& thm_text);

// The deck of water `index` of `family` ('a', 'b', 'c', 'd', 'm', 'n' or 'p').
std::string kit_deck(const KitData& data, char family, unsigned index);
