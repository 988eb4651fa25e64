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
    {"Azurite", 3 * 6.30, {{"CO2(g)->CO3", 2}}, "PG02, per Cu x 3"},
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
    EXPECT_EQ(f->run.report.substr(at + head.size()), " ELEMENTS\n SPECIES\n LOOK MIN\n SUMS\n");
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
  EXPECT_EQ(defined, 212) << "species with a reaction, H+, e-, water and masters included";
}

}  // namespace
