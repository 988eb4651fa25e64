// The full names of the LOOK MIN minerals of the shipped data files, by the name
// of their cards, for the tables and figures of the tools: written by thermo/gen.py
// with the files themselves (do not edit; data.generated holds it to them).  A
// report whose data file has another SHA-256 keeps the names of its cards.
#pragma once

namespace gvt {

struct MineralName {
  const char* card;  // columns 1-8 of the LOOK MIN card
  const char* full;  // the name the tools show
};
struct NamedDataFile {
  const char* file;    // the shipped name
  const char* sha256;  // of its bytes
  const MineralName* names;
  int n;
};

inline constexpr MineralName kNAMES0[] = {{"Calcite", "Calcite"}, {"Aragonit", "Aragonite"}, {"Dolomite", "Dolomite"}, {"Siderite", "Siderite"}, {"Rhodochr", "Rhodochrosite"}, {"Strontia", "Strontianite"}, {"Witherit", "Witherite"}, {"Magnesit", "Magnesite"}, {"Gypsum", "Gypsum"}, {"Anhydrit", "Anhydrite"}, {"Celestit", "Celestite"}, {"Barite", "Barite"}, {"Halite", "Halite"}, {"Sylvite", "Sylvite"}, {"Fluorite", "Fluorite"}, {"Mirabili", "Mirabilite"}, {"Quartz", "Quartz"}, {"Chalcedy", "Chalcedony"}, {"SiO2(a)", "SiO2(am)"}, {"Gibbsite", "Gibbsite"}, {"Al(OH)3a", "Al(OH)3(am)"}, {"Kaolinit", "Kaolinite"}, {"Fe(OH)3a", "Fe(OH)3(am)"}, {"Goethite", "Goethite"}, {"Hematite", "Hematite"}, {"Pyrolusi", "Pyrolusite"}, {"Brucite", "Brucite"}, {"HydrxApa", "Hydroxyapatite"}, {"FluorApa", "Fluorapatite"}, {"Vivianit", "Vivianite"}, {"Strengit", "Strengite"}, {"FeS(ppt)", "FeS(ppt)"}, {"Mackinaw", "Mackinawite"}, {"CO2(g)", "CO2(g)"}, {"O2(g)", "O2(g)"}, {"H2(g)", "H2(g)"}, {"H2S(g)", "H2S(g)"}};
inline constexpr MineralName kNAMES1[] = {{"Calcite", "Calcite"}, {"Dolomite", "Dolomite"}, {"Siderite", "Siderite"}, {"Rhodochr", "Rhodochrosite"}, {"Gypsum", "Gypsum"}, {"Barite", "Barite"}, {"Fluorite", "Fluorite"}, {"Quartz", "Quartz"}, {"SiO2(a)", "SiO2(am)"}, {"Gibbsite", "Gibbsite"}, {"Al(OH)3a", "Al(OH)3(am)"}, {"Kaolinit", "Kaolinite"}, {"Alunite", "Alunite"}, {"Jurbanit", "Jurbanite"}, {"Basalumi", "Basaluminite"}, {"Fe(OH)3a", "Fe(OH)3(am)"}, {"Goethite", "Goethite"}, {"Jarosite", "Jarosite"}, {"Schwertm", "Schwertmannite"}, {"Melanter", "Melanterite"}, {"Scorodit", "Scorodite"}, {"FeAsO4am", "FeAsO4(am)"}, {"Arsenoli", "Arsenolite"}, {"Mackinaw", "Mackinawite"}, {"Pyrite", "Pyrite"}, {"Smithson", "Smithsonite"}, {"Hydrozin", "Hydrozincite"}, {"Zincite", "Zincite"}, {"Sphaleri", "Sphalerite"}, {"Tenorite", "Tenorite"}, {"Malachit", "Malachite"}, {"Cerussit", "Cerussite"}, {"Anglesit", "Anglesite"}, {"Hydrocer", "Hydrocerussite"}, {"Galena", "Galena"}, {"Otavite", "Otavite"}, {"Cd(OH)2b", "beta-Cd(OH)2"}, {"Theophra", "Theophrastite"}, {"CO2(g)", "CO2(g)"}};

inline constexpr NamedDataFile kMINERAL_NAMES[] = {{"GELVARN.THM", "97161faa8de043e65be9b97408a3a601dc16a1742e493dd2f47382174c0f6498", kNAMES0, 37}, {"GELVARN-MINE.THM", "d03cc3354227fd05d7ac94394c72ec3f8ece70fe853bd1e72a112578efc64f69", kNAMES1, 39}};

}  // namespace gvt
