// The header recogniser on headers as laboratories and spreadsheets write
// them, and the formula weights the conversions rest on.
#include "tools/sheets/columns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gvt::Quantity;

// One row pairs a header with what recognise_column must make of it. Rows are filled by position
// and leave off trailing fields, which then take the defaults below. The order of the fields is
// therefore part of the table: a new field belongs at the end with a default, since one put in the
// middle would shift the values of the rows that spell out the later fields.
struct HeaderCase {
  // The text goes to recognise_column unchanged, and each failure message prints it, so a failing
  // row is found by its header.
  const char* header;
  // For a header that must be refused this is Quantity::unknown. Such rows leave the other fields
  // at their defaults.
  Quantity what;
  // This is the element and not the ion: sulfate has "S", nitrate "N" and bicarbonate "C".
  const char* symbol = "";  // constituents: element, species, form, unit
  // Filled in for nitrogen and carbon, where several species share one element and have to stay
  // apart, such as NO3, NO2 and NH4, or HCO3, CO3 and ALK. It stays empty for the other elements,
  // and for DIC, which is carbon without one species.
  const char* species = "";
  // The formula that a mass is counted as, which may differ from the species: "NO3 (mg/L)" has NO3
  // and "NO3-N (mg/L)" has N, both with the species NO3. It is empty for alkalinity in meq/L or
  // mmol/L, where the header names no formula.
  const char* form = "";
  // The unit in its one normal spelling, not as the header writes it: "mval/l" has to come back as
  // "meq/L", "ug/L" as "µg/L" and "mol/kgw" as "mol/kg".
  const char* unit = "";  // "" no unit in the header
  // In the table this is 2 where the header says field, in situ, filtered or dissolved, 0 where it
  // says lab or total, and 1 where it says none of these. "Fe, filtered (ug/L)" has 2, "Fe (total)
  // [mg/L]" 0 and "Iron (mg/L)" 1.
  int prefer = 1;
};

// Short names keep a table row on one line. C stands for any constituent and not for carbon: the
// DIC row has C as its quantity and then "C" as its symbol. The redox test below uses C as well.
// Quantity::unknown has no short name, so refused headers stand out in the table.
const Quantity I = Quantity::id, PH = Quantity::ph, T = Quantity::temperature, PE = Quantity::pe,
               EH = Quantity::eh, RHO = Quantity::density, C = Quantity::constituent;

// One row a header as laboratories write it, and the column it names.
const HeaderCase kHeaders[] = {
    // Sample ids.
    {"Sample", I},
    {"Sample ID", I},
    {"sample_id", I},
    {"SampleID", I},
    {"Sample name", I},
    {"ID", I},
    {"Station", I},
    {"Station name", I},
    {"Well ID", I},
    {"Probenbezeichnung", I},
    // pH, temperature, pe, Eh, density.
    {"pH", PH},
    {"PH", PH},
    {"pH (field)", PH, "", "", "", "", 2},
    {"Field pH", PH, "", "", "", "", 2},
    {"pH_lab", PH, "", "", "", "", 0},
    {"pH [-]", PH},
    {"pH (SU)", PH},
    {"pH-Wert", PH},
    {"pH in situ", PH, "", "", "", "", 2},
    {"T", T},
    {"Temp", T},
    {"Temperature", T},
    {"Temp [°C]", T},
    {"Temp_C", T},
    {"T (ºC)", T},
    {"Water temperature (deg C)", T},
    {"Temp. (oC)", T},
    {"Temperature, field (°C)", T, "", "", "", "", 2},
    {"pe", PE},
    {"pE", PE},
    {"Eh", EH},
    {"Eh (mV)", EH},
    {"Eh_mV", EH},
    {"EH [V]", EH},
    {"Eh (mV vs SHE)", EH},
    {"Eh_SHE_mV", EH},
    {"Eh vs. SHE [mV]", EH},
    {"Density", RHO},
    {"Density (g/cm3)", RHO},
    {"rho [g/mL]", RHO},
    {"Dichte [kg/m³]", RHO},
    // Elements by symbol and by name, units in brackets, after an underscore or a blank.
    {"Ca", C, "Ca", "", "Ca"},
    {"Ca (mg/L)", C, "Ca", "", "Ca", "mg/L"},
    {"Ca [mg/l]", C, "Ca", "", "Ca", "mg/L"},
    {"Ca_mg/L", C, "Ca", "", "Ca", "mg/L"},
    {"Ca mg/L", C, "Ca", "", "Ca", "mg/L"},
    {"CA_MG/L", C, "Ca", "", "Ca", "mg/L"},
    {"Ca2+ (mg/L)", C, "Ca", "", "Ca", "mg/L"},
    {"Ca++ [mg/L]", C, "Ca", "", "Ca", "mg/L"},
    {"Ca²⁺ [mg/L]", C, "Ca", "", "Ca", "mg/L"},
    {"Calcium (mg/L)", C, "Ca", "", "Ca", "mg/L"},
    {"Calcium, dissolved (mg/L)", C, "Ca", "", "Ca", "mg/L", 2},
    {"Dissolved calcium [mg/L]", C, "Ca", "", "Ca", "mg/L", 2},
    {"Ca (mg L-1)", C, "Ca", "", "Ca", "mg/L"},
    {"Ca (mg·L⁻¹)", C, "Ca", "", "Ca", "mg/L"},
    {"Ca_mgL", C, "Ca", "", "Ca", "mg/L"},
    {"Ca (mmol/L)", C, "Ca", "", "Ca", "mmol/L"},
    {"Ca [meq/L]", C, "Ca", "", "Ca", "meq/L"},
    {"Ca (mval/l)", C, "Ca", "", "Ca", "meq/L"},
    {"Ca (mg/L as CaCO3)", C, "Ca", "", "CaCO3", "mg/L"},
    {"Mg (µg/L)", C, "Mg", "", "Mg", "µg/L"},
    {"Mg (ug/L)", C, "Mg", "", "Mg", "µg/L"},
    {"Mg (μg/l)", C, "Mg", "", "Mg", "µg/L"},
    {"Mg (mmol/kg)", C, "Mg", "", "Mg", "mmol/kg"},
    {"Mg (mol/kgw)", C, "Mg", "", "Mg", "mol/kg"},
    {"Na+ [ppm]", C, "Na", "", "Na", "ppm"},
    {"Natrium (mg/kg)", C, "Na", "", "Na", "mg/kg"},
    {"Kalium [mg/l]", C, "K", "", "K", "mg/L"},
    {"K+", C, "K", "", "K"},
    {"Fe-tot (µg/L)", C, "Fe", "", "Fe", "µg/L", 0},
    {"Fe (total) [mg/L]", C, "Fe", "", "Fe", "mg/L", 0},
    {"Fe, filtered (ug/L)", C, "Fe", "", "Fe", "µg/L", 2},
    {"Iron (mg/L)", C, "Fe", "", "Fe", "mg/L"},
    {"Cl- (mg/L)", C, "Cl", "", "Cl", "mg/L"},
    {"Chloride (mg/L)", C, "Cl", "", "Cl", "mg/L"},
    {"Chlorid [mg/l]", C, "Cl", "", "Cl", "mg/L"},
    // Sulfate and sulfur.
    {"SO4 (mg/L)", C, "S", "", "SO4", "mg/L"},
    {"SO4-- (mg/L)", C, "S", "", "SO4", "mg/L"},
    {"SO4-2 [mg/L]", C, "S", "", "SO4", "mg/L"},
    {"SO₄²⁻ [mg/L]", C, "S", "", "SO4", "mg/L"},
    {"Sulfate as SO4 (mg/L)", C, "S", "", "SO4", "mg/L"},
    {"Sulphate (mg/L)", C, "S", "", "SO4", "mg/L"},
    {"Sulfate (mg/L as S)", C, "S", "", "S", "mg/L"},
    {"SO4-S (mg/L)", C, "S", "", "S", "mg/L"},
    {"S (mg/L)", C, "S", "", "S", "mg/L"},
    // Nitrogen species: as the ion or as N.
    {"NO3 (mg/L)", C, "N", "NO3", "NO3", "mg/L"},
    {"NO3- [mg/L]", C, "N", "NO3", "NO3", "mg/L"},
    {"Nitrate (mg/L)", C, "N", "NO3", "NO3", "mg/L"},
    {"NO3-N (mg/L)", C, "N", "NO3", "N", "mg/L"},
    {"NO3_N_mg/L", C, "N", "NO3", "N", "mg/L"},
    {"N-NO3 [mg/l]", C, "N", "NO3", "N", "mg/L"},
    {"Nitrate as N (mg/L)", C, "N", "NO3", "N", "mg/L"},
    {"Nitrate-N (mg/L)", C, "N", "NO3", "N", "mg/L"},
    {"NO3 (mg N/L)", C, "N", "NO3", "N", "mg/L"},
    {"Nitrate (mg/L as N)", C, "N", "NO3", "N", "mg/L"},
    {"NO2-N (mg/L)", C, "N", "NO2", "N", "mg/L"},
    {"NH4-N (mg/L)", C, "N", "NH4", "N", "mg/L"},
    {"NH4+ (mg/L)", C, "N", "NH4", "NH4", "mg/L"},
    {"Ammonium (mg/L as N)", C, "N", "NH4", "N", "mg/L"},
    // Carbon: carbonate species and alkalinity.
    {"HCO3 (mg/L)", C, "C", "HCO3", "HCO3", "mg/L"},
    {"HCO3- [mg/l]", C, "C", "HCO3", "HCO3", "mg/L"},
    {"Bicarbonate (mg/L)", C, "C", "HCO3", "HCO3", "mg/L"},
    {"CO3 (mg/L)", C, "C", "CO3", "CO3", "mg/L"},
    {"Carbonate [mg/L]", C, "C", "CO3", "CO3", "mg/L"},
    {"Alkalinity (mg/L as CaCO3)", C, "C", "ALK", "CaCO3", "mg/L"},
    {"Alk_CaCO3_mg/L", C, "C", "ALK", "CaCO3", "mg/L"},
    {"Alkalinity as CaCO3 (mg/L)", C, "C", "ALK", "CaCO3", "mg/L"},
    {"Total alkalinity [mg/L CaCO3]", C, "C", "ALK", "CaCO3", "mg/L", 0},
    {"Alkalinity, total (mg/L as CaCO3)", C, "C", "ALK", "CaCO3", "mg/L", 0},
    {"Alkalinity (mg/L as HCO3)", C, "C", "ALK", "HCO3", "mg/L"},
    {"Alk (meq/L)", C, "C", "ALK", "", "meq/L"},
    {"ALKALINITY_MEQ/L", C, "C", "ALK", "", "meq/L"},
    {"Alkalinity (mmol/L)", C, "C", "ALK", "", "mmol/L"},
    {"DIC (mmol/L)", C, "C", "", "C", "mmol/L"},
    // Silica, phosphate, minor and trace elements.
    {"SiO2 (mg/L)", C, "Si", "", "SiO2", "mg/L"},
    {"Silica [mg/L]", C, "Si", "", "SiO2", "mg/L"},
    {"Si (mg/L)", C, "Si", "", "Si", "mg/L"},
    {"SiO2 (mg/L as Si)", C, "Si", "", "Si", "mg/L"},
    {"PO4 (mg/L)", C, "P", "", "PO4", "mg/L"},
    {"PO4-P (mg/L)", C, "P", "", "P", "mg/L"},
    {"Orthophosphate as P (mg/L)", C, "P", "", "P", "mg/L"},
    {"P (µg/L)", C, "P", "", "P", "µg/L"},
    {"F- (mg/L)", C, "F", "", "F", "mg/L"},
    {"Fluoride", C, "F", "", "F"},
    {"Br (µmol/L)", C, "Br", "", "Br", "µmol/L"},
    {"B (mg/L)", C, "B", "", "B", "mg/L"},
    {"Sr (µg/L)", C, "Sr", "", "Sr", "µg/L"},
    {"Mn (µg/L)", C, "Mn", "", "Mn", "µg/L"},
    {"Zn (µg/L)", C, "Zn", "", "Zn", "µg/L"},
    {"Cu (ug/L)", C, "Cu", "", "Cu", "µg/L"},
    {"Pb [µg/L]", C, "Pb", "", "Pb", "µg/L"},
    {"Cd_ug/L", C, "Cd", "", "Cd", "µg/L"},
    {"Ni (µg/l)", C, "Ni", "", "Ni", "µg/L"},
    {"As (µg/L)", C, "As", "", "As", "µg/L"},
    {"Arsenic, total (ug/L)", C, "As", "", "As", "µg/L", 0},
    {"As", C, "As", "", "As"},
    // Units and forms spelled out; the constituent's symbol in brackets.
    {"Calcium, filtered, milligrams per liter", C, "Ca", "", "Ca", "mg/L", 2},
    {"pH, water, unfiltered, field, standard units", PH, "", "", "", "", 2},
    {"Temperature, water, degrees Celsius", T},
    {"Alkalinity, filtered, field, milligrams per liter as calcium carbonate", C, "C", "ALK",
     "CaCO3", "mg/L", 2},
    {"Nitrate plus nitrite, filtered, milligrams per liter as nitrogen", C, "N", "NO3", "N", "mg/L",
     2},
    {"Iron, filtered, micrograms per liter", C, "Fe", "", "Fe", "µg/L", 2},
    {"Sodium (Na) mg/L", C, "Na", "", "Na", "mg/L"},
    {"Sulfate (SO4) [mg/L]", C, "S", "", "SO4", "mg/L"},
    {"Nitrate (NO3-N) (mg/L)", C, "N", "NO3", "N", "mg/L"},
    {"Eh, millivolts", EH},
    {"Ca (Mg) mg/L", Quantity::unknown},
    // French names in the plural, as French laboratories write them; German
    // names of the nitrogen and phosphate forms and of the acid capacity
    // to pH 4.3 (the alkalinity in mmol/L); "Bore" a well, but with a
    // concentration the French boron.
    {"Sulfates (mg/l)", C, "S", "", "SO4", "mg/L"},
    {"Sulfates (SO4) mg/l", C, "S", "", "SO4", "mg/L"},
    {"Sulfate-S (mg/L)", C, "S", "", "S", "mg/L"},
    {"Sulfate S (mg/L)", C, "S", "", "S", "mg/L"},
    {"Chlorures (mg/l)", C, "Cl", "", "Cl", "mg/L"},
    {"Fluorures (mg/l)", C, "F", "", "F", "mg/L"},
    {"Bromures (µg/l)", C, "Br", "", "Br", "µg/L"},
    {"Nitrates (mg/l)", C, "N", "NO3", "NO3", "mg/L"},
    {"Nitrites (mg/l)", C, "N", "NO2", "NO2", "mg/L"},
    {"Phosphates (mg/l)", C, "P", "", "PO4", "mg/L"},
    {"Hydrogénocarbonates (mg/l)", C, "C", "HCO3", "HCO3", "mg/L"},
    {"Carbonates (mg/l)", C, "C", "CO3", "CO3", "mg/L"},
    {"Bicarbonate alkalinity as CaCO3 (mg/L)", C, "C", "HCO3", "CaCO3", "mg/L"},
    {"TAC (mg/l CaCO3)", C, "C", "ALK", "CaCO3", "mg/L"},
    {"Fer dissous (µg/l)", C, "Fe", "", "Fe", "µg/L", 2},
    {"Bore (mg/l)", C, "B", "", "B", "mg/L"},
    {"Bore", I},
    {"Bore No.", I},
    {"Nitrat-Stickstoff [mg/l]", C, "N", "NO3", "N", "mg/L"},
    {"Ammonium-Stickstoff [mg/l]", C, "N", "NH4", "N", "mg/L"},
    {"Phosphat-P [mg/l]", C, "P", "", "P", "mg/L"},
    {"KS4,3 [mmol/l]", C, "C", "ALK", "", "mmol/L"},
    {"Säurekapazität bis pH 4,3 [mmol/l]", C, "C", "ALK", "", "mmol/L"},
    {"Hydrogencarbonat (HCO3-) [mg/l]", C, "C", "HCO3", "HCO3", "mg/L"},
    {"Kieselsäure [mg/l]", C, "Si", "", "SiO2", "mg/L"},
    {"Kupfer [µg/l]", C, "Cu", "", "Cu", "µg/L"},
    {"Ca (ppb)", C, "Ca", "", "Ca", "ppb"},
    {"Wassertemperatur [°C]", T},
    {"Temp. °C", T},
    {"Température de l'eau (°C)", T},
    {"pH terrain", PH, "", "", "", "", 2},
    {"Sample No.", I},
    {"Sample #", I},
    {"Densité (g/cm3)", RHO},
    // Not recognised: columns that are no part of the analysis, or whose
    // header adds something the tool does not understand.
    {"Date", Quantity::unknown},
    {"Time", Quantity::unknown},
    {"Lab code", Quantity::unknown},
    {"Notes", Quantity::unknown},
    {"EC (µS/cm)", Quantity::unknown},
    {"TDS (mg/L)", Quantity::unknown},
    {"Hardness (mg/L as CaCO3)", Quantity::unknown},
    {"Total hardness", Quantity::unknown},
    {"DO (mg/L)", Quantity::unknown},
    {"ORP (mV)", Quantity::unknown},
    {"ORP", Quantity::unknown},
    {"Redoxpotential [mV]", Quantity::unknown},
    {"TAC (°f)", Quantity::unknown},
    {"Eh (mV vs Ag/AgCl)", Quantity::unknown},
    {"TOC (mg/L)", Quantity::unknown},
    {"P-alkalinity (mg/L as CaCO3)", Quantity::unknown},
    {"Na+K (mg/L)", Quantity::unknown},
    {"Sample date", Quantity::unknown},
    {"Depth (m)", Quantity::unknown},
    {"Ca (ICP)", Quantity::unknown},
    {"Ca (mg/L) (mmol/L)", Quantity::unknown},
    {"SN", Quantity::unknown},
    {"CO2 (mg/L)", Quantity::unknown},
    {"NO3 (mg/L as P)", Quantity::unknown},
    {"Fe (meq/L as CaCO3) (x)", Quantity::unknown},
    {"Turbidity (NTU)", Quantity::unknown},
    {"pH (mg/L)", Quantity::unknown},
};

// Walks the whole table with checks that do not stop the test, so one run reports all the failing
// headers. That helps when a change to the recogniser for one spelling upsets others.
TEST(Columns, HeadersAsLaboratoriesWriteThem) {
  for (const HeaderCase& h : kHeaders) {
    const gvt::Column c = gvt::recognise_column(h.header);
    // The quantities are compared as integers, so that a failure prints plain numbers, and c.why
    // is added to the message.
    EXPECT_EQ(static_cast<int>(c.what), static_cast<int>(h.what)) << h.header << ": " << c.why;
    // With the wrong quantity the other fields mean nothing, and comparing them would bury the
    // failure just reported under others that follow from it.
    if (c.what != h.what) continue;
    // Symbol, species, form and unit are compared for constituents alone. How units of
    // temperature, Eh and density are converted is left to TemperatureEhAndDensityUnits.
    if (h.what == C) {
      EXPECT_EQ(c.symbol, h.symbol) << h.header;
      EXPECT_EQ(c.species, h.species) << h.header;
      EXPECT_EQ(c.form, h.form) << h.header;
      // An empty string still has its terminating zero to read, so unit[0] is 0 exactly when the
      // row expects no unit. "Fluoride" must therefore come back with has_unit false, and "F-
      // (mg/L)" with it true.
      EXPECT_EQ(c.has_unit, h.unit[0] != 0) << h.header;
      if (c.has_unit) {
        // Reached when the column has a unit. If the row expects one and the column has none, the
        // check above has already failed.
        EXPECT_EQ(c.unit.name, h.unit) << h.header;
      }
    }
    // This stands outside the block for constituents, so it holds for pH, temperature and refused
    // headers too. "Total hardness" is refused and must keep 1, although "total" gives 0 in "Fe
    // (total) [mg/L]".
    EXPECT_EQ(c.prefer, h.prefer) << h.header;
  }
}

// The redox forms as laboratories write them: each names one state of its
// element, which the deck gives apart; a column that names the element is
// its total.
TEST(Columns, RedoxFormsNameTheirStateAndElementsTheirTotal) {
  // Unlike HeaderCase this has no defaults that matter: each row gives all five fields. Species
  // and unit are not compared here.
  struct Case {
    const char* header;
    const char* symbol;
    // True when the header names one redox state, false when the column is the element's total.
    bool state;
    // The oxidation state with its sign, not the charge of the ion: 5 for nitrate, whose ion has a
    // charge of -1, and -3 for ammonium, whose ion has +1. It is 0 when state is false.
    int valence;
    const char* form;  // what a mass is of
  };
  // Different spellings of one state must agree: "Fe2+", "Fe++", "Fe+2", "Fe(II)" and "Ferrous
  // iron" all give 2. The form does not alter the state, so "SO4-S (mg/L)" is still 6 although its
  // mass is counted as S.
  const Case kCases[] = {
      {"Fe2+ (mg/L)", "Fe", true, 2, "Fe"},
      {"Fe(II) [mg/L]", "Fe", true, 2, "Fe"},
      {"Fe (II) mg/L", "Fe", true, 2, "Fe"},
      {"Fe II", "Fe", true, 2, "Fe"},
      {"Fe++", "Fe", true, 2, "Fe"},
      {"Fe+2 (µg/L)", "Fe", true, 2, "Fe"},
      {"Ferrous iron (mg/L)", "Fe", true, 2, "Fe"},
      {"Iron (Fe2+) mg/L", "Fe", true, 2, "Fe"},
      {"Fe3+", "Fe", true, 3, "Fe"},
      {"Fe+++", "Fe", true, 3, "Fe"},
      {"Fe(III) (mg/L)", "Fe", true, 3, "Fe"},
      {"Ferric (mg/L)", "Fe", true, 3, "Fe"},
      {"NO3 (mg/L)", "N", true, 5, "NO3"},
      {"NO3- (mg/L)", "N", true, 5, "NO3"},
      {"NO3-N (mg/L)", "N", true, 5, "N"},
      {"Nitrate as N (mg/L)", "N", true, 5, "N"},
      {"NO2 (mg/L)", "N", true, 3, "NO2"},
      {"NO2-N (mg/L)", "N", true, 3, "N"},
      {"Nitrite (mg/L)", "N", true, 3, "NO2"},
      {"NH4 (mg/L)", "N", true, -3, "NH4"},
      {"NH4+ (mg/L)", "N", true, -3, "NH4"},
      {"NH4-N (mg/L)", "N", true, -3, "N"},
      {"Ammonium (mg/L as N)", "N", true, -3, "N"},
      {"SO4 (mg/L)", "S", true, 6, "SO4"},
      {"SO4-S (mg/L)", "S", true, 6, "S"},
      {"Sulfate (mg/L)", "S", true, 6, "SO4"},
      {"S2- (mg/L)", "S", true, -2, "S"},
      {"S-- (mg/L)", "S", true, -2, "S"},
      {"H2S (mg/L)", "S", true, -2, "H2S"},
      {"HS- (mg/L)", "S", true, -2, "HS"},
      {"Sulfide (mg/L)", "S", true, -2, "S"},
      {"Sulfide as H2S (mg/L)", "S", true, -2, "H2S"},
      {"S(-II) (mg/L)", "S", true, -2, "S"},
      {"As(III) (µg/L)", "As", true, 3, "As"},
      {"As(V) (µg/L)", "As", true, 5, "As"},
      {"Arsenite (µg/L)", "As", true, 3, "As"},
      {"Arsenate (µg/L)", "As", true, 5, "As"},
      {"Mn(II) (µg/L)", "Mn", true, 2, "Mn"},
      {"Mn2+ (µg/L)", "Mn", true, 2, "Mn"},
      {"Cu+ (µg/L)", "Cu", true, 1, "Cu"},
      {"Cu(II) (µg/L)", "Cu", true, 2, "Cu"},
      // The element: its total.
      {"Fe (mg/L)", "Fe", false, 0, "Fe"},
      {"Fe total (mg/L)", "Fe", false, 0, "Fe"},
      {"Fe - total (mg/L)", "Fe", false, 0, "Fe"},
      {"Iron (mg/L)", "Fe", false, 0, "Fe"},
      {"N (mg/L)", "N", false, 0, "N"},
      {"Nitrogen (mg/L)", "N", false, 0, "N"},
      {"S (mg/L)", "S", false, 0, "S"},
      {"As (µg/L)", "As", false, 0, "As"},
      {"Mn (µg/L)", "Mn", false, 0, "Mn"},
      // A charge after an element of one state is only its charge.
      {"Ca2+ (mg/L)", "Ca", false, 0, "Ca"},
      {"Zn2+ (µg/L)", "Zn", false, 0, "Zn"},
  };
  for (const Case& k : kCases) {
    const gvt::Column c = gvt::recognise_column(k.header);
    // A wrong quantity ends the whole test here, so the later headers and the checks of state_name
    // and state_charge below do not run either.
    ASSERT_EQ(static_cast<int>(c.what), static_cast<int>(C)) << k.header << ": " << c.why;
    EXPECT_EQ(c.symbol, k.symbol) << k.header;
    EXPECT_EQ(c.state, k.state) << k.header;
    // Compared for totals as well, so a column without a state must report 0 and not some leftover
    // valence. "Ca2+ (mg/L)" must give 0 and not 2.
    EXPECT_EQ(c.valence, k.valence) << k.header;
    EXPECT_EQ(c.form, k.form) << k.header;
  }
  // A state that no form has, or two states in one header.
  for (const char* h : {"Fe4+ (mg/L)", "Fe(IV) (mg/L)", "Fe2+ (III)", "Ca (II) (mg/L)"})
    EXPECT_EQ(static_cast<int>(gvt::recognise_column(h).what), static_cast<int>(Quantity::unknown))
        << h;
  // The valence is written as a Roman numeral in brackets, with a minus sign inside them for a
  // negative state: -3 becomes (-III).
  EXPECT_EQ(gvt::state_name("Fe", 3), "Fe(III)");
  EXPECT_EQ(gvt::state_name("N", -3), "N(-III)");
  EXPECT_EQ(gvt::state_name("S", 6), "S(VI)");
  EXPECT_EQ(gvt::state_charge("Fe", 3), 3);
  // The result is a magnitude: sulfide with valence -2 gives 2, so the sign has to be taken from
  // the valence where it matters.
  EXPECT_EQ(gvt::state_charge("S", -2), 2);
  EXPECT_EQ(gvt::state_charge("As", 5), 0);  // arsenate: H2AsO4-, HAsO4-2, no single charge
}

// A smaller id_rank comes first. The three strict comparisons form a chain, so together they also
// put "Sample" before "Well". They fix the order and not the numbers: ranks may be renumbered, but
// two of these four must not share one.
TEST(Columns, SampleIdsRankSampleBeforeIdBeforeStationBeforeWell) {
  EXPECT_LT(gvt::recognise_column("Sample").id_rank, gvt::recognise_column("ID").id_rank);
  EXPECT_LT(gvt::recognise_column("ID").id_rank, gvt::recognise_column("Station").id_rank);
  EXPECT_LT(gvt::recognise_column("Station").id_rank, gvt::recognise_column("Well").id_rank);
}

// The scale of temperatures, Eh and densities to deg C, volts and g/cm3.
TEST(Columns, TemperatureEhAndDensityUnits) {
  struct Case {
    const char* header;
    // The number as it stands in a cell, and the same quantity in deg C, volts or g/cm3.
    double value, want;
  };
  // By hand: 285.65 K - 273.15 = 12.5, (54.5 °F - 32) / 1.8 = 12.5, and 1025 kg/m3 / 1000 = 1.025.
  // Headers without a unit have defaults that differ: a bare "Eh" is read as millivolts, so 400
  // becomes 0.4, while a bare "Density" is already in g/cm3.
  const Case kCases[] = {
      {"Temp (°C)", 12.5, 12.5},
      {"T [K]", 285.65, 12.5},
      {"Temp (°F)", 54.5, 12.5},
      {"Eh (mV)", 400, 0.4},
      {"Eh", 400, 0.4},
      {"Eh [V]", 0.4, 0.4},
      {"Density (g/cm3)", 1.025, 1.025},
      {"Density", 1.025, 1.025},
      {"Density (kg/m3)", 1025, 1.025},
  };
  for (const Case& k : kCases) {
    const gvt::Column c = gvt::recognise_column(k.header);
    ASSERT_NE(static_cast<int>(c.what), static_cast<int>(Quantity::unknown)) << k.header;
    // The offset is added after scaling, so it is in the target unit. For °F that means a scale of
    // 5/9 and an offset of -160/9: 54.5 becomes about 30.278 - 17.778 = 12.5. The tolerance allows
    // for rounding in such factors.
    EXPECT_NEAR(k.value * c.scale + c.offset, k.want, 1e-9) << k.header;
  }
}

// A data-file element the tool's table does not know, by its exact name.
TEST(Columns, AnElementOfTheDataFileByItsName) {
  // The second argument lists the element names of the data file, which are accepted beside those
  // the recogniser has built in.
  const gvt::Column c = gvt::recognise_column("Fulvate (mg/L)", {"Fulvate"});
  ASSERT_EQ(static_cast<int>(c.what), static_cast<int>(Quantity::constituent)) << c.why;
  // Such a name serves as both symbol and form, since there is no formula to split it into.
  EXPECT_EQ(c.symbol, "Fulvate");
  EXPECT_EQ(c.form, "Fulvate");
  // The same header without the list is refused. This shows that the name was taken from the list,
  // and, as the call comes second, that the list of the first call does not carry over to later
  // ones.
  EXPECT_EQ(static_cast<int>(gvt::recognise_column("Fulvate (mg/L)").what),
            static_cast<int>(Quantity::unknown));
}

// Units as --units takes them, and what each counts per what.
TEST(Columns, UnitsAndTheirBasis) {
  struct Case {
    const char* text;
    // What the unit counts: mass, amount of substance or charge.
    gvt::Measure m;
    // A kilogram is not the same in each unit: mol/kg and mmol/kgw are per kilogram of water,
    // while mg/kg, ppm and ppb are per kilogram of solution.
    gvt::Basis b;
    // The factor to the milli-unit of its measure, that is mg, mmol or meq: µg/L has 1e-3, and
    // mol/kg has 1e3 because one mole is 1000 mmol.
    double scale;
  };
  using M = gvt::Measure;
  using B = gvt::Basis;
  const Case kCases[] = {
      {"mg/L", M::mass, B::per_litre, 1},          {"ug/l", M::mass, B::per_litre, 1e-3},
      {"µg/L", M::mass, B::per_litre, 1e-3},       {"mmol/L", M::amount, B::per_litre, 1},
      {"µmol/L", M::amount, B::per_litre, 1e-3},   {"meq/L", M::charge, B::per_litre, 1},
      {"mol/kg", M::amount, B::per_kg_water, 1e3}, {"mmol/kgw", M::amount, B::per_kg_water, 1},
      {"mg/kg", M::mass, B::per_kg_solution, 1},   {"ppm", M::mass, B::per_kg_solution, 1},
      {"ppb", M::mass, B::per_kg_solution, 1e-3},
  };
  for (const Case& k : kCases) {
    gvt::Unit u;
    // The fields of u are read below, which makes sense only after a successful parse, so a
    // failure stops the test here.
    ASSERT_TRUE(gvt::parse_unit_text(k.text, &u)) << k.text;
    EXPECT_EQ(static_cast<int>(u.measure), static_cast<int>(k.m)) << k.text;
    EXPECT_EQ(static_cast<int>(u.basis), static_cast<int>(k.b)) << k.text;
    EXPECT_DOUBLE_EQ(u.scale, k.scale) << k.text;
  }
  // This one is handed to each of the texts that must be refused. The return value alone is
  // checked, so the test says nothing about what u holds after a failure.
  gvt::Unit u;
  // A volume, a bare mass or a density is no concentration. "mg N/L" is refused here although
  // recognise_column accepts "NO3 (mg N/L)": the N there is the form of the column and no part of
  // the unit.
  for (const char* bad : {"mL", "NTU", "mg", "%", "g/cm3", "mg N/L"})
    EXPECT_FALSE(gvt::parse_unit_text(bad, &u)) << bad;
}

// Formula weights from the standard atomic weights of IUPAC 2021
// (Prohaska et al. 2022, Table 1): sums of the weights, by hand.
TEST(Columns, FormulaWeightsOfTheForms) {
  struct Case {
    const char* form;
    double want;
  };
  // The sums are written out so that each atom can be checked against the formula: HCO3 is 1.008 +
  // 12.011 + 47.997 = 61.016, and CaCO3 is 40.078 + 12.011 + 47.997 = 100.086.
  const Case kCases[] = {
      {"Ca", 40.078},
      {"SO4", 32.06 + 4 * 15.999},
      {"NO3", 14.007 + 3 * 15.999},
      {"N", 14.007},
      {"HCO3", 1.008 + 12.011 + 3 * 15.999},
      {"CO3", 12.011 + 3 * 15.999},
      {"CaCO3", 40.078 + 12.011 + 3 * 15.999},
      {"SiO2", 28.085 + 2 * 15.999},
      {"PO4", 30.974 + 4 * 15.999},
      {"NH4", 14.007 + 4 * 1.008},
      {"Zn", 65.38},
      {"As", 74.922},
  };
  // The tolerance allows for sums added up in another order than here. It is far below the last
  // digit of the weights, so a wrong weight still fails.
  for (const Case& k : kCases) EXPECT_NEAR(gvt::formula_weight(k.form), k.want, 1e-9) << k.form;
  // An unknown symbol and an empty formula both give 0 as a result, so a caller has to test for it
  // before dividing by the weight.
  EXPECT_EQ(gvt::formula_weight("Xx"), 0);
  EXPECT_EQ(gvt::formula_weight(""), 0);
}

// The arguments are symbol, species and form. With the formula weight the factor turns a mass into
// moles or equivalents: 100.086 mg/L of alkalinity as CaCO3 is 1 mmol/L of CaCO3 and so 2 meq/L.
TEST(Columns, MolesOfElementOrEquivalentsOfAlkalinityPerMoleOfForm) {
  EXPECT_EQ(gvt::per_form("S", "", "SO4"), 1);
  EXPECT_EQ(gvt::per_form("N", "NO3", "N"), 1);
  EXPECT_EQ(gvt::per_form("C", "ALK", "CaCO3"), 2);  // CaCO3 + 2 H+ = Ca+2 + CO2 + H2O
  // Bicarbonate takes up one H+ on its way to CO2, where CaCO3 takes up two, so the factor depends
  // on the form and not on the species alone.
  EXPECT_EQ(gvt::per_form("C", "ALK", "HCO3"), 1);
  // The species and the form are the same here, yet the factor is 2: carbonate is counted in
  // equivalents, as CO3-2 takes up two H+, and not in moles of carbon.
  EXPECT_EQ(gvt::per_form("C", "CO3", "CO3"), 2);
  EXPECT_EQ(gvt::per_form("Mg", "", "CaCO3"), 1);  // hardness as CaCO3
  // Zero means that the form does not fit the element, as sulfate holds neither nitrogen nor, in
  // the next line, calcium. It is no usable factor.
  EXPECT_EQ(gvt::per_form("N", "NO3", "SO4"), 0);
  EXPECT_EQ(gvt::per_form("Ca", "", "SO4"), 0);
  // The magnitude of the ion's charge, without its sign: 2 for Ca+2 and also for sulfur, which is
  // taken as sulfate. So 1 mmol of calcium is 2 meq.
  EXPECT_EQ(gvt::ion_charge("Ca", ""), 2);
  EXPECT_EQ(gvt::ion_charge("S", ""), 2);
  EXPECT_EQ(gvt::ion_charge("Cl", ""), 1);
  // For nitrogen the species decides the ion, so it has to be passed along with the symbol.
  EXPECT_EQ(gvt::ion_charge("N", "NO3"), 1);
  // Iron occurs as Fe+2 and Fe+3, so the element alone has no single charge and gives 0. With the
  // valence known, state_charge gives it, as in the redox test above.
  EXPECT_EQ(gvt::ion_charge("Fe", ""), 0);
}

}  // namespace
