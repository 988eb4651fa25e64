// The shipped data files as the program reads them: both read with nothing
// in the report but the heading lines of their blocks, they define the same
// species, and their key constants are those of the published sources.
//
// A constant is checked in the form its source gives it.  The file holds
// formation constants from master species, so a row names the ligands and
// couples the source's reaction starts from (HCO3-, HPO4-2, Fe+3, OH- ...)
// and their multiples; the row holds when
//   log K(entry) - sum of coefficient x log K(ligand) = published value.
// CO2(g) in a row is the conversion CO2(g) + H2O = CO3-2 + 2 H+, formed from
// the file's own CO2(g) and CO2 entries.  docs/DATA.md lists the sources.
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

namespace {

const std::string kNatural = std::string(GELVARN_SOURCE_DIR) + "/GELVARN.THM";
const std::string kMine = std::string(GELVARN_SOURCE_DIR) + "/GELVARN-MINE.THM";

using gelvarn::name_text;

// The state after reading a data file (with an empty input deck).
struct Loaded {
  std::unique_ptr<State> st = std::make_unique<State>();
  RunResult run;
  explicit Loaded(const std::string& path) { run = run_deck(*st, slurp(path), ""); }
  int species(const std::string& name) const {
    for (int i = 1; i <= kMAXSP; ++i)
      if (name_text(st->SNAME[i]) == name) return i;
    return 0;
  }
  int mineral(const std::string& name) const {
    for (int i = 1; i <= st->NLOOK; ++i)
      if (name_text(st->NAMLK[i]) == name) return i;
    return 0;
  }
  // log K at 25 C of a species, a LOOK MIN mineral, or the CO2(g) conversion
  double logk(const std::string& name) const {
    if (name == "CO2(g)->CO3") return logk("CO2(g)") - logk("CO2");
    if (const int s = species(name)) return st->LKSP[s];
    if (const int m = mineral(name)) return st->LKLK[m];
    ADD_FAILURE() << name << " is not in the data file";
    return NAN;
  }
  // log K at t C from the analytical expression, as the program evaluates it
  double analytic(const std::string& name, double t) const {
    const double T = static_cast<float>(static_cast<float>(t) + 273.16f);
    double a[6] = {};
    if (const int s = species(name)) {
      EXPECT_EQ(st->IANSP[s], 1) << name;
      for (int k = 1; k <= 5; ++k) a[k] = st->ANSP(s, k);
    } else if (const int m = mineral(name)) {
      EXPECT_EQ(st->IANLK[m], 1) << name;
      for (int k = 1; k <= 5; ++k) a[k] = st->ANLK(m, k);
    } else {
      ADD_FAILURE() << name << " is not in the data file";
    }
    return (a[4] * T + a[2]) * T + a[1] + (a[5] / T + a[3]) / T;
  }
};

struct Term {
  const char* name;
  double coef;
};

struct Published {
  const char* entry;           // species or LOOK MIN name in the file
  double value;                // the constant as the source gives it
  std::vector<Term> ligands;   // what the source's reaction is written from
  const char* source;          // key of docs/DATA.md
};

// Both files hold every species; the minerals of the metal-bearing waters
// are in GELVARN-MINE.THM, which is the file these rows are read from.
// Mineral names differ from species names (`Cd(OH)2b` the solid, `Cd(OH)2`
// the aqueous complex).
const Published kPublished[] = {
    // mended entries
    {"FeCO3", 5.5, {}, "BWS92"},
    {"Fe(OH)3", -14.30, {{"Fe+3", 1}}, "ST07"},
    {"FeHPO4+", 9.35, {{"Fe+3", 1}, {"HPO4-2", 1}}, "GGS63"},
    {"SrSO4", 1.86, {}, "FRM90"},
    {"CaH3SiO4", 0.80, {{"H3SiO4-", 1}}, "SS74, to I = 0"},
    {"MgH3SiO4", 1.05, {{"H3SiO4-", 1}}, "SS74, to I = 0"},
    {"FeH3SiO4", 9.94, {{"Fe+3", 1}, {"H3SiO4-", 1}}, "WS65, to I = 0"},
    {"B(OH)4-", -9.24, {}, "MBS72 with Kw"},
    {"Rhodochr", -10.58, {}, "J02"},
    {"Mackinaw", -3.9, {}, "BWB00"},
    {"Quartz", -0.0254 - 1107.12 / 298.15, {}, "RI97"},
    {"HydrxApa", -58.5, {{"OH-", -1}}, "MGB77, OH- form"},
    // hydrolysis
    {"ZnOH+", -8.96, {}, "P13"},
    {"CuOH+", -7.95, {}, "P07"},
    {"Cu2OH2+2", -10.43, {}, "P07"},
    {"PbOH+", -7.46, {}, "P09"},
    {"CdOH+", -10.08, {}, "BM76"},
    {"NiOH+", -9.54, {}, "NEA05"},
    // chloride, sulfate, carbonate
    {"ZnCl+", 0.40, {}, "P13"},
    {"CuCl+", 0.83, {}, "P07"},
    {"PbCl+", 1.48, {}, "MB84"},
    {"PbCl2", 2.03, {}, "MB84"},
    {"CdCl+", 1.98, {}, "P11"},
    {"ZnSO4", 2.34, {}, "P13"},
    {"CuSO4", 2.35, {}, "P07"},
    {"PbSO4", 2.82, {}, "P09"},
    {"CdSO4", 2.37, {}, "P11"},
    {"NiSO4", 2.35, {}, "NEA05"},
    {"ZnCO3", 4.75, {}, "P13"},
    {"ZnHCO3+", 1.40, {{"HCO3-", 1}}, "P13"},
    {"CuCO3", 6.75, {}, "P07"},
    {"CuHCO3+", 1.8, {{"HCO3-", 1}}, "BM85"},
    {"PbCO3", 6.79, {}, "EB11"},
    {"PbCO32-2", 10.41, {}, "EB11"},
    {"CdCO3", 3.0, {}, "S93"},
    {"CdCO32-2", 6.4, {}, "S93"},
    {"NiCO3", 4.2, {}, "NEA05"},
    // the couples: E0 0.161 V and 0.560 V, log K = n E0 / 0.05916
    {"Cu+", 0.161 / 0.05916, {}, "NBS82"},
    {"H3AsO3", 2 * 0.560 / 0.05916, {{"H3AsO4", 1}}, "BPJ85"},
    // arsenate and arsenite acids, Fe(III) arsenate
    {"HAsO4-2", 11.81, {}, "NA03"},
    {"H2AsO4-", 18.80, {}, "NA03"},
    {"H3AsO4", 2.30, {{"H2AsO4-", 1}}, "NA03"},
    {"H2AsO3-", -9.17, {{"H3AsO3", 1}}, "NA03"},
    {"FeAsO4", 18.9, {{"Fe+3", 1}}, "LMR06"},
    {"FeHAsO4+", 9.86, {{"Fe+3", 1}, {"HAsO4-2", 1}}, "LMR06"},
    // minerals, as dissolution
    {"Smithson", 7.25, {{"CO2(g)->CO3", 1}}, "PKG00, log *Kps0"},
    {"Hydrozin", 5 * 9.199, {{"CO2(g)->CO3", 2}}, "SRG69, per Zn x 5"},
    {"Malachit", 2 * 6.34, {{"CO2(g)->CO3", 1}}, "PG02, per Cu x 2"},
    {"Zincite", 11.12, {}, "P13"},
    {"Tenorite", 7.64, {}, "P07"},
    {"Cerussit", -13.27, {}, "TL84"},
    {"Hydrocer", -16.93, {}, "M98"},
    {"Otavite", -12.10, {}, "S93"},
    {"Cd(OH)2b", 13.65, {}, "BM76"},
    {"Theophra", 11.02, {}, "NEA05"},
    {"Scorodit", -25.83, {}, "LMR06"},
    {"FeAsO4am", -23.0, {}, "LMR06"},
    {"Arsenoli", -19.72, {{"H2AsO3-", -2}, {"H3AsO3", 2}}, "NA03, H2AsO3- form"},
    {"Jarosite", -11.0, {}, "BP96"},
    {"Melanter", -2.21, {}, "RB87"},
    {"Jurbanit", -17.8, {{"OH-", -1}}, "N82, OH- form"},
    {"Basalumi", -117.7, {{"OH-", -10}}, "N82, OH- form"},
    {"Alunite", -85.4, {{"OH-", -6}}, "N82, OH- form"},
    {"Schwertm", 18.0, {}, "B96"},
};

class PublishedConstant : public ::testing::TestWithParam<Published> {};

TEST_P(PublishedConstant, HeldInTheFormOfItsSource) {
  static const Loaded nat(kNatural), mine(kMine);
  const Published& p = GetParam();
  // A mineral of the natural-water list only is read from GELVARN.THM.
  const Loaded& f = mine.species(p.entry) || mine.mineral(p.entry) ? mine : nat;
  double v = f.logk(p.entry);
  for (const Term& t : p.ligands) v -= t.coef * f.logk(t.name);
  // Cards hold three decimals; the conversions add the file's own ligands.
  EXPECT_NEAR(v, p.value, 0.006) << p.entry << " [" << p.source << "]";
}

INSTANTIATE_TEST_SUITE_P(DataFile, PublishedConstant, ::testing::ValuesIn(kPublished),
                         [](const ::testing::TestParamInfo<Published>& info) {
                           std::string s;
                           for (const char c : std::string(info.param.entry))
                             s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return s + "_" + std::to_string(info.index);
                         });

// Reaction enthalpies of the mine-water file, kJ/mol, in the form their
// sources give them: a row holds when the entry's enthalpy less those of the
// ligands named is the published value.
struct Enthalpy {
  const char* entry;
  double kj;                   // the published or composed reaction enthalpy
  std::vector<Term> ligands;   // as for the constants above
  const char* source;
};
// e-Zn(OH)2 + 2 H+ = Zn+2 + 2 H2O from the formation enthalpies of the NBS
// tables (Zn+2 -153.89, H2O -285.830, e-Zn(OH)2 -643 kJ/mol)
constexpr double kEpsZnOH2 = -153.89 + 2 * -285.830 + 643.0;
const Enthalpy kEnthalpies[] = {
    {"Smithson", -12.1, {}, "PKG00"},
    {"Hydrozin", 2 * -12.1 + 3 * kEpsZnOH2, {}, "2 ZnCO3 + 3 e-Zn(OH)2"},
    {"Hydrocer", 2 * 20.3 - 68.5, {}, "2 PbCO3 + PbO + H2O"},
    {"Theophra", -82.1, {}, "ORNL"},
    {"Jarosite", -45.0, {}, "BP96"},
    {"CuSO4", 1.22 * 4.184, {}, "older compilations"},
    {"CdSO4", 1.08 * 4.184, {}, "older compilations"},
    {"ZnSO4", 6.0, {}, "P13"},
    {"NiSO4", 6.0, {}, "NEA05"},
    {"H2AsO3-", 27.4, {{"H3AsO3", 1}}, "NBS82"},
};

TEST(DataFile, EnthalpiesOfTheMineWaterFile) {
  const Loaded mine(kMine);
  const auto dh = [&](const char* name) -> double {
    if (const int s = mine.species(name)) return mine.st->DHSP[s];
    if (const int m = mine.mineral(name)) return mine.st->DHLK[m];
    ADD_FAILURE() << name << " is not in the data file";
    return NAN;
  };
  for (const Enthalpy& e : kEnthalpies) {
    double v = dh(e.entry);
    for (const Term& t : e.ligands) v -= t.coef * dh(t.name);
    // Cards hold three decimals of kcal/mol.
    EXPECT_NEAR(v * 4.184, e.kj, 0.01) << e.entry << " [" << e.source << "]";
  }
}

TEST(DataFile, TheMineralsOfMineWatersFollowTheirEnthalpies) {
  const Loaded mine(kMine);
  // Hydrozincite dissolves with about -272 kJ: at 12 C its log K is about
  // 2.2 above the 25 C value, and the 12 C constant of the program follows
  // the van 't Hoff form of the card.
  const int hz = mine.mineral("Hydrozin");
  ASSERT_GT(hz, 0);
  const double R = 8.314462618e-3 * std::log(10.0);
  const double dh = mine.st->DHLK[hz] * 4.184;
  const double at12 = mine.st->LKLK[hz] - dh / R * (1 / 285.15 - 1 / 298.15);
  EXPECT_GT(at12 - mine.st->LKLK[hz], 2.0);
  EXPECT_LT(at12 - mine.st->LKLK[hz], 2.4);
  // The second acid step of arsenous acid, H2AsO3- = HAsO3-2 + H+, takes up
  // heat as the first does: its log K grows with temperature.
  const double step25 = mine.analytic("HAsO3-2", 25.0) - mine.st->LKSP[mine.species("H2AsO3-")];
  const double step60 = mine.analytic("HAsO3-2", 60.0) -
                        (mine.st->LKSP[mine.species("H2AsO3-")] -
                         mine.st->DHSP[mine.species("H2AsO3-")] * 4.184 / R * (1 / 333.15 - 1 / 298.15));
  EXPECT_NEAR(step25, -23.27 + 9.17, 0.006);
  EXPECT_GT(step60, step25 + 0.5);
  // The 40 slots of the LOOK MIN list: 39 minerals and one free for a deck.
  EXPECT_EQ(mine.st->NLOOK, 39);
  for (const char* gone : {"FeS(ppt)", "Hematite", "Azurite"}) EXPECT_EQ(mine.mineral(gone), 0) << gone;
}

// Temperature functions that were mended, away from 25 C.
TEST(DataFile, MendedTemperatureFunctions) {
  const Loaded nat(kNatural);
  // B(OH)4-: B(OH)3 + OH- = B(OH)4- of Mesmer, Baes & Sweeton (1972) with the
  // file's ion product of water.
  for (const double t : {0.0, 50.0, 100.0}) {
    const double T = t + 273.15;
    const double mbs = 28.6059 + 0.012078 * T + 1573.21 / T - 13.2258 * std::log10(T);
    EXPECT_NEAR(nat.analytic("B(OH)4-", t) - nat.analytic("OH-", t), mbs, 0.002) << t;
  }
  // Hydroxyapatite: the solubility product of the OH- form is constant from
  // 5 to 37 C (McDowell, Gregory & Brown 1977).
  for (const double t : {5.0, 15.0, 37.0})
    EXPECT_NEAR(nat.analytic("HydrxApa", t) + nat.analytic("OH-", t), -58.5, 0.002) << t;
  // Quartz: log K = -0.0254 - 1107.12/T (Rimstidt 1997).
  for (const double t : {0.0, 60.0, 100.0})
    EXPECT_NEAR(nat.analytic("Quartz", t), -0.0254 - 1107.12 / (t + 273.15), 0.002) << t;
}

// Both files are read without a message, and they hold the same species:
// the mine-water file differs only in its LOOK MIN list and sums.
TEST(DataFile, BothFilesReadCleanAndHoldTheSameSpecies) {
  const Loaded nat(kNatural), mine(kMine);
  for (const Loaded* f : {&nat, &mine}) {
    EXPECT_EQ(f->run.status, 0) << f->run.console;
    // After the heading of the data file, only the headings of its blocks.
    const std::string head = "THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n";
    const std::size_t at = f->run.report.find(head);
    ASSERT_NE(at, std::string::npos) << f->run.report;
    // Then the end line of the run, which held no problem.
    EXPECT_EQ(f->run.report.substr(at + head.size()),
              " ELEMENTS\n SPECIES\n LOOK MIN\n SUMS\n\n END OF THE INPUT FILE: THE RUN IS COMPLETE.\n");
  }
  EXPECT_EQ(nat.st->NLOOK, 37);
  EXPECT_EQ(mine.st->NLOOK, 39);
  int defined = 0;
  for (int i = 1; i <= kMAXSP; ++i) {
    EXPECT_EQ(nat.st->SNAME[i], mine.st->SNAME[i]) << i;
    EXPECT_EQ(nat.st->LKSP[i], mine.st->LKSP[i]) << i;
    EXPECT_EQ(nat.st->NCOMP[i], mine.st->NCOMP[i]) << i;
    if (nat.st->NCOMP[i] > 0) ++defined;
  }
  EXPECT_LE(defined, kMAXSP);
  EXPECT_EQ(defined, 210) << "species with a reaction, H+, e-, water and masters included";
  // Numbers 160 and 187 are left free: Zn(SO4)2-2 and PbHCO3+, which no
  // source gives, were taken out without moving the species after them.
  for (const int free : {160, 187}) {
    EXPECT_EQ(mine.st->NCOMP[free], 0) << free;
    EXPECT_EQ(mine.species("ZnSO42-2") + mine.species("PbHCO3+"), 0);
  }
  EXPECT_EQ(mine.species("FeH2AsO4"), 212);
}

}  // namespace
